// The priority selector. A waiting select sleeps on a condition that
// set_ready signals, so a wait costs no processor time.

#include "runtime/async.hpp"

namespace kivo::runtime::channel_advanced {

uint64_t ChannelSelector::add_channel(int32_t priority) {
  std::unique_lock guard(lock_);
  uint64_t index = entries_.size();
  entries_.push_back(Entry{index, priority});
  return index;
}

void ChannelSelector::set_ready(uint64_t index, bool ready) {
  {
    std::unique_lock guard(lock_);
    if (index >= entries_.size()) return;
    entries_[index].ready = ready;
  }
  changed_.notify_all();
}

std::optional<uint64_t> ChannelSelector::select(std::optional<std::chrono::nanoseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  // A limit reaching past the clock's range waits without one; the sum
  // would overflow into the past and end the wait at once.
  if (limit && *limit > Clock::time_point::max() - now) limit.reset();
  const Clock::time_point deadline = limit ? now + *limit : Clock::time_point{};
  std::shared_lock guard(lock_);
  for (;;) {
    // The first entry of the highest priority: what a stable sort by
    // priority, highest first, puts in front.
    const Entry* best = nullptr;
    for (const Entry& e : entries_) {
      if (e.ready && (best == nullptr || e.priority > best->priority)) best = &e;
    }
    if (best != nullptr) return best->index;
    if (!limit) {
      changed_.wait(guard);
    } else if (Clock::now() >= deadline) {
      return std::nullopt;
    } else {
      changed_.wait_until(guard, deadline);
    }
  }
}

}  // namespace kivo::runtime::channel_advanced
