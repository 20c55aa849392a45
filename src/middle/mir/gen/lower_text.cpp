// Methods of text, one row each: the pieces a text splits into, its
// characters and bytes, the searches that give an option, the trims by a
// pattern, `parse`, and the changes of a text variable in place. A method
// without a row (or whose row does not take the call) is one call of the
// runtime's string functions, found in support/text_methods.hpp, or refused.
//
// Needs: the receiver lowered as text, a `char` argument still a character
// (made the text of that character where a text is wanted).
// Guarantees: a closure or a set of characters given as a pattern is refused
// with E2008 unless the method's row reads it; a method of no row and no
// runtime function is refused with E2006.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/integer_range.hpp"
#include "support/text_methods.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The values an integer type narrower than 64 bits holds, for `parse`;
// none for the 64-bit types, whose reading the runtime checks itself.
std::optional<std::pair<int64_t, int64_t>> parse_bounds(const Type& type) {
  const std::optional<support::IntegerRange> range = support::integer_range(type.display_name());
  if (!range || range->bits >= 64) return std::nullopt;
  return std::pair{static_cast<int64_t>(range->min), static_cast<int64_t>(range->max)};
}

}  // namespace

// One call of a text method: the receiver and arguments lowered (`ids`,
// the receiver first) and the id the result goes to.
class TextMethods {
 public:
  TextMethods(MirGen& gen, const ast::Call& call, const mir::IdList& ids, uint32_t id)
      : gen_(gen), call_(call), m_(call.method), ids_(ids), id_(id) {}

  uint32_t lower() {
    const Row* row = table().find(m_);
    if (!row || row->patterns == Patterns::Checked)
      if (auto refused = refuse_patterns()) return *refused;
    if (row)
      if (auto done = (this->*row->run)()) return *done;
    return one_call();
  }

 private:
  using Handler = std::optional<uint32_t> (TextMethods::*)();
  // Whether a row reads a closure or a set of characters given as a
  // pattern itself, or they are refused before it runs.
  enum class Patterns { Checked, Own };
  struct Row {
    Handler run;
    Patterns patterns = Patterns::Checked;
  };
  static const MethodTable<Row>& table();

  std::optional<uint32_t> refuse_patterns();
  uint32_t one_call();

  std::optional<uint32_t> search() { return gen_.lower_text_search(m_, ids_, id_); }
  std::optional<uint32_t> case_mapping_use() { return gen_.lower_case_mapping_use(call_, ids_, id_); }
  std::optional<uint32_t> chars();
  std::optional<uint32_t> char_indices();
  std::optional<uint32_t> is_empty();
  std::optional<uint32_t> bytes();
  std::optional<uint32_t> pieces();
  std::optional<uint32_t> split();
  std::optional<uint32_t> split_at();
  std::optional<uint32_t> split_once();
  std::optional<uint32_t> strip();
  std::optional<uint32_t> find();
  std::optional<uint32_t> trim_matches();
  std::optional<uint32_t> split_limited();
  std::optional<uint32_t> matches();
  std::optional<uint32_t> parse();
  std::optional<uint32_t> copy();
  std::optional<uint32_t> into();
  std::optional<uint32_t> extend();
  std::optional<uint32_t> push();
  std::optional<uint32_t> clear();
  std::optional<uint32_t> truncate();
  std::optional<uint32_t> insert();
  std::optional<uint32_t> remove();
  std::optional<uint32_t> pop();

  uint32_t call_of(std::string_view function, mir::IdList args, Type type);
  uint32_t binary(uint32_t l, std::string_view op, uint32_t r, Type type);
  uint32_t slice(uint32_t text, uint32_t from, uint32_t to);
  uint32_t concat(uint32_t a, uint32_t b);
  uint32_t vector_of(std::string_view function, mir::IdList args, Type element);
  std::optional<uint32_t> closure_or_set_pattern();
  std::optional<uint32_t> refuse_unless_text(uint32_t by, const std::string& message, const Type& type);
  std::optional<uint32_t> pattern_text();
  struct Edit {
    uint32_t text;
    uint32_t zero;
    uint32_t len;
  };
  Edit edit();
  void store(uint32_t changed);
  uint32_t unit();
  std::optional<Type> parse_target() const;
  uint32_t parse_number(const Type& target, bool floating);
  uint32_t parse_error(int64_t kind);
  uint32_t text_constant(std::string_view words);
  uint32_t compare_read(uint32_t read, const char* op, int64_t limit);
  uint32_t within_bounds(uint32_t parsed, uint32_t read, std::pair<int64_t, int64_t> bounds, int64_t kind,
                         std::function<uint32_t()>& bad);

  MirGen& gen_;
  const ast::Call& call_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
};

// The methods that are one runtime call each are rows of
// support/text_methods.hpp, not of this table. `split`, `find` and `count`
// are in both: with the arguments a row here takes they are lowered here,
// else there.
const MethodTable<TextMethods::Row>& TextMethods::table() {
  static const MethodTable<Row> kTable{
      {"rfind", {&TextMethods::search}},
      {"rsplit_once", {&TextMethods::search}},
      {"replacen", {&TextMethods::search}},
      {"eq_ignore_ascii_case", {&TextMethods::search}},
      {"collect", {&TextMethods::case_mapping_use}},
      {"next", {&TextMethods::case_mapping_use}},
      {"count", {&TextMethods::case_mapping_use}},
      {"chars", {&TextMethods::chars}},
      {"char_indices", {&TextMethods::char_indices}},
      {"is_empty", {&TextMethods::is_empty}},
      {"bytes", {&TextMethods::bytes}},
      {"as_bytes", {&TextMethods::bytes}},
      {"into_bytes", {&TextMethods::bytes}},
      {"split_whitespace", {&TextMethods::pieces}},
      {"lines", {&TextMethods::pieces}},
      {"split", {&TextMethods::split, Patterns::Own}},
      {"split_at", {&TextMethods::split_at}},
      {"split_once", {&TextMethods::split_once}},
      {"strip_prefix", {&TextMethods::strip}},
      {"strip_suffix", {&TextMethods::strip}},
      {"find", {&TextMethods::find, Patterns::Own}},
      {"trim_matches", {&TextMethods::trim_matches, Patterns::Own}},
      {"trim_start_matches", {&TextMethods::trim_matches, Patterns::Own}},
      {"trim_end_matches", {&TextMethods::trim_matches, Patterns::Own}},
      {"rsplit", {&TextMethods::split_limited}},
      {"splitn", {&TextMethods::split_limited}},
      {"rsplitn", {&TextMethods::split_limited}},
      {"matches", {&TextMethods::matches}},
      {"parse", {&TextMethods::parse}},
      {"to_string", {&TextMethods::copy}},
      {"clone", {&TextMethods::copy}},
      {"to_owned", {&TextMethods::copy}},
      {"as_str", {&TextMethods::copy}},
      {"into", {&TextMethods::into}},
      {"extend", {&TextMethods::extend, Patterns::Own}},
      {"push_str", {&TextMethods::push}},
      {"push", {&TextMethods::push}},
      {"clear", {&TextMethods::clear}},
      {"truncate", {&TextMethods::truncate}},
      {"insert", {&TextMethods::insert}},
      {"insert_str", {&TextMethods::insert}},
      {"remove", {&TextMethods::remove}},
      {"pop", {&TextMethods::pop}},
  };
  return kTable;
}

std::optional<uint32_t> TextMethods::refuse_patterns() {
  for (size_t k = 1; k < ids_.size(); ++k) {
    if (gen_.refuse_text_pattern(m_, ids_[k])) {
      gen_.set(id_, MirExpr::Lit{0}, ty::i64());
      return id_;
    }
  }
  return std::nullopt;
}

// The call of the runtime's string function of the method's name.
uint32_t TextMethods::one_call() {
  const support::TextMethod* method = support::find_text_method(m_);
  if (!method) {
    gen_.report("E2006", fmt::format("Undefined function: no method `{}` of text taking {} argument{}", m_,
                                     ids_.size() - 1, ids_.size() == 2 ? "" : "s"));
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  // A character argument is the text of that character.
  mir::IdList args = ids_;
  for (size_t k = 1; k < args.size(); ++k) args[k] = gen_.text_of_char(args[k]);
  gen_.emit(MirStmt::Call{std::string(method->runtime), std::move(args), {}, id_});
  gen_.set_slot(id_, method->result == support::TextResult::Truth    ? ty::boolean()
                     : method->result == support::TextResult::Number ? ty::i64()
                     : method->result == support::TextResult::Length ? ty::usize()
                                                                     : ty::str());
  return id_;
}

uint32_t TextMethods::call_of(std::string_view function, mir::IdList args, Type type) {
  uint32_t out = gen_.take_id();
  gen_.emit(MirStmt::Call{std::string(function), std::move(args), {}, out});
  gen_.set_slot(out, std::move(type));
  return out;
}

uint32_t TextMethods::binary(uint32_t l, std::string_view op, uint32_t r, Type type) {
  uint32_t out = gen_.take_id();
  gen_.set(out, MirExpr::BinaryOp{l, std::string(op), r}, std::move(type));
  return out;
}

// Slicing stops the program off a character boundary or past the end, as
// Rust's panics.
uint32_t TextMethods::slice(uint32_t text, uint32_t from, uint32_t to) {
  return call_of("kivo_str_slice", {text, from, to}, ty::str());
}

uint32_t TextMethods::concat(uint32_t a, uint32_t b) { return call_of("host_str_concat", {a, b}, ty::str()); }

uint32_t TextMethods::vector_of(std::string_view function, mir::IdList args, Type element) {
  gen_.emit(MirStmt::Call{std::string(function), std::move(args), {}, id_});
  gen_.set_slot(id_, ty::dynamic_array(std::move(element)));
  return id_;
}

// A pattern that lowered to something other than text (a closure) is
// refused with `message`; the result is a zero of `type`.
std::optional<uint32_t> TextMethods::refuse_unless_text(uint32_t by, const std::string& message,
                                                        const Type& type) {
  if (ty::classify(gen_.types.get(by)).is(ty::ValueType::Kind::Str)) return std::nullopt;
  gen_.report("E2008", message);
  gen_.set(id_, MirExpr::Lit{0}, type);
  return id_;
}

std::optional<uint32_t> TextMethods::chars() {
  if (ids_.size() != 1) return std::nullopt;
  return vector_of("kivo_str_chars", {ids_[0]}, Type{Type::Char{}});
}

std::optional<uint32_t> TextMethods::is_empty() {
  if (ids_.size() != 1) return std::nullopt;
  uint32_t n = gen_.take_id();
  gen_.emit(MirStmt::Call{"host_str_len", {ids_[0]}, {}, n});
  gen_.set_slot(n, ty::i64());
  gen_.set(id_, MirExpr::BinaryOp{n, "==", gen_.next_id_with_lit(0)}, ty::boolean());
  return id_;
}

// The text's bytes as `u8`s, read one at a time from where it lies.
std::optional<uint32_t> TextMethods::bytes() {
  if (ids_.size() != 1) return std::nullopt;
  const Type byte{Type::U8{}};
  uint32_t n = gen_.take_id();
  gen_.emit(MirStmt::Call{"host_str_len", {ids_[0]}, {}, n});
  gen_.set_slot(n, ty::i64());
  gen_.emit(MirStmt::Call{"kivo_vec_new", {n}, {}, id_});
  gen_.set_slot(id_, ty::dynamic_array(byte));
  const uint32_t text = gen_.make_slot(ids_[0], ty::str());
  gen_.count_loop(n, [&](uint32_t i) {
    uint32_t at = gen_.take_id();
    gen_.set(at, MirExpr::BinaryOp{text, "+", i}, ty::i64());
    uint32_t b = gen_.take_id();
    gen_.set(b, MirExpr::Deref{at, 1}, byte);
    gen_.push_into(id_, gen_.make_slot(b, byte));
  });
  return id_;
}

// `lines` and `split_whitespace`.
std::optional<uint32_t> TextMethods::pieces() {
  if (ids_.size() != 1) return std::nullopt;
  return vector_of(m_ == "lines" ? "kivo_str_lines" : "kivo_str_split_whitespace", {ids_[0]}, ty::str());
}

// `split` and `find` by a closure over the characters; a set of characters
// is refused.
std::optional<uint32_t> TextMethods::closure_or_set_pattern() {
  const MirGen::TextPattern pattern = gen_.text_pattern_kind(ids_[1]);
  if (pattern == MirGen::TextPattern::Closure) return gen_.lower_text_predicate(m_, ids_[0], ids_[1], id_);
  if (pattern == MirGen::TextPattern::CharSet && gen_.refuse_text_pattern(m_, ids_[1])) {
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  return std::nullopt;
}

std::optional<uint32_t> TextMethods::split() {
  if (ids_.size() != 2) return std::nullopt;
  if (auto by_closure = closure_or_set_pattern()) return by_closure;
  return vector_of("kivo_str_split", {ids_[0], gen_.text_of_char(ids_[1])}, ty::str());
}

// Rust's option: Some(byte index of the first match) or None.
std::optional<uint32_t> TextMethods::find() {
  if (ids_.size() != 2) return std::nullopt;
  if (auto by_closure = closure_or_set_pattern()) return by_closure;
  const uint32_t by = gen_.text_of_char(ids_[1]);
  if (auto refused = refuse_unless_text(
          by, "Argument type mismatch: text's `find` takes a `&str` or a `char` here", ty::i64()))
    return refused;
  const auto [at, found] = gen_.searched_position("host_str_find", ids_[0], by);
  return gen_.option_cell(found, Type{Type::Usize{}}, [&] { return at; });
}

std::optional<uint32_t> TextMethods::char_indices() {
  if (ids_.size() != 1) return std::nullopt;
  return gen_.lower_char_indices(ids_[0]);
}

std::optional<uint32_t> TextMethods::split_at() {
  if (ids_.size() != 2) return std::nullopt;
  return gen_.lower_text_split_at(ids_[0], ids_[1]);
}

// The pattern of `strip_prefix`, `strip_suffix` and `split_once` as text;
// none, with the call refused, for a pattern of another kind.
std::optional<uint32_t> TextMethods::pattern_text() {
  const uint32_t part = gen_.text_of_char(ids_[1]);
  if (ty::classify(gen_.types.get(part)).is(ty::ValueType::Kind::Str)) return part;
  gen_.report("E2008", fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here", m_));
  return std::nullopt;
}

// `strip_prefix` and `strip_suffix`: Some(the rest) when the text starts
// (ends) with the pattern.
std::optional<uint32_t> TextMethods::strip() {
  if (ids_.size() != 2) return std::nullopt;
  const std::optional<uint32_t> part = pattern_text();
  if (!part) return gen_.next_id_with_lit(0);
  const bool prefix = m_ == "strip_prefix";
  const uint32_t text = ids_[0];
  const uint32_t whole = call_of("host_str_len", {text}, ty::i64());
  const uint32_t cut = call_of("host_str_len", {*part}, ty::i64());
  const uint32_t found =
      call_of(prefix ? "host_str_starts_with" : "host_str_ends_with", {text, *part}, ty::boolean());
  return gen_.option_cell(found, ty::str(), [&] {
    if (prefix) return slice(text, cut, whole);
    const uint32_t end = binary(whole, "-", cut, ty::i64());
    return slice(text, gen_.next_id_with_lit(0), end);
  });
}

// Some((the text before the first match, the text after it)).
std::optional<uint32_t> TextMethods::split_once() {
  if (ids_.size() != 2) return std::nullopt;
  const std::optional<uint32_t> part = pattern_text();
  if (!part) return gen_.next_id_with_lit(0);
  const uint32_t text = ids_[0];
  const uint32_t whole = call_of("host_str_len", {text}, ty::i64());
  const uint32_t cut = call_of("host_str_len", {*part}, ty::i64());
  const uint32_t at = call_of("host_str_find", {text, *part}, ty::i64());
  uint32_t found = gen_.take_id();
  gen_.set(found, MirExpr::BinaryOp{at, ">=", gen_.next_id_with_lit(0)}, ty::boolean());
  const Type pair = Type::tuple({ty::str(), ty::str()});
  return gen_.option_cell(found, pair, [&] {
    const uint32_t after = binary(at, "+", cut, ty::i64());
    mir::IdList parts{slice(text, gen_.next_id_with_lit(0), at), slice(text, after, whole)};
    uint32_t tuple = gen_.take_id();
    gen_.set(tuple, MirExpr::StackArray{2, std::move(parts)}, pair);
    return gen_.make_slot(tuple, pair);
  });
}

// `trim_matches`, `trim_start_matches` and `trim_end_matches` by a closure
// over the characters, a text or a character.
std::optional<uint32_t> TextMethods::trim_matches() {
  if (ids_.size() == 2 && gen_.text_pattern_kind(ids_[1]) == MirGen::TextPattern::Closure)
    return gen_.lower_text_trim_predicate(m_, ids_[0], ids_[1], id_);
  if (auto refused = refuse_patterns()) return refused;
  if (ids_.size() != 2) return std::nullopt;
  const uint32_t by = gen_.text_of_char(ids_[1]);
  if (auto refused = refuse_unless_text(
          by,
          fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here, not a closure",
                      m_),
          ty::str()))
    return refused;
  const int64_t sides = m_ == "trim_matches" ? 3 : m_ == "trim_start_matches" ? 1 : 2;
  gen_.emit(MirStmt::Call{"host_str_trim_matches", {ids_[0], by, gen_.next_id_with_lit(sides)}, {}, id_});
  gen_.set_slot(id_, ty::str());
  return id_;
}

// `rsplit(p)`, `splitn(n, p)` and `rsplitn(n, p)`.
std::optional<uint32_t> TextMethods::split_limited() {
  const bool limited = m_ != "rsplit";
  if (ids_.size() != (limited ? 3u : 2u)) return std::nullopt;
  const uint32_t by = gen_.text_of_char(ids_.back());
  if (auto refused = refuse_unless_text(
          by, fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here", m_),
          ty::i64()))
    return refused;
  const uint32_t limit = limited ? ids_[1] : gen_.next_id_with_lit(-1);
  const uint32_t from_end = gen_.next_id_with_lit(m_.starts_with('r') ? 1 : 0);
  return vector_of("kivo_str_splitn", {ids_[0], by, limit, from_end}, ty::str());
}

// The non-overlapping occurrences of a text or character: as many as the
// pieces a split at it makes, less one, each the pattern itself.
std::optional<uint32_t> TextMethods::matches() {
  if (ids_.size() != 2) return std::nullopt;
  const uint32_t by = gen_.text_of_char(ids_[1]);
  if (auto refused = refuse_unless_text(
          by, "Argument type mismatch: `matches` takes a text or a character here, not a closure", ty::i64()))
    return refused;
  const uint32_t pieces = gen_.make_slot_like(vector_of("kivo_str_split", {ids_[0], by}, ty::str()));
  uint32_t found = gen_.take_id();
  gen_.set(found, MirExpr::BinaryOp{gen_.sequence_length(pieces), "-", gen_.next_id_with_lit(1)}, ty::i64());
  uint32_t out = gen_.take_id();
  gen_.emit(MirStmt::Call{"kivo_vec_new", {gen_.next_id_with_lit(0)}, {}, out});
  gen_.set_slot(out, ty::dynamic_array(ty::str()));
  gen_.count_loop(gen_.make_slot(found, ty::i64()), [&](uint32_t) { gen_.push_into(out, by); });
  return out;
}

// Text is a value: a copy is the same text.
std::optional<uint32_t> TextMethods::copy() {
  if (ids_.size() != 1) return std::nullopt;
  gen_.set(id_, gen_.value_of(ids_.front()), ty::str());
  return id_;
}

// `let b: Vec<u8> = s.into()` is the text's bytes; into any other kind
// of value the text's address would be read as that value.
std::optional<uint32_t> TextMethods::into() {
  const std::optional<Type>& target = gen_.target_.type();
  if (!gen_.target_.is_whole_value(call_) || !target || target->is(types::TypeTag::Str)) return copy();
  if (const auto* vec = target->as<Type::DynamicArray>(); vec && vec->element->is(types::TypeTag::U8))
    return bytes();
  gen_.report("E2008", fmt::format("Argument type mismatch: text converts `into` text or `Vec<u8>`, not `{}`",
                                   target->display_name()));
  gen_.set(id_, MirExpr::Lit{0}, *target);
  return id_;
}

// The changes of a text variable: each leaves the variable holding a new
// text.

std::optional<uint32_t> TextMethods::extend() {
  if (ids_.size() == 2 && call_.receiver) return gen_.lower_text_extend(**call_.receiver, ids_, id_);
  return refuse_patterns();
}

// `s.push_str(t)` / `s.push(c)`: the variable holds the joined text,
// grown in place where its variable may grow.
std::optional<uint32_t> TextMethods::push() {
  if (ids_.size() != 2 || !call_.receiver) return std::nullopt;
  if (gen_.grows_in_place(**call_.receiver, ids_[0])) {
    store(gen_.appended_text(ids_[0], ids_[1]));
  } else {
    store(concat(ids_[0], gen_.text_of_char(ids_[1])));
  }
  return unit();
}

// `s.clear()`: the variable holds empty text.
std::optional<uint32_t> TextMethods::clear() {
  if (ids_.size() != 1 || !call_.receiver) return std::nullopt;
  uint32_t empty = gen_.take_id();
  gen_.set(empty, MirExpr::StringLit{""}, ty::str());
  store(empty);
  return unit();
}

// The text a change starts from, kept in a slot, with its length.
TextMethods::Edit TextMethods::edit() {
  const uint32_t text = gen_.make_slot(ids_[0], ty::str());
  const uint32_t zero = gen_.next_id_with_lit(0);
  return {text, zero, call_of("host_str_len", {text}, ty::i64())};
}

void TextMethods::store(uint32_t changed) { gen_.lower_assign_id(**call_.receiver, changed); }

uint32_t TextMethods::unit() {
  gen_.set(id_, MirExpr::Lit{0}, ty::unit());
  return id_;
}

// A length past the end leaves the text as it is.
std::optional<uint32_t> TextMethods::truncate() {
  if (ids_.size() != 2 || !call_.receiver) return std::nullopt;
  const auto [text, zero, len] = edit();
  store(slice(text, zero, gen_.pick(binary(ids_[1], "<", len, ty::boolean()), ids_[1], len, ty::i64())));
  return unit();
}

// `insert(i, c)` and `insert_str(i, t)`.
std::optional<uint32_t> TextMethods::insert() {
  if (ids_.size() != 3 || !call_.receiver) return std::nullopt;
  const auto [text, zero, len] = edit();
  store(concat(concat(slice(text, zero, ids_[1]), gen_.text_of_char(ids_[2])), slice(text, ids_[1], len)));
  return unit();
}

// The character starting at the byte index; at the end there is none,
// which stops the program.
std::optional<uint32_t> TextMethods::remove() {
  if (ids_.size() != 2 || !call_.receiver) return std::nullopt;
  const auto [text, zero, len] = edit();
  const Type char_type{Type::Char{}};
  const uint32_t rest = slice(text, ids_[1], len);
  const uint32_t first = call_of("kivo_str_chars", {rest}, ty::dynamic_array(char_type));
  const uint32_t some = binary(call_of("kivo_vec_len", {first}, ty::i64()), ">", zero, ty::boolean());
  gen_.emit(MirStmt::InvariantCheck{"cannot remove a char from the end of a string", some});
  const uint32_t c = call_of("kivo_vec_get", {first, zero}, char_type);
  store(concat(slice(text, zero, ids_[1]), slice(text, binary(ids_[1], "+", gen_.utf8_width(c), ty::i64()), len)));
  gen_.set(id_, MirExpr::Var{c}, char_type);
  return id_;
}

// Some(the last character), cut off the text; None for empty text.
std::optional<uint32_t> TextMethods::pop() {
  if (ids_.size() != 1 || !call_.receiver) return std::nullopt;
  const Edit e = edit();
  const Type char_type{Type::Char{}};
  const uint32_t chars = call_of("kivo_str_chars", {e.text}, ty::dynamic_array(char_type));
  const uint32_t n = call_of("kivo_vec_len", {chars}, ty::i64());
  return gen_.option_cell(binary(n, ">", e.zero, ty::boolean()), char_type, [&] {
    const uint32_t c =
        call_of("kivo_vec_get", {chars, binary(n, "-", gen_.next_id_with_lit(1), ty::i64())}, char_type);
    store(slice(e.text, e.zero, binary(e.len, "-", gen_.utf8_width(c), ty::i64())));
    return c;
  });
}

// The number type `parse` reads: `parse::<T>()`, else what the `let`
// declares.
std::optional<Type> TextMethods::parse_target() const {
  std::optional<Type> target;
  if (!call_.type_args.empty()) target = gen_.declared_type(call_.type_args.front());
  if (!target && gen_.target_.type()) target = *gen_.target_.type();
  // Read where an option or a result of a number is wanted: that number;
  // where a vector of numbers is, its element.
  if (std::optional<Type> held = ty::cell_payload(target ? &*target : nullptr, false)) target = held;
  if (const ty::ValueType shape = ty::classify(target ? &*target : nullptr);
      call_.type_args.empty() && shape.is(ty::ValueType::Kind::Vector) && shape.element) {
    target = *shape.element;
  }
  return target;
}

std::optional<uint32_t> TextMethods::parse() {
  if (ids_.size() != 1) return std::nullopt;
  const std::optional<Type> target = parse_target();
  // A type of the program's own reads itself through its `impl FromStr`.
  // Inside that `from_str`, a `parse` the type is not written on reads what
  // the type is made of: the result its place declares is the function's own,
  // and calling it would recurse without end.
  if (const auto* named = target ? target->as<Type::Named>() : nullptr;
      named && gen_.program_defines(named->name + "::from_str") &&
      (!call_.type_args.empty() || gen_.context_.name() != named->name + "::from_str")) {
    return gen_.call_impl_method(named->name, "from_str", {ids_[0]}, {}, id_);
  }
  const bool floating = target && (target->is(types::TypeTag::F64) || target->is(types::TypeTag::F32));
  if (!target || (!floating && !ty::classify(&*target).is(ty::ValueType::Kind::Integer)) ||
      target->is(types::TypeTag::Char)) {
    gen_.report("E2008",
                "Argument type mismatch: `parse` needs the number type it reads, as `parse::<i64>()` or "
                "`let n: i64 = s.parse().unwrap()`");
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  return parse_number(*target, floating);
}

// The result of reading a number of type `target`: the runtime checks the
// digits and reads them; the error is the text Rust's error displays.
uint32_t TextMethods::parse_number(const Type& target, bool floating) {
  const Type cell_type = Type::named("Result", {target, ty::parse_error(floating)});
  uint32_t ok = gen_.take_id();
  // An unsigned number takes no '-' (not even "-0"), and u64 reads up to
  // its own largest value, past i64's.
  const bool word = target.is(types::TypeTag::U64) || target.is(types::TypeTag::Usize);
  const bool unsigned_int = word || target.is(types::TypeTag::U8) || target.is(types::TypeTag::U16) ||
                            target.is(types::TypeTag::U32);
  gen_.emit(MirStmt::Call{floating       ? "kivo_str_is_f64"
                          : unsigned_int ? "kivo_str_is_u64"
                                         : "kivo_str_is_i64",
                          {ids_[0]},
                          {},
                          ok});
  gen_.set_slot(ok, ty::boolean());
  // Read as an i64 (range checks compare it signed), then typed as the target.
  uint32_t read = gen_.take_id();
  gen_.emit(MirStmt::Call{floating ? "kivo_str_to_f64" : "kivo_str_to_i64", {ids_[0]}, {}, read});
  gen_.set_slot(read, floating ? ty::f64() : ty::i64());
  // An f32 is the double read rounded to single precision, as every f32
  // value is held.
  const bool single = target.is(types::TypeTag::F32);
  uint32_t value = gen_.take_id();
  if (single) {
    gen_.set(value, MirExpr::As{read, target}, target);
  } else {
    gen_.set(value, MirExpr::Var{read}, floating ? ty::f64() : target);
  }
  const int64_t kind = floating ? 1 : unsigned_int ? 2 : 0;
  std::function<uint32_t()> bad = [this, kind] { return parse_error(kind); };
  if (std::optional<std::pair<int64_t, int64_t>> bounds = floating ? std::nullopt : parse_bounds(target)) {
    ok = within_bounds(ok, read, *bounds, kind, bad);
  }
  return gen_.result_cell(
      ok, cell_type, [&] { return value; }, bad);
}

// The runtime's message for text that is no number of the kind read.
uint32_t TextMethods::parse_error(int64_t kind) {
  uint32_t text = gen_.take_id();
  gen_.emit(MirStmt::Call{"kivo_str_parse_error", {ids_[0], gen_.next_id_with_lit(kind)}, {}, text});
  gen_.set_slot(text, ty::str());
  return text;
}

uint32_t TextMethods::text_constant(std::string_view words) {
  uint32_t t = gen_.take_id();
  gen_.set(t, MirExpr::StringLit{std::string(words)}, ty::str());
  return t;
}

uint32_t TextMethods::compare_read(uint32_t read, const char* op, int64_t limit) {
  uint32_t t = gen_.take_id();
  gen_.set(t, MirExpr::BinaryOp{read, op, gen_.next_id_with_lit(limit)}, ty::boolean());
  return t;
}

// A number outside the type's range is an error, as Rust's parse of a
// narrower type gives (a sign on an unsigned type is a bad digit). Gives
// whether the read is good and inside; `bad` becomes the error's text.
uint32_t TextMethods::within_bounds(uint32_t parsed, uint32_t read, std::pair<int64_t, int64_t> bounds,
                                    int64_t kind, std::function<uint32_t()>& bad) {
  MirGen& g = gen_;
  const uint32_t small = g.either(
      parsed, [&] { return compare_read(read, "<", bounds.first); }, [&] { return g.bool_constant(false); },
      ty::boolean());
  const uint32_t large = g.either(
      parsed, [&] { return compare_read(read, ">", bounds.second); }, [&] { return g.bool_constant(false); },
      ty::boolean());
  const uint32_t inside = g.either(
      small, [&] { return g.bool_constant(false); }, [&] { return g.negate_bool(large); }, ty::boolean());
  const uint32_t ok = g.either(
      parsed, [&] { return inside; }, [&] { return g.bool_constant(false); }, ty::boolean());
  const bool unsigned_target = bounds.first == 0;
  // Runs after this function: what it uses is copied.
  bad = [this, small, large, unsigned_target, kind] {
    MirGen& g = gen_;
    auto message = [this, kind] { return parse_error(kind); };
    return g.either(
        large, [&] { return text_constant("number too large to fit in target type"); },
        [&] {
          if (unsigned_target) return message();
          return g.either(
              small, [&] { return text_constant("number too small to fit in target type"); }, message,
              ty::str());
        },
        ty::str());
  };
  return ok;
}

uint32_t MirGen::lower_text_call(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  return TextMethods(*this, call, ids, id).lower();
}

}  // namespace kivo::middle::mir::gen
