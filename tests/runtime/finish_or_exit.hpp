// For tests of code that could deadlock: a hung test should fail on its own,
// with a message naming what hung, not wait for ctest's much later timeout.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

namespace kivo::test {

// Runs `body` on another thread and ends the whole process when it has not
// finished within `limit`: a deadlocked body can be neither joined nor
// abandoned (the future's destructor would wait for it too).
template <class F>
void finish_or_exit(std::chrono::seconds limit, const char* what, F body) {
  auto done = std::async(std::launch::async, std::move(body));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not finish within %lld s (deadlock?)\n", what,
                 static_cast<long long>(limit.count()));
    std::_Exit(EXIT_FAILURE);
  }
  done.get();
}

}  // namespace kivo::test
