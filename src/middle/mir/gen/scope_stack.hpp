// The open scopes of the function being lowered, innermost last: each name a
// scope bound with what it hid, and each constant declared in it with the
// outer constant of that name, given back when the scope ends (mir_gen.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/value.hpp"

namespace kivo::middle::mir::gen {

class ScopeStack {
 public:
  // A name bound in a scope and the slot it named before, if any.
  using Binding = std::pair<std::string, std::optional<uint32_t>>;
  // What a constant declared in a block hid: the scope depth it was declared
  // at, its name, and the outer constant of that name (a value or an
  // initialiser), if any.
  struct HiddenConst {
    size_t depth = 0;
    std::string name;
    std::optional<ctfe::ConstValue> value;
    std::optional<frontend::ast::AstNode> initialiser;
    std::optional<std::string> declared;  // its type text
  };
  // What closing a scope gives back: its bindings in the order made and its
  // constants, newest first.
  struct Closed {
    std::vector<Binding> bindings;
    std::vector<HiddenConst> consts;
  };

  void open() { scopes_.emplace_back(); }
  bool any_open() const { return !scopes_.empty(); }
  size_t depth() const { return scopes_.size(); }
  // `name` is bound in the innermost scope; it named `previous` before.
  void note_bound(std::string name, std::optional<uint32_t> previous) {
    scopes_.back().emplace_back(std::move(name), previous);
  }
  const std::vector<Binding>& innermost() const { return scopes_.back(); }
  void hide_const(HiddenConst hidden) { hidden_consts_.push_back(std::move(hidden)); }
  Closed close() {
    Closed closed{std::move(scopes_.back()), {}};
    scopes_.pop_back();
    while (!hidden_consts_.empty() && hidden_consts_.back().depth > scopes_.size()) {
      closed.consts.push_back(std::move(hidden_consts_.back()));
      hidden_consts_.pop_back();
    }
    return closed;
  }
  void clear() { *this = ScopeStack(); }

 private:
  std::vector<std::vector<Binding>> scopes_;
  std::vector<HiddenConst> hidden_consts_;
};

}  // namespace kivo::middle::mir::gen
