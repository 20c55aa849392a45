// Text helpers shared inside the package manager.
#pragma once

#include <string>
#include <string_view>

namespace kivo::package {

// Removes leading and trailing Unicode white space (UTF-8 encoded).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace kivo::package
