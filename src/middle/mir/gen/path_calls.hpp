// What lowering knows of the standard library's functions called by their
// path (`String::from(s)`, `Vec::new()`, `Some(x)`), for the files that
// lower such a path called, or named as a function value.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

// The arguments taken by a built-in path function a program may also name
// as a value (`.map(String::from)`, `.fold(0, std::cmp::max)`); none for a
// path that is not one.
std::optional<size_t> built_in_value_arity(std::string_view path);

// The type of a cell `Some(x)`, `Ok(x)` or `Err(x)` makes: what it holds is
// typed by `x`; the other side of a result is left a word.
std::optional<Type> constructed_cell(std::string_view name, const MirGen& gen, const mir::IdList& ids);

}  // namespace kivo::middle::mir::gen
