// MirGen: lowers one syntax-tree item (normally a function definition) into
// one `Mir`. A fresh generator serves one `lower_to_mir` call.
//
// Needs: the item as the constant evaluator left it (expression statements may
// have lost their `ExprStmt` wrapper); the caller's constant table installed
// with `with_global_consts`, and the initialisers of constants without a
// value with `with_const_exprs`.
// Guarantees: never fails; a fault of the program (a name nothing binds, an
// array size that is not constant, a `for` over a value that cannot be
// iterated) is recorded in the Mir's `errors` and lowering goes on; every
// operand id it emits has an expression; parameter k lives in slot k+1.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/context.hpp"
#include "middle/mir/gen/call_bookkeeping.hpp"
#include "middle/mir/gen/closures.hpp"
#include "middle/mir/gen/function_context.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/growing_texts.hpp"
#include "middle/mir/gen/iterator_locals.hpp"
#include "middle/mir/gen/let_learning.hpp"
#include "middle/mir/gen/local_facts.hpp"
#include "middle/mir/gen/loop_stack.hpp"
#include "middle/mir/gen/pattern_bindings.hpp"
#include "middle/mir/gen/scope_stack.hpp"
#include "middle/mir/gen/type_join.hpp"
#include "middle/mir/gen/unfolding.hpp"
#include "middle/mir/gen/value_target.hpp"
#include "middle/mir/mir.hpp"
#include "support/format_spec.hpp"
#include "support/integer_range.hpp"

namespace kivo::middle::mir::gen {

namespace ast = frontend::ast;
using mir::Mir;
using mir::MirBody;
using mir::MirExpr;
using mir::MirStmt;
using types::Type;
using ConstTable = std::map<std::string, ctfe::ConstValue>;

// Whether a node gives a value (an expression), not only does something.
bool is_value_node(const ast::AstNode& node);

// Initialisers of constants that have no compile-time value, by name.
using ConstExprTable = std::map<std::string, ast::AstNode>;

// What the rest of the program declares, as lowering asks for it. The
// resolver answers for a whole program; without it lowering knows only what
// the item it lowers declares. Type answers are declared type texts.
class Declarations {
 public:
  virtual ~Declarations() = default;
  // The declared result of the function or method called by this name.
  virtual const std::string* result_of(const std::string& function) const = 0;
  // The declared fields of the struct of this name; null: no such struct.
  virtual const ast::Params* fields_of(const std::string& struct_name) const = 0;
  // For a field read from a value whose struct is not known: the type every
  // struct declaring a field of this name gives it; null when they differ.
  virtual const std::string* field_by_name(const std::string& field) const = 0;
  // Whether a function, method, enum variant or struct answers to the name.
  virtual bool names_item(const std::string& name) const = 0;
  // The type `Self` stands for in the function or method of this name.
  virtual const std::string* self_type_of(const std::string& function) const = 0;
  // The program's definition of the function or method of this name; null
  // for built-ins and runtime functions.
  virtual const ast::FuncDef* definition_of(const std::string& function) const = 0;
  // The type parameters of a generic struct; null: none.
  virtual const std::vector<std::string>* type_params_of(const std::string& /*struct_name*/) const { return nullptr; }
  // The enum of this name; null: no such enum.
  virtual const ast::EnumDef* enum_named(const std::string& /*name*/) const { return nullptr; }
  // Every enum that declares a variant of this (unqualified) name.
  virtual std::vector<const ast::EnumDef*> enums_with_variant(const std::string& /*variant*/) const { return {}; }
  // The types whose impl blocks define a method of this name.
  virtual std::vector<std::string> method_owners(const std::string& /*method*/) const { return {}; }
  // The trait of this name; null: no such trait.
  virtual const ast::ConceptDef* trait_named(const std::string& /*name*/) const { return nullptr; }
  // The types whose impl blocks implement this trait.
  virtual std::vector<std::string> implementors(const std::string& /*trait*/) const { return {}; }
  // The number a trait object holding a value of this type carries: one
  // per type that implements any trait, the same in every function; 0 for
  // a type that implements none.
  virtual int64_t trait_object_tag(const std::string& /*type*/) const { return 0; }
  // Every function and method the program defines.
  virtual std::vector<const ast::FuncDef*> definitions() const { return {}; }
  // Whether the program's own struct or enum `type` has the trait (`Debug`,
  // `Clone`, `PartialEq`, `AddAssign`, ..), derived or by an impl. Nothing
  // when `type` is not one of the program's own types, or when an impl the
  // program writes might cover it without naming it (`impl<T> Debug for T`).
  virtual std::optional<bool> has_trait(const std::string& /*type*/, std::string_view /*trait*/) const {
    return std::nullopt;
  }
};

// What lowering keeps of a named type declaration.
struct TypeDecl {
  struct Struct {
    std::vector<std::pair<std::string, std::string>> fields;  // (name, type string)
    ast::Generics generics;
  };
  struct Enum {
    std::vector<std::pair<std::string, std::vector<std::string>>> variants;
    ast::Generics generics;
  };
  struct Alias {
    std::string target;  // type string
  };
  std::variant<Struct, Enum, Alias> kind;
};

// The one type that every branch of an `if` or arm of a `match` gives, if
// there is one (`join_types`). A branch of unknown type has it too, as the
// program is valid, unless what the others give is still open: then what
// the unknown branch holds would decide it.
class CommonType {
 public:
  // A branch's value, with what is still open in its type (null: unknown).
  void add(const Type* t);
  // A branch whose value is a bare `None`, which has the option type the
  // other branches agree on (`if c { Some(x) } else { None }`).
  void add_none() { none_ = true; }
  const Type* type() const;
  // Some branches gave an f32 and others an f64 (an unsuffixed literal):
  // the type is f32, and the value is rounded to it once the branches join.
  bool mixed_floats() const { return mixed_floats_; }

  // Branches that give fixed arrays (`&["a", "b"]` in one arm, `&[]` in
  // another): each stores its number in `tag` as it ends, so that arrays
  // of differing lengths can be made vectors once the branches join.
  struct Arrays {
    uint32_t tag = 0;                // slot: the array branch that ran (0: none)
    std::vector<uint64_t> lengths;   // of array branch k + 1
    std::optional<Type> element;     // what every branch's sequence holds
    bool sequences = true;           // every branch gives an array or vector of it
  } arrays;

  // Branches that gave a function or closure, and branches that gave a
  // number, a truth value or text: both at once have no common type.
  size_t callables = 0;
  size_t plain_values = 0;
  bool mixed_refused = false;

  // The branches' values, which take the common type once it is known.
  mir::IdList values;
  // A branch of unknown type beside ones whose type is still open.
  bool open_beside_unknown() const;

 private:
  bool merge_known_parts(const Type& t);

  bool unknown_ = false;
  bool first_ = true;
  bool agreed_ = false;
  bool none_ = false;
  bool mixed_floats_ = false;
  std::optional<Type> type_;
};

// The type of a `fmt::Formatter` (lower_display.cpp), a name no program
// can give a struct of its own.
inline constexpr std::string_view kFormatterType = "fmt::Formatter";

// A placeholder's options as lowering holds them: what is known while
// compiling, and the values that replace the packed flags, the width or the
// precision when only the running program knows them (a count taken from an
// argument, the formatter a derived `fmt` is given). A runtime count leaves
// a non-negative count in `spec`, so `spec` still tells that there is one.
struct FormatOptions {
  support::FormatSpec spec;
  std::optional<uint32_t> flags;
  std::optional<uint32_t> width;
  std::optional<uint32_t> precision;
};

// How the formatting macros read a value of `type`; none for a type with
// no text (structs, arrays, vectors, maps, ranges, unit). A value of a type
// nothing declares formats as an integer, as lowering takes it for one.
std::optional<support::FormatKind> format_kind(const Type* type);

// The type of `iter.peekable()`: the address of two cells, the elements
// collected in a vector and the index of the next one.
inline constexpr std::string_view kCursorType = "Peekable";

// The element type of a vector made empty until something is pushed.
inline constexpr std::string_view kUntypedElement = "{unknown element}";

// Whether `node` names a place that holds a value (a variable, a field, an
// element, what a reference points at), as opposed to making a new one.
bool is_place(const ast::AstNode& node);

// Whether a declared type text is a slice, `[T]`.
bool is_slice_text(std::string_view type_text);

// A declared type text without a leading `&` or `&mut `.
std::string_view without_borrow(std::string_view type_text);
// The type `given` binds type parameter `name` to, when a declared text
// holds it: as the whole type or a borrow of it, as the element of an
// array, slice or vector, as an option's value, or in a callable's
// parameters or result.
std::optional<Type> bound_by(std::string_view declared, std::string_view name, const Type* given);
// Whether lowering `value` changes a variable the closure's body reads
// (assigns it, lends it out as `&mut`, or calls a changing method on it).
bool changes_what_closure_reads(const ast::AstNode& value, const ast::Closure& closure);
// Whether the closure (or the program's function named) given to an
// adapter may print, stop the program or change a value it does not own,
// so that running it early or out of turn would show (chain_effects.cpp).
bool may_act(const ast::AstNode& callable, const Declarations* declarations);
// The callable bound of a parameter declared with a type parameter
// (`f: F` with `F: Fn(A) -> B`, in the list or a where clause), as the
// parser writes it; else `declared` itself.
std::string_view callable_bound(const ast::FuncDef& def, std::string_view declared);
// Whether a type is the stand-in for an element or type argument that the
// first use decides (`Vec::new()`, `Stack::new()`).
bool is_untyped(const Type& type);
// Whether `type` or a type inside it (an argument, element, referent)
// passes `test`; whether one is still untyped. With `kept_in`, the answer
// for each boxed part is kept with the part in that fact slot, so types
// sharing a deep part ask it once: only for a `test` that depends on
// nothing but the type.
bool holds_part(const Type& type, const std::function<bool(const Type&)>& test,
                std::optional<size_t> kept_in = std::nullopt);
bool holds_untyped_part(const Type& type);
// `vector_set_*` and `Vector::set`: the calls that change one lane of the
// vector their first argument names.
bool is_lane_set(std::string_view name);
// A `None` written alone: its value says nothing of the payload, but it is
// an option all the same, shown as `None` rather than as the word 0.
bool is_lone_none(const ast::AstNode& node);
// The bound types as the texts that replace their parameters' names.
std::map<std::string, std::string, std::less<>> type_texts(const std::map<std::string, Type, std::less<>>& bound);

// How a value reads in a message: a literal, a name or a chain of fields.
std::optional<std::string> source_text(const ast::AstNode& node);
// `1.5`, `-1.5`, `1e3`: a float literal, whose type its context decides;
// the tree form also takes arithmetic on such literals (`0.1 + 0.2`).
bool is_float_literal(const ast::AstNode& node);
bool is_float_literal_tree(const ast::AstNode& node);
// Whether an integer literal stands in `node` where the type of the place
// it is given to types it: alone, negated, or in arithmetic.
bool holds_integer_literal(const ast::AstNode& node);

class ChainLowering;
class ChainEnd;
class SequenceMethods;
class NumericMethods;
class CharMethods;
class TextMethods;
class MapMethods;
class SetMethods;
class OptionMethods;
class ResultMethods;
class DeclaredTypeReader;
class StatementLowering;
class CursorMethods;
class CallLowering;
class ArgumentLowering;
class PathCallLowering;
struct CasePattern;

class MirGen {
 public:
  MirBody stmts;
  mir::IdTable<MirExpr> exprs;
  mir::IdTable<int64_t> constants;
  mir::IdTable<Type> types;
  std::unordered_map<std::string, uint32_t> locals;
  ConstTable global_consts;
  // Constants without a value: a use computes the initialiser in place.
  ConstExprTable const_exprs;
  std::unordered_map<uint32_t, std::string> param_types;
  std::unordered_map<uint32_t, uint8_t> pointer_widths;
  std::map<std::string, TypeDecl> type_decls;
  uint32_t next_id = 1;

  static MirGen new_() { return MirGen(); }
  // Replaces the constant table; the resolver installs its own this way.
  MirGen with_global_consts(ConstTable consts) &&;
  // Replaces the initialisers of constants without a value.
  MirGen with_const_exprs(ConstExprTable exprs) &&;
  // The program's declarations; they must outlive the generator.
  MirGen with_declarations(const Declarations& declarations) &&;
  // `let x = None;` takes its payload from the first value of a known option
  // type stored in `x`, which is lowered after the `let`: a first lowering
  // of the function learns those types and a second one is given them.
  using LetTypes = LetLearning::LetTypes;
  MirGen with_let_types(LetTypes types) &&;
  const LetTypes& learnt_let_types() const { return lets_.learnt(); }

  Mir lower_to_mir(const ast::AstNode& item);
  // Lowers one statement or item, appending to `stmts`.
  void lower_ast(const ast::AstNode& node);
  // Lowers one expression and returns the id of its value.
  uint32_t lower_expr(const ast::AstNode& node);
  // The end of a range; an open end (`1..`) is the largest integer.
  uint32_t lower_range_end(const ast::AstNode& end);

  // A new id holding `Lit` value, typed I64.
  uint32_t next_id_with_lit(int64_t value);
  // The recorded type of the first id, or I64.
  Type get_common_element_type(const std::vector<uint32_t>& ids) const;

  // ---- shared by the lowering files ------------------------------------
  uint32_t take_id() { return next_id++; }
  void emit(MirStmt stmt) { stmts.push_back(std::move(stmt)); }
  void set(uint32_t id, MirExpr expr, Type type);
  void set_expr(uint32_t id, MirExpr expr) { exprs.insert_or_assign(id, std::move(expr)); }
  // id := Var(id) with `type`; for slots written by statements.
  void set_slot(uint32_t id, Type type);
  // Takes a slot s, appends Assign(s <- value), records Var(s) with `type`.
  uint32_t make_slot(uint32_t value, Type type);
  // The recorded type of `id`, or I64.
  Type type_or_i64(uint32_t id) const;
  Type range_element_type(uint32_t first, uint32_t end) const;
  // An expression with the value of `id`. `Var(id)` would read a slot that
  // only exists when `id` is one; a copy of its expression is right for
  // literals and computed values too.
  MirExpr value_of(uint32_t id) const;
  bool has_bool_type(uint32_t id) const;
  // Slot `id` := Var(id) with no type: nothing declares what it holds.
  void set_unknown_slot(uint32_t id);
  // Takes a slot holding `value`, typed as `value` is (or not at all).
  uint32_t make_slot_like(uint32_t value);
  // Element `k` of the tuple in slot `value`.
  uint32_t tuple_part(uint32_t value, size_t k, const Type* type);

  // ---- the type of a value made of parts (type_join.cpp) ----------------
  // The type of `id` with what is still open in it (an integer literal's
  // type, an element nothing has fixed); none when nothing is known of it.
  std::optional<Type> part_type(uint32_t id) const;
  // `id` := `expr`, a value of `open`, which may still be open: the type
  // table gets its settled form.
  void set_open(uint32_t id, MirExpr expr, const Type& open);
  void note_open(uint32_t id, const Type& open) { open_.note(id, open); }
  // The type the values in `parts` have together, still open where all of
  // them leave it so; none when they have none. A part of unknown type
  // beside an open one is refused, naming the construct (`what`): what it
  // holds would decide the type.
  std::optional<Type> join_parts(const mir::IdList& parts, std::string_view what);
  // Each of `parts` whose type was open takes `joined`: a literal that does
  // not fit is refused, and the variable of a `let` learns its type for
  // the next lowering of the function.
  void settle_parts(const mir::IdList& parts, const Type& joined);
  void refuse_open_beside_unknown(std::string_view what);
  // The variable in `slot`, whose type may still be open, given a value of
  // `given` `depth` indexings down (0: the whole): it takes their join.
  void join_at(uint32_t slot, size_t depth, const std::optional<Type>& given);
  // The element type of `elements` together, each taking it; where they
  // have none, the first one's.
  Type joined_element(const mir::IdList& elements, std::string_view what);

  // ---- hand-written Display and Debug (lower_display.cpp) ---------------
  // `value` shown by the program's own `fmt` for `spec`'s style: printed
  // (`print`), else its text; none when its type has no such `fmt`.
  std::optional<uint32_t> lower_user_format(uint32_t value, const FormatOptions& options, bool print,
                                            uint32_t id);

  // ---- formatted values (lower_format.cpp) ------------------------------
  // `value` shown by `options`, by its type: printed (`print`), else its
  // text as a new `str`. A borrowed value is shown as what it points at.
  uint32_t lower_formatted(uint32_t value, const FormatOptions& options, bool print, uint32_t id);
  // `value`, of `kind`, through the runtime's printing or text functions.
  uint32_t lower_value_text(uint32_t value, support::FormatKind kind, const FormatOptions& options, bool print,
                            uint32_t id);
  // `{:?}` of a sequence, tuple, option, result, enum with a derived
  // `Debug` or struct, part by part, without the type's own `fmt`; none for
  // any other value.
  std::optional<uint32_t> lower_debug_parts(uint32_t value, const FormatOptions& options, bool print, uint32_t id);
  uint32_t lower_keyed_debug(uint32_t map, const FormatOptions& options, bool print, uint32_t id);
  uint32_t lower_sequence_debug(uint32_t sequence, const ty::ValueType& held, const FormatOptions& options,
                                bool print, uint32_t id);
  uint32_t lower_cell_debug(uint32_t cell, const FormatOptions& options, bool print, uint32_t id);
  uint32_t lower_enum_debug(uint32_t value, const ast::EnumDef& def, const FormatOptions& options, bool print,
                            uint32_t id);
  // The body of a derived `fmt` (`kDerivedDebug(self, f)`): `self` part by
  // part, with the formatter's options, appended to `f`.
  uint32_t lower_derived_debug(const ast::Call& call, uint32_t id);

  // ---- declared types (declared_types.cpp) ------------------------------
  // What is known of the type of the value in `id`.
  ty::ValueType value_type(uint32_t id) const;
  // The type lowering gives a value declared with this type text: arrays
  // with their constant length, structs, `str`, `bool`, maps, vectors,
  // integers, pointers to scalars. A borrow of an address type is that
  // type. Empty when the text names nothing lowering tells apart.
  std::optional<Type> declared_type(std::string_view text) const;
  // The declared result of a call of `callee` with the values in `args`
  // (the receiver first). A result declared as a type parameter is the type
  // of the argument declared with that parameter, or the type written for
  // it in `given` (the turbofish `f::<P>()`).
  std::optional<Type> result_type(const std::string& callee, const mir::IdList& args,
                                  const std::vector<Type>& given = {}) const;
  // What a call of `callee` binds each of its type parameters to: a method
  // of a generic impl binds the impl's parameters from its receiver's type
  // arguments (else from the arguments), then the callee's own parameters
  // from the arguments declared with them. A parameter nothing binds is
  // left out. Types written in a turbofish (`given`) bind the callee's own
  // parameters in their order.
  std::map<std::string, Type, std::less<>> type_bindings(const std::string& callee, const mir::IdList& args,
                                                         const std::vector<Type>& given = {}) const;
  // The type arguments of a call of the generic function `callee` that is
  // the whole value of `let x: T = ...` when its result alone binds some of
  // them (`let p: Point = make(3)` of `fn make<T: New>(n: i64) -> T`), in
  // order; else empty.
  std::vector<Type> type_args_from_target(const std::string& callee, const mir::IdList& args) const;
  // The type arguments of the instance a call of `callee` needs: every type
  // parameter bound, in order, when one of them is not a plain integer (an
  // i64 is one word the generic body handles as written); else empty.
  std::vector<Type> instance_type_args(const std::string& callee, const mir::IdList& args) const;
  // The declared type of `field` read from the value in `base`.
  std::optional<Type> field_type(uint32_t base, const std::string& field) const;
  std::optional<Type> field_type_of(const Type* base_type, const std::string& field) const;
  // A struct field declared as a standard iterator over a sequence
  // (`Chars<'a>`, `Range<i64>`, `vec::IntoIter<T>`, `slice::Iter<'a, T>`)
  // holds a cursor over the elements: its type; none for other type texts.
  std::optional<Type> iterator_field_type(std::string_view text) const;
  // The declared fields of the struct of this name, in order; null when no
  // struct of that name is declared.
  const ast::Params* declared_fields(const std::string& name) const;
  // The types `let m = ...collect();` takes from where `m` goes, by the
  // `let`'s value (declared_types.cpp).
  void learn_collect_targets(const ast::FuncDef& f);
  // The struct a function declared with this result text returns, if any.
  std::optional<mir::StructResult> struct_result_of(const std::string& result) const;
  // The value of an array length or repeat count written as this text.
  std::optional<int64_t> constant_text_value(std::string_view text) const;
  // Records a fault of the program, naming the function it is in.
  void report(std::string_view code, std::string message);
  bool refuse_unheld_type(std::string_view type_text);
  // A range is kept as its bounds by the variable it is bound to; a
  // function's result or parameter of a range type would hold its start
  // alone. `where` names that place.
  void refuse_range_value(std::string_view type_text, std::string_view where);
  void refuse_drop_impls();
  // A struct field declared `&mut String` or `&mut Vec<T>` holds the text
  // or vector as it was when the struct was made: appending makes new text
  // and pushing may move a vector, and neither reaches the variable the
  // field borrows.
  void refuse_growing_borrow_field(std::string_view type_text, const std::string& field, const std::string& named);
  // A function giving back `&mut String` or `&mut Vec<T>` (or an option of
  // one) gives the text or vector as it is: the caller's appends and pushes
  // would not reach the place borrowed.
  void refuse_growing_borrow_result(const ast::FuncDef& func);
  // `&mut String`, `&mut Vec<T>`, `&'a mut VecDeque<T>`: a unique borrow of
  // text or a vector, which may move as it grows.
  bool borrows_growing_value(std::string_view type_text) const;

  // ---- trait objects (lower_trait_object.cpp) ---------------------------
  // The trait object a declared text names: `dyn Shape`, or `impl Shape`,
  // of a trait of the program; none for any other text.
  std::optional<Type> trait_object_text(std::string_view text) const;
  // The value in `value` given where `target` is declared: a value of the
  // program's type becomes a trait object when `target` is one.
  uint32_t to_trait_object(uint32_t value, const Type* target);
  // Stops the compile at a `dyn X` or `impl X` in a type text when X is not
  // a trait of the program: its values would be words of unknown type.
  bool refuse_foreign_trait_object(std::string_view type_text);
  // `recv.m(args)` on a trait object (the receiver first in `ids`): the
  // method of the type the object holds; none for another receiver.
  std::optional<uint32_t> lower_trait_object_call(const std::string& m, const mir::IdList& ids, uint32_t id);
  // Runs `run` with the value a trait object holds, typed as its type, on
  // the branch of each of `types_held`; any other word stops the program.
  void on_held_type(uint32_t object, const std::vector<std::string>& types_held, std::string_view reached,
                    const std::function<void(const std::string&, uint32_t)>& run);
  // `{}`, `{:?}` or `.to_string()` of a trait object whose trait has
  // `Display` (`Debug`) above it; none for any other value.
  std::optional<uint32_t> lower_trait_object_format(uint32_t value, const FormatOptions& options, bool print,
                                                    uint32_t id);

  // ---- scopes (mir_gen.cpp) ---------------------------------------------
  // Binds `name` to the value in `id` until the innermost open scope ends;
  // then whatever the name meant before is back.
  void bind_local(const std::string& name, uint32_t id);
  // Runs `f` in a scope of its own: names it binds end with it.
  template <class F>
  auto in_scope(F&& f) -> decltype(f()) {
    scopes_.open();
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      close_scope();
    } else {
      auto result = f();
      close_scope();
      return result;
    }
  }

  // Lowers `nodes` as statements into a fresh list and returns it; the
  // current list is left as it was. Names bound there end with the list.
  MirBody lower_body(const ast::Nodes& nodes);
  // Runs `fill` with an empty statement list and returns what it appended.
  template <class F>
  MirBody collect(F&& fill) {
    MirBody saved;
    saved.swap(stmts);
    fill();
    saved.swap(stmts);
    return saved;
  }
  // The value of a node in tail position (the last statement of a block or
  // branch, a match arm body): expressions give their value, any other
  // statement is lowered as a statement and gives 0.
  uint32_t lower_value(const ast::AstNode& node);
  // The value of a statement list: all but the last lowered as statements,
  // the last through `lower_value`. An empty list gives 0.
  uint32_t lower_block_value(const ast::Nodes& body);

 private:
  const Declarations* declarations_ = nullptr;
  FunctionContext context_;
  LocalFacts local_facts_;
  IteratorLocals iterators_;
  ScopeStack scopes_;
  using HiddenConst = ScopeStack::HiddenConst;
  PatternBindings bindings_;
  using PayloadCell = PatternBindings::PayloadCell;
  CallBookkeeping calls_;
  Unfolding unfolding_;
  OpenParts open_;

  void close_scope();
  // The lowered function with what the tables hold; they are left empty.
  Mir package(Mir out);

  // The function's parameters as slots 1..n (mir_gen.cpp).
  void lower_parameters(const ast::FuncDef& func);
  // statements (lower_stmt.cpp)
  void lower_let(const ast::Let& let);
  // Refuses (E7011) `let copy = *self;` in a method taking `&self` or
  // `&mut self` of a type without `Copy`: the value cannot leave the borrow.
  void refuse_move_out_of_self(const ast::Let& let);
  void note_mut_ref_local(const ast::Let& let);
  bool holds_mut_ref(const ast::AstNode& value) const;
  void lower_let_pattern(const ast::AstNode& pattern, const ast::AstNode& value, std::optional<Type> declared);
  Type with_value_arguments(const Type& declared, uint32_t value) const;
  // Whether `given`, the type of a value, says what a `Vec<_>` or
  // `HashMap<_, _>` annotation leaves open.
  bool fills_placeholders(const Type& declared, const Type& given) const;
  void lower_assign(const ast::AstNode& target, const ast::AstNode& value);
  bool lower_destructuring_assign(const ast::AstNode& target, const ast::AstNode& value);
  void lower_assign_combined(const ast::AssignOp& assign);
  void lower_assign_id(const ast::AstNode& target, uint32_t value);
  void type_element_by_store(const ast::Subscript& sub, uint32_t v);
  // `*t = v` of a borrowed tuple or array: v's cells stored into the
  // borrowed one's; false for any other value.
  bool store_cells_through(uint32_t place, uint32_t v);
  void lower_if_stmt(uint32_t cond, const ast::Nodes& then, const ast::Nodes& else_);
  MirBody value_branch(const ast::Nodes& nodes, uint32_t result);
  void lower_for(const ast::For& loop);
  void lower_for_range(const ast::For& loop, uint32_t start, uint32_t end, RangeEnd kind);
  // `changes` (`&mut xs`, `iter_mut()`): a scalar element is given by its
  // address, so `*x += 1` writes into the array or vector.
  void lower_for_array(const ast::For& loop, uint32_t array, bool enumerate = false, bool changes = false);
  void lower_while(const ast::While& loop);
  void lower_await_stmt(const ast::Await& await);
  void lower_const_def(const ast::ConstDef& def);

  // expressions (lower_expr.cpp)
  uint32_t lower_literal(const ast::AstNode& node, uint32_t id);
  uint32_t lower_name(const ast::Var& var, uint32_t id);
  // A constant named by `name`; none when it names no constant.
  std::optional<uint32_t> lower_constant_name(const std::string& name, uint32_t id);
  // Reports a name nothing binds, as the fault it is.
  void refuse_unbound_name(const std::string& name);
  // A range, a field read, an `as` cast and a tuple as values.
  uint32_t lower_range_expr(const ast::Range& range);
  uint32_t lower_field_access(const ast::FieldAccess& access, uint32_t id);
  uint32_t lower_cast(const ast::Cast& cast, uint32_t id);
  uint32_t lower_tuple_expr(const ast::Tuple& tuple, uint32_t id);
  // Whether `name` is `T::ITEM` for a type parameter `T` of the generic
  // function being lowered.
  bool names_type_parameter_item(const std::string& name) const;
  // A name lowering knows without a binding: a function, a variant, a struct.
  bool is_known_name(const std::string& name) const;
  // `name` as the module of the function being lowered would register it.
  std::optional<std::string> in_own_module(const std::string& name) const;
  // closures (lower_closure.cpp)
  // `expected`: a callable type the closure is given to, which types its
  // parameters when they are written without one.
  uint32_t lower_closure(const ast::Closure& closure, const Type* expected = nullptr);
  // The same for a closure made up by lowering, which the record keeps.
  uint32_t lower_closure_node(std::shared_ptr<const ast::Closure> closure, const Type* expected);
  uint32_t lower_closure_record(ClosureRecord record, const Type* expected);
  // A function of the program used as a closure value.
  uint32_t lower_function_value(const std::string& name, const ast::FuncDef& def, const Type* expected);
  // A path named as a function value (`String::from`, `i32::max`, a tuple
  // variant, a generic function): a closure calling it; none when `path`
  // names no such function.
  std::optional<uint32_t> lower_function_path(const std::string& path);
  uint32_t lower_path_closure(const std::vector<std::string>& params, ast::AstNode body);
  // `node` as a value given where `expected` is declared: closures and
  // function names given for a callable type become closure values.
  uint32_t lower_expected(const ast::AstNode& node, const Type* expected);
  // A closure in `value` not typed yet takes its parameter types from
  // `expected` when that is callable: a closure stored where a callable
  // type is declared (a vector's or a map's elements).
  void give_callable_type(uint32_t value, const Type& expected);
  uint32_t number_into(const ast::AstNode& node, uint32_t value, const Type& wanted);
  uint32_t number_as(uint32_t value, const Type& wanted);
  void claim_into(const ast::AstNode& node);
  std::optional<uint32_t> into_number(const ast::Call& call, uint32_t receiver);
  // A call of the closure value in `callee` (written `what`).
  uint32_t lower_closure_call(uint32_t callee, const std::string& what, const ast::Nodes& args, uint32_t id);
  // A call of the closure value in `callee` with argument values.
  uint32_t call_closure(uint32_t callee, const std::string& what, const mir::IdList& values, uint32_t id);
  // `xs.iter().map(f).filter(g).sum()` and the like as one loop over `xs`
  // (lower_iterator.cpp); none when `call` is no such chain.
  std::optional<uint32_t> lower_iterator_chain(const ast::Call& call, uint32_t id);
  // `a.eq(b)` / `a.ne(b)` of two iterator chains.
  std::optional<uint32_t> lower_iterator_equality(const ast::Call& call, uint32_t id);
  bool walks_given_iterator(const ast::AstNode& base, const ast::Call& call) const;
  // `for x in chain { .. }` over a chain with adapters; false when the loop
  // walks no such chain.
  bool lower_for_chain(const ast::For& loop);
  friend class ChainLowering;
  friend class ChainEnd;
  // Per-receiver method tables (method_table.hpp) lower through the
  // generator's own helpers.
  friend class SequenceMethods;
  friend class NumericMethods;
  friend class CharMethods;
  friend class TextMethods;
  friend class MapMethods;
  friend class SetMethods;
  friend class OptionMethods;
  friend class ResultMethods;
  friend class DeclaredTypeReader;
  friend class StatementLowering;
  friend class CursorMethods;
  friend class CallLowering;
  friend class ArgumentLowering;
  friend class PathCallLowering;
  // `next`, `peek`, `next_if` and `next_if_eq` of a variable holding a
  // chain walked one element at a time; none for any other call.
  std::optional<uint32_t> lower_lazy_call(const ast::Call& call, uint32_t id);
  // Refuses a read of a variable holding such a chain other than the ones
  // that walk it in turn.
  void refuse_lazy_read(const std::string& name, uint32_t slot);
  // An option cell of `element`: Some of what `held` computes (only when
  // `present` holds) or None.
  uint32_t option_cell(uint32_t present, const Type& element, const std::function<uint32_t()>& held);
  // `peekable()` and `unzip()` of a chain, which take its elements collected.
  std::optional<uint32_t> lower_collected_end(const ast::Call& call, uint32_t id);
  // Whether the variable `name` holds an iterator walked by a cursor.
  bool holds_cursor(const std::string& name) const;
  // The program's own type implementing `Iterator` that `node` gives, read
  // without lowering it: a variable, a struct literal or a call's declared
  // result. None for anything else.
  std::optional<std::string> user_iterator_type(const ast::AstNode& node) const;
  bool holds_cursor_value(uint32_t value) const;
  bool calls_own_method(const ast::Call& call) const;
  // The struct whose own method `call` runs, read from the locals; none for
  // a call of anything else.
  std::optional<std::string> own_method_owner(const ast::Call& call) const;
  // A call of a function or method of the program declared to return an
  // iterator (`-> impl Iterator<Item = T>`), which gives its elements
  // gathered in a vector.
  bool returns_iterator(const ast::AstNode& node) const;
  // The value of a function declared to return an iterator: the elements,
  // gathered as it returns.
  uint32_t lower_returned_iterator(const ast::AstNode& value);
  // Whether a parameter declared `text` of `def` takes an iterator
  // (`impl Iterator<..>`, `I` of `I: Iterator`).
  bool takes_iterator(const ast::FuncDef& def, std::string_view text) const;
  // Refuses a chain whose closures print or change state given where its
  // elements are gathered ahead of their use (`what`: that place).
  void refuse_acting_chain(const ast::AstNode& node, std::string_view what);
  // A range's elements in a vector of their own (what a walk over an
  // iterator given or returned reads); any other value as it is.
  uint32_t range_as_vector(uint32_t value, std::string_view what);
  // The cursor a `let` keeps for an iterator (`v.iter()`, `s.chars()`, a
  // chain ending in an adapter); none when `value` is no such iterator.
  std::optional<uint32_t> lower_held_iterator(const ast::AstNode& value);
  // `Reverse(k)` / `std::cmp::Reverse(k)`: k, typed to order the other way
  // round; none for any other call.
  std::optional<uint32_t> lower_reverse(std::string_view name, const ast::Nodes& args);
  // The elements of the vector `items` walked by a cursor from the first.
  uint32_t cursor_over(uint32_t items);
  // `next`, `peek`, `next_if` and `next_if_eq` of a peekable iterator.
  std::optional<uint32_t> lower_cursor_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  // A result cell of `cell_type`: Ok of what `good` computes when `ok`
  // holds, else Err of what `bad` computes.
  uint32_t result_cell(uint32_t ok, const Type& cell_type, const std::function<uint32_t()>& good,
                       const std::function<uint32_t()>& bad);
  // `unwrap`, `expect`, `unwrap_or`, `is_some`, … of an option or result.
  std::optional<uint32_t> lower_cell_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  // options and results (lower_option.cpp)
  // The methods of an option or result (`unwrap`, `map`, `and_then`,
  // `ok_or`, `take`, `zip`, …), also through a reference to one; none for
  // other receivers. An unknown method of a cell is refused.
  std::optional<uint32_t> lower_cell_combinator(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  std::optional<uint32_t> lower_option_combinator(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  std::optional<uint32_t> lower_result_combinator(const std::string& m, const mir::IdList& ids, uint32_t id);
  // `take`, `replace`, `insert`, `get_or_insert_with` and `as_mut`, which
  // change the option where the receiver lives (`through`: the address of
  // the option, for a receiver that is a reference to one).
  std::optional<uint32_t> lower_option_in_place(const ast::Call& call, const mir::IdList& ids,
                                                std::optional<uint32_t> through);
  // What Some or Ok in `cell` holds, or (`error`) what Err holds, typed by
  // the cell's type.
  uint32_t cell_content(uint32_t cell, bool error);
  // Stops the program unless `holds`, as a failed `unwrap`/`expect` of
  // `cell` does: the `expect` text `given` or else `fixed`, then for a
  // result ": " and its other side (`shown_error`: the Err) as `{:?}`.
  void stop_unless_held(uint32_t cell, uint32_t holds, std::string fixed, std::optional<uint32_t> given,
                        bool shown_error);
  uint32_t error_to_return(uint32_t cell);
  uint32_t lower_parse_error_debug(uint32_t value, const Type& type, bool print, uint32_t id);
  // A new cell of `variant` ("Option::Some", "Result::Err", …) holding
  // `held` (none for None), of `type` when known.
  uint32_t new_cell(std::string_view variant, std::optional<uint32_t> held, const std::optional<Type>& type);
  // A slot holding what `yes` computes when `cond` holds, else what `no`
  // computes; only the side taken runs. Typed `type`, else as the side
  // whose type is known (`yes` first).
  uint32_t either(uint32_t cond, const std::function<uint32_t()>& yes, const std::function<uint32_t()>& no,
                  std::optional<Type> type = std::nullopt);
  // The value `Default::default()` gives for `type`; none (and refused)
  // for a type without one here.
  std::optional<uint32_t> default_value(const Type& type, std::string_view what);
  // `v.get(i)` of a vector or an array of known length: Some(element) or
  // None; `get_mut`, `first_mut` and `last_mut` give a writable borrow.
  std::optional<uint32_t> lower_sequence_get(const std::string& m, const mir::IdList& ids);
  // `Some` of a writable borrow of the element at `index` when `present`.
  uint32_t element_borrow(uint32_t sequence, uint32_t index, uint32_t present, const Type& element);
  // The value an option (or a result's Ok, `present` "Result::Ok") of
  // `held` holds, in a vector of none or one.
  uint32_t option_elements(uint32_t cell, const Type& held, std::string_view present = "Option::Some");
  // (byte offset, character) of each character of `text`, in a vector.
  uint32_t lower_char_indices(uint32_t text);
  uint32_t lower_text_split_at(uint32_t text, uint32_t at);
  std::optional<uint32_t> lower_text_from_bytes(const std::string& name, const ast::PathCall& call, uint32_t id);
  // Lowers the code of closure `k` with these parameter types.
  void lower_closure_code(size_t k, const std::vector<std::optional<Type>>& params);
  // A closure value given to a host function, which runs code by its
  // address: the address of the function it was made from; refused when
  // it was written as a closure.
  uint32_t host_argument(uint32_t value, const std::string& callee);
  // A returned value: typed by the callable the function declares it returns.
  uint32_t lower_returned(const ast::AstNode& value);
  // The result a closure's value is read for: its `->` type, else the
  // expected callable's result when that says more than a word.
  std::optional<Type> closure_result(const ast::Closure& closure, const std::optional<Type>& expected) const;
  // A closure's body, its last value typed by the result its code is read for.
  uint32_t lower_closure_body(const ast::AstNode& body);
  // Lowers the code of every closure no call has typed yet.
  void finish_closures();
  // In a fresh generator: the function running the code of `record`.
  Mir lower_lifted(const ClosureRecord& record, const std::vector<std::optional<Type>>& params);
  // Whether a parameter declared with this text is given the address of
  // the caller's variable: `&mut Vec<T>`, as pushing may move a vector,
  // `&mut String`, as appending makes new text, and `&mut &T`
  // (`repoints_borrow`).
  bool changes_vector(std::string_view type_text) const;
  // `&mut &T` of a struct, array or map (held as their addresses): `*r =
  // other` makes the caller's variable borrow another value.
  bool repoints_borrow(std::string_view type_text) const;
  // The address of the variable (or field) holding the vector `node` names,
  // for a parameter that `changes_vector`.
  uint32_t lower_vector_place(const ast::AstNode& node);
  std::optional<uint32_t> bind_text_or_vector_borrow(const std::string& name, const ast::AstNode& value);
  // The type of the variable, field or element `place` names, read from the
  // types of the locals and the fields' declarations; none for any other
  // expression.
  std::optional<Type> place_type(const ast::AstNode& place) const;
  // The callable type a declared type text names ("fn(A) -> R", `impl Fn`).
  std::optional<Type> callable_type(std::string_view text) const;
  // The type a closure's parameter declared with this text is given as: a
  // parameter that `changes_vector` takes the address of the caller's
  // variable, a pointer to the text or vector.
  std::optional<Type> closure_param_type(std::string_view text) const;
  // Whether a closure's parameter of type `t` is such an address.
  static bool is_vector_place(const std::optional<Type>& t);

  Closures closures_;
  // The copy `t.1` reads out of a tuple, and the address of the cell it was
  // read from: `&mut t.1` borrows the cell, not the copy.
  std::unordered_map<uint32_t, uint32_t> tuple_part_cells_;
  // Whether the function's declared result is an option or result of a
  // reference (`-> Option<&mut Account>`).
  bool gives_back_reference() const;
  uint32_t lower_const_value(const ctfe::ConstValue& value, uint32_t id);
  uint32_t lower_const_init(const std::string& name, const ast::AstNode& init, uint32_t id);
  // The type text the constant known by `key` is declared with; null when
  // none is known.
  const std::string* declared_const_type(const std::string& key) const;
  // `value`, the constant `key`'s, read at the integer type its declaration
  // gives it: a u8 constant is a u8 wherever it is read.
  uint32_t at_declared_type(const std::string& key, uint32_t value);
  // An evaluator's context holding the constants this function sees, each
  // at its declared integer type.
  ctfe::ConstContext constant_context() const;
  // The type texts of the constants declared in the function's blocks.
  std::unordered_map<std::string, std::string> local_const_types_;
  uint32_t lower_binary(const ast::BinaryOp& op);
  uint32_t lower_logical(const ast::BinaryOp& op);
  // A method of text or a vector reached through a `&mut`, run on what it
  // points at.
  std::optional<uint32_t> lower_through_borrow(const ast::Call& call, uint32_t borrow, uint32_t id);
  uint32_t single_result(uint32_t id);
  uint32_t to_declared_float(const ast::AstNode& value, uint32_t id, const Type& declared, const std::string& where);
  std::optional<Type> unsigned_result(std::string_view op, uint32_t l, uint32_t r) const;
  void stop_on_remainder_overflow(uint32_t l, uint32_t r, const Type& type);
  // Stops the program with `message` when `condition` holds.
  void stop_when(uint32_t condition, std::string message);
  uint32_t shift_count_in_width(uint32_t count, const Type& type);
  uint32_t wrapped_to_width(uint32_t value, const Type& type, std::string_view op);
  uint32_t lower_float_binary(const ast::BinaryOp& op, uint32_t l, uint32_t r);
  uint32_t lower_unary(const ast::UnaryOp& op);
  // `address` asks for the address even of a shared borrow of a scalar,
  // which is otherwise the value (`&x as *const i64`).
  uint32_t lower_borrow(const ast::UnaryOp& op, bool address = false);
  uint32_t lower_deref(uint32_t pointer);
  // A `&mut` of a scalar (`&mut i32`) kept where a scalar or a shared borrow
  // of one is declared, which holds the value itself: what it points at.
  // Other values as they are.
  uint32_t scalar_through_pointer(uint32_t value, const Type& declared);
  uint32_t lower_subscript(const ast::Subscript& sub, uint32_t id);
  // `t.0`: element `field` of the tuple in `tuple`.
  uint32_t lower_tuple_field(uint32_t tuple, const std::string& field);
  // The source text of `node` (lowered to `id`) when its declaration makes
  // it a plain integer: an integer literal, a variable or parameter declared
  // with an integer type, a field a known struct declares with one. Values
  // lowering only takes for integers (results of undeclared calls) are not.
  std::optional<std::string> declared_integer(const ast::AstNode& node, uint32_t id) const;
  // Refuses a function name given where a struct or an array is declared.
  void refuse_function_value(const ast::AstNode& value, const Type& declared, const std::string& where);
  // Refuses a tuple, a number, text, an array or another struct or enum
  // given where a struct is declared; true when it did.
  bool refuse_mismatched_struct(const ast::AstNode& value, uint32_t id, const Type& declared,
                                const std::string& where);
  // Refuses a value of one kind (number, text, collection, map, option,
  // result, struct) given where another is declared, and a `Some`/`Ok`/`Err`
  // written with a payload of another kind than the declared cell's
  // (kind_check.cpp). `literal_checked`: the type check judges a literal
  // given there.
  // An array literal or repeat whose length is not the declared array's.
  void refuse_array_length(const ast::AstNode& value, const Type& declared, const std::string& where);
  void refuse_other_kind(const ast::AstNode& value, uint32_t id, const Type& declared, const std::string& where,
                         bool literal_checked = true);
  std::optional<std::string> payload_clash(const ast::AstNode& value, const Type& declared, const Type& given) const;
  // Whether the number type of `id` is the value's own, not one lowering
  // filled in for want of knowing.
  bool number_known(const ast::AstNode& value, uint32_t id, const Type& given) const;
  // Whether the program declares a struct or enum of this name.
  bool declares_type(const std::string& name) const;
  // Whether a variable of this type holds its value by address as text, a
  // collection, a map, an option or a result: a value of another kind
  // assigned to it is judged even when no type was written for it.
  bool held_by_address(const Type& type) const;
  // Refuses an integer literal in `node` that `declared` (or the element
  // or part of it that the literal lands in) has no value for, and
  // arithmetic on constants that leaves it.
  void refuse_unfitting_integers(const ast::AstNode& node, const Type& declared);
  uint32_t lower_try(const ast::AstNode& operand);
  uint32_t lower_dict(const ast::DictLit& dict);
  bool is_array_base(uint32_t base) const;
  // Stops the program when `index` lies outside an array of known length.
  void emit_bounds_check(uint32_t base, uint32_t index);
  uint32_t lower_vector_method(const ast::Call& call, const std::string& m, const mir::IdList& ids, uint32_t id);
  // `v.pop()` as Rust's option: Some(last) or None when `vector` is empty.
  uint32_t popped_option(uint32_t vector);
  // The value a kept `v.pop()` gives: the element for an array written
  // `[dynamic]T`, Rust's option for a `Vec`.
  uint32_t kept_pop(const ast::Call& call, uint32_t vector);
  // Remembers a local written `[dynamic]T` (declared so, or bound to such a
  // literal), whose `pop` gives the element.
  void note_language_array(const ast::Let& let);
  void refuse_plain_println(const mir::IdList& ids);
  uint32_t pop_last(uint32_t vector);

  // calls (lower_call.cpp)
  uint32_t lower_call(const ast::Call& call, uint32_t id);
  std::optional<uint32_t> lower_recognised_call(const ast::Call& call, uint32_t id);
  // `(lo..hi).contains(&x)` of a range written in place.
  std::optional<uint32_t> lower_range_contains(const ast::Call& call);
  uint32_t lower_ordinary_call(const ast::Call& call, uint32_t id);
  // The type of a closure given for a parameter declared with a type
  // parameter whose bound is callable, from the arguments before it.
  std::optional<Type> bound_callable(const ast::FuncDef& def, std::string_view callee, std::string_view text,
                                     const mir::IdList& before, size_t position) const;
  bool waits_for_later_arguments(const ast::FuncDef& def, std::string_view callee, const ast::Nodes& args, size_t k,
                                 std::string_view text) const;
  std::optional<std::string_view> generic_callable_bound(const ast::FuncDef& def, std::string_view callee,
                                                         std::string_view text) const;
  // The arguments of a call of `def` (null: not the program's), appended to
  // `ids`; `skip`: parameters the receiver fills.
  // Returns the mark `finish_arguments` takes.
  size_t lower_arguments(const ast::FuncDef* def, std::string_view callee, const ast::Nodes& args, size_t skip,
                         mir::IdList& ids);
  // After the call `lower_arguments` lowered the arguments of: arrays given
  // for `&mut [T]` take back what the callee wrote into their copies.
  void finish_arguments(size_t mark);
  void type_by_parameter(const ast::FuncDef& def, std::string_view callee, const ast::AstNode& arg,
                         std::string_view text);
  // A loop running `body` with each index 0..n (a slot of its own per
  // round); the index moves on before the body, so `continue` may leave it.
  void count_loop(uint32_t n, const std::function<void(uint32_t index)>& body);
  // Appends `value` to the vector in slot `vector`, which a push may move.
  void push_into(uint32_t vector, uint32_t value);
  // A vector holding the `n` elements of the array in `array`.
  uint32_t array_to_vector(uint32_t array, uint64_t n, const Type& element);
  uint32_t lower_path_call(const ast::PathCall& call, uint32_t id);
  uint32_t lower_slice(uint32_t base, const ast::Range& range, uint32_t id);
  std::optional<std::string> owner_of_method(const std::string& method, uint32_t receiver);
  std::optional<std::string> generic_impl_owner(const std::string& path, const std::string& m) const;
  void type_generic_receiver(const ast::Call& call, const std::string& owner, const std::string& m, mir::IdList& ids);
  std::optional<std::string> number_operator_owner(std::string_view method, const mir::IdList& operands);
  std::optional<std::string> builtin_type_owner(const std::vector<std::string>& owners, const Type& type);
  uint32_t call_impl_method(const std::string& owner, const std::string& m, mir::IdList ids, std::vector<Type> type_args,
                            uint32_t id);
  // Whether the program (or a loaded module) defines a function of this name.
  bool program_defines(const std::string& function) const;
  // The program's own struct or enum within `type` that lacks `trait`,
  // where `type` has the trait only when what it holds has it: the type
  // itself, or one an option, result, box, vector, array, slice, tuple or
  // (with `through_borrows`) a borrow holds. Nothing where every such type
  // has it or is not known (lower_operators.cpp).
  std::optional<std::string> own_type_lacking(const Type& type, std::string_view trait, bool through_borrows) const;
  // Refuses (E2019) `op` on values of `type` when they hold one of the
  // program's types without its `PartialEq`; true when refused. With
  // `held_only`, such a type compared itself is let be.
  bool refuse_equality_without_partial_eq(std::string_view op, const Type* type, bool held_only);
  // Whether `expr`, lowered to `value`, is surely owned, not a borrow.
  bool is_surely_owned(const ast::AstNode& expr, uint32_t value) const;
  void refuse_foreign_mut_receiver(const ast::FuncDef& func);
  // Refuses a write through a shared borrow, and one to a binding not
  // declared `mut` that holds its value already (write_access.cpp).
  void refuse_forbidden_writes(const ast::FuncDef& func);
  uint32_t lower_overload_call(const std::string& name, const ast::AstNode& arg, uint32_t id);
  // Of the functions `name$0`, `name$1`, .. that several impls of one trait
  // define, the one whose parameter at `param` takes a `given`; none (and
  // the compile stopped) when no one or several do.
  std::optional<std::string> choose_overload(const std::string& name, size_t param, const Type& given);
  uint32_t lower_trait_answer(const ast::Call& call, uint32_t id);
  // A SIMD lane written as a number outside its vector is a compile error.
  void refuse_constant_lane(const std::string& name, const ast::Nodes& args, const ast::Strings& type_args);
  // A SIMD lane set the program does not define, lowered by `lower` and
  // then the place named first takes the new vector the set makes; none for
  // any other call.
  std::optional<uint32_t> lower_lane_set(const std::string& name, const ast::Nodes& args, uint32_t id,
                                         const std::function<uint32_t()>& lower);
  // Whether a type text names a type parameter of the generic function
  // being lowered (not of an instance of it).
  bool mentions_own_type_parameter(std::string_view type_text) const;
  Type trait_question_type(std::string_view text) const;
  // A method of a number (lower_numeric.cpp); none when the receiver is no
  // number.
  std::optional<uint32_t> lower_numeric_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  // Reports a float of the other width given to a float's method.
  bool refuse_mixed_float_width(const ast::Call& call, const mir::IdList& ids);
  std::optional<uint32_t> lower_scalar_method_path(const ast::PathCall& call);
  // `size_of::<T>()` / `align_of::<T>()` under any of their paths.
  std::optional<uint32_t> lower_size_of(std::string_view name, const ast::Strings& type_args, size_t argc);
  // The (size, alignment) of a value of `type`; none, with `why` filled, when not known.
  std::optional<std::pair<int64_t, int64_t>> layout_of(const Type& type, std::string& why, int depth) const;
  // `checked_*`, `saturating_*`, `overflowing_*` and `abs_diff` of an
  // integer, at the receiver's width; none for other methods.
  std::optional<uint32_t> lower_width_arithmetic(const std::string& m, const mir::IdList& ids, uint32_t id);
  // `count_ones`, `leading_zeros`, `rotate_left`, `swap_bytes`, ... at the receiver's width.
  std::optional<uint32_t> lower_bit_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  // `is_ascii`, `is_ascii_punctuation`, ... of a `char` or a `u8`.
  std::optional<uint32_t> lower_ascii_class(const std::string& m, const mir::IdList& ids, uint32_t id);
  // The `is_…` tests and ASCII case changes of a character, and `to_digit`.
  std::optional<uint32_t> lower_char_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  // `char::from_digit(d, radix)`: the digit's character, if it is one.
  uint32_t char_from_digit(uint32_t digit, uint32_t radix);
  // A slot holding `when_true` if `cond` holds, else `when_false`.
  uint32_t pick(uint32_t cond, uint32_t when_true, uint32_t when_false, const Type& type);
  // orderings (lower_ordering.cpp)
  // The `Ordering` enum a program gets without declaring one.
  static const ast::EnumDef& builtin_ordering();
  bool is_ordering(uint32_t id) const;
  // Less when `less` holds, else Greater when `greater` holds, else Equal.
  uint32_t ordering_of(uint32_t less, uint32_t greater);
  // The `Ordering` of the values in `a` and `b` (`a.cmp(&b)`), by their type.
  uint32_t compare_values(uint32_t a, uint32_t b);
  uint32_t total_order(uint32_t a, uint32_t b, const Type& type);
  // The `Ordering` of `count` pairs of parts taken in turn, the first that
  // differs deciding (tuples, fields, a variant's payload).
  uint32_t compare_in_turn(size_t count, const std::function<std::pair<uint32_t, uint32_t>(size_t)>& parts);
  // The `Ordering` of two values of the program's struct or enum `name`:
  // by its `cmp` when written by hand, else as derived; none for a name
  // the program does not declare.
  std::optional<uint32_t> compare_own_type(uint32_t a, uint32_t b, const std::string& name);
  uint32_t compare_enum_values(uint32_t a, uint32_t b, const ast::EnumDef& def);
  // `a < b` (`<=`, `>`, `>=`) of tuples and of the program's structs and
  // enums, through their `Ordering`; none for other operands.
  std::optional<uint32_t> lower_ordered_comparison(std::string_view op, uint32_t l, uint32_t r);
  // Whether values like `id`'s are ordered part by part: tuples and the
  // program's structs and enums.
  bool ordered_by_parts(uint32_t id) const;
  // The tuple a borrow of one (`&T` of a generic given a tuple) stands for;
  // other values as they are.
  uint32_t compared_through_borrow(uint32_t value);
  // `max(a, b)` (or `min`) by the values' `Ordering`.
  uint32_t choose_by_order(bool max, uint32_t a, uint32_t b);
  // `cmp` and `partial_cmp` of values, and the methods of an `Ordering`.
  std::optional<uint32_t> lower_ordering_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  std::optional<uint32_t> lower_then_with(const ast::Call& call, uint32_t id);
  // maps (lower_map.cpp)
  uint32_t new_map(bool sorted, uint32_t id, bool set = false);
  // A key as the map compares it: a borrowed number is the number.
  uint32_t plain_key(uint32_t key);
  // How the runtime compares keys of this map: 0 as numbers, 1 as text,
  // else the text of their shape (`key_shape`).
  uint32_t map_key_kind(uint32_t map, uint32_t key);
  // The runtime's description of a key of `type` (see the runtime's map);
  // none for a type that cannot be a key.
  std::optional<std::string> key_shape(const Type& type);
  // The methods of a set (`insert` telling whether the value was new,
  // `contains`, `union`, ..).
  std::optional<uint32_t> lower_set_method(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  // A vector of the keys (`values` false) or values of a map, in the order
  // the map is walked.
  uint32_t map_entries(uint32_t map, bool values);
  // `map.range(a..b)` of a sorted map or set: its keys (a set's) or its
  // (key, value) pairs inside the range written, in order, as a vector.
  uint32_t keyed_range(uint32_t map, const ast::AstNode& written, uint32_t range);
  // `map.clone()` / `set.clone()`: a map of its own holding copies.
  uint32_t copy_keyed(uint32_t map);
  // The value `or_default` gives a map value of this type: empty text and
  // collections, a struct's `default()`, zeros, and tuples of these.
  uint32_t default_of(const Type& type);
  // `first_key_value`, `last_key_value`, `pop_first`, `pop_last` of a
  // sorted map, and `first` / `last` / `pop_*` of a sorted set: the
  // entry at that end as an option, removed when `take`.
  uint32_t keyed_end(uint32_t keyed, bool first, bool take);
  // A map or set of the kind `target` names holding the vector's elements
  // (for a map, (key, value) pairs), as `collect` into one builds.
  uint32_t collect_keyed(uint32_t vector, const Type& target);
  // A map made untyped takes the types of its first entry.
  void learn_map_types(uint32_t map, const ast::AstNode* receiver, uint32_t key, uint32_t value);
  // A value stored into the map through the address `entry(k).or_insert(v)`
  // gave: the map's values take its type where theirs is still open.
  void learn_map_value(uint32_t map, uint32_t value);
  // The map each such address is into.
  std::unordered_map<uint32_t, uint32_t> entry_maps_;
  uint32_t map_value(uint32_t map, uint32_t key, uint32_t id);
  void map_insert(uint32_t map, uint32_t key, uint32_t value);
  std::optional<uint32_t> lower_map_method(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  // `map.entry(k).or_insert(v)` (and `or_default`, `or_insert_with`): the
  // address of the entry's value.
  std::optional<uint32_t> lower_map_entry(const ast::Call& call, uint32_t id);
  // `changes` (`&mut map`, `iter_mut()`): each value is given where it can
  // be changed, as `values_mut` gives it.
  void lower_for_map(const ast::For& loop, uint32_t map, bool changes);
  // Where the map's value in `slot` can be changed: the slot's address for
  // numbers, text and vectors, the value for what is an address already.
  uint32_t changeable_value(uint32_t map, uint32_t slot);
  // A value matched or unwrapped: `v.pop()` of a vector is the option
  // Rust's pop gives, also where lowering cannot tell the receiver's type.
  uint32_t lower_scrutinee(const ast::AstNode& node);
  // The value `patterns` are matched against: `lower_scrutinee`'s, except
  // that an option matched as a place (`&mut opt`, or by a `ref mut`
  // binding) gives its bindings the address of what it holds.
  uint32_t lower_matched(const ast::AstNode& node, const std::vector<const ast::AstNode*>& patterns);
  // The variable `name` holds a `&mut` of an option (a parameter, `let r =
  // &mut opt;`, an element of `iter_mut()`).
  bool borrows_option_mutably(const ast::AstNode& name);
  // The slot a `match` or `if let` tests, remembered when matched through `&mut`.
  uint32_t matched_slot(const ast::AstNode& node, const std::vector<const ast::AstNode*>& patterns);
  uint32_t lower_pattern_test_top(const ast::AstNode& pattern, uint32_t s, const Type* type);
  // Stores v into the variant field a pattern name is bound to, if it is one.
  void write_back_payload(uint32_t binding, uint32_t v, bool through_deref);
  void note_payload_cell(const ast::AstNode& sub, uint32_t binding, uint32_t block, size_t k);
  void note_slice_cell(const ast::AstNode& sub, uint32_t binding, uint32_t sequence, uint32_t index);
  void note_element_cell(uint32_t binding, uint32_t x, uint32_t i, const std::optional<Type>& element, bool changes);
  // `sort`, `reverse`, `contains`, `is_empty` of arrays and vectors.
  std::optional<uint32_t> lower_sequence_method(const std::string& m, const mir::IdList& ids, uint32_t id);
  // vectors (lower_sequence.cpp)
  // `sort_by`, `retain`, `insert`, `join` and the other methods of vectors
  // and arrays that take closures or reshape them; none for other receivers.
  std::optional<uint32_t> lower_sequence_call(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  void refuse_unwritten_constants(const ast::FuncDef& def, const ast::Call& call);
  // `std::mem::swap`, `std::mem::replace` and `std::mem::take`; none for
  // other names.
  std::optional<uint32_t> lower_mem_exchange(const std::string& name, const ast::Nodes& args);
  // shared ownership (lower_shared.cpp)
  // `Rc::new`, `Rc::clone`, `Rc::ptr_eq`, `Rc::strong_count`, `Cell::new`,
  // `RefCell::new`; none for other names.
  std::optional<uint32_t> lower_shared_path_call(const std::string& name, const ast::Nodes& args, uint32_t id);
  // A method of an `Rc` (whose value `receiver` becomes, but for `clone`),
  // `Cell` or `RefCell`; none for other receivers.
  std::optional<uint32_t> lower_shared_method(const ast::Call& call, uint32_t& receiver, uint32_t id);
  // The value an `Rc` holds (through every `Rc` around it); other values
  // as they are.
  uint32_t see_through_rc(uint32_t value);
  // What an `Rc`, `Cell` or `RefCell` holds, read now; other values as
  // they are.
  uint32_t shared_value(uint32_t value);
  // The vector a `&mut Vec<T>` (a `borrow_mut()`) points at; other values
  // as they are.
  uint32_t sequence_through_pointer(uint32_t value);
  // Whether a parameter declared `param_text` of `def` takes an `Rc`
  // itself, not the value it holds.
  bool wants_rc(const ast::FuncDef& def, std::string_view param_text) const;
  // A new block of `Rc`, `Cell` or `RefCell` (by `kind`) holding `value`.
  uint32_t shared_cell(std::string_view kind, uint32_t value);
  // A clone of a `Cell` or `RefCell`: a cell of its own holding a copy of
  // the value (an `Rc` is shared, as its clone is); none for other values.
  std::optional<uint32_t> copy_shared_cell(uint32_t value, int depth);
  // Another handle of the block `rc`, counted.
  uint32_t share_rc(uint32_t rc);
  // Why `Rc::strong_count` cannot be exact in this program; empty if it can.
  std::string uncounted_handles();
  // Where `value` holds `Rc` handles: they are dropped or copied uncounted
  // here, for `why`.
  void note_dropped(uint32_t value, std::string_view why);
  // Whether a value of `type` holds `Rc` handles, in it or in its fields.
  bool holds_handles(const Type& type, int depth = 0) const;
  // `{:?}` of a `Cell` or `RefCell`; none for other values.
  std::optional<uint32_t> lower_shared_debug(uint32_t value, const FormatOptions& options, bool print, uint32_t id);
  // The element count of the vector or array in `sequence`.
  // `v.drain(a..b)`: the elements of the range written, taken out of v and
  // given back as a vector, which `collect`, `for` and chains walk.
  uint32_t drain_range(uint32_t v, const ast::AstNode& written, uint32_t range, uint32_t id);
  uint32_t sequence_length(uint32_t sequence);
  // `VecDeque`'s methods on a vector: `push_back`, `push_front`, `pop_front`
  // and `pop_back` (options), `front`, `back`. Taking from the front moves
  // the rest down, as `remove(0)` does.
  std::optional<uint32_t> lower_deque_method(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  // A variable, or a field of one, declared or made a `VecDeque`.
  bool is_deque_receiver(const ast::AstNode& receiver) const;
  std::optional<uint32_t> deque_remove(const ast::Call& call, const mir::IdList& ids);
  // Element `index` of `sequence`, typed as its elements are.
  uint32_t sequence_get(uint32_t sequence, uint32_t index);
  // Sets the length of the vector in `vector` to `n`, no more than it holds.
  void set_vector_length(uint32_t vector, uint32_t n);
  // Stops the program with `message` unless 0 <= index `op` limit.
  void index_check(uint32_t index, uint32_t limit, std::string_view op, std::string message);
  // The index past the last one an `a..=b` range of elements takes; a `b`
  // past any sequence's end (`..=usize::MAX`) stops the program first, where
  // b + 1 would wrap to an empty range.
  uint32_t past_last_index(uint32_t last);
  // Moves elements one place: from `from` on, element j takes element
  // j + step until j reaches `to`.
  void shift_elements(uint32_t sequence, uint32_t from, uint32_t to, int64_t step);
  // Sorts `sequence` in place, stably; `after(a, b)` tells whether element
  // a must come after element b.
  void merge_sort(uint32_t sequence, const std::function<uint32_t(uint32_t a, uint32_t b)>& after);
  // A method of text (`ids` the receiver and arguments lowered): its row
  // of the text methods, else the runtime's string function of its name,
  // else refused.
  uint32_t lower_text_call(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  // Texts grown in place (lower_text_growth.cpp): whether an append to
  // `place`, whose text `text` holds, may write into the text; the append
  // of a text or character `piece`; the sharing a read of a growing
  // variable needs; `s += t` of a growing variable (false: not one).
  GrowingTexts growing_;
  bool grows_in_place(const ast::AstNode& place, uint32_t text);
  uint32_t appended_text(uint32_t text, uint32_t piece);
  void share_read_text(const ast::Var& read, uint32_t slot);
  bool lower_text_append_assign(const ast::AssignOp& assign);
  std::optional<uint32_t> lower_text_search(const std::string& m, const mir::IdList& ids, uint32_t id);
  std::pair<uint32_t, uint32_t> searched_position(std::string_view host_search, uint32_t text, uint32_t pattern);
  ValueTarget target_;
  LetLearning lets_;
  void join_stored(const ast::AstNode& target, uint32_t value);
  void refuse_unlearnt_nones();
  // `node` lowered where its type is declared (a field, a parameter, the
  // function's result): a `parse()` or `collect()` in it reads that type.
  uint32_t lower_typed_by(const ast::AstNode& node, std::string_view declared);
  bool holds_trait_object(std::string_view declared);
  std::vector<Type> impl_args_of_path_call(const std::string& callee, const ast::PathCall& call) const;
  bool is_plain_generic_impl_method(const std::string& callee) const;
  bool serves_every_i64_call(const ast::FuncDef& def, const std::vector<std::string>& params,
                             const std::vector<Type>& args) const;
  // `vec![value; count]`.
  uint32_t lower_vector_repeat(const ast::AstNode& value, const ast::AstNode& count, uint32_t id);
  std::vector<Type> lower_type_args(const ast::Strings& type_args) const;
  // The type arguments a function call's turbofish gives its callee; none
  // where, in a generic function's own body, they name its type
  // parameters: those bind nothing until the function is instantiated, so
  // the call is the generic one, as if written without them.
  std::vector<Type> call_type_args(const ast::Strings& type_args) const;

  // aggregates (lower_aggregate.cpp)
  uint32_t lower_array_lit(const ast::ArrayLit& lit, uint32_t id);
  uint32_t lower_array_repeat(const ast::ArrayRepeat& rep, uint32_t id);
  uint32_t lower_dynamic_array(const ast::DynamicArrayLit& lit, uint32_t id);
  void round_single_elements(const ast::Nodes& elements, mir::IdList& ids);
  bool arrays_as_slices(mir::IdList& values, const std::optional<Type>& declared_element);
  bool names_declared_struct(const std::string& name) const;
  uint32_t lower_struct_lit(const ast::StructLit& lit, uint32_t id);
  // A struct is a value: a copy of its fields (structs inside copied too),
  // so writing one variable leaves the other as it was. Other values are
  // returned as they are.
  // `deep`: vectors and arrays in its fields are copied as well (a clone).
  uint32_t copy_struct(uint32_t value, int depth = 0, bool deep = false);
  uint32_t copy_enum(uint32_t value, const ast::EnumDef& def, int depth, bool deep);
  // An option or a result whose content is copied (`deep`: as a clone
  // copies it, else as a struct's copy does): a cell of its own around the
  // copy, so a write through one's `as_mut` leaves the other alone. None
  // for other values and for cells holding numbers or text.
  std::optional<uint32_t> copy_cell(uint32_t value, int depth, bool deep);
  uint32_t discriminant_of(uint32_t value, const ast::EnumDef& def);
  // `clone`: a struct, an array or a vector copied (elements too), any
  // other value as it is.
  uint32_t copy_value(uint32_t value, int depth = 0);
  // `node` as a value bound or assigned elsewhere: a struct read from a
  // place is copied.
  uint32_t lower_value_copy(const ast::AstNode& node);
  // The copy a place's value needs when stored elsewhere: structs, arrays and
  // tuples are copied, vectors and text are moved.
  uint32_t copy_of_place(uint32_t value);
  // Arrays and tuples: values copied whole wherever a struct holding them is.
  bool is_array_or_tuple(uint32_t value) const;
  // Whether a value of `type` is or holds (in a struct's fields) an array or
  // a tuple, which a copy of the value must copy too.
  bool holds_array_or_tuple(const Type& type, int depth = 0) const;
  // The fields of `S { a: 1, ..base }` that the literal does not give, read
  // from `base`.
  // `T::default()` of a number, text or vector, and `Default::default()`
  // where a let declares the type; none when the program defines it.
  std::optional<uint32_t> lower_default(std::string_view type_name, uint32_t id);
  // A character as the text of that character; any other value as it is.
  uint32_t text_of_char(uint32_t value);
  // What a text method's pattern argument is: text (or a char), a closure
  // testing each character, or a set of characters.
  enum class TextPattern { Text, Closure, CharSet };
  TextPattern text_pattern_kind(uint32_t pattern) const;
  // Refuses (E2008) a closure or a set of characters given as a text
  // method's pattern; true when it did.
  bool refuse_text_pattern(const std::string& m, uint32_t pattern);
  // `s.split(f)` / `s.find(f)` of a closure `f` over the characters.
  uint32_t lower_text_predicate(const std::string& m, uint32_t text, uint32_t test, uint32_t id);
  // `s.trim_matches(f)`, `trim_start_matches`, `trim_end_matches` of a closure.
  uint32_t lower_text_trim_predicate(const std::string& m, uint32_t text, uint32_t test, uint32_t id);
  // Walks the characters of `text`, `visit` seeing each with its width in
  // bytes while `at` holds its byte offset.
  void walk_text_chars(uint32_t text, uint32_t at, const std::function<void(uint32_t, uint32_t)>& visit);
  // `c.to_uppercase().collect()`, `.next()`, `.count()` of a character `c`.
  std::optional<uint32_t> lower_case_mapping_use(const ast::Call& call, const mir::IdList& ids, uint32_t id);
  // `s.extend(items)` of characters or texts.
  uint32_t lower_text_extend(const ast::AstNode& receiver, const mir::IdList& ids, uint32_t id);
  // The UTF-8 length in bytes of the character `c`.
  uint32_t utf8_width(uint32_t c);
  // `named`: the literal's struct (its own name for `Self`).
  void fill_from_base(const ast::StructLit& lit, const std::string& named, const ast::Params* declared,
                      mir::FieldIds& fields);
  // E2012 for a field the struct does not declare, E2031 for one left out
  // (unless `..base` gives the rest).
  void refuse_unknown_fields(const ast::StructLit& lit, const std::string& named, const ast::Params& declared);
  // An element of an array or vector literal: as `lower_value_copy`, except
  // that an array of arrays is shared.
  uint32_t lower_element(const ast::AstNode& node);
  // A field's or a variant's value, typed by its declared text and copied
  // when read from a place.
  uint32_t lower_stored(const ast::AstNode& node, std::string_view declared);
  // `value` as the declared slice holds it: an array becomes a vector of
  // its elements; anything else is given back as it is.
  uint32_t array_as_slice(uint32_t value, std::string_view declared);
  // The same for a slice declared as `shown` (a `&mut [T]` when `unique`).
  uint32_t array_as_slice(uint32_t value, bool unique, std::string_view shown);
  uint32_t lower_struct_pattern_value(const ast::StructPattern& pat, uint32_t id);
  std::optional<int64_t> constant_count(const ast::AstNode& size) const;
  uint32_t new_runtime_array(uint64_t n);

  // enums and equality (lower_enum.cpp)
  // A variant: its enum and its position there, which is its tag.
  struct VariantRef {
    const ast::EnumDef* def = nullptr;
    size_t index = 0;
    const ast::Strings& field_types() const { return def->variants[index].second; }
    // Field names of a struct-like variant; empty for the others.
    const ast::Strings* field_names() const;
  };
  const ast::EnumDef* enum_named(const std::string& name) const;
  // The enum a value is declared or known to be of.
  const ast::EnumDef* enum_of(uint32_t id) const;
  // The variant `path` names: "E::V" (or "m::E::V"), or a bare "V" that
  // `expected` declares, else that exactly one enum declares.
  std::optional<VariantRef> variant_named(const std::string& path, const ast::EnumDef* expected) const;
  // Builds a variant from its field values, in declaration order.
  Type variant_type(const VariantRef& variant, const mir::IdList& fields) const;
  std::string payload_text(uint32_t value, const std::string& type_text) const;
  uint32_t lower_variant_value(const VariantRef& variant, const mir::IdList& fields);
  // `E::V(a, b)`, `V(a)`, `E::V { f: x }` with the argument nodes.
  uint32_t lower_variant_call(const VariantRef& variant, const ast::Nodes& args);
  uint32_t lower_variant_struct(const VariantRef& variant, const std::vector<std::pair<std::string, ast::AstNode>>& fields);
  // The tag of the enum value in slot `value`.
  uint32_t enum_tag(uint32_t value, const ast::EnumDef& def);
  // Field `k` of the payload variant in slot `value`, as a slot of its own.
  uint32_t payload_field(uint32_t value, size_t k, const std::string& type_text);
  // The type of `value`, a value of `def`, with the type arguments it was
  // given (`Maybe<Maybe<u8>>`), so a payload of a type parameter reads as
  // what it holds.
  Type enum_value_type(uint32_t value, const ast::EnumDef& def) const;
  // `l == r` (or `!=`) by what the values are: text by its bytes, enums by
  // variant and fields, structs field by field; empty for plain words.
  std::optional<uint32_t> lower_typed_equality(uint32_t l, uint32_t r, bool equal);
  // Its parts: an enum with payloads, and a struct (`name`) field by field.
  // For each variant of `def` with fields: `each` of them, run when `tag` is it.
  void for_each_payload_variant(const ast::EnumDef& def, uint32_t tag,
                                const std::function<void(const ast::Strings&)>& each);
  std::optional<uint32_t> lower_enum_equality(uint32_t l, uint32_t r, const ast::EnumDef& def, bool equal);
  std::optional<uint32_t> lower_struct_equality(uint32_t l, uint32_t r, const std::string& name, bool equal);
  // `==` of options and results, of arrays and vectors, and of maps and
  // sets; none for other values.
  std::optional<uint32_t> lower_cell_equality(uint32_t l, uint32_t r);
  std::optional<uint32_t> lower_sequence_equality(uint32_t l, uint32_t r);
  std::optional<uint32_t> lower_keyed_equality(uint32_t l, uint32_t r);
  // Clears the truth value in slot `same` unless the values in `a` and `b`
  // are equal by their type.
  void clear_unless_equal(uint32_t a, uint32_t b, uint32_t same);
  // Refuses an operator on operands that are not numbers; true when refused.
  bool refuse_non_numeric(const ast::BinaryOp& op, uint32_t l, uint32_t r);
  // Refuses (with its error) indexing `base`, read or written, when it is
  // a value no index reaches into: a number, a function, an Option...
  // (`written`: the element is assigned).
  bool refuse_unindexable(const ast::AstNode& base_node, uint32_t base, bool written);

  // patterns (lower_pattern.cpp)
  // Appends the test of `pattern` against the value in slot `scrutinee`
  // (of type `type` when known), binds the pattern's names in the current
  // scope, and returns the id of the test (non-zero: match). A field or
  // element is read only after the tests before it held.
  uint32_t lower_pattern_test(const ast::AstNode& pattern, uint32_t scrutinee, const Type* type = nullptr);
  // Parts of a pattern's test: a name, a tuple, and `s == k` of a value.
  uint32_t lower_name_pattern_test(const ast::Var& name, const ast::AstNode& pattern, uint32_t s);
  uint32_t lower_tuple_pattern_test(const ast::Tuple& tuple, uint32_t s, const Type* type);
  uint32_t pattern_equals(uint32_t s, uint32_t k);
  // All of `tests` in order, each run only when the ones before it held.
  uint32_t all_of(const std::vector<std::function<uint32_t()>>& tests);
  uint32_t lower_range_test(const ast::RangePattern& range, uint32_t scrutinee);
  uint32_t lower_or_test(const ast::OrPattern& alternatives, uint32_t scrutinee, const Type* type);
  std::optional<uint32_t> lower_cell_test(const ast::StructPattern& pattern, uint32_t scrutinee);
  uint32_t lower_struct_pattern_test(const ast::StructPattern& pattern, uint32_t scrutinee, const Type* type);
  // An option or result reached through a reference: the cell itself.
  uint32_t cell_through_reference(uint32_t s);
  uint32_t variant_test(const std::string& variant, uint32_t scrutinee);
  uint32_t lower_slice_pattern_test(const ast::SlicePattern& pattern, uint32_t scrutinee);
  uint32_t bool_constant(bool value);
  bool matches_anything(const ast::AstNode& pattern, const ast::EnumDef* expected) const;
  bool arms_cover_everything(const ast::Match& match, uint32_t scrutinee) const;
  // match_coverage.cpp: the values no arm without a guard takes, written as
  // patterns (a few of them); none when every value is taken or the
  // patterns cannot tell.
  std::vector<std::string> uncovered_cases(const ast::Match& match, uint32_t scrutinee) const;
  // What `pattern` takes, for a value of `type` (declared as `declared`
  // where the text is all there is) and of the enum `expected`, if known.
  CasePattern case_pattern(const ast::AstNode& pattern, const Type* type, std::string_view declared,
                           const ast::EnumDef* expected) const;
  // A slice pattern over an array, a vector or a slice; one over a value
  // of a type lowering cannot see takes anything.
  CasePattern slice_case(const ast::SlicePattern& pattern, const Type* type) const;
  CasePattern constant_case(const std::string& name, const Type* type,
                            const std::optional<support::IntegerRange>& width) const;

  // control (lower_control.cpp)
  uint32_t lower_block_expr(const ast::Nodes& body, uint32_t id);
  uint32_t lower_if_expr(uint32_t cond, const ast::Nodes& then, const ast::Nodes& else_);
  // `common`, when given, is narrowed to the stored value's type.
  MirBody process_block(const ast::Nodes& body, uint32_t result, CommonType* common = nullptr);
  void note_branch_value(uint32_t value, CommonType& common);
  void take_common_type(uint32_t result, const CommonType& common, std::string_view what);
  void join_operands(std::string_view op, uint32_t l, uint32_t r);
  bool ends_without_value(const ast::AstNode& n) const;
  void mend_array_branches(uint32_t result, CommonType& common);
  void round_mixed_float_branches(uint32_t result, const CommonType& common);
  uint32_t lower_match(const ast::Match& match, uint32_t id);
  uint32_t lower_if_let_expr(const ast::IfLet& if_let);
  void lower_if_let_stmt(const ast::IfLet& if_let);
  uint32_t lower_await_expr(const ast::Await& await, uint32_t id);
  // The value `.await` gives, when what is awaited is the program's future
  // or no future at all (refused); none for a runtime future, which the
  // caller polls: then `polled` is the future lowered.
  std::optional<uint32_t> lower_awaited(const ast::Await& await, uint32_t& polled);
  // The `async fn` (or method) a call names; null for any other call.
  const ast::FuncDef* async_callee(const ast::AstNode& call) const;
  // A call of an `async fn` that is not awaited where it is made: a future,
  // a closure of no parameters typed `AsyncFunction`, which runs the call
  // when awaited. Its arguments are computed now, as Rust's are, but for
  // closures and `&mut` borrows, which the call reads where it runs.
  uint32_t lower_future(const ast::AstNode& call, const ast::FuncDef& def);
  // A parameter typed by a generic whose bound is `Future<Output = T>`
  // (`impl Future<..>` is one): the future it is handed.
  std::optional<Type> bound_future(const ast::FuncDef& def, std::string_view text) const;
  // The call `.await` runs now rather than keeping as a future.
  const ast::AstNode* awaited_now_ = nullptr;
  uint32_t negate_bool(uint32_t k);

  // Display and Debug (lower_display.cpp)
  bool is_formatter(uint32_t value) const;
  // Cell `cell` of a formatter, read into a slot of its own.
  uint32_t formatter_cell(uint32_t formatter, int64_t cell);
  void append_to_formatter(uint32_t formatter, uint32_t text);
  // `Ok(())`, what a write into a formatter gives.
  uint32_t ok_unit(uint32_t id);
  // The program's `fmt` of the type of `value` for this style, if any.
  std::optional<std::string> user_format_function(uint32_t value, support::FormatStyle style) const;
  // `write!(f, ..)`: `kWriteText(f, text)`.
  uint32_t lower_write_text(const ast::Call& call, uint32_t id);
  // A method of a formatter (`f.write_str(s)`, `f.pad(s)`), or `x.fmt(f)`
  // of a number; none for any other call.
  std::optional<uint32_t> lower_formatter_method(const std::string& m, const mir::IdList& ids, uint32_t id);

  // operators of the program's types (lower_operators.cpp)
  // The call of `method` of the first operand's type when the program
  // defines it; none otherwise.
  std::optional<uint32_t> lower_method_operator(std::string_view method, const mir::IdList& operands);
  void assign_through_index_mut(const ast::Subscript& sub, uint32_t base, uint32_t index, uint32_t v);
  std::optional<uint32_t> lower_binary_operator(std::string_view op, uint32_t l, uint32_t r);
  // `a op= b` through the type's `op_assign`; false (nothing emitted) when
  // the type has none.
  bool lower_assign_operator(const ast::AssignOp& assign);

  // loops (lower_control.cpp)
  LoopStack loops_;
  // Runs `lower`, which emits one loop of the program, with that loop the
  // innermost for `break` and `continue`; the MIR loop it emitted takes the
  // program's label.
  void lower_program_loop(const std::string& label, std::optional<uint32_t> result,
                          const std::function<void()>& lower);
  // `loop { .. }`: its value (what `break v` gives) in `id` when `value`.
  uint32_t lower_loop(const ast::Loop& loop, bool value, uint32_t id);
  void lower_jump(const ast::OptNode& value, const std::string& label, bool leave);
};

}  // namespace kivo::middle::mir::gen
