// The signatures of the functions and operators a program may call without
// defining them. `malloc` and `free` are real (empty) definitions, registered
// like source functions so that they are lowered with the program; every
// other built-in is a finished row of the signature table. Every row is
// monomorphic and carries the flag false. Array, map and vector values are
// i64 handles throughout, except the two `Vector` constructors, which take
// and give the SIMD vector type itself.
#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "middle/resolver/resolver.hpp"

namespace kivo::middle::resolver {

namespace {

using types::identity::CapabilityLevel;

// The types the built-in rows use.
enum class T : uint8_t { I64, U64, Usize, Bool, Str, Unit, VecU64x8, IdRead, IdReadWrite, IdOwned };

// The name is a view of a string literal, so it stays valid as long as the table; registration
// copies it into the signature.
struct Param {
  std::string_view name;
  T type;
};

// Types are held as `T` and built only at registration. A row stands for as many signatures as it
// has names.
struct Row {
  std::vector<std::string_view> names;  // one row per name, same signature
  std::vector<Param> params;
  T ret;
};

// Lists shared between rows. They are filled during start-up in the order written and copied into
// `kBuiltinRows`, so they must stay above it, and registration must not run before this file's
// start-up is done.
const std::vector<Param> kPairI64 = {{"a", T::I64}, {"b", T::I64}};
const std::vector<Param> kNeedle = {{"haystack", T::Str}, {"needle", T::Str}};
const std::vector<Param> kOneStr = {{"s", T::Str}};
// One value per lane, matching the eight lanes `type_of` gives the vector type.
const std::vector<Param> kEightU64 = {{"a0", T::U64}, {"a1", T::U64}, {"a2", T::U64},
                                                    {"a3", T::U64}, {"a4", T::U64}, {"a5", T::U64},
                                                    {"a6", T::U64}, {"a7", T::U64}};
// The same eight names as i64, for the function that gives a handle instead of the vector value.
const std::vector<Param> kEightI64 = {{"a0", T::I64}, {"a1", T::I64}, {"a2", T::I64},
                                                    {"a3", T::I64}, {"a4", T::I64}, {"a5", T::I64},
                                                    {"a6", T::I64}, {"a7", T::I64}};
const std::vector<Param> kFourI64 = {{"a0", T::I64}, {"a1", T::I64}, {"a2", T::I64},
                                                   {"a3", T::I64}};
// Shared by the two vector getters; `array_get` spells out its own list because its first
// parameter is called `arr`.
const std::vector<Param> kPtrIndex = {{"ptr", T::I64}, {"index", T::I64}};
const std::vector<Param> kPtrIndexValue = {{"ptr", T::I64}, {"index", T::I64}, {"value", T::I64}};

// Entered top to bottom, after `malloc` and `free`: 87 rows in all.
const Row kBuiltinRows[] = {
    {{"clone_i64"}, {{"value", T::I64}}, T::I64},
    {{"is_null_i64"}, {{"value", T::I64}}, T::Bool},
    {{"to_string_str"}, {{"value", T::Str}}, T::Str},
    {{"to_string_i64"}, {{"value", T::I64}}, T::Str},
    {{"to_string_bool"}, {{"value", T::Bool}}, T::Str},
    {{"str_concat"}, {{"a", T::Str}, {"b", T::Str}}, T::Str},
    {{"str_len"}, kOneStr, T::I64},
    {{"read_only_string"}, {{"value", T::Str}}, T::IdRead},
    {{"print"}, {{"value", T::I64}}, T::Unit},
    {{"read_write_string"}, {{"value", T::Str}}, T::IdReadWrite},
    {{"owned_string"}, {{"value", T::Str}}, T::IdOwned},
    {{"str_to_lowercase", "str_to_uppercase", "str_trim"}, kOneStr, T::Str},
    {{"str_starts_with", "str_ends_with", "str_contains"}, kNeedle, T::Bool},
    {{"str_replace"}, {{"s", T::Str}, {"old", T::Str}, {"new", T::Str}}, T::Str},
    {{"str_split"}, {{"s", T::Str}, {"delim", T::Str}}, T::Str},
    {{"str_join"}, {{"parts", T::Str}, {"sep", T::Str}}, T::Str},
    {{"str_find", "str_count"}, kNeedle, T::I64},
    {{"str_strip", "str_lstrip", "str_rstrip"}, kOneStr, T::Str},
    {{"str_isalpha", "str_isnumeric"}, kOneStr, T::I64},
    {{"eq_i64", "ne_i64", "lt_i64", "gt_i64", "le_i64", "ge_i64"}, kPairI64, T::Bool},
    {{"==", "!=", "<", ">", "<=", ">="}, kPairI64, T::Bool},
    {{"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^"}, kPairI64, T::I64},
    {{"add_i64", "sub_i64", "mul_i64", "div_i64", "mod_i64", "shl_i64", "shr_i64", "and_i64", "or_i64",
      "xor_i64"},
     kPairI64,
     T::I64},
    {{"array_new"}, {{"capacity", T::Usize}}, T::I64},
    {{"array_push"}, {{"arr", T::I64}, {"value", T::I64}}, T::Unit},
    {{"array_len"}, {{"arr", T::I64}}, T::I64},
    {{"array_get"}, {{"arr", T::I64}, {"index", T::I64}}, T::I64},
    {{"array_set"}, {{"arr", T::I64}, {"index", T::I64}, {"value", T::I64}}, T::Unit},
    {{"array_free"}, {{"arr", T::I64}}, T::Unit},
    {{"runtime_malloc"}, {{"size", T::Usize}}, T::I64},
    {{"map_get"}, {{"map", T::I64}, {"key", T::I64}}, T::I64},
    {{"print_i64"}, {{"value", T::I64}}, T::Unit},
    {{"println"}, {}, T::Unit},
    {{"Vector::new"}, kEightU64, T::VecU64x8},
    {{"Vector::splat"}, {{"value", T::U64}}, T::VecU64x8},
    {{"vector_make_u64x8"}, kEightI64, T::I64},
    {{"vector_splat_u64x8"}, {{"value", T::I64}}, T::I64},
    {{"vector_add_u64x8", "vector_sub_u64x8", "vector_mul_u64x8"}, kPairI64, T::I64},
    {{"vector_get_u64x8"}, kPtrIndex, T::I64},
    {{"vector_set_u64x8"}, kPtrIndexValue, T::Unit},
    {{"vector_free_u64x8"}, {{"ptr", T::I64}}, T::Unit},
    {{"vector_make_i32x4"}, kFourI64, T::I64},
    {{"vector_splat_i32x4"}, {{"value", T::I64}}, T::I64},
    {{"vector_add_i32x4", "vector_sub_i32x4", "vector_mul_i32x4"}, kPairI64, T::I64},
    {{"vector_get_i32x4"}, kPtrIndex, T::I64},
    {{"vector_set_i32x4"}, kPtrIndexValue, T::Unit},
    {{"vector_free_i32x4"}, {{"ptr", T::I64}}, T::Unit},
};

// `assign` replaces the whole capability list, so the type holds exactly the levels given, in the
// order given.
Type identity_of(std::initializer_list<CapabilityLevel> levels) {
  types::identity::IdentityType id;
  id.capabilities.assign(levels);
  return Type::identity(std::move(id));
}

// Names every value of `T` and has no default, so a compiler's switch warning can point out a
// value added without a case here; at run time such a value would come out as unit through the
// final return.
Type type_of(T t) {
  using types::TypeTag;
  switch (t) {
    case T::I64: return Type::from_tag(TypeTag::I64);
    case T::U64: return Type::from_tag(TypeTag::U64);
    case T::Usize: return Type::from_tag(TypeTag::Usize);
    case T::Bool: return Type::from_tag(TypeTag::Bool);
    case T::Str: return Type::from_tag(TypeTag::Str);
    case T::Unit: return Type::unit();
    // A fixed-size vector of eight u64: the element is itself a `Type`, and the length is a
    // literal.
    case T::VecU64x8:
      return Type{Type::Vector{Type::from_tag(TypeTag::U64), types::ArraySize::literal(8)}};
    case T::IdRead: return identity_of({CapabilityLevel::Read});
    case T::IdReadWrite: return identity_of({CapabilityLevel::Read, CapabilityLevel::Write});
    // Ownership does not stand for the lower levels here: read and write are listed beside it.
    case T::IdOwned:
      return identity_of({CapabilityLevel::Read, CapabilityLevel::Write, CapabilityLevel::Owned});
  }
  return Type::unit();
}

// An empty, public function definition of one parameter, as if written in source.
ast::AstNode memory_function(std::string name, std::string param, std::string ret, std::string doc) {
  // Type texts are spelled as in source, and the parameter is an i64 for both functions. The body
  // is never filled in, which leaves the definition empty.
  ast::FuncDef def;
  def.name = std::move(name);
  def.params = {{std::move(param), "i64"}};
  def.ret = std::move(ret);
  def.doc = std::move(doc);
  def.pub_ = true;
  return def;
}

}  // namespace

// `malloc` and `free` go through `register_` as syntax nodes, while the table rows are written
// straight into `signatures` and `result_texts_`. Both maps are keyed by name and a row replaces
// an entry already there, so a name repeated in the table would keep its last signature.
void Resolver::register_builtin_functions() {
  register_(memory_function("malloc", "size", "i64", "Allocate memory"));
  register_(memory_function("free", "ptr", "()", "Free memory"));
  // Assignment, not insertion: names held here before this point are dropped.
  host_declared_ = {"malloc", "free"};
  for (const Row& row : kBuiltinRows) {
    // A signature is built anew for each name, since the last step moves it away: the row with
    // `str_trim` runs this three times and files three equal signatures.
    for (std::string_view name : row.names) {
      Signature sig;
      for (const Param& p : row.params) sig.params.emplace_back(std::string(p.name), type_of(p.type));
      sig.ret = type_of(row.ret);
      // Must come before the move below, which gives the signature and its return type away.
      result_texts_.insert_or_assign(std::string(name), sig.ret.display_name());
      signatures.insert_or_assign(std::string(name), std::move(sig));
    }
  }
}

}  // namespace kivo::middle::resolver
