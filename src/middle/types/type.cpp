/*
 * Gives types and their companions (type variables, constant expressions, array sizes) their text
 * forms, equality, hash, builders and classification. A type holds one alternative of a variant,
 * so the operations pick the active alternative and recurse into the types nested in it. Debug
 * text peels one-element wrappers in a loop and hands what remains to a leaf printer, which comes
 * back for nested types. Destruction, comparison and hashing check the remaining stack first and
 * continue on another one when it runs low. The only state shared between calls is the counter
 * that numbers fresh type variables.
 */
#include "middle/types/type.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "middle/types/text_util.hpp"
#include "support/debug_text.hpp"
#include "support/overloaded.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::types {

namespace {

// Indexed by the numeric value of TypeTag, so the order here must follow the enum. A forgotten
// entry would still compile: later names would shift by one and the last slot would be an empty
// view.
constexpr std::string_view kTagNames[kTypeVariantCount] = {
    "I8", "I16", "I32", "I64", "U8", "U16", "U32", "U64", "Usize", "F32", "F64",
    "I32x4", "I64x2", "F32x4", "V4I64", "Bool", "Char", "Str", "Range",
    "Array", "Slice", "DynamicArray", "Tuple", "Ptr", "Ref", "Named", "TraitObject",
    "Function", "AsyncFunction", "Variable", "Vector", "Constructor", "PartialApplication",
    "Error", "Regular", "TotallyOrdered", "Semigroup", "Monoid", "Group", "Ring", "TraitResult",
    "InputIterator", "ForwardIterator", "BidirectionalIterator", "RandomAccessIterator",
    "Identity",
};

// Source of the ids given out by TypeVar::fresh, starting at 0. Relaxed order is enough because
// callers need only distinct numbers, not ordering with other memory. Being 32 bits wide, it would
// start repeating ids after 2^32 calls.
std::atomic<uint32_t> fresh_counter{0};

std::string_view mutability_name(Mutability m) { return m == Mutability::Mutable ? "Mutable" : "Immutable"; }

// Joins the elements' debug texts in order; an empty list gives "[]", so a tuple without elements
// prints as Tuple([]).
std::string debug_list(const std::vector<Type>& types) {
  return "[" + support::join(types, ", ", [](const Type& t) { return t.debug_text(); }) + "]";
}

using support::Overloaded;

}  // namespace

// ---- companions ------------------------------------------------------------

TypeVar TypeVar::fresh() { return TypeVar{fresh_counter.fetch_add(1, std::memory_order_relaxed)}; }

std::string TypeVar::debug_text() const { return fmt::format("TypeVar({})", id); }

// The alternative's name is part of the text, which keeps Int(1) and UInt(1) apart although their
// values print the same.
std::string ConstLiteral::debug_text() const {
  return std::visit(Overloaded{
                        [](const Int& i) { return fmt::format("Int({})", i.value); },
                        [](const UInt& u) { return fmt::format("UInt({})", u.value); },
                        [](const Bool& b) { return fmt::format("Bool({})", b.value); },
                    },
                    v);
}

// Prints the expression tree as it stands, without evaluating it: 2 * 3 over unsigned literals
// gives Mul(Literal(UInt(2)), Literal(UInt(3))), not 6.
std::string ConstExpr::debug_text() const {
  return std::visit(
      Overloaded{
          [](const Literal& l) { return fmt::format("Literal({})", l.value.debug_text()); },
          [](const Var& var) { return fmt::format("Var({})", support::debug_quoted(var.name)); },
          [](const Add& a) { return fmt::format("Add({}, {})", a.left->debug_text(), a.right->debug_text()); },
          [](const Mul& m) { return fmt::format("Mul({}, {})", m.left->debug_text(), m.right->debug_text()); },
      },
      v);
}

// Short form for messages: a literal size prints as the bare number and a parameter as its bare
// name. An expression has no short form and falls back to its debug text.
std::string ArraySize::display_name() const {
  return std::visit(Overloaded{
                        [](const Literal& l) { return fmt::format("{}", l.count); },
                        [](const ConstParam& p) { return p.name; },
                        [](const Expr& e) { return e.expr.debug_text(); },
                    },
                    v);
}

// Unlike display_name, this keeps the alternative visible: a literal size of 4 gives Literal(4)
// here and 4 there.
std::string ArraySize::debug_text() const {
  return std::visit(Overloaded{
                        [](const Literal& l) { return fmt::format("Literal({})", l.count); },
                        [](const ConstParam& p) { return fmt::format("ConstParam({})", support::debug_quoted(p.name)); },
                        [](const Expr& e) { return fmt::format("Expr({})", e.expr.debug_text()); },
                    },
                    v);
}

std::string_view tag_name(TypeTag tag) { return kTagNames[static_cast<size_t>(tag)]; }

// ---- Type: value semantics -------------------------------------------------

Type::Type() : v(Tuple{}) {}
// With a destructor declared, the compiler adds no moves by itself, so all four operations are
// spelled out. Without the move pair, moving a type would quietly copy it. The noexcept on the
// move constructor also lets std::vector<Type> move its elements when it grows instead of copying
// them.
Type::Type(const Type&) = default;
Type::Type(Type&&) noexcept = default;
Type& Type::operator=(const Type&) = default;
Type& Type::operator=(Type&&) noexcept = default;
// A deep type released by its last owner frees its levels on a fresh stack
// when this one runs low.
Type::~Type() {
  // Assigning an empty tuple destroys the old alternative inside the callback, on the fresh stack.
  // When the member v is destroyed after this body, it has no nested types left to release.
  if (support::stack_is_low()) [[unlikely]] support::run_on_fresh_stack([&] { v = Tuple{}; });
}

// Different alternatives compare unequal at once; the payloads are compared only when the
// alternatives match. The low-stack branch does the same comparison, just on a stack with more
// room.
bool Type::operator==(const Type& other) const {
  if (support::stack_is_low()) [[unlikely]] return support::with_stack_headroom([&] { return v == other.v; });
  return v == other.v;
}

// Builds a type from its tag alone, so it accepts just the alternatives that need no payload.
// Tuple is refused even though a default-constructed Type is an empty tuple, and so is
// TraitResult, which carries a name. A new alternative without payload needs its own case here, or
// asking for it ends the program.
Type Type::from_tag(TypeTag tag) {
  switch (tag) {
    case TypeTag::I8: return Type{I8{}};
    case TypeTag::I16: return Type{I16{}};
    case TypeTag::I32: return Type{I32{}};
    case TypeTag::I64: return Type{I64{}};
    case TypeTag::U8: return Type{U8{}};
    case TypeTag::U16: return Type{U16{}};
    case TypeTag::U32: return Type{U32{}};
    case TypeTag::U64: return Type{U64{}};
    case TypeTag::Usize: return Type{Usize{}};
    case TypeTag::F32: return Type{F32{}};
    case TypeTag::F64: return Type{F64{}};
    case TypeTag::I32x4: return Type{I32x4{}};
    case TypeTag::I64x2: return Type{I64x2{}};
    case TypeTag::F32x4: return Type{F32x4{}};
    case TypeTag::V4I64: return Type{V4I64{}};
    case TypeTag::Bool: return Type{Bool{}};
    case TypeTag::Char: return Type{Char{}};
    case TypeTag::Str: return Type{Str{}};
    case TypeTag::Range: return Type{Range{}};
    case TypeTag::Error: return Type{Error{}};
    case TypeTag::Regular: return Type{Regular{}};
    case TypeTag::TotallyOrdered: return Type{TotallyOrdered{}};
    case TypeTag::Semigroup: return Type{Semigroup{}};
    case TypeTag::Monoid: return Type{Monoid{}};
    case TypeTag::Group: return Type{Group{}};
    case TypeTag::Ring: return Type{Ring{}};
    case TypeTag::InputIterator: return Type{InputIterator{}};
    case TypeTag::ForwardIterator: return Type{ForwardIterator{}};
    case TypeTag::BidirectionalIterator: return Type{BidirectionalIterator{}};
    case TypeTag::RandomAccessIterator: return Type{RandomAccessIterator{}};
    default: break;
  }
  // A tag that needs a payload is a caller's mistake and not bad user input, so the tag is named
  // on stderr and the process stops, in every build mode.
  std::fprintf(stderr, "internal error: Type::from_tag needs a variant without payload, got %s\n",
               std::string(tag_name(tag)).c_str());
  std::abort();
}

// The builders take their parts by value and move them into the new type, so a caller that passes
// a temporary or uses std::move pays for no deep copy.
Type Type::named(std::string name, std::vector<Type> args) { return Type{Named{std::move(name), std::move(args)}}; }
Type Type::array(Type element, ArraySize size) { return Type{Array{std::move(element), std::move(size)}}; }
Type Type::slice(Type element) { return Type{Slice{std::move(element)}}; }
Type Type::dynamic_array(Type element) { return Type{DynamicArray{std::move(element)}}; }
Type Type::ptr(Type pointee, Mutability m) { return Type{Ptr{std::move(pointee), m}}; }
Type Type::ref(Type referent, lifetime::Lifetime lt, Mutability m) {
  return Type{Ref{std::move(referent), std::move(lt), m}};
}
Type Type::function(std::vector<Type> params, Type result) {
  return Type{Function{std::move(params), std::move(result)}};
}
Type Type::identity(identity::IdentityType id) { return Type{Identity{std::move(id)}}; }

// ---- debug text and hash ---------------------------------------------------

// One-element wrappers are walked in a loop and written into one buffer, so
// a type n levels deep costs O(n) (see display_name).
std::string Type::debug_text() const {
  std::string out;
  // Text that must follow the nested type (size, lifetime, mutability, closing bracket) waits here
  // until the innermost type has been written. For a slice of mutable pointers to I32, out grows
  // to "Slice(Ptr(" while this holds ")" and ", Mutable)"; adding "I32" and then the closers from
  // last to first gives "Slice(Ptr(I32, Mutable))".
  std::vector<std::string> closers;
  const Type* t = this;
  while (true) {
    if (const auto* a = t->as<Array>()) {
      out += "Array(";
      closers.push_back(fmt::format(", {})", a->size.debug_text()));
      t = &*a->element;
    } else if (const auto* sl = t->as<Slice>()) {
      out += "Slice(";
      closers.emplace_back(")");
      t = &*sl->element;
    } else if (const auto* d = t->as<DynamicArray>()) {
      out += "DynamicArray(";
      closers.emplace_back(")");
      t = &*d->element;
    } else if (const auto* p = t->as<Ptr>()) {
      out += "Ptr(";
      closers.push_back(fmt::format(", {})", mutability_name(p->mutability)));
      t = &*p->pointee;
    } else if (const auto* r = t->as<Ref>()) {
      out += "Ref(";
      closers.push_back(fmt::format(", {}, {})", r->lifetime.debug_text(), mutability_name(r->mutability)));
      t = &*r->referent;
    } else if (const auto* vec = t->as<Vector>()) {
      out += "Vector(";
      closers.push_back(fmt::format(", {})", vec->lanes.debug_text()));
      t = &*vec->element;
    } else {
      break;
    }
  }
  // The loop uses no stack per wrapper, but a leaf such as a tuple or function calls debug_text
  // again for its nested types. Each such round passes through here, so this one guard covers them
  // all.
  out += support::with_stack_headroom([&] { return t->debug_leaf(); });
  // Reverse order, because the wrapper opened last has to be closed first.
  for (auto it = closers.rbegin(); it != closers.rend(); ++it) out += *it;
  return out;
}

// Expects a type whose one-element wrappers debug_text has already peeled off. Called directly on
// an Array or Ref, it would reach the generic case at the end and print only the tag name,
// dropping element, size and lifetime. A new alternative with a payload needs its own case for the
// same reason.
std::string Type::debug_leaf() const {
  return std::visit(
      Overloaded{
          [](const Tuple& t) { return fmt::format("Tuple({})", debug_list(t.elements)); },
          [](const Named& n) {
            return fmt::format("Named({}, {})", support::debug_quoted(n.name), debug_list(n.args));
          },
          [](const TraitObject& t) { return fmt::format("TraitObject({})", support::debug_quoted(t.name)); },
          [](const Function& f) {
            return fmt::format("Function({}, {})", debug_list(f.params), f.result->debug_text());
          },
          [](const AsyncFunction& f) {
            return fmt::format("AsyncFunction({}, {})", debug_list(f.params), f.result->debug_text());
          },
          [](const Variable& var) { return fmt::format("Variable({})", var.var.debug_text()); },
          [](const Constructor& c) {
            return fmt::format("Constructor({}, {}, {})", support::debug_quoted(c.name), debug_list(c.args),
                               c.kind.debug_text());
          },
          [](const PartialApplication& p) {
            return fmt::format("PartialApplication({}, {})", p.constructor->debug_text(), debug_list(p.args));
          },
          [](const TraitResult& t) { return fmt::format("TraitResult({})", support::debug_quoted(t.name)); },
          [](const Identity& i) { return fmt::format("Identity({})", i.identity->debug_text()); },
          [this](const auto&) { return std::string(tag_name(tag())); },
      },
      v);
}

namespace {

void feed_size(detail::HashFeed& h, const ArraySize& size);

// The alternative's index goes in before the operands, so Add and Mul over the same operands feed
// different sequences. Operands are fed left then right without reordering, so N + 1 and 1 + N are
// fed differently too.
void feed_const_expr(detail::HashFeed& h, const ConstExpr& e) {
  h.feed(static_cast<uint64_t>(e.v.index()));
  std::visit(Overloaded{
                 [&](const ConstExpr::Literal& l) {
                   // Int 1, UInt 1 and Bool true all feed the value 1 below; the literal's own
                   // index is what tells them apart.
                   h.feed(static_cast<uint64_t>(l.value.v.index()));
                   std::visit([&](const auto& x) { h.feed(static_cast<uint64_t>(x.value)); }, l.value.v);
                 },
                 [&](const ConstExpr::Var& var) { h.feed(var.name); },
                 [&](const ConstExpr::Add& a) {
                   feed_const_expr(h, *a.left);
                   feed_const_expr(h, *a.right);
                 },
                 [&](const ConstExpr::Mul& m) {
                   feed_const_expr(h, *m.left);
                   feed_const_expr(h, *m.right);
                 },
             },
             e.v);
}

// The index keeps the three kinds of size apart. A parameter is hashed by its name, not by any
// value it may later stand for.
void feed_size(detail::HashFeed& h, const ArraySize& size) {
  h.feed(static_cast<uint64_t>(size.v.index()));
  std::visit(Overloaded{
                 [&](const ArraySize::Literal& l) { h.feed(l.count); },
                 [&](const ArraySize::ConstParam& p) { h.feed(p.name); },
                 [&](const ArraySize::Expr& e) { feed_const_expr(h, e.expr); },
             },
             size.v);
}

// The length goes first so that a list cannot run into the field fed after it. The parameters of a
// function (A, B) -> C feed 2, A, B before the result C.
void feed_list(detail::HashFeed& h, const std::vector<Type>& types) {
  h.feed(static_cast<uint64_t>(types.size()));
  for (const Type& t : types) h.feed(static_cast<uint64_t>(t.hash()));
}

}  // namespace

// Hashed containers need equal types to hash equally, so a payload field that operator== ignores
// must not be fed here. Nested types enter as their finished hash. Alternatives without a case of
// their own add nothing beyond their index.
size_t Type::hash() const {
  if (support::stack_is_low()) [[unlikely]] return support::with_stack_headroom([&] { return hash(); });
  detail::HashFeed h;
  // Separates alternatives with the same payload, such as Slice and DynamicArray of one element
  // type, or Function and AsyncFunction. It also ties hash values to the order of the
  // alternatives, so they change when that order does.
  h.feed(static_cast<uint64_t>(v.index()));
  auto feed_type = [&](const Type& t) { h.feed(static_cast<uint64_t>(t.hash())); };
  std::visit(Overloaded{
                 [&](const Array& a) {
                   feed_type(*a.element);
                   feed_size(h, a.size);
                 },
                 [&](const Slice& s) { feed_type(*s.element); },
                 [&](const DynamicArray& d) { feed_type(*d.element); },
                 [&](const Tuple& t) { feed_list(h, t.elements); },
                 [&](const Ptr& p) {
                   feed_type(*p.pointee);
                   h.feed(static_cast<uint64_t>(p.mutability));
                 },
                 [&](const Ref& r) {
                   feed_type(*r.referent);
                   // The lifetime counts, so references that differ only in lifetime feed
                   // different sequences.
                   h.feed(static_cast<uint64_t>(r.lifetime.hash()));
                   h.feed(static_cast<uint64_t>(r.mutability));
                 },
                 [&](const Named& n) {
                   h.feed(n.name);
                   feed_list(h, n.args);
                 },
                 [&](const TraitObject& t) { h.feed(t.name); },
                 [&](const Function& f) {
                   feed_list(h, f.params);
                   feed_type(*f.result);
                 },
                 [&](const AsyncFunction& f) {
                   feed_list(h, f.params);
                   feed_type(*f.result);
                 },
                 [&](const Variable& var) { h.feed(uint64_t{var.var.id}); },
                 [&](const Vector& vec) {
                   feed_type(*vec.element);
                   feed_size(h, vec.lanes);
                 },
                 [&](const Constructor& c) {
                   h.feed(c.name);
                   feed_list(h, c.args);
                   h.feed(static_cast<uint64_t>(c.kind.hash()));
                 },
                 [&](const PartialApplication& p) {
                   feed_type(*p.constructor);
                   feed_list(h, p.args);
                 },
                 [&](const TraitResult& t) { h.feed(t.name); },
                 [&](const Identity& i) { h.feed(static_cast<uint64_t>(i.identity->hash())); },
                 [](const auto&) {},
             },
             v);
  return h.value();
}

// ---- classification --------------------------------------------------------

bool is_standard_from_source(const Type& t) {
  // The comparison relies on tag order: it takes in the eleven scalar tags from I8 to F64, and a
  // tag inserted among them would be accepted too. The SIMD tags lie between F64 and Bool, so
  // Bool, Char and Str are tested one by one.
  return static_cast<size_t>(t.tag()) <= static_cast<size_t>(TypeTag::F64) || t.is(TypeTag::Bool) ||
         t.is(TypeTag::Char) || t.is(TypeTag::Str);
}

bool Type::is_regular() const {
  // Also relies on tag order: this accepts the scalars, the SIMD types, Bool and Char. Str comes
  // right after Char and is therefore left out, ending in the default case.
  if (static_cast<size_t>(tag()) <= static_cast<size_t>(TypeTag::Char)) return true;
  switch (tag()) {
    case TypeTag::Ptr:
      // The pointee is not looked at: a pointer to a type that is not regular is still regular
      // itself.
      return true;
    case TypeTag::Tuple:
      for (const Type& t : as<Tuple>()->elements) {
        if (!t.is_regular()) return false;
      }
      // Reached with no elements as well, so the empty tuple is regular.
      return true;
    case TypeTag::Ref:
      // Only the mutability decides; the referent is not examined.
      return as<Ref>()->mutability == Mutability::Immutable;
    case TypeTag::Named: {
      const Named& n = *as<Named>();
      // Named types are matched by exact name, and other names are refused whatever their
      // arguments. A listed name without arguments passes, while Option over a mutable reference
      // fails because its argument does.
      static constexpr std::string_view kRegularNames[] = {"Vec", "Array", "Option", "Result", "String"};
      bool listed = false;
      for (auto name : kRegularNames) listed = listed || n.name == name;
      if (!listed) return false;
      for (const Type& t : n.args) {
        if (!t.is_regular()) return false;
      }
      return true;
    }
    case TypeTag::Vector:
      return as<Vector>()->element->is_regular();
    default:
      // Slices, functions and type variables end here. A variable that is still unsubstituted
      // therefore gives false, even if the type later bound to it is regular.
      return false;
  }
}

std::vector<std::string> Type::mathematical_properties() const {
  switch (tag()) {
    case TypeTag::I8: case TypeTag::I16: case TypeTag::I32: case TypeTag::I64:
    case TypeTag::U8: case TypeTag::U16: case TypeTag::U32: case TypeTag::U64: case TypeTag::Usize:
      return {"commutative", "associative"};
    // Floating-point addition is not associative because each step rounds: in F64, (1e16 + -1e16)
    // + 1 is 1, but 1e16 + (-1e16 + 1) is 0.
    case TypeTag::F32: case TypeTag::F64:
      return {"commutative"};
    default:
      // No properties are listed for other types, including Bool and the SIMD types, even those
      // with integer lanes.
      return {};
  }
}

}  // namespace kivo::middle::types
