/*
 * Converts a function between the id-keyed tables of a `Mir` and lists indexed directly by id.
 * `from_mir` measures the tables, allocates the three lists at one common length and moves the
 * entries in; `to_mir` moves the present ones back and skips the rest. The setters change single
 * entries and go through `grow_past`, which keeps the lengths equal.
 */
#include "middle/mir/optimized_mir.hpp"

#include <algorithm>

namespace kivo::middle::mir::optimized_mir {

namespace {

template <class T>
std::optional<uint32_t> largest_id(const mir::IdTable<T>& table) {
  std::optional<uint32_t> largest;
  for (const auto& entry : table) largest = entry.first;  // ascending: the last one wins
  return largest;
}

// Indexes without growing, so `list` must already be longer than the table's largest id.
template <class T>
void place_all(mir::IdTable<T>&& table, std::vector<std::optional<T>>& list) {
  for (auto& [id, value] : table) list[id] = std::move(value);
}

template <class T>
void take_present(std::vector<std::optional<T>>&& list, mir::IdTable<T>& table) {
  for (size_t id = 0; id < list.size(); ++id)
    if (list[id]) table.insert_or_assign(static_cast<uint32_t>(id), std::move(*list[id]));
}

}  // namespace

OptimizedMir OptimizedMir::new_(size_t count) {
  OptimizedMir m;
  m.exprs.resize(count);
  m.constants.resize(count);
  m.types.resize(count);
  return m;
}

// The length of `exprs` stands for all three lists. With 3 entries, id 5 grows each to 6, while id
// 2 changes nothing.
void OptimizedMir::grow_past(uint32_t id) {
  if (id < exprs.size()) return;
  const size_t n = size_t{id} + 1;
  exprs.resize(n);
  constants.resize(n);
  types.resize(n);
}

void OptimizedMir::set_expr(uint32_t id, MirExpr expr) {
  grow_past(id);
  exprs[id] = std::move(expr);
}

void OptimizedMir::set_constant(uint32_t id, int64_t value) {
  grow_past(id);
  constants[id] = value;
}

void OptimizedMir::set_type(uint32_t id, Type type) {
  grow_past(id);
  types[id] = std::move(type);
}

OptimizedMir OptimizedMir::from_mir(Mir mir) {
  size_t count = 1;
  // Largest ids of 7 and 4 and an empty table give 8 entries. This must run before the tables are
  // moved from.
  for (auto largest : {largest_id(mir.exprs), largest_id(mir.constants), largest_id(mir.types)})
    if (largest) count = std::max(count, size_t{*largest} + 1);
  OptimizedMir out = new_(count);
  out.name = std::move(mir.name);
  out.params = std::move(mir.params);
  out.stmts = std::move(mir.stmts);
  place_all(std::move(mir.exprs), out.exprs);
  place_all(std::move(mir.constants), out.constants);
  place_all(std::move(mir.types), out.types);
  return out;
}

Mir OptimizedMir::to_mir() && {
  Mir out;
  out.name = std::move(name);
  out.params = std::move(params);
  out.stmts = std::move(stmts);
  take_present(std::move(exprs), out.exprs);
  take_present(std::move(constants), out.constants);
  take_present(std::move(types), out.types);
  return out;
}

}  // namespace kivo::middle::mir::optimized_mir
