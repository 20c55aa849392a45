// Box<T>: an owned child with value semantics. Copying a Box copies the
// child, so trees of boxed parts copy deeply and share nothing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace kivo::support {

template <class T>
class Box {
 public:
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other)) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other);
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }

  bool operator==(const Box& other) const { return **this == *other; }

 private:
  // A moved-from Box is only ever destroyed or assigned; reading it is a bug.
  T* get() const {
    if (!ptr_) {
      std::fputs("internal error: read of a moved-from Box\n", stderr);
      std::abort();
    }
    return ptr_.get();
  }

  std::unique_ptr<T> ptr_;
};

}  // namespace kivo::support
