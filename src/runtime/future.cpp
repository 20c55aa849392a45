// Future states: tracked blocks of 64-bit words. Word 0 is the address of the
// poll function (0 once complete), word 1 the result, the rest the future's
// own saved state. One thread polls a future at a time. A state the program
// names is looked up before it is read: anything but a live block stops the
// program with the function's name.
#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "runtime/host.hpp"

namespace kivo::runtime::host {

namespace {

using PollFn = int64_t (*)(int64_t* state);

int64_t* new_state(uint64_t words) noexcept {
  if (words > UINT64_MAX / 8) fatal_allocation(UINT64_MAX);
  return static_cast<int64_t*>(stdlib::std_malloc(words * 8));
}

// One message per function, kept for the life of the process: the crash
// guard may have to write it from a signal handler.
constexpr const char* kNotAStatePoll = "future_poll: the address is not a live future state";
constexpr const char* kNotAStateResult = "future_result: the address is not a live future state";
constexpr const char* kNotAStateGet = "future_state_get: the address is not a live future state";
constexpr const char* kNotAStateSet = "future_state_set: the address is not a live future state";

// Word `word` of a live state, or a stop with `not_a_state` (which names the
// calling function): null, a released state and an address that is no block
// at all have no words to read or write.
int64_t* state_word(int64_t* state, int64_t word, const char* not_a_state) noexcept {
  const std::optional<uint64_t> bytes = probe_tracked_size(state, not_a_state);
  if (!bytes) fatal(not_a_state);
  if (word < 0 || static_cast<uint64_t>(word) >= *bytes / 8) {
    const std::string_view function(not_a_state, std::string_view(not_a_state).find(':'));
    fatal(::fmt::format("{}: word {} is outside the future state of {} words", function, word, *bytes / 8));
  }
  return state + word;
}

}  // namespace

extern "C" {

int64_t* future_poll_alloc(int64_t words) noexcept {
  return new_state(words < 4 ? 4 : static_cast<uint64_t>(words));
}

int64_t* future_ready(int64_t value) noexcept {
  int64_t* state = new_state(2);
  state[0] = 0;
  state[1] = value;
  return state;
}

int64_t future_poll(int64_t* state) noexcept {
  if (state == nullptr) return 0;
  const int64_t poll = *state_word(state, 0, kNotAStatePoll);
  if (poll == 0) return 1;
  return reinterpret_cast<PollFn>(poll)(state);
}

int64_t future_result(int64_t* state) noexcept { return *state_word(state, 1, kNotAStateResult); }
int64_t future_state_get(int64_t* state, int64_t i) noexcept { return *state_word(state, i, kNotAStateGet); }
void future_state_set(int64_t* state, int64_t i, int64_t v) noexcept { *state_word(state, i, kNotAStateSet) = v; }
void future_poll_free(int64_t* state) noexcept { stdlib::std_free(state); }

}  // extern "C"

}  // namespace kivo::runtime::host
