// The `String` variables of the function being lowered whose text may grow
// in place (lower_text_growth.cpp), and the reads of them that leave the
// text with its variable. Every other read of such a variable shares its
// text (`kivo_str_share`), so a text grown in place is never held by a
// second place: a copy, a field, an element, an argument, a result.
//
// A variable qualifies when `let` or a `String` parameter binds its name
// (a plain name, nothing else binds it in the function), something appends
// to it (`push`, `push_str`, `+=`, `write!`), and no closure names it. Reset for each
// function lowered; a closure's own code is lowered with none.
#pragma once

#include <string>
#include <unordered_set>

#include "frontend/ast/ast.hpp"

namespace kivo::middle::mir::gen {

class GrowingTexts {
 public:
  void scan(const frontend::ast::FuncDef& func);
  void clear() { *this = GrowingTexts(); }

  bool grows(const std::string& name) const { return names_.count(name) != 0; }
  // A read that keeps the text with its variable: the receiver of an
  // append, a length or a search, a value formatted or compared.
  bool keeps(const frontend::ast::Var& read) const { return keeping_.count(&read) != 0; }

 private:
  std::unordered_set<std::string> names_;
  std::unordered_set<const frontend::ast::Var*> keeping_;
};

}  // namespace kivo::middle::mir::gen
