// The few semantic types that lowering records, built and tested in one
// place so the lowering files read in terms of what they mean.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "middle/types/type.hpp"

namespace kivo::middle::mir::gen::ty {

using types::Type;

Type i64();
Type u64();
Type f64();
Type boolean();
Type str();
Type range();
Type unit();
Type tuple_of_i64(size_t n);
Type array(Type element, uint64_t n);
Type dynamic_array(Type element);
Type named(std::string name);
Type trait_result(std::string name);

bool is_bool(const Type& t);
bool is_array(const Type& t);
bool is_dynamic_array(const Type& t);

Type from_string(std::string_view text);
std::string display_name(const Type& t);

}  // namespace kivo::middle::mir::gen::ty
