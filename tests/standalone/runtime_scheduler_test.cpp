// The task runtime and the scheduler are process-wide, so these run in a
// process of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/actor/scheduler.hpp"
#include "runtime/finish_or_exit.hpp"
#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::actor::scheduler;
using namespace std::chrono_literals;

// Collects what actors report, with a bounded wait for a given count.
struct Record {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int64_t> ids;

  // Notifies under the lock: a waiter that sees its count may destroy the
  // record as soon as it holds the lock, so the notification must be over by then.
  void add(int64_t id) {
    std::lock_guard guard(lock);
    ids.push_back(id);
    changed.notify_all();
  }
  bool wait_for_count(size_t n) {
    std::unique_lock guard(lock);
    return changed.wait_for(guard, 10s, [&] { return ids.size() >= n; });
  }
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto secs = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

TEST(RuntimeScheduler, spawn_fails_while_nothing_is_registered) {
  for (int64_t id : {0, 1, -1}) EXPECT_EQ(kivo_rt_host_spawn(id), -1) << "id " << id;
}

TEST(RuntimeScheduler, init_builds_one_runtime_and_keeps_the_first_scheduler) {
  EXPECT_EQ(kivo_rt_init_runtime(), 0);
  std::shared_ptr<Scheduler> first = SCHEDULER();
  ASSERT_NE(first, nullptr);
  task::Runtime* rt = &SINGLETON_RT();
  EXPECT_EQ(kivo_rt_init_runtime(), 0);
  EXPECT_EQ(SCHEDULER(), first);
  EXPECT_EQ(&SINGLETON_RT(), rt);

  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  unsigned cpus = std::max(1, CPU_COUNT(&set));
  EXPECT_EQ(rt->worker_count(), cpus);
  EXPECT_EQ(first->worker_count(), cpus);
}

TEST(RuntimeScheduler, idle_runtime_uses_no_cpu) {
  ASSERT_EQ(kivo_rt_init_runtime(), 0);
  ASSERT_EQ(kivo_rt_init_runtime(), 0);  // a second scheduler must idle as well
  double before = cpu_seconds();
  std::this_thread::sleep_for(500ms);
  double used = cpu_seconds() - before;
  EXPECT_LT(used, 0.05) << "CPU seconds used by an idle runtime over 0.5 s";
}

// CPU seconds (user and system, all threads) a live process has used so far.
double process_cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it are fixed: state is
  // the first, utime the 12th and stime the 13th.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string field;
  double ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// kivoc run on one file in a fresh directory, its standard output read line by
// line through a pipe.
class KivocChild {
 public:
  explicit KivocChild(const std::string& program) {
    char dir_template[] = "/tmp/kivo_idle_XXXXXX";
    if (mkdtemp(dir_template) == nullptr) return;
    dir_ = dir_template;
    std::ofstream(dir_ + "/main.k") << program;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int null_fd = open("/dev/null", O_WRONLY);
      if (chdir(dir_.c_str()) != 0 || null_fd < 0) _exit(127);
      dup2(out[1], STDOUT_FILENO);
      dup2(null_fd, STDERR_FILENO);
      execl(KIVOC_PATH, KIVOC_PATH, "main.k", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~KivocChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  pid_t pid() const { return pid_; }

  // The next line of output without its newline; empty at the end of output or
  // when none comes within 60 s.
  std::string next_line() {
    for (;;) {
      if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
        std::string line = buffered_.substr(0, newline);
        buffered_.erase(0, newline + 1);
        return line;
      }
      pollfd ready{out_, POLLIN, 0};
      char chunk[256];
      ssize_t n = poll(&ready, 1, 60'000) == 1 ? read(out_, chunk, sizeof chunk) : 0;
      if (n <= 0) return "";
      buffered_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The exit status, or -1 when the process does not end within 60 s.
  int wait_for_exit() {
    for (int waited_ms = 0; waited_ms < 60'000; waited_ms += 10) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// kivoc starts the runtime before anything else; a compiled program that only
// sleeps must leave the whole process idle, not spinning in its workers. Only
// the sleep is measured: it lies between the two lines the program prints,
// after compilation and before the process winds down.
TEST(RuntimeScheduler, sleeping_program_leaves_kivoc_idle) {
  const auto start = std::chrono::steady_clock::now();
  KivocChild kivoc("fn main() -> i64 {\n    println(\"asleep\");\n    thread_sleep_ms(1000);\n"
                   "    println(\"awake\");\n    0\n}\n");
  ASSERT_GT(kivoc.pid(), 0);
  ASSERT_EQ(kivoc.next_line(), "asleep");
  const double before = process_cpu_seconds(kivoc.pid());
  ASSERT_EQ(kivoc.next_line(), "awake");
  const double used = process_cpu_seconds(kivoc.pid()) - before;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(kivoc.wait_for_exit(), 0);
  EXPECT_GE(elapsed, 1.0) << "the program did not sleep";
  EXPECT_LT(used, 0.1) << "CPU seconds kivoc used while its program slept for 1 s";
}

TEST(RuntimeScheduler, actors_run_once_each_in_queue_order) {
  auto scheduler = SINGLETON_RT().block_on(Scheduler::new_(1));
  Record record;
  for (int64_t id : {1, 2, 3}) {
    scheduler->enqueue(Actor{[&](int64_t got) { record.add(got); }, id});
  }
  ASSERT_TRUE(record.wait_for_count(3));
  std::this_thread::sleep_for(50ms);  // a repeated run would show up here
  std::lock_guard guard(record.lock);
  EXPECT_EQ(record.ids, (std::vector<int64_t>{1, 2, 3}));
}

TEST(RuntimeScheduler, at_most_n_behaviours_run_at_once) {
  auto scheduler = SINGLETON_RT().block_on(Scheduler::new_(2));
  std::atomic<int> running{0}, peak{0};
  Record record;
  for (int64_t id = 0; id < 6; ++id) {
    scheduler->enqueue(Actor{[&](int64_t got) {
                               int now = ++running;
                               int seen = peak.load();
                               while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                               }
                               std::this_thread::sleep_for(20ms);
                               --running;
                               record.add(got);
                             },
                             id});
  }
  ASSERT_TRUE(record.wait_for_count(6));
  EXPECT_LE(peak.load(), 2);
}

TEST(RuntimeScheduler, a_throwing_actor_is_dropped_and_the_next_runs) {
  auto scheduler = SINGLETON_RT().block_on(Scheduler::new_(1));
  Record record;
  scheduler->enqueue(Actor{[](int64_t) { throw std::runtime_error("actor failed"); }, 1});
  scheduler->enqueue(Actor{[&](int64_t got) { record.add(got); }, 2});
  ASSERT_TRUE(record.wait_for_count(1));
  EXPECT_EQ(record.ids.front(), 2);
}

TEST(RuntimeScheduler, registered_behaviour_runs_once_on_its_own_thread) {
  Record record;
  std::thread::id ran_on;
  register_spawn_behavior(7, [&](int64_t channel) {
    ran_on = std::this_thread::get_id();
    record.add(channel);
  });
  EXPECT_EQ(kivo_rt_host_spawn(7), 0);
  ASSERT_TRUE(record.wait_for_count(1));
  EXPECT_GE(record.ids.front(), 0) << "no fresh channel id";
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(kivo_rt_host_spawn(7), -1) << "a behaviour runs at most once";
}

// Registers behaviour `id` when it goes, as something a behaviour captures may.
struct RegistersWhenDropped {
  explicit RegistersWhenDropped(int64_t id) : id(id) {}
  ~RegistersWhenDropped() { register_spawn_behavior(id, [](int64_t) {}); }
  int64_t id;
};

// Replacing a behaviour destroys the old one, and with it what it captured,
// which may use the registry itself: that must happen outside its lock.
TEST(RuntimeScheduler, a_replaced_behaviour_may_register_another_as_it_goes) {
  kivo::test::finish_or_exit(20s, "replacing a behaviour that registers one as it goes", [] {
    auto captured = std::make_shared<RegistersWhenDropped>(9);
    register_spawn_behavior(8, [captured](int64_t) {});
    captured.reset();
    register_spawn_behavior(8, [](int64_t) {});
  });
  EXPECT_EQ(kivo_rt_host_spawn(9), 0) << "registered while the old behaviour went";
  EXPECT_EQ(kivo_rt_host_spawn(8), 0);
}

}  // namespace
