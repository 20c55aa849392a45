// The closures made in the function being lowered (lower_closure.cpp): what
// each was made from, the ids holding each, and the functions their code
// became; the variables read through the address of a cell; and, in a
// closure's own code, the result it is read for. Reset with each function
// lowered; the lifted functions are handed over with its Mir.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/mir/mir.hpp"

namespace kivo::middle::mir::gen {

// What lowering keeps of a closure made in the function being lowered.
struct ClosureRecord {
  // The closure as written; a function named where a closure is expected
  // gets one made up around a call of it.
  std::shared_ptr<const frontend::ast::Closure> node;
  std::string code;      // the function its code is lowered into
  std::string function;  // for a function named as a value: that function
  std::vector<std::string> captured;
  std::vector<bool> by_address;  // per captured name: its address, not its value
  std::vector<types::Type> captured_types;
  std::vector<uint32_t> captured_slots;  // per captured name: the variable where the closure is made
  bool lowered = false;
  std::vector<std::optional<types::Type>> params;
  std::optional<types::Type> result;
  // The result the callable it is given to declares (`Fn(&str) -> String`).
  std::optional<types::Type> expected_result;
};

class Closures {
 public:
  // A closure made and held by `value`; its number.
  size_t record(ClosureRecord made, uint32_t value) {
    made_.push_back(std::move(made));
    holders_.emplace_back();
    hold(value, made_.size() - 1);
    return made_.size() - 1;
  }
  size_t count() const { return made_.size(); }
  ClosureRecord& at(size_t k) { return made_[k]; }
  const ClosureRecord& at(size_t k) const { return made_[k]; }

  // The closure `value` holds, if it holds one.
  std::optional<size_t> held_by(uint32_t value) const {
    auto it = held_.find(value);
    return it == held_.end() ? std::nullopt : std::optional<size_t>(it->second);
  }
  bool holds_closure(uint32_t value) const { return held_.count(value) != 0; }
  // Slot `to` now holds the closure `from` holds, if it holds one.
  void share(uint32_t from, uint32_t to) {
    if (held_.empty()) return;
    auto it = held_.find(from);
    if (it == held_.end()) return;
    hold(to, it->second);
  }
  // Every id holding closure `k`, copies included.
  std::vector<uint32_t> holders(size_t k) const {
    std::vector<uint32_t> ids;
    for (uint32_t id : holders_[k]) {
      if (auto it = held_.find(id); it != held_.end() && it->second == k) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }

  // The function the code of a closure became.
  void keep_lifted(mir::Mir code) { lifted_.push_back(std::move(code)); }
  // The functions kept so far; none are left.
  std::vector<mir::Mir> take_lifted() { return std::exchange(lifted_, {}); }

  // `id` is read through the address in `cell`: a variable captured by the
  // closure whose code is lowered, a `&mut` of text or a vector (a
  // parameter, a `let`, a pattern matched through `&mut`), which a write
  // must reach where it lives.
  void read_through(uint32_t id, uint32_t cell) { cells_[id] = cell; }
  std::optional<uint32_t> cell_of(uint32_t id) const {
    auto it = cells_.find(id);
    return it == cells_.end() ? std::nullopt : std::optional<uint32_t>(it->second);
  }

  // In a closure's code: the result its `->` or the callable it is given to
  // declares, which types what the body gives and what `return` gives.
  void set_code_result(std::optional<types::Type> result) { code_result_ = std::move(result); }
  const std::optional<types::Type>& code_result() const { return code_result_; }

  void clear() { *this = Closures(); }

 private:
  void hold(uint32_t value, size_t k) {
    held_[value] = k;
    holders_[k].push_back(value);
  }

  std::vector<ClosureRecord> made_;
  std::unordered_map<uint32_t, size_t> held_;
  // Per closure, the ids that were made to hold it, so finding its holders
  // does not look through every id of the function: some may hold another
  // closure since.
  std::vector<std::vector<uint32_t>> holders_;
  std::vector<mir::Mir> lifted_;
  std::unordered_map<uint32_t, uint32_t> cells_;
  std::optional<types::Type> code_result_;
};

}  // namespace kivo::middle::mir::gen
