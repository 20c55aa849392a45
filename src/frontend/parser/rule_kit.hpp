// Small helpers shared by the expression, pattern, statement and item rules.
// Internal to the parser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/parse_session.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser::kit {

using ast::AstNode;
using NodeResult = ParseResult<AstNode>;

// Blanks: whitespace and comments. Called before nearly every token, so the
// common case (no blank at all) is answered here.
inline std::string_view ws(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  s.remove_prefix(i);
  if (s.size() >= 2 && s[0] == '/' && (s[1] == '/' || s[1] == '*')) return skip_blanks(s);
  if (s.empty()) note_end_seen(s);
  return s;
}

// Consumes punctuation (exact bytes).
inline bool eat(std::string_view& s, std::string_view lit) {
  if (!starts_with(s, lit)) return false;
  s.remove_prefix(lit.size());
  return true;
}

// True when a word token (a keyword, matched as a whole word) starts `s`.
inline bool at_word(std::string_view s, std::string_view word) {
  return starts_with(s, word) && parser::literal_token(s, word).ok();
}

// Consumes a word token.
inline bool eat_word(std::string_view& s, std::string_view word) {
  if (!starts_with(s, word)) return false;
  auto r = parser::literal_token(s, word);
  if (!r.ok()) return false;
  s = r.rest();
  return true;
}

inline ParseFailure tag_error(std::string_view at) { return error(at, ErrorKind::Tag); }

// else_part = [ "else" ( block | if ) ]
// Shared by the if expression and the if statement, which differ only in the
// block rule and the nested-if rule they read. Success holds the else branch
// (empty when there is none) and the rest after it; when neither alternative
// reads after "else", the else is left unread. A non-recoverable failure of
// either rule is returned.
ParseResult<ast::Nodes> parse_else_part(std::string_view rest,
                                        ParseResult<ast::Nodes> (*block)(std::string_view),
                                        NodeResult (*nested_if)(std::string_view));

using support::join;

// For `after_open`, the text right after a "{", and `from`, a suffix of it
// where scanning starts at depth one: the offset in `from` just past the
// brace that brings the depth to zero, or npos.
size_t brace_close(std::string_view after_open, std::string_view from);

}  // namespace kivo::frontend::parser::kit
