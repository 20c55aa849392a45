// The few semantic types that lowering records, built and tested in one
// place so the lowering files read in terms of what they mean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "middle/types/type.hpp"

namespace kivo::middle::mir::gen::ty {

using types::Type;

Type i64();
Type u64();
// What lengths, counts and positions are.
Type usize();
Type f64();
Type boolean();
Type str();
Type range();
Type unit();
Type tuple_of_i64(size_t n);
Type array(Type element, uint64_t n);
Type dynamic_array(Type element);
// A `VecDeque<T>`: held as a vector whose type remembers it is a deque.
Type deque(Type element);
Type named(std::string name);
Type trait_result(std::string name);
// A trait object (`dyn Shape`, `Box<dyn Shape>`, `&dyn Shape`): the address
// of the value with the tag of its type in the top 16 bits.
Type trait_object(std::string trait);
inline constexpr int64_t kTraitTagShift = 48;

bool is_bool(const Type& t);

// Whether a type text names a number, `bool` or `char`: one word, never an
// address.
bool declared_scalar(std::string_view text);
// A number, `bool` or `char`: one word that is never an address.
bool is_scalar(const Type& t);
// Whether a type text is a shared borrow of a scalar (`&i64`, `&&f64`),
// which holds the value itself.
bool is_shared_scalar_borrow(std::string_view text);
// A borrow's type text read apart: `&'a mut T` is T, unique; the lifetime
// says nothing of the value. None for a text that is no borrow.
struct BorrowText {
  std::string_view referent;
  bool unique = false;
};
std::optional<BorrowText> read_borrow(std::string_view text);
// A `VecDeque<T>` type text, borrowed or not, written with its path or not.
bool is_deque_text(std::string_view text);
// A deque's type, or a borrow of one.
bool is_deque(const Type* t);
bool is_array(const Type& t);
bool is_dynamic_array(const Type& t);
// What a `&mut` of an element or a map value reaches by the value's own
// address: structs, arrays and tuples are changed in place. Vectors and
// text, which a push or a new value replaces, are changed through the cell
// that holds them, as numbers are.
bool changed_in_place(const Type& t);

Type from_string(std::string_view text);
std::string display_name(const Type& t);

// A scalar reached through an address: `&x` / `&mut x` of an integer or a
// boolean, and parameters declared `&i64` / `&mut i64`.
Type pointer_to(Type pointee);
// The map values of dictionary literals.
Type map();
// Maps and sets are named by kind: "map", "btree_map", "set", "btree_set";
// the B-tree kinds walk their keys in order. A map's arguments are its key
// and value types, a set's its element type.
std::string keyed_name(bool sorted, bool set);
bool is_keyed_name(std::string_view name);

// The error of a failed `parse`: its message, as text is held, under a type
// of its own so that `{:?}` shows it as Rust does and an `impl From<String>`
// is not taken for `impl From<ParseIntError>`. The names hold a path, which
// no program's own type can have.
inline constexpr std::string_view kParseIntError = "std::num::ParseIntError";
inline constexpr std::string_view kParseFloatError = "std::num::ParseFloatError";
Type parse_error(bool floating);
bool is_parse_error(const Type& t);
// The error of `String::from_utf8` and `std::str::from_utf8`, held as its
// message in the same way.
inline constexpr std::string_view kFromUtf8Error = "std::string::FromUtf8Error";
inline constexpr std::string_view kUtf8Error = "std::str::Utf8Error";
bool is_utf8_error(const Type& t);
bool is_set_type(const Type* t);
bool is_sorted_keyed(const Type* t);

// What lowering knows of a value's type, read from the type it recorded.
// Every typed choice (indexing, `.len()`, field access, printing, borrows,
// `for`) asks this one question, so the choices agree. Unknown is what
// nothing declared: a call of an undeclared function, a map element, a
// field no struct declares; lowering then does what it always did.
struct ValueType {
  enum class Kind : uint8_t { Unknown, Integer, Bool, Str, Array, Vector, Struct, Map, Pointer, Range, Unit, Dyn };
  Kind kind = Kind::Unknown;
  std::optional<uint64_t> length;  // Array: its element count, when constant
  std::string name;                // Struct: the struct's name; Dyn: the trait's
  const Type* element = nullptr;   // Array, Vector: the element; Pointer: the pointee

  bool is(Kind k) const { return kind == k; }
  // Arrays, vectors, structs, maps, text and trait objects are addresses
  // already: borrowing one gives the same address, and `*` of a borrow of
  // one is the value.
  bool is_address() const;
};
// `t` null: Unknown.
ValueType classify(const Type* t);

// Whether a `collect()` with no type of its own, stored where `t` is
// declared, builds something other than the vector it builds left to
// itself: text or a map.
inline bool builds_other_than_vector(const Type& t) {
  return t.is(types::TypeTag::Str) || classify(&t).is(ValueType::Kind::Map);
}

// An option or a result: its word is the address of its cell, so two equal
// ones differ as words.
bool is_cell(const Type* t);
// What an option or result cell of this type holds: its `Some`/`Ok` value,
// or (`error`) its `Err` value; none when the type does not say.
std::optional<Type> cell_payload(const Type* cell, bool error);

// The types of a written list ("A, B<C, D>, (E, F)") at its top-level commas.
std::vector<std::string_view> split_type_list(std::string_view text);
// The argument texts of a written generic type: "Pair<T, U>" -> {"T", "U"};
// empty for a type without an argument list.
std::vector<std::string> argument_texts(std::string_view text);
// The parameter texts and the result text of a written callable type,
// "fn(A, B) -> C" as the parser writes `impl Fn(A, B) -> C` (the result
// "()" when none is written); none for any other text.
struct CallableTexts {
  std::vector<std::string_view> params;
  std::string_view result;
};
std::optional<CallableTexts> callable_texts(std::string_view text);
// The element text of a written iterator type, `impl Iterator<Item = T> + '_`
// or `Box<dyn Iterator<Item = T> + 'a>` ("T"); none for any other text.
std::optional<std::string> iterator_item_text(std::string_view text);
// The result text of a written future type, `impl Future<Output = T>` or
// `Pin<Box<dyn Future<Output = T>>>` ("T"); none for any other text.
std::optional<std::string> future_output_text(std::string_view text);

}  // namespace kivo::middle::mir::gen::ty

namespace kivo::middle::mir::gen {

// Marks a method of a generic impl specialised to one type: the attribute
// holds that type's text after this prefix (`Grid<f64>`). No source
// attribute can start so, as a space never follows a name there.
inline constexpr std::string_view kInstanceOfAttr = "instance of ";

}  // namespace kivo::middle::mir::gen
