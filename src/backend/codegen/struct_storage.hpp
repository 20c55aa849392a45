// Where struct literals and struct results live, and which literal a value
// comes from.
//
// A literal or a struct result whose address stays inside its function (read
// through field accesses, lent to callees that keep nothing, returned by a
// function whose result is copied into its caller's storage, held by at most
// one variable that nothing else writes) gets one stack slot in "entry",
// reused on every evaluation, so loops grow neither the stack nor the heap.
// An array literal's variable may be written by other values as well (each
// evaluation computes its elements before it reuses its storage); a long
// one gets a heap block per call, released when the call returns.
// Any other (stored in memory or in another struct, copied between
// variables, given to a callee that may keep it) lives in a tracked heap
// block, so it stays valid wherever it went.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "middle/mir/mir.hpp"

namespace kivo::backend::codegen {

struct StructOrigin {
  std::string name;
  size_t field_count = 0;
};

struct StructFacts {
  // Struct expression ids and StructInit destinations that need heap storage.
  std::unordered_set<uint32_t> escaping;
  // Call destinations whose struct result may be written into a frame slot.
  std::unordered_set<uint32_t> frame_results;
  // Array literals (StackArray ids) small enough for a frame slot whose
  // address stays in the function, held by at most one variable: one slot
  // in "entry" serves every evaluation, so a loop does not grow the heap.
  std::unordered_set<uint32_t> frame_arrays;
  // The same for literals too long for the frame: one heap block serves
  // every evaluation in a call and is released when the call returns.
  std::unordered_set<uint32_t> call_arrays;
  // Per slot: what is written into it (value ids; StructInit destinations
  // record their own origin).
  std::unordered_map<uint32_t, std::vector<uint32_t>> slot_sources;
  std::unordered_map<uint32_t, StructOrigin> init_origins;
  std::unordered_map<uint32_t, int> write_counts;
};

// Whether the callee of `call` may keep the address given as argument
// `index` after it returns (true when the callee is not known).
using ArgumentKept = std::function<bool(const middle::mir::mir::MirStmt::Call& call, size_t index)>;

// `copies_result`: the function's `Return` copies the returned struct into
// storage its caller gave, so returning an address does not let it escape.
StructFacts analyse_structs(const middle::mir::mir::Mir& mir, const ArgumentKept& kept, bool copies_result);

// Per parameter of `mir`: whether the function may keep the address it is
// given there after it returns.
std::vector<bool> parameters_kept(const middle::mir::mir::Mir& mir, const ArgumentKept& kept, bool copies_result);

// The struct literal the value of `id` comes from, following variables,
// single-origin slots and field accesses for at most 10 links.
std::optional<StructOrigin> trace_struct(const middle::mir::mir::Mir& mir, const StructFacts& facts, uint32_t id);

}  // namespace kivo::backend::codegen
