// Debug text of strings: the quoted, escaped form that error values and the
// syntax tree print, shared so every stage quotes text the same way.
#pragma once

#include <string>
#include <string_view>

#include "support/utf8.hpp"

namespace kivo::support {

// Wraps `text` in double quotes, escaping \\ \" \n \r \t \0, and writing
// non-printable characters and combining marks as \u{hex}. Bytes that are not
// valid UTF-8 read as U+FFFD, one per maximal ill-formed subsequence.
std::string debug_quoted(std::string_view text);

// True when a code point is written escaped inside debug text: it is not
// printable or it extends a grapheme.
bool needs_debug_escape(char32_t cp);

// Not printable as it is: the general categories Cc, Cf, Cs, Co, Cn, Zl, Zp,
// and every Zs but the space itself.
bool is_unprintable(char32_t cp);

// The Grapheme_Extend property: combining characters that attach to the one
// before them and so are invisible on their own.
bool is_grapheme_extend(char32_t cp);

}  // namespace kivo::support
