#include "middle/mir/gen/gen_types.hpp"

namespace kivo::middle::mir::gen::ty {

Type i64() { return Type{Type::I64{}}; }
Type u64() { return Type{Type::U64{}}; }
Type f64() { return Type{Type::F64{}}; }
Type boolean() { return Type{Type::Bool{}}; }
Type str() { return Type{Type::Str{}}; }
Type range() { return Type{Type::Range{}}; }
Type unit() { return Type::unit(); }
Type tuple_of_i64(size_t n) { return Type::tuple(std::vector<Type>(n, i64())); }
Type array(Type element, uint64_t n) { return Type::array(std::move(element), types::ArraySize::literal(n)); }
Type dynamic_array(Type element) { return Type::dynamic_array(std::move(element)); }
Type named(std::string name) { return Type::named(std::move(name)); }
Type trait_result(std::string name) { return Type{Type::TraitResult{std::move(name)}}; }

bool is_bool(const Type& t) { return t.is(types::TypeTag::Bool); }
bool is_array(const Type& t) { return t.is(types::TypeTag::Array); }
bool is_dynamic_array(const Type& t) { return t.is(types::TypeTag::DynamicArray); }

Type from_string(std::string_view text) { return Type::from_string(text); }
std::string display_name(const Type& t) { return t.display_name(); }

}  // namespace kivo::middle::mir::gen::ty
