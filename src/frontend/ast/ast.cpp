/*
 * Gives syntax-tree nodes value semantics, so that copying one duplicates its whole subtree, and
 * prints trees as debug text. Copying and dropping recurse through NodeBox and AstNode and share
 * one per-thread level count; when that count or the stack itself runs out of room, the walk
 * carries on on a fresh stack. The debug text comes from Writer, which visits the active variant
 * and calls the matching dump overload, which in turn hands each field back to Writer. The name a
 * node prints under is looked up by variant index, so the name table and the variant declaration
 * must stay in the same order.
 */
#include "frontend/ast/ast.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "support/debug_text.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::frontend::ast {

// ---- boxes and nodes -------------------------------------------------------

namespace {

// Copying or dropping a node recurses once per level below it, and an
// operator chain is as deep as it is long (up to the parser's operand cap),
// so both continue on a fresh stack when this one runs low. They also count
// their levels: their frames are so small that a thread's call count can
// run out first (see kMaxWalkLevels), above all inside a deep parse.
thread_local constinit std::size_t t_walk_levels = 0;

// Counts one level for as long as it lives, so a caller makes it before asking must_move and keeps
// it in scope during the recursion. Copies and drops add to the same count. It cannot be copied,
// as a copy would take away a level it never added. The limit is exclusive: a walk whose count
// equals kMaxWalkLevels still goes on here unless the stack is low.
class WalkLevel {
 public:
  WalkLevel() { ++t_walk_levels; }
  ~WalkLevel() { --t_walk_levels; }
  WalkLevel(const WalkLevel&) = delete;
  WalkLevel& operator=(const WalkLevel&) = delete;
  // True when the rest of the walk should continue on a fresh stack.
  static bool must_move() { return t_walk_levels > support::kMaxWalkLevels || support::stack_is_low(); }
};

// Recurses indirectly: making the new AstNode copies its variant, and each NodeBox in there calls
// this function again for its own child. Null gives null, so copying a moved-from box yields
// another empty box instead of a crash.
std::unique_ptr<AstNode> deep_copy(const AstNode* node) {
  if (node == nullptr) return nullptr;
  // Lives until the returned node is complete, so the copies nested inside the return expression
  // find this level already counted.
  WalkLevel level;
  if (WalkLevel::must_move()) [[unlikely]] {
    // Declared outside the lambda because the result has to outlive the other stack; the lambda
    // fills it by reference, which relies on the call coming back only after the lambda has
    // finished.
    std::unique_ptr<AstNode> copy;
    support::run_on_fresh_stack([&] { copy = std::make_unique<AstNode>(*node); });
    return copy;
  }
  return std::make_unique<AstNode>(*node);
}

}  // namespace

// A default box owns a default node and is not empty. The empty state arises by moving from a box.
NodeBox::NodeBox() : node_(std::make_unique<AstNode>()) {}
NodeBox::NodeBox(Tag, AstNode&& node) : node_(std::make_unique<AstNode>(std::move(node))) {}
// Goes through deep_copy rather than make_unique directly, so that this way of copying a tree is
// counted and moved to a fresh stack like the others.
NodeBox::NodeBox(Tag, const AstNode& node) : node_(deep_copy(&node)) {}
NodeBox::NodeBox(const NodeBox& other) : node_(deep_copy(other.node_.get())) {}
NodeBox::NodeBox(NodeBox&& other) noexcept = default;
// If the copy throws, this box still holds its old node, because node_ is touched only after the
// copy is complete. The check for self-assignment merely saves copying a whole subtree for
// nothing.
NodeBox& NodeBox::operator=(const NodeBox& other) {
  if (this != &other) {
    // Copy first: `other` may live inside the node this box is about to drop.
    auto copy = deep_copy(other.node_.get());
    node_ = std::move(copy);
  }
  return *this;
}
NodeBox& NodeBox::operator=(NodeBox&& other) noexcept {
  // Swap rather than reset: `other` may be a child of the node we hold, and
  // dropping ours first would free it mid-move.
  std::swap(node_, other.node_);
  return *this;
}
NodeBox::~NodeBox() = default;

AstNode::AstNode() = default;
AstNode::AstNode(const AstNode& other) = default;
// The noexcept matters for speed as well: a growing std::vector moves its elements only if that
// cannot throw, and would otherwise copy each node with its whole subtree.
AstNode::AstNode(AstNode&& other) noexcept = default;
AstNode& AstNode::operator=(const AstNode& other) {
  if (this != &other) {
    // From here on `other` is no longer needed, so the assignment below may destroy the subtree it
    // lives in. A copy that throws leaves this node unchanged.
    AstNode copy(other);  // `other` may be a descendant of this node
    variant() = std::move(copy.variant());
  }
  return *this;
}
AstNode& AstNode::operator=(AstNode&& other) noexcept {
  if (this != &other) {
    // Self-move is ruled out above because this line would empty the node before it is assigned
    // to.
    AstNode taken(std::move(other));  // detach before our old subtree goes
    variant() = std::move(taken.variant());
  }
  return *this;
}
AstNode::~AstNode() {
  // The subtree goes here, while this level is counted, rather than after the
  // body (blocks nest through their statement lists, not only through boxes).
  WalkLevel level;
  // Either branch leaves an Ignore in the variant, which has no children, so the destruction that
  // the language runs after this body has nothing left to recurse into. Without the emplace the
  // children would go after `level` had already been taken off the count.
  if (WalkLevel::must_move()) [[unlikely]] {
    support::run_on_fresh_stack([&] { variant().emplace<Ignore>(); });
  } else {
    variant().emplace<Ignore>();
  }
}

namespace {

// Variant names in declaration order; index i names alternative i.
constexpr std::array<std::string_view, 64> kVariantNames = {
    "Program", "ConceptDef", "ImplBlock", "Method", "FuncDef", "ExternFunc", "EnumDef",
    "StructDef", "Call", "PathCall", "Spawn", "Lit", "FloatLit", "StringLit", "FString", "Var",
    "Assign", "AssignOp", "BinaryOp", "Range", "TimingOwned", "Defer", "TryProp", "DictLit",
    "Subscript", "FieldAccess", "Return", "If", "ExprStmt", "Use", "TypeAlias",
    "AssociatedType", "UnaryOp", "Cast", "Closure", "Block", "IfLet", "Ignore", "Tuple",
    "StructPattern", "Let", "For", "Loop", "While", "Unsafe", "ComptimeBlock", "MacroCall",
    "MacroDef", "StructLit", "Break", "Continue", "ArrayLit", "ArrayRepeat", "DynamicArrayLit",
    "Bool", "ConstDef", "Match", "Await", "ModDef", "RangePattern", "BindPattern", "OrPattern",
    "TypeAnnotatedPattern", "SlicePattern"};

}  // namespace

// Index 4, for example, gives "FuncDef". Nothing checks the names against the variant, so an
// alternative inserted in the middle needs its name at the same position, or the later ones print
// shifted; an index past the 64 names makes at() throw. Callers also compare these names as text,
// as the driver does to describe a misplaced statement.
std::string_view AstNode::kind_name() const { return kVariantNames.at(index()); }

// Does not return. The name is printed with an explicit length because a string_view need not end
// in a zero byte.
void AstNode::wrong_variant() const {
  std::fprintf(stderr, "internal error: syntax-tree node accessed as the wrong variant (holds %.*s)\n",
               static_cast<int>(kind_name().size()), kind_name().data());
  std::abort();
}

// Compiles only while every kind of parameter has a `name` member. The lambda spells out its
// return type because a deduced one would be a plain string, and this function would then return a
// reference to a temporary. The result refers into the parameter and must not outlive it.
const std::string& GenericParam::name() const {
  return std::visit([](const auto& p) -> const std::string& { return p.name; },
                    static_cast<const variant&>(*this));
}

// ---- debug text ------------------------------------------------------------

namespace {

// Appends to a string owned by the caller, which must outlive the writer. The value overloads call
// one another for nested data, so a new field type needs an overload here before a dump can print
// it.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void value(const std::string& s) { out_ += support::debug_quoted(s); }
  // Also the overload a bare C string would select, as pointer to bool beats the conversion to
  // std::string: a literal passed as a value would print as true.
  void value(bool b) { out_ += b ? "true" : "false"; }
  // Integers have to arrive as std::int64_t; a plain int converts equally well to bool and to
  // this, so the call would be ambiguous.
  void value(std::int64_t v) { out_ += std::to_string(v); }
  // The box leaves no trace in the text: its node prints as if it stood in the field directly. An
  // empty box has no node to print and ends the process.
  void value(const NodeBox& b) {
    if (!b.has_value()) {
      std::fprintf(stderr, "internal error: debug text of a moved-from syntax-tree box\n");
      std::abort();
    }
    value(*b);
  }
  void value(const AstNode& node);
  void value(const MatchArm& arm);
  void value(const GenericParam& param);
  // Elements keep their order: the integers 1, 2 and 3 print as [1, 2, 3], and an empty list as
  // [].
  template <class T> void value(const std::vector<T>& items) {
    out_ += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ", ";
      value(items[i]);
    }
    out_ += ']';
  }
  // The wrapper keeps an absent value apart from an empty one: no list prints None, while a
  // present list without elements prints Some([]).
  template <class T> void value(const std::optional<T>& v) {
    if (!v) {
      out_ += "None";
      return;
    }
    out_ += "Some(";
    value(*v);
    out_ += ')';
  }
  template <class A, class B> void value(const std::pair<A, B>& p) {
    out_ += '(';
    value(p.first);
    out_ += ", ";
    value(p.second);
    out_ += ')';
  }

  // `Name { a: 1, b: 2 }`
  class Record {
   public:
    // The constructor writes the opening and the destructor the closing brace, so a record is
    // complete only once the object dies. In a chain such as w.record(k).f(..) that is the end of
    // the full expression, after the last field. A record without fields would print two spaces
    // between its braces.
    Record(Writer& w, std::string_view name) : w_(w) {
      w_.out_ += name;
      w_.out_ += " { ";
    }
    template <class T> Record& f(std::string_view field, const T& v) {
      if (!first_) w_.out_ += ", ";
      // Cleared before the value is printed, though nested records do not depend on it: each has a
      // first_ of its own.
      first_ = false;
      w_.out_ += field;
      w_.out_ += ": ";
      w_.value(v);
      return *this;
    }
    ~Record() { w_.out_ += " }"; }

   private:
    Writer& w_;
    bool first_ = true;
  };

  // `Name(a, b)`
  class Tuple {
   public:
    // Works like Record, with the closing parenthesis left to the destructor, but the values go in
    // without names, so their order alone tells them apart.
    Tuple(Writer& w, std::string_view name) : w_(w) {
      w_.out_ += name;
      w_.out_ += '(';
    }
    template <class T> Tuple& v(const T& v) {
      if (!first_) w_.out_ += ", ";
      first_ = false;
      w_.value(v);
      return *this;
    }
    ~Tuple() { w_.out_ += ')'; }

   private:
    Writer& w_;
    bool first_ = true;
  };

  // Returned without a copy, which the closing text depends on: each Record destroyed writes its
  // own " }", so an extra object would add an extra brace.
  Record record(std::string_view name) { return Record(*this, name); }
  Tuple tuple(std::string_view name) { return Tuple(*this, name); }
  void bare(std::string_view name) { out_ += name; }

 private:
  std::string& out_;
};

using R = std::string_view;

// One function per variant: the fields in declaration order. Fields whose C++
// member carries a keyword underscore print under their own name.
void dump(Writer& w, R k, const Program& n) { w.tuple(k).v(n.items); }
void dump(Writer& w, R k, const ConceptDef& n) {
  w.record(k).f("name", n.name).f("generics", n.generics).f("lifetimes", n.lifetimes)
      .f("methods", n.methods).f("associated_types", n.associated_types).f("attrs", n.attrs)
      .f("doc", n.doc).f("pub_", n.pub_).f("where_clauses", n.where_clauses)
      .f("supertraits", n.supertraits);
}
void dump(Writer& w, R k, const ImplBlock& n) {
  // The label drops the underscore of `concept_`, as "default" does for AssociatedType, whereas
  // `pub_`, `else_` and `mut_` keep theirs in the text. A label therefore cannot be worked out
  // from the member name alone.
  w.record(k).f("concept", n.concept_).f("generics", n.generics).f("lifetimes", n.lifetimes)
      .f("ty", n.ty).f("body", n.body).f("attrs", n.attrs).f("doc", n.doc)
      .f("where_clauses", n.where_clauses);
}
void dump(Writer& w, R k, const Method& n) {
  w.record(k).f("name", n.name).f("params", n.params).f("ret", n.ret)
      .f("generics", n.generics).f("lifetimes", n.lifetimes).f("attrs", n.attrs)
      .f("doc", n.doc).f("where_clauses", n.where_clauses).f("body", n.body);
}
void dump(Writer& w, R k, const FuncDef& n) {
  w.record(k).f("name", n.name).f("generics", n.generics).f("lifetimes", n.lifetimes)
      .f("params", n.params).f("ret", n.ret).f("body", n.body).f("attrs", n.attrs)
      .f("ret_expr", n.ret_expr).f("single_line", n.single_line).f("doc", n.doc)
      .f("pub_", n.pub_).f("async_", n.async_).f("const_", n.const_)
      .f("comptime_", n.comptime_).f("where_clauses", n.where_clauses);
}
void dump(Writer& w, R k, const ExternFunc& n) {
  w.record(k).f("name", n.name).f("generics", n.generics).f("lifetimes", n.lifetimes)
      .f("params", n.params).f("ret", n.ret).f("where_clauses", n.where_clauses);
}
void dump(Writer& w, R k, const EnumDef& n) {
  w.record(k).f("name", n.name).f("generics", n.generics).f("lifetimes", n.lifetimes)
      .f("variants", n.variants).f("attrs", n.attrs).f("doc", n.doc).f("pub_", n.pub_)
      .f("where_clauses", n.where_clauses);
}
void dump(Writer& w, R k, const StructDef& n) {
  w.record(k).f("name", n.name).f("generics", n.generics).f("lifetimes", n.lifetimes)
      .f("fields", n.fields).f("attrs", n.attrs).f("doc", n.doc).f("pub_", n.pub_)
      .f("where_clauses", n.where_clauses);
}
void dump(Writer& w, R k, const Call& n) {
  w.record(k).f("receiver", n.receiver).f("method", n.method).f("args", n.args)
      .f("type_args", n.type_args).f("structural", n.structural);
}
void dump(Writer& w, R k, const PathCall& n) {
  w.record(k).f("path", n.path).f("method", n.method).f("args", n.args)
      .f("type_args", n.type_args);
}
void dump(Writer& w, R k, const Spawn& n) { w.record(k).f("func", n.func).f("args", n.args); }
void dump(Writer& w, R k, const Lit& n) { w.tuple(k).v(n.value); }
void dump(Writer& w, R k, const FloatLit& n) { w.tuple(k).v(n.text); }
void dump(Writer& w, R k, const StringLit& n) { w.tuple(k).v(n.value); }
void dump(Writer& w, R k, const FString& n) { w.tuple(k).v(n.parts); }
void dump(Writer& w, R k, const Var& n) { w.tuple(k).v(n.name); }
// The target comes first, then the value, with no field names; AssignOp below names its fields
// instead.
void dump(Writer& w, R k, const Assign& n) { w.tuple(k).v(n.target).v(n.value); }
void dump(Writer& w, R k, const AssignOp& n) {
  w.record(k).f("op", n.op).f("target", n.target).f("value", n.value);
}
void dump(Writer& w, R k, const BinaryOp& n) {
  w.record(k).f("op", n.op).f("left", n.left).f("right", n.right);
}
void dump(Writer& w, R k, const Range& n) {
  w.record(k).f("start", n.start).f("end", n.end).f("inclusive", n.inclusive);
}
void dump(Writer& w, R k, const TimingOwned& n) { w.record(k).f("ty", n.ty).f("inner", n.inner); }
void dump(Writer& w, R k, const Defer& n) { w.tuple(k).v(n.stmt); }
void dump(Writer& w, R k, const TryProp& n) { w.record(k).f("expr", n.expr); }
void dump(Writer& w, R k, const DictLit& n) { w.record(k).f("entries", n.entries); }
void dump(Writer& w, R k, const Subscript& n) {
  w.record(k).f("base", n.base).f("index", n.index);
}
void dump(Writer& w, R k, const FieldAccess& n) {
  w.record(k).f("base", n.base).f("field", n.field);
}
void dump(Writer& w, R k, const Return& n) { w.tuple(k).v(n.value); }
void dump(Writer& w, R k, const If& n) {
  w.record(k).f("cond", n.cond).f("then", n.then).f("else_", n.else_);
}
void dump(Writer& w, R k, const ExprStmt& n) { w.record(k).f("expr", n.expr); }
void dump(Writer& w, R k, const Use& n) { w.record(k).f("path", n.path); }
void dump(Writer& w, R k, const TypeAlias& n) {
  w.record(k).f("name", n.name).f("ty", n.ty).f("pub_", n.pub_);
}
void dump(Writer& w, R k, const AssociatedType& n) {
  w.record(k).f("name", n.name).f("default", n.default_).f("bounds", n.bounds);
}
void dump(Writer& w, R k, const UnaryOp& n) { w.record(k).f("op", n.op).f("expr", n.expr); }
void dump(Writer& w, R k, const Cast& n) { w.record(k).f("expr", n.expr).f("ty", n.ty); }
void dump(Writer& w, R k, const Closure& n) {
  w.record(k).f("params", n.params).f("body", n.body);
}
void dump(Writer& w, R k, const Block& n) { w.record(k).f("body", n.body); }
void dump(Writer& w, R k, const IfLet& n) {
  w.record(k).f("pattern", n.pattern).f("expr", n.expr).f("then", n.then)
      .f("else_", n.else_);
}
// Prints the name alone, without brackets, as there are no fields.
void dump(Writer& w, R k, const Ignore&) { w.bare(k); }
// The parameter is the syntax node called Tuple; the helper that w.tuple returns is Writer::Tuple,
// a different type.
void dump(Writer& w, R k, const Tuple& n) { w.tuple(k).v(n.elements); }
void dump(Writer& w, R k, const StructPattern& n) {
  w.record(k).f("variant", n.variant).f("fields", n.fields).f("rest", n.rest);
}
void dump(Writer& w, R k, const Let& n) {
  w.record(k).f("mut_", n.mut_).f("pattern", n.pattern).f("ty", n.ty).f("expr", n.expr);
}
// A label shows only where a loop or jump has one, so the texts of the
// unlabelled ones read as they always did.
void dump(Writer& w, R k, const For& n) {
  // Held in a variable so that the label can still be added below; the brace closes when `r` goes
  // out of scope. The fields must not be chained onto this line: f returns a reference, so `r`
  // would become a copy, and the temporary would write a brace of its own before the label.
  auto r = w.record(k);
  r.f("pattern", n.pattern).f("expr", n.expr).f("body", n.body);
  if (!n.label.empty()) r.f("label", n.label);
}
void dump(Writer& w, R k, const Loop& n) {
  auto r = w.record(k);
  r.f("body", n.body);
  if (!n.label.empty()) r.f("label", n.label);
}
void dump(Writer& w, R k, const While& n) {
  auto r = w.record(k);
  r.f("cond", n.cond).f("body", n.body);
  if (!n.label.empty()) r.f("label", n.label);
}
void dump(Writer& w, R k, const Unsafe& n) { w.record(k).f("body", n.body); }
void dump(Writer& w, R k, const ComptimeBlock& n) { w.record(k).f("body", n.body); }
void dump(Writer& w, R k, const MacroCall& n) { w.record(k).f("name", n.name).f("args", n.args); }
void dump(Writer& w, R k, const MacroDef& n) {
  w.record(k).f("name", n.name).f("patterns", n.patterns);
}
void dump(Writer& w, R k, const StructLit& n) {
  w.record(k).f("variant", n.variant).f("fields", n.fields);
}
void dump(Writer& w, R k, const Break& n) {
  // Kept open for the optional label, as in the loops. The label has no field name here, so a
  // labelled jump differs from an unlabelled one by a second item after the value.
  auto t = w.tuple(k);
  t.v(n.value);
  if (!n.label.empty()) t.v(n.label);
}
void dump(Writer& w, R k, const Continue& n) {
  auto t = w.tuple(k);
  t.v(n.value);
  if (!n.label.empty()) t.v(n.label);
}
void dump(Writer& w, R k, const ArrayLit& n) { w.tuple(k).v(n.elements); }
void dump(Writer& w, R k, const ArrayRepeat& n) {
  w.record(k).f("value", n.value).f("size", n.size);
}
void dump(Writer& w, R k, const DynamicArrayLit& n) {
  w.record(k).f("elem_type", n.elem_type).f("elements", n.elements);
}
void dump(Writer& w, R k, const Bool& n) { w.tuple(k).v(n.value); }
void dump(Writer& w, R k, const ConstDef& n) {
  w.record(k).f("name", n.name).f("ty", n.ty).f("value", n.value).f("attrs", n.attrs)
      .f("pub_", n.pub_).f("comptime_", n.comptime_);
}
void dump(Writer& w, R k, const Match& n) {
  w.record(k).f("scrutinee", n.scrutinee).f("arms", n.arms);
}
void dump(Writer& w, R k, const Await& n) { w.tuple(k).v(n.expr); }
void dump(Writer& w, R k, const ModDef& n) {
  w.record(k).f("name", n.name).f("items", n.items).f("pub_", n.pub_).f("attrs", n.attrs);
}
void dump(Writer& w, R k, const RangePattern& n) {
  w.record(k).f("start", n.start).f("end", n.end).f("inclusive", n.inclusive);
}
void dump(Writer& w, R k, const BindPattern& n) {
  w.record(k).f("name", n.name).f("pattern", n.pattern);
}
void dump(Writer& w, R k, const OrPattern& n) { w.tuple(k).v(n.alternatives); }
void dump(Writer& w, R k, const TypeAnnotatedPattern& n) {
  w.record(k).f("pattern", n.pattern).f("ty", n.ty);
}
void dump(Writer& w, R k, const SlicePattern& n) {
  w.record(k).f("before", n.before).f("rest", n.rest).f("rest_name", n.rest_name).f("after", n.after);
}

void Writer::value(const AstNode& node) {
  // Trees as deep as the parser accepts outgrow any one thread's stack; the
  // texts quote whole subtrees, as inference failures do.
  if (support::stack_is_low()) {
    support::run_on_fresh_stack([&] { value(node); });
    return;
  }
  R name = node.kind_name();
  // The active alternative picks the dump overload at compile time, so each alternative of the
  // variant needs one. The dump then calls back into value for its fields, which is how the walk
  // goes down the tree.
  std::visit([&](const auto& n) { dump(*this, name, n); }, node.variant());
}

// An arm is not a node and has no entry in the name table, hence the literal name.
void Writer::value(const MatchArm& arm) {
  record("MatchArm").f("pattern", arm.pattern).f("guard", arm.guard).f("body", arm.body);
}

// At most one branch applies. There is no final else, so a new kind of parameter would add nothing
// to the text until it gets a branch here.
void Writer::value(const GenericParam& param) {
  if (auto* t = std::get_if<generic::Type>(&param)) {
    record("Type").f("name", t->name).f("bounds", t->bounds);
  } else if (auto* l = std::get_if<generic::Lifetime>(&param)) {
    record("Lifetime").f("name", l->name);
  } else if (auto* c = std::get_if<generic::Const>(&param)) {
    record("Const").f("name", c->name).f("ty", c->ty);
  }
}

}  // namespace

// Adds to the end of `out` and keeps what is already there; the debug_text functions below start
// from an empty string instead.
void append_debug_text(std::string& out, const AstNode& node) { Writer(out).value(node); }
void append_debug_text(std::string& out, const MatchArm& arm) { Writer(out).value(arm); }
void append_debug_text(std::string& out, const GenericParam& param) { Writer(out).value(param); }

std::string debug_text(const AstNode& node) {
  std::string out;
  append_debug_text(out, node);
  return out;
}
std::string debug_text(const MatchArm& arm) {
  std::string out;
  append_debug_text(out, arm);
  return out;
}
std::string debug_text(const GenericParam& param) {
  std::string out;
  append_debug_text(out, param);
  return out;
}
// Prints a bracketed list with no name in front, so no nodes at all give [].
std::string debug_text(const Nodes& nodes) {
  std::string out;
  Writer(out).value(nodes);
  return out;
}
std::string debug_text(const Generics& params) {
  std::string out;
  Writer(out).value(params);
  return out;
}

}  // namespace kivo::frontend::ast
