// Constraint-based type inference over syntax-tree items.
//
// Consumes: parsed items (any variant; items, statements, expressions and
// patterns alike) and type strings as the parser writes them.
// Produces: a type per node, equality constraints collected in a fixed order,
// and, once `solve` runs at the end, a substitution plus every failing
// constraint in that order (the first type of a failing pair is "expected").
// Assumes: one thread per context. The constraints collected so far are
// solved while the rules walk only where a rule needs a type's shape (below)
// and for each closure, which is typed against a private solve; `solve`
// gives the same answer as solving everything at the end. A failure while
// inferring a node is a message that ends the inference of its item, and
// what it added before stays.
//
// Variables live in block scopes: a binding made inside a block (a `let`, a
// pattern, a parameter) is gone when the block ends, and shadowing restores
// the outer binding. The other environments are flat. Every fresh variable
// comes from the process-wide counter, so numbers differ between contexts.
//
// The rules must never reject a valid program: where a type is not known
// yet when a rule needs its shape (the element type of an indexed value, the
// item type of a `for`), the constraints collected so far are solved on the
// spot, and a shape still unknown gives a fresh variable instead of a guess.
// Generic signatures are instantiated with fresh variables at every use.
//
// The rules live in infer_context.cpp (environments, scopes, generic
// parameters), infer_types.cpp (type strings), infer_rules.cpp (expressions,
// statements, patterns), infer_solve.cpp (generic calls, solving, closures)
// and infer_items.cpp (item declarations).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/types/generics.hpp"
#include "middle/types/substitution.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::middle::resolver {

namespace ast = frontend::ast;

struct Constraint {
  // The two types must unify; the first is reported as the expected one.
  struct Equal {
    types::Type first;
    types::Type second;
    // The two types as the program has them, kept only where modelling left
    // out what a message must show (an array's length): a failure names
    // these, so `[i64; 3]` is not reported as the `[i64; 0]` it was compared as.
    std::shared_ptr<const std::pair<types::Type, types::Type>> written = {};
  };
  // The type, after substitution, must satisfy the bound.
  struct Bound {
    types::Type type;
    types::TraitBound bound;
  };
  std::variant<Equal, Bound> v;
  // The item whose rules added it (an index into the context's item names),
  // so a failure can say where it was found.
  uint32_t item = 0;
};

using SolveResult = support::Result<std::monostate, std::vector<types::UnifyError>>;

// Whether `t` is one of the integer types, of any width or sign.
bool is_integer_type(const types::Type& t);

// What a call of `def` gives: the result it declares, or, for a function
// declared `-> !`, a type of its own at every call (a variable the call's
// instantiation makes afresh), so such a call ends a branch of any type.
types::Type call_result(const ast::FuncDef& def, types::Type declared);
// Whether `def` is declared `-> !`.
bool never_returns(const ast::FuncDef& def);

// Whether a `break` without a value leaves `loop`: the loop then gives the
// unit value.
bool left_without_value(const ast::Loop& loop);

class InferContext {
 public:
  using Env = std::unordered_map<std::string, types::Type>;

  // Parameters, let/for/pattern bindings, constants and assigned names.
  Env variables;
  // Signatures, declared functions, "Type::function" associated functions,
  // "Enum::Variant" constructors and the built-in generic names.
  Env functions;
  // Structs and enums (over fresh variables), type aliases, built-in generics.
  Env type_constructors;
  // The innermost generic scope; enclosing scopes hang off `parent`.
  types::GenericContext generic_context;

  // Empty environments plus the built-in generics Vec, Option and Result.
  InferContext();
  static InferContext new_() { return InferContext(); }

  // Vec<a>, Option<a> and Result<a, b> in both `functions` and
  // `type_constructors`, sharing the variable a.
  void register_builtin_generics();

  void declare(std::string name, types::Type type);
  // The variable's type with the substitution applied; the other
  // environments are not searched.
  std::optional<types::Type> lookup(std::string_view name) const;
  void add_function(std::string name, types::Type type);
  void constrain(Constraint constraint);
  // Appends Equal(first, second) over the types as this check models them:
  // see `modelled`.
  void constrain_eq(types::Type first, types::Type second);
  // Names `name` as a type the program declares, before its declaration is
  // inferred: a type this check does not know stands for any type.
  void know_type(std::string name) { declared_types_.insert(std::move(name)); }
  // Names `name` as a struct the program declares: the bare name is the
  // struct, though an enum has a variant of the name.
  void know_struct(std::string name) { declared_structs_.insert(std::move(name)); }
  // Names `name` as a type of the program with a `neg` method (`impl Neg`),
  // before its implementation is inferred.
  void know_negatable(std::string name) { negatable_types_.insert(std::move(name)); }
  // Names `name` as a type of the program with a `deref` method (`impl
  // Deref`): `*x` of one is the target, a type this check does not learn.
  void know_dereferenceable(std::string name) { dereferenceable_types_.insert(std::move(name)); }
  // Names `name` as a function of the program declared `-> !`: a call of
  // it ends the body it stands in.
  void know_never_returns(std::string name) { never_returning_.insert(std::move(name)); }

  // The current scope becomes the parent of one holding `params`.
  void enter_generic_scope(std::vector<types::TypeParam> params);
  // Back to the parent scope; nothing happens at the outermost one.
  void exit_generic_scope();

  // Reads "T", "T: Clone + Ord" or "T: Identity<read + write>" texts.
  static support::Result<std::vector<types::TypeParam>> parse_generic_params(
      const std::vector<std::string>& texts);
  // Capability words joined by "+", compared without regard to case.
  static support::Result<std::vector<types::identity::CapabilityLevel>> read_capability_words(
      std::string_view text);
  // Reads a type string; malformed texts fail instead of becoming names.
  support::Result<types::Type> parse_type_string(std::string_view text) const;
  // What `Self` reads as (the implementing type's text), empty for none.
  const std::string& self_type() const { return self_type_; }
  // A copy with every variable replaced by a fresh one, the same variable by
  // the same fresh one: signatures hold only their own generic variables.
  types::Type instantiate(const types::Type& type) const;


  // The node's type; constraints and bindings on the way stay in the context.
  support::Result<types::Type> infer(const ast::AstNode& node);
  // Relates a pattern to the type it is matched against and binds its names.
  support::Status check_pattern(const ast::AstNode& pattern, const types::Type& expected);
  // A call with explicit type arguments of a generic function.
  support::Result<types::Type> infer_generic_call(std::string_view name, const std::vector<types::Type>& type_args,
                                                  const ast::Nodes& args);
  // Unifies every constraint in order, also after failures, and reports all
  // failures in that order. The constraint list is empty afterwards, and
  // bindings made before a failure stay.
  SolveResult solve();

  // The substitution `solve` produced; the rest of the context is dropped.
  types::Substitution take_substitution() &&;
  // The node's type in a throwaway copy of the context, with this context's
  // substitution applied; nothing of this context changes.
  std::optional<types::Type> final_type(const ast::AstNode& node) const;

  // The item each error of the last `solve` came from, in the order of the
  // errors: a function's name, "Type::method" or "" outside every function.
  const std::vector<std::string>& error_items() const { return error_items_; }
  // Failures of single items that are certain faults of the program, not
  // gaps of this check (a tuple pattern of another length than its value):
  // the item each was found in and the message.
  const std::vector<std::pair<std::string, std::string>>& certain_failures() const { return certain_failures_; }
  // After `solve`: each last expression of a body that gives nothing,
  // written without `;`, whose solved type is surely a value, as the item
  // it stands in and the message.
  std::vector<std::pair<std::string, std::string>> values_left_open() const;

  const std::deque<Constraint>& constraints() const { return constraints_; }
  const types::Substitution& substitution() const { return substitution_; }

 private:
  enum class EnvKind : uint8_t { Variables, Functions, TypeConstructors };

  // One environment entry as it was before a change made inside a closure.
  struct EnvChange {
    EnvKind env;
    std::string name;
    std::optional<types::Type> before;
  };

  // Constraints [0, count) solved on top of `substitution_`. Closures solve
  // "everything so far plus their own" without redoing the shared part.
  // Bindings and errors that belong to constraints inside an open closure
  // are recorded with the constraint's index, so they can be taken back
  // when that closure's constraints are.
  struct SolvedPrefix {
    bool valid = false;
    size_t count = 0;
    types::Substitution substitution;
    std::vector<types::UnifyError> errors;
    std::vector<size_t> error_index;
    std::vector<std::pair<size_t, types::TypeVar>> undoable_bindings;
  };

  // What a closure's private copy of the context would have changed.
  struct ClosureFrame {
    size_t constraint_mark;
    size_t journal_mark;
    types::GenericContext generic_context;
  };

  Env& env(EnvKind kind);
  void set_entry(EnvKind kind, std::string name, types::Type type);
  void set_type_constructor(std::string name, types::Type type);

  // Rules by concern (infer_rules.cpp, infer_items.cpp, infer_solve.cpp).
  support::Result<types::Type> infer_here(const ast::AstNode& node);
  support::Status check_pattern_here(const ast::AstNode& pattern, const types::Type& expected);
  support::Result<types::Type> infer_binary(const ast::BinaryOp& op);
  support::Result<types::Type> infer_call(const ast::Call& node);
  support::Result<types::Type> infer_path_call(const ast::PathCall& node);
  support::Result<types::Type> infer_standard_from(const types::Type& callee, const ast::Nodes& args);
  support::Result<types::Type> infer_let(const ast::Let& node);
  support::Result<types::Type> infer_assign(const ast::Assign& node);
  support::Result<types::Type> infer_if(const ast::If& node, bool used);
  support::Result<types::Type> infer_if_let(const ast::IfLet& node, bool used);
  support::Result<types::Type> infer_match(const ast::Match& node, bool used);
  support::Result<types::Type> infer_method_call(const ast::Call& node);
  support::Result<types::Type> infer_unary(const ast::UnaryOp& op);
  support::Result<types::Type> infer_subscript(const ast::Subscript& s);
  support::Result<types::Type> infer_field(const ast::FieldAccess& f);
  support::Result<types::Type> infer_struct_lit(const ast::StructLit& s);
  support::Result<types::Type> infer_var(const ast::Var& v);
  support::Result<types::Type> infer_loop(const ast::Nodes& body, bool yields, std::string_view what);
  support::Result<types::Type> infer_method_body(const ast::AstNode& item, const std::string& self_type);
  // The node's type when its value is thrown away (a statement): branch
  // types of an `if` or `match` there need not agree.
  support::Result<types::Type> infer_discarded(const ast::AstNode& node);
  // `body` as a block whose value is used or not; the bindings made in it
  // end with it.
  support::Result<types::Type> infer_scoped_block(const ast::Nodes& body, bool used);
  support::Status check_variant_pattern(const ast::StructPattern& pattern, const types::Type& expected);

  // The type as far as the constraints collected so far decide it.
  types::Type now(const types::Type& type);
  // `t` as constraints compare it: references, boxes and shared pointers
  // looked through (the language dereferences them where a value is wanted),
  // array lengths left open (arrays coerce to slices), trait objects, `Self`,
  // `_` and types of the library this check does not model as unknowns, a
  // type named through its module as the type itself.
  // `lengths_left_open` is set when an array's length was dropped.
  types::Type modelled(const types::Type& t, bool* lengths_left_open = nullptr);
  // Whether a named type is one this check knows: the program's own, or one
  // of the library's generics it models.
  bool is_known_type(std::string_view name) const;
  // `found` must fit where `expected` is wanted. References are looked
  // through, arrays fit slices and vectors of their element type, and a
  // character fits a one-character string literal; the rest is an equality.
  void relate(const types::Type& expected, const types::Type& found);
  // Whether an operator between these is one a type of the program defines.
  bool own_operator(const types::Type& left, const types::Type& right);
  void relate_elements(const types::Type& first, const types::Type& other);
  // The element type of an array, slice, vector or string, looked at
  // through references; none for any other or a still unknown type.
  std::optional<types::Type> element_of(const types::Type& container);
  void enter_scope();
  void exit_scope();
  // A variant written as "Enum::Variant" or bare, as the key of its
  // constructor's entry in `functions` (always present); none when no enum
  // declares it.
  std::optional<std::string> variant_key(const std::string& written) const;
  support::Result<types::Type> infer_for(const ast::For& node);
  support::Result<types::Type> infer_block(const ast::Nodes& body, bool used = true);
  support::Result<types::Type> infer_statements(const ast::Nodes& body);
  support::Status infer_each(const ast::Nodes& body, std::string_view what);
  // Keeps the type of `tail`, the last expression of a body that gives
  // nothing written without `;`, unless its own rules judge it.
  void keep_open_tail(const ast::AstNode& tail, const types::Type& type, std::string_view what);
  support::Status infer_each_arg(const ast::Nodes& args);
  support::Result<types::Type> infer_call_steps(const types::Type& callee, const ast::Nodes& args);
  support::Result<types::Type> infer_closure(const ast::Closure& closure);
  support::Status check_struct_pattern(const ast::StructPattern& pattern, const types::Type& expected);
  support::Result<types::Type> infer_item(const ast::AstNode& item);
  support::Result<types::Type> infer_func_def(const ast::FuncDef& def);
  support::Result<types::Type> infer_impl_block(const ast::ImplBlock& block);
  support::Result<types::Type> infer_impl_items(const ast::ImplBlock& block);
  support::Result<types::Type> infer_body(const ast::FuncDef& def, const types::Type& ret, bool main);
  support::Result<types::Type> infer_enum_def(const ast::EnumDef& def);
  support::Result<types::Type> infer_struct_def(const ast::StructDef& def);
  // Whether no path runs off the end of the statements: one of them
  // returns, breaks, continues, stops the program or loops for good on
  // every path (infer_divergence.cpp).
  bool diverges(const ast::Nodes& body) const;
  bool diverges(const ast::AstNode& node) const;
  support::Status enter_item_scope(const ast::Generics& generics);

  // Closures (infer_solve.cpp).
  ClosureFrame open_closure_frame();
  void close_closure_frame(ClosureFrame frame);
  void advance_solved_prefix(size_t count);
  void solve_one(SolvedPrefix& prefix, const Constraint& constraint, size_t index, bool undoable);

  // Grows by one entry per rule applied over the whole program: a deque adds
  // blocks instead of moving every constraint to a table twice the size, which
  // at a large program meant fresh pages and a full copy on each growth.
  std::deque<Constraint> constraints_;
  types::Substitution substitution_;

  // Files a fault of the program that no reading of its types could make
  // right (a tuple pattern of another length than its value): a finding of
  // the item being inferred, whatever the rest of the check decides.
  void certain(std::string message);
  // Certain faults of values whose type is known where they are used: `-`
  // of a value that has no negation, `?` on a value or in a function that
  // is no `Option` or `Result`.
  void check_negated(const types::Type& operand);
  void check_tried(const types::Type& tried);
  // Whether a solved type is one no reading could make the unit type.
  bool surely_a_value(const types::Type& t) const;
  // Whether values of `t` can never be an `Option` or a `Result`.
  bool never_tried(const types::Type& t) const;

  // Names the item whose rules add constraints from now on; gives back the
  // one before, for `leave_item`.
  uint32_t enter_item(std::string name);
  void leave_item(uint32_t before) { current_item_ = before; }

  // Per open block scope, where its undo records start; each record is a
  // variable's binding before the scope changed it.
  std::vector<size_t> scope_marks_;
  std::vector<std::pair<std::string, std::optional<types::Type>>> scope_log_;
  // The statement whose value the next rule throws away.
  const ast::AstNode* discarded_ = nullptr;
  // What a `return` relates its value to, innermost function or closure last.
  std::vector<types::Type> return_types_;
  // Per enclosing loop: the type `break value` gives (`loop` only).
  std::vector<std::optional<types::Type>> loop_results_;
  // Declared fields of each struct that has no generic parameters.
  std::unordered_map<std::string, ast::Params> struct_fields_;
  // "Type::method" for methods with a receiver: the other parameters and
  // the result.
  Env methods_;
  // Struct, enum and alias names of the program, known before their items.
  std::unordered_set<std::string> declared_types_;
  // Struct names of the program, known before their items.
  std::unordered_set<std::string> declared_structs_;
  // Types of the program that `-` applies to, known before their items.
  std::unordered_set<std::string> negatable_types_;
  std::unordered_set<std::string> dereferenceable_types_;
  std::unordered_set<std::string> never_returning_;
  // Bare variant name -> "Enum::Variant", or "" when two enums declare it.
  std::unordered_map<std::string, std::string> bare_variants_;
  // The type text `Self` stands for inside an implementation block.
  std::string self_type_;

  std::vector<std::string> item_names_{std::string()};
  uint32_t current_item_ = 0;
  std::vector<std::string> error_items_;
  std::vector<std::pair<std::string, std::string>> certain_failures_;
  // Last expressions of bodies that give nothing, written without `;`.
  struct OpenTail {
    uint32_t item;
    types::Type type;
    std::string what;
  };
  std::vector<OpenTail> open_tails_;

  std::vector<EnvChange> journal_;
  std::vector<size_t> open_closure_marks_;
  SolvedPrefix solved_;
};

// Infers every item with a new context and solves: the first item that fails
// gives "Type inference error: {}", failing constraints "Type errors:\n{}".
support::Status type_check(const ast::Nodes& items);

}  // namespace kivo::middle::resolver
