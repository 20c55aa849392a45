// The standard streams as a Rust program uses them. Reading: `io::stdin()`
// (or a variable holding it, or its `lock()`) with `read_line(&mut s)`,
// `read_to_string(&mut s)` and `lines()`, and `io::read_to_string(stdin)`,
// each written as a call of the runtime's own readers; what the readers
// give back is wrapped in `Ok`, as the std functions' results are. A read
// that fails stops the program with the reason, so no `Err` is ever given.
// Writing: `write!`/`writeln!` into `io::stdout()` or `io::stderr()` (or a
// variable holding one, its `lock()`, or a `BufWriter`/`LineWriter` over
// it) is `print!`/`eprint!` and `Ok(())`; `flush()` of such a handle
// flushes standard output. Any other use of a handle is left as written,
// which the compile refuses as a function nothing defines.
// `lines()` reads a line each time the program asks for the next one, so
// what it leaves unread stays for the reads after it; only an adapter of
// it kept in a variable (`let mut it = stdin.lines().map(..)`) reads all
// the input at once, as the iterator methods take those over vectors only.
#include "frontend/stdin_reads.hpp"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "frontend/ast/children.hpp"
#include "frontend/parser/top_level.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::frontend {

namespace {

constexpr std::string_view kLine = "kivo_stdin_line";
constexpr std::string_view kRest = "kivo_stdin_rest";
constexpr std::string_view kRead = "__stdin_read";
constexpr std::string_view kLines = "__StdinLines";

// The iterator `lines()` gives: the line without its "\n" or "\r\n",
// ending where the input does.
constexpr std::string_view kLinesItems = R"kivo(
struct __StdinLines { taken: i64 }
impl Iterator for __StdinLines {
    type Item = Result<String, String>;
    fn next(&mut self) -> Option<Result<String, String>> {
        let mut line: String = kivo_stdin_line();
        if line.is_empty() {
            return None;
        }
        self.taken += 1;
        if line.ends_with('\n') {
            line.pop();
            if line.ends_with('\r') {
                line.pop();
            }
        }
        Some(Ok(line))
    }
}
)kivo";

ast::AstNode call(std::string_view name, ast::Nodes args) {
  return ast::Call{std::nullopt, std::string(name), std::move(args), {}};
}

ast::AstNode method(ast::AstNode receiver, std::string_view name, ast::Nodes args) {
  return ast::Call{ast::NodeBox(std::move(receiver)), std::string(name), std::move(args), {}};
}

ast::AstNode ok(ast::AstNode value) { return call("Ok", {std::move(value)}); }

// All that is left of the input, as a String: `{ let r: String = rest(); r }`.
ast::AstNode typed_rest() {
  ast::Nodes body;
  body.push_back(ast::Let{false, ast::Var{std::string(kRead)}, std::string("String"), call(kRest, {})});
  body.push_back(ast::Var{std::string(kRead)});
  return ast::Block{std::move(body)};
}

// `read_line(&mut s)` and `read_to_string(&mut s)`: what `reader` gives,
// appended to `s`, and its length in bytes:
// `Ok({ let r: String = reader(); s.push_str(&r); r.len() })`.
ast::AstNode append_read(std::string_view reader, const ast::AstNode& into) {
  const auto* borrow = into.get_if<ast::UnaryOp>();
  const ast::AstNode& target = borrow && borrow->op == "&mut" ? *borrow->expr : into;
  ast::Nodes body;
  body.push_back(ast::Let{false, ast::Var{std::string(kRead)}, std::string("String"), call(reader, {})});
  body.push_back(ast::ExprStmt{method(target, "push_str", {ast::UnaryOp{"&", ast::Var{std::string(kRead)}}})});
  body.push_back(method(ast::Var{std::string(kRead)}, "len", {}));
  return ok(ast::Block{std::move(body)});
}

// `{ what; Ok(()) }`
ast::AstNode then_ok(ast::AstNode what) {
  ast::Nodes body;
  body.push_back(ast::ExprStmt{std::move(what)});
  body.push_back(ok(ast::Tuple{}));
  return ast::Block{std::move(body)};
}

enum class Stream { None, In, Out, Err };

bool is_io_path(const ast::Strings& path) { return !path.empty() && path.back() == "io"; }

class StdinReads {
 public:
  explicit StdinReads(std::set<std::string> program_functions) : program_functions_(std::move(program_functions)) {}

  void visit(ast::AstNode& node) {
    if (auto* let = node.get_if<ast::Let>(); let && let->expr.has_value()) {
      // `let stdin = io::stdin();`, `let mut out = io::stdout().lock();`
      const Stream held = stream_of(*let->expr);
      const auto* var = let->pattern->get_if<ast::Var>();
      if (held != Stream::None && var) {
        handles_.insert_or_assign(var->name, held);
        *let->expr = ast::Lit{0};
        return;
      }
      if (const ast::AstNode* lines = kept_adapter_of_lines(*let->expr)) read_whole_.insert(lines);
    }
    if (auto rewritten = read(node)) node = std::move(*rewritten);
    if (auto rewritten = write(node)) node = std::move(*rewritten);
    // A chain of thousands of `||` terms nests as deep: the walk goes on on
    // a fresh stack when this one runs low.
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) {
                                     if (support::stack_is_low()) {
                                       support::run_on_fresh_stack([&] { visit(child); });
                                     } else {
                                       visit(child);
                                     }
                                   },
                                   {}});
  }

  // Whether a `lines()` became the line-by-line iterator, which the
  // program then needs.
  bool reads_lines() const { return reads_lines_; }

 private:
  std::set<std::string> program_functions_;
  std::map<std::string, Stream> handles_;

  std::set<const ast::AstNode*> read_whole_;
  bool reads_lines_ = false;

  bool is_stdin(const ast::AstNode& node) const { return stream_of(node) == Stream::In; }

  bool is_stdin_lines(const ast::AstNode& node) const {
    const auto* c = node.get_if<ast::Call>();
    return c && c->receiver && c->method == "lines" && c->args.empty() && is_stdin(**c->receiver);
  }

  // The `lines()` call under the adapters of `value`, when `value` is
  // adapters of it and nothing that consumes them.
  const ast::AstNode* kept_adapter_of_lines(const ast::AstNode& value) const {
    static const std::set<std::string_view> kAdapters = {
        "map",        "filter",     "filter_map", "enumerate", "skip",    "take",     "step_by",
        "peekable",   "chain",      "rev",        "zip",       "skip_while", "take_while", "map_while",
        "flat_map",   "flatten",    "inspect",    "fuse",      "by_ref",  "scan"};
    const ast::AstNode* node = &value;
    bool adapted = false;
    while (const auto* c = node->get_if<ast::Call>()) {
      if (is_stdin_lines(*node)) return adapted ? node : nullptr;
      if (!c->receiver || !kAdapters.contains(c->method)) return nullptr;
      adapted = true;
      node = &**c->receiver;
    }
    return nullptr;
  }

  // Which standard stream `node` is a handle of, if any.
  Stream stream_of(const ast::AstNode& node) const {
    auto named = [](std::string_view name) {
      return name == "stdin" ? Stream::In : name == "stdout" ? Stream::Out : name == "stderr" ? Stream::Err : Stream::None;
    };
    if (const auto* path = node.get_if<ast::PathCall>()) {
      if (path->args.empty() && is_io_path(path->path)) return named(path->method);
      // `BufWriter::new(io::stdout())`, `io::LineWriter::new(..)`
      const bool writer = !path->path.empty() && (path->path.back() == "BufWriter" || path->path.back() == "LineWriter");
      if (writer && path->method == "new" && path->args.size() == 1) {
        const Stream over = stream_of(path->args[0]);
        return over == Stream::In ? Stream::None : over;
      }
      return Stream::None;
    }
    if (const auto* var = node.get_if<ast::Var>()) {
      auto held = handles_.find(var->name);
      return held == handles_.end() ? Stream::None : held->second;
    }
    const auto* c = node.get_if<ast::Call>();
    if (!c || !c->args.empty()) return Stream::None;
    if (!c->receiver) return program_functions_.contains(c->method) ? Stream::None : named(c->method);
    return c->method == "lock" ? stream_of(**c->receiver) : Stream::None;
  }

  std::optional<ast::AstNode> write(const ast::AstNode& node) const {
    if (const auto* macro = node.get_if<ast::MacroCall>();
        macro && (macro->name == "write" || macro->name == "writeln") && !macro->args.empty()) {
      const Stream to = stream_of(macro->args.front());
      if (to != Stream::Out && to != Stream::Err) return std::nullopt;
      std::string name = to == Stream::Out ? "print" : "eprint";
      if (macro->name == "writeln") name += "ln";
      return then_ok(ast::MacroCall{std::move(name), ast::Nodes(macro->args.begin() + 1, macro->args.end())});
    }
    const auto* c = node.get_if<ast::Call>();
    if (c && c->receiver && c->method == "flush" && c->args.empty()) {
      const Stream of = stream_of(**c->receiver);
      if (of == Stream::Out || of == Stream::Err) return then_ok(call("flush", {}));
    }
    return std::nullopt;
  }

  std::optional<ast::AstNode> read(const ast::AstNode& node) {
    if (const auto* path = node.get_if<ast::PathCall>()) {
      const bool std_io = is_io_path(path->path);
      if (std_io && path->method == "read_to_string" && path->args.size() == 1 && is_stdin(path->args[0]))
        return ok(typed_rest());
      return std::nullopt;
    }
    const auto* c = node.get_if<ast::Call>();
    if (!c || !c->receiver || !is_stdin(**c->receiver)) return std::nullopt;
    if (c->method == "read_line" && c->args.size() == 1) return append_read(kLine, c->args[0]);
    if (c->method == "read_to_string" && c->args.size() == 1) return append_read(kRest, c->args[0]);
    if (c->method == "lines" && c->args.empty()) {
      if (read_whole_.contains(&node)) {
        // Each line as its own String, in an `Ok` as `io::Lines` gives it.
        const std::string line = "__stdin_line";
        ast::AstNode body = ok(method(ast::Var{line}, "to_string", {}));
        ast::AstNode each = ast::Closure{{line}, ast::NodeBox(std::move(body)), false};
        return method(method(typed_rest(), "lines", {}), "map", {std::move(each)});
      }
      reads_lines_ = true;
      ast::StructLit made{std::string(kLines), {}};
      made.fields.emplace_back("taken", ast::Lit{0});
      return made;
    }
    return std::nullopt;
  }
};

}  // namespace

void rewrite_stdin_reads(ast::Nodes& items) {
  std::set<std::string> program_functions;
  for (const ast::AstNode& item : items) {
    if (const auto* f = item.get_if<ast::FuncDef>()) program_functions.insert(f->name);
  }
  StdinReads reads(std::move(program_functions));
  for (ast::AstNode& item : items) reads.visit(item);
  if (!reads.reads_lines()) return;
  auto parsed = parser::top_level::parse_kivo(kLinesItems);
  if (!parsed) {
    std::fputs("internal error: the iterator of stdin's lines() does not parse\n", stderr);
    std::abort();
  }
  for (ast::AstNode& item : parsed.value()) items.push_back(std::move(item));
}

}  // namespace kivo::frontend
