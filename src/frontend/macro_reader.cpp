// Reading a `macro_rules!` definition into its rules.
// Needs: the definition's whole text, from "macro_rules!" to its closing
// brace (registration rebuilds it around the parser's stored body).
// Gives: the rules as token trees, or the first failure's message. Works on
// Unicode scalar values: a word is a run of Unicode alphabetic or numeric
// characters and "_", white space is Unicode White_Space. Nesting is bounded
// so that the trees, which later stages walk and free recursively, stay
// shallow.
#include <fmt/format.h>

#include "frontend/macro_expand.hpp"
#include "frontend/parser/parser.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::frontend::macro_expand {

namespace {

using support::fail;

bool is_word_char(char32_t c) { return parser::parser::is_ident_continue(c); }

bool is_opening(char32_t c) { return c == '(' || c == '[' || c == '{'; }
bool is_closing(char32_t c) { return c == ')' || c == ']' || c == '}'; }

// Meant for characters that passed is_opening: the default case answers '}' for '{' and for
// anything else.
char32_t closing_of(char32_t open) {
  switch (open) {
    case '(': return ')';
    case '[': return ']';
    default: return '}';
  }
}

// Takes the optional that peek returns, so the end of the text counts as no quantifier and callers
// need no check of their own.
bool is_quantifier(std::optional<char32_t> c) { return c && (*c == '*' || *c == '+' || *c == '?'); }

// A character that may stand between a repetition's ")" and its quantifier
// as the separator: punctuation, not a bracket or one of "$*+?".
bool is_separator_char(char32_t c) {
  return !is_word_char(c) && !support::is_white_space(c) && !is_opening(c) && !is_closing(c) && c != '$' &&
         !is_quantifier(c);
}

void skip_white_space(MacroCursor& c) {
  while (auto ch = c.peek()) {
    if (!support::is_white_space(*ch)) break;
    c.take();
  }
}

// Gives an empty string, with the cursor unmoved, when no word starts here; parse_macro_rules
// detects a missing macro name that way.
std::string take_word(MacroCursor& c) {
  std::string word;
  while (auto ch = c.peek()) {
    if (!is_word_char(*ch)) break;
    support::append_utf8(word, *ch);
    c.take();
  }
  return word;
}

// After "$": "name" or "name:kind", as one token text with its "$".
std::string take_variable(MacroCursor& c) {
  std::string text = "$" + take_word(c);
  // The colon is taken only when a word character follows it directly. "$x:expr" becomes one text,
  // while in "$x: y" or "$x::y" the variable is "$x" and the colon is left for the caller to read
  // as punctuation.
  if (c.peek() == U':' && c.peek(1) && is_word_char(*c.peek(1))) {
    c.take();
    text += ":" + take_word(c);
  }
  return text;
}

// After the repetition's ")": [word | separator-char before a quantifier]
// then [quantifier].
token::Repetition finish_repetition(MacroCursor& c, MacroTokens inner) {
  // The cursor must stand just past the ")". No white space is skipped here, so a separator or
  // quantifier counts only when it follows directly.
  token::Repetition rep;
  rep.tokens = std::move(inner);
  if (c.peek() && is_word_char(*c.peek())) {
    std::string word = take_word(c);
    size_t pos = 0;
    rep.separator = support::decode_utf8(word, pos);
  } else if (c.peek() && is_separator_char(*c.peek()) && is_quantifier(c.peek(1))) {
    // Two characters are looked at before one is taken: in "$(a),*" the comma is the separator,
    // but in "$(a), b" it stays in the text as an ordinary token.
    rep.separator = c.take();
  }
  rep.min = 0;
  if (c.peek() == U'*') {
    c.take();
  } else if (c.peek() == U'+') {
    c.take();
    rep.min = 1;
  } else if (c.peek() == U'?') {
    c.take();
    rep.max = 1;
  }
  return rep;
}

// Keeps the cursor's nesting count right on every way out of a stretch.
class NestingLevel {
 public:
  // Counts on entry and uncounts in the destructor, so early error returns restore the depth too.
  // Copying is deleted because a copy would uncount a second time.
  explicit NestingLevel(MacroCursor& c) : c_(c) { ++c_.depth; }
  ~NestingLevel() { --c_.depth; }
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;
  // The level has already counted itself, so a depth equal to kMaxMacroNesting is still accepted
  // and the next one is refused.
  bool too_deep() const { return c_.depth > kMaxMacroNesting; }

 private:
  MacroCursor& c_;
};

}  // namespace

// Decodes the whole text up front, so that peek can look ahead by characters instead of bytes.
MacroCursor::MacroCursor(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) chars_.push_back(support::decode_utf8(text, pos));
}

std::optional<char32_t> MacroCursor::peek(size_t ahead) const {
  if (pos_ + ahead >= chars_.size()) return std::nullopt;
  return chars_[pos_ + ahead];
}

std::optional<char32_t> MacroCursor::take() {
  // At the end the position stays put and the result is empty. An empty optional equals no
  // character, so callers that compare it with an expected one fall into their "Expected ..."
  // failure.
  if (at_end()) return std::nullopt;
  return chars_[pos_++];
}

// Reads one bracketed stretch into `out`; the caller has already taken the opening bracket, and
// `closing` is taken here. Running out of text also ends the stretch with success, so an unclosed
// bracket is reported by parse_macro_rules, when the next thing it expects is absent.
support::Status parse_macro_tokens(MacroCursor& c, MacroTokens& out, char32_t closing) {
  NestingLevel level(c);
  if (level.too_deep()) return fail(fmt::format("Macro definition nested deeper than {}", kMaxMacroNesting));
  std::string word;
  auto flush_word = [&] {
    if (!word.empty()) out.emplace_back(std::in_place_type<token::Ident>, std::move(word));
    // A moved-from string has an unspecified value, so it is cleared before the next word is
    // gathered.
    word.clear();
  };
  while (auto ch = c.peek()) {
    if (*ch == closing) {
      c.take();
      break;
    }
    if (is_word_char(*ch)) {
      support::append_utf8(word, *ch);
      c.take();
      continue;
    }
    // The pending word must go out before the token that ends it, to keep source order: "ab+c"
    // gives Ident "ab", Punct '+', Ident "c".
    flush_word();
    if (*ch == '$') {
      c.take();
      if (c.peek() && is_word_char(*c.peek())) {
        out.emplace_back(std::in_place_type<token::Ident>, take_variable(c));
        continue;
      }
      // The "(" must touch the "$": "$ (" fails here, as does a "$" at the end of the text.
      if (c.take() != U'(') return fail("Expected '(' after '$'");
      MacroTokens inner;
      if (auto s = parse_macro_tokens(c, inner, ')'); !s) return s;
      out.emplace_back(finish_repetition(c, std::move(inner)));
    } else if (is_opening(*ch)) {
      c.take();
      MacroTokens inner;
      if (auto s = parse_macro_tokens(c, inner, closing_of(*ch)); !s) return s;
      out.emplace_back(std::in_place_type<token::Group>, *ch, std::move(inner));
    } else if (is_closing(*ch)) {
      break;  // someone else's bracket: the enclosing stretch reads it
    } else {
      c.take();
      // White space lands here as well and is kept: "a b" gives Ident "a", Punct ' ', Ident "b".
      // Code comparing or matching these tokens sees the blanks.
      out.emplace_back(std::in_place_type<token::Punct>, *ch);
    }
  }
  // Both breaks leave the loop before the flush inside it, so a word right before the closing
  // bracket, or at the end of the text, is added here.
  flush_word();
  return support::ok_status();
}

support::Result<DeclarativeMacro> parse_macro_rules(std::string_view text) {
  MacroCursor c(text);
  skip_white_space(c);
  std::u32string head;
  // "macro_rules!" is 12 characters long. The end check keeps a shorter text from dereferencing an
  // empty optional; it then fails the comparison.
  for (int i = 0; i < 12 && !c.at_end(); ++i) head += *c.take();
  if (head != U"macro_rules!") return fail("Expected 'macro_rules!'");
  skip_white_space(c);
  DeclarativeMacro macro;
  macro.name = take_word(c);
  if (macro.name.empty()) return fail("Expected macro name");
  skip_white_space(c);
  if (c.take() != U'{') return fail("Expected '{' after macro name");
  for (;;) {
    skip_white_space(c);
    const auto open = c.take();
    // The only successful way out. A definition without rules is accepted, and text after this
    // brace is not read.
    if (open == U'}') return macro;
    if (open != U'(') return fail("Expected '(' for pattern");
    MacroPattern rule;
    if (auto s = parse_macro_tokens(c, rule.pattern, ')'); !s) return fail(s.error());
    skip_white_space(c);
    // Two separate statements fix the order of the two takes. Nothing is skipped between them, so
    // "= >" is refused.
    const auto first = c.take();
    const auto second = c.take();
    if (first != U'=' || second != U'>') return fail("Expected '=>' after pattern");
    skip_white_space(c);
    if (c.take() != U'{') return fail("Expected '{' for expansion");
    if (auto s = parse_macro_tokens(c, rule.expansion, '}'); !s) return fail(s.error());
    skip_white_space(c);
    // One semicolon is optional after every rule, the last included; a second one would be met as
    // a missing '(' on the next round.
    if (c.peek() == U';') c.take();
    macro.rules.push_back(std::move(rule));
  }
}

// ---- token equality and debug text ------------------------------------------

namespace token {
static bool operator==(const Ident& a, const Ident& b) { return a.text == b.text; }
static bool operator==(const Literal& a, const Literal& b) { return a.text == b.text; }
static bool operator==(const Punct& a, const Punct& b) { return a.ch == b.ch; }
// Comparing the token lists comes back to the MacroToken comparison for each element, so whole
// trees are compared.
static bool operator==(const Group& a, const Group& b) { return a.delimiter == b.delimiter && a.tokens == b.tokens; }
static bool operator==(const Repetition& a, const Repetition& b) {
  return a.tokens == b.tokens && a.separator == b.separator && a.min == b.min && a.max == b.max;
}
}  // namespace token

bool operator==(const MacroToken& a, const MacroToken& b) {
  // Equal indexes guarantee that get_if below finds the same alternative in `b`, which makes its
  // dereference valid.
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return x == *b.get_if<T>();
      },
      static_cast<const MacroToken::variant&>(a));
}

namespace {

std::string char_text(char32_t c) {
  std::string s = "'";
  support::append_utf8(s, c);
  return s + "'";
}

// An absent count prints as "-", which keeps it distinct from 0.
std::string count_text(const std::optional<uint64_t>& n) { return n ? std::to_string(*n) : "-"; }

}  // namespace

std::string debug_text(const MacroToken& t) {
  if (const auto* i = t.get_if<token::Ident>()) return fmt::format("Ident(\"{}\")", i->text);
  if (const auto* l = t.get_if<token::Literal>()) return fmt::format("Literal(\"{}\")", l->text);
  if (const auto* p = t.get_if<token::Punct>()) return fmt::format("Punct({})", char_text(p->ch));
  if (const auto* g = t.get_if<token::Group>())
    return fmt::format("Group({}, {})", char_text(g->delimiter), debug_text(g->tokens));
  // Reached once the four other kinds are ruled out; a new kind of token needs its own test above,
  // or this would dereference null. "$(a),?" prints as Repetition([Ident("a")], ',', 0, 1).
  const auto& r = *t.get_if<token::Repetition>();
  return fmt::format("Repetition({}, {}, {}, {})", debug_text(r.tokens),
                     r.separator ? char_text(*r.separator) : "-", count_text(r.min), count_text(r.max));
}

std::string debug_text(const MacroTokens& tokens) {
  return "[" + support::join(tokens, ", ", [](const MacroToken& t) { return debug_text(t); }) + "]";
}

}  // namespace kivo::frontend::macro_expand
