// The ends of iterator chains (`sum`, `count`, `collect`, `fold`, `any`,
// `min_by_key`, …) and `for` loops over chains: what the walk of a
// pipeline builds, element by element.
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "middle/mir/gen/chain_lowering.hpp"
#include "middle/mir/gen/gen_types.hpp"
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

bool is_float_type(const Type& t) { return t.is(types::TypeTag::F64) || t.is(types::TypeTag::F32); }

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

// Runs `p` into `end` (the method `call` names, or "collect" for a chain
// that ends in an adapter) and gives what the end builds.
uint32_t ChainLowering::finish(Pipeline& p, const ast::Call& call, const std::string& end, uint32_t id) {
  MirGen& g = g_;
  const bool written = end == call.method;
  const size_t want = end_arity(end);
  if (written && call.args.size() != want) {
    g.report("E2007",
             fmt::format("Wrong argument count: `{}` takes {} argument{}", end, want, want == 1 ? "" : "s"));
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
  const bool optional = choosing || end == "position" || end == "find" || end == "find_map" ||
                        end == "last" || end == "nth" || end == "reduce" || end == "next";
  // What the loop builds; its type may be known only once the loop's body
  // is lowered. A fold's accumulator has its start's type from the first
  // round, so the closure that takes it is typed by it.
  uint32_t result = g.take_id();
  g.set_slot(result, end == "any" || end == "all" ? ty::boolean()
                     : end == "fold"              ? g.type_or_i64(initial)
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
        g.set(next, MirExpr::BinaryOp{result, end == "sum" ? "+" : "*", value},
              single ? ty::f64() : *result_type);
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
  if ((end == "sum" || end == "product") && result_type &&
      ty::classify(&*result_type).is(ty::ValueType::Kind::Struct))
    return struct_total(p, end, *result_type, id);
  // The start of what the loop builds, before the loop.
  if (end == "collect") {
    g.emit(MirStmt::Call{"kivo_vec_new", {zero}, {}, result});
  } else if (end == "fold") {
    g.emit(MirStmt::Assign{result, initial});
    if (!holds_untyped(g.types.get(initial)) || !g.types.get(result))
      g.types.insert_or_assign(result, g.type_or_i64(initial));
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
  const bool into_text =
      end == "collect" &&
      (call.type_args.empty() ? g.parse_target_ && g.parse_target_->is(types::TypeTag::Str)
                              : call.type_args.front() == "String" || call.type_args.front() == "str");
  const ty::ValueType built = g.value_type(result);
  if (into_text && built.element &&
      (built.element->is(types::TypeTag::Char) || built.element->is(types::TypeTag::Str))) {
    uint32_t text = g.take_id();
    g.emit(MirStmt::Call{"kivo_str_from_parts",
                         {result, g.next_id_with_lit(built.element->is(types::TypeTag::Char) ? 1 : 0)},
                         {},
                         text});
    g.set_slot(text, ty::str());
    return text;
  }
  return result;
}

// `collect` into a `Result` or an `Option`; none when `call` gathers into
// neither.
std::optional<uint32_t> ChainLowering::finish_into_cell(Pipeline& p, const ast::Call& call, uint32_t id) {
  MirGen& g = g_;
  const bool written = !call.type_args.empty();
  std::optional<Type> outer = written ? g.declared_type(call.type_args.front()) : g.parse_target_;
  const auto* named = outer ? outer->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Result" && named->name != "Option")) return std::nullopt;
  const bool option = named->name == "Option";
  const Type inner =
      named->args.empty() ? ty::dynamic_array(ty::named(std::string(kUntypedElement))) : named->args[0];
  const ty::ValueType kind = ty::classify(&inner);
  if (!inner.as<Type::DynamicArray>() && !inner.is(types::TypeTag::Str) &&
      !kind.is(ty::ValueType::Kind::Map)) {
    g.report("E2008",
             fmt::format("Argument type mismatch: `collect` into `{}` gathers a `Vec`, a `String`, a map or "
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
  return g.result_cell(
      whole, Type::named("Result", {made, error}), [&] { return collected; }, [&] { return gather.error; });
}

// The payload of the cell `value`, or the walk ends with the cell's `Err`
// or `None` kept; none (after a refusal) when `value` is no such cell.
std::optional<uint32_t> ChainLowering::gathered_payload(Pipeline& p, uint32_t value) {
  MirGen& g = g_;
  const Type* type = g.types.get(value);
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  const char* wanted = gather_->option ? "Option" : "Result";
  if (!named || named->name != wanted) {
    g.report("E2008",
             fmt::format("Argument type mismatch: `collect` into a `{}` gathers `{}` elements, not `{}`",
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

// The error of the failed cell `cell` as the gathered `Result` holds it;
// none (after a refusal) when it cannot be.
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
    g.report("E2008",
             fmt::format("Argument type mismatch: `collect` into a `Result` with errors of `{}` is given "
                         "errors of `{}`",
                         ty::display_name(*gather_->error_type), ty::display_name(*have)));
    return std::nullopt;
  }
  const std::string name = fmt::format("\x01gathered_error{}", error);
  g.locals[name] = error;
  ast::Nodes args;
  args.emplace_back(ast::Var{name});
  const uint32_t converted =
      g.lower_expr(ast::AstNode(ast::PathCall{{owner->name}, "from", std::move(args), {}}));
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
  if (!g.program_defines(owner + "::" + method) && g.program_defines(owner + "::" + method + "$0"))
    method += "$0";
  if (!g.program_defines(owner + "::" + method)) {
    g.report(
        "E2019",
        fmt::format("Invalid operator for type: `.{}()` of `{}` values needs `impl std::iter::{} for {}`",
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

// `for pattern in chain { body }`: the body is the walk's sink.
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
        g.pattern_bound_.insert(held);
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
    g.emit(MirStmt::If{MirBody{MirStmt::Assign{p.stop, g.next_id_with_lit(1)}, MirStmt::Break{}},
                       {},
                       std::nullopt,
                       g.negate_bool(done)});
  });
}

}  // namespace kivo::middle::mir::gen
