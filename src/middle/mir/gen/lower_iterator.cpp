// Where iterator chains enter lowering: a call ending a chain
// (`xs.iter().map(f).sum()`), a `for` over a chain, an iterator kept in a
// variable or returned, and the reading of a chain's syntax. A chain
// `xs.iter().map(f).filter(g).sum()` is one loop over `xs`: each element goes
// through the adapters in order (`map` replaces it, `filter` skips it, `take`
// ends the walk, …), and the method at the end decides what the loop builds
// (`collect` a vector, `sum` a number, `find` an option, …). A chain that ends
// in an adapter is collected into a vector where it stands; a `for` over a
// chain runs its body where the chain's end would be. `ChainLowering`
// (chain_lowering.hpp) builds the loops. Also the methods of options and
// results.
#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "middle/mir/gen/chain_lowering.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

bool is_start(std::string_view m) { return m == "iter" || m == "into_iter" || m == "iter_mut"; }

bool is_adapter(std::string_view m) {
  static constexpr std::string_view kAdapters[] = {
      "map",        "filter",     "cloned",     "copied",   "rev",     "enumerate",
      "zip",        "take",       "skip",       "step_by",  "chain",   "scan",
      "take_while", "skip_while", "filter_map", "flat_map", "flatten", "inspect"};
  for (std::string_view a : kAdapters)
    if (m == a) return true;
  return false;
}

bool is_producer(std::string_view m) {
  return m == "chars" || m == "split" || m == "splitn" || m == "rsplit" || m == "rsplitn" || m == "matches" ||
         m == "split_whitespace" || m == "lines" || m == "keys" || m == "values" || m == "windows" ||
         m == "chunks" || m == "char_indices" || m == "bytes" || m == "union" || m == "intersection" ||
         m == "difference" || m == "symmetric_difference" || m == "values_mut" || m == "drain" ||
         m == "range";
}

bool is_end(std::string_view m) {
  static constexpr std::string_view kEnds[] = {
      "collect",  "sum",        "product",    "count",    "fold",   "any",      "all",
      "for_each", "max",        "min",        "position", "find",   "find_map", "last",
      "nth",      "max_by_key", "min_by_key", "max_by",   "min_by", "reduce",   "next"};
  for (std::string_view e : kEnds)
    if (m == e) return true;
  return false;
}

bool is_refused(std::string_view m) {
  static constexpr std::string_view kRefused[] = {
      "cycle",     "fuse",   "by_ref",    "try_fold", "try_for_each", "rposition",
      "map_while", "sum_by", "is_sorted", "lt",       "le",           "gt",
      "ge",        "eq",     "ne",        "cmp",      "partial_cmp"};
  for (std::string_view r : kRefused)
    if (m == r) return true;
  return false;
}
std::string_view iter_source(const ast::AstNode& node) {
  static constexpr std::pair<std::string_view, size_t> kSources[] = {
      {"once", 1}, {"repeat", 1}, {"from_fn", 1}, {"successors", 2}};
  const auto* call = node.get_if<ast::PathCall>();
  if (!call || call->path.empty() || call->path.back() != "iter") return {};
  for (const auto& [name, arity] : kSources)
    if (call->method == name && call->args.size() == arity) return name;
  return {};
}

bool takes_callable(std::string_view m, size_t k, const ast::Nodes& args) {
  static const std::set<std::string_view> kFirst = {
      "map",        "filter", "inspect", "take_while", "skip_while", "filter_map", "flat_map",
      "for_each",   "any",    "all",     "find",       "position",   "find_map",   "max_by_key",
      "min_by_key", "max_by", "min_by",  "reduce",     "map_while",  "from_fn",    "partition"};
  if (m == "fold" || m == "scan" || m == "successors") return k == 1;
  if (args[k].is<ast::Closure>()) return true;
  return k == 0 && kFirst.count(m) != 0;
}

const ast::AstNode* range_parts(const ast::AstNode& node, const ast::AstNode** start,
                                const ast::AstNode** end, bool* inclusive) {
  if (const auto* r = node.get_if<ast::Range>()) {
    *start = &*r->start;
    *end = &*r->end;
    *inclusive = r->inclusive;
    return &node;
  }
  if (const auto* op = node.get_if<ast::BinaryOp>(); op && (op->op == ".." || op->op == "..=")) {
    *start = &*op->left;
    *end = &*op->right;
    *inclusive = op->op == "..=";
    return &node;
  }
  return nullptr;
}

bool is_range(const ast::AstNode& node) {
  const ast::AstNode* s = nullptr;
  const ast::AstNode* e = nullptr;
  bool inclusive = false;
  return range_parts(node, &s, &e, &inclusive) != nullptr;
}

namespace {

// Open at its end, or ending at a type's `MAX` or at a written bound past
// millions.
bool is_far_end(const ast::AstNode& end) {
  if (end.is<ast::Ignore>()) return true;
  if (const auto* var = end.get_if<ast::Var>()) return var->name.ends_with("::MAX");
  if (const auto* lit = end.get_if<ast::Lit>()) return lit->value >= (int64_t{1} << 24);
  if (const auto* cast = end.get_if<ast::Cast>()) return is_far_end(*cast->expr);
  return false;
}

}  // namespace

bool is_long_range(const ast::AstNode& node) {
  const ast::AstNode* start = nullptr;
  const ast::AstNode* end = nullptr;
  bool inclusive = false;
  return range_parts(node, &start, &end, &inclusive) && is_far_end(*end);
}

std::optional<ChainSyntax> read_chain(const ast::AstNode& node, bool bare) {
  ChainSyntax out;
  const ast::AstNode* at = &node;
  for (;;) {
    const auto* call = at->get_if<ast::Call>();
    if (call && call->receiver && is_adapter(call->method)) {
      out.adapters.push_back(call);
      at = &**call->receiver;
      continue;
    }
    if (call && call->receiver && is_start(call->method) && call->args.empty()) {
      out.base = &**call->receiver;
      out.changes = call->method == "iter_mut";
      break;
    }
    if (call && call->receiver && is_producer(call->method)) {
      out.producer = call;
      out.base = at;
      break;
    }
    if ((is_range(*at) || !iter_source(*at).empty()) && (bare || !out.adapters.empty())) {
      out.base = at;
      break;
    }
    return std::nullopt;
  }
  std::reverse(out.adapters.begin(), out.adapters.end());
  return out;
}

// `it.map(f).sum()`, `it.by_ref().take(2)`, `&mut it`: adapters over a
// variable that holds an iterator. None for anything else.
std::optional<ChainSyntax> ChainLowering::held(const MirGen& g, const ast::AstNode& node) {
  std::optional<ChainSyntax> out = adapters_over(node);
  const auto* var = out ? out->base->get_if<ast::Var>() : nullptr;
  if (!var || !g.holds_cursor(var->name)) return std::nullopt;
  return out;
}

// The adapters (and `by_ref()`s) of `node` over what they are called on,
// which is the base; none when a method in between is neither.
// With `g`, a method call returning an iterator (`graph.edges(n)`) is a
// base too.
std::optional<ChainSyntax> ChainLowering::adapters_over(const ast::AstNode& node, const MirGen* g) {
  ChainSyntax out;
  const ast::AstNode* at = &node;
  if (const auto* borrow = at->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
    at = &*borrow->expr;
  for (;;) {
    const auto* call = at->get_if<ast::Call>();
    if (!call || !call->receiver || (g && g->returns_iterator(*at))) break;
    if (is_adapter(call->method)) {
      out.adapters.push_back(call);
    } else if (call->method != "by_ref" || !call->args.empty()) {
      return std::nullopt;
    }
    at = &**call->receiver;
  }
  out.base = at;
  std::reverse(out.adapters.begin(), out.adapters.end());
  return out;
}

// `counter.zip(..)`, `Fib::new().take(10)`, `for n in counter`: adapters
// over a value whose type is the program's own and implements
// `Iterator`, known without lowering it. None for anything else, and for
// a method the type defines itself.
std::optional<ChainSyntax> ChainLowering::user(const MirGen& g, const ast::AstNode& node,
                                               const std::string& method) {
  std::optional<ChainSyntax> out = adapters_over(node);
  const std::optional<std::string> type = out ? g.user_iterator_type(*out->base) : std::nullopt;
  if (!type) return std::nullopt;
  const std::string& first = out->adapters.empty() ? method : out->adapters.front()->method;
  if (g.declarations_ == nullptr || g.declarations_->definition_of(*type + "::" + first) != nullptr)
    return std::nullopt;
  out->user_iterator = true;
  return out;
}

// The declared type of `receiver` when it is a field (`self.inner`) that
// its struct declares one of the standard iterators (`Range<i64>`,
// `Chars<'a>`, `vec::IntoIter<T>`, `Box<dyn Iterator<..>>`); none else.
std::optional<std::string> ChainLowering::std_iterator_field(const MirGen& g, const ast::AstNode& receiver) {
  const auto* access = receiver.get_if<ast::FieldAccess>();
  if (!access || g.declarations_ == nullptr) return std::nullopt;
  std::vector<std::string> fields;
  const ast::AstNode* base = &*access->base;
  while (const auto* inner = base->get_if<ast::FieldAccess>()) {
    fields.push_back(inner->field);
    base = &*inner->base;
  }
  const auto* var = base->get_if<ast::Var>();
  auto local = var ? g.locals.find(var->name) : g.locals.end();
  const Type* held = local == g.locals.end() ? nullptr : g.types.get(local->second);
  std::optional<Type> type = held ? std::optional<Type>(*held) : std::nullopt;
  for (auto field = fields.rbegin(); field != fields.rend() && type; ++field) {
    const Type* at = &*type;
    while (const auto* ref = at->as<Type::Ref>()) at = &*ref->referent;
    type = g.field_type_of(at, *field);
  }
  if (!type) return std::nullopt;
  ty::ValueType owner = ty::classify(&*type);
  while (owner.is(ty::ValueType::Kind::Pointer) && owner.element) owner = ty::classify(owner.element);
  if (!owner.is(ty::ValueType::Kind::Struct)) return std::nullopt;
  const ast::Params* declared = g.declarations_->fields_of(owner.name);
  if (declared == nullptr) return std::nullopt;
  for (const auto& [name, text] : *declared) {
    if (name != access->field || g.iterator_field_type(text)) continue;
    if (text.find("dyn Iterator") != std::string::npos || text.find("impl Iterator") != std::string::npos)
      return text;
    std::string_view head = support::trim_white_space(text);
    head = head.substr(0, head.find('<'));
    if (const size_t colons = head.rfind("::"); colons != std::string_view::npos)
      head = head.substr(colons + 2);
    static const std::set<std::string_view> kIterators = {
        "Range",  "RangeInclusive", "RangeFrom", "Chars",     "CharIndices", "Bytes",     "IntoIter",
        "Iter",   "IterMut",        "Rev",       "Map",       "Filter",      "Skip",      "Take",
        "StepBy", "Enumerate",      "Zip",       "Chain",     "Lines",       "Split",     "SplitWhitespace",
        "Cycle",  "Copied",         "Cloned",    "FilterMap", "FlatMap",     "TakeWhile", "SkipWhile",
        "Keys",   "Values",         "Drain"};
    const std::string name_text(head);
    if (kIterators.count(head) != 0 && g.declarations_->fields_of(name_text) == nullptr &&
        g.declarations_->enum_named(name_text) == nullptr)
      return text;
  }
  return std::nullopt;
}

// Whether the closure given as `arg` may act; a closure kept in a
// variable is judged by the code it was made from.
bool ChainLowering::callable_acts(const MirGen& g, const ast::AstNode& arg) {
  const auto* var = arg.get_if<ast::Var>();
  auto local = var ? g.locals.find(var->name) : g.locals.end();
  const std::optional<size_t> made = local == g.locals.end() ? std::nullopt : g.closures_.held_by(local->second);
  if (made && g.closures_.at(*made).node) return may_act(ast::AstNode(*g.closures_.at(*made).node), g.declarations_);
  return may_act(arg, g.declarations_);
}

// Whether a closure anywhere in the chain `node` (its adapters and their
// closures, its source, the chains it zips or chains, the program's own
// iterator it walks) may act where it runs: then walking it ahead of
// whatever asks for its elements would show.
bool ChainLowering::acts(const MirGen& g, const ast::AstNode& node) {
  const ast::AstNode* at = &node;
  if (const auto* borrow = at->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
    at = &*borrow->expr;
  for (;;) {
    const auto* call = at->get_if<ast::Call>();
    const auto* path = at->get_if<ast::PathCall>();
    const ast::Nodes* args = call ? &call->args : path ? &path->args : nullptr;
    const std::string* method = call ? &call->method : path ? &path->method : nullptr;
    if (args == nullptr) break;
    for (size_t k = 0; k < args->size(); ++k) {
      const ast::AstNode& arg = (*args)[k];
      if (takes_callable(*method, k, *args)) {
        if (callable_acts(g, arg)) return true;
      } else if (acts(g, arg)) {
        return true;
      }
    }
    if (!call || !call->receiver) break;
    at = &**call->receiver;
  }
  if (const std::optional<std::string> own = g.user_iterator_type(*at); own && g.declarations_ != nullptr) {
    if (const ast::FuncDef* next = g.declarations_->definition_of(*own + "::next")) {
      // Its own state is the iterator's to change: only what else it does shows.
      ast::Nodes code = next->body;
      if (next->ret_expr) code.push_back(**next->ret_expr);
      const ast::AstNode body(ast::Block{std::move(code)});
      if (may_act(ast::AstNode(ast::Closure{{"self"}, ast::NodeBox(body), false, ""}), g.declarations_))
        return true;
    }
  }
  return false;
}
bool MirGen::holds_cursor_value(uint32_t value) const {
  const Type* held = types.get(value);
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  return named && named->name == kCursorType;
}

std::optional<std::string> MirGen::user_iterator_type(const ast::AstNode& node) const {
  if (declarations_ == nullptr) return std::nullopt;
  std::optional<std::string> type;
  if (const auto* var = node.get_if<ast::Var>()) {
    auto local = locals.find(var->name);
    const Type* held = local == locals.end() ? nullptr : types.get(local->second);
    if (const auto* named = held ? held->as<Type::Named>() : nullptr) type = named->name;
  } else if (const auto* literal = node.get_if<ast::StructLit>()) {
    type = literal->variant;
  } else {
    // `Counter::new()`, `counter()`: the result its definition declares.
    std::string callee;
    std::string owner;
    if (const auto* path = node.get_if<ast::PathCall>()) {
      owner = support::join(path->path, "::");
      callee = owner + "::" + path->method;
    } else if (const auto* call = node.get_if<ast::Call>(); call && !call->receiver) {
      callee = call->method;
    }
    const std::string* result = callee.empty() ? nullptr : declarations_->result_of(callee);
    if (result != nullptr) type = *result == "Self" ? owner : *result;
    // `Countdown(5)` builds the tuple struct of that name.
    const ast::Params* fields = result == nullptr && owner.empty() && !callee.empty() && !program_defines(callee)
                                    ? declarations_->fields_of(callee)
                                    : nullptr;
    if (fields != nullptr && !fields->empty() && fields->front().first == "0") type = callee;
  }
  if (!type || type->empty()) return std::nullopt;
  const std::vector<std::string> implementors = declarations_->implementors("Iterator");
  if (std::find(implementors.begin(), implementors.end(), *type) == implementors.end()) return std::nullopt;
  return type;
}

bool MirGen::holds_cursor(const std::string& name) const {
  auto slot = locals.find(name);
  return slot != locals.end() && holds_cursor_value(slot->second);
}

// `tree.keys()`, `self.index.lines()`: a method the receiver's own type
// defines, which returns what its definition says rather than an iterator of
// a standard collection. Read from the locals, so nothing is lowered.
bool MirGen::calls_own_method(const ast::Call& call) const {
  const std::optional<std::string> owner = own_method_owner(call);
  if (!owner) return false;
  const std::string path = *owner + "::" + call.method;
  // A generic struct's impl keys its methods by the type as written there
  // (`Window<K>::keys`).
  return program_defines(path) || generic_impl_owner(path, call.method);
}

std::optional<std::string> MirGen::own_method_owner(const ast::Call& call) const {
  if (!call.receiver) return std::nullopt;
  const ast::AstNode* base = &**call.receiver;
  std::vector<std::string> fields;
  while (const auto* access = base->get_if<ast::FieldAccess>()) {
    fields.push_back(access->field);
    base = &*access->base;
  }
  const auto* var = base->get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  if (local == locals.end()) return std::nullopt;
  const Type* held = types.get(local->second);
  std::optional<Type> type = held ? std::optional<Type>(*held) : std::nullopt;
  for (auto field = fields.rbegin(); field != fields.rend() && type; ++field) {
    held = &*type;
    while (const auto* ref = held->as<Type::Ref>()) held = &*ref->referent;
    type = field_type_of(held, *field);
  }
  if (!type) return std::nullopt;
  ty::ValueType owner = ty::classify(&*type);
  while (owner.is(ty::ValueType::Kind::Pointer) && owner.element) owner = ty::classify(owner.element);
  if (!owner.is(ty::ValueType::Kind::Struct)) return std::nullopt;
  return owner.name;
}

bool MirGen::returns_iterator(const ast::AstNode& node) const {
  if (declarations_ == nullptr) return false;
  std::string callee;
  if (const auto* path = node.get_if<ast::PathCall>()) {
    callee = support::join(path->path, "::") + "::" + path->method;
  } else if (const auto* call = node.get_if<ast::Call>(); call && !call->receiver) {
    callee = call->method;
  } else if (call) {
    if (const std::optional<std::string> owner = own_method_owner(*call))
      callee = *owner + "::" + call->method;
  }
  const std::string* result = callee.empty() ? nullptr : declarations_->result_of(callee);
  return result != nullptr && ty::iterator_item_text(*result).has_value();
}

bool MirGen::takes_iterator(const ast::FuncDef& def, std::string_view text) const {
  auto iterator_bound = [](std::string_view bound) {
    bound = support::trim_white_space(bound);
    return bound.starts_with("Iterator") || bound.starts_with("IntoIterator") ||
           bound.starts_with("DoubleEndedIterator") || bound.starts_with("ExactSizeIterator");
  };
  text = support::trim_white_space(text);
  if (text.starts_with("impl ")) return iterator_bound(text.substr(5));
  for (const ast::GenericParam& g : def.generics) {
    const auto* param = std::get_if<ast::GenericParam::Type>(&g);
    if (param && param->name == text &&
        std::any_of(param->bounds.begin(), param->bounds.end(), iterator_bound))
      return true;
  }
  for (const auto& [bounded, bounds] : def.where_clauses)
    if (bounded == text && std::any_of(bounds.begin(), bounds.end(), iterator_bound)) return true;
  return false;
}

uint32_t MirGen::range_as_vector(uint32_t value, std::string_view what) {
  std::optional<IteratorLocals::Bounds> bounds;
  if (const MirExpr* e = exprs.get(value); e && e->is<MirExpr::Range>()) {
    bounds = iterators_.written_end(value).value_or(
        IteratorLocals::Bounds{e->as<MirExpr::Range>()->start, e->as<MirExpr::Range>()->end});
  } else {
    bounds = iterators_.range_of(value);
  }
  if (!bounds) return value;
  const uint32_t first = bounds->start;
  const uint32_t end = bounds->end;
  // The elements are gathered before anything reads them: an endless
  // range would never finish.
  const MirExpr* written = exprs.get(end);
  if (bounds->kind == RangeEnd::Open || (written && written->is<MirExpr::Lit>() &&
                                         written->as<MirExpr::Lit>()->value == std::numeric_limits<int64_t>::max())) {
    report("E4004",
           fmt::format("Unsupported feature: an endless range ({}): its elements are gathered first; give "
                       "it an end or `take` what is needed",
                       what));
    return next_id_with_lit(0);
  }
  const Type element = range_element_type(first, end);
  uint32_t vector = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, vector});
  set_slot(vector, ty::dynamic_array(element));
  // None when the bounds are out of order, compared as their type orders
  // them; the end of `a..=b` is its last element.
  const bool inclusive = bounds->kind == RangeEnd::Last;
  uint32_t some = take_id();
  set(some, MirExpr::BinaryOp{first, inclusive ? "<=" : "<", end}, ty::boolean());
  uint32_t span = take_id();
  set(span, MirExpr::BinaryOp{end, "-", first}, ty::i64());
  if (inclusive) {
    uint32_t more = take_id();
    set(more, MirExpr::BinaryOp{span, "+", next_id_with_lit(1)}, ty::i64());
    span = more;
  }
  count_loop(pick(some, span, next_id_with_lit(0), ty::i64()), [&](uint32_t i) {
    uint32_t e = take_id();
    set(e, MirExpr::BinaryOp{first, "+", i}, element);
    push_into(vector, make_slot(e, element));
  });
  return vector;
}

void MirGen::refuse_acting_chain(const ast::AstNode& node, std::string_view what) {
  if (!read_chain(node, false) || !ChainLowering::acts(*this, node)) return;
  report("E4004",
         fmt::format("Unsupported feature: a chain whose closures print or change state {}: its elements "
                     "are gathered first, so its closures would run before they are asked for; collect it "
                     "into a vector first",
                     what));
}

uint32_t MirGen::lower_returned_iterator(const ast::AstNode& value) {
  const ast::AstNode* inner = &value;
  while (const auto* call = inner->get_if<ast::PathCall>()) {
    if (call->method != "new" || call->path.size() != 1 || call->path[0] != "Box" || call->args.size() != 1)
      break;
    inner = &call->args[0];
  }
  if (const std::optional<std::string> own = user_iterator_type(*inner)) {
    report("E4004",
           fmt::format("Unsupported feature: `{}` returned as an `impl Iterator`: the elements of a "
                       "returned iterator are gathered as it returns, which an iterator of the program's "
                       "own may never finish; declare the function to return `{}`",
                       *own, *own));
    return next_id_with_lit(0);
  }
  if (ChainLowering::acts(*this, *inner)) {
    report("E4004",
           "Unsupported feature: an iterator whose closures print or change state returned as an "
           "`impl Iterator`: its elements are gathered as it returns, so its closures would run before "
           "the caller asks for them; return the collected vector instead");
    return next_id_with_lit(0);
  }
  // `let it = (0..3).map(f); it`: the elements the held iterator has left.
  if (const auto* var = inner->get_if<ast::Var>(); var && holds_cursor(var->name)) {
    const uint32_t cursor = lower_expr(*inner);
    const Type element = types.get(cursor)->as<Type::Named>()->args.front();
    const Type items_type = ty::dynamic_array(element);
    const Type index_type = ty::i64();
    const uint32_t items = tuple_part(cursor, 0, &items_type);
    const uint32_t at = tuple_part(cursor, 1, &index_type);
    uint32_t rest = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, rest});
    set_slot(rest, items_type);
    uint32_t count = take_id();
    set(count, MirExpr::BinaryOp{sequence_length(items), "-", at}, ty::i64());
    count_loop(count, [&](uint32_t k) {
      uint32_t i = take_id();
      set(i, MirExpr::BinaryOp{at, "+", k}, ty::i64());
      push_into(rest, make_slot_like(sequence_get(items, i)));
    });
    return rest;
  }
  // `(1..).map(f)` without a `take` never ends.
  if (std::optional<ChainSyntax> chain = read_chain(*inner, true)) {
    const ast::AstNode* start = nullptr;
    const ast::AstNode* end = nullptr;
    bool inclusive = false;
    const bool endless = range_parts(*chain->base, &start, &end, &inclusive) && end->is<ast::Ignore>();
    const bool bounded = std::any_of(chain->adapters.begin(), chain->adapters.end(), [](const ast::Call* a) {
      return a->method == "take" || a->method == "take_while" || a->method == "zip";
    });
    if (endless && !bounded)
      return range_as_vector(lower_expr(*chain->base), "returned as an `impl Iterator`");
  }
  return range_as_vector(lower_expr(value), "returned as an `impl Iterator`");
}

// An iterator given to a parameter (`it: impl Iterator<Item = T>`, `iter: I`
// of `I: Iterator`) arrives as a vector of its elements: its iterator
// methods walk them. A method a vector has itself (`last`, `v.max(w)`) or
// one that needs a place to go on from (`next`) is left to the vector.
bool MirGen::walks_given_iterator(const ast::AstNode& base, const ast::Call& call) const {
  const auto* var = base.get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  if (local == locals.end() || !value_type(local->second).is(ty::ValueType::Kind::Vector)) return false;
  // A trait of the program may give vectors a method of the name.
  if (program_defines(fmt::format("{}::{}", ty::display_name(*types.get(local->second)), call.method)))
    return false;
  if (call.method == "next" || call.method == "last") return false;
  if ((call.method == "max" || call.method == "min") && !call.args.empty()) return false;
  return is_end(call.method) || is_adapter(call.method);
}

std::optional<uint32_t> MirGen::lower_iterator_chain(const ast::Call& call, uint32_t id) {
  if (!call.receiver) return std::nullopt;
  if (const std::optional<std::string> field = ChainLowering::std_iterator_field(*this, **call.receiver)) {
    report("E4004",
           fmt::format("Unsupported feature: `.{}()` of a field declared `{}`: a standard iterator kept in "
                       "a struct's field is not built; keep the elements in a `Vec` with the index of the "
                       "next one",
                       call.method, *field));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (auto same = lower_iterator_equality(call, id)) return *same;
  if (auto collected = lower_collected_end(call, id)) return *collected;
  const bool end = is_end(call.method);
  // `xs.iter()` alone: the elements, in a vector of their own.
  const bool start = is_start(call.method) && call.args.empty();
  if (!end && !start && !is_adapter(call.method)) {
    // A method no chain lowering knows, called on an iterator.
    auto below = read_chain(**call.receiver, false);
    if (below && (!below->adapters.empty() || is_refused(call.method))) {
      report("E2006",
             fmt::format("Undefined function: the iterator method `{}` is not supported", call.method));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    return std::nullopt;
  }
  std::optional<ChainSyntax> syntax =
      start ? ChainSyntax{&**call.receiver, nullptr, {}, false, call.method == "iter_mut"}
            : read_chain(**call.receiver, true);
  // `next` and `peek` of a held iterator are its own methods.
  if (!syntax && call.method != "next") syntax = ChainLowering::held(*this, **call.receiver);
  if (!syntax && !start) syntax = ChainLowering::user(*this, **call.receiver, call.method);
  if (!syntax && !start) {
    std::optional<ChainSyntax> over = ChainLowering::adapters_over(**call.receiver, this);
    if (over && (walks_given_iterator(*over->base, call) || returns_iterator(*over->base)))
      syntax = std::move(over);
  }
  if (!syntax) return std::nullopt;
  if (!end && !start) syntax->adapters.push_back(&call);
  ChainLowering chain(*this);
  std::optional<ChainLowering::Pipeline> pipeline = chain.build(*syntax, call.method);
  if (!pipeline) {
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  return chain.finish(*pipeline, call, end ? call.method : "collect", id);
}

// `a.eq(b)` / `a.ne(b)` of two iterators: equal when they give equal
// elements in the same order and run out together, which is what their
// elements gathered into vectors compare as.
std::optional<uint32_t> MirGen::lower_iterator_equality(const ast::Call& call, uint32_t id) {
  if ((call.method != "eq" && call.method != "ne") || call.args.size() != 1) return std::nullopt;
  auto is_walk = [&](const ast::AstNode& side) {
    const auto* walk = side.get_if<ast::Call>();
    return walk && walk->receiver &&
           (is_start(walk->method) || is_adapter(walk->method) || is_producer(walk->method)) &&
           walk->args.size() <= 1 && read_chain(side, false);
  };
  if (!is_walk(**call.receiver) || !is_walk(call.args[0])) return std::nullopt;
  auto gathered = [](const ast::AstNode& side) {
    return ast::AstNode(ast::Call{side, "collect", {}, {"Vec<_>"}, false});
  };
  const ast::AstNode compared =
      ast::BinaryOp{call.method == "eq" ? "==" : "!=", gathered(**call.receiver), gathered(call.args[0])};
  (void)id;
  return lower_expr(compared);
}

bool MirGen::lower_for_chain(const ast::For& loop) {
  // The methods of the chain, outermost first: `v.iter_mut().enumerate()`
  // is ["enumerate", "iter_mut"].
  std::vector<std::string> methods;
  for (const auto* call = loop.expr->get_if<ast::Call>(); call && call->receiver;
       call = (*call->receiver)->get_if<ast::Call>())
    methods.push_back(call->method);
  const auto changing = std::find_if(methods.begin(), methods.end(), [](const std::string& m) {
    return m == "iter_mut" || m == "values_mut";
  });
  if (changing != methods.begin() && changing != methods.end()) {
    // `enumerate` of the elements in place is walked as `for` walks them.
    if (methods.size() == 2 && methods.front() == "enumerate" && *changing == "iter_mut") return false;
    // Adapters walk copies of the map's values, which writes would not
    // reach; a chain over `iter_mut()` hands on the places of the elements.
    if (*changing != "iter_mut") {
      report("E4004", fmt::format("Unsupported feature: `for` over `{}().{}()`: only `{}()` itself or with "
                                  "`.enumerate()` changes the elements; index them (`for i in ..`) instead",
                                  *changing, methods.front(), *changing));
      return true;
    }
  }
  std::optional<ChainSyntax> syntax = read_chain(*loop.expr, !iter_source(*loop.expr).empty());
  if (!syntax) {
    // A held iterator walks on from where `next` left it.
    std::optional<ChainSyntax> held = ChainLowering::held(*this, *loop.expr);
    if (!held) held = ChainLowering::user(*this, *loop.expr, "into_iter");
    if (held) {
      ChainLowering chain(*this);
      std::optional<ChainLowering::Pipeline> pipeline = chain.build(*held, "for");
      if (pipeline) chain.for_each_element(*pipeline, loop);
      return true;
    }
  }
  const bool slices = syntax && syntax->producer &&
                      (syntax->producer->method == "windows" || syntax->producer->method == "chunks");
  if (!syntax || (syntax->adapters.empty() && !slices && iter_source(*syntax->base).empty())) return false;
  ChainLowering chain(*this);
  std::optional<ChainLowering::Pipeline> pipeline = chain.build(*syntax, "for");
  if (pipeline) chain.for_each_element(*pipeline, loop);
  return true;
}

uint32_t MirGen::result_cell(uint32_t ok, const Type& cell_type, const std::function<uint32_t()>& good,
                             const std::function<uint32_t()>& bad) {
  uint32_t cell = take_id();
  auto side = [&](const char* variant, const std::function<uint32_t()>& held) {
    return collect([&] {
      uint32_t made = take_id();
      emit(MirStmt::Call{variant, {held()}, {}, made});
      set_slot(made, cell_type);
      emit(MirStmt::Assign{cell, made});
    });
  };
  MirBody then = side("Result::Ok", good);
  MirBody otherwise = side("Result::Err", bad);
  emit(MirStmt::If{std::move(then), std::move(otherwise), std::nullopt, ok});
  set_slot(cell, cell_type);
  return cell;
}

uint32_t MirGen::option_cell(uint32_t present, const Type& element, const std::function<uint32_t()>& held) {
  const Type cell_type = Type::named("Option", {element});
  uint32_t cell = take_id();
  MirBody some = collect([&] {
    uint32_t made = take_id();
    emit(MirStmt::Call{"Option::Some", {held()}, {}, made});
    set_slot(made, cell_type);
    emit(MirStmt::Assign{cell, made});
  });
  MirBody none = collect([&] {
    uint32_t made = take_id();
    emit(MirStmt::Call{"Option::None", {}, {}, made});
    set_slot(made, cell_type);
    emit(MirStmt::Assign{cell, made});
  });
  emit(MirStmt::If{std::move(some), std::move(none), std::nullopt, present});
  set_slot(cell, cell_type);
  return cell;
}

std::optional<uint32_t> MirGen::lower_cell_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const Type* type = types.get(ids.front());
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Option" && named->name != "Result")) return std::nullopt;
  const bool option = named->name == "Option";
  const uint32_t cell = ids.front();
  auto holds = [&] { return variant_test(option ? "Option::Some" : "Result::Ok", cell); };
  auto payload = [&] {
    uint32_t data = take_id();
    emit(MirStmt::Call{option ? "option_get_data" : "host_result_get_data", {cell}, {}, data});
    set_slot(data, ty::cell_payload(type, false).value_or(ty::i64()));
    return data;
  };
  if ((m == "is_some" || m == "is_ok") && ids.size() == 1) return holds();
  if ((m == "is_none" || m == "is_err") && ids.size() == 1) return negate_bool(holds());
  if ((m == "unwrap" && ids.size() == 1) || (m == "expect" && ids.size() == 2)) {
    std::string message = option ? "called `Option::unwrap()` on a `None` value"
                                 : "called `Result::unwrap()` on an `Err` value";
    std::optional<uint32_t> given;
    if (m == "expect") {
      const MirExpr* text = exprs.get(ids[1]);
      if (const auto* literal = text ? text->as<MirExpr::StringLit>() : nullptr) {
        message = literal->text;
      } else {
        given = ids[1];
      }
    }
    if (option && !given) {
      emit(MirStmt::InvariantCheck{std::move(message), holds()});
    } else {
      stop_unless_held(cell, holds(), std::move(message), given, true);
    }
    const uint32_t data = payload();
    if (local_facts_.is_borrowed(cell)) local_facts_.mark_borrowed(data);
    return data;
  }
  // `r.ok()` / `r.err()`: the side of a result as an option.
  if ((m == "ok" || m == "err") && !option && ids.size() == 1) {
    const bool ok = m == "ok";
    const Type held = ty::cell_payload(type, !ok).value_or(ty::i64());
    return option_cell(ok ? holds() : negate_bool(holds()), held, [&] {
      uint32_t data = take_id();
      emit(MirStmt::Call{"host_result_get_data", {cell}, {}, data});
      set_slot(data, held);
      return data;
    });
  }
  if (m == "unwrap_or" && ids.size() == 2) {
    uint32_t test = holds();
    const Type held = ty::cell_payload(type, false).value_or(type_or_i64(ids[1]));
    // `v.get(i).unwrap_or(&0)`: an option of an element holds the element
    // itself, so a borrowed fallback is the value it borrows.
    uint32_t fallback = ids[1];
    if (const ty::ValueType given = value_type(fallback);
        given.is(ty::ValueType::Kind::Pointer) && given.element &&
        !ty::classify(&held).is(ty::ValueType::Kind::Pointer)) {
      fallback = take_id();
      set(fallback, MirExpr::Deref{ids[1], 8}, *given.element);
    }
    uint32_t result = take_id();
    MirBody then_body = collect([&] { emit(MirStmt::Assign{result, payload()}); });
    MirBody else_body{MirStmt::Assign{result, fallback}};
    emit(MirStmt::If{std::move(then_body), std::move(else_body), std::nullopt, test});
    set_slot(result, held);
    return result;
  }
  return std::nullopt;
}

}  // namespace kivo::middle::mir::gen
