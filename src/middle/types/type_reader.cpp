// Reads the parser's canonical type strings back into types.
//
// Needs: any text (the parser writes ASCII type strings, but nothing is
// assumed). Guarantees: a type for every input, never a failure; text that
// fits no form becomes a Named type of the text. References read here always
// carry the static lifetime, and array sizes are always literal counts.
#include <array>
#include <optional>

#include "middle/types/text_util.hpp"
#include "middle/types/type.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::types {

namespace {

using identity::CapabilityLevel;
using identity::IdentityConstraint;
using identity::IdentityType;
using identity::IdentityTypeParam;

// Far deeper than any type a program writes; past it the remaining text is
// kept as a Named type so no input can exhaust the stack.
constexpr int kMaxDepth = 1000;

struct PrimitiveWord {
  std::string_view text;
  TypeTag tag;
};
// Every value is 64 bits wide, so `isize` is `i64` on every target.
constexpr std::array<PrimitiveWord, 19> kPrimitiveWords = {{
    {"i8", TypeTag::I8}, {"i16", TypeTag::I16}, {"i32", TypeTag::I32}, {"i64", TypeTag::I64}, {"isize", TypeTag::I64},
    {"u8", TypeTag::U8}, {"u16", TypeTag::U16}, {"u32", TypeTag::U32}, {"u64", TypeTag::U64},
    {"usize", TypeTag::Usize}, {"f32", TypeTag::F32}, {"f64", TypeTag::F64},
    {"i32x4", TypeTag::I32x4}, {"i64x2", TypeTag::I64x2}, {"f32x4", TypeTag::F32x4}, {"v4i64", TypeTag::V4I64},
    {"bool", TypeTag::Bool}, {"char", TypeTag::Char}, {"str", TypeTag::Str},
}};

struct LevelWord {
  std::string_view text;
  CapabilityLevel level;
};
constexpr std::array<LevelWord, 5> kLevelWords = {{
    {"read", CapabilityLevel::Read},
    {"write", CapabilityLevel::Write},
    {"execute", CapabilityLevel::Execute},
    {"owned", CapabilityLevel::Owned},
    {"immutable", CapabilityLevel::Immutable},
}};

// Splits at every `sep` (no nesting), keeping empty pieces.
std::vector<std::string_view> split_plain(std::string_view text, char sep) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Level words in the order written; other words are dropped.
std::vector<CapabilityLevel> read_levels(std::string_view text, char sep) {
  std::vector<CapabilityLevel> levels;
  for (std::string_view piece : split_plain(text, sep)) {
    piece = support::trim_white_space(piece);
    for (const auto& w : kLevelWords) {
      if (piece == w.text) levels.push_back(w.level);
    }
  }
  return levels;
}

// identity("value")[levels] or identity(Name<T, 'a, U: constraint>)[levels].
Type read_identity_call(std::string_view t) {
  std::string_view body = t.substr(std::string_view("identity(").size());
  size_t close = std::string_view::npos;
  int level = 0;
  for (size_t i = 0; i < body.size() && close == std::string_view::npos; ++i) {
    if (body[i] == '(') {
      ++level;
    } else if (body[i] == ')') {
      if (level == 0) close = i;
      --level;
    }
  }
  // An unclosed parenthesis: the whole body is the inner text.
  std::string_view inner =
      support::trim_white_space(close == std::string_view::npos ? body : body.substr(0, close));
  std::string_view trailing = close == std::string_view::npos
                                  ? std::string_view{}
                                  : support::trim_white_space(body.substr(close + 1));

  IdentityType id;
  if (!inner.empty() && inner.front() == '"') {
    size_t second = inner.find('"', 1);
    if (second != std::string_view::npos) id.value = std::string(inner.substr(1, second - 1));
  } else if (inner.find('<') != std::string_view::npos && inner.ends_with(">")) {
    size_t first = inner.find('<');
    size_t last = inner.rfind('>');
    for (std::string_view piece : split_plain(inner.substr(first + 1, last - first - 1), ',')) {
      piece = support::trim_white_space(piece);
      if (piece.empty()) continue;
      IdentityTypeParam param;
      size_t colon = piece.find(':');
      if (piece.front() == '\'' || colon == std::string_view::npos) {
        param.name = std::string(piece);
      } else {
        param.name = std::string(support::trim_white_space(piece.substr(0, colon)));
        auto constraint = IdentityConstraint::from_str(support::trim_white_space(piece.substr(colon + 1)));
        if (constraint) param.constraint = std::move(constraint).value();
      }
      id.type_params.push_back(std::move(param));
    }
  }
  if (trailing.starts_with("[")) {
    std::string_view group = trailing.substr(1);
    group = group.substr(0, group.find(']'));
    id.capabilities = read_levels(group, ',');
  }
  return Type::identity(std::move(id));
}

// string[identity:read+write]: applies when the first "[" opens an identity
// capability group; whatever surrounds the group is ignored.
std::optional<Type> read_identity_group(std::string_view t) {
  size_t open = t.find('[');
  if (open == std::string_view::npos || t.find("identity:", open) == std::string_view::npos) return std::nullopt;
  std::string_view content = t.substr(open + 1);
  content = content.substr(0, content.find(']'));
  constexpr std::string_view kPrefix = "identity:";
  if (content.size() < kPrefix.size() || !content.starts_with(kPrefix)) return std::nullopt;
  IdentityType id;
  id.capabilities = read_levels(content.substr(kPrefix.size()), '+');
  return Type::identity(std::move(id));
}

Type read_type(std::string_view text, int depth);

// Reads each non-empty piece between separators at depth zero; pieces made of
// blanks are not empty and read as the empty name.
template <class IsSeparatorAt>
std::vector<Type> read_pieces(std::string_view text, int depth, IsSeparatorAt&& is_separator) {
  std::vector<Type> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_separator(text[i])) continue;
    if (i > start) out.push_back(read_type(text.substr(start, i - start), depth + 1));
    start = i + 1;
  }
  return out;
}

std::vector<Type> read_tuple_elements(std::string_view inner, int depth) {
  int parens = 0;
  return read_pieces(inner, depth, [&](char c) {
    if (c == '(') ++parens;
    if (c == ')') --parens;
    return c == ',' && parens == 0;
  });
}

Type read_array_or_slice(std::string_view t, int depth) {
  std::string_view inner = t.substr(1, t.size() - 2);
  if (inner.empty()) return Type::slice(read_type(inner, depth + 1));
  int level = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '[') ++level;
    if (c == ']') --level;
    if (c == ';' && level == 0) {
      Type element = read_type(support::trim_white_space(inner.substr(0, i)), depth + 1);
      auto count = detail::parse_u64(support::trim_white_space(inner.substr(i + 1)));
      return Type::array(std::move(element), ArraySize::literal(count ? *count : 0));
    }
  }
  return Type::slice(read_type(support::trim_white_space(inner), depth + 1));
}

// lt(Name, A, B): a name and at least one argument, commas not nested.
std::optional<Type> read_positional_generic(std::string_view t, int depth) {
  auto pieces = split_plain(t.substr(3, t.size() - 4), ',');
  if (pieces.size() < 2) return std::nullopt;
  std::vector<Type> args;
  for (size_t i = 1; i < pieces.size(); ++i) {
    args.push_back(read_type(support::trim_white_space(pieces[i]), depth + 1));
  }
  return Type::named(std::string(support::trim_white_space(pieces[0])), std::move(args));
}

// Vector<element, lanes> with a literal lane count.
std::optional<Type> read_vector(std::string_view t, int depth) {
  std::string_view inner = t.substr(7, t.size() - 8);
  int level = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '<') ++level;
    if (c == '>') --level;
    if (c == ',' && level == 0) {
      auto lanes = detail::parse_u64(support::trim_white_space(inner.substr(i + 1)));
      if (!lanes) return std::nullopt;
      Type element = read_type(support::trim_white_space(inner.substr(0, i)), depth + 1);
      return Type{Type::Vector{std::move(element), ArraySize::literal(*lanes)}};
    }
  }
  return std::nullopt;
}

// Name<args>: the first angle group at depth zero; text after it is ignored.
std::optional<Type> read_generic(std::string_view t, int depth) {
  int level = 0;
  size_t open = std::string_view::npos;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '<') {
      if (level == 0) open = i;
      ++level;
    } else if (t[i] == '>') {
      if (level != 1) {
        --level;
        continue;
      }
      std::string name(support::trim_white_space(t.substr(0, open)));
      std::string_view args = t.substr(open + 1, i - open - 1);
      std::string_view trimmed = support::trim_white_space(args);
      if (trimmed.size() > 3 && trimmed.starts_with("dyn ")) {
        std::vector<Type> one;
        one.push_back(Type{Type::TraitObject{std::string(support::trim_white_space(trimmed.substr(4)))}});
        return Type::named(std::move(name), std::move(one));
      }
      int parens = 0;
      int angles = 0;
      auto pieces = read_pieces(args, depth, [&](char c) {
        if (c == '(') ++parens;
        if (c == ')') --parens;
        if (c == '<') ++angles;
        if (c == '>') --angles;
        return c == ',' && parens == 0 && angles == 0;
      });
      return Type::named(std::move(name), std::move(pieces));
    }
  }
  return std::nullopt;
}

Type read_type_here(std::string_view text, int depth) {
  std::string_view t = support::trim_white_space(text);
  const size_t n = t.size();
  if (depth >= kMaxDepth) return Type::named(std::string(t));

  if (n >= 2 && n <= 5) {
    for (const auto& w : kPrimitiveWords) {
      if (t == w.text) return Type::from_tag(w.tag);
    }
  }
  if (n >= 9 && t.starts_with("identity(")) return read_identity_call(t);
  if (t.starts_with("&mut ")) {
    return Type::ref(read_type(t.substr(5), depth + 1), lifetime::Lifetime::static_(), Mutability::Mutable);
  }
  if (t.starts_with("&")) {
    return Type::ref(read_type(t.substr(1), depth + 1), lifetime::Lifetime::static_(), Mutability::Immutable);
  }
  if (auto id = read_identity_group(t)) return std::move(*id);
  if (t.starts_with("(") && t.ends_with(")") && n >= 2) {
    return Type::tuple(read_tuple_elements(t.substr(1, n - 2), depth));
  }
  if (t.starts_with("[dynamic]")) return Type::dynamic_array(read_type(t.substr(9), depth + 1));
  if (t.starts_with("[") && t.ends_with("]") && n >= 2) return read_array_or_slice(t, depth);
  if (n > 2 && t.starts_with("lt(") && t.ends_with(")") && n >= 4) {
    if (auto named = read_positional_generic(t, depth)) return std::move(*named);
  }
  if (t.starts_with("*const ")) return Type::ptr(read_type(t.substr(7), depth + 1), Mutability::Immutable);
  if (t.starts_with("*mut ")) return Type::ptr(read_type(t.substr(5), depth + 1), Mutability::Mutable);
  if (t.starts_with("Vector<") && t.ends_with(">") && n >= 8) {
    if (auto vec = read_vector(t, depth)) return std::move(*vec);
  }
  if (n >= 4 && t.starts_with("dyn ")) {
    return Type{Type::TraitObject{std::string(support::trim_white_space(t.substr(4)))}};
  }
  if (auto generic = read_generic(t, depth)) return std::move(*generic);
  return Type::named(std::string(t));
}

// The depth cap bounds the recursion, but a thousand levels still need more
// stack than a small thread (or an instrumented build) has, so a read that
// runs the stack low continues on a fresh one.
Type read_type(std::string_view text, int depth) {
  return support::with_stack_headroom([&] { return read_type_here(text, depth); });
}

}  // namespace

Type Type::from_string(std::string_view text) { return read_type(text, 0); }

std::vector<Type> types_from_strings(const std::vector<std::string>& texts) {
  std::vector<Type> out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.push_back(Type::from_string(text));
  return out;
}

}  // namespace kivo::middle::types
