// The semantic type: what the checker infers and prints, what MIR records per
// expression, and what the back end turns into LLVM types and instance names.
//
// Types are values: copying one gives an equal type that changes apart from
// the original. Nested parts are shared between copies until one is written
// (see box.hpp), so copying costs O(1) per level, not the whole tree.
// Equality is structural over every field, and the hash agrees with it.
// The variant order below is fixed: the variant number feeds the hash.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "middle/types/box.hpp"
#include "middle/types/identity.hpp"
#include "middle/types/kind.hpp"
#include "middle/types/lifetime.hpp"

namespace kivo::middle::types {

enum class Mutability : uint8_t { Immutable, Mutable };

// One inference variable; equal numbers are the same variable.
struct TypeVar {
  uint32_t id = 0;

  // Numbers from one process-wide atomic counter starting at 0 and never
  // reset; after 2^32 variables the numbers wrap.
  static TypeVar fresh();

  std::string debug_text() const;  // TypeVar(7)
  bool operator==(const TypeVar&) const = default;
};

struct ConstLiteral {
  struct Int {
    int64_t value = 0;
    bool operator==(const Int&) const = default;
  };
  struct UInt {
    uint64_t value = 0;
    bool operator==(const UInt&) const = default;
  };
  struct Bool {
    bool value = false;
    bool operator==(const Bool&) const = default;
  };
  std::variant<Int, UInt, Bool> v;

  std::string debug_text() const;  // Int(-1), UInt(3), Bool(true)
  bool operator==(const ConstLiteral&) const = default;
};

// A constant expression in an array size or lane count.
struct ConstExpr {
  struct Literal {
    ConstLiteral value;
    bool operator==(const Literal&) const = default;
  };
  struct Var {
    std::string name;
    bool operator==(const Var&) const = default;
  };
  struct Add {
    Box<ConstExpr> left;
    Box<ConstExpr> right;
    bool operator==(const Add&) const = default;
  };
  struct Mul {
    Box<ConstExpr> left;
    Box<ConstExpr> right;
    bool operator==(const Mul&) const = default;
  };
  std::variant<Literal, Var, Add, Mul> v;

  std::string debug_text() const;  // Add(Var("N"), Literal(UInt(1)))
  bool operator==(const ConstExpr&) const = default;
};

// The length of an array or the lane count of a vector.
struct ArraySize {
  struct Literal {
    uint64_t count = 0;
    bool operator==(const Literal&) const = default;
  };
  struct ConstParam {
    std::string name;
    bool operator==(const ConstParam&) const = default;
  };
  struct Expr {
    ConstExpr expr;
    bool operator==(const Expr&) const = default;
  };
  std::variant<Literal, ConstParam, Expr> v;

  static ArraySize literal(uint64_t n) { return ArraySize{Literal{n}}; }

  // The count, the parameter name, or the expression's debug text.
  std::string display_name() const;
  std::string debug_text() const;  // Literal(3), ConstParam("N"), Expr(...)
  bool operator==(const ArraySize&) const = default;
};

// The variant numbers of `Type`, in declaration order.
enum class TypeTag : uint8_t {
  I8, I16, I32, I64, U8, U16, U32, U64, Usize, F32, F64,
  I32x4, I64x2, F32x4, V4I64, Bool, Char, Str, Range,
  Array, Slice, DynamicArray, Tuple, Ptr, Ref, Named, TraitObject,
  Function, AsyncFunction, Variable, Vector, Constructor, PartialApplication,
  Error, Regular, TotallyOrdered, Semigroup, Monoid, Group, Ring, TraitResult,
  InputIterator, ForwardIterator, BidirectionalIterator, RandomAccessIterator,
  Identity,
};
inline constexpr size_t kTypeVariantCount = 46;

class Type {
 public:
  // Payloads, one per variant. Variants without payload are empty records.
#define KIVO_UNIT_TYPE(Name)                        \
  struct Name {                                     \
    bool operator==(const Name&) const = default;   \
  };
  KIVO_UNIT_TYPE(I8) KIVO_UNIT_TYPE(I16) KIVO_UNIT_TYPE(I32) KIVO_UNIT_TYPE(I64)
  KIVO_UNIT_TYPE(U8) KIVO_UNIT_TYPE(U16) KIVO_UNIT_TYPE(U32) KIVO_UNIT_TYPE(U64) KIVO_UNIT_TYPE(Usize)
  KIVO_UNIT_TYPE(F32) KIVO_UNIT_TYPE(F64)
  KIVO_UNIT_TYPE(I32x4) KIVO_UNIT_TYPE(I64x2) KIVO_UNIT_TYPE(F32x4) KIVO_UNIT_TYPE(V4I64)
  KIVO_UNIT_TYPE(Bool) KIVO_UNIT_TYPE(Char) KIVO_UNIT_TYPE(Str) KIVO_UNIT_TYPE(Range)
  KIVO_UNIT_TYPE(Error)
  KIVO_UNIT_TYPE(Regular) KIVO_UNIT_TYPE(TotallyOrdered) KIVO_UNIT_TYPE(Semigroup)
  KIVO_UNIT_TYPE(Monoid) KIVO_UNIT_TYPE(Group) KIVO_UNIT_TYPE(Ring)
  KIVO_UNIT_TYPE(InputIterator) KIVO_UNIT_TYPE(ForwardIterator)
  KIVO_UNIT_TYPE(BidirectionalIterator) KIVO_UNIT_TYPE(RandomAccessIterator)
#undef KIVO_UNIT_TYPE

  struct Array {
    Box<Type> element;
    ArraySize size;
    bool operator==(const Array&) const = default;
  };
  struct Slice {
    Box<Type> element;
    bool operator==(const Slice&) const = default;
  };
  struct DynamicArray {
    Box<Type> element;
    // Made or declared a `VecDeque`: the same block as a `Vec`, but a few
    // methods (`remove`) answer differently. Not part of the type's
    // identity, so a deque and a vector of one element type stay one type
    // for instances, equality and hashing.
    bool deque = false;
    bool operator==(const DynamicArray& other) const { return element == other.element; }
  };
  struct Tuple {
    std::vector<Type> elements;  // empty: the unit tuple
    bool operator==(const Tuple&) const = default;
  };
  struct Ptr {
    Box<Type> pointee;
    Mutability mutability = Mutability::Immutable;
    bool operator==(const Ptr&) const = default;
  };
  struct Ref {
    Box<Type> referent;
    lifetime::Lifetime lifetime;
    Mutability mutability = Mutability::Immutable;
    bool operator==(const Ref&) const = default;
  };
  struct Named {
    std::string name;
    std::vector<Type> args;
    bool operator==(const Named&) const = default;
  };
  struct TraitObject {
    std::string name;
    bool operator==(const TraitObject&) const = default;
  };
  struct Function {
    std::vector<Type> params;
    Box<Type> result;
    bool operator==(const Function&) const = default;
  };
  struct AsyncFunction {
    std::vector<Type> params;
    Box<Type> result;
    bool operator==(const AsyncFunction&) const = default;
  };
  struct Variable {
    TypeVar var;
    bool operator==(const Variable&) const = default;
  };
  struct Vector {
    Box<Type> element;
    ArraySize lanes;
    bool operator==(const Vector&) const = default;
  };
  struct Constructor {
    std::string name;
    std::vector<Type> args;
    kind::Kind kind;
    bool operator==(const Constructor&) const = default;
  };
  struct PartialApplication {
    Box<Type> constructor;
    std::vector<Type> args;
    bool operator==(const PartialApplication&) const = default;
  };
  struct TraitResult {
    std::string name;
    bool operator==(const TraitResult&) const = default;
  };
  struct Identity {
    Box<identity::IdentityType> identity;
    bool operator==(const Identity&) const = default;
  };

  // Alternatives in variant-number order (see TypeTag).
  using Payload =
      std::variant<I8, I16, I32, I64, U8, U16, U32, U64, Usize, F32, F64, I32x4, I64x2, F32x4, V4I64, Bool,
                   Char, Str, Range, Array, Slice, DynamicArray, Tuple, Ptr, Ref, Named, TraitObject, Function,
                   AsyncFunction, Variable, Vector, Constructor, PartialApplication, Error, Regular,
                   TotallyOrdered, Semigroup, Monoid, Group, Ring, TraitResult, InputIterator, ForwardIterator,
                   BidirectionalIterator, RandomAccessIterator, Identity>;

  // Built from any payload: Type{Type::I64{}}, Type{Type::Named{"Vec", {...}}}.
  template <class P>
    requires(!std::is_same_v<std::remove_cvref_t<P>, Type> && std::is_constructible_v<Payload, P &&>)
  Type(P&& payload) : v(std::forward<P>(payload)) {}
  Type();  // the unit tuple
  Type(const Type&);
  Type(Type&&) noexcept;
  Type& operator=(const Type&);
  Type& operator=(Type&&) noexcept;
  ~Type();

  // Shorthands for the common shapes.
  static Type from_tag(TypeTag tag);  // a variant without payload; others stop the process
  static Type unit() { return Type{Tuple{}}; }
  static Type tuple(std::vector<Type> elements) { return Type{Tuple{std::move(elements)}}; }
  static Type named(std::string name, std::vector<Type> args = {});
  static Type array(Type element, ArraySize size);
  static Type slice(Type element);
  static Type dynamic_array(Type element);
  static Type ptr(Type pointee, Mutability m);
  static Type ref(Type referent, lifetime::Lifetime lt, Mutability m);
  static Type function(std::vector<Type> params, Type result);
  static Type variable(TypeVar var) { return Type{Variable{var}}; }
  static Type identity(identity::IdentityType id);

  TypeTag tag() const { return static_cast<TypeTag>(v.index()); }
  bool is(TypeTag t) const { return tag() == t; }
  template <class P>
  const P* as() const {
    return std::get_if<P>(&v);
  }
  template <class P>
  P* as() {
    return std::get_if<P>(&v);
  }

  // Reads a canonical type string; total (unknown text becomes Named).
  static Type from_string(std::string_view text);

  // Source-like text for messages: "&'static mut i64", "Map<str, i64>".
  std::string display_name() const;
  // Compact text for LLVM type and instance names: "Ref_static_i64_mut".
  std::string mangled_name() const;
  // The texts of a type that is no one-element wrapper (array, slice,
  // pointer, reference, vector); the two above walk the wrappers.
  std::string display_leaf() const;
  std::string mangled_leaf() const;
  std::string debug_leaf() const;
  // Structure text: "Array(I64, Literal(3))", "Tuple([])".
  std::string debug_text() const;
  // Whether an inference variable (or a lifetime variable) occurs.
  bool contains_vars() const;

  // Bound-free instantiation with explicit type arguments: only variables may
  // stand as arguments of a named type, and a free variable is an error.
  support::Result<Type> instantiate_generic(const std::vector<Type>& args) const;

  bool is_regular() const;
  // Laws of the type's arithmetic: "commutative", "associative".
  std::vector<std::string> mathematical_properties() const;

  size_t hash() const;
  bool operator==(const Type& other) const;

  Payload v;
};

// The variant name of a tag ("I64", "Named").
std::string_view tag_name(TypeTag tag);

// A number, `bool`, `char` or text: what the standard `From` conversions of
// numbers and `String` take, beside any a program adds for its own types.
bool is_standard_from_source(const Type& t);

// Reads each type string of a list, keeping the order.
std::vector<Type> types_from_strings(const std::vector<std::string>& texts);

}  // namespace kivo::middle::types

template <>
struct std::hash<kivo::middle::types::Type> {
  size_t operator()(const kivo::middle::types::Type& t) const { return t.hash(); }
};

template <>
struct std::hash<kivo::middle::types::TypeVar> {
  size_t operator()(const kivo::middle::types::TypeVar& v) const { return std::hash<uint32_t>{}(v.id); }
};
