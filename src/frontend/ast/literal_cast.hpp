// A literal given its type by a cast: `300 as u8`, and `300u8`, which the
// parser reads as that cast. The literal is a number of the cast's type,
// so a type with no such value is the program's fault, not a number to
// cut down to fit (that is what a cast of a value does: `300u32 as u8`).
#pragma once

#include <optional>
#include <string>

#include "frontend/ast/ast.hpp"

namespace kivo::frontend::ast {

// The refusal of `cast` when its operand is a literal as written (a folded
// `-128` included, arithmetic on literals not) that the integer type it
// names has no value for; none otherwise.
std::optional<std::string> literal_outside_cast(const Cast& cast);

}  // namespace kivo::frontend::ast
