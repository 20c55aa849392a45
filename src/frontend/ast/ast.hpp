// The syntax tree: one node type for items, statements, expressions and
// patterns. Every node owns its whole subtree (children are boxed or held in
// vectors, never shared, never null), so copying a node copies the subtree.
// Names, operators and type annotations are owned strings; type annotations
// hold canonical type strings. No node carries a source position.
//
// Building nodes: every variant is a plain aggregate, and a child box converts
// from any variant, so trees read like their debug text:
//
//   AstNode n = Return{Var{"main"}};
//   AstNode a = Assign{Var{"x"}, BinaryOp{"+", Var{"x"}, Lit{1}}};
//   AstNode b = Break{};                       // Break(None)
//   AstNode c = Call{std::nullopt, "main", {}, {}, false};
//
// A one-field variant nested directly in itself needs the node spelled out:
// `Return{Return{x}}` is a copy of the inner Return in C++, so write
// `Return{AstNode(Return{x})}`.
//
// Reading nodes: `node.is<If>()`, `node.as<If>()`, `node.get_if<If>()`, or
// std::visit / std::get_if on the node itself (it is a std::variant).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kivo::frontend::ast {

struct AstNode;
// True for the 63 variant structs; defined below, after the variant list.
template <class T> struct is_node_variant;

// An owned, never-null child node with value semantics: copying the box
// copies the node it holds. A moved-from box is empty and may only be
// assigned to or destroyed.
class NodeBox {
 public:
  NodeBox();  // holds a default node (an empty Program)
  // Takes a node or any variant struct, so `Return{Var{"x"}}` works. Only
  // those types qualify: a plain `NodeBox(AstNode)` would make every question
  // about converting a box ask the (possibly incomplete) node's variant again.
  template <class T, class = std::enable_if_t<is_node_variant<std::decay_t<T>>::value ||
                                              std::is_same_v<std::decay_t<T>, AstNode>>>
  NodeBox(T&& value) : NodeBox(Tag{}, std::forward<T>(value)) {}

  NodeBox(const NodeBox& other);
  NodeBox(NodeBox&& other) noexcept;
  NodeBox& operator=(const NodeBox& other);
  NodeBox& operator=(NodeBox&& other) noexcept;
  ~NodeBox();

  AstNode& operator*() { return *node_; }
  const AstNode& operator*() const { return *node_; }
  AstNode* operator->() { return node_.get(); }
  const AstNode* operator->() const { return node_.get(); }
  bool has_value() const noexcept { return node_ != nullptr; }
  AstNode& get() { return *node_; }
  const AstNode& get() const { return *node_; }

 private:
  struct Tag {};
  NodeBox(Tag, AstNode&& node);
  NodeBox(Tag, const AstNode& node);
  template <class T> NodeBox(Tag, T&& value) : NodeBox(Tag{}, AstNode(std::forward<T>(value))) {}

  std::unique_ptr<AstNode> node_;
};

using Nodes = std::vector<AstNode>;
using Strings = std::vector<std::string>;
using OptNode = std::optional<NodeBox>;
// (name, type string) of function parameters and struct fields.
using Params = std::vector<std::pair<std::string, std::string>>;
// One entry per where-clause predicate: the constrained type and its bounds.
using WhereClauses = std::vector<std::pair<std::string, Strings>>;

// ---- generic parameters ----------------------------------------------------

namespace generic {
struct Type {
  std::string name;
  Strings bounds;
};
struct Lifetime {
  std::string name;  // with its leading quote: "'a"
};
struct Const {
  std::string name;
  std::string ty;  // canonical type string
};
}  // namespace generic

struct GenericParam : std::variant<generic::Type, generic::Lifetime, generic::Const> {
  using variant::variant;
  using Type = generic::Type;
  using Lifetime = generic::Lifetime;
  using Const = generic::Const;

  const std::string& name() const;
};
using Generics = std::vector<GenericParam>;

// ---- match arms ------------------------------------------------------------

struct MatchArm {
  NodeBox pattern;
  OptNode guard;
  NodeBox body;
};

// ---- the 63 variants, in their fixed order ---------------------------------
// Tuple-like variants (printed `Name(v, ...)`) name their positional fields
// here for C++'s sake; the names never appear in debug text. Members named
// after C++ keywords carry a trailing `_` that the debug text drops
// (`concept_`, `default_`); underscores that are part of a field's name
// (`pub_`, `mut_`, `else_`, ...) are printed.

struct Program { Nodes items; };
struct ConceptDef {
  std::string name; Generics generics; Strings lifetimes; Nodes methods;
  Nodes associated_types; Strings attrs; std::string doc; bool pub_ = false;
  WhereClauses where_clauses; Strings supertraits;
};
// The name the `fmt` of an `impl Debug` block is known by.
inline constexpr std::string_view kDebugFmt = "__debug_fmt";
// The attribute a function declared `-> !` carries; its result type is
// `()`, and a call to it ends a branch without giving the branch's value.
inline constexpr std::string_view kNeverReturns = "kivo::never_returns";
// The name a `fn main() -> Result<(), E>` is given when a `main` returning
// its status is written around it (middle/resolver/result_main.cpp);
// messages name it `main`.
inline constexpr std::string_view kResultMain = "__kivo_result_main";
struct ImplBlock {
  std::string concept_; Generics generics; Strings lifetimes; std::string ty;
  Nodes body; Strings attrs; std::string doc; WhereClauses where_clauses;
  // `type Item = P;` of the block, as (name, type): the trait's default
  // methods read `Self::Item` as P when they are written into the impl.
  std::vector<std::pair<std::string, std::string>> associated_types;
  // The trait as written, path and all (`fmt::Display`, where `concept_` is
  // `Display`): whether its name is in scope depends on the path. Not part
  // of the debug text.
  std::string written_concept;
};
struct Method {
  std::string name; Params params; std::string ret; Generics generics;
  Strings lifetimes; Strings attrs; std::string doc; WhereClauses where_clauses;
  std::optional<Nodes> body;
};
struct FuncDef {
  std::string name; Generics generics; Strings lifetimes; Params params;
  std::string ret; Nodes body; Strings attrs; OptNode ret_expr;
  bool single_line = false; std::string doc; bool pub_ = false;
  bool async_ = false; bool const_ = false; bool comptime_ = false;
  WhereClauses where_clauses;
  // The body's last statement was an expression closed by `;` that does
  // not end the program: `ret_expr` holds it, and the body has no value.
  // Not part of the debug text.
  bool ret_closed = false;
};
struct ExternFunc {
  std::string name; Generics generics; Strings lifetimes; Params params;
  std::string ret; WhereClauses where_clauses;
};
struct EnumDef {
  std::string name; Generics generics; Strings lifetimes;
  std::vector<std::pair<std::string, Strings>> variants; Strings attrs;
  std::string doc; bool pub_ = false; WhereClauses where_clauses;
  // Per variant, the field names of a `V { a: T, .. }` variant in order;
  // empty for unit and tuple variants. Not part of the debug text.
  std::vector<Strings> variant_fields;
  // Per variant, the value `as` gives (`Low = 1`, the next ones counting
  // on); empty when no variant gives one, as each is then its position.
  std::vector<int64_t> discriminants;
};
struct StructDef {
  std::string name; Generics generics; Strings lifetimes; Params fields;
  Strings attrs; std::string doc; bool pub_ = false; WhereClauses where_clauses;
};
struct Call {
  OptNode receiver; std::string method; Nodes args; Strings type_args;
  bool structural = false;
};
struct PathCall { Strings path; std::string method; Nodes args; Strings type_args; };
struct Spawn { std::string func; Nodes args; };
// Where an integer literal's value comes from: written so (`300`, `-1`);
// folded from `+ - * / %` on such literals (`200 + 100`), its value what the
// arithmetic gives in any type that holds it; folded from a shift of such
// literals by `shift` bits (`1 << 8`), which no type that narrow holds; or
// folded otherwise (a named constant), its value no guide to the type it
// is placed in.
enum class LitOrigin : std::uint8_t { Written, Sum, Shift, Other };
struct Lit {
  std::int64_t value = 0;
  LitOrigin origin = LitOrigin::Written;
  std::uint8_t shift = 0;
  // A Sum's least and greatest step: every literal and every partial result
  // the arithmetic passed through (`200 + 100 - 100` reaches 300), which
  // its type must hold as well as the value.
  std::int64_t low = 0;
  std::int64_t high = 0;
};
struct FloatLit { std::string text; };
struct StringLit { std::string value; };
struct FString { Nodes parts; };
struct Var { std::string name; };
struct Assign { NodeBox target; NodeBox value; };
struct AssignOp { std::string op; NodeBox target; NodeBox value; };
struct BinaryOp { std::string op; NodeBox left; NodeBox right; };
struct Range { NodeBox start; NodeBox end; bool inclusive = false; };
struct TimingOwned { std::string ty; NodeBox inner; };
struct Defer { NodeBox stmt; };
struct TryProp { NodeBox expr; };
struct DictLit { std::vector<std::pair<AstNode, AstNode>> entries; };
struct Subscript { NodeBox base; NodeBox index; };
struct FieldAccess { NodeBox base; std::string field; };
struct Return { NodeBox value; };
struct If { NodeBox cond; Nodes then; Nodes else_; };
// `closed`: written with its `;`. The parser reads it to tell a block's
// last value from a statement, the type check to find a value left where
// none may stand. A statement the compiler writes itself is closed.
struct ExprStmt { NodeBox expr; bool closed = true; };
// `glob`: `use a::*;`. `alias`: the name after `as`, else empty. Neither
// is part of the debug text.
struct Use { Strings path; bool pub_ = false; bool glob = false; std::string alias; };
struct TypeAlias { std::string name; std::string ty; bool pub_ = false; };
struct AssociatedType { std::string name; std::optional<std::string> default_; Strings bounds; };
struct UnaryOp { std::string op; NodeBox expr; };
struct Cast { NodeBox expr; std::string ty; };
// A parameter may carry its type ("x: i64"). `move_`: written `move |..|`.
// `ret`: the result type as written after `->`, empty when the body alone
// says what the closure gives.
struct Closure { Strings params; NodeBox body; bool move_ = false; std::string ret; };
struct Block { Nodes body; };
struct IfLet { NodeBox pattern; NodeBox expr; Nodes then; Nodes else_; };
struct Ignore {};
struct Tuple { Nodes elements; };
struct StructPattern {
  std::string variant; std::vector<std::pair<std::string, AstNode>> fields; bool rest = false;
};
struct Let { bool mut_ = false; NodeBox pattern; std::optional<std::string> ty; NodeBox expr; };
// `label`: the loop's label without its quote (`'outer: for` is "outer"),
// empty for an unlabelled loop; a `break` or `continue` names the loop it
// leaves the same way.
struct For { NodeBox pattern; NodeBox expr; Nodes body; std::string label; };
struct Loop { Nodes body; std::string label; };
struct While { NodeBox cond; Nodes body; std::string label; };
struct Unsafe { Nodes body; };
struct ComptimeBlock { Nodes body; };
struct MacroCall { std::string name; Nodes args; };
struct MacroDef { std::string name; std::string patterns; };
// `S { a: 1, ..base }` keeps `base` as its last field, under this name.
inline constexpr std::string_view kStructBase = "..";
struct StructLit { std::string variant; std::vector<std::pair<std::string, AstNode>> fields; };
struct Break { OptNode value; std::string label; };
struct Continue { OptNode value; std::string label; };
struct ArrayLit { Nodes elements; };
struct ArrayRepeat { NodeBox value; NodeBox size; };
struct DynamicArrayLit { std::string elem_type; Nodes elements; };
struct Bool { bool value = false; };
struct ConstDef {
  std::string name; std::string ty; NodeBox value; Strings attrs;
  bool pub_ = false; bool comptime_ = false;
};
struct Match { NodeBox scrutinee; std::vector<MatchArm> arms; };
struct Await { NodeBox expr; };
// `file`: written `mod name;`, its items in a file of their own (not part of
// the debug text).
struct ModDef { std::string name; Nodes items; bool pub_ = false; Strings attrs; bool file = false; };
struct RangePattern { NodeBox start; NodeBox end; bool inclusive = false; };
struct BindPattern { std::string name; NodeBox pattern; };
struct OrPattern { Nodes alternatives; };
struct TypeAnnotatedPattern { NodeBox pattern; std::string ty; };
// `[a, b]`, `[first, .., last]`, `[head, tail @ ..]`: the patterns before
// and after the `..` (all in `before` when there is none) and the name the
// rest is bound to, if any.
struct SlicePattern { Nodes before; bool rest = false; std::string rest_name; Nodes after; };

using AstVariant = std::variant<
    Program, ConceptDef, ImplBlock, Method, FuncDef, ExternFunc, EnumDef, StructDef, Call,
    PathCall, Spawn, Lit, FloatLit, StringLit, FString, Var, Assign, AssignOp, BinaryOp, Range,
    TimingOwned, Defer, TryProp, DictLit, Subscript, FieldAccess, Return, If, ExprStmt, Use,
    TypeAlias, AssociatedType, UnaryOp, Cast, Closure, Block, IfLet, Ignore, Tuple,
    StructPattern, Let, For, Loop, While, Unsafe, ComptimeBlock, MacroCall, MacroDef,
    StructLit, Break, Continue, ArrayLit, ArrayRepeat, DynamicArrayLit, Bool, ConstDef, Match,
    Await, ModDef, RangePattern, BindPattern, OrPattern, TypeAnnotatedPattern, SlicePattern>;

static_assert(std::variant_size_v<AstVariant> == 64);

template <class T> struct is_node_variant : std::false_type {};
template <class T>
  requires(!std::is_same_v<T, AstNode>)
struct is_node_variant<T> {
  template <class... Ts>
  static constexpr bool one_of(std::variant<Ts...>*) { return (std::is_same_v<T, Ts> || ...); }
  static constexpr bool value = one_of(static_cast<AstVariant*>(nullptr));
};

struct AstNode : AstVariant {
  using AstVariant::AstVariant;
  using AstVariant::operator=;

  // Copies are deep; the special members live in ast.cpp so the variant's
  // copy machinery is instantiated once.
  AstNode();
  AstNode(const AstNode& other);
  AstNode(AstNode&& other) noexcept;
  AstNode& operator=(const AstNode& other);
  AstNode& operator=(AstNode&& other) noexcept;
  ~AstNode();

  const AstVariant& variant() const { return *this; }
  AstVariant& variant() { return *this; }

  template <class T> bool is() const { return std::holds_alternative<T>(variant()); }
  template <class T> T* get_if() { return std::get_if<T>(&variant()); }
  template <class T> const T* get_if() const { return std::get_if<T>(&variant()); }
  // Stops the process when the node holds another variant.
  template <class T> T& as() { return *checked(std::get_if<T>(&variant())); }
  template <class T> const T& as() const { return *checked(std::get_if<T>(&variant())); }

  // The variant's name ("FuncDef", "Lit", ...).
  std::string_view kind_name() const;

 private:
  template <class T> T* checked(T* p) const {
    if (!p) wrong_variant();
    return p;
  }
  [[noreturn]] void wrong_variant() const;
};

// One-line debug text (`Return(Var("main"))`, `Call { receiver: None, ... }`).
std::string debug_text(const AstNode& node);
std::string debug_text(const MatchArm& arm);
std::string debug_text(const GenericParam& param);
std::string debug_text(const Nodes& nodes);  // "[...]"
std::string debug_text(const Generics& params);  // "[...]"
void append_debug_text(std::string& out, const AstNode& node);
void append_debug_text(std::string& out, const MatchArm& arm);
void append_debug_text(std::string& out, const GenericParam& param);

}  // namespace kivo::frontend::ast
