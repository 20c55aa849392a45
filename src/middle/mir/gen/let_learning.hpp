// What the `let`s of the function being lowered learn of their types from
// where their values go. `let x = None;` (or `vec![None; n]`) leaves the
// payload to the first known option stored later: a first lowering of the
// function learns it and a second one is given it. `let m = ...collect();`
// takes a map, set or text a place it goes to declares (declared_types.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "frontend/ast/ast.hpp"
#include "middle/types/type.hpp"

namespace kivo::middle::mir::gen {

class LetLearning {
 public:
  using LetTypes = std::map<const frontend::ast::Let*, types::Type>;

  // The types an earlier lowering learnt.
  void give(LetTypes types) { given_ = std::move(types); }
  const LetTypes& given() const { return given_; }
  const types::Type* given_type(const frontend::ast::Let* let) const {
    auto it = given_.find(let);
    return it == given_.end() ? nullptr : &it->second;
  }

  // `let` bound `slot` with a payload still to be learnt.
  void await(uint32_t slot, const frontend::ast::Let* let) { unlearnt_[slot] = let; }
  // The `let` that bound `slot`, if its payload is still to be learnt.
  const frontend::ast::Let* awaited(uint32_t slot) const {
    auto it = unlearnt_.find(slot);
    return it == unlearnt_.end() ? nullptr : it->second;
  }
  // The `let` awaited for `slot` has the type `type`. Until `whole`, a later
  // store may still fix more of it (`m.insert(1, 0); m.insert(2, u)`), so it
  // stays awaited and the last type learnt holds.
  void learn(uint32_t slot, const types::Type& type, bool whole = true) {
    auto it = unlearnt_.find(slot);
    learnt_.insert_or_assign(it->second, type);
    if (whole) unlearnt_.erase(it);
  }
  const LetTypes& learnt() const { return learnt_; }
  // What the code of a closure made here learnt; what it left unlearnt is
  // kept apart, as no slot of this function holds it.
  void adopt_closure(const LetLearning& code) {
    learnt_.insert(code.learnt_.begin(), code.learnt_.end());
    for (const auto& [slot, let] : code.unlearnt_) closure_unlearnt_.insert(let);
    closure_unlearnt_.insert(code.closure_unlearnt_.begin(), code.closure_unlearnt_.end());
  }
  // Whether a `let` still unlearnt, here or in a closure, is one `pred` holds for.
  template <class Pred>
  bool any_unlearnt(Pred pred) const {
    return std::any_of(unlearnt_.begin(), unlearnt_.end(), [&](const auto& e) { return pred(e.second); }) ||
           std::any_of(closure_unlearnt_.begin(), closure_unlearnt_.end(), pred);
  }
  // Forgets what this lowering learnt; the given types stay.
  void restart() {
    unlearnt_.clear();
    closure_unlearnt_.clear();
    learnt_.clear();
  }

  // The type a `let m = ...collect();` takes from where `m` goes, by the
  // `let`'s value.
  void clear_collect_targets() { collect_targets_.clear(); }
  void set_collect_target(const frontend::ast::AstNode* value, const types::Type& type) {
    collect_targets_.emplace(value, type);
  }
  bool has_collect_target(const frontend::ast::AstNode* value) const { return collect_targets_.count(value) != 0; }
  const types::Type* collect_target(const frontend::ast::AstNode* value) const {
    auto it = collect_targets_.find(value);
    return it == collect_targets_.end() ? nullptr : &it->second;
  }

 private:
  LetTypes given_;
  LetTypes learnt_;
  // The slot of each `let` whose payload is still to be learnt.
  std::map<uint32_t, const frontend::ast::Let*> unlearnt_;
  // Those of the closures lowered here.
  std::set<const frontend::ast::Let*> closure_unlearnt_;
  std::unordered_map<const frontend::ast::AstNode*, types::Type> collect_targets_;
};

}  // namespace kivo::middle::mir::gen
