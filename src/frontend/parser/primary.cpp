// Primary expressions: literals, names and paths with what follows them
// directly (calls, macro calls, struct literals), bracketed and braced
// forms, closures and keyword blocks. Alternatives are tried in a fixed
// order; the order is what gives the grammar its meaning (numbers and
// strings before names, dictionaries before blocks).
#include <fmt/format.h>

#include <cstdint>
#include <limits>

#include "frontend/parser/expr.hpp"
#include "frontend/parser/lists.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/pattern.hpp"
#include "frontend/parser/rule_kit.hpp"
#include "frontend/parser/stmt.hpp"
#include "support/integer_range.hpp"
#include "support/utf8.hpp"

namespace kivo::frontend::parser::expr {

using namespace kit;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Converts digits (separators included) in `base`; nothing when the value
// does not fit 64 bits.
std::optional<std::uint64_t> convert(std::string_view digits, int base) {
  std::uint64_t value = 0;
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    if (c == '_') continue;
    std::uint64_t d = std::uint64_t(digit_value(c));
    if (value > (limit - d) / std::uint64_t(base)) return std::nullopt;
    value = value * std::uint64_t(base) + d;
  }
  return value;
}

// trait_ref = "trait::" ident "<" type { "," type } ">"
NodeResult parse_trait_ref(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "trait::")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  s = ws(name.rest());
  if (!eat(s, "<")) return tag_error(s);
  auto types = separated_list1(s, ",", parser::parse_type);
  if (!types.ok()) return types.failure();
  s = types.rest();
  if (!eat(s, ">")) return tag_error(s);
  ast::Nodes args;
  for (auto& t : types.value()) args.push_back(ast::StringLit{std::move(t)});
  AstNode node = ast::Call{std::nullopt, "trait::" + std::move(name).value(), std::move(args), {}, false};
  return success(ws(s), std::move(node));
}

// paren = "(" [ exprs [","] ] ")"        one element is itself, others a Tuple
NodeResult parse_paren(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "(")) return tag_error(s);
  auto items = parse_expr_list0(ws(s));
  if (!items.ok()) return items.failure();
  s = ws(items.rest());
  const bool comma = eat(s, ",");
  if (comma) s = ws(s);
  if (!eat(s, ")")) return tag_error(s);
  NodeList elements = std::move(items).value();
  // `(x)` is x itself; `(x,)` a tuple of one.
  if (elements.size() == 1 && !comma) return success(ws(s), std::move(elements[0]));
  return success(ws(s), AstNode(ast::Tuple{std::move(elements)}));
}

// raw_string = "r" { "#" } '"' chars '"' { "#" }   as many closing as opening hashes
NodeResult parse_raw_string(std::string_view input) {
  std::string_view s = input;
  if (!eat(s, "r")) return tag_error(input);
  size_t hashes = 0;
  while (hashes < s.size() && s[hashes] == '#') ++hashes;
  s.remove_prefix(hashes);
  if (!eat(s, "\"")) return tag_error(input);
  const std::string closing = "\"" + std::string(hashes, '#');
  size_t close = s.find(closing);
  // Unterminated: the failure names the opening quote, where the reader can
  // see what went wrong, not the end of the file.
  if (close == std::string_view::npos) {
    note_end_seen(input);
    return tag_error(input);
  }
  return success(s.substr(close + closing.size()), AstNode(ast::StringLit{std::string(s.substr(0, close))}));
}

NodeResult parse_triple_string(std::string_view input, std::string_view quotes) {
  std::string_view s = input;
  if (!eat(s, quotes)) return tag_error(input);
  size_t close = s.find(quotes);
  if (close == std::string_view::npos) {
    note_end_seen(input);
    return tag_error(input);
  }
  return success(s.substr(close + 3), AstNode(ast::StringLit{std::string(s.substr(0, close))}));
}

// Reads the escape whose letter sits at input[i] into `out`, leaving `i` on
// its last character; false when it is malformed. `bytes` lets `\x` reach
// 0xff as one raw byte, as in a byte literal; elsewhere a code point is
// written in UTF-8 and `\x` stops at 0x7f.
bool read_escape(std::string_view input, size_t& i, std::string& out, bool bytes) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  switch (input[i]) {
    case '\\': out += '\\'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case '0': out += '\0'; return true;
    case '\'': out += '\''; return true;
    case '"': out += '"'; return true;
    case 'x': {
      if (i + 2 >= input.size() || hex(input[i + 1]) < 0 || hex(input[i + 2]) < 0) return false;
      const int value = hex(input[i + 1]) * 16 + hex(input[i + 2]);
      if (value > 0x7f && !bytes) return false;
      out += static_cast<char>(value);
      i += 2;
      return true;
    }
    case 'u': {
      if (bytes || i + 1 >= input.size() || input[i + 1] != '{') return false;
      char32_t cp = 0;
      size_t j = i + 2, digits = 0;
      for (; j < input.size() && input[j] != '}'; ++j) {
        if (input[j] == '_') continue;
        if (hex(input[j]) < 0 || ++digits > 6) return false;
        cp = cp * 16 + static_cast<char32_t>(hex(input[j]));
      }
      if (j == input.size() || digits == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
      support::append_utf8(out, cp);
      i = j;
      return true;
    }
    case '\n': {
      // A backslash at a line's end joins the next line, its leading blanks dropped.
      while (i + 1 < input.size() && (input[i + 1] == ' ' || input[i + 1] == '\t' || input[i + 1] == '\n' ||
                                      input[i + 1] == '\r'))
        ++i;
      return true;
    }
    default: out += '\\'; out += input[i]; return true;
  }
}

// A string in one double or one single quote, with escapes; `bytes` for the
// text of a byte literal, whose 'x' is one byte rather than one code point.
NodeResult parse_quoted_text(std::string_view input, bool bytes) {
  if (input.empty() || (input[0] != '"' && input[0] != '\'')) return tag_error(input);
  char quote = input[0];
  std::string out;
  for (size_t i = 1; i < input.size(); ++i) {
    char c = input[i];
    if (c == quote) {
      // 'x' holding one character is a `char`: its code point, read as one.
      size_t at = 0;
      if (quote == '\'' && bytes && out.size() == 1) {
        AstNode code = ast::Lit{static_cast<int64_t>(static_cast<unsigned char>(out[0]))};
        return success(input.substr(i + 1), AstNode(ast::Cast{std::move(code), "char"}));
      }
      if (quote == '\'' && bytes) return tag_error(input);  // a byte is one ASCII character
      if (quote == '\'' && !out.empty()) {
        const char32_t cp = support::decode_utf8(out, at);
        if (at == out.size()) {
          AstNode code = ast::Lit{static_cast<int64_t>(cp)};
          return success(input.substr(i + 1), AstNode(ast::Cast{std::move(code), "char"}));
        }
      }
      // Rust has no text in single quotes: `'(-_)'` is a character literal
      // that holds several. Across lines it is more likely a label or a
      // lifetime that another rule reads.
      const std::string_view written = input.substr(0, i + 1);
      if (quote == '\'' && written.find('\n') == std::string_view::npos) {
        size_t characters = 0;
        for (size_t k = 0; k < out.size(); ++characters) (void)support::decode_utf8(out, k);
        return refuse(input, "E1017",
                      fmt::format("Invalid character literal: `{}` holds {} characters, and a character literal "
                                  "holds exactly one (text is written in double quotes)",
                                  written, characters));
      }
      return success(input.substr(i + 1), AstNode(ast::StringLit{std::move(out)}));
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == input.size()) break;
    if (!read_escape(input, i, out, bytes)) return tag_error(input.substr(i - 1));
  }
  note_end_seen(input);
  return tag_error(input);  // unterminated: at the opening quote
}

NodeResult parse_quoted_string(std::string_view input) { return parse_quoted_text(input, false); }

// byte_literal = "b" ( "'" char "'" | '"' chars '"' )
// A byte is a `u8`; a byte string the array of its bytes.
NodeResult parse_byte_literal(std::string_view input) {
  if (!starts_with(input, "b'") && !starts_with(input, "b\"")) return tag_error(input);
  auto quoted = parse_quoted_text(input.substr(1), true);
  if (!quoted.ok()) return quoted;
  const AstNode& read = quoted.value();
  if (const auto* one = read.get_if<ast::Cast>()) {
    const auto* code = one->expr->get_if<ast::Lit>();
    if (!code || code->value > 0xff) return tag_error(input);
    return success(quoted.rest(), AstNode(ast::Cast{ast::Lit{code->value}, "u8"}));
  }
  const auto* text = read.get_if<ast::StringLit>();
  if (!text || input[1] == '\'') return tag_error(input);
  ast::Nodes bytes;
  for (unsigned char c : text->value) bytes.push_back(AstNode(ast::Cast{ast::Lit{c}, "u8"}));
  return success(quoted.rest(), AstNode(ast::ArrayLit{std::move(bytes)}));
}

NodeResult parse_match_primary(std::string_view input) { return parse_match_expr(input); }

// For `t`, the text after a name's "{", and `inner`, its blanks skipped:
// whether the braces close and an `else` follows (`name { … } else`).
bool braces_then_else(std::string_view t, std::string_view inner) {
  size_t close = brace_close(t, inner);
  return close != std::string_view::npos && at_word(ws(inner.substr(close)), "else");
}

// As braces_then_else, but an answer that met the end of `t` counts as
// having seen it only when longer text could answer otherwise. Longer text
// ends at a "||" or not at all, so if the whole source answers the same,
// every text in between does too.
bool braces_then_else_as_long_text(std::string_view t, std::string_view inner) {
  ParseSession* s = ParseSession::current();
  if (s == nullptr || !s->covers(t)) return braces_then_else(t, inner);
  bool answer = false;
  {
    // Every end this answer can meet is the end of `t`.
    EndSeenScope seen;
    answer = braces_then_else(t, inner);
    if (!seen.saw(t.data() + t.size())) return answer;
    seen.forget();
  }
  std::string_view whole_t = s->source().substr(s->offset_of(t));
  bool whole_answer = false;
  {
    EndSeenScope ignored;
    whole_answer = braces_then_else(whole_t, whole_t.substr(t.size() - inner.size()));
    ignored.forget();
  }
  if (whole_answer != answer) note_end_seen(t);
  return answer;
}

// macro_arg = [ ident "=" ] expr
// A formatting macro's named argument (`w = 10`) reads as an assignment.
NodeResult macro_arg(std::string_view input) {
  std::string_view s = ws(input);
  if (auto name = parser::parse_ident(s); name.ok()) {
    std::string_view t = ws(name.rest());
    if (eat(t, "=") && !t.starts_with("=")) {
      auto value = parse_expr(ws(t));
      if (!value.ok()) return value.failure();
      return success(value.rest(), AstNode(ast::Assign{ast::Var{std::move(name).value()}, std::move(value).value()}));
    }
  }
  return parse_expr(s);
}


// matches_args = expr "," pattern [ "if" expr ] [","]
// `matches!(x, P if g)` is `match x { P if g => true, _ => false }`: its
// second argument is a pattern, which the argument list cannot read.
NodeResult matches_macro(std::string_view s, char close) {
  auto value = parse_expr(ws(s));
  if (!value.ok()) return value;
  s = ws(value.rest());
  if (!eat(s, ",")) return tag_error(s);
  auto pat = pattern::parse_pattern(ws(s));
  if (!pat.ok()) return pat;
  s = ws(pat.rest());
  ast::OptNode guard;
  if (std::string_view g = s; eat_word(g, "if")) {
    auto cond = parse_expr(ws(g));
    if (!cond.ok()) return cond;
    guard = std::move(cond).value();
    s = ws(cond.rest());
  }
  if (eat(s, ",")) s = ws(s);
  if (!eat(s, std::string_view(&close, 1))) return tag_error(s);
  std::vector<ast::MatchArm> arms;
  arms.push_back(ast::MatchArm{std::move(pat).value(), std::move(guard), AstNode(ast::Bool{true})});
  arms.push_back(ast::MatchArm{AstNode(ast::Ignore{}), std::nullopt, AstNode(ast::Bool{false})});
  return success(ws(s), AstNode(ast::Match{std::move(value).value(), std::move(arms)}));
}


// macro_call = "!" ( "(" args ")" | "[" args "]" | "{" args "}" )   args = [ macro_arg { "," macro_arg } [","] ]
// (read after the macro's name, which `after` follows)
NodeResult macro_call(std::string name, std::string_view after) {
  std::string_view s = ws(after);
  eat(s, "!");
  s = ws(s);
  char close = 0;
  if (eat(s, "(")) close = ')';
  else if (eat(s, "[")) close = ']';
  else if (eat(s, "{")) close = '}';
  else return tag_error(s);
  if (name == "matches") return matches_macro(s, close);
  auto args = separated_list0(ws(s), ",", macro_arg);
  if (!args.ok()) return args.failure();
  s = ws(args.rest());
  // `vec![value; count]`: one argument, the repeat.
  if (std::string_view t = s; close == ']' && args.value().size() == 1 && eat(t, ";")) {
    auto count = parse_expr(ws(t));
    if (!count.ok()) return count.failure();
    s = ws(count.rest());
    if (!eat(s, "]")) return tag_error(s);
    ast::Nodes repeat;
    repeat.push_back(AstNode(ast::ArrayRepeat{std::move(args).value().front(), std::move(count).value()}));
    return success(ws(s), AstNode(ast::MacroCall{std::move(name), std::move(repeat)}));
  }
  if (eat(s, ",")) s = ws(s);
  if (!eat(s, std::string_view(&close, 1))) return tag_error(s);
  return success(ws(s), AstNode(ast::MacroCall{std::move(name), std::move(args).value()}));
}

}  // namespace

NodeResult parse_primary(std::string_view input) {
  SessionScope scope(input);
  count_rule_entry();
  DepthGuard guard(input);
  if (!guard) return guard.failure();
  // A name that starts with none of "t" (trait::), "r" (raw strings), "m"
  // (match) or "_" (a literal such as _1) can only be read from the path
  // rule on: the alternatives before it would all fail right here.
  if (std::string_view s = input; eat_word(s, "move") && starts_with(ws(s), "|")) return parse_closure_expr(input);
  // A loop as a value (`let x = loop { .. break v; }`), labelled or not.
  if (at_word(input, "loop")) return stmt::parse_loop_stmt(input);
  if (starts_with(input, "'")) {
    if (auto labelled = stmt::parse_labelled_loop(input); labelled.ok() || !labelled.failure().recoverable()) {
      return labelled;
    }
  }
  if (starts_with(input, "b'") || starts_with(input, "b\"")) return parse_byte_literal(input);
  if (char c = input.empty() ? '\0' : input[0];
      ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 't' && c != 'r' && c != 'm') {
    note_failure_at(input);
    return alt(input, parse_path_expr, parse_var_expr, parse_array_expr, parse_bool_lit, parse_closure_expr,
               parse_dict_expr, parse_block, parse_unsafe_expr, parse_comptime_expr);
  }
  return alt(input, parse_trait_ref, parse_paren, parse_suffixed_lit, parse_raw_string,
             [](std::string_view s) { return parse_triple_string(s, "\"\"\""); },
             [](std::string_view s) { return parse_triple_string(s, "'''"); },
             parse_quoted_string, parse_match_primary, parse_path_expr, parse_var_expr,
             parse_array_expr, parse_bool_lit, parse_closure_expr, parse_dict_expr, parse_block,
             parse_unsafe_expr, parse_comptime_expr);
}

NodeResult parse_lit(std::string_view input) {
  count_rule_entry();
  const size_t n = input.size();
  // Float: digits "." digits [exponent], or digits exponent, where
  // exponent = ("e" | "E") ["+" | "-"] digits (separators anywhere).
  size_t i = 0;
  bool digits_before = false;
  while (i < n && (is_digit(input[i]) || input[i] == '_')) digits_before |= is_digit(input[i++]);
  auto exponent_end = [&](size_t at) -> size_t {
    if (at >= n || (input[at] != 'e' && input[at] != 'E')) return at;
    size_t k = at + 1;
    if (k < n && (input[k] == '+' || input[k] == '-')) ++k;
    bool digits = false;
    while (k < n && (is_digit(input[k]) || input[k] == '_')) digits |= is_digit(input[k++]);
    return digits ? k : at;
  };
  if (digits_before && i + 1 < n && input[i] == '.') {
    size_t j = i + 1;
    bool digits_after = false;
    while (j < n && (is_digit(input[j]) || input[j] == '_')) digits_after |= is_digit(input[j++]);
    if (digits_after) {
      j = exponent_end(j);
      return success(input.substr(j),
                     AstNode(ast::FloatLit{parser::strip_digit_separators(input.substr(0, j))}));
    }
  }
  const bool decimal = !(n >= 2 && input[0] == '0' && std::string_view("xXoObB").find(input[1]) != std::string_view::npos);
  if (digits_before && decimal) {
    if (size_t j = exponent_end(i); j != i) {
      return success(input.substr(j), AstNode(ast::FloatLit{parser::strip_digit_separators(input.substr(0, j))}));
    }
  }
  int base = 10;
  size_t start = 0;
  if (n >= 2 && input[0] == '0') {
    switch (input[1]) {
      case 'x': case 'X': base = 16; break;
      case 'o': case 'O': base = 8; break;
      case 'b': case 'B': base = 2; break;
      default: break;
    }
    if (base != 10) start = 2;
  }
  size_t end = start;
  bool any = false;
  while (end < n && (input[end] == '_' || digit_value(input[end]) < base)) any |= input[end++] != '_';
  if (!any) return error(input, ErrorKind::Digit);
  // A literal that does not fit is refused rather than read as some other
  // number. Past i64::MAX only a u64 holds it: the literal is its bits read
  // as a u64, so it never passes for a negative i64.
  auto value = convert(input.substr(start, end - start), base);
  if (!value) return error(input, ErrorKind::Digit);
  const auto bits = static_cast<std::int64_t>(*value);
  if (bits < 0) return success(input.substr(end), AstNode(ast::Cast{ast::Lit{bits}, "u64"}));
  return success(input.substr(end), AstNode(ast::Lit{bits}));
}

// A number with its type written after it (`5u64`, `1_000i64`, `2.5f32`,
// `3f64`) is the number converted to that type.
NodeResult parse_quoted_literal(std::string_view input) {
  if (starts_with(input, "b'")) return parse_byte_literal(input);
  return parse_quoted_string(input);
}

namespace {

// `300u8` names a number its own type has no value for. A signed type's
// largest magnitude past its top is kept for a `-` before it (`-128i8`),
// which the suffix cannot see.
std::optional<ParseFailure> suffixed_out_of_range(const AstNode& number, std::string_view suffix,
                                                  std::string_view at) {
  const std::optional<support::IntegerRange> range = support::integer_range(suffix);
  if (!range) return std::nullopt;
  __int128 value = 0;
  if (const auto* lit = number.get_if<ast::Lit>()) {
    value = lit->value;
  } else if (const auto* wide = number.get_if<ast::Cast>(); wide && wide->expr->is<ast::Lit>()) {
    value = static_cast<__int128>(static_cast<std::uint64_t>(wide->expr->as<ast::Lit>().value));
  } else {
    return std::nullopt;
  }
  if (value <= range->max + (range->min < 0 ? 1 : 0)) return std::nullopt;
  return refuse(at, "E2002", support::literal_out_of_range(value, *range));
}

}  // namespace

NodeResult parse_suffixed_lit(std::string_view input) {
  auto lit = parse_lit(input);
  if (!lit.ok()) return lit;
  std::string_view rest = lit.rest();
  static constexpr std::string_view kSuffixes[] = {"i128", "u128", "isize", "usize", "i64", "u64", "i32",
                                                   "u32",  "i16",  "u16",   "i8",    "u8",  "f64", "f32"};
  for (std::string_view suffix : kSuffixes) {
    if (!rest.starts_with(suffix)) continue;
    const char after = rest.size() > suffix.size() ? rest[suffix.size()] : '\0';
    if ((after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') || (after >= '0' && after <= '9') ||
        after == '_') {
      continue;
    }
    AstNode node = std::move(lit).value();
    const bool to_float = suffix[0] == 'f';
    if (auto refused = to_float ? std::nullopt : suffixed_out_of_range(node, suffix, input)) return *refused;
    if (const auto* whole = node.get_if<ast::Lit>(); whole && to_float) {
      node = AstNode(ast::FloatLit{std::to_string(whole->value) + ".0"});
    }
    if (suffix != "f64") node = AstNode(ast::Cast{std::move(node), std::string(suffix)});
    return success(rest.substr(suffix.size()), std::move(node));
  }
  return lit;
}

NodeResult parse_block(std::string_view input) {
  count_rule_entry();
  std::string_view s = ws(input);
  if (!eat(s, "{")) return tag_error(s);
  auto body = stmt::parse_block_body(ws(s), /*valued=*/true);
  if (!body.ok()) return body.failure();
  s = ws(body.rest());
  if (!eat(s, "}")) return tag_error(s);
  return success(ws(s), AstNode(ast::Block{std::move(body).value()}));
}

// qualified_path = "<" type "as" path ">" "::" path
// The trait only picks among methods of one name, which a type here has
// one of: `<Point as Zero>::zero` is read as `Point::zero`.
ParseResult<std::vector<std::string>> parse_qualified_path(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "<")) return tag_error(s);
  auto self_type = parser::parse_type(ws(s));
  if (!self_type.ok()) return self_type.failure();
  s = ws(self_type.rest());
  if (!eat_word(s, "as")) return tag_error(s);
  auto trait = parser::parse_path(ws(s));
  if (!trait.ok()) return trait.failure();
  s = ws(trait.rest());
  if (!eat(s, ">")) return tag_error(s);
  if (!eat(s, "::")) return tag_error(s);
  auto rest = parser::parse_path(s);
  if (!rest.ok()) return rest.failure();
  std::vector<std::string> segments{std::move(self_type).value()};
  for (auto& segment : rest.value()) segments.push_back(std::move(segment));
  return success(rest.rest(), std::move(segments));
}

// path_expr = ( path | qualified_path ) ( "!" delim [ exprs [","] ] delim'
//                  | [ "::" type_args ] [ "::" ident ]
//                    ( "(" [ exprs [","] ] ")" | "{" field_inits [","] "}" | ε ) )
NodeResult parse_path_expr(std::string_view input) {
  count_rule_entry();
  // Most paths are one plain name: read it without building a path. The
  // blanks after it are skipped as the path rule skips them, which is also
  // where that rule's furthest failure lies.
  std::vector<std::string> segments;
  std::string name;
  std::string_view after;
  if (auto id = parser::parse_ident(input); id.ok() && !starts_with(after = skip_blanks(id.rest()), "::")) {
    name = std::move(id).value();
  } else if (starts_with(ws(input), "<")) {
    auto qualified = parse_qualified_path(input);
    if (!qualified.ok()) return qualified.failure();
    segments = std::move(qualified).value();
    after = qualified.rest();
    name = join(segments, "::");
  } else {
    auto path = parser::parse_path(input);
    if (!path.ok()) return path.failure();
    segments = std::move(path).value();
    after = path.rest();
    // A single name with a leading "::" is not callable through this rule.
    if (segments.size() == 1 && starts_with(ws(input), "::") && !starts_with(ws(after), "::") &&
        starts_with(ws(after), "(")) {
      return tag_error(input);
    }
    name = join(segments, "::");
  }
  const bool one_segment = segments.size() <= 1;

  if (starts_with(after, "!") && !starts_with(after, "!=")) {
    // A failed macro call usually leaves its name to be read as a variable,
    // so the enclosing expression succeeds and is not remembered: without
    // this, every enclosing statement would read the arguments again.
    ParseSession* session = ParseSession::current();
    if (const MemoEntry* known = session ? session->lookup(MemoRule::MacroCall, after) : nullptr;
        known && !known->ok) {
      return known->failure;
    }
    auto call = macro_call(std::move(name), after);
    if (!call.ok() && session) session->remember_failure(MemoRule::MacroCall, after, call.failure());
    return call;
  }

  ast::Strings type_args;
  std::string_view pos = after;
  if (std::string_view t = ws(after); eat(t, "::")) {
    auto targs = parser::parse_type_args(t);
    if (targs.ok()) {
      type_args = std::move(targs).value();
      pos = targs.rest();
    } else if (!targs.failure().recoverable()) {
      return targs.failure();
    }
  }
  std::optional<std::string> member;
  if (std::string_view t = ws(pos); eat(t, "::")) {
    auto id = parser::parse_ident(ws(t));
    if (!id.ok()) return id.failure();
    member = std::move(id).value();
    pos = id.rest();
  }

  // Arguments that failed here before, read by this rule or by the postfix
  // call of the same name, fail again: under a chain of prefix operators
  // an unclosed call would otherwise be read once per operator.
  if (std::string_view t = ws(pos); eat(t, "(") && !failed_before(MemoRule::CallArgs, t)) {
    auto args = parse_expr_list0(ws(t));
    if (!args.ok() && !args.failure().recoverable()) return args.failure();
    std::string_view s = args.ok() ? ws(args.rest()) : t;
    if (args.ok() && eat(s, ",")) s = ws(s);
    if (!args.ok() || !starts_with(s, ")")) {
      // The postfix call of the variable reads the same arguments next.
      ParseSession* session = ParseSession::current();
      if (session) session->remember_failure(MemoRule::CallArgs, t, tag_error(s));
    }
    if (args.ok()) {
      if (eat(s, ")")) {
        AstNode node;
        if (member && !segments.empty()) {
          // `Vec::<i32>::new()`, `Grid::<f64>::new(2)`: the type's arguments
          // ride on the call of its function.
          node = ast::PathCall{std::move(segments), std::move(*member), std::move(args).value(), std::move(type_args)};
        } else if (member) {
          node = ast::Call{std::nullopt, std::move(*member), std::move(args).value(), std::move(type_args), false};
        } else if (one_segment) {
          node = ast::Call{std::nullopt, std::move(name), std::move(args).value(), std::move(type_args), false};
        } else {
          std::string method = std::move(segments.back());
          segments.pop_back();
          node = ast::PathCall{std::move(segments), std::move(method), std::move(args).value(), std::move(type_args)};
        }
        return success(ws(s), std::move(node));
      }
    }
  }

  auto variable = [&]() -> NodeResult {  // the rule's last use of `name`
    if (!member) return success(pos, AstNode(ast::Var{std::move(name)}));
    std::string text = type_args.empty() ? name + "::" + *member
                                         : name + "::<" + join(type_args, ", ") + ">::" + *member;
    return success(pos, AstNode(ast::Var{std::move(text)}));
  };

  std::string_view b = ws(pos);
  if (std::string_view t = b; eat(t, "{")) {
    std::string_view inner = ws(t);
    if (!inner.empty()) {
      // `name { … } else` is the condition and block of an if: the braces
      // are not a struct literal.
      if (braces_then_else_as_long_text(t, inner)) return variable();
    }
    auto fields = parse_field_init_list1(inner);
    std::string_view s = inner;
    std::vector<std::pair<std::string, AstNode>> given;
    if (fields.ok()) {
      s = ws(fields.rest());
      if (eat(s, ",")) s = ws(s);
      given = std::move(fields).value();
    } else if (!fields.failure().recoverable()) {
      return fields.failure();
    }
    // `..base`: the fields not given are the base's. Kept as a last field
    // named "..", which no declared field can be.
    const bool has_fields = fields.ok();
    bool has_base = false;
    if (std::string_view t = s; eat(t, "..") && !starts_with(t, "=") && !starts_with(t, ".")) {
      auto base = parse_expr(ws(t));
      if (!base.ok() && !base.failure().recoverable()) return base.failure();
      if (base.ok()) {
        given.emplace_back(std::string(ast::kStructBase), std::move(base).value());
        s = ws(base.rest());
        has_base = true;
      }
    }
    if ((has_fields || has_base) && eat(s, "}")) {
      return success(ws(s), AstNode(ast::StructLit{std::move(name), std::move(given)}));
    }
  }
  return variable();
}

ParseResult<std::pair<std::string, AstNode>> parse_field_init(std::string_view input) {
  auto id = parser::parse_ident(ws(input));
  if (!id.ok()) return id.failure();
  std::string_view s = ws(id.rest());
  if (std::string_view t = s; eat(t, ":")) {
    auto value = parse_expr(ws(t));
    if (!value.ok()) return value.failure();
    std::string name = id.value();
    return success(ws(value.rest()), std::pair{std::move(name), std::move(value).value()});
  }
  std::string name = id.value();
  return success(s, std::pair{name, AstNode(ast::Var{name})});
}

NodeResult parse_var_expr(std::string_view input) {
  auto id = parser::parse_ident(input);
  if (!id.ok()) return id.failure();
  return success(id.rest(), AstNode(ast::Var{std::move(id).value()}));
}

// array = "[" ( "dynamic" "]" type "{" [ exprs [","] ] "}"
//             | expr ";" expr "]"
//             | [ exprs [","] ] "]" )
NodeResult parse_array_expr(std::string_view input) {
  count_rule_entry();
  std::string_view s = ws(input);
  if (!eat(s, "[")) return tag_error(s);
  s = ws(s);
  if (std::string_view t = s; eat_word(t, "dynamic")) {
    t = ws(t);
    if (eat(t, "]")) {
      auto ty = parser::parse_type(ws(t));
      if (!ty.ok() && !ty.failure().recoverable()) return ty.failure();
      if (ty.ok()) {
        std::string_view u = ws(ty.rest());
        if (eat(u, "{")) {
          auto items = parse_expr_list0(ws(u));
          if (!items.ok() && !items.failure().recoverable()) return items.failure();
          if (items.ok()) {
            u = ws(items.rest());
            if (eat(u, ",")) u = ws(u);
            if (eat(u, "}")) {
              return success(ws(u), AstNode(ast::DynamicArrayLit{std::move(ty).value(), std::move(items).value()}));
            }
          }
        }
      }
    }
  }
  // The repeat form and the list share their first element: read it once.
  NodeList elements;
  std::string_view end = s;
  auto first = parse_expr(s);
  if (!first.ok() && !first.failure().recoverable()) return first.failure();
  if (first.ok()) {
    std::string_view t = ws(first.rest());
    if (eat(t, ";")) {
      auto size = parse_expr(ws(t));
      if (!size.ok()) return size.failure().recoverable() ? tag_error(ws(first.rest())) : size.failure();
      std::string_view u = ws(size.rest());
      if (!eat(u, "]")) return tag_error(ws(first.rest()));
      return success(ws(u), AstNode(ast::ArrayRepeat{std::move(first).value(), std::move(size).value()}));
    }
    end = t;
    elements.push_back(std::move(first).value());
    // The rest of the list: "," expr ...
    for (;;) {
      std::string_view sep = end;
      if (!eat(sep, ",")) break;
      auto next = parse_expr(ws(sep));
      if (!next.ok()) {
        if (!next.failure().recoverable()) return next.failure();
        break;
      }
      end = ws(next.rest());
      elements.push_back(std::move(next).value());
    }
  }
  std::string_view u = ws(end);
  if (eat(u, ",")) u = ws(u);
  if (!eat(u, "]")) return tag_error(u);
  return success(ws(u), AstNode(ast::ArrayLit{std::move(elements)}));
}

NodeResult parse_bool_lit(std::string_view input) {
  std::string_view s = input;
  if (eat_word(s, "true")) return success(s, AstNode(ast::Bool{true}));
  if (eat_word(s, "false")) return success(s, AstNode(ast::Bool{false}));
  return tag_error(input);
}

// closure = [ "move" ] "|" [ param { "," param } ] "|" [ "->" type block ] ( stmt | expr )
// param   = [ "&" ] ( [ "mut" ] ident | tuple_pattern ) [ ":" type ]
// A typed parameter is kept as "name: type", a declared result as its type
// text. A tuple pattern `|(i, x)|` is a
// parameter of its own name that the body starts by taking apart.
NodeResult parse_closure_expr(std::string_view input) {
  count_rule_entry();
  std::string_view s = ws(input);
  const bool move_ = eat_word(s, "move");
  s = ws(s);
  if (!eat(s, "|")) return tag_error(s);
  ast::Strings params;
  ast::Nodes taken_apart;
  s = ws(s);
  if (std::string_view t = s; !eat(t, "|")) {
    for (;;) {
      s = ws(s);
      // `|&x|` (and `|&&x|`) takes what a reference points at: in this
      // value model, x.
      while (eat(s, "&")) s = ws(s);
      std::string param;
      if (starts_with(s, "(")) {
        auto tuple = pattern::parse_tuple_pattern(s);
        if (!tuple.ok()) return tuple.failure();
        param = "__tuple" + std::to_string(params.size());
        taken_apart.push_back(
            ast::Let{false, std::move(tuple).value(), std::nullopt, AstNode(ast::Var{param})});
        s = ws(tuple.rest());
      } else {
        if (eat_word(s, "mut")) s = ws(s);
        auto name = parser::parse_ident(s);
        if (!name.ok()) return name.failure();
        param = std::move(name).value();
        s = ws(name.rest());
      }
      if (std::string_view t = s; eat(t, ":") && !starts_with(t, ":")) {
        auto type = parser::parse_type(ws(t));
        if (!type.ok()) return type.failure();
        param += ": " + type.value();
        s = ws(type.rest());
      }
      params.push_back(std::move(param));
      if (!eat(s, ",")) break;
    }
  }
  s = ws(s);
  if (!eat(s, "|")) return tag_error(s);
  s = ws(s);
  std::string ret;
  if (std::string_view t = s; eat(t, "->")) {
    auto type = parser::parse_type(ws(t));
    if (!type.ok()) return type.failure();
    ret = type.value();
    s = ws(type.rest());
    if (!starts_with(s, "{")) return error(s, ErrorKind::Tag);
  }
  // The statement rule ends in the expression statement, so when it fails
  // recoverably an expression fails the same way: no second attempt.
  auto body = stmt::parse_stmt(s);
  if (!body.ok()) return body.failure();
  if (taken_apart.empty()) {
    return success(body.rest(), AstNode(ast::Closure{std::move(params), std::move(body).value(), move_, std::move(ret)}));
  }
  std::string_view rest = body.rest();
  taken_apart.push_back(std::move(body).value());
  return success(rest, AstNode(ast::Closure{std::move(params), AstNode(ast::Block{std::move(taken_apart)}), move_, std::move(ret)}));
}

// dict = "{" "}" | "{" expr ":" expr { "," expr ":" expr } "}"
NodeResult parse_dict_expr(std::string_view input) {
  count_rule_entry();
  if (!starts_with(ws(input), "{")) return tag_error(ws(input));
  SessionScope scope(input);
  ParseSession& session = scope.session();
  if (const MemoEntry* known = session.lookup(MemoRule::Dict, input); known && !known->ok) {
    return known->failure;
  }
  auto fail = [&](ParseFailure f) -> NodeResult {
    session.remember_failure(MemoRule::Dict, input, f);
    return f;
  };
  std::string_view s = ws(input);
  if (!eat(s, "{")) return fail(tag_error(s));
  s = ws(s);
  // `{}` is an empty block, whose value is `()`, as `{ }` is.
  if (std::string_view t = s; eat(t, "}")) return success(ws(t), AstNode(ast::Block{}));

  // The first key is read speculatively: a brace that is no dictionary is
  // a block whose first statement starts with the same expression.
  std::string_view key_text = s;
  ++session.speculating;
  auto key = parse_expr(key_text);
  --session.speculating;
  if (!key.ok()) return fail(key.failure().recoverable() ? tag_error(s) : key.failure());
  std::string_view t = ws(key.rest());
  if (!eat(t, ":")) {
    // A match on its own is read next by the statement rule as a match
    // statement; anything else by the expression statement.
    const MemoEntry* match = key.value().is<ast::Match>() ? session.lookup(MemoRule::MatchExpr, key_text) : nullptr;
    if (match && match->ok && !match->node) {
      std::string_view rest = session.source().substr(match->rest, session.end_of(key_text) - match->rest);
      session.deposit(MemoRule::MatchExpr, key_text, rest, std::move(key).value());
    } else {
      session.deposit(MemoRule::Expr, key_text, key.rest(), std::move(key).value());
    }
    return fail(tag_error(s));
  }
  auto value = parse_expr(ws(t));
  if (!value.ok()) return fail(value.failure().recoverable() ? tag_error(s) : value.failure());
  std::vector<std::pair<AstNode, AstNode>> entries;
  entries.emplace_back(std::move(key).value(), std::move(value).value());
  std::string_view end = ws(value.rest());
  if (std::string_view sep = end; eat(sep, ",")) {
    auto more = parse_dict_entries(ws(sep));
    if (!more.ok()) return fail(more.failure());
    if (!more.value().empty()) {
      for (auto& e : more.value()) entries.push_back(std::move(e));
      end = ws(more.rest());
    }
  }
  std::string_view u = ws(end);
  if (!eat(u, "}")) return fail(tag_error(u));
  return success(ws(u), AstNode(ast::DictLit{std::move(entries)}));
}

NodeResult parse_unsafe_expr(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat_word(s, "unsafe")) return tag_error(s);
  auto block = parse_block(ws(s));
  if (!block.ok()) return block;
  return success(block.rest(), AstNode(ast::Unsafe{std::move(block.value().as<ast::Block>().body)}));
}

NodeResult parse_comptime_expr(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat_word(s, "comptime")) return tag_error(s);
  auto block = parse_block(ws(s));
  if (!block.ok()) return block;
  return success(block.rest(), AstNode(ast::ComptimeBlock{std::move(block.value().as<ast::Block>().body)}));
}

}  // namespace kivo::frontend::parser::expr
