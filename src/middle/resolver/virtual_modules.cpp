// Modules that exist only inside the compiler: the standard module that every
// use of std alone (or of a two-segment std path) loads, and the modules of
// the compiler's own programming interface, named by "kivo_virtual/" paths.
// Their items are public declarations without bodies, built here rather than
// parsed; they are stored and served like file modules, without trace lines.
#include <string>
#include <utility>
#include <vector>

#include "middle/resolver/module_resolver.hpp"

namespace kivo::middle::resolver {

namespace {

namespace ast = frontend::ast;

// Key of the standard module in the loader's table: no file path looks like
// it, so the module is one per loader whichever stub path asked for it.
constexpr const char* kStdKey = "std_virtual/std";

// Parameter and result types stay source text, with "()" for no result; nothing is parsed here.
ast::AstNode function(std::string name, ast::Params params, std::string ret, std::string doc) {
  ast::FuncDef def;
  def.name = std::move(name);
  def.params = std::move(params);
  def.ret = std::move(ret);
  def.doc = std::move(doc);
  def.pub_ = true;
  return def;
}

// The field list is left untouched, so a stub tells no more than the struct's name, doc and type
// parameters.
ast::AstNode structure(std::string name, std::string doc, ast::Generics generics = {}) {
  ast::StructDef def;
  def.name = std::move(name);
  def.generics = std::move(generics);
  def.doc = std::move(doc);
  def.pub_ = true;
  return def;
}

// Each variant gets an empty field list. If such an enum is registered through a `use`,
// `variant_constructors` therefore gives it constructors without parameters, such as
// "AstNode::Lit".
ast::AstNode enumeration(std::string name, const std::vector<std::string>& variants, std::string doc) {
  ast::EnumDef def;
  def.name = std::move(name);
  for (const std::string& v : variants) def.variants.emplace_back(v, ast::Strings{});
  def.doc = std::move(doc);
  def.pub_ = true;
  return def;
}

// `items` is a plain function pointer, so the lambdas in the table must capture nothing. Each call
// builds a fresh list that the caller owns.
struct VirtualModule {
  std::vector<std::string> pieces;  // the module path, "kivo" first
  ast::Nodes (*items)();
};

// Each path may stand here only once: the lookup does not stop at the first match, so a second row
// with the same pieces would replace the items but leave the first row's public names in place.
// Items must be functions, structs or enums, the kinds `item_name` can read.
const VirtualModule kVirtualModules[] = {
    {{"kivo", "frontend", "ast"},
     [] {
       return ast::Nodes{enumeration("AstNode",
                                     {"Program", "FuncDef", "Call", "Lit", "Var", "BinaryOp", "If", "Return", "Let",
                                      "Match", "StructDef", "EnumDef", "ImplBlock", "Use", "ModDef", "Unit"},
                                     "Abstract Syntax Tree node for Kivo language")};
     }},
    {{"kivo", "frontend", "parser", "top_level"},
     [] {
       return ast::Nodes{function("parse_kivo", {{"input", "&str"}}, "Result<(&str, Vec<AstNode>), &'static str>",
                                  "Parse Kivo source code")};
     }},
    {{"kivo", "middle", "mir", "mir"},
     [] { return ast::Nodes{structure("Mir", "Mid-level Intermediate Representation")}; }},
    {{"kivo", "middle", "resolver", "resolver"},
     [] { return ast::Nodes{structure("Resolver", "Semantic analysis and monomorphization engine")}; }},
    {{"kivo", "middle", "specialization"},
     [] {
       return ast::Nodes{
           function("is_cache_safe", {{"type_name", "&str"}}, "bool", "Check if a type is cache-safe for specialization"),
           function("lookup_specialization", {{"key", "&str"}}, "Option<String>",
                    "Look up a specialization in the cache"),
           function("record_specialization", {{"key", "&str"}, {"value", "&str"}}, "()",
                    "Record a specialization in the cache"),
       };
     }},
    {{"kivo", "backend", "codegen", "codegen"},
     [] { return ast::Nodes{structure("LLVMCodegen", "LLVM-based code generator")}; }},
    {{"kivo", "runtime", "actor", "channel"},
     [] {
       return ast::Nodes{structure("Channel", "Actor communication channel", {ast::GenericParam::Type{"T", {}}})};
     }},
    {{"kivo", "runtime", "actor", "scheduler"},
     [] { return ast::Nodes{structure("Scheduler", "Actor scheduler")}; }},
};

// Keeps empty pieces and gives at least one: "a//b" at "/" becomes "a", "", "b", and an empty text
// becomes one empty piece. The separator must not be empty, or `start` would never advance.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

// Whatever is neither a function nor a struct is read as an enum, so a new kind of virtual item
// needs a branch here first. The reference points into `item` and lives no longer than it does.
const std::string& item_name(const ast::AstNode& item) {
  if (const auto* f = item.get_if<ast::FuncDef>()) return f->name;
  if (const auto* s = item.get_if<ast::StructDef>()) return s->name;
  return item.as<ast::EnumDef>().name;
}

}  // namespace

// Built on the first request and served from the table afterwards, so later calls skip the
// construction below.
const Module* ModuleResolver::builtin_std_module() {
  if (auto it = modules.find(kStdKey); it != modules.end()) return &it->second;
  Module std_module;
  std_module.name = "std";
  // The path is only recorded; no file is opened here.
  std_module.path = std::filesystem::path("build/stubs") / "std.k";
  std_module.items = {
      function("malloc", {{"size", "i64"}}, "i64", "Allocate memory"),
      function("free", {{"ptr", "i64"}}, "()", "Free memory"),
      function("print", {{"msg", "i64"}}, "()", "Print message"),
      function("println", {{"msg", "i64"}}, "()", "Print message with newline"),
      function("args", {}, "i64", "Get command line arguments"),
  };
  // Runs after the list is filled, so that each declaration can also be found by name. Of two with
  // one name, the later would win.
  for (const ast::AstNode& item : std_module.items) std_module.public_items.insert_or_assign(item_name(item), item);
  return &modules.emplace(kStdKey, std::move(std_module)).first->second;
}

// For "kivo_virtual/kivo::middle::mir::mir" the second part splits into kivo, middle, mir, mir,
// which matches the row holding `Mir`. The first part is not compared, and anything after a second
// "/" plays no role in the lookup, though it stays part of the table key.
support::Result<const Module*> ModuleResolver::load_virtual_module(const std::string& path) {
  const std::vector<std::string> parts = split(path, "/");
  // A path without "/" yields one part and fails here. "kivo_virtual/" passes with an empty module
  // text.
  if (parts.size() < 2) return support::fail("Invalid virtual module path");
  const std::string& module_text = parts[1];
  Module module;
  module.name = module_text;
  module.path = path;
  const std::vector<std::string> pieces = split(module_text, "::");
  for (const VirtualModule& known : kVirtualModules) {
    // The whole list of pieces must be equal; a prefix is not enough. When no row matches, the
    // module keeps its name and path but has no items, and the call still succeeds.
    if (known.pieces != pieces) continue;
    module.items = known.items();
    for (const ast::AstNode& item : module.items) module.public_items.insert_or_assign(item_name(item), item);
  }
  // `emplace` does not overwrite: if the path is in the table already, the stored module stays and
  // is returned, and the one just built is dropped.
  return &modules.emplace(path, std::move(module)).first->second;
}

}  // namespace kivo::middle::resolver
