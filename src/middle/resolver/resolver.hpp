// The resolver: the semantic context of one compilation. The driver creates
// one per program, lets it expand macros, registers the program's items in
// its tables, type-checks them, lowers the registered functions to MIR and
// builds the generic instances the program calls. Everything later stages
// look up by name (signatures, definitions, constants, impl bodies, finished
// instances) lives here. Each table owns copies of what it holds, only grows
// or has rows replaced, and hands its contents out in registration order.
//
// The resolver belongs to the thread that runs the compilation. The only
// shared state it touches is the process-wide specialization cache, which it
// loads from ".kivo_specialization_cache.json" in the working directory when
// created and writes back there when destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/macro_expand.hpp"
#include "frontend/borrow.hpp"
#include "middle/ctfe/value.hpp"
#include "middle/mir/mir.hpp"
#include "middle/resolver/module_resolver.hpp"
#include "middle/specialization.hpp"
#include "middle/types/substitution.hpp"
#include "middle/types/type.hpp"
#include "support/ordered_map.hpp"
#include "support/result.hpp"

namespace kivo::middle::resolver {

namespace ast = frontend::ast;
using ctfe::ConstValue;
using frontend::macro_expand::MacroExpander;
using frontend::borrow::BorrowChecker;
using mir::mir::Mir;
using specialization::MonoKey;
using support::OrderedMap;
using types::Type;

struct TypeCheckResult;  // unified_typecheck.hpp

// Hash of a pair of texts, for the impl table's (concept, type) keys.
struct TextPairHash {
  std::size_t operator()(const std::pair<std::string, std::string>& p) const {
    std::size_t a = std::hash<std::string>{}(p.first);
    std::size_t b = std::hash<std::string>{}(p.second);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// One row of the signature table. The checkers read the parameters and the
// return type; `flag` is set for async functions and extern declarations.
struct Signature {
  std::vector<std::pair<std::string, Type>> params;
  Type ret;
  bool flag = false;
};

// An owned value behind its own lock; the holder takes `lock` for as long as
// it works on `value`.
template <class T>
struct Guarded {
  std::mutex lock;
  T value;
};

// Type-argument lists per called name, one list per call site in walk order.
using UsedSpecializations = OrderedMap<std::string, std::vector<std::vector<std::string>>>;

class Resolver {
 public:
  using ImplKey = std::pair<std::string, std::string>;  // (concept, implementing type)

  // Fields in their fixed order; see resolver.cpp for how `new_` fills them.
  OrderedMap<ImplKey, ast::Nodes, TextPairHash> impls;
  OrderedMap<MonoKey, Mir> mono_mirs;
  Guarded<BorrowChecker> borrow_checker;
  OrderedMap<std::string, ConstValue> consts;
  // The initialiser of each constant registered without a value (an unset
  // entry: a later definition of the name has one). Lowering computes such a
  // constant where it is used.
  OrderedMap<std::string, std::optional<ast::AstNode>> const_exprs;
  OrderedMap<std::string, Signature> signatures;
  OrderedMap<std::string, ast::AstNode> functions;  // every value is a FuncDef named by its key
  ModuleResolver module_resolver;
  MacroExpander macro_expander;

  // The built-in signatures and definitions, then the cache file's entries.
  // Never fails: problems with the cache file are passed over.
  Resolver();
  // The same as default construction (`Resolver r = Resolver::new_();`).
  static Resolver new_() { return Resolver(); }
  // Writes the cache file first; never throws.
  ~Resolver();
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;

  // Roots the module loader at the directory of the input file `path`; a path
  // without a parent ("" or "/") leaves the root as it was.
  void set_source_dir(const std::filesystem::path& path);

  // The items with every macro call expanded and the items their attributes
  // generate added (expand.cpp). The items' own `macro_rules!` definitions
  // are usable here, before registration files them. The modules the
  // items `use` are loaded and expanded in the loader's cache (a failure
  // there names the module), and their macros serve the items as well. The
  // first failure is the whole answer.
  support::Result<ast::Nodes> expand_macros(const ast::Nodes& items);
  // The same, consuming the items: each is expanded where it lies when it
  // can be, so a large program is not held twice.
  support::Result<ast::Nodes> expand_macros(ast::Nodes&& items);
  // The same for one item, with the macros registered so far.
  support::Result<ast::Nodes> expand_macros_in_node(const ast::AstNode& node) const;

  // Enters one top-level item into the tables (registration.cpp).
  void register_(ast::AstNode item);
  void register_nested_functions(const ast::FuncDef& def);
  // Enters the `fmt` that `#[derive(Debug)]` gives the type, if it has one.
  void register_derived_debug(const std::string& name, const ast::Generics& generics, const ast::Strings& attrs);

  // Whether the items type-check; everything else goes to the reporter
  // (typecheck.cpp).
  bool typecheck(const ast::Nodes& items);
  // Why the last `typecheck` answered false, one line per finding: where it
  // was found and the expected and found types, or the legacy checker's
  // message. Empty after a check that passed.
  const std::vector<std::string>& typecheck_findings() const { return typecheck_findings_; }
  // Constraint inference over all items with the signatures declared
  // (typecheck_new.cpp). On failure `error_items`, when given, receives the
  // item each error was found in, in the errors' order. `certain`, when
  // given, receives the failures of single items that are faults of the
  // program (item, message), which the answer alone does not carry.
  support::Result<types::Substitution, std::vector<types::UnifyError>> typecheck_new(
      const ast::Nodes& items, std::vector<std::string>* error_items = nullptr,
      std::vector<std::pair<std::string, std::string>>* certain = nullptr) const;
  // The constraint check's outcome in three ways: a failure counts only when
  // some error is a mismatch, otherwise the legacy checker should decide
  // (unified_typecheck.cpp). The driver classifies by this.
  TypeCheckResult typecheck_unified(const ast::Nodes& items) const;
  // `string_to_type`, unchanged; never fails.
  static support::Result<Type> parse_type_string(std::string_view text);

  // The legacy, syntax-directed checker (typecheck.cpp).
  // Checks one node; every finding is a diagnostic.
  bool check_node(const ast::AstNode& node) const;
  // The type of an expression from its syntax and the signatures; never fails.
  Type infer_type(const ast::AstNode& expr) const;
  // Whether a value of `actual` may initialise a binding annotated `expected`.
  static bool types_compatible(const Type& actual, const Type& expected);
  // Folds integer constant expressions.
  std::optional<int64_t> ctfe_eval(const ast::AstNode& expr) const;

  // Copies of all registered function definitions, in registration order.
  ast::Nodes get_registered_funcs() const;
  // The registered definitions themselves, in registration order, valid
  // until the next registration: lowering reads every body in place, where
  // a copy of each would double the memory of a large program.
  std::vector<const ast::AstNode*> registered_definitions() const;
  // The definition registered under `name`, or null.
  const ast::AstNode* registered_definition(const std::string& name) const;
  const Signature* get_func_signature(std::string_view name) const;
  // Lowers one definition with a fresh generator that sees the constant table.
  Mir lower_to_mir(const ast::AstNode& definition) const;

  // Generic instances (instances.cpp).
  UsedSpecializations collect_used_specializations(const ast::Nodes& items) const;
  ast::AstNode monomorphize(MonoKey key, const ast::AstNode& definition) const;
  void record_mono(MonoKey key, Mir mir);

  // A copy of the body registered for exactly (concept, type), if any.
  std::optional<ast::Nodes> resolve_impl(std::string_view concept_, std::string_view type) const;
  // Whether every type argument of the key is cache-safe.
  static bool is_abi_stable(const MonoKey& key);

  // Writes the process-wide specialization cache to the cache file.
  static void persist_specialization_cache();

 private:
  void register_builtin_functions();
  void enter_signature(std::string key, const ast::Params& params, std::string_view ret, bool flag);
  // Loads the module a `use` names and enters its items (use_registration.cpp).
  void register_use(const ast::Use& use);
  void register_used_item(ast::AstNode item);
  static void load_specialization_cache();
  // The legacy checker's operand rule for one binary operation.
  bool check_binary_operands(const ast::BinaryOp& bin) const;
  // The type of an expression the legacy checker is sure of; none where
  // `infer_type` would only guess.
  std::optional<Type> sure_type(const ast::AstNode& expr) const;

  // What lowering asks of the program's declarations (resolver.cpp).
  friend class ResolverDeclarations;
  // Declared result type texts of functions, methods and built-ins.
  std::map<std::string, std::string> result_texts_;
  // Declared fields of every struct.
  std::map<std::string, ast::Params> struct_fields_;
  // The type parameters of every generic struct, in order.
  std::map<std::string, std::vector<std::string>> struct_type_params_;
  // Per field name: the type text every struct declaring it gives it, or
  // nothing when two structs disagree.
  std::map<std::string, std::optional<std::string>> field_types_;
  // The impl type of each method, under its qualified and its bare name.
  std::map<std::string, std::string> self_types_;
  // Struct names and enum variant names written without their enum.
  std::set<std::string> item_names_;
  // Every enum under its name (a module's under "module::Name").
  std::map<std::string, ast::EnumDef> enums_;
  // The attributes of the program's own structs and enums, by name; the
  // types a `use` brings in are left out.
  std::map<std::string, ast::Strings> own_type_attrs_;
  // Per method name, the types whose impl blocks define it.
  std::map<std::string, std::set<std::string>> method_owners_;
  // Every trait under its name: what a call on a trait object may run.
  std::map<std::string, ast::ConceptDef> traits_;
  // Built-in definitions with no body that the runtime supplies; a source
  // definition of the name replaces it.
  std::set<std::string> host_declared_;
  std::vector<std::string> typecheck_findings_;
};

// The rules of a `macro_rules!` item. The parser keeps only the text between
// the definition's braces, so the whole definition is rebuilt around it
// under the item's name (expand.cpp).
support::Result<frontend::macro_expand::DeclarativeMacro> read_macro_def(const ast::MacroDef& def);

// The items with each impl of a trait the items declare given copies of the
// trait's methods with a body that it does not write itself, so a default
// method is an ordinary method of every type that takes it, and with each
// parameter of a trait the items do not declare (`x: impl Display`,
// `&dyn Debug`) a type parameter of its function (trait_items.cpp).
ast::Nodes with_default_methods(ast::Nodes items);

// The items with a `fn main() -> Result<(), E>` renamed and called by a
// `main` returning 0 for `Ok` and 1 for `Err` after writing "Error: {e:?}"
// to standard error, as Rust ends such a program (result_main.cpp).
ast::Nodes with_result_main(ast::Nodes items);

// Reads a signature's type string. Total: text it does not know becomes a
// named type holding the whole (trimmed) text.
Type string_to_type(std::string_view text);
// The text messages show for a type.
std::string type_to_string(const Type& type);

// The value of a constant's initialiser when it is a literal form (integer,
// boolean, array literal, repetition with a literal count), else nothing.
// Repetitions that would hold more than `kMaxConstElements` scalars in all,
// or a negative count, give nothing as well.
std::optional<ConstValue> ast_to_const_value(const ast::AstNode& node);
inline constexpr uint64_t kMaxConstElements = 1'000'000;

}  // namespace kivo::middle::resolver
