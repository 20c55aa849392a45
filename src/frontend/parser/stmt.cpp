#include "frontend/parser/stmt.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "frontend/ast/children.hpp"
#include "frontend/parser/expr.hpp"
#include "frontend/parser/parse_session.hpp"
#include "frontend/parser/pattern.hpp"
#include "frontend/parser/rule_kit.hpp"
#include "frontend/parser/top_level.hpp"
#include "support/integer_range.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser::stmt {

using namespace kit;

namespace {

// braced_block = "{" block_body "}"   (blanks around; the statements are
// stored in the enclosing node, never as a Block of their own)
ParseResult<ast::Nodes> braced_body(std::string_view input, bool valued) {
  std::string_view s = ws(input);
  if (!eat(s, "{")) return tag_error(s);
  auto body = parse_block_body(ws(s), valued);
  if (!body.ok()) return body.failure();
  s = ws(body.rest());
  if (!eat(s, "}")) return tag_error(s);
  return success(ws(s), std::move(body).value());
}

ParseResult<ast::Nodes> braced_block(std::string_view input) { return braced_body(input, false); }
// A branch of `if` or `if let`, whose value the `if` gives.
ParseResult<ast::Nodes> braced_branch(std::string_view input) { return braced_body(input, true); }

// Optional ";" and the blanks after it; otherwise `after` is the rest.
std::string_view optional_semicolon(std::string_view after) {
  std::string_view s = ws(after);
  if (eat(s, ";")) return ws(s);
  return after;
}

// label = "'" ident   (no closing quote after it: `'a'` is a character)
ParseResult<std::string> parse_loop_label(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "'")) return tag_error(s);
  auto name = parser::parse_ident(s);
  if (!name.ok() || starts_with(name.rest(), "'")) return tag_error(input);
  return success(name.rest(), std::move(name).value());
}

// return | break [label] | continue [label], each with an optional value and ";".
NodeResult parse_jump(std::string_view input, std::string_view keyword) {
  std::string_view s = ws(input);
  if (!eat_word(s, keyword)) return tag_error(s);
  s = ws(s);
  std::string label;
  if (keyword != "return") {
    if (auto read = parse_loop_label(s); read.ok()) {
      label = std::move(read).value();
      s = ws(read.rest());
    }
  }
  ast::OptNode value;
  auto v = expr::parse_expr(s);
  if (v.ok()) {
    value = std::move(v).value();
    s = ws(v.rest());
  } else if (!v.failure().recoverable()) {
    return v.failure();
  }
  s = optional_semicolon(s);
  if (keyword == "return") {
    // A bare `return` gives the unit value, so a check can tell it from `return 0`.
    AstNode returned = value ? AstNode(std::move(**value)) : AstNode(ast::Tuple{});
    return success(s, AstNode(ast::Return{std::move(returned)}));
  }
  if (keyword == "break") return success(s, AstNode(ast::Break{std::move(value), std::move(label)}));
  return success(s, AstNode(ast::Continue{std::move(value), std::move(label)}));
}

NodeResult parse_return(std::string_view input) { return parse_jump(input, "return"); }
NodeResult parse_break(std::string_view input) { return parse_jump(input, "break"); }
NodeResult parse_continue(std::string_view input) { return parse_jump(input, "continue"); }

}  // namespace

NodeResult parse_jump_stmt(std::string_view input) {
  std::string_view s = ws(input);
  for (std::string_view keyword : {"return", "break", "continue"}) {
    if (std::string_view k = s; eat_word(k, keyword)) return parse_jump(s, keyword);
  }
  return tag_error(s);
}

namespace {

// The nested-keyword statements share one shape: keyword, header, body.
template <class Build>
NodeResult keyword_block(std::string_view input, std::string_view keyword, Build&& build) {
  std::string_view s = ws(input);
  if (!eat_word(s, keyword)) return tag_error(s);
  DepthGuard guard(s);
  if (!guard) return guard.failure();
  return build(ws(s));
}

bool starts_with_let(std::string_view s) {
  // Any further Unicode white space may stand before the `let`.
  return at_word(support::trim_white_space_front(s), "let");
}

}  // namespace

namespace {

// let_test = keyword "let" pattern "=" expr block, as `if let` and
// `while let` begin; the test's pattern and value, then the block.
struct LetTest {
  AstNode pattern;
  AstNode value;
  ast::Nodes block;
};

ParseResult<LetTest> parse_let_test(std::string_view input, std::string_view keyword) {
  std::string_view s = ws(input);
  if (!eat_word(s, keyword)) return tag_error(s);
  s = ws(s);
  if (!eat_word(s, "let")) return tag_error(s);
  DepthGuard guard(s);
  if (!guard) return guard.failure();
  auto pat = pattern::parse_pattern(ws(s));
  if (!pat.ok()) return pat.failure();
  s = ws(pat.rest());
  if (!eat(s, "=")) return tag_error(s);
  auto value = expr::parse_expr(ws(s));
  if (!value.ok()) return value.failure();
  auto block = braced_body(value.rest(), keyword == "if");
  if (!block.ok()) return block.failure();
  return success(block.rest(), LetTest{std::move(pat).value(), std::move(value).value(), std::move(block).value()});
}

}  // namespace

NodeResult parse_if_let_stmt(std::string_view input) {
  auto test = parse_let_test(input, "if");
  if (!test.ok()) return test.failure();
  std::string_view rest = test.rest();
  ast::Nodes else_;
  if (std::string_view e = ws(rest); eat_word(e, "else")) {
    if (at_word(ws(e), "if")) {
      // `else if let ...` / `else if ...`: the chain is the else branch.
      auto chained = alt(e, parse_if_let_stmt, parse_if_stmt);
      if (!chained.ok()) return chained.failure();
      else_.push_back(std::move(chained).value());
      rest = chained.rest();
    } else {
      auto block = braced_branch(e);
      if (block.ok()) {
        else_ = std::move(block).value();
        rest = block.rest();
      } else if (!block.failure().recoverable()) {
        return block.failure();
      }
    }
  }
  LetTest& t = test.value();
  AstNode node = ast::IfLet{std::move(t.pattern), std::move(t.value), std::move(t.block), std::move(else_)};
  return success(rest, std::move(node));
}

namespace {

// The `if` after an `else`: a plain one or an if-let.
NodeResult parse_chained_if(std::string_view input) { return alt(input, parse_if_let_stmt, parse_if_stmt); }

}  // namespace

NodeResult parse_if_stmt(std::string_view input) {
  count_rule_entry();
  std::string_view s = ws(input);
  if (!eat_word(s, "if")) return tag_error(s);
  s = ws(s);
  if (starts_with_let(s)) return tag_error(input);
  DepthGuard guard(s);
  if (!guard) return guard.failure();
  auto cond = expr::parse_expr(ws(s));
  if (!cond.ok()) return cond;
  auto then = braced_branch(cond.rest());
  if (!then.ok()) return then.failure();
  auto else_ = parse_else_part(then.rest(), braced_branch, parse_chained_if);
  if (!else_.ok()) return else_.failure();
  AstNode node = ast::If{std::move(cond).value(), std::move(then).value(), std::move(else_).value()};
  return success(else_.rest(), std::move(node));
}

NodeResult parse_for_stmt(std::string_view input) {
  return keyword_block(input, "for", [](std::string_view s) -> NodeResult {
    auto pat = pattern::parse_pattern(s);
    if (!pat.ok()) return pat;
    s = ws(pat.rest());
    if (!eat_word(s, "in")) return tag_error(s);
    auto iterated = expr::parse_expr(ws(s));
    if (!iterated.ok()) return iterated;
    auto body = braced_block(iterated.rest());
    if (!body.ok()) return body.failure();
    AstNode node = ast::For{std::move(pat).value(), std::move(iterated).value(), std::move(body).value()};
    return success(body.rest(), std::move(node));
  });
}

NodeResult parse_loop_stmt(std::string_view input) {
  return keyword_block(input, "loop", [](std::string_view s) -> NodeResult {
    auto body = braced_block(s);
    if (!body.ok()) return body.failure();
    return success(body.rest(), AstNode(ast::Loop{std::move(body).value()}));
  });
}

// while_let = "while" "let" pattern "=" expr block
// Read as `loop { if let pattern = expr { block } else { break } }`, which
// runs the same way: the value is tested afresh before every pass.
NodeResult parse_while_let(std::string_view input) {
  auto test = parse_let_test(input, "while");
  if (!test.ok()) return test.failure();
  LetTest& t = test.value();
  ast::Nodes leave;
  leave.push_back(AstNode(ast::Break{}));
  ast::Nodes loop_body;
  loop_body.push_back(AstNode(ast::IfLet{std::move(t.pattern), std::move(t.value), std::move(t.block), std::move(leave)}));
  return success(test.rest(), AstNode(ast::Loop{std::move(loop_body)}));
}

// while_stmt = while_let | "while" expr_no_if block
NodeResult parse_while_stmt(std::string_view input) {
  if (std::string_view s = ws(input); eat_word(s, "while") && at_word(ws(s), "let")) return parse_while_let(input);
  return keyword_block(input, "while", [](std::string_view s) -> NodeResult {
    auto cond = expr::parse_expr_no_if(s);
    if (!cond.ok()) return cond;
    auto body = braced_block(cond.rest());
    if (!body.ok()) return body.failure();
    return success(body.rest(), AstNode(ast::While{std::move(cond).value(), std::move(body).value()}));
  });
}

// Whether a block's last node gives the block its value: an expression
// (kept as an expression statement, with or without its `;`, as blocks
// read it everywhere).
bool gives_value(const AstNode& last) {
  return !(last.is<ast::Let>() || last.is<ast::Return>() || last.is<ast::Break>() || last.is<ast::Continue>() ||
           last.is<ast::For>() || last.is<ast::While>() || last.is<ast::Assign>() || last.is<ast::AssignOp>());
}

NodeResult parse_labelled_loop(std::string_view input) {
  auto label = parse_loop_label(input);
  if (!label.ok()) return label.failure();
  std::string_view s = ws(label.rest());
  if (!eat(s, ":")) return tag_error(s);
  // A labelled block, `'a: { .. break 'a v; .. tail }`, is a loop that is
  // left at its end with the tail's value, or early by `break 'a v`.
  if (starts_with(ws(s), "{")) {
    auto block = braced_block(ws(s));
    if (!block.ok()) return block.failure();
    ast::Nodes body = std::move(block).value();
    ast::OptNode value;
    if (!body.empty() && gives_value(body.back())) {
      AstNode last = std::move(body.back());
      body.pop_back();
      if (auto* stmt = last.get_if<ast::ExprStmt>()) {
        AstNode inner = std::move(*stmt->expr);
        last = std::move(inner);
      }
      value = ast::NodeBox(std::move(last));
    }
    body.push_back(AstNode(ast::Break{std::move(value), label.value()}));
    return success(block.rest(), AstNode(ast::Loop{std::move(body), label.value()}));
  }
  auto loop = alt(ws(s), parse_for_stmt, parse_loop_stmt, parse_while_stmt);
  if (!loop.ok()) return loop;
  AstNode node = std::move(loop).value();
  if (auto* f = node.get_if<ast::For>()) f->label = label.value();
  if (auto* l = node.get_if<ast::Loop>()) l->label = label.value();
  if (auto* w = node.get_if<ast::While>()) w->label = label.value();
  return success(loop.rest(), std::move(node));
}

NodeResult parse_unsafe_stmt(std::string_view input) {
  return keyword_block(input, "unsafe", [](std::string_view s) -> NodeResult {
    auto body = braced_block(s);
    if (!body.ok()) return body.failure();
    return success(body.rest(), AstNode(ast::Unsafe{std::move(body).value()}));
  });
}

namespace {

// The names a pattern binds, in order: lower-case names (upper-case ones
// are variants and constants) and the names of `name @ pattern`.
void bound_names(const AstNode& pattern, ast::Strings& names) {
  if (const auto* var = pattern.get_if<ast::Var>()) {
    const char first = var->name.empty() ? 'A' : var->name.front();
    if (var->name.find("::") == std::string::npos && (first == '_' || (first >= 'a' && first <= 'z')) &&
        var->name != "_") {
      names.push_back(var->name);
    }
  } else if (const auto* bind = pattern.get_if<ast::BindPattern>()) {
    names.push_back(bind->name);
    bound_names(*bind->pattern, names);
  } else if (const auto* tuple = pattern.get_if<ast::Tuple>()) {
    for (const auto& part : tuple->elements) bound_names(part, names);
  } else if (const auto* fields = pattern.get_if<ast::StructPattern>()) {
    for (const auto& field : fields->fields) bound_names(field.second, names);
  } else if (const auto* typed = pattern.get_if<ast::TypeAnnotatedPattern>()) {
    bound_names(*typed->pattern, names);
  } else if (const auto* slice = pattern.get_if<ast::SlicePattern>()) {
    for (const auto& part : slice->before) bound_names(part, names);
    if (!slice->rest_name.empty()) names.push_back(slice->rest_name);
    for (const auto& part : slice->after) bound_names(part, names);
  }
}

// `let PAT = value else { body };` read as
// `let (a, b) = match value { PAT => (a, b), _ => { body } };` with a, b
// the names PAT binds (one name alone, no tuple; none, a plain match). The
// body must leave (return, break, continue, panic), as Rust requires.
// Whether `word` stands in `text` as a word of its own.
bool mentions_word(std::string_view text, std::string_view word) {
  const auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !is_word_char(text[at - 1])) && (end == text.size() || !is_word_char(text[end]))) return true;
  }
  return false;
}

// Whether `node` could leave the block it is in: a jump, a `loop`, a `?`,
// or a call that may be of a function that never returns (`panic!`, a
// `-> !` function, `process::exit`, a macro of the program's). Printing
// and formatting never leave; a closure's or nested function's body is
// not the block's.
bool may_leave(AstNode& node) {
  if (node.is<ast::Return>() || node.is<ast::Break>() || node.is<ast::Continue>() || node.is<ast::Loop>() ||
      node.is<ast::TryProp>() || node.is<ast::PathCall>()) {
    return true;
  }
  if (node.is<ast::Closure>() || node.is<ast::FuncDef>()) return false;
  static constexpr std::string_view kStays[] = {"println", "print", "eprintln", "eprint", "format", "write",
                                                "writeln", "vec",   "dbg",      "assert", "assert_eq",
                                                "assert_ne", "debug_assert", "debug_assert_eq", "debug_assert_ne"};
  auto stays = [&](std::string_view name) {
    return std::find(std::begin(kStays), std::end(kStays), name) != std::end(kStays);
  };
  if (const auto* call = node.get_if<ast::Call>(); call && !call->receiver && !stays(call->method)) return true;
  if (const auto* macro = node.get_if<ast::MacroCall>(); macro && !stays(macro->name)) return true;
  bool leaves = false;
  ast::ChildRewriter visit;
  visit.node = [&](AstNode& child) { leaves = leaves || may_leave(child); };
  ast::for_each_child_mut(node, visit);
  return leaves;
}

AstNode let_else(bool mut_, AstNode pattern, AstNode value, ast::Nodes body) {
  ast::Strings names;
  bound_names(pattern, names);
  auto named = [&](auto make) {
    if (names.size() == 1) return make(names.front());
    ast::Nodes parts;
    for (const auto& name : names) parts.push_back(make(name));
    return AstNode(ast::Tuple{std::move(parts)});
  };
  AstNode taken = names.empty() ? AstNode(ast::Block{}) : named([](const std::string& n) { return AstNode(ast::Var{n}); });
  std::vector<ast::MatchArm> arms;
  arms.push_back(ast::MatchArm{std::move(pattern), std::nullopt, std::move(taken)});
  arms.push_back(ast::MatchArm{AstNode(ast::Ignore{}), std::nullopt, AstNode(ast::Block{std::move(body)})});
  AstNode match = ast::Match{std::move(value), std::move(arms)};
  if (names.empty()) return match;
  AstNode bound = named([](const std::string& n) { return AstNode(ast::Var{n}); });
  return ast::Let{mut_, std::move(bound), std::nullopt, std::move(match)};
}

// The number a literal written as a value stands for: `200`, `-1`.
std::optional<__int128> written_number(const AstNode& value) {
  if (const auto* lit = value.get_if<ast::Lit>()) return lit->value;
  const auto* negated = value.get_if<ast::UnaryOp>();
  if (negated == nullptr || negated->op != "-") return std::nullopt;
  if (const auto* lit = negated->expr->get_if<ast::Lit>()) return -static_cast<__int128>(lit->value);
  return std::nullopt;
}

// `let x: u8 = 300;` holds a number its type has no value for. Read here,
// before constants are folded: `let x: i32 = 1 << 31` is a valid i32 once
// folded into a literal of the same value.
std::optional<ParseFailure> literal_out_of_range(const AstNode& pattern, const AstNode& value, std::string_view at) {
  const auto* typed = pattern.get_if<ast::TypeAnnotatedPattern>();
  const std::optional<__int128> number = typed ? written_number(value) : std::nullopt;
  if (!number) return std::nullopt;
  const std::optional<support::IntegerRange> range = support::integer_range(support::trim_white_space(typed->ty));
  if (!range || support::fits(*range, *number)) return std::nullopt;
  return refuse(at, "E2002", support::literal_out_of_range(*number, *range));
}

}  // namespace

// let_stmt = "let" ["mut"] pattern "=" expr [ "else" block ] [";"]
NodeResult parse_let_stmt(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat_word(s, "let")) return tag_error(s);
  s = ws(s);
  bool mut_ = eat_word(s, "mut");
  const std::string_view pattern_start = ws(s);
  auto pat = pattern::parse_pattern(pattern_start);
  if (!pat.ok()) return pat;
  s = ws(pat.rest());
  if (!eat(s, "=")) return tag_error(s);
  auto value = expr::parse_expr(ws(s));
  if (!value.ok()) return value;
  if (auto refused = literal_out_of_range(pat.value(), value.value(), ws(s))) return *refused;
  if (std::string_view e = ws(value.rest()); eat_word(e, "else") && starts_with(ws(e), "{")) {
    auto body = braced_block(e);
    if (!body.ok()) return body.failure();
    // The `else` must leave: a block that runs to its end gives `()`, which
    // is no value of the names the pattern binds.
    if (std::none_of(body.value().begin(), body.value().end(), [](AstNode& n) { return may_leave(n); })) {
      return refuse(e, "E2002", "Type mismatch: the `else` of a `let ... else` runs to its end and gives `()`; it must "
                                "leave (`return`, `break`, `continue`, a panic)");
    }
    // The pattern keeps no mark of a binding written `mut` in it
    // (`let Some(mut n) = o else { .. }`); the `let` that binds the names
    // is declared `mut` for it.
    const std::string_view pattern_text = pattern_start.substr(0, pat.rest().data() - pattern_start.data());
    const bool any_mut = mut_ || mentions_word(pattern_text, "mut");
    AstNode node = let_else(any_mut, std::move(pat).value(), std::move(value).value(), std::move(body).value());
    return success(optional_semicolon(ws(body.rest())), std::move(node));
  }
  std::string_view rest = optional_semicolon(ws(value.rest()));
  AstNode node = ast::Let{mut_, std::move(pat).value(), std::nullopt, std::move(value).value()};
  return success(rest, std::move(node));
}

NodeResult parse_assignment(std::string_view input) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  static constexpr std::array<std::string_view, 11> kOps = {"+=", "-=", "*=", "/=", "%=", "&=",
                                                          "|=", "^=", "<<=", ">>=", "="};
  auto find_op = [](std::string_view after_target, std::string_view& op) -> std::string_view {
    const std::string_view at = ws(after_target);
    for (std::string_view candidate : kOps) {
      std::string_view t = at;
      if (eat(t, candidate)) {
        op = candidate;
        return ws(t);
      }
    }
    op = {};
    return at;
  };
  std::string_view s = ws(input);
  std::string_view op;
  // When the target was already read while guessing at a dictionary, a
  // missing operator is known without reading it again.
  if (const MemoEntry* known = session.lookup(MemoRule::Unary, s); known && !known->node) {
    if (!known->ok) return known->failure;
    std::string_view after = session.source().substr(known->rest, session.end_of(s) - known->rest);
    std::string_view at = find_op(after, op);
    if (op.empty()) return tag_error(at);
  }
  auto target = expr::parse_unary(s);
  if (!target.ok()) return target;
  std::string_view after_op = find_op(target.rest(), op);
  if (op.empty()) {
    // The expression statement reads the same target next.
    session.deposit(MemoRule::Unary, s, target.rest(), std::move(target).value());
    return tag_error(after_op);
  }
  auto value = expr::parse_expr(after_op);
  if (!value.ok()) {
    if (value.failure().recoverable()) session.deposit(MemoRule::Unary, s, target.rest(), std::move(target).value());
    return value;
  }
  std::string_view rest = optional_semicolon(ws(value.rest()));
  AstNode node;
  if (op == "=") {
    node = ast::Assign{std::move(target).value(), std::move(value).value()};
  } else {
    node = ast::AssignOp{std::string(op.substr(0, op.size() - 1)), std::move(target).value(),
                         std::move(value).value()};
  }
  return success(rest, std::move(node));
}

NodeResult parse_expr_stmt(std::string_view input) {
  auto e = expr::parse_expr(input);
  if (!e.ok()) return e;
  std::string_view rest = optional_semicolon(e.rest());
  const bool closed = rest.data() != e.rest().data();
  return success(rest, AstNode(ast::ExprStmt{std::move(e).value(), closed}));
}

namespace {

// The forms in order; the one result object goes back on every path.
NodeResult first_stmt_form(std::string_view input, ParseSession& session) {
  using Rule = NodeResult (*)(std::string_view);
  static constexpr std::array<Rule, 17> kForms = {
      parse_return,       parse_break,         parse_continue,         parse_if_let_stmt,
      parse_if_stmt,      parse_for_stmt,      parse_loop_stmt,        parse_while_stmt,
      parse_labelled_loop, parse_unsafe_stmt,  expr::parse_match_expr, parse_let_stmt,      parse_assignment,
      top_level::parse_type_alias, top_level::parse_const_def, top_level::parse_func,
      parse_expr_stmt};
  NodeResult last = tag_error(input);
  for (size_t i = 0; i < kForms.size(); ++i) {
    last = kForms[i](input);
    if (last.ok() || !last.failure().recoverable()) return last;
    // An if statement that fails leaves the if expression at the same text
    // nothing to find: both read the same condition and blocks.
    if (kForms[i] == parse_if_stmt && at_word(ws(input), "if")) {
      session.remember_failure(MemoRule::If, input, last.failure());
    }
  }
  session.remember_failure(MemoRule::Stmt, input, last.failure());
  return last;
}

}  // namespace

NodeResult parse_stmt(std::string_view input) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  count_rule_entry();
  // A statement that failed here fails again: closures and blocks that
  // end up elsewhere re-read the statements inside them.
  if (const MemoEntry* known = session.lookup(MemoRule::Stmt, input); known && !known->ok) return known->failure;
  return first_stmt_form(input, session);
}

bool ends_program(const AstNode& node) {
  if (const auto* macro = node.get_if<ast::MacroCall>()) {
    return macro->name == "panic" || macro->name == "unreachable" || macro->name == "todo" ||
           macro->name == "unimplemented";
  }
  const auto* path = node.get_if<ast::PathCall>();
  return path && path->method == "exit" && !path->path.empty() && path->path.back() == "process";
}

namespace {

// Whether a block whose last statement is `last` has the unit value:
// it ends in a `let`, an assignment or an expression closed by `;`
// (`closed`: a `;` stood after a block-like one, `match x { .. };`).
bool gives_unit(const AstNode& last, bool closed) {
  if (last.is<ast::Let>() || last.is<ast::Assign>() || last.is<ast::AssignOp>()) return true;
  if (const auto* stmt = last.get_if<ast::ExprStmt>()) return stmt->closed && !ends_program(*stmt->expr);
  return closed && (last.is<ast::Match>() || last.is<ast::If>() || last.is<ast::IfLet>());
}

}  // namespace

ParseResult<ast::Nodes> parse_block_body(std::string_view input, bool valued) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  count_rule_entry();
  if (const MemoEntry* known = session.lookup(MemoRule::BlockBody, input); known && !known->ok) {
    return known->failure;
  }
  ast::Nodes statements;
  std::string_view s = input;
  bool closed = false;  // a `;` stood after the last statement
  for (;;) {
    s = ws(s);
    if (s.empty() || starts_with(s, "}") || starts_with(s, ")") || starts_with(s, ",")) {
      if (valued && !statements.empty() && gives_unit(statements.back(), closed)) {
        statements.push_back(AstNode(ast::Tuple{}));
      }
      return success(s, std::move(statements));
    }
    // An empty statement: the `;` after a block-like one (`match x { .. };`).
    if (starts_with(s, ";")) {
      s.remove_prefix(1);
      closed = true;
      continue;
    }
    closed = false;
    // A body's `use` may import several names; the file's reader moves them
    // all to the module's items.
    if (at_word(s, "use")) {
      auto uses = top_level::parse_use(s);
      if (!uses.ok() && !uses.failure().recoverable()) return uses.failure();
      if (uses.ok()) {
        for (AstNode& use : uses.value()) statements.push_back(std::move(use));
        s = uses.rest();
        continue;
      }
    }
    // A type, trait or impl declared in a body: the file's reader moves it
    // to the module's items too.
    if (at_word(s, "struct") || at_word(s, "enum") || at_word(s, "impl") || at_word(s, "trait") ||
        starts_with(s, "#[")) {
      auto item = alt(s, top_level::parse_struct_def, top_level::parse_enum_def, top_level::parse_impl_block,
                      top_level::parse_concept_def);
      if (!item.ok() && !item.failure().recoverable()) return item.failure();
      if (item.ok()) {
        s = item.rest();
        statements.push_back(std::move(item).value());
        continue;
      }
    }
    auto st = parse_stmt(s);
    if (!st.ok() || st.rest().size() == s.size()) {
      ParseFailure f = st.ok() || st.failure().recoverable() ? error(s, ErrorKind::Many0) : st.failure();
      session.remember_failure(MemoRule::BlockBody, input, f);
      return f;
    }
    s = st.rest();
    statements.push_back(std::move(st).value());
  }
}

}  // namespace kivo::frontend::parser::stmt
