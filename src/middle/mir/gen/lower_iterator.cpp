// Iterator chains over ranges, arrays, vectors, maps and text, and the
// methods of options and results. A chain `xs.iter().map(f).filter(g).sum()`
// is one loop over `xs`: each element goes through the adapters in order
// (`map` replaces it, `filter` skips it, `take` ends the walk, …), and the
// method at the end decides what the loop builds (`collect` a vector, `sum` a
// number, `find` an option, …). A chain that ends in an adapter is collected
// into a vector where it stands; a `for` over a chain runs its body where the
// chain's end would be.
//
// Elements are pushed, not pulled: a source emits the loop(s) and hands each
// element to a sink, an adapter wraps the sink after it. An adapter that ends
// the walk (`take`, `take_while`, `zip`, the ends that stop at a match) sets
// a flag of its pipeline and leaves the loop it is in; every loop checks the
// flags of the pipelines it feeds before it reads its next element, so a
// flag set inside `flat_map`'s inner loop or `chain`'s first half ends the
// rest too. `rev` walks the source backwards while every adapter before it
// keeps elements in order one for one; otherwise what comes before it is
// collected first and walked backwards.
#include <algorithm>
#include <limits>
#include <tuple>
#include <memory>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// An empty collection's type before anything typed its parts: a map or
// set without arguments, a vector of untyped elements.
bool holds_untyped(const Type* t) {
  if (t == nullptr) return true;
  if (const auto* named = t->as<Type::Named>()) return ty::is_keyed_name(named->name) && named->args.empty();
  if (const auto* vector = t->as<Type::DynamicArray>())
    if (const auto* element = vector->element->as<Type::Named>()) return element->name == kUntypedElement;
  return false;
}

// The type text of a closure's first parameter (`|mut m: HashMap<K, V>, x|`);
// none when it declares none.
std::optional<std::string> declared_first_param(const ast::AstNode& node) {
  const auto* closure = node.get_if<ast::Closure>();
  if (!closure || closure->params.empty()) return std::nullopt;
  const std::string& param = closure->params.front();
  int depth = 0;
  for (size_t i = 0; i < param.size(); ++i) {
    const char c = param[i];
    if (c == '(' || c == '[' || c == '<') ++depth;
    if (c == ')' || c == ']' || c == '>') --depth;
    const bool path = (i + 1 < param.size() && param[i + 1] == ':') || (i > 0 && param[i - 1] == ':');
    if (c == ':' && depth == 0 && !path) return std::string(support::trim_white_space(param.substr(i + 1)));
  }
  return std::nullopt;
}

bool is_start(std::string_view m) { return m == "iter" || m == "into_iter" || m == "iter_mut"; }

bool is_adapter(std::string_view m) {
  static constexpr std::string_view kAdapters[] = {
      "map",        "filter",     "cloned", "copied",     "rev",      "enumerate", "zip",     "take",
      "skip",       "step_by",    "chain",  "scan",       "take_while", "skip_while", "filter_map", "flat_map", "flatten",
      "inspect"};
  for (std::string_view a : kAdapters)
    if (m == a) return true;
  return false;
}

// Methods whose result the walk reads as a source of its own.
bool is_producer(std::string_view m) {
  return m == "chars" || m == "split" || m == "splitn" || m == "rsplit" || m == "rsplitn" || m == "matches" || m == "split_whitespace" || m == "lines" || m == "keys" ||
         m == "values" || m == "windows" || m == "chunks" || m == "char_indices" || m == "bytes" || m == "union" ||
         m == "intersection" || m == "difference" || m == "symmetric_difference" || m == "values_mut" ||
         m == "drain" || m == "range";
}

bool is_end(std::string_view m) {
  static constexpr std::string_view kEnds[] = {
      "collect", "sum",  "product", "count", "fold",       "any",        "all",    "for_each", "max",
      "min",     "position", "find", "find_map", "last", "nth",       "max_by_key", "min_by_key", "max_by",
      "min_by",  "reduce", "next"};
  for (std::string_view e : kEnds)
    if (m == e) return true;
  return false;
}

// Iterator methods that have no lowering: named in the refusal rather than
// left to look like a method of the collection.
bool is_refused(std::string_view m) {
  static constexpr std::string_view kRefused[] = {
      "cycle", "fuse", "by_ref", "try_fold", "try_for_each",
      "rposition", "map_while", "sum_by", "is_sorted", "lt", "le", "gt", "ge", "eq", "ne", "cmp", "partial_cmp"};
  for (std::string_view r : kRefused)
    if (m == r) return true;
  return false;
}

bool is_float_type(const Type& t) { return t.is(types::TypeTag::F64) || t.is(types::TypeTag::F32); }

// `std::iter::once(x)`, `iter::successors(first, f)`, …: a call that makes
// an iterator from nothing but its arguments. Its name, or empty.
std::string_view iter_source(const ast::AstNode& node) {
  static constexpr std::pair<std::string_view, size_t> kSources[] = {
      {"once", 1}, {"repeat", 1}, {"from_fn", 1}, {"successors", 2}};
  const auto* call = node.get_if<ast::PathCall>();
  if (!call || call->path.empty() || call->path.back() != "iter") return {};
  for (const auto& [name, arity] : kSources)
    if (call->method == name && call->args.size() == arity) return name;
  return {};
}

// Whether argument `k` of the iterator method `m` is a closure it calls.
bool takes_callable(std::string_view m, size_t k, const ast::Nodes& args) {
  static const std::set<std::string_view> kFirst = {
      "map",  "filter", "inspect", "take_while", "skip_while", "filter_map", "flat_map", "for_each", "any",
      "all",  "find",   "position", "find_map",  "max_by_key", "min_by_key", "max_by",   "min_by",   "reduce",
      "map_while", "from_fn", "partition"};
  if (m == "fold" || m == "scan" || m == "successors") return k == 1;
  if (args[k].is<ast::Closure>()) return true;
  return k == 0 && kFirst.count(m) != 0;
}

// The syntax of a chain: its base (what the walk starts from) and the
// adapter calls after it, innermost first.
struct ChainSyntax {
  const ast::AstNode* base = nullptr;  // a range, a collection, or a producer call
  const ast::Call* producer = nullptr;
  std::vector<const ast::Call*> adapters;
  // The base is a value of a type of the program's own that implements
  // `Iterator`: the walk calls its `next`.
  bool user_iterator = false;
  // The base is walked by `iter_mut()`: its elements are places to write.
  bool changes = false;
};

const ast::AstNode* range_parts(const ast::AstNode& node, const ast::AstNode** start, const ast::AstNode** end,
                                bool* inclusive) {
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

// A range too long to gather its elements ahead of their use: open at its
// end, or ending at a type's `MAX` or at a written bound past millions.
bool is_far_end(const ast::AstNode& end) {
  if (end.is<ast::Ignore>()) return true;
  if (const auto* var = end.get_if<ast::Var>()) return var->name.ends_with("::MAX");
  if (const auto* lit = end.get_if<ast::Lit>()) return lit->value >= (int64_t{1} << 24);
  if (const auto* cast = end.get_if<ast::Cast>()) return is_far_end(*cast->expr);
  return false;
}

bool is_long_range(const ast::AstNode& node) {
  const ast::AstNode* start = nullptr;
  const ast::AstNode* end = nullptr;
  bool inclusive = false;
  return range_parts(node, &start, &end, &inclusive) && is_far_end(*end);
}

// How a loop body jumps within its own loop: a `break` or a `continue`
// outside any loop of its own, or either naming the loop's label.
struct Jumps {
  bool breaks = false;
  bool continues = false;
  bool named = false;
};

void find_jumps(const ast::AstNode& node, const std::string& label, bool nested, Jumps& out) {
  if (const auto* b = node.get_if<ast::Break>()) {
    if (b->label.empty() && !nested) out.breaks = true;
    if (!label.empty() && b->label == label) out.named = true;
  }
  if (const auto* c = node.get_if<ast::Continue>()) {
    if (c->label.empty() && !nested) out.continues = true;
    if (!label.empty() && c->label == label) out.named = true;
  }
  if (node.is<ast::Closure>()) return;
  const bool inner = nested || node.is<ast::For>() || node.is<ast::Loop>() || node.is<ast::While>();
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { find_jumps(child, label, inner, out); };
  ast::for_each_child_mut(const_cast<ast::AstNode&>(node), walk);
}

// Reads `node` as a chain: adapters down to `iter()` (or a producer, or a
// range). None when `node` is no chain; `bare` also takes a range with no
// adapter at all.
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

}  // namespace

// Builds and runs the pipelines of one chain.
class ChainLowering {
 public:
  using Sink = std::function<void(uint32_t)>;
  // Emits the loop(s) of a source; `stops` are the flags that end the walk.
  using Runner = std::function<void(bool backwards, const std::vector<uint32_t>& stops, const Sink&)>;
  using Stage = std::function<void(uint32_t, const Sink&)>;

  struct Pipeline {
    Runner source;
    bool reversible = false;  // the source can be walked backwards
    bool single_loop = true;  // every element comes from one loop
    bool backwards = false;
    bool elementwise = true;  // every adapter so far keeps order one for one
    // A closure of the chain may act (print, change a value it does not
    // own): its elements must not be gathered ahead of their use.
    bool acts = false;
    std::vector<Stage> stages;
    uint32_t stop = 0;
  };

  explicit ChainLowering(MirGen& g) : g_(g) {}

  // Set while building a chain that a variable holds and walks one element
  // at a time: sources keep their place in slots made with the chain, so
  // each walk goes on where the last one stopped. `restarts_` tells that a
  // source or adapter of the chain starts over on each walk.
  bool resumable_ = false;
  bool restarts_ = false;

  // `it.map(f).sum()`, `it.by_ref().take(2)`, `&mut it`: adapters over a
  // variable that holds an iterator. None for anything else.
  static std::optional<ChainSyntax> held(const MirGen& g, const ast::AstNode& node) {
    std::optional<ChainSyntax> out = adapters_over(node);
    const auto* var = out ? out->base->get_if<ast::Var>() : nullptr;
    if (!var || !g.holds_cursor(var->name)) return std::nullopt;
    return out;
  }

  // The adapters (and `by_ref()`s) of `node` over what they are called on,
  // which is the base; none when a method in between is neither.
  // With `g`, a method call returning an iterator (`graph.edges(n)`) is a
  // base too.
  static std::optional<ChainSyntax> adapters_over(const ast::AstNode& node, const MirGen* g = nullptr) {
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
  static std::optional<ChainSyntax> user(const MirGen& g, const ast::AstNode& node, const std::string& method) {
    std::optional<ChainSyntax> out = adapters_over(node);
    const std::optional<std::string> type = out ? g.user_iterator_type(*out->base) : std::nullopt;
    if (!type) return std::nullopt;
    const std::string& first = out->adapters.empty() ? method : out->adapters.front()->method;
    if (g.declarations_ == nullptr || g.declarations_->definition_of(*type + "::" + first) != nullptr) return std::nullopt;
    out->user_iterator = true;
    return out;
  }

  // The declared type of `receiver` when it is a field (`self.inner`) that
  // its struct declares one of the standard iterators (`Range<i64>`,
  // `Chars<'a>`, `vec::IntoIter<T>`, `Box<dyn Iterator<..>>`); none else.
  static std::optional<std::string> std_iterator_field(const MirGen& g, const ast::AstNode& receiver) {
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
      if (const size_t colons = head.rfind("::"); colons != std::string_view::npos) head = head.substr(colons + 2);
      static const std::set<std::string_view> kIterators = {
          "Range",     "RangeInclusive", "RangeFrom", "Chars", "CharIndices", "Bytes",     "IntoIter", "Iter",
          "IterMut",   "Rev",            "Map",       "Filter", "Skip",       "Take",      "StepBy",   "Enumerate",
          "Zip",       "Chain",          "Lines",     "Split", "SplitWhitespace", "Cycle", "Copied",   "Cloned",
          "FilterMap", "FlatMap",        "TakeWhile", "SkipWhile", "Keys",    "Values",    "Drain"};
      const std::string name_text(head);
      if (kIterators.count(head) != 0 && g.declarations_->fields_of(name_text) == nullptr &&
          g.declarations_->enum_named(name_text) == nullptr)
        return text;
    }
    return std::nullopt;
  }

  // Whether the closure given as `arg` may act; a closure kept in a
  // variable is judged by the code it was made from.
  static bool callable_acts(const MirGen& g, const ast::AstNode& arg) {
    const auto* var = arg.get_if<ast::Var>();
    auto local = var ? g.locals.find(var->name) : g.locals.end();
    auto made = local == g.locals.end() ? g.closure_values_.end() : g.closure_values_.find(local->second);
    if (made != g.closure_values_.end() && g.closures_[made->second].node)
      return may_act(ast::AstNode(*g.closures_[made->second].node), g.declarations_);
    return may_act(arg, g.declarations_);
  }

  // Whether a closure anywhere in the chain `node` (its adapters and their
  // closures, its source, the chains it zips or chains, the program's own
  // iterator it walks) may act where it runs: then walking it ahead of
  // whatever asks for its elements would show.
  static bool acts(const MirGen& g, const ast::AstNode& node) {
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
        if (may_act(ast::AstNode(ast::Closure{{"self"}, ast::NodeBox(body), false, ""}), g.declarations_)) return true;
      }
    }
    return false;
  }

  // The pipeline of `syntax`, its sources and adapters lowered (what they
  // compute before the loop is emitted now); none after a refusal.
  std::optional<Pipeline> build(const ChainSyntax& syntax, const std::string& what) {
    std::optional<Pipeline> p = source_of(syntax, what);
    if (!p) return std::nullopt;
    last_map_ = what == "collect" ? last_map(syntax) : nullptr;
    for (const ast::Call* adapter : syntax.adapters) {
      if (!add_adapter(*p, *adapter)) return std::nullopt;
    }
    return p;
  }

  // A pipeline over any iterable value: a chain, a range, a collection.
  std::optional<Pipeline> build_iterable(const ast::AstNode& node, const std::string& what) {
    const ast::AstNode* inner = &node;
    if (const auto* borrow = inner->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
      inner = &*borrow->expr;
    if (auto syntax = read_chain(*inner, true)) return build(*syntax, what);
    return collection(g_.lower_expr(*inner), what);
  }

  void run(Pipeline& p, const std::vector<uint32_t>& outer, const Sink& sink) {
    std::vector<uint32_t> stops = outer;
    stops.push_back(p.stop);
    std::function<void(size_t, uint32_t)> through = [&](size_t k, uint32_t value) {
      if (k == p.stages.size()) {
        sink(value);
        return;
      }
      p.stages[k](value, [&](uint32_t next) { through(k + 1, next); });
    };
    p.source(p.backwards, stops, [&](uint32_t element) { through(0, element); });
  }

  // Everything the pipeline gives, in a new vector.
  uint32_t materialize(Pipeline& p) {
    if (p.acts) {
      g_.report("E4004", "Unsupported feature: a chain whose closures print or change state, gathered ahead of "
                         "its use (by `rev` after a reordering adapter, by `zip`, or by a `for` that `break`s out "
                         "of a `chain` or `flat_map`): its closures would run out of turn; collect it into a "
                         "vector first");
      p.acts = false;
    }
    uint32_t vector = g_.take_id();
    g_.emit(MirStmt::Call{"kivo_vec_new", {g_.next_id_with_lit(0)}, {}, vector});
    g_.set_slot(vector, ty::dynamic_array(ty::i64()));
    std::optional<Type> element;
    run(p, {}, [&](uint32_t value) {
      if (!element) element = g_.type_or_i64(value);
      g_.push_into(vector, value);
    });
    g_.types.insert_or_assign(vector, ty::dynamic_array(element.value_or(ty::i64())));
    return vector;
  }

  // Ends the walk of `p` from inside its loop.
  void stop_here(const Pipeline& p) {
    g_.emit(MirStmt::Assign{p.stop, g_.next_id_with_lit(1)});
    g_.emit(MirStmt::Break{});
  }

 private:
  MirGen& g_;
  // The `map` whose results are the elements a `collect` into the typed
  // place gathers: its closure reads the element type as its own target, so
  // `let v: Vec<String> = rows.iter().map(|r| r.iter().collect()).collect()`
  // gathers each row into text.
  const ast::Call* last_map_ = nullptr;
  // A `collect` into a `Result<C, E>` or an `Option<C>`: C is gathered from
  // the payloads, and the first `Err` or `None` ends the walk and is the
  // whole.
  struct Gather {
    bool option = false;
    std::optional<Type::Named> declared;  // the cell type written, if any
    uint32_t failed = 0;
    uint32_t error = 0;
    std::optional<Type> error_type;
  };
  std::optional<Gather> gather_;

  static const ast::Call* last_map(const ChainSyntax& syntax) {
    static const std::set<std::string_view> kKeepElements = {"filter", "take", "skip", "rev", "take_while",
                                                            "skip_while", "step_by", "inspect"};
    for (auto it = syntax.adapters.rbegin(); it != syntax.adapters.rend(); ++it) {
      if ((*it)->method == "map") return *it;
      if (!kKeepElements.contains((*it)->method)) return nullptr;
    }
    return nullptr;
  }

  // The element type of the vector the `let` being lowered declares; when
  // the vector is gathered into a `Result` or an `Option`, each element is
  // such a cell of it (`.map(|s| s.parse())` reads `Result<i32, E>`).
  std::optional<Type> element_target() const {
    const auto* vector = g_.parse_target_ ? g_.parse_target_->as<Type::DynamicArray>() : nullptr;
    if (!vector) return std::nullopt;
    if (!gather_ || !gather_->declared) return *vector->element;
    std::vector<Type> args = gather_->declared->args;
    args.front() = *vector->element;
    return Type::named(gather_->declared->name, std::move(args));
  }

  uint32_t new_flag() { return g_.make_slot(g_.next_id_with_lit(0), ty::boolean()); }

  Pipeline fresh(Runner source, bool reversible) {
    Pipeline p;
    p.source = std::move(source);
    p.reversible = reversible;
    p.stop = new_flag();
    return p;
  }

  void check_stops(const std::vector<uint32_t>& stops) {
    for (uint32_t flag : stops) g_.emit(MirStmt::If{MirBody{MirStmt::Break{}}, {}, std::nullopt, flag});
  }

  // A loop over first..past (or back from past), the index moved on before
  // `body` runs so that `continue` may leave it.
  void index_loop(uint32_t first, uint32_t past, const Type& type, bool backwards, const std::vector<uint32_t>& stops,
                  const std::function<void(uint32_t index)>& body) {
    uint32_t i = g_.make_slot(backwards ? past : first, type);
    uint32_t more = g_.take_id();
    g_.set(more, MirExpr::BinaryOp{i, backwards ? ">" : "<", backwards ? first : past}, ty::boolean());
    MirBody round = g_.collect([&] {
      g_.in_scope([&] {
        check_stops(stops);
        uint32_t one = g_.next_id_with_lit(1);
        uint32_t moved = g_.take_id();
        g_.set(moved, MirExpr::BinaryOp{i, backwards ? "-" : "+", one}, type);
        uint32_t index = backwards ? moved : g_.make_slot(i, type);
        g_.emit(MirStmt::Assign{i, moved});
        if (backwards) index = g_.make_slot(i, type);
        body(index);
      });
    });
    g_.emit(MirStmt::While{std::move(round), more});
  }

  // A loop over first..past that moves the bounds themselves (slots made
  // with the chain), so that a later walk goes on from where this one left.
  void resumed_loop(uint32_t first, uint32_t past, const Type& type, bool backwards,
                    const std::vector<uint32_t>& stops, const std::function<void(uint32_t index)>& body) {
    uint32_t more = g_.take_id();
    g_.set(more, MirExpr::BinaryOp{first, "<", past}, ty::boolean());
    MirBody round = g_.collect([&] {
      g_.in_scope([&] {
        check_stops(stops);
        const uint32_t moving = backwards ? past : first;
        uint32_t moved = g_.take_id();
        g_.set(moved, MirExpr::BinaryOp{moving, backwards ? "-" : "+", g_.next_id_with_lit(1)}, type);
        uint32_t index = backwards ? 0 : g_.make_slot(first, type);
        g_.emit(MirStmt::Assign{moving, moved});
        if (backwards) index = g_.make_slot(past, type);
        body(index);
      });
    });
    g_.emit(MirStmt::While{std::move(round), more});
  }

  uint32_t length_of(uint32_t sequence) {
    uint32_t n = g_.take_id();
    const bool vector = g_.value_type(sequence).is(ty::ValueType::Kind::Vector);
    g_.emit(MirStmt::Call{vector ? "kivo_vec_len" : "array_len", {sequence}, {}, n});
    g_.set_slot(n, ty::i64());
    return n;
  }

  uint32_t element_at(uint32_t sequence, uint32_t index) {
    uint32_t e = g_.take_id();
    g_.emit(MirStmt::Call{"array_get", {sequence, index}, {}, e});
    if (const Type* t = g_.value_type(sequence).element) {
      g_.set_slot(e, *t);
    } else {
      g_.set_unknown_slot(e);
    }
    return e;
  }

  uint32_t pair(uint32_t a, uint32_t b) {
    const Type type = Type::tuple({g_.type_or_i64(a), g_.type_or_i64(b)});
    uint32_t made = g_.take_id();
    g_.set(made, MirExpr::StackArray{2, {a, b}}, type);
    return g_.make_slot(made, type);
  }

  std::optional<Pipeline> collection(uint32_t value, const std::string& what, bool changes = false) {
    if (auto lazy = g_.iterators_.lazy_chain(value)) return pulled(lazy);
    value = g_.see_through_rc(value);
    // `cell.borrow_mut().iter_mut()`: the vector the cell holds, whose
    // elements are written where they lie.
    if (const ty::ValueType through = g_.value_type(value); through.is(ty::ValueType::Kind::Pointer) &&
                                                            through.element && ty::is_dynamic_array(*through.element)) {
      uint32_t vector = g_.take_id();
      g_.set(vector, MirExpr::Deref{value, 8}, *through.element);
      value = g_.make_slot_like(vector);
    }
    // `opt.iter()`: an option walks as a vector of none or one element.
    if (std::optional<Type> held = ty::cell_payload(g_.types.get(value), false);
        held && g_.types.get(value)->as<Type::Named>()->name == "Option") {
      value = g_.option_elements(value, *held);
    }
    const ty::ValueType kind = g_.value_type(value);
    if (kind.is(ty::ValueType::Kind::Map)) {
      restarts_ = restarts_ || resumable_;
      const uint32_t map = g_.make_slot_like(value);
      const auto* named = g_.types.get(map) ? g_.types.get(map)->as<Type::Named>() : nullptr;
      const bool set = ty::is_set_type(g_.types.get(map));
      const Type key = named && !named->args.empty() ? named->args[0] : ty::i64();
      const Type held = named && named->args.size() == 2 ? named->args[1] : ty::i64();
      return fresh(
          [this, map, set, key, held](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
            uint32_t n = g_.take_id();
            g_.emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
            g_.set_slot(n, ty::i64());
            index_loop(g_.next_id_with_lit(0), n, ty::i64(), backwards, stops, [&](uint32_t i) {
              uint32_t k = g_.take_id();
              g_.emit(MirStmt::Call{"kivo_map_key_at", {map, i}, {}, k});
              g_.set_slot(k, key);
              if (set) return sink(k);
              uint32_t v = g_.take_id();
              g_.emit(MirStmt::Call{"kivo_map_value_at", {map, i}, {}, v});
              g_.set_slot(v, held);
              sink(pair(k, v));
            });
          },
          true);
    }
    if (const auto* named = g_.types.get(value) ? g_.types.get(value)->as<Type::Named>() : nullptr;
        named && named->name == kCursorType && named->args.size() == 1) {
      return cursor(value, named->args[0]);
    }
    if (!kind.is(ty::ValueType::Kind::Array) && !kind.is(ty::ValueType::Kind::Vector)) {
      g_.report("E2002", fmt::format("`{}` cannot iterate over this value: iterator methods walk ranges, arrays, "
                                     "vectors, maps and text",
                                     what));
      return std::nullopt;
    }
    const uint32_t sequence = g_.make_slot_like(value);
    const bool places = changes && !refuse_changed_elements(kind, what);
    if (resumable_) {
      const uint32_t first = counter();
      const uint32_t past = g_.make_slot(length_of(sequence), ty::i64());
      return fresh(
          [this, sequence, first, past](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
            resumed_loop(first, past, ty::i64(), backwards, stops,
                         [&](uint32_t i) { sink(element_at(sequence, i)); });
          },
          true);
    }
    return fresh(
        [this, sequence, places](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
          index_loop(g_.next_id_with_lit(0), length_of(sequence), ty::i64(), backwards, stops,
                     [&](uint32_t i) { sink(places ? place_at(sequence, i) : element_at(sequence, i)); });
        },
        true);
  }

  // `iter_mut()` down a chain hands on the address of each number, `bool`
  // or `char`, which `*x = ..` writes through; a struct is its address
  // already. Text and vectors are replaced whole by a write, which the
  // closure's copy of the element would keep to itself: refused.
  bool refuse_changed_elements(const ty::ValueType& kind, const std::string& what) {
    const Type* element = kind.element;
    if (element && (ty::is_scalar(*element) || ty::changed_in_place(*element))) return !ty::is_scalar(*element);
    g_.report("E4004", fmt::format("Unsupported feature: `iter_mut()` followed by `{}` changes numbers, `bool`s, "
                                   "`char`s and structs only; write `for x in v.iter_mut()` for these elements",
                                   what));
    return true;
  }

  uint32_t place_at(uint32_t sequence, uint32_t index) {
    const Type& element = *g_.value_type(sequence).element;
    uint32_t offset = g_.take_id();
    g_.set(offset, MirExpr::BinaryOp{index, "*", g_.next_id_with_lit(8)}, ty::i64());
    uint32_t at = g_.take_id();
    g_.set(at, MirExpr::BinaryOp{sequence, "+", offset}, ty::pointer_to(element));
    return g_.make_slot(at, ty::pointer_to(element));
  }

  // An iterator held in a variable: the elements from its place on, the
  // place moved past each one before it goes down the chain, so a chain
  // that stops early (`take`, `find`, a `break`) leaves the rest to a
  // later `next` or loop, and one that ends leaves it empty.
  Pipeline cursor(uint32_t value, const Type& element) {
    const uint32_t held = g_.make_slot_like(value);
    return fresh(
        [this, held, element](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
          const Type items_type = ty::dynamic_array(element);
          const Type index_type = ty::i64();
          const uint32_t items = g_.tuple_part(held, 0, &items_type);
          const uint32_t at = g_.tuple_part(held, 1, &index_type);
          uint32_t place = g_.take_id();
          g_.set(place, MirExpr::BinaryOp{held, "+", g_.next_id_with_lit(8)}, ty::i64());
          index_loop(at, length_of(items), ty::i64(), false, stops, [&](uint32_t i) {
            uint32_t past = g_.take_id();
            g_.set(past, MirExpr::BinaryOp{i, "+", g_.next_id_with_lit(1)}, ty::i64());
            g_.emit(MirStmt::PtrStore{place, past, 8});
            sink(element_at(items, i));
          });
        },
        false);
  }

  // The first value of a range and the one past its last, in slots.
  struct Bounds {
    uint32_t first = 0;
    uint32_t past = 0;
    Type type;
  };
  Bounds bounds(const ast::AstNode& node) {
    const ast::AstNode* start = nullptr;
    const ast::AstNode* end = nullptr;
    bool inclusive = false;
    range_parts(node, &start, &end, &inclusive);
    const uint32_t first = g_.make_slot_like(g_.lower_expr(*start));
    const Type type = g_.type_or_i64(first);
    uint32_t past = g_.lower_range_end(*end);
    if (inclusive) {
      uint32_t after = g_.take_id();
      g_.set(after, MirExpr::BinaryOp{past, "+", g_.next_id_with_lit(1)}, type);
      past = after;
    }
    return Bounds{first, g_.make_slot(past, type), type};
  }

  std::optional<Pipeline> range(const ast::AstNode& node) {
    const Bounds b = bounds(node);
    if (resumable_) {
      return fresh(
          [this, b](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
            resumed_loop(b.first, b.past, b.type, backwards, stops, sink);
          },
          true);
    }
    return fresh(
        [this, b](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
          index_loop(b.first, b.past, b.type, backwards, stops, sink);
        },
        true);
  }

  // `windows(n)` and `chunks(n)`: each slice a vector of its own.
  std::optional<Pipeline> slices(const ast::Call& call) {
    restarts_ = restarts_ || resumable_;
    const bool windows = call.method == "windows";
    if (call.args.size() != 1) {
      g_.report("E2007", fmt::format("Wrong argument count: `{}` takes one size", call.method));
      return std::nullopt;
    }
    const uint32_t sequence = g_.make_slot_like(g_.lower_expr(**call.receiver));
    const ty::ValueType kind = g_.value_type(sequence);
    if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
      g_.report("E2002", fmt::format("`{}` cannot slice this value: it takes arrays and vectors", call.method));
      return std::nullopt;
    }
    const uint32_t size = g_.make_slot(g_.lower_expr(call.args[0]), ty::i64());
    uint32_t positive = g_.take_id();
    g_.set(positive, MirExpr::BinaryOp{size, ">", g_.next_id_with_lit(0)}, ty::boolean());
    g_.emit(MirStmt::InvariantCheck{windows ? "window size must be non-zero" : "chunk size must be non-zero",
                                    positive});
    const Type element = kind.element ? *kind.element : ty::i64();
    return fresh(
        [this, sequence, size, windows, element](bool backwards, const std::vector<uint32_t>& stops,
                                                 const Sink& sink) {
          const uint32_t n = length_of(sequence);
          uint32_t count = g_.take_id();
          if (windows) {
            // n - size + 1 windows, none when the sequence is shorter.
            uint32_t fits = g_.take_id();
            g_.set(fits, MirExpr::BinaryOp{n, ">=", size}, ty::boolean());
            uint32_t span = g_.take_id();
            g_.set(span, MirExpr::BinaryOp{n, "-", size}, ty::i64());
            uint32_t many = g_.take_id();
            g_.set(many, MirExpr::BinaryOp{span, "+", g_.next_id_with_lit(1)}, ty::i64());
            count = g_.pick(fits, many, g_.next_id_with_lit(0), ty::i64());
          } else {
            uint32_t padded = g_.take_id();
            g_.set(padded, MirExpr::BinaryOp{n, "+", size}, ty::i64());
            uint32_t less = g_.take_id();
            g_.set(less, MirExpr::BinaryOp{padded, "-", g_.next_id_with_lit(1)}, ty::i64());
            g_.set(count, MirExpr::BinaryOp{less, "/", size}, ty::i64());
          }
          index_loop(g_.next_id_with_lit(0), count, ty::i64(), backwards, stops, [&](uint32_t k) {
            uint32_t from = k;
            if (!windows) {
              from = g_.take_id();
              g_.set(from, MirExpr::BinaryOp{k, "*", size}, ty::i64());
            }
            uint32_t to = g_.take_id();
            g_.set(to, MirExpr::BinaryOp{from, "+", size}, ty::i64());
            uint32_t over = g_.take_id();
            g_.set(over, MirExpr::BinaryOp{to, ">", n}, ty::boolean());
            to = g_.pick(over, n, to, ty::i64());
            uint32_t slice = g_.take_id();
            g_.emit(MirStmt::Call{"kivo_vec_new", {size}, {}, slice});
            g_.set_slot(slice, ty::dynamic_array(element));
            index_loop(from, to, ty::i64(), false, {}, [&](uint32_t i) { g_.push_into(slice, element_at(sequence, i)); });
            sink(slice);
          });
        },
        true);
  }

  std::optional<Pipeline> source_of(const ChainSyntax& syntax, const std::string& what) {
    if (syntax.producer && (syntax.producer->method == "windows" || syntax.producer->method == "chunks")) {
      return slices(*syntax.producer);
    }
    if (!syntax.producer && is_range(*syntax.base)) return range(*syntax.base);
    if (!syntax.producer && !iter_source(*syntax.base).empty()) return made_from(syntax.base->as<ast::PathCall>());
    // `v[1..]` is a copy of those elements, which writes would not reach.
    if (const auto* sub = syntax.base->get_if<ast::Subscript>(); syntax.changes && sub && sub->index->is<ast::Range>()) {
      g_.report("E2034", fmt::format("Array index must be integer: `iter_mut` on a range of elements followed by "
                                     "`{}` is not supported; change the elements through their indexes",
                                     what));
    }
    // A variable holding a chain walked one element at a time is read here
    // to be walked on.
    const bool variable = syntax.base->is<ast::Var>();
    if (variable) g_.iterators_.start_lazy_read();
    uint32_t value = g_.lower_expr(*syntax.base);
    if (variable) g_.iterators_.end_lazy_read();
    if (syntax.user_iterator) return with_acts(user_iterator(value), acts(g_, *syntax.base));
    return collection(value, what, syntax.changes);
  }

  // The elements of `std::iter::once`, `repeat`, `from_fn` and
  // `successors`. The closures run only when the walk asks for the next
  // element, so a `take` in front of an endless one ends it.
  std::optional<Pipeline> made_from(const ast::PathCall& call) {
    restarts_ = restarts_ || resumable_;
    const std::string_view kind = iter_source(ast::AstNode(call));
    if (kind == "once" || kind == "repeat") {
      const uint32_t value = g_.make_slot_like(g_.lower_expr(call.args[0]));
      const bool once = kind == "once";
      return fresh(
          [this, value, once](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
            if (once) return index_loop(g_.next_id_with_lit(0), g_.next_id_with_lit(1), ty::i64(), false, stops,
                                        [&](uint32_t) { sink(value); });
            forever(stops, [&] { sink(value); });
          },
          once);
    }
    const bool from_fn = kind == "from_fn";
    const uint32_t first = from_fn ? 0 : g_.make_slot_like(g_.lower_expr(call.args[0]));
    const uint32_t step = g_.make_slot_like(g_.lower_expected(call.args[from_fn ? 0 : 1], nullptr));
    const std::string what(kind);
    const bool acting = may_act(call.args[from_fn ? 0 : 1], g_.declarations_);
    return with_acts(fresh(
        [this, first, step, from_fn, what](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
          // `successors`: the option the next element comes from, and
          // whether the walk has taken the first one yet.
          const uint32_t current = from_fn ? 0 : g_.make_slot_like(first);
          const uint32_t started = from_fn ? 0 : new_flag();
          forever(stops, [&] {
            uint32_t cell = current;
            if (from_fn) {
              cell = g_.call_closure(step, what, {}, g_.take_id());
            } else {
              MirBody next = g_.collect([&] {
                const uint32_t made = g_.call_closure(step, what, {payload(current)}, g_.take_id());
                g_.emit(MirStmt::Assign{current, made});
              });
              g_.emit(MirStmt::If{std::move(next), {}, std::nullopt, started});
              g_.emit(MirStmt::Assign{started, g_.next_id_with_lit(1)});
            }
            g_.emit(MirStmt::If{MirBody{MirStmt::Break{}}, {}, std::nullopt,
                                g_.negate_bool(g_.variant_test("Option::Some", cell))});
            sink(payload(cell));
          });
        },
        false), acting);
  }

  static Pipeline with_acts(Pipeline p, bool acts) {
    p.acts = acts;
    return p;
  }

  // A loop that only a stop or a `break` ends.
  void forever(const std::vector<uint32_t>& stops, const std::function<void()>& body) {
    MirBody round = g_.collect([&] {
      g_.in_scope([&] {
        check_stops(stops);
        body();
      });
    });
    g_.emit(MirStmt::While{std::move(round), g_.next_id_with_lit(1)});
  }

  // The `Some` value of an option cell, typed as the cell says.
  uint32_t payload(uint32_t cell) {
    const std::optional<Type> element = ty::cell_payload(g_.types.get(cell), false);
    uint32_t data = g_.take_id();
    g_.emit(MirStmt::Call{"option_get_data", {cell}, {}, data});
    if (element) {
      g_.set_slot(data, *element);
    } else {
      g_.set_unknown_slot(data);
    }
    return data;
  }

  // `next` of the value called until it gives `None`. The value is the
  // address of its struct, so a walk that stops early (`take`, `find`, a
  // `break`) leaves it where a later `next` goes on from.
  Pipeline user_iterator(uint32_t value) {
    restarts_ = restarts_ || resumable_;
    const uint32_t held = g_.make_slot_like(value);
    return fresh(
        [this, held](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
          MirBody round = g_.collect([&] {
            g_.in_scope([&] {
              check_stops(stops);
              sink(user_next(held, MirBody{MirStmt::Break{}}));
            });
          });
          g_.emit(MirStmt::While{std::move(round), g_.next_id_with_lit(1)});
        },
        false);
  }

  // One `next()` of the program's iterator in `held`: its element, after
  // `at_end` has run when it gave `None`. Call inside a scope of its own.
  uint32_t user_next(uint32_t held, MirBody at_end) {
    const std::string name = fmt::format("{{iterator {}}}", held);
    g_.bind_local(name, held);
    const ast::AstNode call(ast::Call{ast::NodeBox(ast::AstNode(ast::Var{name})), "next", {}, {}});
    const uint32_t cell = g_.lower_expr(call);
    g_.emit(MirStmt::If{std::move(at_end), {}, std::nullopt, g_.negate_bool(g_.variant_test("Option::Some", cell))});
    return payload(cell);
  }

  // A closure argument of an adapter or end, lowered before the loop.
  std::optional<uint32_t> closure_arg(const ast::Call& call, size_t k = 0) {
    if (call.args.size() <= k) {
      g_.report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", call.method, k + 1,
                                     k == 0 ? "" : "s"));
      return std::nullopt;
    }
    return g_.lower_expected(call.args[k], nullptr);
  }

  std::optional<uint32_t> count_arg(const ast::Call& call) {
    if (call.args.size() != 1) {
      g_.report("E2007", fmt::format("Wrong argument count: `{}` takes one count", call.method));
      return std::nullopt;
    }
    return g_.make_slot(g_.lower_expr(call.args[0]), ty::i64());
  }

  uint32_t counter() { return g_.make_slot(g_.next_id_with_lit(0), ty::i64()); }

  void bump(uint32_t slot) {
    uint32_t next = g_.take_id();
    g_.set(next, MirExpr::BinaryOp{slot, "+", g_.next_id_with_lit(1)}, ty::i64());
    g_.emit(MirStmt::Assign{slot, next});
  }

  void skip_unless(uint32_t test) { g_.emit(MirStmt::If{MirBody{MirStmt::Continue{}}, {}, std::nullopt, g_.negate_bool(test)}); }

  // A new pipeline whose source is everything `p` gives.
  Pipeline over(Pipeline p, bool single_loop) {
    auto held = std::make_shared<Pipeline>(std::move(p));
    Pipeline next = fresh(
        [this, held](bool, const std::vector<uint32_t>& stops, const Sink& sink) { run(*held, stops, sink); }, false);
    next.single_loop = single_loop && held->single_loop;
    next.acts = held->acts;
    return next;
  }

  bool add_adapter(Pipeline& p, const ast::Call& call) {
    const std::string& m = call.method;
    auto arity = [&](size_t n) {
      if (call.args.size() == n) return true;
      g_.report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", m, n, n == 1 ? "" : "s"));
      return false;
    };
    for (size_t k = 0; k < call.args.size(); ++k)
      if (takes_callable(m, k, call.args) && callable_acts(g_, call.args[k])) p.acts = true;
    if (m == "chain" || m == "flat_map" || m == "flatten") restarts_ = restarts_ || resumable_;
    if (m == "cloned" || m == "copied") return arity(0);
    if (m == "rev") {
      if (!arity(0)) return false;
      if (p.reversible && p.elementwise) {
        p.backwards = !p.backwards;
        return true;
      }
      // Collected first, then walked from its end.
      restarts_ = restarts_ || resumable_;
      const uint32_t vector = materialize(p);
      std::optional<Pipeline> back = collection(vector, "rev");
      back->backwards = true;
      p = std::move(*back);
      return true;
    }
    if (m == "map" || m == "filter" || m == "inspect") {
      auto f = closure_arg(call);
      if (!f) return false;
      const uint32_t callable = *f;
      const bool typed = &call == last_map_;
      p.stages.push_back([this, callable, m, typed](uint32_t v, const Sink& next) {
        uint32_t out = g_.take_id();
        std::optional<Type> element = typed ? element_target() : std::nullopt;
        std::optional<Type> outer = element ? std::exchange(g_.parse_target_, element) : g_.parse_target_;
        g_.call_closure(callable, m, {v}, out);
        g_.parse_target_ = std::move(outer);
        if (m == "filter") skip_unless(out);
        next(m == "map" ? out : v);
      });
      return true;
    }
    p.elementwise = false;
    if (m == "enumerate") {
      if (!arity(0)) return false;
      const uint32_t n = counter();
      p.stages.push_back([this, n](uint32_t v, const Sink& next) {
        uint32_t index = g_.make_slot(n, Type{Type::Usize{}});
        bump(n);
        next(pair(index, v));
      });
      return true;
    }
    if (m == "take" || m == "skip" || m == "step_by") {
      auto count = count_arg(call);
      if (!count) return false;
      const uint32_t n = *count;
      const uint32_t seen = counter();
      const uint32_t stop = p.stop;
      if (m == "take") {
        // Nothing more is read once n elements went by.
        uint32_t none = g_.take_id();
        g_.set(none, MirExpr::BinaryOp{n, "<=", g_.next_id_with_lit(0)}, ty::boolean());
        g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}}, {}, std::nullopt, none});
        p.stages.push_back([this, n, seen, stop](uint32_t v, const Sink& next) {
          bump(seen);
          uint32_t full = g_.take_id();
          g_.set(full, MirExpr::BinaryOp{seen, ">=", n}, ty::boolean());
          g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}}, {}, std::nullopt, full});
          next(v);
        });
      } else if (m == "skip") {
        p.stages.push_back([this, n, seen](uint32_t v, const Sink& next) {
          uint32_t early = g_.take_id();
          g_.set(early, MirExpr::BinaryOp{seen, "<", n}, ty::boolean());
          MirBody pass = g_.collect([&] {
            bump(seen);
            g_.emit(MirStmt::Continue{});
          });
          g_.emit(MirStmt::If{std::move(pass), {}, std::nullopt, early});
          next(v);
        });
      } else {
        uint32_t positive = g_.take_id();
        g_.set(positive, MirExpr::BinaryOp{n, ">", g_.next_id_with_lit(0)}, ty::boolean());
        g_.emit(MirStmt::InvariantCheck{"assertion failed: step != 0", positive});
        p.stages.push_back([this, n, seen](uint32_t v, const Sink& next) {
          uint32_t phase = g_.take_id();
          g_.emit(MirStmt::Call{"%", {seen, n}, {}, phase});
          g_.set_slot(phase, ty::i64());
          uint32_t first = g_.take_id();
          g_.set(first, MirExpr::BinaryOp{phase, "==", g_.next_id_with_lit(0)}, ty::boolean());
          bump(seen);
          skip_unless(first);
          next(v);
        });
      }
      return true;
    }
    if (m == "scan") {
      // `scan(init, |state, x| ..)`: the closure changes the state through
      // its address and gives an option; the first None ends the walk.
      if (call.args.size() != 2) {
        g_.report("E2007", "Wrong argument count: `scan` takes 2 arguments");
        return false;
      }
      const uint32_t state = g_.make_slot_like(g_.lower_expr(call.args[0]));
      auto f = closure_arg(call, 1);
      if (!f) return false;
      const uint32_t callable = *f;
      const uint32_t stop = p.stop;
      p.stages.push_back([this, callable, state, stop](uint32_t v, const Sink& next) {
        uint32_t place = g_.take_id();
        g_.set(place, MirExpr::AddressOf{state}, ty::pointer_to(g_.type_or_i64(state)));
        uint32_t out = g_.take_id();
        g_.call_closure(callable, "scan", {place, v}, out);
        const Type* cell = g_.types.get(out);
        uint32_t some = g_.variant_test("Option::Some", out);
        MirBody end{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}};
        g_.emit(MirStmt::If{std::move(end), {}, std::nullopt, g_.negate_bool(some)});
        uint32_t data = g_.take_id();
        g_.emit(MirStmt::Call{"option_get_data", {out}, {}, data});
        g_.set_slot(data, ty::cell_payload(cell, false).value_or(g_.type_or_i64(state)));
        next(data);
      });
      return true;
    }
    if (m == "take_while" || m == "skip_while") {
      auto f = closure_arg(call);
      if (!f) return false;
      const uint32_t callable = *f;
      const uint32_t stop = p.stop;
      if (m == "take_while") {
        p.stages.push_back([this, callable, stop](uint32_t v, const Sink& next) {
          uint32_t keep = g_.take_id();
          g_.call_closure(callable, "take_while", {v}, keep);
          MirBody end{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}};
          g_.emit(MirStmt::If{std::move(end), {}, std::nullopt, g_.negate_bool(keep)});
          next(v);
        });
      } else {
        const uint32_t skipping = g_.make_slot(g_.next_id_with_lit(1), ty::boolean());
        p.stages.push_back([this, callable, skipping](uint32_t v, const Sink& next) {
          MirBody test = g_.collect([&] {
            uint32_t drop = g_.take_id();
            g_.call_closure(callable, "skip_while", {v}, drop);
            g_.emit(MirStmt::If{MirBody{MirStmt::Continue{}}, {}, std::nullopt, drop});
            g_.emit(MirStmt::Assign{skipping, g_.next_id_with_lit(0)});
          });
          g_.emit(MirStmt::If{std::move(test), {}, std::nullopt, skipping});
          next(v);
        });
      }
      return true;
    }
    if (m == "zip") {
      if (!arity(1)) return false;
      return add_zip(p, call.args[0]);
    }
    if (m == "chain") {
      if (!arity(1)) return false;
      std::optional<Pipeline> second = build_iterable(call.args[0], "chain");
      if (!second) return false;
      auto first = std::make_shared<Pipeline>(std::move(p));
      auto then = std::make_shared<Pipeline>(std::move(*second));
      const bool acting = first->acts || then->acts;
      p = fresh(
          [this, first, then](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
            run(*first, stops, sink);
            run(*then, stops, sink);
          },
          false);
      p.single_loop = false;
      p.acts = acting;
      return true;
    }
    if (m == "filter_map" || m == "flat_map" || m == "flatten") {
      std::optional<uint32_t> callable;
      if (m == "flatten") {
        if (!arity(0)) return false;
      } else {
        callable = closure_arg(call);
        if (!callable) return false;
      }
      if (m == "filter_map") {
        const uint32_t f = *callable;
        p.stages.push_back([this, f](uint32_t v, const Sink& next) {
          uint32_t cell = g_.take_id();
          g_.call_closure(f, "filter_map", {v}, cell);
          if (!some_payload(cell, "filter_map")) return;
          next(last_payload_);
        });
        return true;
      }
      Pipeline outer = std::move(p);
      const std::string what = m;
      outer.stages.push_back([this, callable, what](uint32_t v, const Sink& next) {
        uint32_t inner = v;
        if (callable) {
          inner = g_.take_id();
          g_.call_closure(*callable, what, {v}, inner);
        }
        next(inner);
      });
      p = over(std::move(outer), false);
      // The stage after the source takes each inner collection apart.
      p.stages.push_back([this, what](uint32_t inner, const Sink& next) { walk_inner(inner, what, next); });
      return true;
    }
    g_.report("E2006", fmt::format("Undefined function: the iterator method `{}` is not supported", m));
    return false;
  }

  // Each element of an option (when Some), a result (when Ok), a vector or
  // an array in `inner`.
  void walk_inner(uint32_t inner, const std::string& what, const Sink& next) {
    const auto* named = g_.types.get(inner) ? g_.types.get(inner)->as<Type::Named>() : nullptr;
    if (named && named->name == "Result" && ty::cell_payload(g_.types.get(inner), false)) {
      skip_unless(g_.variant_test("Result::Ok", inner));
      next(g_.cell_content(inner, false));
      return;
    }
    if (ty::cell_payload(g_.types.get(inner), false)) {
      if (some_payload(inner, what)) next(last_payload_);
      return;
    }
    const ty::ValueType kind = g_.value_type(inner);
    if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
      g_.report("E2002", fmt::format("`{}` cannot iterate over what it is given: it takes vectors, arrays and "
                                     "options (collect an inner chain into a vector)",
                                     what));
      return;
    }
    const uint32_t sequence = g_.make_slot_like(inner);
    index_loop(g_.next_id_with_lit(0), length_of(sequence), ty::i64(), false, {},
               [&](uint32_t i) { next(element_at(sequence, i)); });
  }

  // Skips the element unless the option in `cell` holds a value, which is
  // then in `last_payload_`. False when `cell` is no option.
  bool some_payload(uint32_t cell, const std::string& what) {
    std::optional<Type> held = ty::cell_payload(g_.types.get(cell), false);
    const auto* named = g_.types.get(cell) ? g_.types.get(cell)->as<Type::Named>() : nullptr;
    if (!held || !named || named->name != "Option") {
      g_.report("E2008", fmt::format("Argument type mismatch: the closure of `{}` must give an `Option`", what));
      return false;
    }
    skip_unless(g_.variant_test("Option::Some", cell));
    uint32_t data = g_.take_id();
    g_.emit(MirStmt::Call{"option_get_data", {cell}, {}, data});
    g_.set_slot(data, *held);
    last_payload_ = data;
    return true;
  }
  uint32_t last_payload_ = 0;

  bool add_zip(Pipeline& p, const ast::AstNode& other) {
    const ast::AstNode* inner = &other;
    if (const auto* borrow = inner->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
      inner = &*borrow->expr;
    const uint32_t stop = p.stop;
    // A range pairs by counting; anything else is read by index, a chain
    // collected first.
    if (is_range(*inner)) {
      const Bounds b = bounds(*inner);
      const uint32_t at = b.first;
      const uint32_t past = b.past;
      const Type type = b.type;
      p.stages.push_back([this, at, past, type, stop](uint32_t v, const Sink& next) {
        uint32_t done = g_.take_id();
        g_.set(done, MirExpr::BinaryOp{at, ">=", past}, ty::boolean());
        g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}}, {},
                            std::nullopt, done});
        uint32_t mine = g_.make_slot(at, type);
        uint32_t moved = g_.take_id();
        g_.set(moved, MirExpr::BinaryOp{at, "+", g_.next_id_with_lit(1)}, type);
        g_.emit(MirStmt::Assign{at, moved});
        next(pair(v, mine));
      });
      return true;
    }
    uint32_t sequence = 0;
    std::optional<ChainSyntax> syntax = read_chain(*inner, true);
    if (!syntax) syntax = user(g_, *inner, "zip");
    // A variable holding a chain walked one element at a time gives one
    // element per pair.
    bool on_lazy = false;
    if (!syntax) {
      syntax = held(g_, *inner);
      const auto* var = syntax ? syntax->base->get_if<ast::Var>() : nullptr;
      on_lazy = var && g_.iterators_.is_lazy(g_.locals.at(var->name));
      if (!on_lazy) syntax.reset();
    }
    // The program's own iterator is asked for one element per pair, as it
    // may never end (`(1..=3).zip(Fib::new())`).
    if (syntax && syntax->user_iterator && syntax->adapters.empty() && !syntax->producer) {
      const uint32_t held = g_.make_slot_like(g_.lower_expr(*syntax->base));
      p.stages.push_back([this, held, stop](uint32_t v, const Sink& next) {
        g_.in_scope([&] {
          const uint32_t mine =
              user_next(held, MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}});
          next(pair(v, mine));
        });
      });
      return true;
    }
    // A chain whose closures act, or whose range is too long to gather, is
    // asked for one element per pair, as Rust's `zip` does.
    if (syntax && !syntax->user_iterator && (on_lazy || acts(g_, *inner) || is_long_range(*syntax->base))) {
      auto other = std::make_shared<ChainLowering>(g_);
      other->resumable_ = true;
      std::optional<Pipeline> q = other->build(*syntax, "zip");
      if (!q) return false;
      if (!other->restarts_) {
        auto walked = std::make_shared<Pipeline>(std::move(*q));
        p.stages.push_back([this, other, walked, stop](uint32_t v, const Sink& next) {
          const uint32_t got = new_flag();
          const uint32_t mine = g_.take_id();
          g_.set_slot(mine, ty::i64());
          other->run(*walked, {got}, [&](uint32_t value) {
            g_.set_slot(mine, g_.type_or_i64(value));
            g_.emit(MirStmt::Assign{mine, value});
            g_.emit(MirStmt::Assign{got, g_.next_id_with_lit(1)});
            g_.emit(MirStmt::Break{});
          });
          g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}}, {},
                              std::nullopt, g_.negate_bool(got)});
          next(pair(v, mine));
        });
        return true;
      }
      q->acts = true;
      sequence = materialize(*q);
    } else if (syntax) {
      std::optional<Pipeline> q = build(*syntax, "zip");
      if (!q) return false;
      sequence = materialize(*q);
    } else {
      sequence = g_.make_slot_like(g_.lower_expr(*inner));
      const ty::ValueType kind = g_.value_type(sequence);
      if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
        g_.report("E2002", "`zip` cannot iterate over this value: it pairs with ranges, arrays, vectors and chains");
        return false;
      }
    }
    const uint32_t n = length_of(sequence);
    const uint32_t k = counter();
    p.stages.push_back([this, sequence, n, k, stop](uint32_t v, const Sink& next) {
      uint32_t done = g_.take_id();
      g_.set(done, MirExpr::BinaryOp{k, ">=", n}, ty::boolean());
      g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}}, {},
                          std::nullopt, done});
      uint32_t other_element = element_at(sequence, k);
      bump(k);
      next(pair(v, other_element));
    });
    return true;
  }

 public:
  // Runs `p` into `end` (the method `call` names, or "collect" for a chain
  // that ends in an adapter) and gives what the end builds.
  uint32_t finish(Pipeline& p, const ast::Call& call, const std::string& end, uint32_t id);
  // `collect` into a `Result` or an `Option`; none when `call` gathers into
  // neither.
  std::optional<uint32_t> finish_into_cell(Pipeline& p, const ast::Call& call, uint32_t id);
  // The payload of the cell `value`, or the walk ends with the cell's `Err`
  // or `None` kept; none (after a refusal) when `value` is no such cell.
  std::optional<uint32_t> gathered_payload(Pipeline& p, uint32_t value);
  // The error of the failed cell `cell` as the gathered `Result` holds it;
  // none (after a refusal) when it cannot be.
  std::optional<uint32_t> gathered_error(uint32_t cell);
  uint32_t struct_total(Pipeline& p, const std::string& end, const Type& element, uint32_t id);
  // `for pattern in chain { body }`: the body is the walk's sink.
  void for_each_element(Pipeline& p, const ast::For& loop);

  // The chain of `syntax` kept by a variable and walked one element at a
  // time: the cursor the variable holds, registered with the generator.
  // None after a refusal.
  static std::optional<uint32_t> hold_lazily(MirGen& g, const ChainSyntax& syntax);
  // Takes the next element of a lazily held chain into its cursor's
  // vector when the cursor has none left to give.
  void pull(LazyChain& lazy);
  // A source walking a lazily held chain on: each element is pulled, then
  // taken from the cursor.
  Pipeline pulled(const std::shared_ptr<LazyChain>& lazy);
};

// A chain that a variable holds and that is walked one element at a time:
// its pipeline (whose sources and adapters keep their state in slots made
// at the `let`), and the cursor over the elements pulled from it so far.
struct LazyChain {
  std::unique_ptr<ChainLowering> chain;
  ChainLowering::Pipeline pipeline;
  uint32_t cursor = 0;
  uint32_t items = 0;
};

std::optional<uint32_t> ChainLowering::hold_lazily(MirGen& g, const ChainSyntax& syntax) {
  auto lazy = std::make_shared<LazyChain>();
  lazy->chain = std::make_unique<ChainLowering>(g);
  lazy->chain->resumable_ = true;
  std::optional<Pipeline> p = lazy->chain->build(syntax, "next");
  if (!p) return std::nullopt;
  if (lazy->chain->restarts_) {
    g.report("E4004", "Unsupported feature: an iterator kept in a variable whose closures print or change state, "
                      "or whose range is too long to gather, made with `chain`, `flat_map`, `flatten`, `rev`, "
                      "`windows`, `chunks`, a map's iterator or the program's own iterator: it cannot be walked "
                      "one element at a time yet; walk the chain where it is made");
    return std::nullopt;
  }
  lazy->pipeline = std::move(*p);
  lazy->items = g.take_id();
  g.emit(MirStmt::Call{"kivo_vec_new", {g.next_id_with_lit(0)}, {}, lazy->items});
  g.set_slot(lazy->items, ty::dynamic_array(ty::i64()));
  lazy->cursor = g.cursor_over(lazy->items);
  g.iterators_.keep_lazy(lazy->cursor, lazy);
  return lazy->cursor;
}

void ChainLowering::pull(LazyChain& lazy) {
  MirGen& g = g_;
  const Type index_type = ty::i64();
  const uint32_t at = g.tuple_part(lazy.cursor, 1, &index_type);
  uint32_t wanting = g.take_id();
  g.set(wanting, MirExpr::BinaryOp{at, ">=", length_of(lazy.items)}, ty::boolean());
  MirBody fill = g.collect([&] {
    const uint32_t got = new_flag();
    run(lazy.pipeline, {got}, [&](uint32_t value) {
      const Type element = g.type_or_i64(value);
      g.types.insert_or_assign(lazy.items, ty::dynamic_array(element));
      g.types.insert_or_assign(lazy.cursor, Type::named(std::string(kCursorType), {element}));
      g.push_into(lazy.items, value);
      g.emit(MirStmt::PtrStore{lazy.cursor, lazy.items, 8});
      g.emit(MirStmt::Assign{got, g.next_id_with_lit(1)});
      g.emit(MirStmt::Break{});
    });
  });
  g.emit(MirStmt::If{std::move(fill), {}, std::nullopt, wanting});
}

ChainLowering::Pipeline ChainLowering::pulled(const std::shared_ptr<LazyChain>& lazy) {
  return with_acts(fresh(
      [this, lazy](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
        forever(stops, [&] {
          lazy->chain->pull(*lazy);
          MirGen& g = g_;
          const Type* held = g.types.get(lazy->cursor);
          const Type element = held->as<Type::Named>()->args.front();
          const Type items_type = ty::dynamic_array(element);
          const Type index_type = ty::i64();
          const uint32_t items = g.tuple_part(lazy->cursor, 0, &items_type);
          const uint32_t at = g.make_slot(g.tuple_part(lazy->cursor, 1, &index_type), ty::i64());
          uint32_t left = g.take_id();
          g.set(left, MirExpr::BinaryOp{at, "<", length_of(items)}, ty::boolean());
          g.emit(MirStmt::If{MirBody{MirStmt::Break{}}, {}, std::nullopt, g.negate_bool(left)});
          uint32_t place = g.take_id();
          g.set(place, MirExpr::BinaryOp{lazy->cursor, "+", g.next_id_with_lit(8)}, ty::i64());
          uint32_t past = g.take_id();
          g.set(past, MirExpr::BinaryOp{at, "+", g.next_id_with_lit(1)}, ty::i64());
          g.emit(MirStmt::PtrStore{place, past, 8});
          sink(element_at(items, at));
        });
      },
      false), lazy->pipeline.acts);
}

std::optional<uint32_t> MirGen::lower_lazy_call(const ast::Call& call, uint32_t id) {
  if (!iterators_.any_lazy() || !call.receiver) return std::nullopt;
  const auto* var = (*call.receiver)->get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  std::shared_ptr<LazyChain> lazy = local == locals.end() ? nullptr : iterators_.lazy_chain(local->second);
  const std::string& m = call.method;
  if (!lazy || (m != "next" && m != "peek" && m != "next_if" && m != "next_if_eq"))
    return std::nullopt;
  mir::IdList ids{lazy->cursor};
  for (const auto& arg : call.args) ids.push_back(lower_expected(arg, nullptr));
  lazy->chain->pull(*lazy);
  return lower_cursor_method(m, ids, id);
}

void MirGen::refuse_lazy_read(const std::string& name, uint32_t slot) {
  if (!iterators_.is_lazy(slot)) return;
  report("E4004", fmt::format("Unsupported feature: `{}` holds an iterator whose elements are made one at a time "
                              "(its closures print or change state, or its range is too long to gather): it can "
                              "be walked with `next`, `peek`, `for` and further adapters only",
                              name));
  iterators_.forget_lazy(slot);
}

namespace {

size_t end_arity(std::string_view end) {
  if (end == "fold") return 2;
  if (end == "any" || end == "all" || end == "for_each" || end == "position" || end == "find" ||
      end == "find_map" || end == "nth" || end == "max_by_key" || end == "min_by_key" || end == "max_by" ||
      end == "min_by" || end == "reduce")
    return 1;
  return 0;
}

bool is_map_text(std::string_view text) {
  for (std::string_view head : {"HashMap", "BTreeMap", "HashSet", "BTreeSet", "std::collections::"})
    if (text.starts_with(head)) return true;
  return false;
}

}  // namespace

uint32_t ChainLowering::finish(Pipeline& p, const ast::Call& call, const std::string& end, uint32_t id) {
  MirGen& g = g_;
  const bool written = end == call.method;
  const size_t want = end_arity(end);
  if (written && call.args.size() != want) {
    g.report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", end, want, want == 1 ? "" : "s"));
    g.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (end == "collect" && !gather_)
    if (std::optional<uint32_t> cell = finish_into_cell(p, call, id)) return *cell;
  // `collect::<HashSet<_>>()`, or into a `let` declared a map or set: the
  // elements are gathered as for a vector, then keyed.
  std::optional<Type> keyed;
  if (end == "collect" && !call.type_args.empty() && is_map_text(call.type_args.front())) {
    keyed = g.declared_type(call.type_args.front());
  } else if (end == "collect" && call.type_args.empty() && g.parse_target_ &&
             ty::classify(&*g.parse_target_).is(ty::ValueType::Kind::Map)) {
    keyed = *g.parse_target_;
  }
  // Arguments, lowered before the loop as Rust evaluates them.
  uint32_t initial = 0;
  uint32_t callable = 0;
  uint32_t wanted = 0;
  if (end == "fold") {
    initial = g.lower_expr(call.args[0]);
    callable = g.lower_expected(call.args[1], nullptr);
  } else if (end == "nth") {
    wanted = g.make_slot(g.lower_expr(call.args[0]), ty::i64());
  } else if (want == 1) {
    callable = g.lower_expected(call.args[0], nullptr);
  }
  const uint32_t zero = g.next_id_with_lit(0);
  const uint32_t one = g.next_id_with_lit(1);
  const bool choosing = end == "max" || end == "min" || end == "max_by_key" || end == "min_by_key" ||
                        end == "max_by" || end == "min_by";
  const bool optional = choosing || end == "position" || end == "find" || end == "find_map" || end == "last" ||
                        end == "nth" || end == "reduce" || end == "next";
  // What the loop builds; its type may be known only once the loop's body
  // is lowered. A fold's accumulator has its start's type from the first
  // round, so the closure that takes it is typed by it.
  uint32_t result = g.take_id();
  g.set_slot(result, end == "any" || end == "all" ? ty::boolean()
                     : end == "fold"               ? g.type_or_i64(initial)
                                                   : ty::i64());
  if (end == "fold" && holds_untyped(g.types.get(initial))) {
    const std::optional<std::string> text = declared_first_param(call.args[1]);
    if (const std::optional<Type> declared = text ? g.declared_type(*text) : std::nullopt)
      g.types.insert_or_assign(result, *declared);
  }
  const uint32_t found = optional ? g.make_slot(zero, ty::boolean()) : 0;
  const uint32_t index = end == "position" || end == "nth" ? counter() : 0;
  const uint32_t best_key = end == "max_by_key" || end == "min_by_key" ? g.take_id() : 0;
  std::optional<Type> result_type;
  std::optional<Type> key_type;
  if (end == "position") result_type = Type{Type::Usize{}};
  // `sum::<f64>()`: the type written, also when no element comes.
  if ((end == "sum" || end == "product") && !call.type_args.empty()) {
    result_type = g.declared_type(call.type_args.front());
    if (result_type) g.types.insert_or_assign(result, *result_type);
  }
  auto learn = [&](uint32_t value) {
    if (result_type) return;
    result_type = g.type_or_i64(value);
    g.types.insert_or_assign(result, *result_type);
  };
  auto stop = [&] { stop_here(p); };

  MirBody body = g.collect([&] {
    run(p, {}, [&](uint32_t value) {
      if (end == "collect") {
        if (gather_) {
          const std::optional<uint32_t> payload = gathered_payload(p, value);
          if (!payload) return;
          value = *payload;
        }
        learn(value);
        g.push_into(result, value);
      } else if (end == "sum" || end == "product") {
        learn(value);
        uint32_t next = g.take_id();
        // An f32's running total is rounded to single precision at each
        // step, as the f32 operator does; a double total drifts from it.
        const bool single = result_type->is(types::TypeTag::F32);
        g.set(next, MirExpr::BinaryOp{result, end == "sum" ? "+" : "*", value}, single ? ty::f64() : *result_type);
        if (single) {
          const uint32_t rounded = g.take_id();
          g.set(rounded, MirExpr::As{next, *result_type}, *result_type);
          next = rounded;
        }
        // A u8's sum wraps at 8 bits, as the operator does.
        g.emit(MirStmt::Assign{result, g.wrapped_to_width(next, *result_type, end == "sum" ? "+" : "*")});
      } else if (end == "count") {
        bump(result);
      } else if (end == "fold") {
        uint32_t next = g.take_id();
        g.call_closure(callable, "fold", {result, value}, next);
        // `fold(HashMap::new(), |mut m: HashMap<K, V>, x| ..)`: the closure
        // says what the empty start holds.
        if (const Type* made = g.types.get(next); made && holds_untyped(g.types.get(result)))
          g.types.insert_or_assign(result, *made);
        g.emit(MirStmt::Assign{result, next});
      } else if (end == "for_each") {
        uint32_t ignored = g.take_id();
        g.call_closure(callable, "for_each", {value}, ignored);
      } else if (end == "any" || end == "all") {
        uint32_t test = g.take_id();
        g.call_closure(callable, end, {value}, test);
        MirBody decided{MirStmt::Assign{result, end == "any" ? one : zero}, MirStmt::Assign{p.stop, one},
                        MirStmt::Break{}};
        g.emit(MirStmt::If{std::move(decided), {}, std::nullopt, end == "any" ? test : g.negate_bool(test)});
      } else if (end == "position" || end == "nth") {
        uint32_t hit = 0;
        if (end == "position") {
          hit = g.take_id();
          g.call_closure(callable, "position", {value}, hit);
        } else {
          learn(value);
          hit = g.take_id();
          g.set(hit, MirExpr::BinaryOp{index, "==", wanted}, ty::boolean());
        }
        MirBody take = g.collect([&] {
          g.emit(MirStmt::Assign{result, end == "position" ? index : value});
          g.emit(MirStmt::Assign{found, one});
          stop();
        });
        g.emit(MirStmt::If{std::move(take), {}, std::nullopt, hit});
        bump(index);
      } else if (end == "find") {
        learn(value);
        uint32_t hit = g.take_id();
        g.call_closure(callable, "find", {value}, hit);
        MirBody take = g.collect([&] {
          g.emit(MirStmt::Assign{result, value});
          g.emit(MirStmt::Assign{found, one});
          stop();
        });
        g.emit(MirStmt::If{std::move(take), {}, std::nullopt, hit});
      } else if (end == "find_map") {
        uint32_t cell = g.take_id();
        g.call_closure(callable, "find_map", {value}, cell);
        if (!some_payload(cell, "find_map")) return;
        learn(last_payload_);
        g.emit(MirStmt::Assign{result, last_payload_});
        g.emit(MirStmt::Assign{found, one});
        stop();
      } else if (end == "last" || end == "next") {
        // `next` of a chain made in place (`s.chars().next()`) is its first.
        learn(value);
        g.emit(MirStmt::Assign{result, value});
        g.emit(MirStmt::Assign{found, one});
        if (end == "next") stop();
      } else if (end == "reduce") {
        learn(value);
        MirBody first{MirStmt::Assign{result, value}, MirStmt::Assign{found, one}};
        MirBody later = g.collect([&] {
          uint32_t next = g.take_id();
          g.call_closure(callable, "reduce", {result, value}, next);
          g.emit(MirStmt::Assign{result, next});
        });
        g.emit(MirStmt::If{std::move(later), std::move(first), std::nullopt, found});
      } else if (choosing) {
        learn(value);
        // Rust keeps the last of equal maxima and the first of equal minima.
        const bool max = end.starts_with("max");
        uint32_t take = g.make_slot(one, ty::boolean());
        uint32_t key = 0;
        if (best_key) {
          key = g.take_id();
          g.call_closure(callable, end, {value}, key);
          if (!key_type) {
            key_type = g.type_or_i64(key);
            g.set_slot(best_key, *key_type);
          }
        }
        MirBody versus = g.collect([&] {
          uint32_t order = 0;
          if (end == "max_by" || end == "min_by") {
            order = g.take_id();
            g.call_closure(callable, end, {result, value}, order);
          } else if (best_key) {
            order = g.compare_values(best_key, key);
          } else {
            order = g.compare_values(result, value);
          }
          uint32_t keep_old = g.take_id();
          g.set(keep_old, MirExpr::BinaryOp{order, max ? "==" : "!=", g.next_id_with_lit(2)}, ty::boolean());
          g.emit(MirStmt::If{MirBody{MirStmt::Assign{take, zero}}, {}, std::nullopt, keep_old});
        });
        g.emit(MirStmt::If{std::move(versus), {}, std::nullopt, found});
        MirBody keep{MirStmt::Assign{result, value}, MirStmt::Assign{found, one}};
        if (best_key) keep.push_back(MirStmt::Assign{best_key, key});
        g.emit(MirStmt::If{std::move(keep), {}, std::nullopt, take});
      }
    });
  });
  if ((end == "sum" || end == "product") && result_type && ty::classify(&*result_type).is(ty::ValueType::Kind::Struct))
    return struct_total(p, end, *result_type, id);
  // The start of what the loop builds, before the loop.
  if (end == "collect") {
    g.emit(MirStmt::Call{"kivo_vec_new", {zero}, {}, result});
  } else if (end == "fold") {
    g.emit(MirStmt::Assign{result, initial});
    if (!holds_untyped(g.types.get(initial)) || !g.types.get(result)) g.types.insert_or_assign(result, g.type_or_i64(initial));
  } else if (end == "product" && result_type && is_float_type(*result_type)) {
    uint32_t unit = g.take_id();
    g.set(unit, MirExpr::Lit{0x3FF0000000000000}, ty::f64());
    g.emit(MirStmt::Assign{result, unit});
  } else {
    // 0 is 0.0 too; `all` starts true.
    g.emit(MirStmt::Assign{result, end == "all" || end == "product" ? one : zero});
  }
  if (best_key) {
    if (!key_type) g.set_slot(best_key, ty::i64());
    g.emit(MirStmt::Assign{best_key, zero});
  }
  for (auto& s : body) g.emit(std::move(s));

  if (end == "collect") {
    g.types.insert_or_assign(result, ty::dynamic_array(result_type.value_or(ty::i64())));
  } else if (result_type) {
    g.types.insert_or_assign(result, *result_type);
  }
  if (optional) {
    const Type held = result_type.value_or(ty::i64());
    return g.option_cell(found, held, [&] { return result; });
  }
  if (keyed && ty::classify(&*keyed).is(ty::ValueType::Kind::Map)) return g.collect_keyed(result, *keyed);
  // `collect::<String>()` (or, without a turbofish, into a `let s: String`)
  // of characters or texts; `collect::<Vec<_>>()` stays a vector whatever
  // the `let` declares (`.join("-")` may follow).
  const bool into_text = end == "collect" &&
                         (call.type_args.empty() ? g.parse_target_ && g.parse_target_->is(types::TypeTag::Str)
                                                 : call.type_args.front() == "String" || call.type_args.front() == "str");
  const ty::ValueType built = g.value_type(result);
  if (into_text && built.element && (built.element->is(types::TypeTag::Char) || built.element->is(types::TypeTag::Str))) {
    uint32_t text = g.take_id();
    g.emit(MirStmt::Call{"kivo_str_from_parts",
                         {result, g.next_id_with_lit(built.element->is(types::TypeTag::Char) ? 1 : 0)}, {}, text});
    g.set_slot(text, ty::str());
    return text;
  }
  return result;
}

std::optional<uint32_t> ChainLowering::finish_into_cell(Pipeline& p, const ast::Call& call, uint32_t id) {
  MirGen& g = g_;
  const bool written = !call.type_args.empty();
  std::optional<Type> outer = written ? g.declared_type(call.type_args.front()) : g.parse_target_;
  const auto* named = outer ? outer->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Result" && named->name != "Option")) return std::nullopt;
  const bool option = named->name == "Option";
  const Type inner = named->args.empty() ? ty::dynamic_array(ty::named(std::string(kUntypedElement))) : named->args[0];
  const ty::ValueType kind = ty::classify(&inner);
  if (!inner.as<Type::DynamicArray>() && !inner.is(types::TypeTag::Str) && !kind.is(ty::ValueType::Kind::Map)) {
    g.report("E2008", fmt::format("Argument type mismatch: `collect` into `{}` gathers a `Vec`, a `String`, a map or "
                                  "a set inside the `{}`",
                                  ty::display_name(*outer), named->name));
    g.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  Gather gather;
  gather.option = option;
  if (named->args.size() == (option ? 1u : 2u)) gather.declared = *named;
  if (!option && named->args.size() == 2 && !is_untyped(named->args[1])) gather.error_type = named->args[1];
  gather.failed = g.make_slot(g.next_id_with_lit(0), ty::boolean());
  if (!option) {
    gather.error = g.take_id();
    g.set_slot(gather.error, gather.error_type.value_or(ty::i64()));
    g.emit(MirStmt::Assign{gather.error, g.next_id_with_lit(0)});
  }
  gather_ = gather;
  // The gathering itself is a `collect` into the inner collection, as if
  // the `let` had declared it.
  ast::Call bare;
  bare.method = call.method;
  std::optional<Type> saved = std::exchange(g.parse_target_, inner);
  const uint32_t collected = finish(p, bare, "collect", g.take_id());
  g.parse_target_ = std::move(saved);
  gather = *gather_;
  gather_.reset();
  const uint32_t whole = g.negate_bool(gather.failed);
  const Type made = g.type_or_i64(collected);
  if (option) return g.option_cell(whole, made, [&] { return collected; });
  const Type error = gather.error_type.value_or(ty::i64());
  g.types.insert_or_assign(gather.error, error);
  return g.result_cell(whole, Type::named("Result", {made, error}), [&] { return collected; },
                       [&] { return gather.error; });
}

std::optional<uint32_t> ChainLowering::gathered_payload(Pipeline& p, uint32_t value) {
  MirGen& g = g_;
  const Type* type = g.types.get(value);
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  const char* wanted = gather_->option ? "Option" : "Result";
  if (!named || named->name != wanted) {
    g.report("E2008", fmt::format("Argument type mismatch: `collect` into a `{}` gathers `{}` elements, not `{}`",
                                  wanted, wanted, type ? ty::display_name(*type) : std::string("an unknown value")));
    return std::nullopt;
  }
  const uint32_t held = g.variant_test(gather_->option ? "Option::Some" : "Result::Ok", value);
  bool refused = false;
  MirBody fail = g.collect([&] {
    if (!gather_->option) {
      const std::optional<uint32_t> error = gathered_error(value);
      if (!error) {
        refused = true;
        return;
      }
      g.emit(MirStmt::Assign{gather_->error, *error});
    }
    g.emit(MirStmt::Assign{gather_->failed, g.next_id_with_lit(1)});
    stop_here(p);
  });
  if (refused) return std::nullopt;
  g.emit(MirStmt::If{std::move(fail), {}, std::nullopt, g.negate_bool(held)});
  return g.cell_content(value, false);
}

std::optional<uint32_t> ChainLowering::gathered_error(uint32_t cell) {
  MirGen& g = g_;
  const uint32_t error = g.cell_content(cell, true);
  const Type* have = g.types.get(error);
  if (!gather_->error_type || !have || is_untyped(*have)) {
    if (!gather_->error_type && have && !is_untyped(*have)) gather_->error_type = *have;
    return error;
  }
  if (*have == *gather_->error_type) return error;
  // `Result<Vec<_>, AppError>` of `Result<_, ParseIntError>` elements: Rust
  // converts nothing here, but an element whose `?` gave the other error
  // went through the closure's `impl From` there; read as the declared type,
  // its value would be another type's.
  const auto* owner = gather_->error_type->as<Type::Named>();
  const std::string from = owner ? owner->name + "::from" : std::string();
  if (!owner || (!g.program_defines(from) && !g.program_defines(from + "$0"))) {
    g.report("E2008", fmt::format("Argument type mismatch: `collect` into a `Result` with errors of `{}` is given "
                                  "errors of `{}`",
                                  ty::display_name(*gather_->error_type), ty::display_name(*have)));
    return std::nullopt;
  }
  const std::string name = fmt::format("\x01gathered_error{}", error);
  g.locals[name] = error;
  ast::Nodes args;
  args.emplace_back(ast::Var{name});
  const uint32_t converted = g.lower_expr(ast::AstNode(ast::PathCall{{owner->name}, "from", std::move(args), {}}));
  g.locals.erase(name);
  return converted;
}

// `.sum()` of structs is what the type's `impl Sum` makes of them: its
// `sum` is given the elements, gathered, as the iterator it walks. Adding
// the structs' addresses would be a wrong answer.
uint32_t ChainLowering::struct_total(Pipeline& p, const std::string& end, const Type& element, uint32_t id) {
  MirGen& g = g_;
  const std::string owner = ty::classify(&element).name;
  std::string method = end;
  if (!g.program_defines(owner + "::" + method) && g.program_defines(owner + "::" + method + "$0")) method += "$0";
  if (!g.program_defines(owner + "::" + method)) {
    g.report("E2019", fmt::format("Invalid operator for type: `.{}()` of `{}` values needs `impl std::iter::{} for {}`",
                                  end, owner, end == "sum" ? "Sum" : "Product", owner));
    g.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const uint32_t gathered = g.take_id();
  g.set_slot(gathered, ty::dynamic_array(element));
  g.emit(MirStmt::Call{"kivo_vec_new", {g.next_id_with_lit(0)}, {}, gathered});
  MirBody body = g.collect([&] { run(p, {}, [&](uint32_t value) { g.push_into(gathered, value); }); });
  for (auto& s : body) g.emit(std::move(s));
  g.types.insert_or_assign(gathered, ty::dynamic_array(element));
  const std::string hidden = fmt::format("\x01gathered{}", id);
  g.locals[hidden] = gathered;
  ast::Nodes args;
  args.emplace_back(ast::Var{hidden});
  const uint32_t total = g.lower_path_call(ast::PathCall{{owner}, method, std::move(args), {}}, id);
  g.locals.erase(hidden);
  return total;
}

void ChainLowering::for_each_element(Pipeline& p, const ast::For& loop) {
  MirGen& g = g_;
  Jumps jumps;
  for (const auto& s : loop.body) find_jumps(s, loop.label, false, jumps);
  // Elements of a chain or `flat_map` come from several loops, and a
  // `break` leaves one loop only. A body that breaks but never continues
  // runs inside a loop of its own that goes round once: leaving it early
  // is a `break`, which then ends the walk. Otherwise the elements are
  // collected first and the body runs in a loop of its own.
  const bool once_round = !p.single_loop && jumps.breaks && !jumps.continues && !jumps.named;
  if (!p.single_loop && (jumps.named || (jumps.breaks && !once_round))) {
    const uint32_t vector = materialize(p);
    p = *collection(vector, "for");
  }
  run(p, {}, [&](uint32_t value) {
    uint32_t ran = 0;
    uint32_t done = 0;
    if (once_round) {
      ran = new_flag();
      done = new_flag();
    }
    auto body = [&] {
      g.in_scope([&] {
      uint32_t held = g.make_slot_like(value);
      g.bindings_.mark_pattern_bound(held);
      if (const auto* var = loop.pattern->get_if<ast::Var>()) {
        g.bind_local(var->name, held);
      } else {
        g.lower_pattern_test(*loop.pattern, held, g.types.get(held));
      }
      for (const auto& s : loop.body) g.lower_ast(s);
      });
    };
    if (!once_round) return body();
    MirBody once = g.collect([&] {
      g.emit(MirStmt::Assign{ran, g.next_id_with_lit(1)});
      body();
      g.emit(MirStmt::Assign{done, g.next_id_with_lit(1)});
    });
    uint32_t first = g.take_id();
    g.set(first, MirExpr::BinaryOp{ran, "==", g.next_id_with_lit(0)}, ty::boolean());
    g.emit(MirStmt::While{std::move(once), first});
    g.emit(MirStmt::If{MirBody{MirStmt::Assign{p.stop, g.next_id_with_lit(1)}, MirStmt::Break{}}, {}, std::nullopt,
                       g.negate_bool(done)});
  });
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
  return owner && program_defines(*owner + "::" + call.method);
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
    if (const std::optional<std::string> owner = own_method_owner(*call)) callee = *owner + "::" + call->method;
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
    if (param && param->name == text && std::any_of(param->bounds.begin(), param->bounds.end(), iterator_bound))
      return true;
  }
  for (const auto& [bounded, bounds] : def.where_clauses)
    if (bounded == text && std::any_of(bounds.begin(), bounds.end(), iterator_bound)) return true;
  return false;
}

uint32_t MirGen::range_as_vector(uint32_t value, std::string_view what) {
  uint32_t first = 0;
  uint32_t past = 0;
  if (const MirExpr* e = exprs.get(value); e && e->is<MirExpr::Range>()) {
    first = e->as<MirExpr::Range>()->start;
    past = e->as<MirExpr::Range>()->end;
  } else if (auto kept = iterators_.range_of(value)) {
    first = kept->start;
    past = kept->end;
  } else {
    return value;
  }
  // The elements are gathered before anything reads them: an endless
  // range would never finish.
  const MirExpr* end = exprs.get(past);
  if (end && end->is<MirExpr::Lit>() && end->as<MirExpr::Lit>()->value == std::numeric_limits<int64_t>::max()) {
    report("E4004", fmt::format("Unsupported feature: an endless range ({}): its elements are gathered first; give "
                                "it an end or `take` what is needed",
                                what));
    return next_id_with_lit(0);
  }
  const Type element = type_or_i64(first);
  uint32_t vector = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, vector});
  set_slot(vector, ty::dynamic_array(element));
  uint32_t count = take_id();
  set(count, MirExpr::BinaryOp{past, "-", first}, ty::i64());
  count_loop(count, [&](uint32_t i) {
    uint32_t e = take_id();
    set(e, MirExpr::BinaryOp{first, "+", i}, element);
    push_into(vector, make_slot(e, element));
  });
  return vector;
}

void MirGen::refuse_acting_chain(const ast::AstNode& node, std::string_view what) {
  if (!read_chain(node, false) || !ChainLowering::acts(*this, node)) return;
  report("E4004", fmt::format("Unsupported feature: a chain whose closures print or change state {}: its elements "
                              "are gathered first, so its closures would run before they are asked for; collect it "
                              "into a vector first",
                              what));
}

uint32_t MirGen::lower_returned_iterator(const ast::AstNode& value) {
  const ast::AstNode* inner = &value;
  while (const auto* call = inner->get_if<ast::PathCall>()) {
    if (call->method != "new" || call->path.size() != 1 || call->path[0] != "Box" || call->args.size() != 1) break;
    inner = &call->args[0];
  }
  if (const std::optional<std::string> own = user_iterator_type(*inner)) {
    report("E4004", fmt::format("Unsupported feature: `{}` returned as an `impl Iterator`: the elements of a "
                                "returned iterator are gathered as it returns, which an iterator of the program's "
                                "own may never finish; declare the function to return `{}`",
                                *own, *own));
    return next_id_with_lit(0);
  }
  if (ChainLowering::acts(*this, *inner)) {
    report("E4004", "Unsupported feature: an iterator whose closures print or change state returned as an "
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
    if (endless && !bounded) return range_as_vector(lower_expr(*chain->base), "returned as an `impl Iterator`");
  }
  return range_as_vector(lower_expr(value), "returned as an `impl Iterator`");
}

// `let it = v.iter();`: the elements collected, walked by a cursor.
std::optional<uint32_t> MirGen::lower_held_iterator(const ast::AstNode& value) {
  const auto* call = value.get_if<ast::Call>();
  if (returns_iterator(value)) return cursor_over(make_slot_like(lower_expr(value)));
  if (!call || !call->receiver || is_end(call->method) || call->method == "peekable") return std::nullopt;
  if (is_producer(call->method) && calls_own_method(*call)) return std::nullopt;
  if (!read_chain(value, false) && !ChainLowering::held(*this, value)) return std::nullopt;
  const ast::Call* start = call;
  while (is_adapter(start->method) && (*start->receiver)->is<ast::Call>() && (*start->receiver)->as<ast::Call>().receiver)
    start = &(*start->receiver)->as<ast::Call>();
  if (start->method == "iter_mut" || start->method == "values_mut") {
    // The cursor walks a copy of the elements, which writes would not reach.
    report("E2006", fmt::format("Undefined function: an iterator of `{}` kept in a variable is not supported; write "
                                "the `for` over `{}` itself",
                                start->method, start->method));
    return next_id_with_lit(0);
  }
  // A chain whose closures act, or whose range is too long to gather, is
  // walked one element at a time as `next` or a loop asks for them.
  std::optional<ChainSyntax> syntax = read_chain(value, false);
  if (!syntax) syntax = ChainLowering::held(*this, value);
  const auto* base = syntax ? syntax->base->get_if<ast::Var>() : nullptr;
  const bool on_lazy = base && locals.count(base->name) && iterators_.is_lazy(locals.at(base->name));
  if (syntax && (on_lazy || is_long_range(*syntax->base) || ChainLowering::acts(*this, value))) {
    if (std::optional<uint32_t> held = ChainLowering::hold_lazily(*this, *syntax)) return *held;
    return next_id_with_lit(0);
  }
  return cursor_over(make_slot_like(lower_expr(value)));
}

uint32_t MirGen::cursor_over(uint32_t items) {
  const ty::ValueType held = value_type(items);
  if (!held.is(ty::ValueType::Kind::Vector)) return items;
  const Type cursor = Type::named(std::string(kCursorType), {held.element ? *held.element : ty::i64()});
  uint32_t made = take_id();
  set(made, MirExpr::StackArray{2, {items, next_id_with_lit(0)}}, cursor);
  return make_slot(made, cursor);
}

std::optional<uint32_t> MirGen::lower_collected_end(const ast::Call& call, uint32_t id) {
  const bool partition = call.method == "partition" && call.args.size() == 1;
  if (!call.receiver || (!partition && (!call.args.empty() || (call.method != "peekable" && call.method != "unzip")))) {
    return std::nullopt;
  }
  if (call.method == "peekable" && ChainLowering::acts(*this, **call.receiver)) {
    report("E4004", "Unsupported feature: `peekable` of a chain whose closures print or change state: its "
                    "elements are gathered first, so its closures would run before they are asked for");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const uint32_t items = make_slot_like(lower_expr(**call.receiver));
  const ty::ValueType held = value_type(items);
  if (!held.is(ty::ValueType::Kind::Vector)) {
    report("E2006", fmt::format("Undefined function: `{}` is supported on iterators over vectors, text and chains",
                                call.method));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const Type element = held.element ? *held.element : ty::i64();
  if (call.method == "peekable") {
    // The elements and the place of the next one.
    const Type cursor = Type::named(std::string(kCursorType), {element});
    set(id, MirExpr::StackArray{2, {items, next_id_with_lit(0)}}, cursor);
    return make_slot(id, cursor);
  }
  if (partition) {
    // The elements the closure keeps, then the others, each in order.
    const uint32_t keep = make_slot_like(lower_expr(call.args[0]));
    std::vector<uint32_t> sides;
    for (int k = 0; k < 2; ++k) {
      uint32_t side = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, side});
      set_slot(side, ty::dynamic_array(element));
      sides.push_back(side);
    }
    count_loop(sequence_length(items), [&](uint32_t i) {
      const uint32_t e = make_slot_like(sequence_get(items, i));
      const uint32_t kept = call_closure(keep, "partition", {e}, take_id());
      MirBody yes = collect([&] { push_into(sides[0], e); });
      MirBody no = collect([&] { push_into(sides[1], e); });
      emit(MirStmt::If{std::move(yes), std::move(no), std::nullopt, kept});
    });
    const Type both = Type::tuple({ty::dynamic_array(element), ty::dynamic_array(element)});
    set(id, MirExpr::StackArray{2, {sides[0], sides[1]}}, both);
    return make_slot(id, both);
  }
  // `unzip`: the pairs taken apart into two vectors.
  const auto* pair = element.as<Type::Tuple>();
  if (!pair || pair->elements.size() != 2) {
    report("E2008", fmt::format("Argument type mismatch: `unzip` takes pairs, not `{}`", ty::display_name(element)));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const std::vector<Type> parts = pair->elements;
  std::vector<uint32_t> halves;
  for (const Type& part : parts) {
    uint32_t half = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, half});
    set_slot(half, ty::dynamic_array(part));
    halves.push_back(half);
  }
  count_loop(sequence_length(items), [&](uint32_t i) {
    uint32_t e = sequence_get(items, i);
    for (size_t k = 0; k < 2; ++k) push_into(halves[k], tuple_part(e, k, &parts[k]));
  });
  const Type both = Type::tuple({ty::dynamic_array(parts[0]), ty::dynamic_array(parts[1])});
  set(id, MirExpr::StackArray{2, {halves[0], halves[1]}}, both);
  return make_slot(id, both);
}

std::optional<uint32_t> MirGen::lower_cursor_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const auto* named = types.get(ids.front()) ? types.get(ids.front())->as<Type::Named>() : nullptr;
  if (!named || named->name != kCursorType || named->args.size() != 1) return std::nullopt;
  const Type element = named->args[0];
  const Type items_type = ty::dynamic_array(element);
  const uint32_t cursor = ids.front();
  const uint32_t items = tuple_part(cursor, 0, &items_type);
  const Type index_type = ty::i64();
  const uint32_t at = tuple_part(cursor, 1, &index_type);
  uint32_t left = take_id();
  set(left, MirExpr::BinaryOp{at, "<", sequence_length(items)}, ty::boolean());
  auto advance = [&] {
    uint32_t place = take_id();
    set(place, MirExpr::BinaryOp{cursor, "+", next_id_with_lit(8)}, ty::i64());
    uint32_t next = take_id();
    set(next, MirExpr::BinaryOp{at, "+", next_id_with_lit(1)}, ty::i64());
    emit(MirStmt::PtrStore{place, next, 8});
  };
  if ((m == "next" || m == "peek") && ids.size() == 1) {
    return option_cell(left, element, [&] {
      uint32_t e = sequence_get(items, at);
      if (m == "next") advance();
      return e;
    });
  }
  if (m == "by_ref" && ids.size() == 1) return cursor;
  if ((m == "len" || m == "is_empty") && ids.size() == 1) {
    uint32_t rest = take_id();
    set(rest, MirExpr::BinaryOp{sequence_length(items), "-", at}, ty::i64());
    if (m == "len") return rest;
    set(id, MirExpr::BinaryOp{rest, "==", next_id_with_lit(0)}, ty::boolean());
    return id;
  }
  if (m == "as_str" && ids.size() == 1 && element.is(types::TypeTag::Char)) {
    // The characters not yet taken, as text.
    uint32_t empty = take_id();
    set(empty, MirExpr::StringLit{""}, ty::str());
    const uint32_t text = make_slot(empty, ty::str());
    uint32_t rest = take_id();
    set(rest, MirExpr::BinaryOp{sequence_length(items), "-", at}, ty::i64());
    count_loop(rest, [&](uint32_t k) {
      uint32_t i = take_id();
      set(i, MirExpr::BinaryOp{at, "+", k}, ty::i64());
      uint32_t piece = take_id();
      emit(MirStmt::Call{"to_string_char", {sequence_get(items, i)}, {}, piece});
      set_slot(piece, ty::str());
      uint32_t joined = take_id();
      emit(MirStmt::Call{"host_str_concat", {text, piece}, {}, joined});
      set_slot(joined, ty::str());
      emit(MirStmt::Assign{text, joined});
    });
    return text;
  }
  if ((m == "next_if" || m == "next_if_eq") && ids.size() == 2) {
    // Taken only when the next element passes the test.
    uint32_t take = make_slot(bool_constant(false), ty::boolean());
    MirBody test = collect([&] {
      uint32_t e = sequence_get(items, at);
      uint32_t passes = 0;
      if (m == "next_if") {
        passes = take_id();
        call_closure(ids[1], m, {e}, passes);
      } else {
        // `next_if_eq(&'*')`: the value borrowed, read from its slot.
        passes = compare_values(e, plain_key(ids[1]));
        uint32_t same = take_id();
        set(same, MirExpr::BinaryOp{passes, "==", next_id_with_lit(1)}, ty::boolean());
        passes = same;
      }
      emit(MirStmt::Assign{take, passes});
    });
    emit(MirStmt::If{std::move(test), {}, std::nullopt, left});
    return option_cell(take, element, [&] {
      uint32_t e = sequence_get(items, at);
      advance();
      return e;
    });
  }
  report("E2006", fmt::format("Undefined function: an iterator held in a variable has no method `{}` taking {} "
                              "argument{}",
                              m,
                              ids.size() - 1, ids.size() == 2 ? "" : "s"));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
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
  if (program_defines(fmt::format("{}::{}", ty::display_name(*types.get(local->second)), call.method))) return false;
  if (call.method == "next" || call.method == "last") return false;
  if ((call.method == "max" || call.method == "min") && !call.args.empty()) return false;
  return is_end(call.method) || is_adapter(call.method);
}

std::optional<uint32_t> MirGen::lower_iterator_chain(const ast::Call& call, uint32_t id) {
  if (!call.receiver) return std::nullopt;
  if (const std::optional<std::string> field = ChainLowering::std_iterator_field(*this, **call.receiver)) {
    report("E4004", fmt::format("Unsupported feature: `.{}()` of a field declared `{}`: a standard iterator kept in "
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
      report("E2006", fmt::format("Undefined function: the iterator method `{}` is not supported", call.method));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    return std::nullopt;
  }
  std::optional<ChainSyntax> syntax = start ? ChainSyntax{&**call.receiver, nullptr, {}, false, call.method == "iter_mut"}
                                           : read_chain(**call.receiver, true);
  // `next` and `peek` of a held iterator are its own methods.
  if (!syntax && call.method != "next") syntax = ChainLowering::held(*this, **call.receiver);
  if (!syntax && !start) syntax = ChainLowering::user(*this, **call.receiver, call.method);
  if (!syntax && !start) {
    std::optional<ChainSyntax> over = ChainLowering::adapters_over(**call.receiver, this);
    if (over && (walks_given_iterator(*over->base, call) || returns_iterator(*over->base))) syntax = std::move(over);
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
    return walk && walk->receiver && (is_start(walk->method) || is_adapter(walk->method) || is_producer(walk->method)) &&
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
  const auto changing = std::find_if(methods.begin(), methods.end(),
                                     [](const std::string& m) { return m == "iter_mut" || m == "values_mut"; });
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
  const bool slices =
      syntax && syntax->producer && (syntax->producer->method == "windows" || syntax->producer->method == "chunks");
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
  MirBody then = side("Result::Ok_1", good);
  MirBody otherwise = side("Result::Err_1", bad);
  emit(MirStmt::If{std::move(then), std::move(otherwise), std::nullopt, ok});
  set_slot(cell, cell_type);
  return cell;
}

uint32_t MirGen::option_cell(uint32_t present, const Type& element, const std::function<uint32_t()>& held) {
  const Type cell_type = Type::named("Option", {element});
  uint32_t cell = take_id();
  MirBody some = collect([&] {
    uint32_t made = take_id();
    emit(MirStmt::Call{"Option::Some_1", {held()}, {}, made});
    set_slot(made, cell_type);
    emit(MirStmt::Assign{cell, made});
  });
  MirBody none = collect([&] {
    uint32_t made = take_id();
    emit(MirStmt::Call{"Option::None_0", {}, {}, made});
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
    if (const ty::ValueType given = value_type(fallback); given.is(ty::ValueType::Kind::Pointer) && given.element &&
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
