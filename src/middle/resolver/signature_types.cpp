// The resolver's reader of type strings, used for registered signatures and
// `let` annotations. It is deliberately separate from the type model's reader
// and from inference's: the three agree on the common spellings, but this one
// keeps its own edges (a lifetime after "&" stays part of a named type, a
// length that is not a number keeps the whole text as a name, single capital
// letters become fresh variables), and registered signatures depend on them.
// It never fails: text it does not know becomes a named type of that text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

using types::Mutability;
using types::identity::CapabilityLevel;
namespace lifetime = types::lifetime;

using support::trim_white_space;

Type named(std::string_view name) { return Type::named(std::string(name)); }

// Rule 1: the words that name a built-in type.
std::optional<Type> primitive(std::string_view t) {
  struct Word {
    std::string_view text;
    types::TypeTag tag;
  };
  using types::TypeTag;
  static constexpr std::array<Word, 14> kWords = {{
      {"i8", TypeTag::I8},   {"i16", TypeTag::I16}, {"i32", TypeTag::I32}, {"i64", TypeTag::I64},
      {"u8", TypeTag::U8},   {"u16", TypeTag::U16}, {"u32", TypeTag::U32}, {"u64", TypeTag::U64},
      {"f32", TypeTag::F32}, {"f64", TypeTag::F64}, {"bool", TypeTag::Bool}, {"char", TypeTag::Char},
      {"str", TypeTag::Str}, {"string", TypeTag::Str},
  }};
  if (t.empty()) return named("");
  for (const Word& w : kWords)
    if (t == w.text) return Type::from_tag(w.tag);
  return std::nullopt;
}

// Splits at commas outside the brackets `open`/`close`; pieces that are empty
// before trimming are dropped, white-space-only pieces read as "".
std::vector<Type> read_pieces(std::string_view inner, char open, char close) {
  std::vector<Type> out;
  int depth = 0;
  size_t start = 0;
  auto flush = [&](size_t end) {
    std::string_view piece = inner.substr(start, end - start);
    if (!piece.empty()) out.push_back(string_to_type(piece));
  };
  for (size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == open) ++depth;
    else if (c == close) --depth;
    else if (c == ',' && depth == 0) {
      flush(i);
      start = i + 1;
    }
  }
  flush(inner.size());
  return out;
}

// A decimal count with an optional leading "+", fitting 64 bits.
std::optional<uint64_t> decimal_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

// Rule 4: "string[identity:read+write]"; nothing when no word is a capability.
std::optional<Type> identity_string(std::string_view t) {
  static constexpr std::string_view kPrefix = "string[identity:";
  std::string_view inner = t.substr(kPrefix.size(), t.size() - kPrefix.size() - 1);
  static constexpr std::array<std::pair<std::string_view, CapabilityLevel>, 5> kLevels = {{
      {"immutable", CapabilityLevel::Immutable},
      {"read", CapabilityLevel::Read},
      {"write", CapabilityLevel::Write},
      {"execute", CapabilityLevel::Execute},
      {"owned", CapabilityLevel::Owned},
  }};
  types::identity::IdentityType id;
  size_t start = 0;
  while (true) {
    size_t plus = inner.find('+', start);
    std::string_view word =
        trim_white_space(inner.substr(start, plus == std::string_view::npos ? plus : plus - start));
    for (const auto& [text, level] : kLevels)
      if (word == text) id.capabilities.push_back(level);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (id.capabilities.empty()) return std::nullopt;
  return Type::identity(std::move(id));
}

// Rule 7: "lt(Name, A, B)", split at every comma without nesting.
Type lifetime_form(std::string_view t) {
  std::string_view inner = t.substr(3, t.size() - 4);
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t comma = inner.find(',', start);
    pieces.push_back(
        trim_white_space(inner.substr(start, comma == std::string_view::npos ? comma : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  std::vector<Type> args;
  for (size_t i = 1; i < pieces.size(); ++i) args.push_back(string_to_type(pieces[i]));
  return Type::named(std::string(pieces[0]), std::move(args));
}

// Rule 8: "Name<A, B>"; nothing when the text has no such shape.
std::optional<Type> generic_path(std::string_view t) {
  size_t p = t.find('<');
  if (p == std::string_view::npos || p == 0) return std::nullopt;
  size_t close = t.rfind('>');
  if (close == std::string_view::npos || close <= p) return std::nullopt;
  std::string_view head = t.substr(0, p);
  static constexpr std::array<std::string_view, 13> kScalarWords = {
      "i8", "u8", "i16", "i32", "i64", "u16", "u32", "u64", "f32", "f64", "str", "bool", "char"};
  for (std::string_view w : kScalarWords)
    if (head == w) return named(t);
  return Type::named(std::string(head), read_pieces(t.substr(p + 1, close - p - 1), '<', '>'));
}

}  // namespace

Type string_to_type(std::string_view text) {
  // Nested references and tuples recurse once per level.
  if (support::stack_is_low()) return support::with_stack_headroom([&] { return string_to_type(text); });
  const std::string_view t = trim_white_space(text);

  if (auto p = primitive(t)) return *p;
  if (t.starts_with("&mut "))
    return Type::ref(string_to_type(t.substr(5)), lifetime::Lifetime::static_(), Mutability::Mutable);
  if (t.starts_with('&'))
    return Type::ref(string_to_type(t.substr(1)), lifetime::Lifetime::static_(), Mutability::Immutable);
  if (t.starts_with("string[identity:") && t.ends_with(']')) {
    if (auto id = identity_string(t)) return *id;
    return named(t);
  }
  if (t.starts_with('[')) {
    if (!t.ends_with(']')) return named(t);
    std::string_view inner = t.substr(1, t.size() - 2);
    size_t semi = inner.find(';');
    if (semi == std::string_view::npos) return Type::slice(string_to_type(inner));
    if (auto n = decimal_count(trim_white_space(inner.substr(semi + 1))))
      return Type::array(string_to_type(inner.substr(0, semi)), types::ArraySize::literal(*n));
    // A length that is not a number falls through to the later rules.
  } else if (t.starts_with('(')) {
    if (!t.ends_with(')')) return named(t);
    return Type::tuple(read_pieces(t.substr(1, t.size() - 2), '(', ')'));
  }
  if (t.starts_with("lt(") && t.ends_with(')')) return lifetime_form(t);
  if (auto g = generic_path(t)) return *g;
  if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z') return Type::variable(types::TypeVar::fresh());
  return named(t);
}

std::string type_to_string(const Type& type) { return type.display_name(); }

}  // namespace kivo::middle::resolver
