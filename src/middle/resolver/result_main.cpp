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
      "            eprintln!(\"Error: {{:?}}\", e);\n"
      "            1\n"
      "        }}\n"
      "    }}\n"
      "}}\n",
      ast::kResultMain);
  auto parsed = frontend::parser::top_level::parse_kivo(text);
  if (!parsed || parsed.value().size() != 1 || !parsed.value().front().is<ast::FuncDef>()) return items;
  main->name = std::string(ast::kResultMain);
  items.push_back(std::move(parsed.value().front()));
  return items;
}

}  // namespace kivo::middle::resolver
