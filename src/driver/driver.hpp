// The kivoc driver: starts the runtime, picks one of five modes from the
// command line (explain, REPL, bootstrap, self-host, input file) and runs it.
// Each mode lives in its own file and returns the driver outcome; the process
// entry turns an error value into "Error: {debug text}" and status 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "frontend/ast/ast.hpp"
#include "support/result.hpp"

namespace kivo::backend::codegen {
class LLVMCodegen;
}

namespace kivo::frontend::parser {
struct ParseFailure;
}

namespace kivo::driver {

// The classes of operating-system failure that the driver names.
enum class IoErrorKind { NotFound, PermissionDenied, IsADirectory, NotADirectory, InvalidData, Other };

// Why a driver run failed.
class Error {
 public:
  enum class Kind {
    Message,  // a plain message, e.g. "Parse failed"
    Os,       // a failed system call, with its errno
    Io,       // an I/O failure without an errno (text that is not UTF-8)
    Lookup,   // a symbol missing from a finished program
  };

  static Error message(std::string text);
  // `errno_value` from a failed call; `path` names the file involved, if any.
  static Error os(int errno_value, std::optional<std::string> path = std::nullopt);
  static Error invalid_data(std::string text, std::optional<std::string> path = std::nullopt);
  // A file whose bytes are not UTF-8 text.
  static Error invalid_utf8(std::string path);
  static Error lookup(std::string symbol);

  Kind kind() const { return kind_; }
  IoErrorKind io_kind() const { return io_kind_; }
  int os_code() const { return code_; }
  // The message, the symbol of a lookup, or the system's text of an Os error.
  const std::string& text() const { return text_; }
  const std::optional<std::string>& path() const { return path_; }

  // What the process prints after "Error: ":
  //   "Parse failed"
  //   Os { code: 2, kind: NotFound, message: "No such file or directory", path: "x.k" }
  //   Io { kind: InvalidData, message: "file is not valid UTF-8", path: "x.k" }
  //   SymbolNotFound { name: "main" }
  std::string debug_text() const;

 private:
  Kind kind_ = Kind::Message;
  IoErrorKind io_kind_ = IoErrorKind::Other;
  int code_ = 0;
  std::string text_;
  std::optional<std::string> path_;
};

using Outcome = support::Result<std::monostate, Error>;
inline Outcome success() { return std::monostate{}; }
inline support::Failure<Error> failure(Error error) { return {std::move(error)}; }

// The options that mode selection hands to the mode it picks.
struct Options {
  std::optional<std::string> output_name;  // write an object and link instead of running
  std::string target = "native";
  std::optional<std::string> input_path;
};

enum class Mode { ExplainOne, ExplainAll, Repl, Bootstrap, SelfHost, InputFile };

struct ModeChoice {
  Mode mode = Mode::SelfHost;
  std::string explain_code;  // ExplainOne only
  Options options;
};

// Picks the mode from the whole argument list (index 0 is the program name).
// Pure: reads nothing but `args`.
ModeChoice select_mode(const std::vector<std::string>& args);

// Runs kivoc over the process arguments.
Outcome main(int argc, char** argv);

// --- modes (one file each) ---------------------------------------------------

// What the explain mode writes to standard output and standard error.
struct ExplainText {
  std::string out;
  std::string err;
};
// One code's explanation when `code` is given, else the listing of all codes.
ExplainText explain(const std::optional<std::string>& code);
Outcome run_explain(const std::optional<std::string>& code);

Outcome run_repl();
Outcome run_bootstrap(const std::optional<std::string>& output_name);
Outcome run_selfhost(const std::string& target);
Outcome run_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                       const std::string& target);

// --- object output and linking (link.cpp) ------------------------------------

// Writes the generated module as "{output_name}.o" and links it in the working
// directory: with gcc and the first runtime object present ("kivo_runtime_c.o",
// "kivo_runtime.o", "runtime_lib/target/release/kivo_runtime.lib",
// "libkivo.a") for the host, with wasm-ld and "kivo_runtime_c_wasm.o" into
// "{output_name}.wasm" when `target` is "wasm32-wasi" or "wasm32". Prints
// "Compiled to {}" with the file made.
// A call of `symbol`, which neither the program nor a runtime defines: a
// construct lowering passed on without knowing it. Prints E2006 naming it.
Error refuse_undefined_callee(const std::string& symbol);
// A refusal from code generation: printed with the code its message's form
// carries (an undefined function by its source path), E4002 when it names
// no kind of fault.
Error refuse_generated(const std::string& message);
Outcome write_and_link(backend::codegen::LLVMCodegen& codegen, const std::string& output_name,
                       const std::string& target);
// The bootstrap mode's link: always for the host, with "kivo_runtime_c.o" only.
Outcome write_and_link_bootstrap(backend::codegen::LLVMCodegen& codegen, const std::string& output_name);

// "wasm32-wasi" and "wasm32" link a WebAssembly module; any other target a
// native program.
bool is_wasm_target(const std::string& target);
// The files write_and_link makes: the object, then the program or module.
std::vector<std::string> output_files(const std::string& output_name, const std::string& target);

// --- helpers shared by the modes --------------------------------------------

// The whole file as UTF-8 text, byte for byte (nothing stripped); a pipe or
// character device (/dev/stdin, a process substitution) is read to its end.
// Fails with the Os error of the failing call (EISDIR for a directory),
// invalid_data for another kind of file (a block device) or one over
// kMaxSourceBytes (refused before it is read whole, or as soon as a stream
// passes it), or invalid_utf8 for bytes that are not text.
support::Result<std::string, Error> read_source_file(const std::string& path);
inline constexpr std::size_t kMaxSourceBytes = 64ull * 1024 * 1024;

// Writes a diagnostic the way the modes show them: rendered without source
// text, then one more line feed, on standard error.
void print_diagnostic(const diagnostics::Diagnostic& diagnostic);
// One "note: ..." line per finding of a failed type check.
void print_typecheck_findings(const std::vector<std::string>& findings);
// A failed type check as every mode shows it: E2001, then its findings;
// gives the error that ends the compile.
Error typecheck_failure(const std::vector<std::string>& findings);

// `text` without its leading U+FEFF characters, however many; later ones stay.
std::string_view strip_leading_boms(std::string_view text);

// Why a whole source text could not be read.
struct ParseProblem {
  // "Failure(Error { input: \"((((\", code: TooDeep }) at t.k:1:1001" for a
  // parser failure, "unread text at t.k:2:12: \"{\"" for text no rule read:
  // the input quoted as a short excerpt, never the rest of the text.
  std::string text;
  // The code a report gives it: E1001, or the code of text the parser
  // refused (E1017 for a character literal of several characters).
  std::string code = "E1001";
  bool parser_failed = false;  // else: items were read, text is left over
  bool refused = false;        // the parser refused text: `text` says why
  size_t offset = 0;           // where the problem lies in the text
  // Left over text only: where it starts, which may lie before `offset`
  // (the token the parser could not read inside it).
  size_t unread_from = 0;
};

// A parser failure as "Failure(Error { input: EXCERPT, code: KIND }) at
// PATH:LINE:COLUMN", refused text as its message and place; `offset`, when
// given, receives where it lies in `text`.
std::string describe_parse_failure(std::string_view path, std::string_view text,
                                   const frontend::parser::ParseFailure& failed, size_t* offset = nullptr);

// Parses a whole source text (`path` names it in messages).
support::Result<frontend::ast::Nodes, ParseProblem> read_program(std::string_view path, std::string_view text);

// read_program for the input-file mode: a problem prints E1001 (or the
// code of refused text) and fails with "Parse failed".
support::Result<frontend::ast::Nodes, Error> parse_source(std::string_view path, std::string_view text);

// "unread text at {path}:{line}:{column}: {excerpt}" when `rest` (a suffix of
// `text`) holds more than blanks; the column counts characters. The place is
// the furthest offset where the parser failed when that lies past `rest`:
// the token it could not read, not the start of the item holding it.
std::optional<std::string> find_unread_text(std::string_view path, std::string_view text, std::string_view rest,
                                            std::optional<size_t> furthest_failure = std::nullopt);

}  // namespace kivo::driver
