// Iterator chains as lowering reads and builds them: the syntax of a chain
// (its base and adapters), and `ChainLowering`, which builds a chain's
// pipeline and runs it into what the chain ends in. Shared by the files that
// lower sources and adapters (chain_sources.cpp, chain_adapters.cpp), ends
// (chain_ends.cpp), held iterators (lower_cursor.cpp) and the entry points
// (lower_iterator.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

// The method names a chain is read from.
bool is_start(std::string_view m);
bool is_adapter(std::string_view m);
// Methods whose result the walk reads as a source of its own.
bool is_producer(std::string_view m);
bool is_end(std::string_view m);
// Iterator methods that have no lowering: named in the refusal rather than
// left to look like a method of the collection.
bool is_refused(std::string_view m);
// `std::iter::once(x)`, `iter::successors(first, f)`, …: a call that makes
// an iterator from nothing but its arguments. Its name, or empty.
std::string_view iter_source(const ast::AstNode& node);
// Whether argument `k` of the iterator method `m` is a closure it calls.
bool takes_callable(std::string_view m, size_t k, const ast::Nodes& args);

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

// The bounds of a range written `a..b`, `a..=b` or `a..`; null when `node`
// is no range.
const ast::AstNode* range_parts(const ast::AstNode& node, const ast::AstNode** start,
                                const ast::AstNode** end, bool* inclusive);
bool is_range(const ast::AstNode& node);
// A range too long to gather its elements ahead of their use.
bool is_long_range(const ast::AstNode& node);
// Reads `node` as a chain: adapters down to `iter()` (or a producer, or a
// range). None when `node` is no chain; `bare` also takes a range with no
// adapter at all.
std::optional<ChainSyntax> read_chain(const ast::AstNode& node, bool bare);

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
    // The source never ends and no adapter so far stops it: gathering it
    // would never finish.
    bool endless = false;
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
  // The flags that end the walk whose stage is being emitted.
  std::vector<uint32_t> stage_stops_;

  // Reading a chain's syntax (lower_iterator.cpp).
  static std::optional<ChainSyntax> held(const MirGen& g, const ast::AstNode& node);
  static std::optional<ChainSyntax> adapters_over(const ast::AstNode& node, const MirGen* g = nullptr);
  static std::optional<ChainSyntax> user(const MirGen& g, const ast::AstNode& node,
                                         const std::string& method);
  static std::optional<std::string> std_iterator_field(const MirGen& g, const ast::AstNode& receiver);
  static bool callable_acts(const MirGen& g, const ast::AstNode& arg);
  static bool acts(const MirGen& g, const ast::AstNode& node);

  // Building and walking pipelines (chain_sources.cpp).
  std::optional<Pipeline> build(const ChainSyntax& syntax, const std::string& what);
  std::optional<Pipeline> build_iterable(const ast::AstNode& node, const std::string& what);
  void run(Pipeline& p, const std::vector<uint32_t>& outer, const Sink& sink);
  uint32_t materialize(Pipeline& p);
  void stop_here(const Pipeline& p);

  // What a walk ends in (chain_ends.cpp).
  uint32_t finish(Pipeline& p, const ast::Call& call, const std::string& end, uint32_t id);
  std::optional<uint32_t> finish_into_cell(Pipeline& p, const ast::Call& call, uint32_t id);
  std::optional<uint32_t> gathered_payload(Pipeline& p, uint32_t value);
  std::optional<uint32_t> gathered_error(uint32_t cell);
  uint32_t struct_total(Pipeline& p, const std::string& end, const Type& element, uint32_t id);
  void for_each_element(Pipeline& p, const ast::For& loop);

  // Chains held lazily (lower_cursor.cpp).
  static std::optional<uint32_t> hold_lazily(MirGen& g, const ChainSyntax& syntax);
  void pull(LazyChain& lazy);
  Pipeline pulled(const std::shared_ptr<LazyChain>& lazy);

 private:
  friend class ChainEnd;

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
  // The payload `some_payload` read last.
  uint32_t last_payload_ = 0;

  // The first value of a range and its end, in slots: the value past its
  // last (`a..b`), or its last (`a..=b`) or nothing (`a..`), walked while
  // the flag `left` is set.
  struct Bounds {
    uint32_t first = 0;
    uint32_t end = 0;
    Type type;
    RangeEnd kind = RangeEnd::Past;
    uint32_t left = 0;
  };

  // Sources and loops (chain_sources.cpp).
  static const ast::Call* last_map(const ChainSyntax& syntax);
  std::optional<Type> element_target() const;
  uint32_t new_flag();
  Pipeline fresh(Runner source, bool reversible);
  void check_stops(const std::vector<uint32_t>& stops);
  void index_loop(uint32_t first, uint32_t past, const Type& type, bool backwards,
                  const std::vector<uint32_t>& stops, const std::function<void(uint32_t index)>& body);
  void resumed_loop(uint32_t first, uint32_t past, const Type& type, bool backwards,
                    const std::vector<uint32_t>& stops, const std::function<void(uint32_t index)>& body);
  void range_loop(const Bounds& b, bool backwards, const std::vector<uint32_t>& stops,
                  const std::function<void(uint32_t index)>& body);
  uint32_t length_of(uint32_t sequence);
  uint32_t element_at(uint32_t sequence, uint32_t index);
  uint32_t pair(uint32_t a, uint32_t b);
  std::optional<Pipeline> collection(uint32_t value, const std::string& what, bool changes = false);
  bool refuse_changed_elements(const ty::ValueType& kind, const std::string& what);
  uint32_t place_at(uint32_t sequence, uint32_t index);
  Pipeline cursor(uint32_t value, const Type& element);
  Bounds bounds(const ast::AstNode& node);
  std::optional<Pipeline> range(const ast::AstNode& node);
  std::optional<Pipeline> slices(const ast::Call& call);
  std::optional<Pipeline> source_of(const ChainSyntax& syntax, const std::string& what);
  std::optional<Pipeline> made_from(const ast::PathCall& call);
  static Pipeline with_acts(Pipeline p, bool acts);
  void forever(const std::vector<uint32_t>& stops, const std::function<void()>& body);
  uint32_t payload(uint32_t cell);
  Pipeline user_iterator(uint32_t value);
  uint32_t user_next(uint32_t held, MirBody at_end);
  std::optional<uint32_t> closure_arg(const ast::Call& call, size_t k = 0);
  std::optional<uint32_t> count_arg(const ast::Call& call);
  uint32_t counter();
  void bump(uint32_t slot);
  void skip_unless(uint32_t test);
  Pipeline over(Pipeline p, bool single_loop);

  // Adapters (chain_adapters.cpp): a row per adapter, its handler and
  // whether it keeps the elements in order one for one.
  struct Adapter {
    bool (ChainLowering::*add)(Pipeline& p, const ast::Call& call);
    bool keeps_order;
  };
  static const MethodTable<Adapter>& adapters();
  bool add_adapter(Pipeline& p, const ast::Call& call);
  bool arity(const ast::Call& call, size_t n);
  bool adapt_copied(Pipeline& p, const ast::Call& call);
  bool adapt_rev(Pipeline& p, const ast::Call& call);
  bool adapt_each(Pipeline& p, const ast::Call& call);
  bool adapt_enumerate(Pipeline& p, const ast::Call& call);
  bool adapt_take(Pipeline& p, const ast::Call& call);
  bool adapt_skip(Pipeline& p, const ast::Call& call);
  bool adapt_step_by(Pipeline& p, const ast::Call& call);
  bool adapt_scan(Pipeline& p, const ast::Call& call);
  bool adapt_take_while(Pipeline& p, const ast::Call& call);
  bool adapt_skip_while(Pipeline& p, const ast::Call& call);
  bool adapt_zip(Pipeline& p, const ast::Call& call);
  bool adapt_chain(Pipeline& p, const ast::Call& call);
  bool adapt_filter_map(Pipeline& p, const ast::Call& call);
  bool adapt_flatten(Pipeline& p, const ast::Call& call);
  void walk_inner(uint32_t inner, const std::string& what, const Sink& next);
  bool some_payload(uint32_t cell, const std::string& what);
  bool add_zip(Pipeline& p, const ast::AstNode& other);
  bool zip_counting(Pipeline& p, const ast::AstNode& range);
  bool zip_user_iterator(Pipeline& p, const ast::AstNode& base);
  bool zip_walked(Pipeline& p, const std::shared_ptr<ChainLowering>& walker, Pipeline q);
  bool zip_indexed(Pipeline& p, uint32_t sequence);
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

}  // namespace kivo::middle::mir::gen
