// The MIR passes. Every table is walked in ascending id order and every
// statement list front to back (dead-code marking also back to front), so a
// pass gives the same result for the same input whatever the hash seeds.
//
// An id names an expression that is evaluated where the id is used, but the
// id inside a `Var`, `TimingOwned` or `AddressOf` names a slot: reading it does not
// evaluate the slot's expression, and renaming it would read another slot.
// CSE therefore never renames those ids, and the system-call test below does
// not follow them.
#include "middle/optimization.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/overloaded.hpp"

namespace kivo::middle::optimization {

namespace {

namespace m = mir::mir;
using m::IdList;
using m::IdTable;
using m::MirBody;
using m::MirExpr;
using m::MirStmt;
using support::Overloaded;

constexpr int kMaxRounds = 10;

// The ids whose value is a slot's contents rather than an expression's.
bool reads_slot(const MirExpr& e) {
  return e.is<MirExpr::Var>() || e.is<MirExpr::TimingOwned>() || e.is<MirExpr::AddressOf>();
}

// ---- dead code --------------------------------------------------------------

// Marks every id a statement list names, operands and destinations alike, at
// any depth: nested bodies are kept whole, so everything they touch lives.
void mark_every_id(const MirBody& body, UsedIds& used, const IdTable<MirExpr>& exprs) {
  std::vector<const MirBody*> pending{&body};
  while (!pending.empty()) {
    const MirBody* list = pending.back();
    pending.pop_back();
    for (const MirStmt& s : *list) {
      for (uint32_t id : m::stmt_operands(s)) mark_expr_used(id, used, exprs);
      for (uint32_t id : m::stmt_destinations(s)) mark_expr_used(id, used, exprs);
      if (auto nop = s.as<MirStmt::Nop>()) mark_expr_used(nop->id, used, exprs);
      for (const MirBody* nested : m::stmt_bodies(s)) pending.push_back(nested);
    }
  }
}

// What a top-level statement keeps alive before assignments are looked at.
// An `Assign` keeps nothing yet: whether its slot is read is decided by the
// backward walk. Destinations of `FoldAssign` and `StructInit` and parameter
// slots live whether read or not; they are followed like any used id, so an
// expression they hold never loses the ids it reads.
void mark_top_level(const MirStmt& s, UsedIds& used, const IdTable<MirExpr>& exprs) {
  if (s.is<MirStmt::Assign>()) return;
  for (uint32_t id : m::stmt_operands(s)) mark_expr_used(id, used, exprs);
  if (auto fold = s.as<MirStmt::FoldAssign>()) mark_expr_used(fold->dest, used, exprs);
  if (auto init = s.as<MirStmt::StructInit>()) mark_expr_used(init->dest, used, exprs);
  if (auto nop = s.as<MirStmt::Nop>()) mark_expr_used(nop->id, used, exprs);
  for (const MirBody* nested : m::stmt_bodies(s)) mark_every_id(*nested, used, exprs);
}

// Ids whose evaluation makes a system call. An assignment of one is kept even
// when nothing reads its slot: dropping it would drop the call's effect.
UsedIds ids_making_system_calls(const IdTable<MirExpr>& exprs) {
  std::vector<uint32_t> pending;
  for (const auto& [id, e] : exprs)
    if (e.is<MirExpr::Syscall>()) pending.push_back(id);
  UsedIds calling;
  if (pending.empty()) return calling;
  std::unordered_map<uint32_t, IdList> readers;
  for (const auto& [id, e] : exprs)
    if (!reads_slot(e))
      for (uint32_t operand : m::expr_operands(e)) readers[operand].push_back(id);
  while (!pending.empty()) {
    uint32_t id = pending.back();
    pending.pop_back();
    if (!calling.insert(id).second) continue;
    if (auto r = readers.find(id); r != readers.end()) pending.insert(pending.end(), r->second.begin(), r->second.end());
  }
  return calling;
}

// ---- constant folding -------------------------------------------------------

using Constants = std::unordered_map<uint32_t, int64_t>;

// The sum or product of the operands, wrapping at 64 bits; nothing when an
// operand is not a known constant.
std::optional<int64_t> fold_value(const MirStmt::FoldAssign& fold, const Constants& known) {
  const bool add = fold.op == m::SemiringOp::Add;
  uint64_t acc = add ? 0 : 1;
  for (uint32_t id : fold.operands) {
    auto k = known.find(id);
    if (k == known.end()) return std::nullopt;
    uint64_t v = static_cast<uint64_t>(k->second);
    acc = add ? acc + v : acc * v;
  }
  return static_cast<int64_t>(acc);
}

// ---- common subexpressions --------------------------------------------------

std::string join_ids(const IdList& ids) { return fmt::format("{}", fmt::join(ids, ",")); }

// Equal texts mean equal expressions. A `Deref`'s width is part of its text:
// loads of one pointer with different widths read different values.
std::string cse_key(const MirExpr& expr) {
  using E = MirExpr;
  return std::visit(
      Overloaded{
          [](const E::Var& e) { return fmt::format("Var({})", e.id); },
          [](const E::Lit& e) { return fmt::format("Lit({})", e.value); },
          [](const E::StringLit& e) { return fmt::format("StringLit({})", e.text); },
          [](const E::FString& e) { return fmt::format("FString([{}])", join_ids(e.parts)); },
          [](const E::ConstEval& e) { return fmt::format("ConstEval({})", e.value); },
          [](const E::TimingOwned& e) { return fmt::format("TimingOwned({})", e.id); },
          [](const E::Struct& e) {
            std::vector<std::string> fields;
            for (const auto& [name, id] : e.fields) fields.push_back(fmt::format("{}:{}", name, id));
            return fmt::format("Struct{} {{{}}}", e.name, fmt::join(fields, ","));
          },
          [](const E::FieldAccess& e) { return fmt::format("FieldAccess({}.{})", e.base, e.field); },
          [](const E::Syscall& e) { return fmt::format("Syscall({},[{}])", e.number, join_ids(e.args)); },
          [](const E::As& e) { return fmt::format("As({} as {})", e.operand, e.target->debug_text()); },
          [](const E::Range& e) { return fmt::format("Range({}-{})", e.start, e.end); },
          [](const E::Deref& e) { return fmt::format("Deref({}, {} bytes)", e.ptr, e.width); },
          [](const E::AddressOf& e) { return fmt::format("AddressOf({})", e.id); },
          [](const E::BinaryOp& e) { return fmt::format("BinaryOp({} {} {})", e.left, e.op, e.right); },
          [](const E::StackArray& e) {
            return fmt::format("StackArray(size={}, elements=[{}])", e.size, join_ids(e.elements));
          },
          [](const E::SemiringFold& e) {
            return fmt::format("SemiringFold({}, [{}])", m::semiring_op_name(e.op), join_ids(e.operands));
          },
      },
      expr.kind);
}

template <class F>
void for_each_fields_id(m::FieldIds& fields, F& f) {
  for (auto& field : fields) f(field.second);
}

template <class F>
void for_each_id(IdList& ids, F& f) {
  for (uint32_t& id : ids) f(id);
}

// Calls `f` on every operand field of one statement, not its nested bodies.
template <class F>
void for_each_operand(MirStmt& stmt, F& f) {
  using S = MirStmt;
  std::visit(Overloaded{
                 [&](S::Assign& s) { f(s.value); },
                 [&](S::Call& s) { for_each_id(s.args, f); },
                 [&](S::VoidCall& s) { for_each_id(s.args, f); },
                 [&](S::Return& s) { f(s.value); },
                 [&](S::FoldAssign& s) { for_each_id(s.operands, f); },
                 [&](S::Nop&) {},
                 [&](S::Eval& s) { f(s.id); },
                 [&](S::If& s) { f(s.cond); },
                 [&](S::TryProp& s) { f(s.value); },
                 [&](S::DictInsert& s) {
                   f(s.map);
                   f(s.key);
                   f(s.value);
                 },
                 [&](S::DictGet& s) {
                   f(s.map);
                   f(s.key);
                 },
                 [&](S::MapNew&) {},
                 [&](S::StructInit& s) { for_each_fields_id(s.fields, f); },
                 [&](S::ForRange& s) { f(s.range); },
                 [&](S::While& s) { f(s.cond); },
                 [&](S::Break&) {},
                 [&](S::Continue&) {},
                 [&](S::Swap& s) {
                   f(s.first);
                   f(s.second);
                   f(s.size);
                 },
                 [&](S::PreCheck& s) { f(s.cond); },
                 [&](S::PostCheck& s) { f(s.cond); },
                 [&](S::InvariantCheck& s) { f(s.cond); },
                 [&](S::PtrStore& s) {
                   f(s.ptr);
                   f(s.value);
                 },
             },
             stmt.kind);
}

// Calls `f` on every id of an expression that is evaluated where it is read;
// slot ids of `Var`, `TimingOwned` and `AddressOf` are left out.
template <class F>
void for_each_evaluated_operand(MirExpr& expr, F& f) {
  using E = MirExpr;
  std::visit(Overloaded{
                 [&](E::Var&) {},
                 [&](E::Lit&) {},
                 [&](E::StringLit&) {},
                 [&](E::FString& e) { for_each_id(e.parts, f); },
                 [&](E::ConstEval&) {},
                 [&](E::TimingOwned&) {},
                 [&](E::Struct& e) { for_each_fields_id(e.fields, f); },
                 [&](E::FieldAccess& e) { f(e.base); },
                 [&](E::Syscall& e) {
                   f(e.number);
                   for_each_id(e.args, f);
                 },
                 [&](E::As& e) { f(e.operand); },
                 [&](E::Range& e) {
                   f(e.start);
                   f(e.end);
                 },
                 [&](E::Deref& e) { f(e.ptr); },
                 [&](E::AddressOf&) {},
                 [&](E::BinaryOp& e) {
                   f(e.left);
                   f(e.right);
                 },
                 [&](E::StackArray& e) { for_each_id(e.elements, f); },
                 [&](E::SemiringFold& e) { for_each_id(e.operands, f); },
             },
             expr.kind);
}

// Renames operands in every statement of `body`, nested bodies included.
template <class F>
void rename_operands(MirBody& body, F& rename) {
  std::vector<MirBody*> pending{&body};
  while (!pending.empty()) {
    MirBody* list = pending.back();
    pending.pop_back();
    for (MirStmt& s : *list) {
      for_each_operand(s, rename);
      if (auto x = s.as<MirStmt::If>()) {
        pending.push_back(&x->then_body);
        pending.push_back(&x->else_body);
      } else if (auto x = s.as<MirStmt::ForRange>()) {
        pending.push_back(&x->body);
      } else if (auto x = s.as<MirStmt::While>()) {
        pending.push_back(&x->body);
      }
    }
  }
}

void run_placeholder_passes(Mir& mir) {
  algebraic_simplification(mir);
  strength_reduction(mir);
}

}  // namespace

void mark_expr_used(uint32_t id, UsedIds& used, const IdTable<MirExpr>& exprs) {
  // A worklist, not recursion: expression chains can be as long as the
  // function, and a slot's `Var` names the slot itself.
  std::vector<uint32_t> pending{id};
  while (!pending.empty()) {
    uint32_t next = pending.back();
    pending.pop_back();
    if (!used.insert(next).second) continue;
    if (const MirExpr* e = exprs.get(next))
      for (uint32_t operand : m::expr_operands(*e)) pending.push_back(operand);
  }
}

void dead_code_elimination(Mir& mir) {
  UsedIds used;
  for (const MirStmt& s : mir.stmts) mark_top_level(s, used, mir.exprs);

  // Back to front, so a chain of assignments, each reading the slot the one
  // before wrote, lives in one sweep. A slot first found read by an earlier
  // statement keeps its later assignments, whose values are then dead.
  const UsedIds calling = ids_making_system_calls(mir.exprs);
  for (auto it = mir.stmts.rbegin(); it != mir.stmts.rend(); ++it) {
    const auto* assign = it->as<MirStmt::Assign>();
    if (!assign) continue;
    if (calling.count(assign->value)) mark_expr_used(assign->dest, used, mir.exprs);
    if (used.count(assign->dest)) mark_expr_used(assign->value, used, mir.exprs);
  }

  IdList unused;
  for (const auto& [id, e] : mir.exprs)
    if (!used.count(id)) unused.push_back(id);
  for (uint32_t id : unused) mir.exprs.erase(id);

  std::erase_if(mir.stmts, [&](const MirStmt& s) {
    if (auto a = s.as<MirStmt::Assign>()) return !used.count(a->dest);
    if (auto p = s.as<MirStmt::PtrStore>()) return !used.count(p->ptr);
    return false;
  });
}

void constant_folding(Mir& mir) {
  // Collected before any statement changes, so a destination folded below
  // is a known constant only for the next run.
  Constants known;
  for (const auto& [id, e] : mir.exprs) {
    if (auto lit = e.as<MirExpr::Lit>()) known.emplace(id, lit->value);
    if (auto c = e.as<MirExpr::ConstEval>()) known.emplace(id, c->value);
  }
  for (MirStmt& s : mir.stmts) {
    const auto* fold = s.as<MirStmt::FoldAssign>();
    if (!fold) continue;
    std::optional<int64_t> value = fold_value(*fold, known);
    if (!value) continue;
    const uint32_t dest = fold->dest;
    mir.exprs.insert_or_assign(dest, MirExpr::Lit{*value});
    // The slot is still written, from its own (now literal) expression.
    s = MirStmt::Assign{dest, dest};
  }
}

void common_subexpression_elimination(Mir& mir) {
  // Lookups only: the table is walked in id order, so the lowest id of each
  // text is the one that remains.
  std::unordered_map<std::string, uint32_t> first_with_text;
  std::unordered_map<uint32_t, uint32_t> kept_for;
  IdList duplicates;
  for (const auto& [id, e] : mir.exprs) {
    auto [first, fresh] = first_with_text.emplace(cse_key(e), id);
    if (fresh) continue;
    // A slot keeps `Var` of itself: statements write it, and other ids read
    // it through that expression.
    if (const auto* var = e.as<MirExpr::Var>(); var && var->id == id) continue;
    kept_for.emplace(id, first->second);
    duplicates.push_back(id);
  }
  if (duplicates.empty()) return;

  auto rename = [&](uint32_t& id) {
    if (auto k = kept_for.find(id); k != kept_for.end()) id = k->second;
  };
  rename_operands(mir.stmts, rename);
  for (auto& [id, e] : mir.exprs) for_each_evaluated_operand(e, rename);
  for (uint32_t id : duplicates) mir.exprs.erase(id);
}

// Placeholders for rewrites such as `x + 0` and `x * 8`. Every level already
// calls them where they belong; they walk the table and leave every
// expression as it is.
void algebraic_simplification(Mir& mir) {
  for (const auto& entry : std::as_const(mir.exprs)) static_cast<void>(entry);
}

void strength_reduction(Mir& mir) {
  for (const auto& entry : std::as_const(mir.exprs)) static_cast<void>(entry);
}

void optimize(Mir& mir, uint8_t level) {
  auto fold = [&] {
    constant_folding(mir);
    run_placeholder_passes(mir);
  };
  auto merge = [&] {
    common_subexpression_elimination(mir);
    run_placeholder_passes(mir);
  };
  switch (std::min<uint8_t>(level, 3)) {
    case 0:
      return;
    case 1:
      dead_code_elimination(mir);
      fold();
      dead_code_elimination(mir);
      return;
    case 2:
      dead_code_elimination(mir);
      fold();
      merge();
      dead_code_elimination(mir);
      return;
    default: {
      size_t previous = 0;
      for (int round = 0; round < kMaxRounds; ++round) {
        dead_code_elimination(mir);
        fold();
        merge();
        const size_t count = mir.stmts.size();
        if (round > 0 && count >= previous) break;
        previous = count;
      }
      dead_code_elimination(mir);
      return;
    }
  }
}

}  // namespace kivo::middle::optimization
