// Lexical rules: blanks, comments, literal tokens, identifiers, paths and
// attributes. There is no tokeniser; every grammar rule calls these on the
// unread rest of the text.
#include <unicode/uchar.h>

#include "frontend/parser/parser.hpp"
#include "support/debug_text.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser {

// The grammar's blank skipper, shared with the list helpers of the toolkit.
// It runs before most tokens, so it is one loop rather than a repetition of
// the blank rules; it reports what those rules would (the failure where
// the blanks end, an end of text met) so that positions in messages stay.
std::string_view skip_blanks(std::string_view s) {
  for (;;) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    s.remove_prefix(i);
    if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
      size_t end = s.find_first_of("\n\r", 2);
      s.remove_prefix(end == std::string_view::npos ? s.size() : end);
      continue;
    }
    if (s.size() >= 2 && s[0] == '/' && s[1] == '*') {
      size_t close = s.find("*/", 2);
      if (close != std::string_view::npos) {
        s.remove_prefix(close + 2);
        continue;
      }
      // An unclosed block comment is no blank: the blanks end before it.
      note_end_seen(s);
      note_failure_at(s.substr(2));
      return s;
    }
    note_failure_at(s);
    if (s.empty()) note_end_seen(s);
    return s;
  }
}

}  // namespace kivo::frontend::parser

namespace kivo::frontend::parser::parser {

using support::decode_utf8;

namespace {

bool is_parser_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ends_in_word_char(std::string_view literal) {
  if (literal.empty()) return false;
  char c = literal.back();
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

bool is_ascii_ident_continue(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Length in bytes of the identifier-continuation run at the start of `text`.
size_t ident_run_length(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      if (!is_ascii_ident_continue(text[pos])) break;
      ++pos;
      continue;
    }
    size_t next = pos;
    char32_t c = decode_utf8(text, next);
    if (!is_ident_continue(c)) break;
    pos = next;
  }
  return pos;
}

// True when an identifier could go on at the start of `text`.
bool continues_ident(std::string_view text) {
  if (text.empty()) return false;
  if (static_cast<unsigned char>(text[0]) < 0x80) return is_ascii_ident_continue(text[0]);
  size_t next = 0;
  return is_ident_continue(decode_utf8(text, next));
}

}  // namespace

bool is_ident_continue(char32_t c) {
  if (c < 0x80) {
    char a = static_cast<char>(c);
    return is_ascii_letter(a) || (a >= '0' && a <= '9') || a == '_';
  }
  if (c == 0xFFFD) return false;  // what invalid UTF-8 decodes to
  auto cp = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(cp)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_reserved_word(std::string_view word) {
  for (std::string_view r : RESERVED_WORDS) {
    if (r.size() == word.size() && r == word) return true;
  }
  return false;
}

// ---- blanks ----------------------------------------------------------------

ParseResult<Unit> line_comment(std::string_view input) {
  if (!starts_with(input, "//")) return error(input, ErrorKind::Tag);
  size_t end = input.find_first_of("\n\r", 2);
  if (end == std::string_view::npos) end = input.size();
  return success(input.substr(end));
}

ParseResult<Unit> block_comment(std::string_view input) {
  if (!starts_with(input, "/*")) return error(input, ErrorKind::Tag);
  size_t close = input.find("*/", 2);
  if (close == std::string_view::npos) {
    note_end_seen(input);
    return error(input.substr(2), ErrorKind::TakeUntil);
  }
  return success(input.substr(close + 2));
}

namespace {

// One element of blanks: a whitespace run, a line comment or a block comment.
ParseResult<Unit> blank_element(std::string_view input) {
  size_t n = 0;
  while (n < input.size() && is_parser_whitespace(input[n])) ++n;
  if (n > 0) return success(input.substr(n));
  // Most calls find code here: no comment can start without a "/".
  if (input.empty() || input[0] != '/') return error(input, ErrorKind::Tag);
  auto line = line_comment(input);
  if (line.ok()) return line;
  return block_comment(input);
}

}  // namespace

ParseResult<Unit> skip_ws_and_comments0(std::string_view input) { return success(skip_blanks(input)); }

ParseResult<Unit> skip_ws_and_comments(std::string_view input) {
  return skip_ws_and_comments0(input);
}

ParseResult<Unit> skip_ws_and_comments1(std::string_view input) {
  auto first = blank_element(input);
  if (!first.ok()) return first.failure();
  return skip_ws_and_comments0(first.rest());
}

// ---- tokens and names ------------------------------------------------------

ParseResult<std::string_view> literal_token(std::string_view input, std::string_view literal) {
  if (!starts_with(input, literal)) return error(input, ErrorKind::Tag);
  std::string_view rest = input.substr(literal.size());
  if (ends_in_word_char(literal) && continues_ident(rest)) {
    return error(input, ErrorKind::Tag);
  }
  return success(rest, input.substr(0, literal.size()));
}

ParseResult<std::string> parse_ident(std::string_view input) {
  if (input.empty() || !(is_ascii_letter(input[0]) || input[0] == '_')) {
    return error(input, ErrorKind::Tag);
  }
  size_t len = 1 + ident_run_length(input.substr(1));
  std::string_view word = input.substr(0, len);
  if (is_reserved_word(word)) return error(input, ErrorKind::Verify);
  return success(input.substr(len), std::string(word));
}

ParseResult<std::string> parse_path_segment(std::string_view input) {
  std::string_view at = skip_blanks(input);
  auto word = [](std::string_view w) {
    return [w](std::string_view in) -> ParseResult<std::string> {
      auto r = literal_token(in, w);
      if (!r.ok()) return r.failure();
      return success(r.rest(), std::string(w));
    };
  };
  auto seg = alt(at, word("super"), word("crate"), word("self"), parse_ident);
  if (!seg.ok()) return seg;
  return success(skip_blanks(seg.rest()), std::move(seg).value());
}

ParseResult<std::vector<std::string>> parse_path(std::string_view input) {
  std::string_view at = input;
  std::string_view lead = skip_blanks(input);
  if (starts_with(lead, "::")) at = skip_blanks(lead.substr(2));
  return separated_list1(at, "::", parse_path_segment, ElementBlanks::Keep);
}

// ---- attributes ------------------------------------------------------------

ParseResult<std::string> parse_attribute(std::string_view input) {
  if (!starts_with(input, "#[")) return error(input, ErrorKind::Tag);
  std::string_view body = input.substr(2);
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth == 0) {
        return success(body.substr(i + 1), std::string(support::trim_white_space(body.substr(0, i))));
      }
      --depth;
    }
  }
  note_end_seen(body);
  return error(body, ErrorKind::TakeUntil);
}

ParseResult<std::vector<std::string>> parse_attributes(std::string_view input) {
  std::vector<std::string> attrs;
  std::string_view rest = input;
  for (;;) {
    std::string_view at = skip_blanks(rest);
    if (!starts_with(at, "#[")) return success(rest, std::move(attrs));
    auto attr = parse_attribute(at);
    if (!attr.ok()) return attr.failure();
    attrs.push_back(std::move(attr).value());
    rest = attr.rest();
  }
}

std::string strip_digit_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '_') out += c;
  }
  return out;
}

}  // namespace kivo::frontend::parser::parser
