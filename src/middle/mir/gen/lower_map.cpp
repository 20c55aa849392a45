// Maps: `HashMap::new()`, `BTreeMap::new()`, `{k: v}` literals and the
// methods Rust programs use on them. A map is the runtime's keyed map; a
// key is compared as a number, or as text when its type is `str`. Its type
// "map" carries the key and value types once known (declared, or from the
// first insert), so what comes out of it is typed.
#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

const Type* map_arg(const Type* map, size_t k) {
  const auto* named = map ? map->as<Type::Named>() : nullptr;
  return named && named->name == "map" && k < named->args.size() ? &named->args[k] : nullptr;
}

}  // namespace

uint32_t MirGen::new_map(bool sorted, uint32_t id) {
  emit(MirStmt::Call{"kivo_map_new", {next_id_with_lit(sorted ? 1 : 0)}, {}, id});
  set_slot(id, ty::map());
  return id;
}

uint32_t MirGen::plain_key(uint32_t key) {
  // `map[&k]`, `get(&k)`: a borrowed number is the number.
  const ty::ValueType seen = value_type(key);
  if (!seen.is(ty::ValueType::Kind::Pointer) || !seen.element) return key;
  uint32_t value = take_id();
  set(value, MirExpr::Deref{key, 8}, *seen.element);
  return value;
}

uint32_t MirGen::map_key_is_text(uint32_t map, uint32_t key) {
  const Type* declared = map_arg(types.get(map), 0);
  const Type* given = types.get(key);
  const bool text = (declared && ty::classify(declared).is(ty::ValueType::Kind::Str)) ||
                    (given && ty::classify(given).is(ty::ValueType::Kind::Str));
  return next_id_with_lit(text ? 1 : 0);
}

void MirGen::learn_map_types(uint32_t map, const ast::AstNode* receiver, uint32_t key, uint32_t value) {
  if (map_arg(types.get(map), 0)) return;
  const Type typed = Type::named("map", {type_or_i64(key), value ? type_or_i64(value) : ty::i64()});
  types.insert_or_assign(map, typed);
  if (const auto* var = receiver ? receiver->get_if<ast::Var>() : nullptr) {
    if (auto local = locals.find(var->name); local != locals.end()) types.insert_or_assign(local->second, typed);
  }
}

uint32_t MirGen::map_value(uint32_t map, uint32_t key, uint32_t id) {
  key = plain_key(key);
  emit(MirStmt::Call{"kivo_map_get", {map, key, map_key_is_text(map, key)}, {}, id});
  const Type* value = map_arg(types.get(map), 1);
  set_slot(id, value ? *value : ty::i64());
  return id;
}

void MirGen::map_insert(uint32_t map, uint32_t key, uint32_t value) {
  key = plain_key(key);
  uint32_t replaced = take_id();
  emit(MirStmt::Call{"kivo_map_insert", {map, key, map_key_is_text(map, key), value}, {}, replaced});
  set_slot(replaced, ty::i64());
}

std::optional<uint32_t> MirGen::lower_map_method(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  if (!value_type(ids.front()).is(ty::ValueType::Kind::Map)) return std::nullopt;
  const std::string& m = call.method;
  const uint32_t map = ids.front();
  const ast::AstNode* receiver = call.receiver ? &**call.receiver : nullptr;
  const size_t argc = ids.size() - 1;
  auto value_type_of = [&] {
    const Type* v = map_arg(types.get(map), 1);
    return v ? *v : ty::i64();
  };
  auto option_of = [&](uint32_t present, const std::function<uint32_t()>& held) {
    return option_cell(present, value_type_of(), held);
  };
  auto contains = [&](uint32_t key) {
    key = plain_key(key);
    uint32_t found = take_id();
    emit(MirStmt::Call{"kivo_map_contains", {map, key, map_key_is_text(map, key)}, {}, found});
    set_slot(found, ty::boolean());
    return found;
  };

  if (m == "insert" && argc == 2) {
    if (const Type* held = map_arg(types.get(map), 1)) give_callable_type(ids[2], *held);
    learn_map_types(map, receiver, ids[1], ids[2]);
    map_insert(map, ids[1], ids[2]);
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  if ((m == "get" || m == "remove") && argc == 1) {
    uint32_t present = contains(ids[1]);
    uint32_t cell = option_of(present, [&] { return map_value(map, ids[1], take_id()); });
    if (m == "remove") {
      uint32_t removed = take_id();
      const uint32_t key = plain_key(ids[1]);
      emit(MirStmt::Call{"kivo_map_remove", {map, key, map_key_is_text(map, key)}, {}, removed});
      set_slot(removed, ty::i64());
    }
    return cell;
  }
  if (m == "contains_key" && argc == 1) return contains(ids[1]);
  if (m == "len" && argc == 0) {
    emit(MirStmt::Call{"kivo_map_len", {map}, {}, id});
    set_slot(id, ty::i64());
    return id;
  }
  if (m == "is_empty" && argc == 0) {
    uint32_t n = take_id();
    emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
    set_slot(n, ty::i64());
    set(id, MirExpr::BinaryOp{n, "==", next_id_with_lit(0)}, ty::boolean());
    return id;
  }
  if ((m == "keys" || m == "values") && argc == 0) {
    // Collected into a vector, which `for` and iterator chains walk.
    const Type* k = map_arg(types.get(map), m == "keys" ? 0 : 1);
    uint32_t out = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
    set_slot(out, ty::dynamic_array(k ? *k : ty::i64()));
    uint32_t n = take_id();
    emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
    set_slot(n, ty::i64());
    count_loop(n, [&](uint32_t i) {
      uint32_t part = take_id();
      emit(MirStmt::Call{m == "keys" ? "kivo_map_key_at" : "kivo_map_value_at", {map, i}, {}, part});
      set_slot(part, k ? *k : ty::i64());
      push_into(out, part);
    });
    return out;
  }
  report("E2006", fmt::format("Undefined function: maps have no method `{}` taking {} argument{}", m, argc,
                              argc == 1 ? "" : "s"));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
}

std::optional<uint32_t> MirGen::lower_map_entry(const ast::Call& call, uint32_t id) {
  const std::string& m = call.method;
  if (m != "or_insert" && m != "or_default" && m != "or_insert_with") return std::nullopt;
  const auto* entry = call.receiver ? (*call.receiver)->get_if<ast::Call>() : nullptr;
  if (!entry || entry->method != "entry" || !entry->receiver || entry->args.size() != 1) return std::nullopt;
  uint32_t map = lower_expr(**entry->receiver);
  if (!value_type(map).is(ty::ValueType::Kind::Map)) {
    report("E2006", "Undefined function: `entry` is a method of maps");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  uint32_t key = plain_key(lower_expr(entry->args[0]));
  uint32_t fallback = 0;
  if (m == "or_insert" && call.args.size() == 1) {
    fallback = lower_expr(call.args[0]);
  } else if (m == "or_insert_with" && call.args.size() == 1) {
    fallback = take_id();
    call_closure(lower_expected(call.args[0], nullptr), m, {}, fallback);
  } else {
    // The value type's default: an empty vector or text, else zero.
    const Type* value = map_arg(types.get(map), 1);
    const ty::ValueType kind = ty::classify(value);
    if (kind.is(ty::ValueType::Kind::Vector)) {
      fallback = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, fallback});
      set_slot(fallback, *value);
    } else if (kind.is(ty::ValueType::Kind::Str)) {
      fallback = take_id();
      set(fallback, MirExpr::StringLit{""}, ty::str());
    } else {
      fallback = next_id_with_lit(0);
    }
  }
  learn_map_types(map, &**entry->receiver, key, fallback);
  emit(MirStmt::Call{"kivo_map_slot", {map, key, map_key_is_text(map, key), fallback}, {}, id});
  const Type* value = map_arg(types.get(map), 1);
  set_slot(id, ty::pointer_to(value ? *value : ty::i64()));
  return id;
}

void MirGen::lower_for_map(const ast::For& loop, uint32_t map) {
  const Type* k = map_arg(types.get(map), 0);
  const Type* v = map_arg(types.get(map), 1);
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
  set_slot(n, ty::i64());
  count_loop(n, [&](uint32_t i) {
    in_scope([&] {
      uint32_t key = take_id();
      emit(MirStmt::Call{"kivo_map_key_at", {map, i}, {}, key});
      set_slot(key, k ? *k : ty::i64());
      uint32_t value = take_id();
      emit(MirStmt::Call{"kivo_map_value_at", {map, i}, {}, value});
      set_slot(value, v ? *v : ty::i64());
      // `for (k, v) in &map`: the pair, as a tuple the pattern takes apart.
      uint32_t pair = take_id();
      const Type pair_type = Type::tuple({type_or_i64(key), type_or_i64(value)});
      set(pair, MirExpr::StackArray{2, {key, value}}, pair_type);
      uint32_t held = make_slot(pair, pair_type);
      for (uint32_t part : {key, value}) pattern_bound_.insert(part);
      lower_pattern_test(*loop.pattern, held, types.get(held));
      for (const auto& s : loop.body) lower_ast(s);
    });
  });
}

}  // namespace kivo::middle::mir::gen
