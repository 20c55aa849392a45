// Included before every source of the WebAssembly runtime object. wasm32-wasi
// has one thread and its C++ library leaves out the locking types, which the
// runtime's tables use: with no second thread to exclude, a lock is free and
// a wait for another thread's signal can never end, so it stops the program.
// The C library likewise has no stream locks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace std {

class mutex {
 public:
  constexpr mutex() noexcept = default;
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  void lock() noexcept {}
  bool try_lock() noexcept { return true; }
  void unlock() noexcept {}
};

class recursive_mutex : public mutex {};

class shared_mutex : public mutex {
 public:
  void lock_shared() noexcept {}
  bool try_lock_shared() noexcept { return true; }
  void unlock_shared() noexcept {}
};

template <class Mutex>
class shared_lock {
 public:
  using mutex_type = Mutex;
  shared_lock() noexcept = default;
  explicit shared_lock(Mutex& m) : m_(&m) { m.lock_shared(); }
  shared_lock(shared_lock&& other) noexcept : m_(other.m_) { other.m_ = nullptr; }
  shared_lock& operator=(shared_lock&& other) noexcept {
    m_ = other.m_;
    other.m_ = nullptr;
    return *this;
  }
  ~shared_lock() {
    if (m_ != nullptr) m_->unlock_shared();
  }
  void unlock() {
    if (m_ != nullptr) m_->unlock_shared();
    m_ = nullptr;
  }
  bool owns_lock() const noexcept { return m_ != nullptr; }

 private:
  Mutex* m_ = nullptr;
};

class condition_variable {
 public:
  void notify_one() noexcept {}
  void notify_all() noexcept {}
  [[noreturn]] void wait(unique_lock<mutex>&) { waited_forever(); }
  template <class Predicate>
  void wait(unique_lock<mutex>&, Predicate ready) {
    if (!ready()) waited_forever();
  }

 private:
  [[noreturn]] static void waited_forever() {
    std::fputs("Error: the program waits for a thread, and WebAssembly programs have one\n", stderr);
    std::exit(70);
  }
};

}  // namespace std

inline void flockfile(std::FILE*) {}
inline void funlockfile(std::FILE*) {}
inline int ftrylockfile(std::FILE*) { return 0; }
