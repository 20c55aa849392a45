// IdTable: a table keyed by MIR ids that iterates in ascending id order.
// Ids of one function are dense (one counter from 1), so slots indexed by id
// are both faster than a tree and deterministic to walk, which keeps the back
// end's output reproducible. Slots live in fixed-size pages, so growing the
// table never moves entries and large functions do not pay for reallocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kivo::middle::mir::mir {

template <typename T>
class IdTable {
 public:
  using key_type = uint32_t;
  using mapped_type = T;
  using value_type = std::pair<const uint32_t, T>;

 private:
  using Slot = std::optional<value_type>;
  static constexpr size_t kPageBits = 9;
  static constexpr size_t kPageSize = size_t{1} << kPageBits;
  using Page = std::array<Slot, kPageSize>;

  template <bool Const>
  class Iter {
    using Table = std::conditional_t<Const, const IdTable, IdTable>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = IdTable::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;

    Iter() = default;
    Iter(Table* table, size_t id) : table_(table), id_(id) { skip_empty(); }
    template <bool C = Const, typename = std::enable_if_t<C>>
    Iter(const Iter<false>& other) : table_(other.table_), id_(other.id_) {}

    reference operator*() const { return *table_->slot(id_); }
    pointer operator->() const { return &*table_->slot(id_); }
    Iter& operator++() {
      ++id_;
      skip_empty();
      return *this;
    }
    Iter operator++(int) {
      Iter old = *this;
      ++*this;
      return old;
    }
    template <bool C>
    bool operator==(const Iter<C>& other) const {
      return id_ == other.id_;
    }

   private:
    template <bool>
    friend class Iter;
    void skip_empty() {
      size_t end = table_->capacity();
      while (id_ < end && !table_->slot(id_).has_value()) ++id_;
      if (id_ > end) id_ = end;
    }
    Table* table_ = nullptr;
    size_t id_ = 0;
  };

 public:
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  IdTable() = default;
  IdTable(const IdTable& other) : count_(other.count_) {
    pages_.reserve(other.pages_.size());
    for (const auto& page : other.pages_) pages_.push_back(std::make_unique<Page>(*page));
  }
  IdTable(IdTable&&) noexcept = default;
  IdTable& operator=(const IdTable& other) {
    if (this != &other) {
      IdTable copy(other);
      swap(copy);
    }
    return *this;
  }
  IdTable& operator=(IdTable&& other) noexcept {
    pages_.swap(other.pages_);
    std::swap(count_, other.count_);
    other.clear();
    return *this;
  }

  void swap(IdTable& other) noexcept {
    pages_.swap(other.pages_);
    std::swap(count_, other.count_);
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  void clear() {
    pages_.clear();
    count_ = 0;
  }

  bool contains(uint32_t id) const { return id < capacity() && slot(id).has_value(); }
  size_t count(uint32_t id) const { return contains(id) ? 1 : 0; }

  // Pointer to the entry of `id`, or null when there is none.
  T* get(uint32_t id) { return contains(id) ? &slot(id)->second : nullptr; }
  const T* get(uint32_t id) const { return contains(id) ? &slot(id)->second : nullptr; }

  T& at(uint32_t id) {
    if (!contains(id)) missing(id);
    return slot(id)->second;
  }
  const T& at(uint32_t id) const {
    if (!contains(id)) missing(id);
    return slot(id)->second;
  }

  iterator find(uint32_t id) { return contains(id) ? iterator(this, id) : end(); }
  const_iterator find(uint32_t id) const { return contains(id) ? const_iterator(this, id) : end(); }

  // Inserts or replaces the entry of `id`.
  T& insert_or_assign(uint32_t id, T value) {
    // Default-initialised: only the empty flags are written, not the page.
    while (id >= capacity()) pages_.push_back(std::unique_ptr<Page>(new Page));
    Slot& s = slot(id);
    if (!s.has_value()) ++count_;
    s.reset();
    s.emplace(id, std::move(value));
    return s->second;
  }
  // Map-style insertion: keeps an existing entry.
  std::pair<iterator, bool> emplace(uint32_t id, T value) {
    if (contains(id)) return {find(id), false};
    insert_or_assign(id, std::move(value));
    return {find(id), true};
  }
  T& operator[](uint32_t id) {
    if (!contains(id)) insert_or_assign(id, T{});
    return slot(id)->second;
  }

  size_t erase(uint32_t id) {
    if (!contains(id)) return 0;
    slot(id).reset();
    --count_;
    return 1;
  }

  // Same ids with equal entries; the pages a table happens to hold do not
  // matter.
  bool operator==(const IdTable& other) const {
    if (count_ != other.count_) return false;
    for (auto a = begin(), b = other.begin(); a != end(); ++a, ++b)
      if (a->first != b->first || !(a->second == b->second)) return false;
    return true;
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, capacity()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, capacity()); }

 private:
  size_t capacity() const { return pages_.size() * kPageSize; }
  Slot& slot(size_t id) { return (*pages_[id >> kPageBits])[id & (kPageSize - 1)]; }
  const Slot& slot(size_t id) const { return (*pages_[id >> kPageBits])[id & (kPageSize - 1)]; }

  [[noreturn]] static void missing(uint32_t id) {
    std::fprintf(stderr, "internal error: MIR id %u has no table entry\n", id);
    std::abort();
  }

  std::vector<std::unique_ptr<Page>> pages_;
  size_t count_ = 0;
};

}  // namespace kivo::middle::mir::mir
