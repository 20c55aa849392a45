// What the patterns of the function being lowered bound, beyond the names
// themselves (lower_pattern.cpp): the slots they bound, the fields a
// binding writes through, and the scrutinees matched through `&mut`.
#pragma once

#include <cstdint>
#include <set>
#include <unordered_map>

namespace kivo::middle::mir::gen {

class PatternBindings {
 public:
  // A name bound to a field of a variant's block (`E::V(n)`): the address
  // of the field, which a write through the binding (`*n += 1`) reaches as
  // Rust's `&mut` binding does. Plain writes (`s.push_str(..)`) reach it
  // only where the value was matched through `&mut`, as `mut s` binds a copy.
  struct PayloadCell {
    uint32_t address;
    bool by_reference;
  };

  // Slots that pattern names are bound to.
  void mark_pattern_bound(uint32_t slot) { pattern_bound_.insert(slot); }
  void unmark_pattern_bound(uint32_t slot) { pattern_bound_.erase(slot); }
  bool is_pattern_bound(uint32_t slot) const { return pattern_bound_.count(slot) != 0; }

  void set_payload_cell(uint32_t binding, PayloadCell cell) { payload_cells_[binding] = cell; }
  bool has_payload_cell(uint32_t binding) const { return payload_cells_.count(binding) != 0; }
  // The field `binding` is bound to; null when it is bound to none.
  const PayloadCell* payload_cell(uint32_t binding) const {
    auto it = payload_cells_.find(binding);
    return it == payload_cells_.end() ? nullptr : &it->second;
  }

  // Scrutinee slots matched through `&mut` (`match &mut x`, a `&mut`
  // parameter, `&mut self`).
  void mark_mut_ref_scrutinee(uint32_t slot) { mut_ref_scrutinees_.insert(slot); }
  bool is_mut_ref_scrutinee(uint32_t slot) const { return mut_ref_scrutinees_.count(slot) != 0; }

  // Whether the pattern being tested is matched through `&mut`.
  bool matching_by_reference = false;

  void clear() { *this = PatternBindings(); }

 private:
  std::set<uint32_t> pattern_bound_;
  std::unordered_map<uint32_t, PayloadCell> payload_cells_;
  std::set<uint32_t> mut_ref_scrutinees_;
};

}  // namespace kivo::middle::mir::gen
