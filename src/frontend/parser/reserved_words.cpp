/*
 * Defines the parser's table of reserved words.
 */
#include "frontend/parser/parser.hpp"

namespace kivo::frontend::parser::parser {

// Keep the size equal to the word count: extra words fail to compile, while too few leave empty
// views at the end.
const std::array<std::string_view, 34> RESERVED_WORDS = {
    "let",    "mut",      "if",    "else",   "for",   "in",    "loop",   "while",  "unsafe",
    "return", "break",    "continue", "fn",  "concept", "impl", "enum",  "struct", "type",
    "use",    "extern",   "dyn",   "box",    "as",    "true",  "false",  "comptime", "const",
    "async",  "pub",      "match", "where",  "mod",   "defer", "super",
};

}  // namespace kivo::frontend::parser::parser
