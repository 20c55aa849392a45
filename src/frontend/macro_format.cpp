// The formatting macros: `print!`, `println!`, `format!`, `panic!`,
// `assert!` and `assert_eq!`.
// Needs: the format text as a string literal (the first argument).
// Gives: calls of two lowering built-ins that see each value's type, which
// the expander cannot: `kPrintByType` prints one value, `kTextByType` gives
// its text as a `str`. Each argument is evaluated once, in order.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <variant>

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

bool is_plain(const AstNode& node);

// A formatting macro's arguments after its format text: positional ones,
// then `name = value` ones, which positions past the positional ones also
// reach. Each counts the holes and counts that read it.
struct Arguments {
  std::vector<AstNode> values;
  std::vector<std::string> names;  // "" for a positional argument
  std::vector<size_t> uses;
  size_t positional = 0;
  size_t next = 0;                 // the argument the next `{}` takes
  std::vector<size_t> order;       // every read, in the order they are lowered
};

support::Result<Arguments> arguments_of(std::string_view macro, const Nodes& args) {
  Arguments out;
  for (size_t k = 1; k < args.size(); ++k) {
    const auto* named = args[k].get_if<ast::Assign>();
    const auto* name = named ? named->target->get_if<ast::Var>() : nullptr;
    if (name) {
      for (const std::string& seen : out.names) {
        if (seen == name->name) return fail(fmt::format("{}! names the argument `{}` twice", macro, seen));
      }
      out.values.push_back(*named->value);
      out.names.push_back(name->name);
    } else {
      if (out.positional != out.values.size()) {
        return fail(fmt::format("{}! has a positional argument after a named one", macro));
      }
      out.values.push_back(args[k]);
      out.names.emplace_back();
      ++out.positional;
    }
  }
  out.uses.assign(out.values.size(), 0);
  return out;
}

// The expression a reference (`Ignore`, `Lit{n}` or `Var{name}`) reads: an
// argument's index, or a variable the format text names itself. Counts the
// read; `wanted` grows to the positional arguments the text needs.
std::variant<size_t, AstNode> resolve(const AstNode& reference, Arguments& arguments, size_t& wanted) {
  size_t index = 0;
  if (const auto* name = reference.get_if<ast::Var>()) {
    const auto found = std::find(arguments.names.begin(), arguments.names.end(), name->name);
    if (found == arguments.names.end()) return reference;
    index = static_cast<size_t>(found - arguments.names.begin());
  } else if (const auto* position = reference.get_if<ast::Lit>()) {
    index = static_cast<size_t>(position->value);
  } else {
    index = arguments.next++;
  }
  if (index >= arguments.values.size()) {
    wanted = std::max(wanted, index + 1);
    return AstNode(ast::Lit{0});
  }
  if (arguments.names[index].empty()) wanted = std::max(wanted, index + 1);
  ++arguments.uses[index];
  arguments.order.push_back(index);
  return index;
}

// The format text's pieces with each hole and count holding the expression
// it shows, or the failure naming what is wrong with the call. Arguments are
// evaluated once each, in order: when the holes read them in another order,
// more than once, or as counts, `prelude` gets a `let` for each that is not
// a plain name or literal, which the pieces read instead.
support::Result<std::vector<FormatPiece>> pieces_of(std::string_view macro, const Nodes& args, Nodes& prelude) {
  if (args.empty()) return fail(fmt::format("{}! requires at least a format string", macro));
  if (!args.front().is<ast::StringLit>()) {
    return fail(fmt::format("{}! needs a string literal as its format", macro));
  }
  auto pieces = parse_format_text(args.front().as<ast::StringLit>().value);
  if (!pieces) return fail(fmt::format("{}! format string {}", macro, pieces.error()));
  auto arguments = arguments_of(macro, args);
  if (!arguments) return fail(arguments.error());
  size_t wanted = 0;
  bool counted = false;
  using Read = std::variant<size_t, AstNode>;
  struct Hole {
    std::optional<Read> value, width, precision;
  };
  std::vector<Hole> holes(pieces->size());
  for (size_t k = 0; k < pieces->size(); ++k) {
    FormatPiece& piece = (*pieces)[k];
    if (!piece.value) continue;
    // `{:.*}` takes its precision before its value.
    if (piece.precision && piece.precision->is<ast::Ignore>()) {
      holes[k].precision = resolve(*piece.precision, *arguments, wanted);
    }
    holes[k].value = resolve(*piece.value, *arguments, wanted);
    if (piece.width) holes[k].width = resolve(*piece.width, *arguments, wanted);
    if (piece.precision && !holes[k].precision) holes[k].precision = resolve(*piece.precision, *arguments, wanted);
    counted = counted || piece.width || piece.precision;
  }
  if (wanted != arguments->positional) {
    return fail(fmt::format("{}! format string expects {} arguments, got {}", macro, wanted, arguments->positional));
  }
  for (size_t k = 0; k < arguments->values.size(); ++k) {
    if (arguments->uses[k] != 0) continue;
    if (!arguments->names[k].empty()) {
      return fail(fmt::format("{}! never uses its named argument `{}`", macro, arguments->names[k]));
    }
    return fail(fmt::format("{}! never uses its argument {}", macro, k));
  }
  const bool in_order = !counted && std::is_sorted(arguments->order.begin(), arguments->order.end()) &&
                        std::adjacent_find(arguments->order.begin(), arguments->order.end()) == arguments->order.end();
  std::vector<AstNode> shown = arguments->values;
  if (!in_order) {
    for (size_t k = 0; k < shown.size(); ++k) {
      if (is_plain(shown[k])) continue;
      std::string local = fmt::format("__format_value{}", k);
      prelude.push_back(ast::Let{false, ast::Var{local}, std::nullopt, std::move(shown[k])});
      shown[k] = ast::Var{std::move(local)};
    }
  }
  auto node_of = [&](const Read& read) {
    if (const auto* index = std::get_if<size_t>(&read)) return shown[*index];
    return std::get<AstNode>(read);
  };
  for (size_t k = 0; k < pieces->size(); ++k) {
    FormatPiece& piece = (*pieces)[k];
    if (!piece.value) continue;
    piece.value = node_of(*holes[k].value);
    if (holes[k].width) piece.width = node_of(*holes[k].width);
    if (holes[k].precision) piece.precision = node_of(*holes[k].precision);
  }
  return pieces;
}

// `builtin(value)`, with the placeholder's options after the value unless
// it has none.
AstNode by_type(std::string_view builtin, FormatPiece& piece) {
  const support::FormatSpec& spec = piece.spec;
  AstNode value = std::move(*piece.value);
  if (spec.plain() && spec.style == support::FormatStyle::Display && !piece.width && !piece.precision) {
    return call(builtin, {std::move(value)});
  }
  AstNode width = piece.width ? std::move(*piece.width) : AstNode(ast::Lit{spec.width});
  AstNode precision = piece.precision ? std::move(*piece.precision) : AstNode(ast::Lit{spec.precision});
  return call(builtin, {std::move(value), ast::Lit{spec.pack()}, std::move(width), std::move(precision)});
}

// Literal pieces as string literals, values through `kTextByType`, after
// the `prelude` that evaluates the arguments.
AstNode text_of(std::vector<FormatPiece> pieces, Nodes prelude) {
  Nodes parts;
  for (FormatPiece& piece : pieces) {
    parts.push_back(piece.value ? by_type(kTextByType, piece) : AstNode(ast::StringLit{piece.text}));
  }
  AstNode text = ast::StringLit{""};
  if (parts.size() == 1 && parts.front().is<ast::StringLit>()) {
    text = std::move(parts.front());
  } else if (!parts.empty()) {
    text = ast::FString{std::move(parts)};
  }
  if (prelude.empty()) return text;
  prelude.push_back(std::move(text));
  return ast::Block{std::move(prelude)};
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
Nodes print_pieces(std::vector<FormatPiece> pieces, bool newline, Nodes prelude = {}) {
  if (newline) {
    if (pieces.empty() || pieces.back().value) pieces.push_back({});
    pieces.back().text += '\n';
  }
  Nodes out = std::move(prelude);
  size_t bound = 0;
  for (FormatPiece& piece : pieces) {
    if (!piece.value || is_plain(*piece.value)) continue;
    std::string local = fmt::format("__format_arg{}", bound++);
    out.push_back(ast::Let{false, ast::Var{local}, std::nullopt, std::move(*piece.value)});
    piece.value = ast::Var{std::move(local)};
  }
  for (FormatPiece& piece : pieces) {
    if (!piece.value) piece.value = ast::StringLit{piece.text};
    out.push_back(ast::ExprStmt{by_type(kPrintByType, piece)});
  }
  return out;
}

support::Result<Nodes> expand_print(std::string_view macro, const Nodes& args, bool newline) {
  // `println!()` alone ends the line.
  if (newline && args.empty()) return print_pieces({}, true);
  Nodes prelude;
  auto pieces = pieces_of(macro, args, prelude);
  if (!pieces) return fail(pieces.error());
  return print_pieces(std::move(pieces).value(), newline, std::move(prelude));
}

support::Result<AstNode> formatted(std::string_view macro, const Nodes& args) {
  Nodes prelude;
  auto pieces = pieces_of(macro, args, prelude);
  if (!pieces) return fail(pieces.error());
  return text_of(std::move(pieces).value(), std::move(prelude));
}

// `eprint!` / `eprintln!`: the whole text first, written to standard error
// in one piece.
support::Result<Nodes> expand_eprint(std::string_view macro, Nodes args, bool newline) {
  if (args.empty()) args.push_back(ast::StringLit{""});
  if (newline && args.front().is<ast::StringLit>()) args.front().as<ast::StringLit>().value += '\n';
  auto text = formatted(macro, args);
  if (!text) return fail(text.error());
  return Nodes{ast::ExprStmt{call(kEprintText, {std::move(text).value()})}};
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

// Every failed assertion's message starts with these words, whatever
// detail follows them.
constexpr std::string_view kAssertionFailed = "Assertion failed";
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
  // Both sides as `{:?}` shows them, as Rust's assertions show them.
  auto value = [](std::string_view local) {
    const support::FormatSpec debug{.style = support::FormatStyle::Debug};
    return call(kTextByType, {ast::Var{std::string(local)}, ast::Lit{debug.pack()}, ast::Lit{-1}, ast::Lit{-1}});
  };
  Nodes text;
  std::string head = fmt::format("{}: `left {} right`", kAssertionFailed, cmp.op);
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
  // A comparison shows both sides; with a message of its own, as Rust's
  // assert! does, only that message follows the fixed words.
  if (const auto* op = args[0].get_if<ast::BinaryOp>(); op && !*message) {
    for (const Comparison& cmp : kComparisons) {
      if (cmp.op == op->op) return Nodes{compare_or_panic(*op->left, *op->right, cmp, std::nullopt)};
    }
  }
  AstNode text = AstNode(ast::StringLit{std::string(kAssertionFailed)});
  if (*message) {
    Nodes parts;
    parts.push_back(ast::StringLit{fmt::format("{}: ", kAssertionFailed)});
    parts.push_back(std::move(**message));
    text = ast::FString{std::move(parts)};
  }
  return Nodes{ast::If{ast::BinaryOp{"!=", args[0], ast::Bool{true}}, {panic_with(std::move(text))}, {}}};
}

// `assert_eq!` and `assert_ne!`: the comparison, then an optional message.
support::Result<Nodes> assert_compare_nodes(std::string_view macro, const Comparison& cmp, const Nodes& args) {
  if (args.size() < 2) return fail(fmt::format("{}! requires at least 2 arguments", macro));
  auto message = custom_message(macro, args, 2);
  if (!message) return fail(message.error());
  return Nodes{compare_or_panic(args[0], args[1], cmp, std::move(message).value())};
}

support::Result<Nodes> assert_eq_nodes(const Nodes& args) {
  return assert_compare_nodes("assert_eq", kComparisons[0], args);
}

// Macros that stop the program with a fixed message, followed by the
// caller's own when one is given.
struct StopMacro {
  std::string_view name;
  std::string_view message;
};
constexpr std::array<StopMacro, 3> kStopMacros = {{
    {"unreachable", "internal error: entered unreachable code"},
    {"todo", "not yet implemented"},
    {"unimplemented", "not implemented"},
}};

support::Result<Nodes> stop_nodes(const StopMacro& stop, const Nodes& args) {
  auto message = custom_message(stop.name, args, 0);
  if (!message) return fail(message.error());
  if (!*message) return Nodes{panic_with(ast::StringLit{std::string(stop.message)})};
  Nodes text;
  text.push_back(ast::StringLit{fmt::format("{}: ", stop.message)});
  text.push_back(std::move(**message));
  return Nodes{panic_with(ast::FString{std::move(text)})};
}

bool is_identifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// An argument a hole names: its position or its name.
std::optional<AstNode> argument_named(std::string_view name) {
  if (name.empty()) return AstNode(ast::Ignore{});
  if (name.find_first_not_of("0123456789") == std::string_view::npos) {
    int64_t position = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), position);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return AstNode(ast::Lit{position});
  }
  if (is_identifier(name)) return AstNode(ast::Var{std::string(name)});
  return std::nullopt;
}

// A placeholder's options, with the counts that name an argument.
struct HoleOptions {
  support::FormatSpec spec;
  std::optional<AstNode> width;
  std::optional<AstNode> precision;
};

// count = integer | integer "$" | ident "$"
// A count at `at`: a number goes into `written`, an argument reference into
// `named`; false (and `at` unmoved) when none starts there.
bool count_at(std::string_view options, size_t& at, int64_t& written, std::optional<AstNode>& named) {
  size_t end = at;
  while (end < options.size() && (options[end] == '_' || std::isalnum(static_cast<unsigned char>(options[end])))) ++end;
  const std::string_view word = options.substr(at, end - at);
  if (word.empty()) return false;
  if (end < options.size() && options[end] == '$') {
    named = argument_named(word);
    if (!named) return false;
    at = end + 1;
    return true;
  }
  size_t digits = 0;
  while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') ++digits;
  if (digits == 0) return false;
  int64_t count = 0;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + digits, count);
  if (error != std::errc() || count > 0xFFFF) return false;
  written = count;
  at += digits;
  return true;
}

support::FormatAlign align_of(char32_t c) {
  switch (c) {
    case U'<': return support::FormatAlign::Left;
    case U'^': return support::FormatAlign::Center;
    case U'>': return support::FormatAlign::Right;
    default: return support::FormatAlign::Default;
  }
}

// format_spec = [[fill] align] ["+" | "-"] ["#"] ["0"] [count] ["." (count | "*")] [type]
// The options of one hole (the text after its argument), or none for
// options this compiler cannot format: a type other than `?`, `x`, `X`,
// `o`, `b`, `e` and `E`.
std::optional<HoleOptions> spec_of(std::string_view inside) {
  HoleOptions hole;
  support::FormatSpec& spec = hole.spec;
  if (inside.empty()) return hole;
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
  // A `0` directly before the width (or alone) pads numbers with zeros;
  // `0$` is a width taken from the first argument.
  if (at + 1 >= options.size() || options[at + 1] != '$') spec.zero = take('0');
  count_at(options, at, spec.width, hole.width);
  if (take('.')) {
    if (take('*')) {
      hole.precision = AstNode(ast::Ignore{});
    } else if (!count_at(options, at, spec.precision, hole.precision)) {
      return std::nullopt;
    }
  }
  const std::string_view type = options.substr(at);
  static constexpr std::pair<std::string_view, support::FormatStyle> kStyles[] = {
      {"", support::FormatStyle::Display},     {"?", support::FormatStyle::Debug},
      {"x", support::FormatStyle::LowerHex},   {"X", support::FormatStyle::UpperHex},
      {"o", support::FormatStyle::Octal},      {"b", support::FormatStyle::Binary},
      {"e", support::FormatStyle::LowerExp},   {"E", support::FormatStyle::UpperExp},
  };
  for (const auto& [name, style] : kStyles) {
    if (type == name) {
      spec.style = style;
      return hole;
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
      std::optional<HoleOptions> options = spec_of(inside.substr(std::min(inside.size(), inside.find(':'))));
      std::optional<AstNode> argument = argument_named(name);
      if (!options || !argument) return fail(fmt::format("has an unsupported placeholder `{}`", hole));
      pieces.push_back({"", std::move(argument), options->spec, std::move(options->width),
                        std::move(options->precision)});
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
  if (name == "eprint") return expand_eprint(name, args, false);
  if (name == "eprintln") return expand_eprint(name, args, true);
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
  // The debug forms check too: a program is never run with its checks
  // left out.
  if (name == "assert" || name == "debug_assert") return expand_assert(args);
  if (name == "assert_eq" || name == "debug_assert_eq") return assert_eq_nodes(args);
  if (name == "assert_ne" || name == "debug_assert_ne") return assert_compare_nodes(name, kComparisons[1], args);
  for (const StopMacro& stop : kStopMacros) {
    if (name == stop.name) return stop_nodes(stop, args);
  }
  return std::nullopt;
}

}  // namespace kivo::frontend::macro_expand
