#include "frontend/parser/parse_session.hpp"

#include <algorithm>
#include <atomic>

namespace kivo::frontend::parser {

namespace {

// The one piece of thread state: which session the running parse installed.
thread_local ParseSession* current_session = nullptr;
// Process-wide, not per parse: the work count of ended sessions and the
// test switch that new sessions copy.
std::atomic<std::uint64_t> ended_rule_entries{0};
std::atomic<bool> literal_split_scan{false};
std::atomic<bool> reread_split_left{false};

constexpr size_t npos = std::string_view::npos;

// The scan the index stands for: byte by byte from the start of `view`,
// "(" deepens, ")" rises unless already at depth zero, and a "||" at depth
// zero ends the scan.
size_t scan_split(std::string_view view) {
  size_t depth = 0;
  for (size_t i = 0; i < view.size(); ++i) {
    char c = view[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == '|' && depth == 0 && i + 1 < view.size() && view[i + 1] == '|') {
      return i;
    }
  }
  return npos;
}

}  // namespace

ParseSession::ParseSession(std::string_view source, size_t max_depth)
    : source_(source),
      outer_(current_session),
      nesting_(&own_nesting_),
      literal_split_scan_(literal_split_scan.load(std::memory_order_relaxed)),
      reread_split_left_(reread_split_left.load(std::memory_order_relaxed)) {
  own_nesting_.max_depth = max_depth;
  current_session = this;
}

ParseSession::ParseSession(std::string_view source, ParseSession& outer)
    : source_(source),
      outer_(current_session),
      nesting_(outer.nesting_),
      literal_split_scan_(outer.literal_split_scan_),
      reread_split_left_(outer.reread_split_left_) {
  current_session = this;
}

ParseSession::ParseSession(size_t max_depth) : ParseSession(std::string_view(), max_depth) {}

ParseSession::~ParseSession() {
  ended_rule_entries.fetch_add(rule_entries, std::memory_order_relaxed);
  current_session = outer_;
}

ParseSession* ParseSession::current() { return current_session; }

bool ParseSession::covers(std::string_view view) const {
  return view.data() >= source_.data() && view.data() + view.size() <= source_.data() + source_.size();
}

ParseSession::Offset ParseSession::value_from(const std::vector<Mark>& marks, size_t at) {
  auto it = std::lower_bound(marks.begin(), marks.end(), at, [](const Mark& m, size_t a) { return m.at < a; });
  return it == marks.end() ? kNoOffset : it->value;
}

void ParseSession::build_split() {
  // A "(" hides everything up to its matching ")", after which the scan is
  // at depth zero again; an unmatched "(" hides the rest of the text. The
  // first pass pairs the parentheses (a "(" mark holds its ")" for now),
  // the second, from the end, turns each "(" into what the scan after its
  // ")" finds.
  const size_t n = source_.size();
  split_.clear();
  std::vector<size_t> open;
  for (size_t i = 0; i < n; ++i) {
    char c = source_[i];
    if (c == '(') {
      open.push_back(split_.size());
      split_.push_back({Offset(i), kNoOffset});
    } else if (c == ')' && !open.empty()) {
      split_[open.back()].value = Offset(i);
      open.pop_back();
    } else if (c == '|' && i + 1 < n && source_[i + 1] == '|') {
      split_.push_back({Offset(i), Offset(i)});
    }
  }
  for (size_t k = split_.size(); k-- > 0;) {
    Mark& m = split_[k];
    if (source_[m.at] != '(' || m.value == kNoOffset) continue;
    // Marks after the ")" are final already.
    m.value = value_from(split_, size_t(m.value) + 1);
  }
  split_built_ = true;
}

namespace {

// The ">" of "->" closes no angle bracket: `Box<dyn Fn(i64) -> i64>` ends
// at its last ">".
bool is_arrow_head(std::string_view text, size_t at, char close_char) {
  return close_char == '>' && at > 0 && text[at - 1] == '-';
}

// Marks for each `open` byte: the offset of the `close` byte that pairs
// with it, kNoOffset for none.
template <class Mark, class Offset>
void pair_marks(std::string_view source, char open_char, char close_char, std::vector<Mark>& marks, Offset none) {
  marks.clear();
  std::vector<size_t> open;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == open_char) {
      open.push_back(marks.size());
      marks.push_back({Offset(i), none});
    } else if (source[i] == close_char && !open.empty() && !is_arrow_head(source, i, close_char)) {
      marks[open.back()].value = Offset(i);
      open.pop_back();
    }
  }
}

}  // namespace

void ParseSession::build_brace() {
  pair_marks(source_, '{', '}', brace_, kNoOffset);
  brace_built_ = true;
}

void ParseSession::build_angle() {
  pair_marks(source_, '<', '>', angle_, kNoOffset);
  angle_built_ = true;
}

size_t ParseSession::find_angle_close(std::string_view view) const {
  size_t open_at = offset_of(view);
  if (!covers(view) || open_at == 0 || source_[open_at - 1] != '<') return npos;
  if (!indexable()) {
    size_t depth = 1;
    for (size_t i = 0; i < view.size(); ++i) {
      if (view[i] == '<') ++depth;
      else if (view[i] == '>' && !is_arrow_head(view, i, '>') && --depth == 0) return i;
    }
    note_end_seen(view);
    return npos;
  }
  auto* self = const_cast<ParseSession*>(this);
  if (!angle_built_) self->build_angle();
  size_t close = value_from(angle_, open_at - 1);
  if (close == kNoOffset || close >= end_of(view)) {
    note_end_seen(view);
    return npos;
  }
  return close - open_at;
}

size_t angle_close(std::string_view after_open, std::string_view from) {
  size_t skipped = after_open.size() - from.size();
  bool plain = after_open.substr(0, skipped).find_first_of("<>") == std::string_view::npos;
  ParseSession* s = ParseSession::current();
  if (plain && s && s->covers(after_open) && after_open.data() > s->source().data() && after_open.data()[-1] == '<') {
    size_t close = s->find_angle_close(after_open);
    return close == npos ? close : close - skipped;
  }
  size_t depth = 1;
  for (size_t i = 0; i < from.size(); ++i) {
    if (from[i] == '<') ++depth;
    else if (from[i] == '>' && !is_arrow_head(from, i, '>') && --depth == 0) return i;
  }
  note_end_seen(from);
  return npos;
}

size_t ParseSession::find_split(std::string_view view, bool* split_at_end) const {
  if (split_at_end) *split_at_end = false;
  size_t at = npos;  // in the text from `view` to the end of the source
  if (!covers(view)) {
    at = scan_split(view);
    if (at == npos) note_end_seen(view);
    return at;
  }
  if (literal_split_scan_ || !indexable()) {
    at = scan_split(source_.substr(offset_of(view)));
  } else {
    auto* self = const_cast<ParseSession*>(this);
    if (!split_built_) self->build_split();
    Offset found = value_from(split_, offset_of(view));
    if (found != kNoOffset) at = found - offset_of(view);
  }
  if (at == npos || at + 1 < view.size()) return at;
  // The "||" lies at or past the end of the view: longer text would split
  // there. Right at the end, the caller knows what that split would make
  // of this text; further on, nobody does.
  if (at == view.size() && split_at_end) {
    *split_at_end = true;
  } else {
    note_end_seen(view);
  }
  return npos;
}

size_t ParseSession::find_brace_close(std::string_view view) const {
  size_t open_at = offset_of(view);
  if (!covers(view) || open_at == 0 || source_[open_at - 1] != '{' || !indexable()) {
    size_t depth = 1;
    for (size_t i = 0; i < view.size(); ++i) {
      if (view[i] == '{') ++depth;
      if (view[i] == '}' && --depth == 0) return i + 1;
    }
    note_end_seen(view);
    return npos;
  }
  auto* self = const_cast<ParseSession*>(this);
  if (!brace_built_) self->build_brace();
  size_t close = value_from(brace_, open_at - 1);
  if (close == kNoOffset || close >= end_of(view)) {
    note_end_seen(view);
    return npos;
  }
  return close + 1 - open_at;
}

MemoEntry& ParseSession::entry(MemoRule rule, std::string_view input) {
  auto [it, inserted] = memo_.try_emplace(key(rule, input));
  if (inserted) ++entries_[size_t(rule)];
  // Everything the outcome being kept rests on was read after the innermost
  // end-seen scope began (see EndSeenScope), so the count is complete.
  it->second.saw_end = detail::end_seen >= reinterpret_cast<std::uintptr_t>(input.data() + input.size());
  return it->second;
}

const MemoEntry* ParseSession::lookup(MemoRule rule, std::string_view input) const {
  if (entries_[size_t(rule)] == 0 || !covers(input)) return nullptr;
  auto it = memo_.find(key(rule, input));
  if (it == memo_.end()) return nullptr;
  // An outcome taken from the memo meets the same end the reading met.
  if (it->second.saw_end) note_end_seen(input);
  return &it->second;
}

void ParseSession::remember_failure(MemoRule rule, std::string_view input, const ParseFailure& failure,
                                     size_t operands) {
  if (!covers(input)) return;
  MemoEntry& e = entry(rule, input);
  e.ok = false;
  e.failure = failure;
  e.operands = operands;
  if (e.node) --deposits_;
  e.node.reset();
}

void ParseSession::remember_success(MemoRule rule, std::string_view input, std::string_view rest) {
  if (!covers(input)) return;
  MemoEntry& e = entry(rule, input);
  e.ok = true;
  e.rest = offset_of(rest);
}

void ParseSession::deposit(MemoRule rule, std::string_view input, std::string_view rest, ast::AstNode node) {
  if (!covers(input)) return;
  MemoEntry& e = entry(rule, input);
  e.ok = true;
  e.rest = offset_of(rest);
  if (!e.node) ++deposits_;
  e.node = std::make_unique<ast::AstNode>(std::move(node));
}

std::optional<ParseResult<ast::AstNode>> ParseSession::take(MemoRule rule, std::string_view input) {
  if (deposits_ == 0 || entries_[size_t(rule)] == 0 || !covers(input)) return std::nullopt;
  auto it = memo_.find(key(rule, input));
  if (it == memo_.end() || !it->second.node) return std::nullopt;
  if (it->second.saw_end) note_end_seen(input);
  --deposits_;
  ast::AstNode node = std::move(*it->second.node);
  std::string_view rest = source_.substr(it->second.rest, end_of(input) - it->second.rest);
  memo_.erase(it);
  --entries_[size_t(rule)];
  return ParseResult<ast::AstNode>(rest, std::move(node));
}

const ParseSession::Chain* ParseSession::chain(const char* start, const char* end) const {
  auto [first, last] = chains_.equal_range(start);
  for (auto it = first; it != last; ++it) {
    if (it->second.end == end) return &it->second;
  }
  return nullptr;
}

void ParseSession::forget() {
  chains_.clear();
  if (memo_.empty()) return;
  memo_.clear();
  entries_.fill(0);
  deposits_ = 0;
}

bool failed_before(MemoRule rule, std::string_view input) {
  ParseSession* s = ParseSession::current();
  const MemoEntry* known = s ? s->lookup(rule, input) : nullptr;
  return known && !known->ok;
}

SessionScope::SessionScope(std::string_view input) {
  ParseSession* s = ParseSession::current();
  if (s && s->covers(input)) {
    session_ = s;
  } else {
    // Inside a parse (a session with text) the new text shares the parse's
    // nesting count; a text-less session only counts the nesting of
    // toolkit rules, and these rules start their own count as a parse does.
    if (s && s->source().data()) {
      own_.emplace(input, *s);
    } else {
      own_.emplace(input);
    }
    session_ = &*own_;
  }
}

NestingGuard::NestingGuard(std::string_view input) : input_(input) {
  ParseSession* s = ParseSession::current();
  if (!s) s = &own_.emplace(kDefaultMaxNesting);
  nesting_ = &s->nesting();
  ++nesting_->depth;
  if (nesting_->depth > nesting_->max_depth) nesting_->too_deep = true;
  tripped_ = nesting_->too_deep;
}

NestingGuard::~NestingGuard() { --nesting_->depth; }

DepthGuard::DepthGuard(std::string_view input) : guard_(input) {
  if (!guard_) {
    Nesting& n = ParseSession::current()->nesting();
    if (!n.too_deep_at) n.too_deep_at = input;
  }
}

void note_failure_at(std::string_view at) {
  ParseSession* s = current_session;
  if (s == nullptr || !s->covers(at)) return;
  const char*& furthest = s->nesting().furthest_failure;
  if (furthest == nullptr || at.data() > furthest) furthest = at.data();
}

ParseFailure trip_too_deep(std::string_view at) {
  if (ParseSession* s = ParseSession::current()) {
    Nesting& n = s->nesting();
    n.too_deep = true;
    if (!n.too_deep_at) n.too_deep_at = at;
  }
  return failure(at, ErrorKind::TooDeep);
}

bool too_deep() {
  ParseSession* s = ParseSession::current();
  return s && s->nesting().too_deep;
}

void count_rule_entry() {
  if (ParseSession* s = current_session) {
    ++s->rule_entries;
  } else {
    ended_rule_entries.fetch_add(1, std::memory_order_relaxed);
  }
}

std::uint64_t rule_entry_count() { return ended_rule_entries.load(std::memory_order_relaxed); }

void set_literal_split_scan(bool on) { literal_split_scan.store(on, std::memory_order_relaxed); }

void set_reread_split_left(bool on) { reread_split_left.store(on, std::memory_order_relaxed); }

}  // namespace kivo::frontend::parser
