/*
 * Reads the small identity grammar straight from text and builds `IdentityConstraint` and
 * `IdentityTypeParam` values, or plain strings for the annotation form. Each rule takes the unread
 * text and returns a value with the rest, or a failure. Control runs down two paths:
 * `parse_string_with_identity` through the annotation to the capability words, and
 * `parse_parametric_identity` through the parameter list to `parse_constraint`. Both paths meet in
 * `parse_capability` and its word table. No state is kept between calls, so a rule that fails
 * leaves nothing to undo.
 */
#include "frontend/parser/identity_type.hpp"

#include <array>
#include <charconv>

#include "frontend/parser/parser.hpp"

namespace kivo::frontend::parser::identity_type {

namespace {

using parser::literal_token;

std::string_view skip(std::string_view input) { return skip_blanks(input); }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// The length of the run at the start of `text` whose bytes satisfy `pred`.
template <class Pred> size_t run_length(std::string_view text, Pred pred) {
  size_t n = 0;
  while (n < text.size() && pred(text[n])) ++n;
  return n;
}

struct CapabilityWord {
  std::string_view word;
  CapabilityLevel level;
};
// The one list of capability words: `parse_capability` accepts these spellings and `level_of`
// turns them into levels. A word added here is read by both.
constexpr std::array<CapabilityWord, 5> kCapabilityWords = {{
    {"read", CapabilityLevel::Read},
    {"write", CapabilityLevel::Write},
    {"execute", CapabilityLevel::Execute},
    {"owned", CapabilityLevel::Owned},
    {"immutable", CapabilityLevel::Immutable},
}};

CapabilityLevel level_of(std::string_view word) {
  for (const auto& c : kCapabilityWords) {
    if (c.word == word) return c.level;
  }
  return CapabilityLevel::Immutable;  // unreachable: only table words are read
}

ParseResult<IdentityConstraint> capability_constraint(std::string_view input) {
  auto cap = parse_capability(input);
  if (!cap.ok()) return cap.failure();
  return success(cap.rest(), IdentityConstraint{IdentityConstraint::Capability{level_of(cap.value())}});
}

// Reads `length >= 8` as `MinLength{8}` and `length <= 64` as `MaxLength{64}`. A bare `<`, `>` or
// `=` is refused.
ParseResult<IdentityConstraint> length_constraint(std::string_view input) {
  auto kw = literal_token(input, "length");
  if (!kw.ok()) return kw.failure();
  std::string_view at = skip(kw.rest());
  bool at_least = starts_with(at, ">=");
  if (!at_least && !starts_with(at, "<=")) return error(at, ErrorKind::Tag);
  at = skip(at.substr(2));
  size_t n = run_length(at, [](char c) { return c >= '0' && c <= '9'; });
  if (n == 0) return error(at, ErrorKind::Digit);
  uint64_t count = 0;
  // At least one digit is known to be there and a sign cannot be, so the conversion can fail here
  // only by overflow: 18446744073709551615 still reads, one more does not.
  auto [end, ec] = std::from_chars(at.data(), at.data() + n, count);
  // A count beyond 64 bits is no count at all; reading it as 0 would turn
  // "at most huge" into "at most nothing".
  if (ec != std::errc()) return error(at, ErrorKind::Verify);
  std::string_view rest = skip(at.substr(n));
  if (at_least) return success(rest, IdentityConstraint{IdentityConstraint::MinLength{count}});
  return success(rest, IdentityConstraint{IdentityConstraint::MaxLength{count}});
}

// Blanks just inside the quotes are dropped, so `matches ' ab1 '` gives the pattern `ab1`. Between
// them one run of ASCII letters and digits must stand; an empty pattern or one with a blank in the
// middle is refused.
ParseResult<IdentityConstraint> pattern_constraint(std::string_view input) {
  auto kw = literal_token(input, "matches");
  if (!kw.ok()) return kw.failure();
  auto open = tag(skip(kw.rest()), "'");
  if (!open.ok()) return open.failure();
  std::string_view at = skip(open.rest());
  size_t n = run_length(at, is_ascii_alnum);
  if (n == 0) return error(at, ErrorKind::Alpha);
  std::string text(at.substr(0, n));
  auto close = tag(skip(at.substr(n)), "'");
  if (!close.ok()) return close.failure();
  return success(skip(close.rest()), IdentityConstraint{IdentityConstraint::Pattern{std::move(text)}});
}

}  // namespace

// Returns the table's spelling of the word and skips the blanks on both sides of it. When no word
// fits, the failure is the one from the last word tried.
ParseResult<std::string> parse_capability(std::string_view input) {
  std::string_view at = skip(input);
  ParseResult<std::string_view> last = error(at, ErrorKind::Tag);
  for (const auto& c : kCapabilityWords) {
    last = literal_token(at, c.word);
    if (last.ok()) return success(skip(last.rest()), std::string(c.word));
  }
  return last.failure();
}

// `parse_capability` skips blanks around its own word, so `read + write` gives the same list as
// `read+write`.
ParseResult<std::vector<std::string>> parse_capability_list(std::string_view input) {
  return separated_list0(input, "+", parse_capability, ElementBlanks::Keep);
}

ParseResult<std::vector<std::string>> parse_identity_annotation(std::string_view input) {
  auto open = tag(skip(input), "[identity:");
  if (!open.ok()) return open.failure();
  auto caps = parse_capability_list(skip(open.rest()));
  if (!caps.ok()) return caps.failure();
  auto close = tag(skip(caps.rest()), "]");
  if (!close.ok()) return close.failure();
  return success(skip(close.rest()), std::move(caps).value());
}

// The result is rebuilt from the words read, not copied from the input, so `string [identity: read
// + write]` becomes `string[identity:read+write]`. The whole run of letters must be `string`,
// which refuses `strings`.
ParseResult<std::string> parse_string_with_identity(std::string_view input) {
  std::string_view at = skip(input);
  size_t n = run_length(at, is_ascii_letter);
  if (n == 0) return error(at, ErrorKind::Alpha);
  std::string_view after = skip(at.substr(n));
  if (at.substr(0, n) != "string") return error(after, ErrorKind::Tag);
  auto annotation = parse_identity_annotation(after);
  if (!annotation.ok()) {
    if (!annotation.failure().recoverable()) return annotation.failure();
    // An annotation that fails recoverably is left unread: the type is plain `string` and the rest
    // starts at the text after the word.
    return success(after, std::string("string"));
  }
  std::string text = "string[identity:";
  for (size_t i = 0; i < annotation.value().size(); ++i) {
    if (i) text += '+';
    text += annotation.value()[i];
  }
  text += ']';
  return success(annotation.rest(), std::move(text));
}

ParseResult<IdentityConstraint> parse_constraint(std::string_view input) {
  return alt(input, capability_constraint, length_constraint, pattern_constraint);
}

// After the leading letters or single `_`, letters and digits may mix: `ab2c` is read whole, while
// `a_b` gives `a` and leaves `_b`.
ParseResult<std::string> parse_identifier(std::string_view input) {
  std::string_view at = skip(input);
  size_t n = run_length(at, is_ascii_letter);
  if (n == 0) {
    if (!starts_with(at, "_")) return error(at, ErrorKind::Tag);
    n = 1;
  }
  n += run_length(at.substr(n), is_ascii_alnum);
  return success(skip(at.substr(n)), std::string(at.substr(0, n)));
}

ParseResult<IdentityTypeParam> parse_type_param(std::string_view input) {
  auto name = parse_identifier(input);
  if (!name.ok()) return name.failure();
  std::string_view after_name = skip(name.rest());
  IdentityTypeParam param{name.value(), std::nullopt};
  if (auto colon = tag(after_name, ":"); colon.ok()) {
    auto constraint = parse_constraint(skip(colon.rest()));
    if (constraint.ok()) {
      param.constraint = std::move(constraint).value();
      return success(constraint.rest(), std::move(param));
    }
    // A constraint that fails recoverably is dropped and the rest goes back to the `:`. In `<T:
    // foo>` the list rule then meets `:` where it needs `,` or `>`, and refuses.
    if (!constraint.failure().recoverable()) return constraint.failure();
  }
  return success(after_name, std::move(param));
}

ParseResult<std::vector<IdentityTypeParam>> parse_type_params(std::string_view input) {
  auto open = tag(skip(input), "<");
  if (!open.ok()) return open.failure();
  auto params = separated_list1(skip(open.rest()), ",", parse_type_param, ElementBlanks::Keep);
  if (!params.ok()) return params.failure();
  auto close = tag(skip(params.rest()), ">");
  if (!close.ok()) return close.failure();
  return success(skip(close.rest()), std::move(params).value());
}

ParseResult<std::pair<std::string, std::vector<IdentityTypeParam>>> parse_parametric_identity(
    std::string_view input) {
  auto name = parse_identifier(input);
  if (!name.ok()) return name.failure();
  // The name is read whole before it is compared, so `IdentityMap<T>` is refused. The spelling
  // found is returned with the parameters.
  if (name.value() != "Identity" && name.value() != "identity") {
    return error(name.rest(), ErrorKind::Tag);
  }
  auto params = parse_type_params(name.rest());
  if (!params.ok()) return params.failure();
  return success(params.rest(), std::make_pair(name.value(), std::move(params).value()));
}

}  // namespace kivo::frontend::parser::identity_type
