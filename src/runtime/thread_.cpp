// Operating-system threads running a compiled function with one argument,
// joined by id for its result. Needs the handle tables; guarantees that a
// join waits with the table unlocked (a joined thread may itself spawn and
// join threads) and that an id is joined at most once.
#include <memory>
#include <system_error>
#include <thread>

#include "runtime/handle_table.hpp"
#include "runtime/host.hpp"
#include "runtime/program_main.hpp"

namespace kivo::runtime::thread_ {

namespace {

using Body = int64_t (*)(int64_t);

struct JoinHandle {
  std::thread thread;
  std::shared_ptr<std::optional<int64_t>> result;  // set when the body returns
};

constinit IdCounter NEXT_ID;
// Never destroyed: a thread nobody joins keeps its joinable entry until the
// process ends, and destroying a joinable std::thread would abort.
HandleTable<JoinHandle>& HANDLES = *new HandleTable<JoinHandle>();

}  // namespace

extern "C" {

int64_t thread_spawn(Body body, int64_t arg) noexcept {
  if (body == nullptr) fatal("thread_spawn: the thread body is null");
  int64_t id = NEXT_ID.next();
  auto handle = std::make_shared<JoinHandle>();
  handle->result = std::make_shared<std::optional<int64_t>>();
  try {
    // Counted from before the start, so a `main` returning right after the
    // spawn knows its code is still in use.
    handle->thread = std::thread([body, arg, result = handle->result, alive = ProgramThread()] {
      guard_current_thread();
      *result = body(arg);
    });
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  } catch (const std::bad_alloc&) {
    fatal_allocation(0);
  }
  no_throw([&] { HANDLES.insert(id, std::move(handle)); });
  return id;
}

int64_t thread_join(int64_t thread_id) noexcept {
  return no_throw([&]() -> int64_t {
    auto handle = HANDLES.take(thread_id);
    if (!handle) return -1;
    if (handle->thread.get_id() == std::this_thread::get_id()) {
      // A thread joining itself would wait forever; it runs on unjoined.
      handle->thread.detach();
      return -1;
    }
    handle->thread.join();
    return handle->result->value_or(-1);
  });
}

void thread_sleep_ms(int64_t ms) noexcept {
  if (ms > 0) kivo::stdlib::time::sleep_millis(static_cast<uint64_t>(ms));
}

}  // extern "C"

}  // namespace kivo::runtime::thread_
