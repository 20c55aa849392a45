// Which values the arms of a `match` leave to no arm. Consumes the arms'
// patterns (those without a guard) and what lowering knows of the
// scrutinee's type; gives the values no arm takes, written as patterns.
// A pattern it cannot judge (a constant, a slice of a type it cannot see, a
// path it cannot resolve,
// a range of a type it cannot tell) counts as taking every value, so a value
// named here is one that no arm takes whatever the pattern turns out to be.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/gen/type_join.hpp"
#include "support/integer_range.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

// What a pattern takes, as coverage reads it.
struct CasePattern {
  enum class Family { Any, Enum, Bool, Tuple, Struct, Integer, Char, Text, Float, Slice, Or };
  Family family = Family::Any;
  // Enum: the enum (an option or a result has one of its own here) and
  // the variant. Bool: variant 0 is `false`, 1 `true`.
  const ast::EnumDef* def = nullptr;
  size_t variant = 0;
  // Struct: its name and its fields' names. Text and Float: the literal.
  std::string name;
  std::vector<std::string> field_names;
  // Integer and Char: the values taken, both ends in; an open end reaches
  // as far as the type does.
  __int128 low = 0;
  __int128 high = 0;
  bool open_low = false;
  bool open_high = false;
  // Integer: its type, when written or known for sure.
  std::optional<support::IntegerRange> width;
  // Enum, Tuple and Struct: the fields in declaration order. Or: the
  // alternatives. Slice: the elements before the `..`, then those after.
  std::vector<CasePattern> parts;
  // Slice: how many of the parts come before the `..`, whether there is
  // one, and the length every value has when the scrutinee is an array.
  size_t before = 0;
  bool rest = false;
  std::optional<uint64_t> array_length;
  // Enum: variants whose value cannot be made (a field of an empty type).
  std::vector<size_t> empty_variants;
};

namespace {

using Family = CasePattern::Family;

const ast::EnumDef& option_cells() {
  static const ast::EnumDef def = [] {
    ast::EnumDef d;
    d.name = "Option";
    d.variants = {{"None", {}}, {"Some", {"T"}}};
    return d;
  }();
  return def;
}

const ast::EnumDef& result_cells() {
  static const ast::EnumDef def = [] {
    ast::EnumDef d;
    d.name = "Result";
    d.variants = {{"Ok", {"T"}}, {"Err", {"E"}}};
    return d;
  }();
  return def;
}

CasePattern any() { return {}; }

CasePattern variant_of(const ast::EnumDef& def, size_t variant) {
  CasePattern p;
  p.family = Family::Enum;
  p.def = &def;
  p.variant = variant;
  p.parts.resize(def.variants[variant].second.size());
  return p;
}

// "Some" and "Option::Some" are one variant; so are the other cells'.
std::optional<std::pair<const ast::EnumDef*, size_t>> cell_variant(std::string_view name) {
  if (name == "None" || name == "Option::None") return std::pair{&option_cells(), size_t{0}};
  if (name == "Some" || name == "Option::Some") return std::pair{&option_cells(), size_t{1}};
  if (name == "Ok" || name == "Result::Ok") return std::pair{&result_cells(), size_t{0}};
  if (name == "Err" || name == "Result::Err") return std::pair{&result_cells(), size_t{1}};
  return std::nullopt;
}

const Type* without_references(const Type* type) {
  while (type != nullptr && type->as<Type::Ref>() != nullptr) type = &*type->as<Type::Ref>()->referent;
  return type;
}

// The integer type a slot's type names for sure: an i64 may be one that
// lowering filled in for want of knowing better.
std::optional<support::IntegerRange> sure_width(const Type* type) {
  if (type == nullptr || is_open_integer(*type) || type->is(types::TypeTag::I64)) return std::nullopt;
  static constexpr types::TypeTag kWidths[] = {types::TypeTag::I8,  types::TypeTag::I16, types::TypeTag::I32,
                                               types::TypeTag::U8,  types::TypeTag::U16, types::TypeTag::U32,
                                               types::TypeTag::U64, types::TypeTag::Usize};
  for (types::TypeTag tag : kWidths)
    if (type->is(tag)) return support::integer_range(type->display_name());
  return std::nullopt;
}

// `"-2"` after a `..` is the second field from the end.
std::optional<size_t> field_position(std::string_view field, size_t count) {
  const bool from_end = field.starts_with("-");
  if (from_end) field.remove_prefix(1);
  if (field.empty() || !std::all_of(field.begin(), field.end(), ::isdigit) || field.size() > 6) return std::nullopt;
  const size_t n = std::stoul(std::string(field));
  if (!from_end) return n < count ? std::optional<size_t>(n) : std::nullopt;
  if (n == 0 || n > count) return std::nullopt;
  return count - n;
}

// One end of a range pattern.
struct PatternBound {
  __int128 value = 0;
  bool character = false;
  std::optional<support::IntegerRange> width;
};

std::optional<PatternBound> pattern_bound(const ast::AstNode& node) {
  if (const auto* lit = node.get_if<ast::Lit>()) return PatternBound{lit->value};
  if (const auto* cast = node.get_if<ast::Cast>()) {
    const auto* lit = cast->expr->get_if<ast::Lit>();
    if (lit == nullptr) return std::nullopt;
    if (cast->ty == "char") return PatternBound{lit->value, true};
    if (auto width = support::integer_range(cast->ty)) return PatternBound{lit->value, false, width};
    return std::nullopt;
  }
  // `i32::MIN`, `u8::MAX`.
  if (const auto* var = node.get_if<ast::Var>()) {
    const size_t at = var->name.rfind("::");
    if (at == std::string::npos) return std::nullopt;
    auto width = support::integer_range(std::string_view(var->name).substr(0, at));
    const std::string_view limit = std::string_view(var->name).substr(at + 2);
    if (!width || (limit != "MIN" && limit != "MAX")) return std::nullopt;
    return PatternBound{limit == "MIN" ? width->min : width->max, false, width};
  }
  return std::nullopt;
}

// The values of `char`: every code point but the surrogates.
const std::vector<std::pair<__int128, __int128>> kCharValues = {{0, 0xD7FF}, {0xE000, 0x10FFFF}};

std::string char_text(__int128 code) {
  if (code == '\'' || code == '\\') return fmt::format("'\\{}'", static_cast<char>(code));
  if (code == 0) return "'\\0'";
  if (code >= 0x20 && code < 0x7F) return fmt::format("'{}'", static_cast<char>(code));
  return fmt::format("'\\u{{{:x}}}'", static_cast<uint32_t>(code));
}

// Whether the values `type_text` names cannot be made: `!`, `Infallible`.
bool names_empty_type(std::string_view text) {
  text = support::trim_white_space(text);
  return text == "!" || text == "Infallible" || text.ends_with("::Infallible");
}

// The search for values no row takes (rows of patterns, one column per
// part of the value still to be matched): split the first column by the
// ways its patterns can start, and go on with the rows each way keeps.
class Coverage {
 public:
  using Row = std::vector<const CasePattern*>;
  using Witness = std::vector<std::string>;

  Coverage(std::function<bool(const ast::EnumDef&, size_t)> empty_variant, const ast::EnumDef* std_ordering)
      : empty_variant_(std::move(empty_variant)), std_ordering_(std_ordering) {}

  // The values (one text per column) that no row takes; empty when every
  // value is taken, or when the search could not tell.
  std::vector<Witness> missing(std::vector<Row> rows, size_t columns) {
    if (gave_up_ || ++steps_ > kMaxSteps) {
      gave_up_ = true;
      return {};
    }
    if (columns == 0) return rows.empty() ? std::vector<Witness>{{}} : std::vector<Witness>{};
    rows = without_alternatives(std::move(rows));
    std::vector<const CasePattern*> heads;
    for (const Row& row : rows)
      if (row.front()->family != Family::Any) heads.push_back(row.front());
    if (heads.empty()) return prefixed(missing(default_rows(rows), columns - 1), {"_"});
    const CasePattern& first = *heads.front();
    for (const CasePattern* head : heads) {
      if (!same_kind(first, *head)) {
        gave_up_ = true;
        return {};
      }
    }
    switch (first.family) {
      case Family::Enum: return missing_variants(rows, heads, columns);
      case Family::Bool: return missing_truths(rows, heads, columns);
      case Family::Tuple:
      case Family::Struct: return with_part(rows, first, columns, [&](const CasePattern*) { return true; },
                                            [&](const Witness& parts) { return compound_text(first, parts); });
      case Family::Integer:
      case Family::Char: return missing_values(rows, heads, columns);
      case Family::Text:
      case Family::Float: return prefixed(missing(default_rows(rows), columns - 1), {"_"});
      case Family::Slice: return missing_lengths(rows, heads, columns);
      case Family::Any:
      case Family::Or: break;
    }
    gave_up_ = true;
    return {};
  }

  bool gave_up() const { return gave_up_; }

 private:
  static constexpr size_t kMaxSteps = 20000;
  static constexpr size_t kMaxWitnesses = 8;

  static bool same_kind(const CasePattern& a, const CasePattern& b) {
    if (a.family != b.family) return false;
    switch (a.family) {
      case Family::Enum: return a.def == b.def;
      case Family::Tuple: return a.parts.size() == b.parts.size();
      case Family::Struct: return a.name == b.name && a.parts.size() == b.parts.size();
      default: return true;
    }
  }

  // Each row whose first pattern is `A | B` becomes a row per alternative.
  static std::vector<Row> without_alternatives(std::vector<Row> rows) {
    std::vector<Row> out;
    std::function<void(const CasePattern*, const Row&)> add = [&](const CasePattern* head, const Row& row) {
      if (head->family != Family::Or) {
        Row copy = row;
        copy.front() = head;
        out.push_back(std::move(copy));
        return;
      }
      for (const CasePattern& alternative : head->parts) add(&alternative, row);
    };
    for (const Row& row : rows) add(row.front(), row);
    return out;
  }

  // The rows whose first pattern takes anything, without it.
  static std::vector<Row> default_rows(const std::vector<Row>& rows) {
    std::vector<Row> out;
    for (const Row& row : rows)
      if (row.front()->family == Family::Any) out.emplace_back(row.begin() + 1, row.end());
    return out;
  }

  std::vector<Witness> prefixed(const std::vector<Witness>& rest, const std::vector<std::string>& firsts) {
    std::vector<Witness> out;
    for (const std::string& first : firsts) {
      for (const Witness& w : rest) {
        if (out.size() == kMaxWitnesses) return out;
        Witness with{first};
        with.insert(with.end(), w.begin(), w.end());
        out.push_back(std::move(with));
      }
    }
    return out;
  }

  // The rows kept where the first value starts the way `takes` accepts,
  // each with the first pattern's parts in its place (anything, for a row
  // that took anything); each value found has its first `arity` texts put
  // together by `shown`.
  std::vector<Witness> with_part(const std::vector<Row>& rows, const CasePattern& shape, size_t columns,
                                 const std::function<bool(const CasePattern*)>& takes,
                                 const std::function<std::string(const Witness&)>& shown) {
    static const CasePattern kAny;
    const size_t arity = shape.parts.size();
    std::vector<Row> kept;
    for (const Row& row : rows) {
      const CasePattern* head = row.front();
      Row next;
      if (head->family == Family::Any) {
        next.assign(arity, &kAny);
      } else if (takes(head)) {
        for (const CasePattern& part : head->parts) next.push_back(&part);
      } else {
        continue;
      }
      next.insert(next.end(), row.begin() + 1, row.end());
      kept.push_back(std::move(next));
    }
    std::vector<Witness> out;
    for (Witness& w : missing(std::move(kept), arity + columns - 1)) {
      Witness rebuilt{shown(Witness(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(arity)))};
      rebuilt.insert(rebuilt.end(), w.begin() + static_cast<std::ptrdiff_t>(arity), w.end());
      out.push_back(std::move(rebuilt));
    }
    return out;
  }

  static std::string fields_text(const std::string& name, const std::vector<std::string>& names, const Witness& parts) {
    if (parts.empty()) return name;
    const bool positional = names.empty() || std::isdigit(static_cast<unsigned char>(names.front().front()));
    if (positional) return fmt::format("{}({})", name, fmt::join(parts, ", "));
    std::vector<std::string> shown;
    for (size_t k = 0; k < parts.size() && k < names.size(); ++k)
      if (parts[k] != "_") shown.push_back(fmt::format("{}: {}", names[k], parts[k]));
    if (shown.size() < parts.size()) shown.push_back("..");
    return fmt::format("{} {{ {} }}", name, fmt::join(shown, ", "));
  }

  static std::string compound_text(const CasePattern& shape, const Witness& parts) {
    if (shape.family == Family::Tuple)
      return parts.size() == 1 ? fmt::format("({},)", parts.front()) : fmt::format("({})", fmt::join(parts, ", "));
    return fields_text(shape.name, shape.field_names, parts);
  }

  std::string variant_text(const ast::EnumDef& def, size_t variant, const Witness& parts) const {
    const std::string& name = def.variants[variant].first;
    std::string shown = &def == &option_cells() || &def == &result_cells() ? name : def.name + "::" + name;
    if (&def == std_ordering_) shown = "std::cmp::" + shown;
    static const std::vector<std::string> kNoNames;
    const std::vector<std::string>& names = variant < def.variant_fields.size() ? def.variant_fields[variant] : kNoNames;
    return fields_text(shown, names, parts);
  }

  std::vector<Witness> missing_variants(const std::vector<Row>& rows, const std::vector<const CasePattern*>& heads,
                                        size_t columns) {
    const ast::EnumDef& def = *heads.front()->def;
    std::vector<bool> seen(def.variants.size(), false);
    std::vector<bool> empty(def.variants.size(), false);
    for (const CasePattern* head : heads) {
      seen[head->variant] = true;
      for (size_t k : head->empty_variants) empty[k] = true;
    }
    for (size_t k = 0; k < def.variants.size(); ++k) empty[k] = empty[k] || empty_variant_(def, k);
    std::vector<std::string> absent;
    for (size_t k = 0; k < def.variants.size(); ++k) {
      if (seen[k] || empty[k]) continue;
      absent.push_back(variant_text(def, k, Witness(def.variants[k].second.size(), "_")));
    }
    if (!absent.empty()) return prefixed(missing(default_rows(rows), columns - 1), absent);
    std::vector<Witness> out;
    for (size_t k = 0; k < def.variants.size() && out.size() < kMaxWitnesses; ++k) {
      if (empty[k]) continue;
      CasePattern shape = variant_of(def, k);
      for (Witness& w : with_part(rows, shape, columns, [&](const CasePattern* head) { return head->variant == k; },
                                  [&](const Witness& parts) { return variant_text(def, k, parts); }))
        out.push_back(std::move(w));
    }
    if (out.size() > kMaxWitnesses) out.resize(kMaxWitnesses);
    return out;
  }

  std::vector<Witness> missing_truths(const std::vector<Row>& rows, const std::vector<const CasePattern*>& heads,
                                      size_t columns) {
    bool seen[2] = {false, false};
    for (const CasePattern* head : heads) seen[head->variant] = true;
    std::vector<std::string> absent;
    if (!seen[0]) absent.push_back("false");
    if (!seen[1]) absent.push_back("true");
    if (!absent.empty()) return prefixed(missing(default_rows(rows), columns - 1), absent);
    std::vector<Witness> out;
    for (size_t k = 0; k < 2 && out.size() < kMaxWitnesses; ++k) {
      CasePattern shape;
      for (Witness& w : with_part(rows, shape, columns, [&](const CasePattern* head) { return head->variant == k; },
                                  [&](const Witness&) { return std::string(k ? "true" : "false"); }))
        out.push_back(std::move(w));
    }
    if (out.size() > kMaxWitnesses) out.resize(kMaxWitnesses);
    return out;
  }

  // A slice is split by its length: each length a pattern names, and one
  // long enough for every prefix and suffix to stand apart, which speaks
  // for all longer ones. An array has its one length.
  std::vector<Witness> missing_lengths(const std::vector<Row>& rows, const std::vector<const CasePattern*>& heads,
                                       size_t columns) {
    static const CasePattern kAny;
    std::optional<uint64_t> only;
    size_t longest_fixed = 0;
    size_t longest_before = 0;
    size_t longest_after = 0;
    for (const CasePattern* head : heads) {
      if (head->array_length) only = head->array_length;
      if (!head->rest) longest_fixed = std::max(longest_fixed, head->parts.size());
      if (head->rest) longest_before = std::max(longest_before, head->before);
      if (head->rest) longest_after = std::max(longest_after, head->parts.size() - head->before);
    }
    const size_t open_from = std::max(longest_fixed + 1, longest_before + longest_after);
    if (only && *only > open_from + kMaxWitnesses) {
      gave_up_ = true;
      return {};
    }
    const size_t first = only ? static_cast<size_t>(*only) : 0;
    const size_t last = only ? static_cast<size_t>(*only) : open_from;
    std::vector<Witness> out;
    for (size_t length = first; length <= last && out.size() < kMaxWitnesses; ++length) {
      std::vector<Row> kept;
      for (const Row& row : rows) {
        const CasePattern* head = row.front();
        Row next;
        if (head->family == Family::Any) {
          next.assign(length, &kAny);
        } else if (head->rest ? head->parts.size() <= length : head->parts.size() == length) {
          for (size_t k = 0; k < head->before; ++k) next.push_back(&head->parts[k]);
          next.insert(next.end(), length - head->parts.size(), &kAny);
          for (size_t k = head->before; k < head->parts.size(); ++k) next.push_back(&head->parts[k]);
        } else {
          continue;
        }
        next.insert(next.end(), row.begin() + 1, row.end());
        kept.push_back(std::move(next));
      }
      const bool open = !only && length == open_from;
      for (Witness& w : missing(std::move(kept), length + columns - 1)) {
        Witness elements(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(length));
        if (open) elements.push_back("..");
        Witness rebuilt{fmt::format("[{}]", fmt::join(elements, ", "))};
        rebuilt.insert(rebuilt.end(), w.begin() + static_cast<std::ptrdiff_t>(length), w.end());
        out.push_back(std::move(rebuilt));
      }
    }
    if (out.size() > kMaxWitnesses) out.resize(kMaxWitnesses);
    return out;
  }

  // The values the column's type holds: its own where a pattern or the
  // scrutinee says it; else those of every integer type that holds each
  // value written, which are values of the column's type whichever it is.
  std::optional<std::vector<std::pair<__int128, __int128>>> column_values(const std::vector<const CasePattern*>& heads,
                                                                          std::optional<support::IntegerRange>& width) {
    if (heads.front()->family == Family::Char) return kCharValues;
    for (const CasePattern* head : heads) {
      if (!head->width) continue;
      if (width && width->type != head->width->type) return std::nullopt;
      width = head->width;
    }
    if (width) return std::vector<std::pair<__int128, __int128>>{{width->min, width->max}};
    __int128 low = std::numeric_limits<__int128>::min();
    __int128 high = std::numeric_limits<__int128>::max();
    bool any_type = false;
    for (std::string_view name : {"i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64"}) {
      const support::IntegerRange range = *support::integer_range(name);
      const bool holds_all = std::all_of(heads.begin(), heads.end(), [&](const CasePattern* head) {
        return (head->open_low || support::fits(range, head->low)) && (head->open_high || support::fits(range, head->high));
      });
      if (!holds_all) continue;
      any_type = true;
      low = std::max(low, range.min);
      high = std::min(high, range.max);
    }
    if (!any_type) return std::nullopt;
    return std::vector<std::pair<__int128, __int128>>{{low, high}};
  }

  static std::string value_text(__int128 value, bool character, const std::optional<support::IntegerRange>& width) {
    if (character) return char_text(value);
    if (width && value == width->min && width->min != 0) return fmt::format("{}::MIN", width->type);
    if (width && value == width->max) return fmt::format("{}::MAX", width->type);
    return support::decimal(value);
  }

  // A run of values no pattern names, as a pattern; an end that is only
  // the end of what could be told of the type stays open.
  static std::string run_text(__int128 low, __int128 high, bool character,
                              const std::optional<support::IntegerRange>& width,
                              const std::vector<std::pair<__int128, __int128>>& values) {
    if (low == high) return value_text(low, character, width);
    const bool sure = character || width.has_value();
    const bool open_low = !sure && low == values.front().first;
    const bool open_high = !sure && high == values.back().second;
    if (open_low && open_high) return "_";
    if (open_high) return value_text(low, character, width) + "..";
    if (open_low) return "..=" + value_text(high, character, width);
    return value_text(low, character, width) + "..=" + value_text(high, character, width);
  }

  std::vector<Witness> missing_values(const std::vector<Row>& rows, const std::vector<const CasePattern*>& heads,
                                      size_t columns) {
    std::optional<support::IntegerRange> width;
    const bool character = heads.front()->family == Family::Char;
    const auto values = column_values(heads, width);
    if (!values) {
      gave_up_ = true;
      return {};
    }
    // What each pattern takes, its open ends reaching the type's.
    std::map<const CasePattern*, std::pair<__int128, __int128>> taken;
    std::vector<__int128> cuts;
    for (const CasePattern* head : heads) {
      const __int128 low = head->open_low ? values->front().first : head->low;
      const __int128 high = head->open_high ? values->back().second : head->high;
      if (low > high) {
        gave_up_ = true;
        return {};
      }
      taken[head] = {low, high};
      cuts.push_back(low);
      if (high < std::numeric_limits<__int128>::max()) cuts.push_back(high + 1);
    }
    // The values split into runs no pattern's ends fall inside: a pattern
    // takes a run whole or none of it.
    std::vector<std::pair<__int128, __int128>> runs;
    for (const auto& [from, to] : *values) {
      std::vector<__int128> starts{from};
      for (__int128 cut : cuts)
        if (cut > from && cut <= to) starts.push_back(cut);
      std::sort(starts.begin(), starts.end());
      starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
      for (size_t k = 0; k < starts.size(); ++k) runs.emplace_back(starts[k], k + 1 < starts.size() ? starts[k + 1] - 1 : to);
    }
    auto takes = [&](const CasePattern* head, const std::pair<__int128, __int128>& run) {
      const auto& [low, high] = taken.at(head);
      return low <= run.first && run.second <= high;
    };
    std::vector<std::pair<__int128, __int128>> absent;
    for (const auto& run : runs) {
      if (std::any_of(heads.begin(), heads.end(), [&](const CasePattern* head) { return takes(head, run); })) continue;
      if (!absent.empty() && absent.back().second + 1 == run.first) {
        absent.back().second = run.second;
      } else {
        absent.push_back(run);
      }
    }
    if (!absent.empty()) {
      std::vector<std::string> shown;
      for (const auto& [low, high] : absent) shown.push_back(run_text(low, high, character, width, *values));
      return prefixed(missing(default_rows(rows), columns - 1), shown);
    }
    std::vector<Witness> out;
    for (const auto& run : runs) {
      if (out.size() >= kMaxWitnesses) break;
      CasePattern shape;
      for (Witness& w : with_part(rows, shape, columns, [&](const CasePattern* head) { return takes(head, run); },
                                  [&](const Witness&) { return run_text(run.first, run.second, character, width, *values); }))
        out.push_back(std::move(w));
    }
    if (out.size() > kMaxWitnesses) out.resize(kMaxWitnesses);
    return out;
  }

  std::function<bool(const ast::EnumDef&, size_t)> empty_variant_;
  const ast::EnumDef* std_ordering_;
  size_t steps_ = 0;
  bool gave_up_ = false;
};

}  // namespace

namespace {

// A literal or a range of literals as a pattern; none for other patterns.
// `width`: the integer type the value is known to have.
std::optional<CasePattern> literal_case(const ast::AstNode& pattern, const std::optional<support::IntegerRange>& width) {
  CasePattern out;
  if (const auto* b = pattern.get_if<ast::Bool>()) {
    out.family = Family::Bool;
    out.variant = b->value ? 1 : 0;
    return out;
  }
  if (const auto* lit = pattern.get_if<ast::Lit>()) {
    out.family = Family::Integer;
    out.low = out.high = lit->value;
    // A u64 past i64's top is held as the negative number of its bits.
    if (width && width->min == 0 && width->bits == 64 && lit->value < 0)
      out.low = out.high = static_cast<__int128>(static_cast<uint64_t>(lit->value));
    out.width = width;
    return out;
  }
  if (const auto* cast = pattern.get_if<ast::Cast>()) {
    const auto* lit = cast->expr->get_if<ast::Lit>();
    if (lit == nullptr) return any();
    out.family = cast->ty == "char" ? Family::Char : Family::Integer;
    out.width = support::integer_range(cast->ty);
    if (out.family == Family::Integer && !out.width) return any();
    out.low = out.high = lit->value;
    return out;
  }
  if (const auto* text = pattern.get_if<ast::StringLit>()) {
    out.family = Family::Text;
    out.name = text->value;
    return out;
  }
  if (const auto* number = pattern.get_if<ast::FloatLit>()) {
    out.family = Family::Float;
    out.name = number->text;
    return out;
  }
  const auto* range = pattern.get_if<ast::RangePattern>();
  if (range == nullptr) return std::nullopt;
  const std::optional<PatternBound> low = pattern_bound(*range->start);
  const std::optional<PatternBound> high = pattern_bound(*range->end);
  if (!low || !high) return any();
  out.family = low->character || high->character ? Family::Char : Family::Integer;
  out.width = low->width ? low->width : high->width ? high->width : width;
  // The parser writes an open end as i64's limit.
  out.open_low = !low->character && low->value == std::numeric_limits<int64_t>::min() && !low->width;
  out.open_high = !high->character && high->value == std::numeric_limits<int64_t>::max() && !high->width;
  out.low = low->value;
  out.high = high->value;
  if (!range->inclusive && !out.open_high) out.high -= 1;
  if (out.width && out.width->min == 0 && out.width->bits == 64) {
    if (out.low < 0 && !out.open_low) out.low += static_cast<__int128>(1) << 64;
    if (out.high < 0 && !out.open_high) out.high += static_cast<__int128>(1) << 64;
  }
  return out;
}

}  // namespace

CasePattern MirGen::case_pattern(const ast::AstNode& pattern, const Type* type, std::string_view declared,
                                 const ast::EnumDef* expected) const {
  type = without_references(type);
  declared = support::trim_white_space(declared);
  while (declared.starts_with("&")) declared = support::trim_white_space(declared.substr(1));
  if (declared.starts_with("mut ")) declared = support::trim_white_space(declared.substr(4));
  std::optional<support::IntegerRange> width = declared.empty() ? sure_width(type) : support::integer_range(declared);
  if (!expected) {
    if (const auto* named = type ? type->as<Type::Named>() : nullptr) expected = enum_named(named->name);
    if (!declared.empty()) expected = enum_named(std::string(declared.substr(0, declared.find('<'))));
  }
  // `Some(x)`, `E::V { f, .. }` and `P { x, y: 0 }`.
  auto struct_case = [&](const ast::StructPattern& sp) {
    CasePattern out;
    if (const auto cell = cell_variant(sp.variant)) {
      out = variant_of(*cell->first, cell->second);
      if (out.parts.empty() || sp.fields.empty()) return out;
      if (sp.fields.size() != 1) return any();
      // What the cell holds, by the cell's type.
      const auto* named = type ? type->as<Type::Named>() : nullptr;
      const bool error = cell->second == 1 && cell->first == &result_cells();
      const size_t at = error ? 1 : 0;
      const Type* held = named && named->args.size() > at ? &named->args[at] : nullptr;
      out.parts[0] = case_pattern(sp.fields.front().second, held, "", nullptr);
      if (named && named->name == (cell->first == &option_cells() ? "Option" : "Result")) {
        for (size_t k = 0; k < named->args.size() && k < 2; ++k) {
          const Type* arg = without_references(&named->args[k]);
          const auto* empty = arg ? arg->as<Type::Named>() : nullptr;
          const ast::EnumDef* def = empty ? enum_named(empty->name) : nullptr;
          if (empty && (names_empty_type(empty->name) || (def && def->variants.empty())))
            out.empty_variants.push_back(cell->first == &option_cells() ? 1 : k);
        }
      }
      return out;
    }
    std::optional<VariantRef> variant = names_declared_struct(sp.variant) ? std::nullopt : variant_named(sp.variant, expected);
    if (variant) {
      if (expected && expected != variant->def) return any();
      const ast::Strings& field_types = variant->field_types();
      const ast::Strings* names = variant->field_names();
      out = variant_of(*variant->def, variant->index);
      for (const auto& [field, sub] : sp.fields) {
        std::optional<size_t> k;
        if (names && !names->empty()) {
          for (size_t i = 0; i < names->size(); ++i)
            if ((*names)[i] == field) k = i;
        } else {
          k = field_position(field, field_types.size());
        }
        if (!k || *k >= field_types.size()) return any();
        // A generic enum's field is typed by its parameter, which says nothing here.
        const bool generic = !variant->def->generics.empty();
        out.parts[*k] = case_pattern(sub, nullptr, generic ? "" : std::string_view(field_types[*k]), nullptr);
      }
      return out;
    }
    const std::string struct_name = sp.variant == "Self" && !context_.self_type().empty() ? context_.self_type() : sp.variant;
    const ast::Params* fields = declared_fields(struct_name);
    if (fields == nullptr) return any();
    out.family = Family::Struct;
    out.name = struct_name;
    out.parts.resize(fields->size());
    for (const auto& [name, text] : *fields) out.field_names.push_back(name);
    for (const auto& [written, sub] : sp.fields) {
      std::optional<size_t> k = written.starts_with("-") ? field_position(written, fields->size()) : std::nullopt;
      for (size_t i = 0; !k && i < fields->size(); ++i)
        if ((*fields)[i].first == written) k = i;
      if (!k) return any();
      out.parts[*k] = case_pattern(sub, nullptr, (*fields)[*k].second, nullptr);
    }
    return out;
  };
  if (std::optional<CasePattern> literal = literal_case(pattern, width)) return *literal;
  if (const auto* by_ref = pattern.get_if<ast::UnaryOp>(); by_ref && by_ref->op == "ref mut")
    return case_pattern(*by_ref->expr, type, declared, expected);
  if (const auto* bind = pattern.get_if<ast::BindPattern>()) return case_pattern(*bind->pattern, type, declared, expected);
  if (const auto* annotated = pattern.get_if<ast::TypeAnnotatedPattern>())
    return case_pattern(*annotated->pattern, type, declared, expected);
  CasePattern out;
  if (const auto* alternatives = pattern.get_if<ast::OrPattern>()) {
    if (alternatives->alternatives.empty()) return any();
    out.family = Family::Or;
    for (const ast::AstNode& a : alternatives->alternatives) out.parts.push_back(case_pattern(a, type, declared, expected));
    return out;
  }
  if (const auto* tuple = pattern.get_if<ast::Tuple>()) {
    const auto* tuple_type = type ? type->as<Type::Tuple>() : nullptr;
    if (tuple_type && tuple_type->elements.size() != tuple->elements.size()) tuple_type = nullptr;
    out.family = Family::Tuple;
    for (size_t k = 0; k < tuple->elements.size(); ++k)
      out.parts.push_back(case_pattern(tuple->elements[k], tuple_type ? &tuple_type->elements[k] : nullptr, "", nullptr));
    return out;
  }
  if (const auto* var = pattern.get_if<ast::Var>()) {
    if (var->name == "None" || var->name == "Option::None") return variant_of(option_cells(), 0);
    if (var->name == "Err" || var->name == "Result::Err") return variant_of(result_cells(), 1);
    if (global_consts.count(var->name) || const_exprs.count(var->name)) return constant_case(var->name, type, width);
    const std::optional<VariantRef> variant = variant_named(var->name, expected);
    if (!variant || (expected && expected != variant->def)) return any();
    return variant_of(*variant->def, variant->index);
  }
  if (const auto* sp = pattern.get_if<ast::StructPattern>()) return struct_case(*sp);
  if (const auto* slice = pattern.get_if<ast::SlicePattern>()) return slice_case(*slice, type);
  return any();
}

// A named constant takes the one value it holds: a truth value, or an
// integer where the scrutinee is one. A constant computed where it is used
// (or of another kind) takes anything.
CasePattern MirGen::constant_case(const std::string& name, const Type* type,
                                  const std::optional<support::IntegerRange>& width) const {
  const auto known = global_consts.find(name);
  if (known == global_consts.end()) return any();
  const ctfe::ConstValue& value = known->second;
  CasePattern out;
  if (value.is_bool()) {
    out.family = Family::Bool;
    out.variant = value.as_bool() ? 1 : 0;
    return out;
  }
  const bool integer = type != nullptr && (type->is(types::TypeTag::I64) || sure_width(type));
  if (!integer || !(value.is_i64() || value.is_u64())) return any();
  out.family = Family::Integer;
  out.width = width;
  out.low = out.high = value.is_u64() ? static_cast<__int128>(value.as_u64()) : static_cast<__int128>(value.as_i64());
  // A u64 past i64's top is held as the negative number of its bits.
  if (width && width->min == 0 && width->bits == 64 && out.low < 0)
    out.low = out.high = static_cast<__int128>(static_cast<uint64_t>(value.as_i64()));
  return out;
}

CasePattern MirGen::slice_case(const ast::SlicePattern& pattern, const Type* type) const {
  while (type != nullptr && (type->as<Type::Ref>() != nullptr || type->as<Type::Ptr>() != nullptr))
    type = type->as<Type::Ref>() ? &*type->as<Type::Ref>()->referent : &*type->as<Type::Ptr>()->pointee;
  const Type* element = nullptr;
  CasePattern out;
  if (const auto* array = type ? type->as<Type::Array>() : nullptr) {
    const auto* length = std::get_if<types::ArraySize::Literal>(&array->size.v);
    if (length == nullptr) return any();
    out.array_length = length->count;
    element = &*array->element;
  } else if (const auto* slice = type ? type->as<Type::Slice>() : nullptr) {
    element = &*slice->element;
  } else if (const auto* vector = type ? type->as<Type::DynamicArray>() : nullptr) {
    element = &*vector->element;
  } else {
    return any();
  }
  out.family = Family::Slice;
  out.rest = pattern.rest;
  out.before = pattern.before.size();
  for (const ast::AstNode& part : pattern.before) out.parts.push_back(case_pattern(part, element, "", nullptr));
  for (const ast::AstNode& part : pattern.after) out.parts.push_back(case_pattern(part, element, "", nullptr));
  return out;
}

std::vector<std::string> MirGen::uncovered_cases(const ast::Match& match, uint32_t scrutinee) const {
  // An i64 the program declares or writes is one for sure.
  const Type* type = types.get(scrutinee);
  uint32_t read = scrutinee;
  if (const auto* var = match.scrutinee->get_if<ast::Var>(); var && locals.count(var->name)) read = locals.at(var->name);
  const bool sure_i64 = type && type->is(types::TypeTag::I64) && number_known(*match.scrutinee, read, *type);
  if (match.arms.empty()) {
    // Only a type without values may be matched by no arm: one surely has
    // values when it is a number, a truth value, text, an option, or an
    // enum with a variant without fields.
    const ast::EnumDef* def = enum_of(scrutinee);
    const Type* seen = without_references(type);
    const ty::ValueType held = seen ? ty::classify(seen) : ty::ValueType{};
    const auto* named = seen ? seen->as<Type::Named>() : nullptr;
    const bool has_values =
        def ? std::any_of(def->variants.begin(), def->variants.end(), [](const auto& v) { return v.second.empty(); })
            : seen && (held.is(ty::ValueType::Kind::Integer) || held.is(ty::ValueType::Kind::Bool) ||
                       held.is(ty::ValueType::Kind::Str) || seen->is(types::TypeTag::Char) ||
                       (named && named->name == "Option"));
    return has_values ? std::vector<std::string>{"_"} : std::vector<std::string>{};
  }
  std::vector<CasePattern> arms;
  for (const ast::MatchArm& arm : match.arms)
    if (!arm.guard) arms.push_back(case_pattern(*arm.pattern, type, sure_i64 ? "i64" : "", enum_of(scrutinee)));
  // A variant with a field of a type no value has is never made.
  Coverage coverage([this](const ast::EnumDef& def, size_t variant) {
    for (const std::string& field : def.variants[variant].second) {
      const std::string_view text = support::trim_white_space(field);
      const ast::EnumDef* empty = enum_named(std::string(text.substr(0, text.find('<'))));
      if (names_empty_type(text) || (empty && empty->variants.empty())) return true;
    }
    return false;
  }, &builtin_ordering());
  std::vector<Coverage::Row> rows;
  for (const CasePattern& arm : arms) rows.push_back({&arm});
  std::vector<std::string> cases;
  for (const Coverage::Witness& w : coverage.missing(std::move(rows), 1)) cases.push_back(w.front());
  if (coverage.gave_up()) return {};
  return cases;
}

}  // namespace kivo::middle::mir::gen
