// The epoll reactor, wakers, timers, the monotonic clock and the blocking
// pool: thin wrappers over the Linux readiness interfaces for programs that
// build their own event loop. Descriptors cross as 64-bit integers; the system
// sees their low 32 bits. Failures answer -1 and leave no table entry behind.
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "runtime/host.hpp"
#include "runtime/program_main.hpp"
#include "runtime/task/task.hpp"

namespace kivo::runtime::reactor {

namespace {

constexpr int kEventBufSize = 1024;
constexpr int kRunReactorEvents = 64;

// The 12-byte stride matters to reactor_event_fd, which indexes a caller's raw array: record 2
// starts at byte 24.
static_assert(sizeof(epoll_event) == 12, "epoll records are packed 12-byte records here");

// Per thread: the events of this thread's last reactor_poll.
thread_local epoll_event EVENT_BUF[kEventBufSize] = {};
// True only while epoll_wait may be writing EVENT_BUF, so just code that interrupts the wait on
// the same thread, such as a signal handler, can see it set.
thread_local bool t_event_buf_borrowed = false;

// REACTORS maps each epoll descriptor to itself; WAKER_MAP maps a pipe's read end to its write
// end.
struct FdTable {
  std::mutex lock;
  std::unordered_map<int32_t, int32_t> fds;
};

// Allocated once and never deleted, so the table stays usable by threads still running during
// static destruction.
FdTable& REACTORS() {
  static FdTable* t = new FdTable;
  return *t;
}

FdTable& WAKER_MAP() {
  static FdTable* t = new FdTable;
  return *t;
}

// Keeps the low 32 bits: 0x100000003 becomes 3.
int fd32(int64_t fd) { return static_cast<int>(static_cast<int32_t>(fd)); }

// Interest bit 1 asks for reading and bit 2 for writing, so 3 asks for both; 0 still reports
// errors and hang-ups.
uint32_t events_for(int64_t interest) {
  uint32_t events = EPOLLERR | EPOLLHUP;  // level-triggered
  if (interest & 1) events |= EPOLLIN;
  if (interest & 2) events |= EPOLLOUT;
  return events;
}

// The full 64-bit fd travels in the event's data field, and reactor_event_fd later hands back that
// same value.
int64_t control(int64_t epfd, int op, int64_t fd, uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = static_cast<uint64_t>(fd);
  return epoll_ctl(fd32(epfd), op, fd32(fd), &ev) == 0 ? 0 : -1;
}

// Index into this thread's buffer, or nullptr when out of range.
const epoll_event* own_event(int64_t index) {
  if (t_event_buf_borrowed) fatal("event buffer read during a poll on the same thread");
  if (index < 0 || index >= kEventBufSize) return nullptr;
  return &EVENT_BUF[index];
}

// ---- blocking pool ----------------------------------------------------------

using Job = std::function<void()>;

struct Pool {
  task::Sender<Job> jobs;
  std::vector<std::thread> threads;
};

// Shared by the pool's threads. One idle thread waits in recv with the lock held while the others
// queue on the mutex.
struct JobReceiver {
  explicit JobReceiver(task::Receiver<Job> r) : rx(std::move(r)) {}
  std::mutex lock;
  task::Receiver<Job> rx;
};

std::mutex BLOCKING_POOL_LOCK;
Pool* BLOCKING_POOL = nullptr;  // started on first use, never stopped

// At least two threads, otherwise half the CPU count: 5 gives 2, 6 gives 3, 16 gives 8.
size_t pool_size() {
  unsigned parallelism = task::cpu_count();
  return parallelism > 5 ? parallelism / 2 : 2;
}

void pool_thread(std::shared_ptr<JobReceiver> shared) {
  guard_current_thread();
  for (;;) {
    // Declared outside the locked scope so the job runs after the lock is released and jobs can
    // overlap. It dies at the end of each round, which drops its ProgramThread count before the
    // next wait.
    std::optional<Job> job;
    {
      std::lock_guard guard(shared->lock);
      job = shared->rx.recv();
    }
    if (!job) return;  // every sender gone
    (*job)();
  }
}

// Runs with BLOCKING_POOL_LOCK held by blocking_spawn. The Pool must never be destroyed: its
// threads are neither joined nor detached, and destroying a joinable std::thread terminates the
// process.
Pool& start_pool() {
  auto [tx, rx] = task::unbounded_channel<Job>();
  auto shared = std::make_shared<JobReceiver>(std::move(rx));
  auto* pool = new Pool{std::move(tx), {}};
  size_t n = pool_size();
  for (size_t i = 0; i < n; ++i) {
    try {
      pool->threads.emplace_back(pool_thread, shared);
    } catch (const std::system_error&) {
      fatal("failed to spawn thread");
    }
  }
  return *pool;
}

}  // namespace

size_t blocking_pool_threads() noexcept {
  std::lock_guard guard(BLOCKING_POOL_LOCK);
  return BLOCKING_POOL == nullptr ? 0 : BLOCKING_POOL->threads.size();
}

extern "C" {

int64_t reactor_create() noexcept {
  int epfd = epoll_create1(EPOLL_CLOEXEC);
  if (epfd < 0) return -1;
  FdTable& t = REACTORS();
  no_throw([&] {
    std::lock_guard guard(t.lock);
    t.fds[epfd] = epfd;
  });
  return epfd;
}

int64_t reactor_add(int64_t epfd, int64_t fd, int64_t interest) noexcept {
  return control(epfd, EPOLL_CTL_ADD, fd, events_for(interest));
}

int64_t reactor_modify(int64_t epfd, int64_t fd, int64_t interest) noexcept {
  return control(epfd, EPOLL_CTL_MOD, fd, events_for(interest));
}

int64_t reactor_remove(int64_t epfd, int64_t fd) noexcept {
  return epoll_ctl(fd32(epfd), EPOLL_CTL_DEL, fd32(fd), nullptr) == 0 ? 0 : -1;
}

// max is limited to the buffer's 1024 records; a max of 0 or less is refused.
int64_t reactor_poll(int64_t epfd, int64_t, int64_t max, int64_t timeout_ms) noexcept {
  if (max <= 0) return -1;
  if (t_event_buf_borrowed) fatal("reactor_poll while this thread's event buffer is in use");
  int limit = max > kEventBufSize ? kEventBufSize : static_cast<int>(max);
  // Any negative timeout waits without limit, 0 returns at once, and 3000000000 is cut to
  // 2147483647 ms.
  int timeout = timeout_ms < -1 ? -1 : timeout_ms > INT32_MAX ? INT32_MAX : static_cast<int>(timeout_ms);
  t_event_buf_borrowed = true;
  int n = epoll_wait(fd32(epfd), EVENT_BUF, limit, timeout);
  t_event_buf_borrowed = false;
  // Only records below the returned count belong to this poll. Higher indices up to 1023 still
  // pass own_event's range check but hold older or zeroed records.
  return n < 0 ? -1 : n;
}

int64_t reactor_event_fd(const void* buffer, int64_t index) noexcept {
  if (buffer != nullptr) {
    // The caller's own array of records; the caller answers for the index.
    return static_cast<int64_t>(static_cast<const epoll_event*>(buffer)[index].data.u64);
  }
  const epoll_event* ev = own_event(index);
  return ev == nullptr ? -1 : static_cast<int64_t>(ev->data.u64);
}

int64_t reactor_event_flags(const void* buffer, int64_t index) noexcept {
  if (buffer != nullptr) return -1;
  const epoll_event* ev = own_event(index);
  if (ev == nullptr) return -1;
  // Readable is 1, writable 2, error or hang-up 4; EPOLLIN with EPOLLHUP gives 5.
  int64_t flags = 0;
  if (ev->events & EPOLLIN) flags |= 1;
  if (ev->events & EPOLLOUT) flags |= 2;
  if (ev->events & (EPOLLERR | EPOLLHUP)) flags |= 4;
  return flags;
}

int64_t reactor_destroy(int64_t epfd) noexcept {
  FdTable& t = REACTORS();
  {
    std::lock_guard guard(t.lock);
    // Erased before the close: once closed, the number can be reused by another thread's
    // reactor_create, whose new entry this would then remove.
    t.fds.erase(fd32(epfd));
  }
  return close(fd32(epfd)) == 0 ? 0 : -1;
}

// The read end is the waker's handle, the one to register with epoll. Both ends are non-blocking,
// so a wake on a full pipe fails with -1 instead of stalling.
int64_t waker_create() noexcept {
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  FdTable& t = WAKER_MAP();
  no_throw([&] {
    std::lock_guard guard(t.lock);
    t.fds[ends[0]] = ends[1];
  });
  return ends[0];
}

int64_t waker_wake(int64_t fd) noexcept {
  int write_end = -1;
  {
    FdTable& t = WAKER_MAP();
    std::lock_guard guard(t.lock);
    auto it = t.fds.find(fd32(fd));
    if (it == t.fds.end()) return -1;
    write_end = it->second;
  }
  const unsigned char one = 1;
  return write(write_end, &one, 1) >= 1 ? 0 : -1;
}

// Takes up to 8 bytes, one per wake, so 20 pending wakes need three calls. An empty pipe answers
// -1.
int64_t waker_consume(int64_t fd) noexcept {
  uint64_t scratch = 0;
  return read(fd32(fd), &scratch, sizeof scratch) >= 1 ? 0 : -1;
}

void waker_destroy(int64_t fd) noexcept {
  FdTable& t = WAKER_MAP();
  // Held across both closes and the erase, so a waker_create that receives the same numbers cannot
  // insert its entry until the old one is gone.
  std::lock_guard guard(t.lock);
  auto it = t.fds.find(fd32(fd));
  if (it == t.fds.end()) return;
  close(it->first);
  close(it->second);
  t.fds.erase(it);
}

int64_t scheduler_register_waker(int64_t epfd, int64_t fd) noexcept {
  return control(epfd, EPOLL_CTL_ADD, fd, EPOLLIN | EPOLLERR | EPOLLHUP);
}

// Returns how many descriptors were readable, not how many bytes were read; 0 means timeout and -1
// failure. Up to 8 bytes are read from each and discarded, whatever kind of descriptor it is.
// Beyond 64 ready descriptors, the rest wait for a later call.
int64_t scheduler_run_reactor(int64_t epfd, int64_t timeout_ms) noexcept {
  epoll_event events[kRunReactorEvents] = {};
  int timeout = timeout_ms < -1 ? -1 : timeout_ms > INT32_MAX ? INT32_MAX : static_cast<int>(timeout_ms);
  int n = epoll_wait(fd32(epfd), events, kRunReactorEvents, timeout);
  if (n <= 0) return n;
  int64_t drained = 0;
  for (int i = 0; i < n; ++i) {
    if (!(events[i].events & EPOLLIN)) continue;
    uint64_t scratch = 0;
    (void)!read(fd32(static_cast<int64_t>(events[i].data.u64)), &scratch, sizeof scratch);
    ++drained;
  }
  return drained;
}

int64_t set_nonblocking(int64_t fd) noexcept {
  int flags = fcntl(fd32(fd), F_GETFL);
  if (flags < 0) return -1;
  // Adds to the flags just read, because F_SETFL replaces the whole set.
  return fcntl(fd32(fd), F_SETFL, flags | O_NONBLOCK);
}

int64_t monotonic_ns() noexcept {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1;
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

namespace {
// Splits nanoseconds into seconds and remainder: 1500000000 becomes 1 s and 500000000 ns. The
// interval stays zero, so the timer fires once. An ns of 0 disarms it, and a negative one is
// rejected by the system, giving -1.
int64_t arm(int64_t fd, int64_t ns, int flags) {
  itimerspec spec{};
  spec.it_value.tv_sec = ns / 1'000'000'000;
  spec.it_value.tv_nsec = ns % 1'000'000'000;
  return timerfd_settime(fd32(fd), flags, &spec, nullptr) == 0 ? 0 : -1;
}
}  // namespace

int64_t timerfd_set(int64_t fd, int64_t ns) noexcept { return arm(fd, ns, 0); }

// Here ns is a point on the timer's own clock; one already past fires at once.
int64_t timerfd_set_absolute(int64_t fd, int64_t ns) noexcept {
  return arm(fd, ns, TFD_TIMER_ABSTIME);
}

// Returns the expirations since the last successful read or setting, and reading resets that
// count.
int64_t timerfd_read(int64_t fd) noexcept {
  uint64_t expiries = 0;
  if (read(fd32(fd), &expiries, sizeof expiries) < 1) return -1;
  return static_cast<int64_t>(expiries);
}

// A null job is refused with -1 instead of crashing a pool thread. A job is
// counted as a program thread from here until it has run, so a `main` that
// returns while it waits or runs leaves the job's code in place.
int64_t blocking_spawn(int64_t (*job)()) noexcept {
  if (job == nullptr) return -1;
  return no_throw([&]() -> int64_t {
    // Held through a shared_ptr because std::function needs a copyable callable and ProgramThread
    // can only be moved.
    auto alive = std::make_shared<ProgramThread>();
    std::lock_guard guard(BLOCKING_POOL_LOCK);
    if (BLOCKING_POOL == nullptr) BLOCKING_POOL = &start_pool();
    BLOCKING_POOL->jobs.try_send([job, alive] { (void)job(); });
    return 0;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::reactor

namespace kivo::runtime::host {

// Refuses every handshake without looking at its argument.
extern "C" int64_t host_tls_handshake(void*) noexcept { return -1; }

}  // namespace kivo::runtime::host
