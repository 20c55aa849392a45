// `fn main() -> Result<(), E>` ends a program as Rust's does: `Ok(())` with
// status 0, `Err(e)` with "Error: {e:?}" on standard error and status 1.
// Needs: the program's top-level items before expansion.
// Guarantees: a top-level `main` without parameters whose declared result
// is a `Result` (`Result<..>`, `std::result::Result<..>`, `io::Result<..>`)
// is renamed `ast::kResultMain` and a `main` returning i64 is added that calls
// it and gives 0 or 1, so the JIT's `Result:` line, a linked program's exit
// status and a WebAssembly run all see that number. Every other item list
// is returned as it was.
#include <string_view>

#include <fmt/format.h>

#include "frontend/parser/top_level.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

bool is_result_type(std::string_view text) {
  text = support::trim_white_space(text);
  for (std::string_view prefix : {"::", "std::", "core::"}) {
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  }
  for (std::string_view prefix : {"result::", "io::", "fmt::"}) {
    if (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  }
  return text.starts_with("Result<") || text == "Result";
}

// The error type of a `Result<T, E>` text, trimmed; empty when there is no
// second type argument.
std::string_view error_type(std::string_view result) {
  result = support::trim_white_space(result);
  if (!result.ends_with('>')) return {};
  int depth = 0;
  for (size_t k = result.size() - 1; k > 0; --k) {
    const char c = result[k - 1];
    if (c == '>') ++depth;
    if (c == '<' || c == '(' || c == '[') --depth;
    if (c == ')' || c == ']') ++depth;
    if (c == ',' && depth == 0) return support::trim_white_space(result.substr(k, result.size() - 1 - k));
  }
  return {};
}

bool declares_type(const ast::Nodes& items, std::string_view name) {
  for (const ast::AstNode& item : items) {
    if (const auto* s = item.get_if<ast::StructDef>(); s && s->name == name) return true;
    if (const auto* e = item.get_if<ast::EnumDef>(); e && e->name == name) return true;
  }
  return false;
}

// How `Err(e)` is written out. A parse error is held as its message, so
// its `Debug` form (`ParseIntError { kind: InvalidDigit }`) is read back
// from the message.
std::string error_line(const ast::Nodes& items, std::string_view error) {
  for (std::string_view parse_error : {"ParseIntError", "ParseFloatError"}) {
    const bool named = error == parse_error ||
                       (error.ends_with(parse_error) && error.substr(0, error.size() - parse_error.size()).ends_with("::"));
    if (!named || declares_type(items, parse_error)) continue;
    const bool integer = parse_error == "ParseIntError";
    return fmt::format(
        "let kind = if e == \"{}\" {{ \"Empty\" }} "
        "else if e == \"number too large to fit in target type\" {{ \"PosOverflow\" }} "
        "else if e == \"number too small to fit in target type\" {{ \"NegOverflow\" }} "
        "else {{ \"{}\" }};\n"
        "            eprintln!(\"Error: {} {{{{ kind: {{}} }}}}\", kind);",
        integer ? "cannot parse integer from empty string" : "cannot parse float from empty string",
        integer ? "InvalidDigit" : "Invalid", parse_error);
  }
  return "eprintln!(\"Error: {:?}\", e);";
}

}  // namespace

ast::Nodes with_result_main(ast::Nodes items) {
  ast::FuncDef* main = nullptr;
  for (ast::AstNode& item : items) {
    auto* def = item.get_if<ast::FuncDef>();
    if (def != nullptr && def->name == "main") main = def;  // the last one is the program's
  }
  if (main == nullptr || !main->params.empty() || !main->generics.empty() || !is_result_type(main->ret)) return items;
  const std::string text = fmt::format(
      "fn main() -> i64 {{\n"
      "    match {}() {{\n"
      "        Ok(_) => 0,\n"
      "        Err(e) => {{\n"
      "            {}\n"
      "            1\n"
      "        }}\n"
      "    }}\n"
      "}}\n",
      ast::kResultMain, error_line(items, error_type(main->ret)));
  auto parsed = frontend::parser::top_level::parse_kivo(text);
  if (!parsed || parsed.value().size() != 1 || !parsed.value().front().is<ast::FuncDef>()) return items;
  main->name = std::string(ast::kResultMain);
  items.push_back(std::move(parsed.value().front()));
  return items;
}

}  // namespace kivo::middle::resolver
