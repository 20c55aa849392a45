// REPL mode: each line of standard input becomes the body of its own `main`,
// compiled from nothing and run; its value is printed after the prompt: a
// number in decimal, text as text. The value is the line's trailing
// expression, else what a closing `let` binds when it is one of these, else 0.
// Needs: nothing carried between lines (a fresh resolver, table, context and
// code generator per line).
// Guarantees: a blank line or one the parser reads no item from gives only
// the next prompt; text the parser refuses prints its code (E1001, E1017),
// a macro that does not expand E3001 (or E3002), a statement where none may
// stand E1002, a failed type check E2001, a fault lowering finds its own
// code (E2009...) and a missing `main` E4001, and the REPL goes on; any
// other parser failure (E1001), an unreadable line or a JIT failure ends
// the run with its error. End of input ends it with success.
#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "driver/driver.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/modules/module_tree.hpp"
#include "frontend/parser/parse_session.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::driver {

namespace {

namespace ast = frontend::ast;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;

Outcome write_prompt() {
  if (std::fputs("> ", stdout) == EOF || std::fflush(stdout) != 0) return failure(Error::os(errno));
  return success();
}

// One line without its line feed; nullopt at end of input.
support::Result<std::optional<std::string>, Error> read_line() {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  errno = 0;
  const ssize_t length = ::getline(&buffer, &capacity, stdin);
  std::optional<std::string> line;
  if (length >= 0) line.emplace(buffer, std::size_t(length));
  std::free(buffer);
  if (length < 0) {
    if (std::ferror(stdin)) return failure(Error::os(errno != 0 ? errno : EIO));
    return std::optional<std::string>();
  }
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (!support::is_valid_utf8(*line)) return failure(Error::invalid_data("stream did not contain valid UTF-8"));
  return line;
}

// The line's value, which `main` returns: its trailing expression, else
// the name a closing `let` binds, else 0 for a line of statements alone.
// True when the value is what a closing `let` binds.
bool give_line_a_value(ast::Nodes& items) {
  auto* main = items.empty() ? nullptr : items.front().get_if<ast::FuncDef>();
  if (main == nullptr || main->name != "main") return false;
  // A line ending in `expr;` is a statement: it gives nothing of its own.
  if (main->ret_expr && main->ret_closed) {
    main->body.push_back(ast::AstNode(ast::ExprStmt{std::move(*main->ret_expr), true}));
    main->ret_expr.reset();
    main->ret_closed = false;
  }
  if (main->ret_expr) return false;
  const auto* let = main->body.empty() ? nullptr : main->body.back().get_if<ast::Let>();
  const auto* bound = let == nullptr ? nullptr : let->pattern->get_if<ast::Var>();
  if (bound != nullptr && bound->name != "_") {
    main->ret_expr = ast::AstNode(ast::Var{bound->name});
    return true;
  }
  main->ret_expr = ast::AstNode(ast::Lit{0});
  return false;
}

// A line expanded, registered in a resolver of its own and type-checked;
// none when expansion failed or a statement stands where none may (both
// printed).
struct CheckedLine {
  std::unique_ptr<Resolver> resolver;  // writes the specialization cache back when released
  bool typed = false;
};

std::optional<CheckedLine> check_line(const ast::Nodes& parsed) {
  CheckedLine line{std::make_unique<Resolver>()};
  auto expanded = line.resolver->expand_macros(parsed);
  if (!expanded) {
    const std::string& message = expanded.error();
    print_diagnostic(error_codes::diagnostic_from_code(frontend::macro_expand::expansion_error_code(message), message));
    return std::nullopt;
  }
  const ast::Nodes& items = *expanded;
  // Printed like a failed type check: the line is dropped, not the session.
  if (misplaced_statement_fault(items)) return std::nullopt;
  for (const ast::AstNode& item : items) line.resolver->register_(item);
  line.typed = line.resolver->typecheck(items);
  return line;
}

// One cycle after the prompt: the line wrapped into `main`, compiled and run.
// A value the check finds to be text, not a number, is compiled as the text
// it is and printed as such.
Outcome evaluate_line(std::string_view line) {
  const std::string source = fmt::format("fn main() -> i64 {{ {} }}", line);
  auto parsed = frontend::parser::top_level::parse_kivo(source);
  if (!parsed.ok()) {
    const std::string described = describe_parse_failure("<repl>", source, parsed.failure());
    // Text Rust reads otherwise ends the line, not the session.
    if (auto refusal = frontend::parser::refusal_of(parsed.failure())) {
      print_diagnostic(error_codes::diagnostic_from_code(refusal->code, "Parse error: " + described));
      return success();
    }
    // Any other failure (nesting past the parser's depth) ends the session.
    print_diagnostic(error_codes::diagnostic_from_code("E1001", "Parse error: " + described));
    return failure(Error::message("Parse failed"));
  }
  if (parsed.value().empty()) return success();
  ast::Nodes items = std::move(parsed).value();
  if (auto fault = frontend::modules::settle_body_items(items)) {
    print_diagnostic(error_codes::diagnostic_from_code(fault->code, fault->message));
    return success();
  }
  const bool bound = give_line_a_value(items);

  auto checked = check_line(items);
  if (!checked) return success();
  bool text = false;
  if (!checked->typed) {
    auto& main = items.front().as<ast::FuncDef>();
    main.ret = "&str";
    auto other = check_line(items);
    text = other && other->typed;
    if (!text && bound) {
      // A value the line cannot show (a float, a vector) is bound, not
      // refused: the line is then its statements alone.
      main.ret = "i64";
      main.ret_expr = ast::AstNode(ast::Lit{0});
      other = check_line(items);
    }
    if (!other || !other->typed) {
      (void)typecheck_failure(checked->resolver->typecheck_findings());
      return success();
    }
    checked = std::move(other);
  }
  FunctionTable functions = lower_functions(*checked->resolver, checked->resolver->registered_definitions());
  std::vector<Mir> mirs;
  for (auto& [name, mir] : functions) mirs.push_back(std::move(mir));
  // Printed like a failed type check: a misspelt name ends the line, not the session.
  if (lowering_faults(mirs)) return success();
  ProgramRun run{.module_name = "repl"};
  run.print_result = [text](int64_t value) {
    // A text value is the address of its characters, a NUL after them.
    const auto* characters = reinterpret_cast<const char*>(static_cast<uintptr_t>(value));
    const std::string shown = !text ? fmt::format("{}", value) : characters == nullptr ? "" : characters;
    std::fputs((shown + "\n").c_str(), stdout);
  };
  run.missing_main = [] {
    print_diagnostic(error_codes::diagnostic_from_code("E4001", "No main function in REPL"));
    return success();
  };
  return generate_and_run(std::move(mirs), run);
}

Outcome repl_loop() {
  // Standard input is the REPL's for as long as it runs.
  ::flockfile(stdin);
  struct Unlock {
    ~Unlock() { ::funlockfile(stdin); }
  } unlock;
  for (;;) {
    if (Outcome prompted = write_prompt(); !prompted) return prompted;
    auto line = read_line();
    if (!line) return failure(line.error());
    if (!line->has_value()) return success();
    const std::string_view trimmed = support::trim_white_space(**line);
    if (trimmed.empty()) continue;
    if (Outcome evaluated = evaluate_line(trimmed); !evaluated) return evaluated;
  }
}

}  // namespace

Outcome run_repl() {
  return run_compilation(repl_loop);
}

}  // namespace kivo::driver
