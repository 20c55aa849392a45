// The parser's rule toolkit. A rule is any callable
//   ParseResult<T> rule(std::string_view input)
// that returns the unread rest with a value, or a failure. Failures come in
// three classes:
//   Error      recoverable: an enclosing choice tries its next alternative,
//              an optional part is absent, a repetition ends;
//   Failure    unrecoverable: every enclosing alternative stops at once;
//   Incomplete the input ran out (no rule of the grammar asks for more input;
//              the class exists so results from other sources fit).
// Every failure carries the input where it happened (always a suffix of the
// rule's input) and the kind of rule that failed.
//
// Nothing here skips blanks unless asked to: the separated-list helpers take
// blanks around separators (and, by default, around elements) with the
// grammar's own blank skipper `skip_blanks`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kivo::frontend::parser {

enum class ErrorKind {
  Tag,            // a literal did not match
  Fail,           // a rule refused without a more specific reason
  TakeUntil,      // a closing delimiter was not found
  Verify,         // a value was read but refused (a reserved word as a name)
  Alpha,          // letters expected
  Digit,          // digits expected
  Eof,            // end of input expected
  Not,            // something matched that must not
  Many0,          // a repetition made no progress
  SeparatedList,  // a separated list made no progress
  Alt,            // no alternative matched
  TooDeep,        // nesting beyond the per-parse limit
  Grouping,       // operators written together that Rust groups the other way
  // Kinds the expression, statement and item rules need go above this line.
};

// "Tag", "TakeUntil", ... as failures print them.
std::string_view error_kind_name(ErrorKind kind);

enum class FailureClass { Error, Failure, Incomplete };

struct ParseFailure {
  FailureClass cls = FailureClass::Error;
  std::string_view input;        // rest of the text at the failing point
  ErrorKind kind = ErrorKind::Fail;
  std::optional<size_t> needed;  // Incomplete only: missing length, if known

  bool recoverable() const { return cls == FailureClass::Error; }
  // `Error(Error { input: "x", code: Tag })`, `Failure(...)`,
  // `Incomplete(Unknown)`, `Incomplete(Size(3))`.
  std::string debug_text() const;
};

// Tells the parse running on this thread that a rule failed at `at`, so a
// parse that fails as a whole can name the furthest text any rule reached.
void note_failure_at(std::string_view at);

// ---- where rules saw the end of their text ---------------------------------
// A rule that meets the end of the text it was given (an empty rest, a scan
// that ran out) may decide otherwise on longer text; one that never meets it
// decides the same on any text that starts the same way. So each place that
// meets an end reports it here, and the parse can tell whether what it read
// from text cut short also holds for the whole text (parse_session.hpp).
// Reporting too often only costs speed; missing a report would not.
namespace detail {
// The furthest end of text reported on this thread (an address, 0 for none).
extern thread_local constinit std::uintptr_t end_seen;
}  // namespace detail

inline void note_end_seen(const char* end) {
  auto at = reinterpret_cast<std::uintptr_t>(end);
  if (at > detail::end_seen) detail::end_seen = at;
}
// `view` ran out: its end was seen.
inline void note_end_seen(std::string_view view) { note_end_seen(view.data() + view.size()); }

inline ParseFailure error(std::string_view at, ErrorKind kind) {
  note_failure_at(at);
  if (at.empty()) note_end_seen(at);
  return {FailureClass::Error, at, kind, std::nullopt};
}
inline ParseFailure failure(std::string_view at, ErrorKind kind) {
  note_failure_at(at);
  if (at.empty()) note_end_seen(at);
  return {FailureClass::Failure, at, kind, std::nullopt};
}
inline ParseFailure incomplete(std::optional<size_t> needed = std::nullopt) {
  return {FailureClass::Incomplete, {}, ErrorKind::Eof, needed};
}

// Stops the process: a caller read the value of a failed parse.
[[noreturn]] void value_of_failure(const ParseFailure& f);

// The value of rules that only consume.
struct Unit {};

template <class T>
class [[nodiscard]] ParseResult {
 public:
  using value_type = T;

  // Values are moved or copied straight into place: results pass through
  // every level of the precedence chain, so an extra move per level adds up.
  ParseResult(std::string_view rest, T&& value) : rest_(rest), value_(std::move(value)) {
    if (rest.empty()) note_end_seen(rest);
  }
  ParseResult(std::string_view rest, const T& value) : rest_(rest), value_(value) {
    if (rest.empty()) note_end_seen(rest);
  }
  // A failure converts to a result of any type: `if (!r) return r.failure();`.
  ParseResult(ParseFailure f) : rest_(f.input), failure_(f) {
    if (rest_.empty()) note_end_seen(rest_);
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  bool is_error() const { return !ok() && failure_.cls == FailureClass::Error; }
  bool is_failure() const { return !ok() && failure_.cls == FailureClass::Failure; }
  bool is_incomplete() const { return !ok() && failure_.cls == FailureClass::Incomplete; }

  // On success the unread rest; on failure the failing input.
  std::string_view rest() const { return rest_; }
  // Moves the rest of a success further on (past blanks the rule also
  // takes), keeping the value where it is.
  void advance_rest(std::string_view rest) {
    rest_ = rest;
    if (rest.empty()) note_end_seen(rest);
  }
  // The value of a success; asking a failure for one stops the process.
  T& value() & { return *checked(); }
  const T& value() const& { return *checked(); }
  T&& value() && { return std::move(*checked()); }
  const ParseFailure& failure() const { return failure_; }

 private:
  T* checked() const {
    if (!value_) value_of_failure(failure_);
    return const_cast<T*>(&*value_);
  }

  std::string_view rest_;
  std::optional<T> value_;
  ParseFailure failure_{};
};

template <class T> ParseResult<std::decay_t<T>> success(std::string_view rest, T&& value) {
  return ParseResult<std::decay_t<T>>(rest, std::forward<T>(value));
}
inline ParseResult<Unit> success(std::string_view rest) { return ParseResult<Unit>(rest, Unit{}); }

template <class Rule>
using rule_value_t = typename std::invoke_result_t<Rule&, std::string_view>::value_type;

// The nesting limit and the rest of a parse's state live in the parse
// session (parse_session.hpp).

// ---- basic helpers ---------------------------------------------------------

// Blanks: whitespace (space, tab, line feed, carriage return), line comments
// and block comments. Never fails. Defined with the lexical rules.
std::string_view skip_blanks(std::string_view input);

// A failure found inside a slice of `whole` (text cut off at a closing
// bracket, say), re-pointed at the same place in `whole` so that it stays a
// suffix of the text the caller was given.
inline ParseFailure widen_to(ParseFailure f, std::string_view whole) {
  const char* at = f.input.data();
  if (f.cls != FailureClass::Incomplete && at >= whole.data() && at <= whole.data() + whole.size()) {
    f.input = whole.substr(static_cast<size_t>(at - whole.data()));
  }
  return f;
}

// Exact byte prefix, no word-boundary test (use the lexical layer's
// `literal_token` for keywords). Fails with `Tag` at `input`.
ParseResult<std::string_view> tag(std::string_view input, std::string_view literal);

// True when `input` starts with `literal` (a cheap look-ahead). Literals
// are short and most differ in their first byte: compared in place.
inline bool starts_with(std::string_view input, std::string_view literal) {
  if (input.size() < literal.size()) return false;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (input[i] != literal[i]) return false;
  }
  return true;
}

// Ordered choice: the first success wins; an unrecoverable failure or an
// incomplete result stops the choice at once. When every alternative fails
// recoverably, the last alternative's error is the result.
template <class Rule, class... Rules>
auto alt(std::string_view input, Rule&& first, Rules&&... rest) -> ParseResult<rule_value_t<Rule>> {
  // One result object, returned on every path, so a success is built where
  // the caller keeps it.
  ParseResult<rule_value_t<Rule>> r = first(input);
  if constexpr (sizeof...(Rules) > 0) {
    if (!r.ok() && r.failure().recoverable()) r = alt(input, std::forward<Rules>(rest)...);
  }
  return r;
}

// Optional part: a recoverable failure gives nothing and consumes nothing.
template <class Rule>
auto opt(std::string_view input, Rule&& rule) -> ParseResult<std::optional<rule_value_t<Rule>>> {
  auto r = rule(input);
  if (r.ok()) return success(r.rest(), std::optional<rule_value_t<Rule>>(std::move(r).value()));
  if (!r.failure().recoverable()) return r.failure();
  return success(input, std::optional<rule_value_t<Rule>>());
}

// Repeats until the rule fails recoverably; a success that consumed nothing
// fails with `Many0` (it would repeat forever).
template <class Rule>
auto many0(std::string_view input, Rule&& rule) -> ParseResult<std::vector<rule_value_t<Rule>>> {
  std::vector<rule_value_t<Rule>> items;
  std::string_view at = input;
  for (;;) {
    auto r = rule(at);
    if (!r.ok()) {
      if (!r.failure().recoverable()) return r.failure();
      return success(at, std::move(items));
    }
    if (r.rest().size() == at.size()) return error(at, ErrorKind::Many0);
    at = r.rest();
    items.push_back(std::move(r).value());
  }
}

// As many0, but the first element is required (its failure is the result).
template <class Rule>
auto many1(std::string_view input, Rule&& rule) -> ParseResult<std::vector<rule_value_t<Rule>>> {
  auto first = rule(input);
  if (!first.ok()) return first.failure();
  if (first.rest().size() == input.size()) return error(input, ErrorKind::Many0);
  auto more = many0(first.rest(), rule);
  if (!more.ok()) return more.failure();
  std::vector<rule_value_t<Rule>> items;
  items.reserve(more.value().size() + 1);
  items.push_back(std::move(first).value());
  for (auto& v : more.value()) items.push_back(std::move(v));
  return success(more.rest(), std::move(items));
}

// ---- separated lists -------------------------------------------------------
// The one list algorithm every bracketed list of the grammar shares:
//   element   = [blanks] rule [blanks]     (blanks only with ElementBlanks::Skip)
//   separator = blanks sep blanks
// A list ends at the first separator or element that fails recoverably; a
// trailing separator is never consumed (the caller decides whether to accept
// one before its closing bracket). With `min_one`, a missing first element is
// the list's failure. A separator plus element that consumed nothing fails
// with `SeparatedList`. Unrecoverable failures pass through unchanged.

enum class ElementBlanks { Skip, Keep };

template <class Rule>
auto separated_list(std::string_view input, std::string_view sep, Rule&& rule, bool min_one,
                    ElementBlanks blanks = ElementBlanks::Skip)
    -> ParseResult<std::vector<rule_value_t<Rule>>> {
  using T = rule_value_t<Rule>;
  auto element = [&](std::string_view at) -> ParseResult<T> {
    if (blanks == ElementBlanks::Skip) at = skip_blanks(at);
    auto r = rule(at);
    if (!r.ok() || blanks == ElementBlanks::Keep) return r;
    return success(skip_blanks(r.rest()), std::move(r).value());
  };

  std::vector<T> items;
  auto first = element(input);
  if (!first.ok()) {
    if (min_one || !first.failure().recoverable()) return first.failure();
    return success(input, std::move(items));
  }
  std::string_view end = first.rest();
  items.push_back(std::move(first).value());
  for (;;) {
    auto after_sep = tag(skip_blanks(end), sep);
    if (!after_sep.ok()) return success(end, std::move(items));
    auto next = element(skip_blanks(after_sep.rest()));
    if (!next.ok()) {
      if (!next.failure().recoverable()) return next.failure();
      return success(end, std::move(items));
    }
    if (next.rest().size() == end.size()) return error(end, ErrorKind::SeparatedList);
    end = next.rest();
    items.push_back(std::move(next).value());
  }
}

template <class Rule>
auto separated_list0(std::string_view input, std::string_view sep, Rule&& rule,
                     ElementBlanks blanks = ElementBlanks::Skip) {
  return separated_list(input, sep, std::forward<Rule>(rule), false, blanks);
}

template <class Rule>
auto separated_list1(std::string_view input, std::string_view sep, Rule&& rule,
                     ElementBlanks blanks = ElementBlanks::Skip) {
  return separated_list(input, sep, std::forward<Rule>(rule), true, blanks);
}

}  // namespace kivo::frontend::parser
