// Iterator chains over arrays and vectors, and the methods of options and
// results. A chain `xs.iter().map(f).filter(g).sum()` is one loop over `xs`:
// each element goes through the stages in order (`map` replaces it, `filter`
// skips it), and the last method decides what the loop builds (`collect`
// a vector, `sum` a number, `any` a truth value, …). A chain that ends in a
// stage is collected into a vector where it stands.
#include <string_view>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool is_start(std::string_view m) { return m == "iter" || m == "into_iter" || m == "iter_mut"; }

bool is_stage(std::string_view m) {
  return is_start(m) || m == "map" || m == "filter" || m == "cloned" || m == "copied" || m == "rev";
}

// Methods whose result is already a vector to walk (Rust gives iterators).
bool is_producer(std::string_view m) {
  return m == "chars" || m == "split" || m == "split_whitespace" || m == "lines" || m == "keys" || m == "values";
}

bool is_terminal(std::string_view m) {
  return m == "collect" || m == "sum" || m == "product" || m == "count" || m == "fold" || m == "any" ||
         m == "all" || m == "for_each" || m == "max" || m == "min";
}

bool is_float_type(const Type& t) { return t.is(types::TypeTag::F64) || t.is(types::TypeTag::F32); }

}  // namespace

std::optional<uint32_t> MirGen::lower_iterator_chain(const ast::Call& call, uint32_t id) {
  if (!call.receiver || (!is_terminal(call.method) && !is_stage(call.method))) return std::nullopt;
  // The stages, outermost first, down to the collection.
  std::vector<const ast::Call*> stages;
  const ast::Call* at = &call;
  const bool terminal = is_terminal(call.method);
  if (terminal) at = (*call.receiver)->get_if<ast::Call>();
  const ast::Call* producer = nullptr;
  while (at && at->receiver) {
    if (is_producer(at->method)) {
      producer = at;
      break;
    }
    if (!is_stage(at->method)) break;
    stages.push_back(at);
    if (is_start(at->method)) break;
    at = (*at->receiver)->get_if<ast::Call>();
  }
  // What the chain walks: a range (`(1..n).map(f)`, no `iter()` needed) or
  // a collection after `iter()`.
  const ast::AstNode& base = producer ? (stages.empty() ? **call.receiver : **stages.back()->receiver)
                             : stages.empty() ? **call.receiver
                                              : **stages.back()->receiver;
  const ast::AstNode* range_start = nullptr;
  const ast::AstNode* range_end = nullptr;
  bool inclusive = false;
  if (const auto* r = base.get_if<ast::Range>()) {
    range_start = &*r->start;
    range_end = &*r->end;
    inclusive = r->inclusive;
  } else if (const auto* op = base.get_if<ast::BinaryOp>(); op && (op->op == ".." || op->op == "..=")) {
    range_start = &*op->left;
    range_end = &*op->right;
    inclusive = op->op == "..=";
  }
  if (!range_start && !producer && (stages.empty() || !is_start(stages.back()->method))) return std::nullopt;
  uint32_t collection = 0;
  ty::ValueType kind;
  std::optional<Type> range_type;
  uint32_t first = 0;
  uint32_t past = 0;
  if (range_start) {
    first = make_slot_like(lower_expr(*range_start));
    past = lower_expr(*range_end);
    range_type = type_or_i64(first);
    if (inclusive) {
      uint32_t after = take_id();
      set(after, MirExpr::BinaryOp{past, "+", next_id_with_lit(1)}, *range_type);
      past = after;
    }
    past = make_slot(past, *range_type);
  } else {
    collection = lower_expr(base);
    kind = value_type(collection);
    if (!kind.is(ty::ValueType::Kind::Array) && !kind.is(ty::ValueType::Kind::Vector)) {
      report("E2002", fmt::format("`{}` cannot iterate over this value: iterator methods walk ranges, arrays and "
                                  "vectors",
                                  call.method));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
  }

  // The callables of the stages and of the terminal, made before the loop.
  struct Stage {
    std::string method;
    uint32_t callable = 0;
  };
  std::vector<Stage> plan;
  bool reversed = false;
  for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
    const ast::Call& s = **it;
    if (s.method == "rev") reversed = !reversed;
    if (s.method != "map" && s.method != "filter") continue;
    if (s.args.size() != 1) {
      report("E2007", fmt::format("Wrong argument count: `{}` takes one closure", s.method));
      return std::nullopt;
    }
    plan.push_back(Stage{s.method, lower_expected(s.args[0], nullptr)});
  }
  const std::string last = terminal ? call.method : "collect";
  const size_t terminal_args = last == "fold" ? 2 : (last == "any" || last == "all" || last == "for_each") ? 1 : 0;
  if (terminal && call.args.size() != terminal_args) {
    report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", last, terminal_args,
                                terminal_args == 1 ? "" : "s"));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  uint32_t initial = 0;
  uint32_t finisher = 0;
  if (last == "fold") {
    initial = lower_expr(call.args[0]);
    finisher = lower_expected(call.args[1], nullptr);
  } else if (terminal_args == 1) {
    finisher = lower_expected(call.args[0], nullptr);
  }

  const Type* element_type = range_type ? &*range_type : kind.element;
  uint32_t zero = next_id_with_lit(0);
  uint32_t one = next_id_with_lit(1);
  if (!range_start) {
    first = zero;
    past = take_id();
    emit(MirStmt::Call{kind.is(ty::ValueType::Kind::Vector) ? "kivo_vec_len" : "array_len", {collection}, {}, past});
    set_slot(past, ty::i64());
  }
  // The index runs first..past, or past-1 down to first for `rev`.
  uint32_t i = make_slot(reversed ? past : first, range_type.value_or(ty::i64()));
  uint32_t more = take_id();
  set(more, MirExpr::BinaryOp{i, reversed ? ">" : "<", reversed ? first : past}, ty::boolean());

  // What the loop builds; its type may be known only from the last stage,
  // so it is set up once the loop's body is lowered.
  uint32_t result = take_id();
  // A fold's accumulator has its start's type from the first round, so the
  // closure that takes it is typed by it.
  set_slot(result, last == "any" || last == "all" ? ty::boolean()
                   : last == "fold"                ? type_or_i64(initial)
                                                   : ty::i64());
  uint32_t found = last == "max" || last == "min" ? take_id() : 0;
  if (found) set_slot(found, ty::boolean());
  std::optional<Type> result_type;

  MirBody body = collect([&] {
    in_scope([&] {
      if (reversed) emit(MirStmt::Assign{i, [&] {
                           uint32_t down = take_id();
                           set(down, MirExpr::BinaryOp{i, "-", one}, ty::i64());
                           return down;
                         }()});
      uint32_t element = take_id();
      if (range_start) {
        emit(MirStmt::Assign{element, i});
      } else {
        emit(MirStmt::Call{"array_get", {collection, i}, {}, element});
      }
      if (element_type) {
        set_slot(element, *element_type);
      } else {
        set_unknown_slot(element);
      }
      if (!reversed) {
        uint32_t up = take_id();
        set(up, MirExpr::BinaryOp{i, "+", one}, ty::i64());
        emit(MirStmt::Assign{i, up});
      }
      uint32_t value = element;
      for (const Stage& stage : plan) {
        uint32_t out = take_id();
        call_closure(stage.callable, stage.method, {value}, out);
        if (stage.method == "map") {
          value = out;
          continue;
        }
        MirBody skip{MirStmt::Continue{}};
        emit(MirStmt::If{std::move(skip), {}, std::nullopt, negate_bool(out)});
      }
      const Type value_type_now = type_or_i64(value);
      if (last == "collect") {
        if (!result_type) result_type = ty::dynamic_array(value_type_now);
        uint32_t grown = take_id();
        emit(MirStmt::Call{"kivo_vec_push", {result, value}, {}, grown});
        set_slot(grown, ty::i64());
        emit(MirStmt::Assign{result, grown});
      } else if (last == "sum" || last == "product") {
        // A float sum starts from 0.0 (the same bits as 0), a float product
        // from 1.0.
        if (!result_type) result_type = value_type_now;
        types.insert_or_assign(result, value_type_now);
        uint32_t next = take_id();
        set(next, MirExpr::BinaryOp{result, last == "sum" ? "+" : "*", value}, value_type_now);
        emit(MirStmt::Assign{result, next});
      } else if (last == "count") {
        uint32_t next = take_id();
        set(next, MirExpr::BinaryOp{result, "+", one}, ty::i64());
        emit(MirStmt::Assign{result, next});
      } else if (last == "fold") {
        uint32_t next = take_id();
        call_closure(finisher, "fold", {result, value}, next);
        emit(MirStmt::Assign{result, next});
      } else if (last == "for_each") {
        uint32_t ignored = take_id();
        call_closure(finisher, "for_each", {value}, ignored);
      } else if (last == "any" || last == "all") {
        uint32_t test = take_id();
        call_closure(finisher, last, {value}, test);
        MirBody decided{MirStmt::Assign{result, last == "any" ? one : zero}, MirStmt::Break{}};
        emit(MirStmt::If{std::move(decided), {}, std::nullopt, last == "any" ? test : negate_bool(test)});
      } else if (last == "max" || last == "min") {
        if (!result_type) result_type = value_type_now;
        types.insert_or_assign(result, value_type_now);
        uint32_t better = take_id();
        set(better, MirExpr::BinaryOp{value, last == "max" ? ">" : "<", result}, ty::boolean());
        uint32_t first = negate_bool(found);
        uint32_t take = take_id();
        set(take, MirExpr::BinaryOp{first, "||", better}, ty::boolean());
        MirBody keep{MirStmt::Assign{result, value}, MirStmt::Assign{found, one}};
        emit(MirStmt::If{std::move(keep), {}, std::nullopt, take});
      }
    });
  });
  if (last == "collect") {
    emit(MirStmt::Call{"kivo_vec_new", {zero}, {}, result});
  } else if (last == "fold") {
    emit(MirStmt::Assign{result, initial});
    types.insert_or_assign(result, type_or_i64(initial));
  } else if (last == "product" && result_type && is_float_type(*result_type)) {
    uint32_t unit = take_id();
    set(unit, MirExpr::Lit{0x3FF0000000000000}, ty::f64());
    emit(MirStmt::Assign{result, unit});
  } else {
    // 0 is 0.0 too; `all` starts true.
    emit(MirStmt::Assign{result, last == "all" || last == "product" ? one : zero});
  }
  if (found) emit(MirStmt::Assign{found, zero});
  emit(MirStmt::While{std::move(body), more});

  if (last == "sum" || last == "product") {
    types.insert_or_assign(result, result_type.value_or(ty::i64()));
    return result;
  }
  if (last == "max" || last == "min") {
    const Type held = result_type.value_or(ty::i64());
    types.insert_or_assign(result, held);
    return option_cell(found, held, [&] { return result; });
  }
  if (result_type) types.insert_or_assign(result, *result_type);
  // `collect::<String>()` (or into a `let s: String`) of characters or texts.
  const bool into_text = last == "collect" &&
                         ((!call.type_args.empty() && (call.type_args.front() == "String" || call.type_args.front() == "str")) ||
                          (parse_target_ && parse_target_->is(types::TypeTag::Str)));
  const ty::ValueType built = value_type(result);
  if (into_text && built.element && (built.element->is(types::TypeTag::Char) || built.element->is(types::TypeTag::Str))) {
    uint32_t text = take_id();
    emit(MirStmt::Call{"kivo_str_from_parts",
                       {result, next_id_with_lit(built.element->is(types::TypeTag::Char) ? 1 : 0)}, {}, text});
    set_slot(text, ty::str());
    return text;
  }
  return result;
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
    if (m == "expect") {
      const MirExpr* text = exprs.get(ids[1]);
      if (const auto* literal = text ? text->as<MirExpr::StringLit>() : nullptr) message = literal->text;
    }
    emit(MirStmt::InvariantCheck{std::move(message), holds()});
    return payload();
  }
  if (m == "unwrap_or" && ids.size() == 2) {
    uint32_t test = holds();
    const Type held = ty::cell_payload(type, false).value_or(type_or_i64(ids[1]));
    uint32_t result = take_id();
    MirBody then_body = collect([&] { emit(MirStmt::Assign{result, payload()}); });
    MirBody else_body{MirStmt::Assign{result, ids[1]}};
    emit(MirStmt::If{std::move(then_body), std::move(else_body), std::nullopt, test});
    set_slot(result, held);
    return result;
  }
  return std::nullopt;
}

}  // namespace kivo::middle::mir::gen
