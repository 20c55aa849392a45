/*
 * Tests the work-stealing runtime by watching which worker thread polls which task. Futures write
 * their task name and thread name into a shared Journal, and a blocking future then holds its
 * worker until the test releases it, so the test can fill a deque while nobody takes from it. The
 * workers' start and stop lines are captured from stdout and double as the signal that all of them
 * are up or gone. Waits on the Journal and on captured output are bounded by kWaitLimit, so a lost
 * wakeup shows up as a failure and not as a hang.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/async.hpp"
#include "runtime/stdout_capture.hpp"

namespace {

using namespace kivo::runtime::async_advanced;
using kivo::runtime::async::Waker;
using namespace std::chrono_literals;

constexpr auto kWaitLimit = 5s;

// The search resumes one character after each match, so overlapping matches would count as well.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string thread_name() {
  // Linux limits a thread name to 16 bytes with its terminator, so "kivo-ws-0" fits.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Records, in order, the names of the tasks polled and the threads that
// polled them; a blocking task holds its worker until released.
class Journal {
 public:
  void record(const std::string& task) {
    std::lock_guard guard(lock_);
    // An entry looks like "A@kivo-ws-1". The name is read on the polling thread itself, which is
    // what makes it the poller's.
    entries_.push_back(task + "@" + thread_name());
    changed_.notify_all();
  }
  // The thread that polled `task`, once it has (bounded wait).
  std::string poller_of(const std::string& task) {
    std::unique_lock guard(lock_);
    std::string found;
    changed_.wait_for(guard, kWaitLimit, [&] {
      for (const std::string& e : entries_) {
        // The "@" keeps "hold0.1" from matching an entry of "hold0.10". If a task was polled more
        // than once, the latest entry wins.
        if (e.starts_with(task + "@")) found = e.substr(task.size() + 1);
      }
      return !found.empty();
    });
    // Still empty when the wait ran out, which hold_worker treats as not polled by the wanted
    // worker.
    return found;
  }
  bool wait_for_entries(size_t n) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kWaitLimit, [&] { return entries_.size() >= n; });
  }
  // Releases the blocking task `task`.
  void release(const std::string& task) {
    std::lock_guard guard(lock_);
    released_.push_back(task);
    changed_.notify_all();
  }
  void wait_until_released(const std::string& task) {
    std::unique_lock guard(lock_);
    // The result of the wait is ignored, so a task that is never released gives its worker back
    // after kWaitLimit and shutdown can still finish.
    changed_.wait_for(guard, kWaitLimit,
                      [&] { return std::find(released_.begin(), released_.end(), task) != released_.end(); });
  }
  std::vector<std::string> entries() {
    std::lock_guard guard(lock_);
    return entries_;
  }

 private:
  // Guards both lists. The one condition variable serves waiters for either list, hence
  // notify_all: a single wakeup could reach a thread whose own condition has not changed.
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
  std::vector<std::string> released_;
};

// Finishes on its first poll. It records itself before it blocks, so poller_of can name the held
// worker while the task is still waiting. The journal is held by reference and must outlive the
// task.
class RecordingFuture final : public Future {
 public:
  RecordingFuture(Journal& journal, std::string name, bool blocks = false)
      : journal_(journal), name_(std::move(name)), blocks_(blocks) {}
  bool poll(const Waker&) override {
    journal_.record(name_);
    if (blocks_) journal_.wait_until_released(name_);
    return true;
  }

 private:
  Journal& journal_;
  std::string name_;
  bool blocks_;
};

// The state can be set at creation, which lets a test queue a task that already counts as
// completed.
std::shared_ptr<Task> recording_task(Journal& journal, const std::string& name, bool blocks = false,
                                     TaskState state = TaskState::Ready) {
  return Task::new_(std::make_unique<RecordingFuture>(journal, name, blocks), state);
}

// A future whose poll runs `body`.
class ScriptedFuture final : public Future {
 public:
  explicit ScriptedFuture(std::function<bool(const Waker&)> body) : body_(std::move(body)) {}
  bool poll(const Waker& waker) override { return body_(waker); }

 private:
  std::function<bool(const Waker&)> body_;
};

// Returns once every worker has printed its start line or the limit has passed, so those lines
// stay out of later captures.
std::shared_ptr<AsyncRuntime> start_quietly(uint64_t workers) {
  std::shared_ptr<AsyncRuntime> runtime;
  kivo::test::capture_stdout_until([&] { runtime = AsyncRuntime::new_(workers); },
                                   [&](const std::string& t) { return count_of(t, "started") == workers; },
                                   kWaitLimit);
  return runtime;
}

void stop_quietly(const std::shared_ptr<AsyncRuntime>& runtime) {
  // Read before shutdown, because the condition below needs the number of stop lines to expect.
  uint64_t workers = runtime->worker_count();
  kivo::test::capture_stdout_until([&] { runtime->shutdown(); },
                                   [&](const std::string& t) { return count_of(t, "stopped") == workers; },
                                   kWaitLimit);
}

TEST(RuntimeWorkStealing, workers_announce_start_and_stop) {
  std::shared_ptr<AsyncRuntime> runtime;
  std::string started = kivo::test::capture_stdout_until(
      [&] { runtime = AsyncRuntime::new_(4); }, [](const std::string& t) { return count_of(t, "started") == 4; },
      kWaitLimit);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(count_of(started, "Worker " + std::to_string(i) + " started\n"), 1u) << started;
  }
  EXPECT_EQ(runtime->worker_count(), 4u);
  EXPECT_TRUE(runtime->is_running());

  auto begun = std::chrono::steady_clock::now();
  std::string stopped = kivo::test::capture_stdout_until(
      [&] { runtime->shutdown(); }, [](const std::string& t) { return count_of(t, "stopped") == 4; }, kWaitLimit);
  // The clock started before the shutdown call, so this is a lower bound that covers both the call
  // and the wait for the last stop line.
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 100ms) << "shutdown holds the workers for 100 ms";
  EXPECT_FALSE(runtime->is_running());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(count_of(stopped, "Worker " + std::to_string(i) + " stopped\n"), 1u) << stopped;
  }
}

TEST(RuntimeWorkStealing, no_workers_start_no_threads) {
  std::string text = kivo::test::capture_stdout_until(
      [] {
        auto runtime = AsyncRuntime::new_(0);
        EXPECT_EQ(runtime->worker_count(), 0u);
        EXPECT_EQ(runtime->worker_deque(0), nullptr);
        runtime->shutdown();
      },
      [](const std::string&) { return false; }, 50ms);
  EXPECT_EQ(text, "");
}

// Makes worker `index` poll a blocking task taken from its own deque and
// returns the task's name. A blocker stolen by another worker is released
// and the push tried again.
std::string hold_worker(Journal& journal, AsyncRuntime& runtime, uint64_t index) {
  const std::string worker = "kivo-ws-" + std::to_string(index);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The attempt number makes each name unique, so an entry from an earlier, stolen blocker
    // cannot be taken for this one.
    std::string name = "hold" + std::to_string(index) + "." + std::to_string(attempt);
    runtime.worker_deque(index)->push(recording_task(journal, name, true));
    std::string poller = journal.poller_of(name);
    if (poller == worker) return name;
    // The thief must be freed before the next try, or it would sit in the old blocker until the
    // time limit.
    journal.release(name);
    // The owner may be parked on the workers lock that the thief just let
    // go; give it the time to take it before the next push.
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << worker << " never took its own task";
  return "";
}

// Both workers held by tasks from their own deques; then A, B and a
// completed C go to worker 0's deque and one worker is let go.
TEST(RuntimeWorkStealing, owner_takes_newest_and_thief_takes_oldest) {
  for (bool release_owner : {true, false}) {
    // Declared before the runtime so that it is destroyed after it: queued tasks refer to the
    // journal.
    Journal journal;
    auto runtime = start_quietly(2);
    std::string hold0 = hold_worker(journal, *runtime, 0);
    std::string hold1 = hold_worker(journal, *runtime, 1);
    ASSERT_FALSE(hold0.empty() || hold1.empty());
    // Stolen blockers add entries too, so their number varies. Everything after this mark comes
    // from A, B and C.
    size_t before = journal.entries().size();

    auto deque0 = runtime->worker_deque(0);
    deque0->push(recording_task(journal, "A"));
    deque0->push(recording_task(journal, "B"));
    deque0->push(recording_task(journal, "C", false, TaskState::Completed));
    // Exactly one worker is let go and the other stays blocked, so A and B are both run by the
    // chosen thread and their order is that thread's own.
    journal.release(release_owner ? hold0 : hold1);
    ASSERT_TRUE(journal.wait_for_entries(before + 2)) << "nothing ran after the release";
    std::vector<std::string> entries = journal.entries();
    std::vector<std::string> after(entries.begin() + static_cast<ptrdiff_t>(before), entries.end());
    // The deque holds A, B, C from oldest to newest. The owner works from the back: it passes over
    // the completed C, then runs B and A. The thief works from the front and runs A, then B.
    if (release_owner) {
      EXPECT_EQ(after, (std::vector<std::string>{"B@kivo-ws-0", "A@kivo-ws-0"}))
          << "worker 0 skips the completed C, then takes its newest task first";
    } else {
      EXPECT_EQ(after, (std::vector<std::string>{"A@kivo-ws-1", "B@kivo-ws-1"}))
          << "worker 1 steals from the front of worker 0's deque";
    }
    // The second worker has to be freed before the shutdown, otherwise its stop line would wait
    // for the blocker to time out.
    journal.release(release_owner ? hold1 : hold0);
    stop_quietly(runtime);
    // Checked after the shutdown, so that a late poll of C would have been recorded by now.
    for (const std::string& e : journal.entries()) EXPECT_FALSE(e.starts_with("C@")) << "a completed task was polled";
  }
}

TEST(RuntimeWorkStealing, poll_sets_waiting_keeps_state_when_woken_and_completes) {
  struct Case {
    const char* name;
    std::function<bool(const Waker&)> body;
    TaskState initial;
    TaskState want;
  };
  // A poll that returns false normally leaves the task Waiting. If the future woke its own waker
  // during the poll, the state stays as it was, here Running, so that the wakeup is not lost. A
  // poll that returns true gives Completed even from Ready.
  const Case cases[] = {
      {"pending, not woken", [](const Waker&) { return false; }, TaskState::Running, TaskState::Waiting},
      {"pending, woke itself", [](const Waker& w) { w.wake(); return false; }, TaskState::Running,
       TaskState::Running},
      {"finished", [](const Waker&) { return true; }, TaskState::Ready, TaskState::Completed},
  };
  for (const Case& c : cases) {
    auto task = Task::new_(std::make_unique<ScriptedFuture>(c.body), c.initial);
    task->poll();
    EXPECT_EQ(task->state(), c.want) << c.name;
    // The flag must be cleared by the end of the poll in every case, or an old wakeup would be
    // mistaken for a new one next time.
    EXPECT_FALSE(task->waker->woken) << c.name << ": woken left set";
    EXPECT_EQ(task->waker->task_id, task->id);
  }
}

TEST(RuntimeWorkStealing, idle_workers_sleep) {
  auto runtime = start_quietly(4);
  // CPU time is summed over all threads of the process, so four spinning workers could use up to 4
  // * 300 = 1200 ms, far above the 30 ms allowed below.
  auto cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  };
  auto before = cpu();
  std::this_thread::sleep_for(300ms);
  auto used = std::chrono::duration_cast<std::chrono::milliseconds>(cpu() - before);
  EXPECT_LT(used.count(), 30) << "4 idle workers used " << used.count() << " ms of CPU in 300 ms";
  stop_quietly(runtime);
}

}  // namespace
