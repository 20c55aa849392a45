// Future states: tracked blocks of 64-bit words. Word 0 is the address of the
// poll function (0 once complete), word 1 the result, the rest the future's
// own saved state. One thread polls a future at a time.
#include "runtime/host.hpp"

namespace kivo::runtime::host {

namespace {

using PollFn = int64_t (*)(int64_t* state);

int64_t* new_state(uint64_t words) noexcept {
  if (words > UINT64_MAX / 8) fatal_allocation(UINT64_MAX);
  return static_cast<int64_t*>(stdlib::std_malloc(words * 8));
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
  if (state[0] == 0) return 1;
  return reinterpret_cast<PollFn>(state[0])(state);
}

int64_t future_result(int64_t* state) noexcept { return state[1]; }
int64_t future_state_get(int64_t* state, int64_t i) noexcept { return state[i]; }
void future_state_set(int64_t* state, int64_t i, int64_t v) noexcept { state[i] = v; }
void future_poll_free(int64_t* state) noexcept { stdlib::std_free(state); }

}  // extern "C"

}  // namespace kivo::runtime::host
