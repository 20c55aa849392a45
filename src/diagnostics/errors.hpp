// Ready-made error diagnostics for common front-end problems. They carry
// their own help and suggestion texts and never consult the code registry.
#pragma once

#include <string>
#include <string_view>

#include "diagnostics/diagnostic.hpp"

namespace kivo::diagnostics::errors {

Diagnostic type_error(std::string_view code, std::string message, SourceSpan span);
Diagnostic parse_error(std::string_view code, std::string message, SourceSpan span);
// E1001 "expected `;`, found `}`" suggesting "Replace `}` with `;`".
Diagnostic unexpected_token(std::string_view expected, std::string_view found, SourceSpan span);
Diagnostic undefined_variable(std::string_view name, SourceSpan span);
Diagnostic unterminated_string(SourceSpan span);
Diagnostic missing_closing_brace(SourceSpan span);

}  // namespace kivo::diagnostics::errors
