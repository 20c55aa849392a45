// Whether a statement list never runs off its end: a body that declares a
// result but ends without a value is only right when no path reaches that
// end. The reading is by the shape of the statements, so it answers before
// any type is solved; where it cannot tell it says "diverges", which keeps a
// valid body from being refused.
#include "middle/ctfe/visitor.hpp"
#include "middle/resolver/new_resolver.hpp"
#include "support/overloaded.hpp"

namespace kivo::middle::resolver {

namespace {

bool is_loop(const ast::AstNode& node) { return node.is<ast::Loop>() || node.is<ast::While>() || node.is<ast::For>(); }

// The first `break` in `node` that leaves the loop labelled `label` (empty
// for none) whose body holds `node`, `depth` loops further in.
const ast::Break* break_out(const ast::AstNode& node, const std::string& label, int depth) {
  if (const auto* b = node.get_if<ast::Break>()) {
    if (b->label.empty() ? depth == 0 : b->label == label) return b;
  }
  // A closure's or a nested function's `break` is its own.
  if (node.is<ast::Closure>() || node.is<ast::FuncDef>()) return nullptr;
  const int inner = is_loop(node) ? depth + 1 : depth;
  const ast::Break* found = nullptr;
  middle::ctfe::visitor::for_each_child(node, [&](const ast::AstNode& child) {
    if (found == nullptr) found = break_out(child, label, inner);
  });
  return found;
}

const ast::Break* break_out(const ast::Loop& loop) {
  for (const ast::AstNode& statement : loop.body) {
    if (const ast::Break* b = break_out(statement, loop.label, 0)) return b;
  }
  return nullptr;
}

// Calls that stop the program, as macro expansion leaves them.
bool stops_program(const ast::AstNode& node) {
  if (const auto* macro = node.get_if<ast::MacroCall>()) {
    return macro->name == "panic" || macro->name == "unreachable" || macro->name == "todo" ||
           macro->name == "unimplemented";
  }
  if (const auto* path = node.get_if<ast::PathCall>()) {
    return path->method == "exit" && !path->path.empty() && path->path.back() == "process";
  }
  const auto* call = node.get_if<ast::Call>();
  return call && !call->receiver &&
         (call->method == "panic" || call->method == "unreachable" || call->method == "kivo_process_exit");
}

}  // namespace

bool left_without_value(const ast::Loop& loop) {
  const ast::Break* b = break_out(loop);
  return b != nullptr && !b->value;
}

bool InferContext::diverges(const ast::Nodes& body) const {
  for (const ast::AstNode& statement : body) {
    if (diverges(statement)) return true;
  }
  return false;
}

bool InferContext::diverges(const ast::AstNode& node) const {
  using namespace ast;
  if (stops_program(node)) return true;
  return std::visit(
      support::Overloaded{
          [](const Return&) { return true; },
          [](const Break&) { return true; },
          [](const Continue&) { return true; },
          [&](const Call& c) { return !c.receiver && never_returning_.count(c.method) != 0; },
          [&](const ExprStmt& s) { return diverges(*s.expr); },
          [&](const Let& l) { return diverges(*l.expr); },
          [&](const Block& b) { return diverges(b.body); },
          [&](const Unsafe& b) { return diverges(b.body); },
          [&](const If& i) { return diverges(*i.cond) || (!i.else_.empty() && diverges(i.then) && diverges(i.else_)); },
          [&](const IfLet& i) { return diverges(*i.expr) || (!i.else_.empty() && diverges(i.then) && diverges(i.else_)); },
          [&](const Match& m) {
            if (diverges(*m.scrutinee)) return true;
            for (const MatchArm& arm : m.arms) {
              if (!diverges(*arm.body)) return false;
            }
            return true;
          },
          [&](const Loop& l) { return break_out(l) == nullptr; },
          [](const auto&) { return false; },
      },
      node.variant());
}

}  // namespace kivo::middle::resolver
