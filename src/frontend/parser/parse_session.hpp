// Everything one parse keeps besides the rules' own arguments, in one
// object installed for the duration of the parse: the nesting depth and its
// limit, indexes built once over the source text, a memo of rule outcomes
// (so that no rule rescans the rest of the file and no alternative re-parses
// the same text over and over) and a count of rule entries. Rules stay
// functions of their input view; the session only answers questions those
// views could answer by scanning, faster, and stops runaway nesting.
//
// `parse_kivo` installs a session for the whole file. Every public rule
// entry opens one (via `SessionScope`) when none covers its input, and a
// nesting guard opens a text-less one when no session is installed, so
// rules called on their own, as the tests do, get the same indexes, memo
// and nesting limit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser {

// Nesting allowed per parse: brackets, blocks, prefix operators, `else if`
// links, nested items and types.
inline constexpr size_t kMaxNesting = 1000;
// Nesting allowed to toolkit rules (types, generic parameters) called
// outside any session.
inline constexpr size_t kDefaultMaxNesting = 256;
// Operands allowed in one flat chain of binary operators. The chain itself
// is a loop, but the tree it builds is as deep as the chain is long, and
// later stages walk trees recursively.
inline constexpr size_t kMaxChainOperands = 100000;

// Rules whose outcomes the memo keeps.
enum class MemoRule : std::uint8_t {
  LogicalOr,   // decisions, for the left part of the `||` split
  Unary,       // decisions while speculating; nodes of abandoned assignment targets
  Expr,        // failures; nodes of abandoned dictionary keys
  If,          // failures known from the if statement at the same text
  BlockBody,   // failures
  MatchExpr,   // failures
  Dict,        // failures
  TuplePattern,   // failures
  StructPattern,  // failures
  Func,        // failures
  ConstDef,    // failures
  TypeAlias,   // failures
  Stmt,        // failures
  CallArgs,    // failures of "(" args ")" after a name or an expression
  Index,       // failures of "[" expr "]" after an expression
  MacroCall,   // failures of "!" and the delimited arguments after a name
  // Failed tails of binary operator chains, one rule per level, each kept
  // at the operand ends the chain passed (with the operands it read).
  OrTail, AndTail, ComparisonTail, AdditiveTail, BitOrTail, XorTail, BitAndTail,
  MultiplicativeTail, ShiftTail,
};

inline constexpr size_t kMemoRules = size_t(MemoRule::ShiftTail) + 1;

struct MemoEntry {
  bool ok = false;
  size_t rest = 0;  // offset of the rest after a success
  ParseFailure failure;
  size_t operands = 0;  // a failed chain tail: the operands it read before failing
  std::unique_ptr<ast::AstNode> node;  // a deposited result, handed out once
  bool saw_end = false;  // reading the outcome met the end of its text
};

// The nesting count of a parse. A session over more text inside a running
// parse shares the count of the session it is nested in.
struct Nesting {
  size_t depth = 0;
  size_t max_depth = kMaxNesting;
  bool too_deep = false;  // sticky until the session that owns the count ends
  // The first place where the limit tripped, for the failure that
  // `parse_kivo` returns.
  std::optional<std::string_view> too_deep_at;
  // The furthest place in the parsed text where a rule failed: where a parse
  // that stops early met the text it could not read.
  const char* furthest_failure = nullptr;
  // The first expression whose operators Rust would group otherwise; sticky
  // like `too_deep`, so a rule that swallows the refusal cannot hide it.
  std::optional<std::string_view> mixed_grouping_at;
};

class ParseSession {
 public:
  // A session for one parse of `source`, with a fresh nesting count.
  explicit ParseSession(std::string_view source, size_t max_depth = kMaxNesting);
  // A session over `source` inside the running parse `outer`, sharing its
  // nesting count.
  ParseSession(std::string_view source, ParseSession& outer);
  // A session that covers no text: a nesting count only.
  explicit ParseSession(size_t max_depth);
  // Reinstalls the session that was current before, and adds this
  // session's rule entries to the process-wide count.
  ~ParseSession();
  ParseSession(const ParseSession&) = delete;
  ParseSession& operator=(const ParseSession&) = delete;

  // The session of the parse running on this thread, if any.
  static ParseSession* current();
  bool covers(std::string_view view) const;
  std::string_view source() const { return source_; }
  size_t offset_of(std::string_view view) const { return size_t(view.data() - source_.data()); }
  size_t end_of(std::string_view view) const { return offset_of(view) + view.size(); }

  Nesting& nesting() { return *nesting_; }

  // Offset, within `view`, of the first "||" outside parentheses counted
  // from the start of `view` (")" at depth zero is ignored), or npos. With
  // `split_at_end`, a "||" of the source that starts right where `view`
  // ends is reported there instead of as a seen end (see note_end_seen).
  size_t find_split(std::string_view view, bool* split_at_end = nullptr) const;
  // For `view` starting right after a "{": the offset within `view` just past
  // the "}" that brings the brace depth back to zero, or npos when the
  // braces do not balance within `view`.
  size_t find_brace_close(std::string_view view) const;

  // For `view` starting right after a "<": the offset within `view` of the
  // ">" that brings the angle depth back to zero, or npos.
  size_t find_angle_close(std::string_view view) const;

  // The test switch `set_reread_split_left`, as it was when the session began.
  bool rereads_split_left() const { return reread_split_left_; }

  // ---- memo ----
  const MemoEntry* lookup(MemoRule rule, std::string_view input) const;
  void remember_failure(MemoRule rule, std::string_view input, const ParseFailure& failure,
                        size_t operands = 0);
  void remember_success(MemoRule rule, std::string_view input, std::string_view rest);
  // Keeps a result that its caller is about to drop, for the alternative
  // that will ask for the same rule at the same text next.
  void deposit(MemoRule rule, std::string_view input, std::string_view rest, ast::AstNode node);
  // A deposited result, moved out (the entry keeps only the decision).
  std::optional<ParseResult<ast::AstNode>> take(MemoRule rule, std::string_view input);

  // Forgets every remembered outcome: the caller is past all the text they
  // describe (the source-file loop calls it after each item).
  void forget();

  // ---- chains of one binary level, for the grouping check (expr.cpp) ----
  // A chain built by a level's loop, keyed by the text it starts at: where
  // it ends, where its first operand ends and where its last one starts. An
  // operand that is such a chain was written without parentheses.
  struct Chain {
    const char* end;
    const char* first_end;
    const char* last_start;
  };
  void note_chain(const char* start, const Chain& chain) { chains_.emplace(start, chain); }
  const Chain* chain(const char* start, const char* end) const;

  // Speculation: while above zero, decisions of `Unary` are remembered.
  int speculating = 0;

  // Rule entries of this session (a deterministic measure of work).
  std::uint64_t rule_entries = 0;

 private:
  struct Key {
    MemoRule rule;
    size_t pos;
    size_t end;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept {
      // splitmix64 finalizer over the three parts.
      std::uint64_t x = (std::uint64_t(k.pos) << 8) ^ (std::uint64_t(k.end) * 0x9E3779B97F4A7C15ull) ^ std::uint64_t(k.rule);
      x ^= x >> 30;
      x *= 0xBF58476D1CE4E5B9ull;
      x ^= x >> 27;
      x *= 0x94D049BB133111EBull;
      return size_t(x ^ (x >> 31));
    }
  };
  Key key(MemoRule rule, std::string_view input) const {
    return {rule, offset_of(input), end_of(input)};
  }

  std::string_view source_;
  ParseSession* outer_;
  Nesting own_nesting_;
  Nesting* nesting_;             // own_nesting_, or the outer session's count
  bool literal_split_scan_;      // the test switch, as it was when the session began
  bool reread_split_left_;       // the other test switch, likewise
  // The indexes hold only the places where something happens, as offsets
  // in 32 bits, sorted; larger sources are scanned instead.
  using Offset = std::uint32_t;
  static constexpr Offset kNoOffset = ~Offset(0);
  bool indexable() const { return source_.size() < kNoOffset; }
  struct Mark {
    Offset at;
    Offset value;
  };
  // Per "(" and per start of a "||": the first depth-zero "||" of a scan
  // starting there. A scan starting anywhere else finds what one starting
  // at the next mark finds.
  std::vector<Mark> split_;
  std::vector<Mark> brace_;  // per "{": the offset of its matching "}"
  std::vector<Mark> angle_;  // per "<": the offset of its matching ">"
  // The value of the first mark at or after `at`, kNoOffset for none.
  static Offset value_from(const std::vector<Mark>& marks, size_t at);
  bool brace_built_ = false;
  bool angle_built_ = false;
  bool split_built_ = false;
  std::unordered_map<Key, MemoEntry, KeyHash> memo_;
  std::unordered_multimap<const char*, Chain> chains_;
  size_t deposits_ = 0;  // nodes deposited and not yet taken
  // Entries per rule, so rules with none skip the lookup.
  std::array<size_t, kMemoRules> entries_{};
  MemoEntry& entry(MemoRule rule, std::string_view input);

  void build_split();
  void build_brace();
  void build_angle();
};

// True when the running parse remembers a failure of `rule` at `input`.
bool failed_before(MemoRule rule, std::string_view input);

// Opens a session over `input` when no session covers it.
class SessionScope {
 public:
  explicit SessionScope(std::string_view input);
  ParseSession& session() { return *session_; }

 private:
  std::optional<ParseSession> own_;
  ParseSession* session_;
};

// One level of nesting for the rule that creates it:
//   NestingGuard guard(input);
//   if (!guard) return guard.failure();
// Past the limit the guard fails with an unrecoverable `TooDeep`, and the
// trip stays for the rest of the session, so a rule that swallows failures
// cannot walk back into the same depth.
class NestingGuard {
 public:
  explicit NestingGuard(std::string_view input);
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

  explicit operator bool() const { return !tripped_; }
  ParseFailure failure() const { return frontend::parser::failure(input_, ErrorKind::TooDeep); }

 private:
  std::optional<ParseSession> own_;  // when no session was installed
  Nesting* nesting_;
  std::string_view input_;
  bool tripped_ = false;
};

// A nesting level that also records where the limit tripped.
class DepthGuard {
 public:
  explicit DepthGuard(std::string_view input);
  explicit operator bool() const { return bool(guard_); }
  ParseFailure failure() const { return guard_.failure(); }

 private:
  NestingGuard guard_;
};

// For `after_open`, the text right after a "<", and `from`, a suffix of it
// where scanning starts at depth one: the offset in `from` of the ">" that
// brings the depth to zero, or npos. Uses the session's index when one
// covers the text, so reading type arguments never rescans the file.
size_t angle_close(std::string_view after_open, std::string_view from);

// Marks the parse as too deep from here on and gives the failure to return.
ParseFailure trip_too_deep(std::string_view at);
// True once the nesting limit has tripped in the current parse.
bool too_deep();

// Counts one rule entry (a deterministic measure of parsing work).
void count_rule_entry();
// Rule entries counted in this process so far; a session's own count joins
// in when the session ends.
std::uint64_t rule_entry_count();

// Test switch, read by each session as it begins: find the `||` split by
// scanning the text each time instead of through the index.
void set_literal_split_scan(bool on);

// Test switch, read by each session as it begins: when the text before a
// `||` is not one operand, read the whole text again even where the first
// reading never met the cut (the parse without the shortcut).
void set_reread_split_left(bool on);

// Collects the ends of text seen while it lives, apart from those seen
// before it began (which it restores, joined with its own, when it ends).
// Scopes nest; memo entries made inside one record what it has seen.
class EndSeenScope {
 public:
  EndSeenScope() : saved_(detail::end_seen) { detail::end_seen = 0; }
  ~EndSeenScope() {
    if (saved_ > detail::end_seen) detail::end_seen = saved_;
  }
  EndSeenScope(const EndSeenScope&) = delete;
  EndSeenScope& operator=(const EndSeenScope&) = delete;

  // True when a rule inside the scope met `end` (or text beyond it).
  bool saw(const char* end) const { return detail::end_seen >= reinterpret_cast<std::uintptr_t>(end); }
  // Drops what the scope has seen so far: it was only a look ahead.
  void forget() { detail::end_seen = 0; }

 private:
  std::uintptr_t saved_;
};


}  // namespace kivo::frontend::parser
