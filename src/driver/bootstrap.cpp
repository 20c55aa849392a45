// Bootstrap mode: every ".k" file under "kivo_src" becomes one program, run
// at once or (with -o) written out and linked.
// Needs: nothing; a missing "kivo_src" is a program without files.
// Guarantees: files are read in component-wise byte order; a file that
// cannot be read ends the run with its OS error; each file the parser fails
// on or stops in prints E1001, and any of them ends the run with "Parse
// failed" once all files are read. Failed constant evaluation or macro
// expansion is reported and passed over; a statement where none may stand
// (E1002) or a fault lowering finds prints its code and ends the run; a
// program without `main` ends with E4001 and status 1.
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "driver/bootstrap_kivo.hpp"
#include "driver/driver.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/resolver/resolver.hpp"
#include "runtime/host.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::driver {

namespace bootstrap_kivo {

namespace {

namespace fs = std::filesystem;

using DirectoryId = std::pair<dev_t, ino_t>;

std::optional<DirectoryId> directory_id(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return DirectoryId{info.st_dev, info.st_ino};
}

bool has_k_extension(const fs::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.compare(dot + 1, std::string::npos, "k") == 0;
}

Outcome walk(const fs::path& dir, std::vector<fs::path>& paths, std::set<DirectoryId>& entered) {
  std::error_code ec;
  fs::directory_iterator entries(dir, ec);
  if (ec) return failure(Error::os(ec.value(), dir.string()));
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    const fs::path path = dir / entries->path().filename();
    if (const auto id = directory_id(path)) {
      if (!entered.insert(*id).second) continue;
      if (Outcome inner = walk(path, paths, entered); !inner) return inner;
    } else if (has_k_extension(path)) {
      paths.push_back(path);
    }
  }
  if (ec) return failure(Error::os(ec.value(), dir.string()));
  return success();
}

}  // namespace

Outcome collect(const fs::path& dir, std::vector<fs::path>& paths) {
  const auto id = directory_id(dir);
  if (!id) return success();
  std::set<DirectoryId> entered{*id};
  return walk(dir, paths, entered);
}

void sort_by_components(std::vector<fs::path>& paths) {
  std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const fs::path& x, const fs::path& y) {
                                          return std::string_view(x.native()) < std::string_view(y.native());
                                        });
  });
}

}  // namespace bootstrap_kivo

namespace {

namespace ast = frontend::ast;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;

constexpr const char* kSourceDir = "kivo_src";

void trace(const std::string& line) {
  std::fflush(stdout);
  std::fputs((line + "\n").c_str(), stderr);
}

// The items of every file, functions kept apart from the other items.
struct Gathered {
  ast::Nodes functions;
  ast::Nodes others;
};

// Reads and parses every file. Parse problems are printed per file and fail
// the whole gathering only after the last file.
support::Result<Gathered, Error> gather(const std::vector<std::filesystem::path>& paths) {
  Gathered gathered;
  bool parse_failed = false;
  for (const auto& path : paths) {
    auto text = read_source_file(path.string());  // Os / Io error on failure
    if (!text) return failure(text.error());
    auto parsed = read_program(path.string(), *text);
    if (!parsed) {
      const ParseProblem& problem = parsed.error();
      const std::string where = problem.parser_failed ? fmt::format(" in {}", path.string()) : "";
      print_diagnostic(error_codes::diagnostic_from_code("E1001", "Parse error" + where + ": " + problem.text));
      parse_failed = true;
      continue;
    }
    for (ast::AstNode& item : parsed.value()) {
      (item.get_if<ast::FuncDef>() != nullptr ? gathered.functions : gathered.others).push_back(std::move(item));
    }
  }
  if (parse_failed) return failure(Error::message("Parse failed"));
  return gathered;
}

// The evaluated items without `comptime` functions, or the items unchanged.
ast::Nodes evaluate(const ast::Nodes& items) {
  auto evaluated = middle::ctfe::evaluate_constants(items);
  if (!evaluated) {
    trace("CTFE: " + evaluated.error().to_string());
    return items;
  }
  return without_comptime_functions(std::move(evaluated.value()));
}

ast::Nodes expand(Resolver& resolver, const ast::Nodes& evaluated) {
  auto expanded = resolver.expand_macros(evaluated);
  if (!expanded) {
    trace("Macro: " + expanded.error());
    return evaluated;
  }
  return std::move(expanded).value();
}

Outcome compile_bootstrap(const std::optional<std::string>& output_name) {
  std::vector<std::filesystem::path> paths;
  if (Outcome collected = bootstrap_kivo::collect(kSourceDir, paths); !collected) return collected;
  bootstrap_kivo::sort_by_components(paths);
  trace(fmt::format("Bootstrap: {} files", paths.size()));
  auto gathered = gather(paths);  // E1001 per file, then "Parse failed"
  if (!gathered) return failure(gathered.error());
  trace(fmt::format("Parsed: {} funcs + {} items", gathered->functions.size(), gathered->others.size()));

  // Every other item of every file comes before the first function.
  ast::Nodes items = std::move(gathered->others);
  for (ast::AstNode& def : gathered->functions) items.push_back(std::move(def));
  middle::ctfe::EvaluationBudgetScope ctfe_budget;  // one for every constant of this compile
  const ast::Nodes evaluated = evaluate(items);  // "CTFE: ..." on failure

  Resolver resolver;  // loads the specialization cache; writes it back last
  const ast::Nodes expanded = expand(resolver, evaluated);  // "Macro: ..." on failure
  if (auto fault = misplaced_statement_fault(expanded)) return failure(std::move(*fault));  // E1002
  for (const ast::AstNode& item : expanded) resolver.register_(item);
  (void)resolver.typecheck(expanded);
  std::vector<Mir> mirs;
  for (const ast::AstNode* def : resolver.registered_definitions()) {
    if (def->get_if<ast::FuncDef>() != nullptr) mirs.push_back(resolver.lower_to_mir(*def));
  }
  trace(fmt::format("Lowered {} functions to MIR", mirs.size()));
  if (std::optional<Error> fault = lowering_faults(mirs)) return failure(std::move(*fault));  // E2009 and the like
  ProgramRun run{.module_name = "kivo_bootstrap", .output_name = output_name, .bootstrap_link = true};
  run.print_result = runtime::print_result_line;
  run.missing_main = [] {
    const std::string message = "No main function in bootstrap binary";
    print_diagnostic(error_codes::diagnostic_from_code("E4001", message));
    return Outcome(failure(Error::message(message)));
  };
  return generate_and_run(std::move(mirs), run);
}

}  // namespace

Outcome run_bootstrap(const std::optional<std::string>& output_name) {
  return run_compilation([&] { return compile_bootstrap(output_name); });
}

}  // namespace kivo::driver
