// Short builders for types in tests.
#pragma once

#include "middle/types/type.hpp"

namespace kivo::middle::types::testing {

using T = Type;
using Lt = lifetime::Lifetime;
using M = Mutability;

inline Type prim(TypeTag t) { return Type::from_tag(t); }
inline Type i64() { return prim(TypeTag::I64); }
inline Type i32() { return prim(TypeTag::I32); }
inline Type u8() { return prim(TypeTag::U8); }
inline Type f32() { return prim(TypeTag::F32); }
inline Type f64() { return prim(TypeTag::F64); }
inline Type bool_() { return prim(TypeTag::Bool); }
inline Type char_() { return prim(TypeTag::Char); }
inline Type str() { return prim(TypeTag::Str); }
// The name is taken literally, so named("i64") is a different type from i64().
inline Type named(std::string n, std::vector<Type> args = {}) { return Type::named(std::move(n), std::move(args)); }
inline Type var(uint32_t n) { return Type::variable(TypeVar{n}); }
// Takes mutability before lifetime, the reverse of Type::ref, so that tests can set mutability and
// leave the lifetime at 'static.
inline Type ref(Type t, M m = M::Immutable, Lt lt = Lt::static_()) { return Type::ref(std::move(t), std::move(lt), m); }
inline Type array(Type t, uint64_t n) { return Type::array(std::move(t), ArraySize::literal(n)); }
// Levels go in as given, with order and duplicates kept. Leaving out the value means no value at
// all, which is distinct from an empty string. Type parameters stay at their default.
inline Type identity_of(std::vector<identity::CapabilityLevel> levels, std::optional<std::string> value = {},
                        bool delegatable = false) {
  identity::IdentityType id;
  id.value = std::move(value);
  id.capabilities = std::move(levels);
  id.delegatable = delegatable;
  return Type::identity(std::move(id));
}

}  // namespace kivo::middle::types::testing
