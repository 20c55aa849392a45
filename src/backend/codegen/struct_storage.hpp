// Where struct literals live and which literal a value comes from.
//
// A literal whose address stays inside its function (read only through field
// accesses, held by at most one variable that nothing else writes) gets one
// stack slot in "entry", reused on every evaluation, so loops do not grow the
// stack. Any other literal (returned, passed to a call, stored in memory or in
// another struct, copied between variables) lives in a tracked heap block, so
// a returned struct stays valid after its function returns.
#pragma once

#include <cstdint>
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
  // Per slot: what is written into it (value ids; StructInit destinations
  // record their own origin).
  std::unordered_map<uint32_t, std::vector<uint32_t>> slot_sources;
  std::unordered_map<uint32_t, StructOrigin> init_origins;
  std::unordered_map<uint32_t, int> write_counts;
};

StructFacts analyse_structs(const middle::mir::mir::Mir& mir);

// The struct literal the value of `id` comes from, following variables,
// single-origin slots and field accesses for at most 10 links.
std::optional<StructOrigin> trace_struct(const middle::mir::mir::Mir& mir, const StructFacts& facts, uint32_t id);

}  // namespace kivo::backend::codegen
