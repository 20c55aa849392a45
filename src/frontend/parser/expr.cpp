// The expression precedence chain.
// Needs: postfix and primary rules below `parse_unary`; `parse_if` above.
// Gives: BinaryOp, Range and UnaryOp trees. The levels, loosest first:
// || && comparisons ranges + - | ^ & * / % << >> (so `+` is looser than the
// bitwise operators). Ranges sit just above the comparisons because their
// bounds are computed: `0..n - 1` means `0..(n - 1)`, never `(0..n) - 1`.
// Every binary level groups to the left. A chain of one level is a loop, not a recursion; its length
// is capped because the tree it builds is as deep as the chain is long.
// Where that order and Rust's group operators side by side differently
// (`1 << k - 1`, `a + b & c`), the parse stops, refused: a program
// written for Rust's reading must not run with the other.
#include "frontend/parser/expr.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "frontend/parser/rule_kit.hpp"
#include "support/integer_range.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser::kit {

size_t brace_close(std::string_view after_open, std::string_view from) {
  size_t skipped = after_open.size() - from.size();
  bool plain = after_open.substr(0, skipped).find_first_of("{}") == std::string_view::npos;
  ParseSession* s = ParseSession::current();
  if (plain && s && s->covers(after_open)) {
    size_t close = s->find_brace_close(after_open);
    return close == std::string_view::npos ? close : close - skipped;
  }
  size_t depth = 1;
  for (size_t i = 0; i < from.size(); ++i) {
    if (from[i] == '{') ++depth;
    if (from[i] == '}' && --depth == 0) return i + 1;
  }
  note_end_seen(from);
  return std::string_view::npos;
}

ParseResult<ast::Nodes> parse_else_part(std::string_view rest,
                                        ParseResult<ast::Nodes> (*block)(std::string_view),
                                        NodeResult (*nested_if)(std::string_view)) {
  ast::Nodes else_;
  std::string_view e = ws(rest);
  if (!eat_word(e, "else")) return success(rest, std::move(else_));
  e = ws(e);
  auto body = block(e);
  if (body.ok()) return body;
  if (!body.failure().recoverable()) return body.failure();
  auto nested = nested_if(e);
  if (nested.ok()) {
    else_.push_back(std::move(nested).value());
    return success(nested.rest(), std::move(else_));
  }
  if (!nested.failure().recoverable()) return nested.failure();
  return success(rest, std::move(else_));
}

}  // namespace kivo::frontend::parser::kit

namespace kivo::frontend::parser::expr {

using namespace kit;

namespace {

// The results below are each one object returned on every path, so that
// a tree is built where the caller keeps it rather than moved level by
// level.

// expr_no_if, remembering a failure: the next alternative of an enclosing
// rule often asks for the same expression at the same place. Every failure
// is kept, not only those that end past the start: a choice reports its
// last alternative's error, at the start, however much an earlier
// alternative read.
NodeResult remembered_expr_no_if(std::string_view input, ParseSession& session) {
  NodeResult r = parse_expr_no_if(input);
  if (!r.ok()) session.remember_failure(MemoRule::Expr, input, r.failure());
  return r;
}

NodeResult if_or_expr_no_if(std::string_view input, ParseSession& session) {
  NodeResult r = parse_if(input);
  // Read again without its `if`, refused text would only fail later.
  if (!r.ok() && r.failure().kind != ErrorKind::Refused) {
    r = parse_expr_no_if(input);
    if (!r.ok()) session.remember_failure(MemoRule::Expr, input, r.failure());
  }
  return r;
}

// `-1u8`, `-129i8`, `-1 as u64`: a negated literal whose type, the one its
// suffix or its first cast names, has no such value. `value` is the
// negated number.
std::optional<ParseFailure> negated_literal_out_of_range(std::string_view written, __int128 value,
                                                         std::string_view type) {
  const std::optional<support::IntegerRange> range = support::integer_range(type);
  if (!range || support::fits(*range, value)) return std::nullopt;
  return refuse(written, "E2002", support::literal_out_of_range(value, *range));
}

// `(128i8)`: a suffixed literal alone in parentheses, which a `-` before
// them negates as it would the literal itself (`-(128i8)` is `-128i8`).
bool suffixed_literal_in_parentheses(std::string_view written, const AstNode& operand) {
  std::string_view s = written;
  if (!eat(s, "(")) return false;
  s = ws(s);
  size_t end = 0;
  while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) ++end;
  const std::string_view token = s.substr(0, end);
  const auto* cast = operand.get_if<ast::Cast>();
  if (token.empty() || !std::isdigit(static_cast<unsigned char>(token[0])) || !cast || !token.ends_with(cast->ty)) {
    return false;
  }
  std::string_view after = ws(s.substr(end));
  return eat(after, ")");
}


// How many `as` casts follow a parenthesised group that opens `written`
// within the operand's text: `(x) as u8` has one, `(x as u8)` none, and
// `(x).abs() as u8` one, for the group closes before them. Text and
// character literals are skipped; a group never closed counts none.
size_t casts_after_group(std::string_view written) {
  size_t depth = 0;
  size_t k = 0;
  for (; k < written.size(); ++k) {
    const char c = written[k];
    if (c == '"') {
      for (++k; k < written.size() && written[k] != '"'; ++k) {
        if (written[k] == '\\') ++k;
      }
    } else if (c == '\'' && k + 2 < written.size() && (written[k + 2] == '\'' || written[k + 1] == '\\')) {
      for (++k; k < written.size() && written[k] != '\''; ++k) {
        if (written[k] == '\\') ++k;
      }
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth > 0 && --depth == 0 && k > 0) break;
    }
  }
  size_t casts = 0;
  depth = 0;
  for (++k; k < written.size(); ++k) {
    const char c = written[k];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    const bool word_start = k > 0 && !(std::isalnum(static_cast<unsigned char>(written[k - 1])) || written[k - 1] == '_');
    const bool word_end = k + 2 >= written.size() || !(std::isalnum(static_cast<unsigned char>(written[k + 2])) || written[k + 2] == '_');
    if (depth == 0 && word_start && word_end && written.substr(k, 2) == "as") ++casts;
  }
  return casts;
}

}  // namespace

NodeResult parse_expr(std::string_view input) {
  SessionScope scope(input);
  count_rule_entry();
  ParseSession& session = scope.session();
  if (const MemoEntry* known = session.lookup(MemoRule::Expr, input); known && !known->ok) return known->failure;
  if (auto kept = session.take(MemoRule::Expr, input)) return std::move(*kept);
  // Without the word `if` here the if rule fails at once, at the first
  // token; that failure is reported as the rule would report it.
  if (std::string_view s = ws(input); !at_word(s, "if")) {
    note_failure_at(s);
    if (s.empty()) note_end_seen(s);
    return remembered_expr_no_if(input, session);
  }
  return if_or_expr_no_if(input, session);
}

NodeResult parse_full_expr(std::string_view input) { return parse_expr(input); }

namespace {

// The chain of text that holds no "||" to split at.
NodeResult unsplit_chain(std::string_view input, bool split_at_end) {
  NodeResult whole = parse_logical_or(input);
  // Text running on past a "||" right at the end would take this very
  // reading as its left part, and split unless the reading stops early.
  if (split_at_end && (whole.ok() ? support::trim_white_space(whole.rest()).empty()
                                  : !whole.failure().recoverable())) {
    note_end_seen(input);
  }
  return whole;
}

}  // namespace

// The `||` split: the first "||" outside parentheses (counted from here,
// through brackets, braces and strings alike) divides the text; the part
// before it is parsed on its own and must leave nothing but whitespace, or
// the split is abandoned. This puts a leading operand alone on the left,
// ||(a, ||(||(b, c), d)). A left part that is a closure is no operand:
// its body takes the "||", so the split is abandoned.
//
// An abandoned split reads the whole text as one chain instead. When the
// reading of the part before the "||" never met its end, the whole text
// starts with the same bytes and reads the same way up to where that
// reading stopped, so its outcome (a success ending early, or an ordinary
// failure) is the chain's outcome and is kept rather than read again. One
// that met the end, as `Point { x: a || b }` does when its struct literal
// runs into the cut, is read again.
NodeResult parse_expr_no_if(std::string_view input) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  count_rule_entry();
  bool split_at_end = false;
  size_t at = session.find_split(input, &split_at_end);
  if (at == std::string_view::npos) return unsplit_chain(input, split_at_end);

  std::string_view left_text = input.substr(0, at);
  // `move || body` is a closure without parameters, not an `||`.
  if (support::trim_white_space(left_text) == "move") return parse_logical_or(input);
  // A left part already read (as a nested expression ending at the same
  // "||") is decided without reading it again.
  bool abandon = false;
  if (const MemoEntry* known = session.lookup(MemoRule::LogicalOr, left_text)) {
    if (!known->ok) {
      abandon = true;
    } else {
      size_t end = session.end_of(left_text);
      abandon = !support::trim_white_space(session.source().substr(known->rest, end - known->rest)).empty();
    }
  }
  if (!abandon) {
    std::optional<EndSeenScope> seen(std::in_place);
    auto left = parse_logical_or(left_text);
    bool cut_seen = seen->saw(left_text.data() + left_text.size());
    seen.reset();
    // A closure's body runs on past the "||": `|c| c == 'a' || c == 'b'`
    // is one closure, whose body is the whole `||`.
    const bool closure_body = left.ok() && left.value().is<ast::Closure>();
    if (left.ok() && !closure_body && support::trim_white_space(left.rest()).empty()) {
      auto right = parse_logical_or(ws(input.substr(at + 2)));
      if (!right.ok()) return right.failure();
      AstNode node = ast::BinaryOp{"||", std::move(left).value(), std::move(right.value())};
      return success(right.rest(), std::move(node));
    }
    if (!cut_seen && !closure_body && !session.rereads_split_left()) {
      if (left.ok()) {
        left.advance_rest(input.substr(size_t(left.rest().data() - input.data())));
        return left;
      }
      if (left.failure().recoverable()) return widen_to(left.failure(), input);
    }
  }
  return parse_logical_or(input);
}

NodeResult parse_condition(std::string_view input) { return parse_expr_no_if(input); }


namespace {

using OperandRule = NodeResult (*)(std::string_view);

struct Level {
  OperandRule operand;
  std::vector<std::string_view> ops;
  // The operator is not taken when this says so (e.g. "|" of "||").
  bool (*refuse)(std::string_view at, std::string_view op);
  bool or_level;
  MemoRule tail;  // failed tails of this level's chains
  // A chain of this level may stand unparenthesised beside an operator that
  // Rust binds more tightly than this level's (`rust_rank`): its place is
  // noted for the level that checks it.
  bool notes_chains = false;
  // An operand of this level may be such a chain: each one is checked.
  bool checks_operands = false;
};

// How tightly Rust binds the operators whose order here differs from
// Rust's (higher binds tighter); 0 for every other operator. A parent
// operator that outranks its unparenthesised child here is one Rust reads
// the other way round: `1 << k - 1` is `(1 << k) - 1` here, `1 << (k - 1)`
// there.
int rust_rank(std::string_view op) {
  static constexpr std::pair<std::string_view, int> kRanks[] = {
      {"|", 1}, {"^", 2}, {"&", 3}, {"<<", 4}, {">>", 4}, {"+", 5}, {"-", 5}, {"*", 6}, {"/", 6}, {"%", 6}};
  for (const auto& [text, rank] : kRanks) {
    if (text == op) return rank;
  }
  return 0;
}

std::string_view text_between(const char* from, const char* to) {
  return support::trim_white_space(std::string_view(from, size_t(to - from)));
}

// The operand `child` of the operator `op` spanning [start, end), when it is
// a chain written without parentheses whose operator Rust binds more
// loosely than `op`.
const ParseSession::Chain* loosely_bound_chain(const ParseSession& session, std::string_view op,
                                               const AstNode& child, const char* start, const char* end) {
  const auto* inner = child.get_if<ast::BinaryOp>();
  if (inner == nullptr) return nullptr;
  const int rank = rust_rank(inner->op);
  if (rank == 0 || rank >= rust_rank(op)) return nullptr;
  return session.chain(start, end);
}

// Stops the parse at `where`, the start of `left op right`, one of whose
// operands is the chain `child` that Rust would regroup with the other.
ParseFailure refuse_mixed_grouping(std::string_view where, std::string_view op,
                                   std::pair<const char*, const char*> left, std::pair<const char*, const char*> right,
                                   const ParseSession::Chain& child, bool child_is_left) {
  const std::string_view l = text_between(left.first, left.second);
  const std::string_view r = text_between(right.first, right.second);
  std::string here;
  std::string rust;
  if (child_is_left) {
    here = fmt::format("({}) {} {}", l, op, r);
    rust = fmt::format("{} ({} {} {})", text_between(left.first, child.last_start),
                       text_between(child.last_start, left.second), op, r);
  } else {
    here = fmt::format("{} {} ({})", l, op, r);
    rust = fmt::format("({} {} {}) {}", l, op, text_between(right.first, child.first_end),
                       text_between(child.first_end, right.second));
  }
  return refuse(where, "E1001",
                fmt::format("`{} {} {}` groups as `{}` here but as `{}` in Rust: add parentheses", l, op, r, here, rust));
}

bool never(std::string_view, std::string_view) { return false; }
bool doubled_bar(std::string_view at, std::string_view) { return starts_with(at, "||"); }
bool doubled_amp(std::string_view at, std::string_view) {
  return starts_with(at, "&&") || at_word(at, "&mut");
}

// The bytes a binary operator of any level starts with.
constexpr std::array<bool, 256> kOperatorStart = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("|&^=!<>+-*/%")) table[c] = true;
  return table;
}();

std::string_view match_op(std::string_view at, const Level& level) {
  // Most operands are followed by no operator of this level: decide that
  // on the first byte.
  if (at.empty() || !kOperatorStart[static_cast<unsigned char>(at[0])]) return {};
  bool possible = false;
  for (std::string_view op : level.ops) possible |= op[0] == at[0];
  if (!possible) return {};
  for (std::string_view op : level.ops) {
    // Operators are one to three bytes: compare them in place.
    if (at.size() < op.size() || at[0] != op[0]) continue;
    size_t i = 1;
    while (i < op.size() && at[i] == op[i]) ++i;
    if (i == op.size() && !level.refuse(at, op)) return op;
  }
  return {};
}

// How a chain goes on from the end of one of its operands depends only on
// the text from there: a later operator whose operand fails fails the whole
// chain, whatever came before. So a failed tail is remembered at every
// operand end it passed, and a chain started further left (an operand that
// ended early, such as a closure whose `return` found no value) stops
// there instead of reading the tail again. With the failure goes the count
// of operands the tail read, so the operand cap trips exactly as before.
NodeResult binary_level(std::string_view input, const Level& level) {
  count_rule_entry();
  // `result` is the one object every path returns: an operand that stands
  // alone, as most do at most levels, passes up the chain without a move.
  NodeResult result = level.operand(input);
  if (!result.ok()) return result;
  std::string_view rest = result.rest();
  auto next_op = [&](std::string_view& at) {
    at = rest;
    std::string_view op = match_op(at, level);
    if (op.empty()) {
      at = ws(rest);
      op = match_op(at, level);
    }
    return op;
  };
  std::string_view at;
  std::string_view op = next_op(at);
  if (op.empty()) return result;
  ParseSession* session = ParseSession::current();
  AstNode node = std::move(result).value();
  size_t operands = 1;
  const char* first_end = rest.data();
  const char* last_start = input.data();
  std::vector<std::pair<std::string_view, size_t>> passed;  // operand ends, operands up to there
  auto fail = [&](const ParseFailure& f, size_t tail_operands) {
    if (session && f.recoverable()) {
      for (auto [end, count] : passed) session->remember_failure(level.tail, end, f, operands - count + tail_operands);
    }
    result = NodeResult(f);
  };
  for (;; op = next_op(at)) {
    if (op.empty()) {
      if (level.notes_chains && session) session->note_chain(input.data(), {rest.data(), first_end, last_start});
      result = NodeResult(rest, std::move(node));
      return result;
    }
    if (const MemoEntry* known = session ? session->lookup(level.tail, rest) : nullptr;
        known && !known->ok && operands + known->operands <= kMaxChainOperands) {
      fail(known->failure, known->operands);
      return result;
    }
    passed.emplace_back(rest, operands);
    const std::string_view operand_text = ws(at.substr(op.size()));
    auto next = level.operand(operand_text);
    if (!next.ok()) {
      fail(level.or_level && next.failure().recoverable() ? error(rest, ErrorKind::Fail) : next.failure(), 0);
      return result;
    }
    if (level.checks_operands && session) {
      const std::pair<const char*, const char*> left{input.data(), rest.data()};
      const std::pair<const char*, const char*> right{operand_text.data(), next.rest().data()};
      const auto* child = operands == 1 ? loosely_bound_chain(*session, op, node, left.first, left.second) : nullptr;
      const bool child_is_left = child != nullptr;
      if (!child) child = loosely_bound_chain(*session, op, next.value(), right.first, right.second);
      if (child) {
        result = NodeResult(refuse_mixed_grouping(ws(input), op, left, right, *child, child_is_left));
        return result;
      }
    }
    last_start = operand_text.data();
    if (++operands > kMaxChainOperands) {
      result = NodeResult(trip_too_deep(at));
      return result;
    }
    node = ast::BinaryOp{std::string(op), std::move(node), std::move(next.value())};
    rest = next.rest();
  }
}

NodeResult logical_or_chain(std::string_view input, ParseSession& session, bool cut) {
  static const Level level{parse_logical_and, {"||"}, never, true, MemoRule::OrTail};
  NodeResult r = binary_level(input, level);
  if (cut) {
    if (r.ok()) {
      session.remember_success(MemoRule::LogicalOr, input, r.rest());
    } else {
      session.remember_failure(MemoRule::LogicalOr, input, r.failure());
    }
  }
  return r;
}

}  // namespace

NodeResult parse_logical_or(std::string_view input) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  // Text cut before a "||" may come back as the left part of a split.
  bool cut = session.end_of(input) != session.source().size();
  if (cut) {
    if (const MemoEntry* known = session.lookup(MemoRule::LogicalOr, input); known && !known->ok) {
      return known->failure;
    }
  }
  return logical_or_chain(input, session, cut);
}

NodeResult parse_logical_and(std::string_view input) {
  static const Level level{parse_comparison, {"&&"}, never, false, MemoRule::AndTail};
  return binary_level(input, level);
}

NodeResult parse_comparison(std::string_view input) {
  static const Level level{parse_range, {"!=", "==", "<=", ">=", "<", ">"}, never, false, MemoRule::ComparisonTail};
  return binary_level(input, level);
}

NodeResult parse_additive(std::string_view input) {
  static const Level level{parse_bitwise_or, {"+", "-"}, never, false, MemoRule::AdditiveTail, false, true};
  return binary_level(input, level);
}

NodeResult parse_bitwise_or(std::string_view input) {
  static const Level level{parse_bitwise_xor, {"|"}, doubled_bar, false, MemoRule::BitOrTail, true, false};
  return binary_level(input, level);
}

NodeResult parse_bitwise_xor(std::string_view input) {
  static const Level level{parse_bitwise_and, {"^"}, never, false, MemoRule::XorTail, true, false};
  return binary_level(input, level);
}

NodeResult parse_bitwise_and(std::string_view input) {
  static const Level level{parse_multiplicative, {"&"}, doubled_amp, false, MemoRule::BitAndTail, true, false};
  return binary_level(input, level);
}

NodeResult parse_multiplicative(std::string_view input) {
  static const Level level{parse_shift, {"%", "*", "/"}, never, false, MemoRule::MultiplicativeTail, false, true};
  return binary_level(input, level);
}

NodeResult parse_shift(std::string_view input) {
  static const Level level{parse_unary, {"<<", ">>"}, never, false, MemoRule::ShiftTail, true, false};
  return binary_level(input, level);
}

namespace {

// A range open at its start: `..`, `..n`, `..=n` (`v.drain(..)`).
std::optional<NodeResult> parse_open_start_range(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "..")) return std::nullopt;
  const bool inclusive = eat(s, "=");
  // `..` alone: closed by what follows it, as `v[2..]` is.
  if (std::string_view next = ws(s);
      !inclusive && (starts_with(next, ")") || starts_with(next, "]") || starts_with(next, ",") ||
                     starts_with(next, ";") || starts_with(next, "}"))) {
    return NodeResult(next, AstNode(ast::Range{AstNode(ast::Ignore{}), AstNode(ast::Ignore{}), false}));
  }
  auto end = parse_additive(ws(s));
  if (!end.ok()) return end;
  std::string_view rest = end.rest();
  return NodeResult(rest, AstNode(ast::Range{AstNode(ast::Ignore{}), std::move(end).value(), inclusive}));
}

}  // namespace

// range = additive [(".." | "..=") [additive]] | (".." | "..=") [additive]
NodeResult parse_range(std::string_view input) {
  count_rule_entry();
  if (auto open = parse_open_start_range(input)) return std::move(*open);
  NodeResult start = parse_additive(input);  // returned on every path, as in binary_level
  if (!start.ok()) return start;
  std::string_view rest = start.rest();
  std::string_view after;
  bool inclusive = false;
  for (auto [op, incl] : {std::pair{std::string_view("..="), true}, std::pair{std::string_view(".."), false}}) {
    if (starts_with(rest, op)) {
      after = rest.substr(op.size());
    } else if (std::string_view skipped = ws(rest); starts_with(skipped, op)) {
      after = skipped.substr(op.size());
    } else {
      continue;
    }
    inclusive = incl;
    break;
  }
  if (after.data() == nullptr) return start;
  // `v[2..]`, `(1..)`, `for i in 0.. {`: a range open at its end.
  if (std::string_view next = ws(after);
      !inclusive && (starts_with(next, "]") || starts_with(next, ")") || starts_with(next, "{") ||
                     starts_with(next, ",") || starts_with(next, ";"))) {
    AstNode node = ast::Range{std::move(start).value(), AstNode(ast::Ignore{}), false};
    start = NodeResult(ws(after), std::move(node));
    return start;
  }
  auto end = parse_additive(ws(after));
  if (!end.ok()) {
    start = std::move(end);
    return start;
  }
  AstNode node = ast::Range{std::move(start).value(), std::move(end.value()), inclusive};
  start = NodeResult(end.rest(), std::move(node));
  return start;
}

namespace {

// The operand of no prefix operator: a postfix expression and its blanks.
NodeResult unary_operand(std::string_view input, ParseSession& session) {
  NodeResult r = parse_postfix(ws(input));
  if (r.ok()) r.advance_rest(ws(r.rest()));
  if (session.speculating > 0) {
    if (r.ok()) {
      session.remember_success(MemoRule::Unary, input, r.rest());
    } else {
      session.remember_failure(MemoRule::Unary, input, r.failure());
    }
  }
  return r;
}

}  // namespace

NodeResult parse_unary(std::string_view input) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  count_rule_entry();
  // An assignment target left here for the expression statement; taken
  // before the prefix operators too, or an operand holding closures that
  // hold prefixed operands would be read twice per level.
  if (auto kept = session.take(MemoRule::Unary, input)) return std::move(*kept);
  std::string_view op;
  if (starts_with(input, "!") && !starts_with(input, "!=")) {
    op = "!";
  } else if (at_word(input, "&mut")) {
    op = "&mut";
  } else {
    for (std::string_view candidate : {"&", "-", "*"}) {
      if (starts_with(input, candidate)) {
        op = candidate;
        break;
      }
    }
  }
  if (!op.empty()) {
    DepthGuard guard(input);
    if (!guard) return guard.failure();
    const std::string_view operand_text = ws(input.substr(op.size()));
    auto operand = parse_unary(operand_text);
    if (!operand.ok()) return operand;
    // `as` binds looser than a prefix operator: `*n as f64` is `(*n) as f64`.
    // The operand's postfix rule has taken the casts; they move outside,
    // save those written inside a parenthesised operand: `-(x as u8)`
    // keeps its cast, `-(x) as u8` is `(-(x)) as u8`.
    std::vector<std::string> casts;
    AstNode inner = std::move(operand.value());
    // A character or byte literal is itself read as a cast of its number
    // (`'b'` is `98 as char`); that one stays with it: `&'b'` borrows a char.
    const bool quoted = starts_with(operand_text, "'") || starts_with(operand_text, "b'");
    const bool digits = !operand_text.empty() && operand_text[0] >= '0' && operand_text[0] <= '9';
    const bool suffixed_alone = op == "-" && suffixed_literal_in_parentheses(operand_text, inner);
    // The operand's text is scanned only when a cast tops it: most
    // parenthesised operands (`-(a + b)`, `!(x && y)`) have none.
    size_t outside = SIZE_MAX;
    if (starts_with(operand_text, "(") && !suffixed_alone && inner.is<ast::Cast>()) {
      outside = casts_after_group(operand_text.substr(0, operand_text.size() - operand.rest().size()));
    }
    for (; outside > 0; --outside) {
      auto* cast = inner.get_if<ast::Cast>();
      if (cast == nullptr || (quoted && cast->expr->is<ast::Lit>())) break;
      casts.push_back(cast->ty);
      AstNode next = std::move(*cast->expr);
      inner = std::move(next);
    }
    const auto* literal = inner.get_if<ast::Lit>();
    if (op == "-" && literal != nullptr && (digits || suffixed_alone) && !casts.empty()) {
      // A literal past i64::MAX reads as a u64 (parse_lit); negated, only
      // i64::MIN's magnitude still names a number, and that number is an i64.
      const bool wide = literal->value < 0 && casts.back() == "u64";
      if (wide && literal->value != std::numeric_limits<std::int64_t>::min()) {
        return error(operand_text, ErrorKind::Digit);
      }
      if (wide) casts.pop_back();
      // The negated number is one literal, of the type the innermost cast
      // (its suffix, or the `as` after it) names: `-128i8` and `-128 as i8`
      // are i8's least value, `-1 as u64` is no u64.
      const __int128 negated = wide ? static_cast<__int128>(literal->value) : -static_cast<__int128>(literal->value);
      if (!casts.empty()) {
        if (auto refused = negated_literal_out_of_range(operand_text, negated, casts.back())) return *refused;
      }
      if (wide) {
        AstNode node = ast::Lit{literal->value};
        for (auto it = casts.rbegin(); it != casts.rend(); ++it) node = ast::Cast{std::move(node), *it};
        return success(ws(operand.rest()), std::move(node));
      }
    }
    AstNode node = ast::UnaryOp{std::string(op), std::move(inner)};
    for (auto it = casts.rbegin(); it != casts.rend(); ++it) node = ast::Cast{std::move(node), *it};
    return success(ws(operand.rest()), std::move(node));
  }
  return unary_operand(input, session);
}

}  // namespace kivo::frontend::parser::expr
