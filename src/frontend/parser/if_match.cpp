// `if` and `match` as expressions. An `if` is an expression only at the top
// of an expression (it is no primary); `match` is a primary.
#include "frontend/parser/expr.hpp"
#include "frontend/parser/pattern.hpp"
#include "frontend/parser/rule_kit.hpp"
#include "frontend/parser/stmt.hpp"

namespace kivo::frontend::parser::expr {

using namespace kit;

namespace {

// "{" block_body "}" with the blanks around; gives the statements of a
// branch, whose value the `if` gives.
ParseResult<ast::Nodes> braced_body(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "{")) return tag_error(s);
  auto body = stmt::parse_block_body(ws(s), /*valued=*/true);
  if (!body.ok()) return body.failure();
  s = ws(body.rest());
  if (!eat(s, "}")) return tag_error(s);
  return success(ws(s), std::move(body).value());
}

}  // namespace

// if = "if" expr_no_if block [ "else" ( block | if ) ] | if_let
NodeResult parse_if(std::string_view input) {
  count_rule_entry();
  std::string_view s = ws(input);
  if (!eat_word(s, "if")) return tag_error(s);
  // `let x = if let Some(v) = a { v } else { 0 };` and an `else if let`
  // in a chain: the if-let reads the same as a statement and as a value.
  if (at_word(ws(s), "let")) return stmt::parse_if_let_stmt(input);
  SessionScope scope(input);
  ParseSession& session = scope.session();
  // The if statement at this text already failed: this rule, which reads
  // the same condition and blocks, fails as well.
  if (const MemoEntry* known = session.lookup(MemoRule::If, input); known && !known->ok) {
    return known->failure;
  }
  DepthGuard guard(s);
  if (!guard) return guard.failure();
  auto cond = parse_expr_no_if(ws(s));
  if (!cond.ok()) return cond;
  auto then = braced_body(cond.rest());
  if (!then.ok()) return then.failure();
  auto else_ = parse_else_part(then.rest(), braced_body, parse_if);
  if (!else_.ok()) return else_.failure();
  AstNode node = ast::If{std::move(cond).value(), std::move(then).value(), std::move(else_).value()};
  return success(else_.rest(), std::move(node));
}

NodeResult parse_match_expr(std::string_view input) {
  count_rule_entry();
  if (!at_word(ws(input), "match")) return tag_error(ws(input));
  SessionScope scope(input);
  ParseSession& session = scope.session();
  if (const MemoEntry* known = session.lookup(MemoRule::MatchExpr, input); known && !known->ok) {
    return known->failure;
  }
  if (auto kept = session.take(MemoRule::MatchExpr, input)) return std::move(*kept);
  auto done = [&](std::string_view rest, AstNode node) -> NodeResult {
    if (session.speculating > 0) session.remember_success(MemoRule::MatchExpr, input, rest);
    return success(rest, std::move(node));
  };
  auto fail = [&](ParseFailure f) -> NodeResult {
    session.remember_failure(MemoRule::MatchExpr, input, f);
    return f;
  };
  std::string_view s = ws(input);
  if (!eat_word(s, "match")) return tag_error(s);
  auto scrutinee = parse_expr(ws(s));
  if (!scrutinee.ok()) return fail(scrutinee.failure());
  s = ws(scrutinee.rest());
  if (!eat(s, "{")) return fail(tag_error(s));
  std::string_view at = ws(s);

  std::vector<ast::MatchArm> arms;
  for (;;) {
    auto pat = pattern::parse_pattern(at);
    if (!pat.ok()) break;
    std::string_view q = ws(pat.rest());
    ast::OptNode guard_expr;
    if (std::string_view g = ws(q); eat_word(g, "if")) {
      auto cond = parse_expr(ws(ws(g)));
      if (cond.ok()) {
        guard_expr = std::move(cond).value();
        q = cond.rest();
      } else if (!cond.failure().recoverable()) {
        break;
      }
    }
    q = ws(q);
    if (!eat(q, "=>")) break;
    // An arm may jump (`None => continue,`, `_ => return -1,`): a block
    // holding the jump, as if written in braces.
    if (auto jump = stmt::parse_jump_stmt(ws(q)); jump.ok()) {
      ast::Nodes jumped;
      jumped.push_back(std::move(jump).value());
      arms.push_back(ast::MatchArm{std::move(pat).value(), std::move(guard_expr), AstNode(ast::Block{std::move(jumped)})});
      std::string_view r = ws(jump.rest());
      if (eat(r, ",")) {
        at = ws(r);
        continue;
      }
      if (!eat(r, "}")) return fail(tag_error(r));
      return done(r, AstNode(ast::Match{std::move(scrutinee).value(), std::move(arms)}));
    }
    // An arm may assign: `Dir::N => p.y += 1,`. A block ends its arm, as a
    // block statement ends its statement: `{ .. } [x] => ..` is the next
    // arm's slice pattern, not an index into the block's value.
    auto body = starts_with(ws(q), "{") ? parse_block(ws(q)) : stmt::parse_assignment(ws(q));
    // An arm may loop: `Group(items) => for s in items { .. }`, a block
    // holding the loop, whose value is `()`.
    if (!body.ok() && (at_word(ws(q), "for") || at_word(ws(q), "while"))) {
      body = at_word(ws(q), "for") ? stmt::parse_for_stmt(ws(q)) : stmt::parse_while_stmt(ws(q));
      if (body.ok()) {
        ast::Nodes looped;
        looped.push_back(std::move(body).value());
        body = success(body.rest(), AstNode(ast::Block{std::move(looped)}));
      }
    }
    if (!body.ok() && !starts_with(ws(q), "{")) body = parse_expr(ws(q));
    if (!body.ok()) break;
    arms.push_back(ast::MatchArm{std::move(pat).value(), std::move(guard_expr), std::move(body).value()});
    std::string_view r = ws(body.rest());
    const ast::AstNode& last = arms.back().body.get();
    if (eat(r, ",")) {
      at = ws(r);
      continue;
    }
    // An arm whose body is a block needs no comma before the next arm.
    if ((last.is<ast::Block>() || last.is<ast::If>() || last.is<ast::Match>() || last.is<ast::IfLet>() ||
         last.is<ast::Unsafe>()) &&
        !starts_with(r, "}")) {
      at = r;
      continue;
    }
    r = ws(r);
    if (!eat(r, "}")) return fail(tag_error(r));
    return done(r, AstNode(ast::Match{std::move(scrutinee).value(), std::move(arms)}));
  }
  if (!eat(at, "}")) return fail(tag_error(at));
  return done(at, AstNode(ast::Match{std::move(scrutinee).value(), std::move(arms)}));
}

}  // namespace kivo::frontend::parser::expr
