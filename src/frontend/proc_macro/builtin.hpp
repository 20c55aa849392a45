// The procedural macros that come with the compiler. Each reads only the
// context's `input` (the annotated item or derive target) and builds fresh
// syntax trees; none keeps state between calls.
#pragma once

#include "frontend/proc_macro.hpp"

namespace kivo::frontend::proc_macro::builtin {

// `impl Copy for Name {}` for a struct.
support::Result<ast::Nodes> derive_copy(const ProcMacroContext& context);
// `impl Clone` whose `clone` rebuilds the struct from each field's clone.
support::Result<ast::Nodes> derive_clone(const ProcMacroContext& context);
// `impl Debug` whose `fmt` writes "Name { a: .., b: .. }" or the variant name.
support::Result<ast::Nodes> derive_debug(const ProcMacroContext& context);
// "test_{name}": the function's parameters, return type and body.
support::Result<ast::Nodes> test_attribute(const ProcMacroContext& context);
// "{Name}Builder" with one setter per field, `build` and `builder`.
support::Result<ast::Nodes> generate_builder(const ProcMacroContext& context);
// `unsafe { 42; }`, whatever the context.
support::Result<ast::Nodes> simple_function_macro(const ProcMacroContext& context);

}  // namespace kivo::frontend::proc_macro::builtin
