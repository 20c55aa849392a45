// UTF-8 validity, shared by everything that must tell text from bytes.
#pragma once

#include <string_view>

namespace kivo::support {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or code
// points past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace kivo::support
