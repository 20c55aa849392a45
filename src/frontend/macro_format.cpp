// The formatting macros: `print!`, `println!`, `format!`, `panic!`,
// `assert!` and `assert_eq!`.
// Needs: the format text as a string literal (the first argument).
// Gives: calls of two lowering built-ins that see each value's type, which
// the expander cannot: `kPrintByType` prints one value, `kTextByType` gives
// its text as a `str`. Each argument is evaluated once, in order.
#include <fmt/format.h>

#include <array>
#include <charconv>

#include "frontend/macro_expand.hpp"
#include "support/utf8.hpp"

namespace kivo::frontend::macro_expand {

namespace {

using ast::AstNode;
using ast::Nodes;
using support::fail;

AstNode call(std::string_view callee, Nodes args) {
  return ast::Call{std::nullopt, std::string(callee), std::move(args), {}, false};
}

// The format text's pieces with each hole holding its argument, or the
// failure naming what is wrong with the call.
support::Result<std::vector<FormatPiece>> pieces_of(std::string_view macro, const Nodes& args) {
  if (args.empty()) return fail(fmt::format("{}! requires at least a format string", macro));
  if (!args.front().is<ast::StringLit>()) {
    return fail(fmt::format("{}! needs a string literal as its format", macro));
  }
  auto pieces = parse_format_text(args.front().as<ast::StringLit>().value);
  if (!pieces) return fail(fmt::format("{}! format string {}", macro, pieces.error()));
  size_t holes = 0;
  for (const FormatPiece& piece : *pieces) holes += piece.value && piece.value->is<ast::Ignore>() ? 1 : 0;
  const size_t given = args.size() - 1;
  if (holes != given) return fail(fmt::format("{}! format string expects {} arguments, got {}", macro, holes, given));
  size_t next = 1;
  for (FormatPiece& piece : *pieces) {
    if (piece.value && piece.value->is<ast::Ignore>()) piece.value = args[next++];
  }
  return pieces;
}

// `builtin(value)`, with the placeholder's options after the value unless
// it has none.
AstNode by_type(std::string_view builtin, AstNode value, const support::FormatSpec& spec) {
  if (spec.plain() && spec.style == support::FormatStyle::Display) return call(builtin, {std::move(value)});
  return call(builtin, {std::move(value), ast::Lit{spec.pack()}, ast::Lit{spec.width}, ast::Lit{spec.precision}});
}

// Literal pieces as string literals, values through `kTextByType`.
AstNode text_of(std::vector<FormatPiece> pieces) {
  Nodes parts;
  for (FormatPiece& piece : pieces) {
    parts.push_back(piece.value ? by_type(kTextByType, std::move(*piece.value), piece.spec)
                                : AstNode(ast::StringLit{piece.text}));
  }
  if (parts.empty()) return ast::StringLit{""};
  if (parts.size() == 1 && parts.front().is<ast::StringLit>()) return std::move(parts.front());
  return ast::FString{std::move(parts)};
}

// Names and literals read the same whenever they are evaluated; anything
// else (a call above all) may print or change state.
bool is_plain(const AstNode& node) {
  return node.is<ast::Var>() || node.is<ast::Lit>() || node.is<ast::StringLit>() || node.is<ast::Bool>();
}

// One print per piece: building the line first would allocate on every
// print, which a loop of prints must not. As in Rust, every argument is
// evaluated before anything is printed, so an argument that prints comes
// out before the line, not inside it.
Nodes print_pieces(std::vector<FormatPiece> pieces, bool newline) {
  if (newline) {
    if (pieces.empty() || pieces.back().value) pieces.push_back({});
    pieces.back().text += '\n';
  }
  Nodes out;
  size_t bound = 0;
  for (FormatPiece& piece : pieces) {
    if (!piece.value || is_plain(*piece.value)) continue;
    std::string local = fmt::format("__format_arg{}", bound++);
    out.push_back(ast::Let{false, ast::Var{local}, std::nullopt, std::move(*piece.value)});
    piece.value = ast::Var{std::move(local)};
  }
  for (FormatPiece& piece : pieces) {
    AstNode printed = piece.value ? std::move(*piece.value) : AstNode(ast::StringLit{piece.text});
    out.push_back(ast::ExprStmt{by_type(kPrintByType, std::move(printed), piece.spec)});
  }
  return out;
}

support::Result<Nodes> expand_print(std::string_view macro, const Nodes& args, bool newline) {
  // `println!()` alone ends the line.
  if (newline && args.empty()) return print_pieces({}, true);
  auto pieces = pieces_of(macro, args);
  if (!pieces) return fail(pieces.error());
  return print_pieces(std::move(pieces).value(), newline);
}

support::Result<AstNode> formatted(std::string_view macro, const Nodes& args) {
  auto pieces = pieces_of(macro, args);
  if (!pieces) return fail(pieces.error());
  return text_of(std::move(pieces).value());
}

AstNode panic_with(AstNode message) { return ast::ExprStmt{call("panic", {std::move(message)})}; }

// The message of an optional `fmt, args…` tail, as a text node; none when
// the tail is empty.
support::Result<std::optional<AstNode>> custom_message(std::string_view macro, const Nodes& args, size_t from) {
  if (args.size() <= from) return std::optional<AstNode>();
  auto message = formatted(macro, Nodes(args.begin() + static_cast<std::ptrdiff_t>(from), args.end()));
  if (!message) return fail(message.error());
  return std::optional<AstNode>(std::move(message).value());
}

constexpr std::string_view kLeft = "__assert_left";
constexpr std::string_view kRight = "__assert_right";

struct Comparison {
  std::string_view op;
  std::string_view failing;  // the operator that holds when `op` does not
};
constexpr std::array<Comparison, 6> kComparisons = {{
    {"==", "!="}, {"!=", "=="}, {"<", ">="}, {"<=", ">"}, {">", "<="}, {">=", "<"},
}};

// Evaluates both operands once, into locals, and panics with both values
// when `left op right` does not hold.
AstNode compare_or_panic(AstNode left, AstNode right, const Comparison& cmp, std::optional<AstNode> message) {
  auto value = [](std::string_view local) { return call(kTextByType, {ast::Var{std::string(local)}}); };
  Nodes text;
  std::string head = fmt::format("assertion `left {} right` failed", cmp.op);
  if (message) {
    text.push_back(ast::StringLit{head + ": "});
    text.push_back(std::move(*message));
    head.clear();
  }
  text.push_back(ast::StringLit{head + "\n  left: "});
  text.push_back(value(kLeft));
  text.push_back(ast::StringLit{"\n right: "});
  text.push_back(value(kRight));
  Nodes body;
  body.push_back(ast::Let{false, ast::Var{std::string(kLeft)}, std::nullopt, std::move(left)});
  body.push_back(ast::Let{false, ast::Var{std::string(kRight)}, std::nullopt, std::move(right)});
  AstNode failed = ast::BinaryOp{std::string(cmp.failing), ast::Var{std::string(kLeft)}, ast::Var{std::string(kRight)}};
  body.push_back(ast::If{std::move(failed), {panic_with(ast::FString{std::move(text)})}, {}});
  return ast::Block{std::move(body)};
}

support::Result<Nodes> expand_assert(const Nodes& args) {
  if (args.empty()) return fail("assert! requires a condition");
  auto message = custom_message("assert", args, 1);
  if (!message) return fail(message.error());
  // A comparison shows both sides; with a message of its own, Rust's
  // assert! shows only that message, and so does this one.
  if (const auto* op = args[0].get_if<ast::BinaryOp>(); op && !*message) {
    for (const Comparison& cmp : kComparisons) {
      if (cmp.op == op->op) return Nodes{compare_or_panic(*op->left, *op->right, cmp, std::nullopt)};
    }
  }
  AstNode text = *message ? std::move(**message) : AstNode(ast::StringLit{"assertion failed"});
  return Nodes{ast::If{ast::BinaryOp{"!=", args[0], ast::Bool{true}}, {panic_with(std::move(text))}, {}}};
}

support::Result<Nodes> assert_eq_nodes(const Nodes& args) {
  if (args.size() < 2) return fail("assert_eq! requires at least 2 arguments");
  auto message = custom_message("assert_eq", args, 2);
  if (!message) return fail(message.error());
  return Nodes{compare_or_panic(args[0], args[1], kComparisons[0], std::move(message).value())};
}

bool is_identifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A count written out in digits: a width or a precision. Counts that name
// an argument (`1$`, `*`) are not read.
std::optional<int64_t> count_at(std::string_view options, size_t& at) {
  const size_t start = at;
  while (at < options.size() && options[at] >= '0' && options[at] <= '9') ++at;
  if (at == start) return std::nullopt;
  int64_t count = 0;
  const auto [end, error] = std::from_chars(options.data() + start, options.data() + at, count);
  if (error != std::errc() || count > 0xFFFF) return std::nullopt;
  return count;
}

support::FormatAlign align_of(char32_t c) {
  switch (c) {
    case U'<': return support::FormatAlign::Left;
    case U'^': return support::FormatAlign::Center;
    case U'>': return support::FormatAlign::Right;
    default: return support::FormatAlign::Default;
  }
}

// format_spec = [[fill] align] ["+" | "-"] ["#"] ["0"] [width] ["." precision] [type]
// The options of one hole (the text between its braces), or none for a
// hole this compiler cannot format: an argument named or numbered, a count
// taken from an argument, or a type other than `?`, `x`, `X`, `o` and `b`.
std::optional<support::FormatSpec> spec_of(std::string_view inside) {
  support::FormatSpec spec;
  if (inside.empty()) return spec;
  if (inside.front() != ':') return std::nullopt;
  const std::string_view options = inside.substr(1);
  size_t at = 0;
  size_t second = 0;
  const char32_t first = options.empty() ? U'\0' : support::decode_utf8(options, second);
  size_t third = second;
  const char32_t next = second < options.size() ? support::decode_utf8(options, third) : U'\0';
  if (align_of(next) != support::FormatAlign::Default) {
    spec.fill = first;
    spec.align = align_of(next);
    at = third;
  } else if (align_of(first) != support::FormatAlign::Default) {
    spec.align = align_of(first);
    at = second;
  }
  auto take = [&](char c) {
    if (at >= options.size() || options[at] != c) return false;
    ++at;
    return true;
  };
  spec.plus = take('+');
  if (!spec.plus) take('-');
  spec.alternate = take('#');
  // A `0` directly before the width (or alone) pads numbers with zeros.
  spec.zero = take('0');
  if (auto width = count_at(options, at)) spec.width = *width;
  if (take('.')) {
    auto precision = count_at(options, at);
    if (!precision) return std::nullopt;
    spec.precision = *precision;
  }
  const std::string_view type = options.substr(at);
  static constexpr std::pair<std::string_view, support::FormatStyle> kStyles[] = {
      {"", support::FormatStyle::Display},     {"?", support::FormatStyle::Debug},
      {"x", support::FormatStyle::LowerHex},   {"X", support::FormatStyle::UpperHex},
      {"o", support::FormatStyle::Octal},      {"b", support::FormatStyle::Binary},
  };
  for (const auto& [name, style] : kStyles) {
    if (type == name) {
      spec.style = style;
      return spec;
    }
  }
  return std::nullopt;
}

}  // namespace

support::Result<std::vector<FormatPiece>> parse_format_text(std::string_view text) {
  std::vector<FormatPiece> pieces;
  auto literal = [&]() -> std::string& {
    if (pieces.empty() || pieces.back().value) pieces.push_back({});
    return pieces.back().text;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool doubled = i + 1 < text.size() && text[i + 1] == c;
    if ((c == '{' || c == '}') && doubled) {
      literal() += c;
      ++i;
    } else if (c == '{') {
      const size_t close = text.find('}', i);
      if (close == std::string_view::npos) return fail("has an unclosed `{`");
      const std::string_view hole = text.substr(i, close - i + 1);
      const std::string_view inside = hole.substr(1, hole.size() - 2);
      const std::string_view name = inside.substr(0, inside.find(':'));
      const std::optional<support::FormatSpec> spec = spec_of(inside.substr(name.size()));
      if (!spec || !(name.empty() || is_identifier(name))) {
        return fail(fmt::format("has an unsupported placeholder `{}`", hole));
      }
      // `{name}` reads the variable of that name, not the next argument.
      pieces.push_back({"", name.empty() ? AstNode(ast::Ignore{}) : AstNode(ast::Var{std::string(name)}), *spec});
      i = close;
    } else if (c == '}') {
      return fail("has an unmatched `}`");
    } else {
      literal() += c;
    }
  }
  return pieces;
}

namespace {

// `write!(f, fmt, args…)` / `writeln!`: the formatted text appended to the
// formatter (or string) `f`, giving `Ok(())`.
support::Result<Nodes> expand_write(std::string_view macro, const Nodes& args, bool newline) {
  if (args.empty()) return fail(fmt::format("{}! requires a destination", macro));
  Nodes format(args.begin() + 1, args.end());
  if (newline && format.empty()) format.push_back(ast::StringLit{""});
  if (newline && format.front().is<ast::StringLit>()) format.front().as<ast::StringLit>().value += '\n';
  auto text = formatted(macro, format);
  if (!text) return fail(text.error());
  return Nodes{call(kWriteText, {args.front(), std::move(text).value()})};
}

}  // namespace

std::optional<support::Result<Nodes>> expand_formatting_macro(std::string_view name, const Nodes& args) {
  if (name == "print") return expand_print(name, args, false);
  if (name == "write") return expand_write(name, args, false);
  if (name == "writeln") return expand_write(name, args, true);
  if (name == "println") return expand_print(name, args, true);
  if (name == "format") {
    auto text = formatted(name, args);
    if (!text) return support::Result<Nodes>(fail(text.error()));
    return support::Result<Nodes>(Nodes{std::move(text).value()});
  }
  if (name == "panic") {
    if (args.empty()) return support::Result<Nodes>(Nodes{panic_with(ast::StringLit{"explicit panic"})});
    auto text = formatted(name, args);
    if (!text) return support::Result<Nodes>(fail(text.error()));
    return support::Result<Nodes>(Nodes{panic_with(std::move(text).value())});
  }
  if (name == "assert") return expand_assert(args);
  if (name == "assert_eq") return assert_eq_nodes(args);
  return std::nullopt;
}

}  // namespace kivo::frontend::macro_expand
