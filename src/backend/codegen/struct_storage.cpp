#include "backend/codegen/struct_storage.hpp"

#include <functional>

namespace kivo::backend::codegen {

namespace mm = middle::mir::mir;
using mm::Mir;
using mm::MirBody;
using mm::MirExpr;
using mm::MirStmt;

namespace {

// Longer array literals stay in heap blocks: a frame has little room.
constexpr uint64_t kFrameArrayMaxElements = 256;

enum class UseKind { Harmless, FieldBase, AssignValue, Lent, Returned, Other };

struct Use {
  UseKind kind;
  uint32_t dest = 0;
};

struct UseMap {
  std::unordered_map<uint32_t, std::vector<Use>> uses;
  std::unordered_map<uint32_t, std::vector<uint32_t>> var_aliases;  // slot -> ids reading it
};

struct ScanContext {
  const Mir& mir;
  const ArgumentKept& kept;
  bool copies_result;
};

void scan_stmts(const ScanContext& cx, const MirBody& body, UseMap& map, StructFacts& facts) {
  for (const MirStmt& stmt : body) {
    for (uint32_t dest : mm::stmt_destinations(stmt)) ++facts.write_counts[dest];
    if (auto s = stmt.as<MirStmt::Assign>()) {
      const MirExpr* target = cx.mir.exprs.get(s->dest);
      if (target != nullptr && target->is<MirExpr::FieldAccess>()) {
        // Written into another struct's memory: the value can outlive its
        // literal's function through that struct.
        map.uses[s->value].push_back({UseKind::Other});
      } else {
        map.uses[s->value].push_back({UseKind::AssignValue, s->dest});
        facts.slot_sources[s->dest].push_back(s->value);
      }
    } else if (auto s = stmt.as<MirStmt::Eval>()) {
      map.uses[s->id].push_back({UseKind::Harmless});
    } else if (auto s = stmt.as<MirStmt::StructInit>()) {
      facts.init_origins[s->dest] = StructOrigin{s->name, s->fields.size()};
      facts.slot_sources[s->dest].push_back(s->dest);
      for (const auto& field : s->fields) map.uses[field.second].push_back({UseKind::Other});
    } else if (auto s = stmt.as<MirStmt::Call>()) {
      for (size_t i = 0; i < s->args.size(); ++i) {
        map.uses[s->args[i]].push_back({cx.kept(*s, i) ? UseKind::Other : UseKind::Lent});
      }
    } else if (auto s = stmt.as<MirStmt::Return>(); s && cx.copies_result) {
      map.uses[s->value].push_back({UseKind::Returned});
    } else {
      for (uint32_t id : mm::stmt_operands(stmt)) map.uses[id].push_back({UseKind::Other});
    }
    for (const MirBody* inner : mm::stmt_bodies(stmt)) scan_stmts(cx, *inner, map, facts);
  }
}

// Uses that leave the address inside the function for as long as the use
// lasts.
bool stays(UseKind kind) {
  return kind == UseKind::FieldBase || kind == UseKind::Harmless || kind == UseKind::Lent ||
         kind == UseKind::Returned;
}

std::vector<uint32_t> readers_of(uint32_t d, const UseMap& map) {
  std::vector<uint32_t> readers{d};
  if (auto it = map.var_aliases.find(d); it != map.var_aliases.end()) {
    readers.insert(readers.end(), it->second.begin(), it->second.end());
  }
  return readers;
}

// True when every read of slot `d` (directly or through a Var alias) leaves
// the address where it is.
bool only_local_reads(uint32_t d, const UseMap& map) {
  for (uint32_t r : readers_of(d, map)) {
    auto it = map.uses.find(r);
    if (it == map.uses.end()) continue;
    for (const Use& use : it->second) {
      if (!stays(use.kind)) return false;
    }
  }
  return true;
}

bool single_writer(uint32_t d, const StructFacts& facts) {
  auto it = facts.write_counts.find(d);
  return it != facts.write_counts.end() && it->second == 1;
}

// A value may live in a frame slot reused on every evaluation when nothing
// keeps its address and at most one variable holds it, one that hands the
// address nowhere else. A struct literal's holder must also be written by
// nothing else (`holder_shared` false). A call result's holder may be: the
// holder is assigned as the call returns, and the callee writes the slot
// only when it returns, after everything it reads, so `acc = step(acc)` may
// pass the slot it rewrites. So may an array literal's, whose elements are
// all computed before its storage is written.
bool frame_local(uint32_t id, const UseMap& map, const StructFacts& facts, bool holder_shared) {
  int holders = 0;
  auto it = map.uses.find(id);
  if (it == map.uses.end()) return true;
  for (const Use& use : it->second) {
    if (stays(use.kind)) continue;
    if (use.kind == UseKind::AssignValue && ++holders == 1 && (holder_shared || single_writer(use.dest, facts)) &&
        only_local_reads(use.dest, map)) {
      continue;
    }
    return false;
  }
  return true;
}

bool slot_kept(uint32_t d, const UseMap& map, std::unordered_set<uint32_t>& seen);

// Whether the address in `id` can be kept anywhere once the function
// returns: stored, handed to a callee that keeps it, returned uncopied.
bool value_kept(uint32_t id, const UseMap& map, std::unordered_set<uint32_t>& seen) {
  if (!seen.insert(id).second) return false;
  auto it = map.uses.find(id);
  if (it == map.uses.end()) return false;
  for (const Use& use : it->second) {
    if (stays(use.kind)) continue;
    if (use.kind == UseKind::AssignValue) {
      if (slot_kept(use.dest, map, seen)) return true;
      continue;
    }
    return true;
  }
  return false;
}

bool slot_kept(uint32_t d, const UseMap& map, std::unordered_set<uint32_t>& seen) {
  for (uint32_t r : readers_of(d, map)) {
    if (value_kept(r, map, seen)) return true;
  }
  return false;
}

UseMap map_uses(const Mir& mir, const ArgumentKept& kept, bool copies_result, StructFacts& facts) {
  UseMap map;
  for (const auto& [id, expr] : mir.exprs) {
    if (auto var = expr.as<MirExpr::Var>()) {
      if (var->id != id) map.var_aliases[var->id].push_back(id);
      continue;
    }
    if (auto access = expr.as<MirExpr::FieldAccess>()) {
      map.uses[access->base].push_back({UseKind::FieldBase});
      continue;
    }
    if (auto address = expr.as<MirExpr::AddressOf>()) {
      // The address of a field points into the struct: where it goes, the
      // struct's storage goes.
      const MirExpr* target = mir.exprs.get(address->id);
      if (const auto* field = target ? target->as<MirExpr::FieldAccess>() : nullptr) {
        map.uses[field->base].push_back({UseKind::Other});
      }
    }
    for (uint32_t operand : mm::expr_operands(expr)) map.uses[operand].push_back({UseKind::Other});
  }
  scan_stmts(ScanContext{mir, kept, copies_result}, mir.stmts, map, facts);
  return map;
}

void collect_call_dests(const MirBody& body, std::vector<uint32_t>& out) {
  for (const MirStmt& stmt : body) {
    if (auto s = stmt.as<MirStmt::Call>()) out.push_back(s->dest);
    for (const MirBody* inner : mm::stmt_bodies(stmt)) collect_call_dests(*inner, out);
  }
}

}  // namespace

StructFacts analyse_structs(const Mir& mir, const ArgumentKept& kept, bool copies_result) {
  StructFacts facts;
  const UseMap map = map_uses(mir, kept, copies_result, facts);
  for (const auto& [id, expr] : mir.exprs) {
    if (expr.is<MirExpr::Struct>() && !frame_local(id, map, facts, false)) facts.escaping.insert(id);
    // An array's variable may be written by other values too: where the
    // literal is evaluated again, only that variable can still hold its
    // storage, and is about to be written with the new value.
    const auto* array = expr.as<MirExpr::StackArray>();
    if (array != nullptr && array->size > 0 && frame_local(id, map, facts, true)) {
      (array->size <= kFrameArrayMaxElements ? facts.frame_arrays : facts.call_arrays).insert(id);
    }
  }
  for (const auto& [dest, origin] : facts.init_origins) {
    if (!single_writer(dest, facts) || !only_local_reads(dest, map)) facts.escaping.insert(dest);
  }
  std::vector<uint32_t> dests;
  collect_call_dests(mir.stmts, dests);
  for (uint32_t dest : dests) {
    if (single_writer(dest, facts) && frame_local(dest, map, facts, true)) facts.frame_results.insert(dest);
  }
  return facts;
}

std::vector<bool> parameters_kept(const Mir& mir, const ArgumentKept& kept, bool copies_result) {
  StructFacts facts;
  const UseMap map = map_uses(mir, kept, copies_result, facts);
  std::vector<bool> out;
  for (size_t k = 0; k < mir.params.size(); ++k) {
    std::unordered_set<uint32_t> seen;
    out.push_back(slot_kept(static_cast<uint32_t>(k + 1), map, seen));
  }
  return out;
}

namespace {

std::optional<StructOrigin> trace(const Mir& mir, const StructFacts& facts, uint32_t id, int links) {
  if (links > 10) return std::nullopt;
  if (const MirExpr* expr = mir.exprs.get(id)) {
    if (auto s = expr->as<MirExpr::Struct>()) return StructOrigin{s->name, s->fields.size()};
    if (auto access = expr->as<MirExpr::FieldAccess>()) return trace(mir, facts, access->base, links + 1);
    auto var = expr->as<MirExpr::Var>();
    if (var == nullptr) return std::nullopt;
    if (var->id != id) return trace(mir, facts, var->id, links + 1);
  }
  // A slot: known when everything written into it comes from one struct shape.
  auto sources = facts.slot_sources.find(id);
  if (sources == facts.slot_sources.end() || sources->second.empty()) return std::nullopt;
  std::optional<StructOrigin> found;
  for (uint32_t source : sources->second) {
    std::optional<StructOrigin> origin;
    if (source == id) {
      if (auto it = facts.init_origins.find(id); it != facts.init_origins.end()) origin = it->second;
    } else {
      origin = trace(mir, facts, source, links + 1);
    }
    if (!origin) return std::nullopt;
    if (found && (found->name != origin->name || found->field_count != origin->field_count)) return std::nullopt;
    found = origin;
  }
  return found;
}

}  // namespace

std::optional<StructOrigin> trace_struct(const Mir& mir, const StructFacts& facts, uint32_t id) {
  return trace(mir, facts, id, 0);
}

}  // namespace kivo::backend::codegen
