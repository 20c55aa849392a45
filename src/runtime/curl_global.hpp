// libcurl's process-wide set-up, shared by every HTTP client of the runtime:
// it must happen once, before the first handle, and not at start-up (kivoc
// links the whole core archive, and most programs never fetch anything).
#pragma once

namespace kivo::runtime {

// Initialises libcurl on the first call; false when that failed.
bool curl_ready() noexcept;

}  // namespace kivo::runtime
