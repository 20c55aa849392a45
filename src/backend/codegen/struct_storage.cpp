#include "backend/codegen/struct_storage.hpp"

#include <functional>

namespace kivo::backend::codegen {

namespace mm = middle::mir::mir;
using mm::Mir;
using mm::MirBody;
using mm::MirExpr;
using mm::MirStmt;

namespace {

enum class UseKind { Harmless, FieldBase, AssignValue, Other };

struct Use {
  UseKind kind;
  uint32_t dest = 0;
};

struct UseMap {
  std::unordered_map<uint32_t, std::vector<Use>> uses;
  std::unordered_map<uint32_t, std::vector<uint32_t>> var_aliases;  // slot -> ids reading it
};

void scan_stmts(const Mir& mir, const MirBody& body, UseMap& map, StructFacts& facts) {
  for (const MirStmt& stmt : body) {
    for (uint32_t dest : mm::stmt_destinations(stmt)) ++facts.write_counts[dest];
    if (auto s = stmt.as<MirStmt::Assign>()) {
      const MirExpr* target = mir.exprs.get(s->dest);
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
    } else {
      for (uint32_t id : mm::stmt_operands(stmt)) map.uses[id].push_back({UseKind::Other});
    }
    for (const MirBody* inner : mm::stmt_bodies(stmt)) scan_stmts(mir, *inner, map, facts);
  }
}

// True when every read of slot `d` (directly or through a Var alias) is a
// field access or harmless.
bool only_field_reads(uint32_t d, const UseMap& map) {
  std::vector<uint32_t> readers{d};
  if (auto it = map.var_aliases.find(d); it != map.var_aliases.end()) {
    readers.insert(readers.end(), it->second.begin(), it->second.end());
  }
  for (uint32_t r : readers) {
    auto it = map.uses.find(r);
    if (it == map.uses.end()) continue;
    for (const Use& use : it->second) {
      if (use.kind != UseKind::FieldBase && use.kind != UseKind::Harmless) return false;
    }
  }
  return true;
}

bool single_writer(uint32_t d, const StructFacts& facts) {
  auto it = facts.write_counts.find(d);
  return it != facts.write_counts.end() && it->second == 1;
}

}  // namespace

StructFacts analyse_structs(const Mir& mir) {
  StructFacts facts;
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
    for (uint32_t operand : mm::expr_operands(expr)) map.uses[operand].push_back({UseKind::Other});
  }
  scan_stmts(mir, mir.stmts, map, facts);

  for (const auto& [id, expr] : mir.exprs) {
    if (!expr.is<MirExpr::Struct>()) continue;
    bool local = true;
    int holders = 0;
    for (const Use& use : map.uses[id]) {
      if (use.kind == UseKind::FieldBase || use.kind == UseKind::Harmless) continue;
      if (use.kind == UseKind::AssignValue && ++holders == 1 && single_writer(use.dest, facts) &&
          only_field_reads(use.dest, map)) {
        continue;
      }
      local = false;
    }
    if (!local) facts.escaping.insert(id);
  }
  for (const auto& [dest, origin] : facts.init_origins) {
    if (!single_writer(dest, facts) || !only_field_reads(dest, map)) facts.escaping.insert(dest);
  }
  return facts;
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
