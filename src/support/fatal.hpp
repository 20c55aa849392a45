// The one way to end the process on a fault nothing can recover from, for the
// runtime and for every library that must stop cleanly without depending on it.
#pragma once

#include <string_view>

namespace kivo::support {

inline constexpr int kFatalExitStatus = 70;

// Flushes stdout, writes `message` and a newline to stderr and exits with
// `kFatalExitStatus`. No abort, so no core dump.
[[noreturn]] void fatal(std::string_view message) noexcept;

}  // namespace kivo::support
