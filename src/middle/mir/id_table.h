// IdTable: a table keyed by MIR ids that iterates in ascending id order.
// Ids of one function are dense (one counter from 1), so a vector indexed by
// id is both faster than a tree and deterministic to walk, which keeps the
// back end's output reproducible from run to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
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

    template <typename SlotIt, typename Ref>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = IdTable::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<Ref>*;
        using reference = Ref;

        Iter() = default;
        Iter(SlotIt at, SlotIt end) : at_(at), end_(end) { skip_empty(); }
        template <typename OS, typename OR>
        Iter(const Iter<OS, OR>& other) : at_(other.at_), end_(other.end_) {}

        reference operator*() const { return **at_; }
        pointer operator->() const { return &**at_; }
        Iter& operator++() {
            ++at_;
            skip_empty();
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            ++*this;
            return old;
        }
        template <typename OS, typename OR>
        bool operator==(const Iter<OS, OR>& other) const { return at_ == other.at_; }

    private:
        template <typename, typename>
        friend class Iter;
        friend class IdTable;
        void skip_empty() {
            while (at_ != end_ && !at_->has_value()) ++at_;
        }
        SlotIt at_{};
        SlotIt end_{};
    };

public:
    using iterator = Iter<typename std::vector<Slot>::iterator, value_type&>;
    using const_iterator = Iter<typename std::vector<Slot>::const_iterator, const value_type&>;

    IdTable() = default;
    IdTable(const IdTable&) = default;
    IdTable(IdTable&&) noexcept = default;
    // Slots hold pairs with a const key, which cannot be assigned in place, so
    // assignment rebuilds the slot vector.
    IdTable& operator=(const IdTable& other) {
        if (this != &other) {
            IdTable copy(other);
            swap(copy);
        }
        return *this;
    }
    IdTable& operator=(IdTable&& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(count_, other.count_);
        other.clear();
        return *this;
    }

    void swap(IdTable& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(count_, other.count_);
    }

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() {
        slots_.clear();
        count_ = 0;
    }

    bool contains(uint32_t id) const { return id < slots_.size() && slots_[id].has_value(); }
    size_t count(uint32_t id) const { return contains(id) ? 1 : 0; }

    // Pointer to the entry of `id`, or null when there is none.
    T* get(uint32_t id) { return contains(id) ? &slots_[id]->second : nullptr; }
    const T* get(uint32_t id) const { return contains(id) ? &slots_[id]->second : nullptr; }

    T& at(uint32_t id) {
        if (!contains(id)) missing(id);
        return slots_[id]->second;
    }
    const T& at(uint32_t id) const {
        if (!contains(id)) missing(id);
        return slots_[id]->second;
    }

    iterator find(uint32_t id) {
        if (!contains(id)) return end();
        return iterator(slots_.begin() + id, slots_.end());
    }
    const_iterator find(uint32_t id) const {
        if (!contains(id)) return end();
        return const_iterator(slots_.begin() + id, slots_.end());
    }

    // Inserts or replaces the entry of `id`.
    T& insert_or_assign(uint32_t id, T value) {
        if (id >= slots_.size()) slots_.resize(static_cast<size_t>(id) + 1);
        if (!slots_[id].has_value()) ++count_;
        slots_[id].reset();
        slots_[id].emplace(id, std::move(value));
        return slots_[id]->second;
    }
    // Map-style insertion: keeps an existing entry.
    std::pair<iterator, bool> emplace(uint32_t id, T value) {
        if (contains(id)) return {find(id), false};
        insert_or_assign(id, std::move(value));
        return {find(id), true};
    }
    T& operator[](uint32_t id) {
        if (!contains(id)) insert_or_assign(id, T{});
        return slots_[id]->second;
    }

    size_t erase(uint32_t id) {
        if (!contains(id)) return 0;
        slots_[id].reset();
        --count_;
        return 1;
    }

    iterator begin() { return iterator(slots_.begin(), slots_.end()); }
    iterator end() { return iterator(slots_.end(), slots_.end()); }
    const_iterator begin() const { return const_iterator(slots_.begin(), slots_.end()); }
    const_iterator end() const { return const_iterator(slots_.end(), slots_.end()); }

private:
    [[noreturn]] static void missing(uint32_t id) {
        std::fprintf(stderr, "internal error: MIR id %u has no table entry\n", id);
        std::abort();
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace kivo::middle::mir::mir
