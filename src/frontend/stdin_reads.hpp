// Standard input read through `io::stdin()`, written as the runtime's own
// reads. Needs: the program's items, modules brought to one list.
#pragma once

#include "frontend/ast/ast.hpp"

namespace kivo::frontend {

// Rewrites `read_line`, `read_to_string` and `lines` of `io::stdin()` (or of
// a variable holding it or its `lock()`) and `io::read_to_string(stdin)`.
void rewrite_stdin_reads(ast::Nodes& items);

}  // namespace kivo::frontend
