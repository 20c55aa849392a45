// Maps and sets: `HashMap::new()`, `BTreeMap::new()`, `HashSet::new()`,
// `BTreeSet::new()`, `{k: v}` literals and the methods Rust programs use on
// them. Both are the runtime's keyed map (a set's values are unused); a key
// is compared as a number, as text when its type is `str`, and by its shape
// (`key_shape`) when it is a tuple, struct, enum or vector. The type "map"
// carries the key and value types once known (declared, or from the first
// insert), "set" the element type, so what comes out of them is typed.
#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The result points into the map's own type, so it holds only while that type stays in place. It
// is null for a null type, for a type that is not keyed and for a keyed type whose arguments are
// not known yet; callers here then fall back to `i64` or to another source of the type.
const Type* map_arg(const Type* map, size_t k) {
  const auto* named = map ? map->as<Type::Named>() : nullptr;
  return named && ty::is_keyed_name(named->name) && k < named->args.size() ? &named->args[k] : nullptr;
}

bool is_set(const Type* t) { return ty::is_set_type(t); }

}  // namespace

// The runtime takes 1 for a sorted map and 0 for one that is not. The slot gets the bare keyed
// name without key or value types, so a caller that knows them must set the slot's type again
// afterwards, as `copy_keyed`, `collect_keyed` and `default_of` do. Until then `map_key_kind` can
// go only by the key.
uint32_t MirGen::new_map(bool sorted, uint32_t id, bool set) {
  emit(MirStmt::Call{"kivo_map_new", {next_id_with_lit(sorted ? 1 : 0)}, {}, id});
  set_slot(id, ty::named(ty::keyed_name(sorted, set)));
  return id;
}

// Builds the shape by recursion: a tuple `(u32, String)` gives "(is)", a vector of `u64` gives
// "vu". One part without a shape leaves the whole key without one, and `map_key_kind` then reports
// the key type as unusable.
std::optional<std::string> MirGen::key_shape(const Type& type) {
  // Taken out ahead of the general integer test below, so that unsigned words keep a shape of
  // their own and are not ordered as signed ones.
  if (type.is(types::TypeTag::U64) || type.is(types::TypeTag::Usize)) return "u";
  // Floats have no shape, which also rules out a tuple, struct, enum or vector that holds one.
  if (type.is(types::TypeTag::F64) || type.is(types::TypeTag::F32)) return std::nullopt;
  if (const auto* tuple = type.as<Type::Tuple>()) {
    std::string out = "(";
    for (const Type& part : tuple->elements) {
      auto inner = key_shape(part);
      if (!inner) return std::nullopt;
      out += *inner;
    }
    return out + ")";
  }
  const ty::ValueType kind = ty::classify(&type);
  if (kind.is(ty::ValueType::Kind::Integer) || kind.is(ty::ValueType::Kind::Bool) || type.is(types::TypeTag::Char))
    return "i";
  if (kind.is(ty::ValueType::Kind::Str)) return "s";
  if (kind.is(ty::ValueType::Kind::Vector) && kind.element) {
    auto inner = key_shape(*kind.element);
    if (!inner) return std::nullopt;
    return "v" + *inner;
  }
  // A pointer has the shape of what it points to, so a key type `&i32` is treated like `i32`. A
  // pointer with no known element falls through and is refused by the next test.
  if (kind.is(ty::ValueType::Kind::Pointer) && kind.element) return key_shape(*kind.element);
  if (!kind.is(ty::ValueType::Kind::Struct)) return std::nullopt;
  // The program's own type: its fields' shapes, in declaration order.
  auto fields_shape = [&](const std::vector<std::string>& texts) -> std::optional<std::string> {
    std::string out = "(";
    for (const std::string& text : texts) {
      // Field types are kept as text here and must be resolved before they have a shape. A text
      // that does not resolve refuses the key rather than leaving a gap, since a missing field
      // would shift the ones after it.
      std::optional<Type> declared = declared_type(text);
      std::optional<std::string> inner = declared ? key_shape(*declared) : std::nullopt;
      if (!inner) return std::nullopt;
      out += *inner;
    }
    return out + ")";
  };
  if (const ast::EnumDef* def = enum_named(kind.name)) {
    // An enum can hold itself, through a vector for instance, and unfolding it again would not
    // end. A name already being compared gives no shape; `keyed` has to live until the variants
    // below are done.
    const NameInUse keyed = unfolding_.comparing(def->name);
    if (!keyed.fresh) return std::nullopt;
    const bool fields = std::any_of(def->variants.begin(), def->variants.end(),
                                    [](const auto& v) { return !v.second.empty(); });
    // Without payloads the enum is compared as a plain number, and `map_key_kind` turns this "i"
    // into the number kind.
    if (!fields) return "i";
    // The variant count comes first, then one group per variant in declaration order, with an
    // empty group for a variant without fields. `enum E { A, B(i32) }` gives "e2:()(i)", so a
    // variant's position in the shape matches its position in the declaration.
    std::string out = fmt::format("e{}:", def->variants.size());
    for (const auto& variant : def->variants) {
      auto inner = fields_shape(variant.second);
      if (!inner) return std::nullopt;
      out += *inner;
    }
    return out;
  }
  const ast::Params* fields = declarations_ ? declarations_->fields_of(kind.name) : nullptr;
  if (!fields) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& field : *fields) texts.push_back(field.second);
  return fields_shape(texts);
}

uint32_t MirGen::plain_key(uint32_t key) {
  // `map[&k]`, `get(&k)`: a borrowed number is the number; a borrowed slot
  // (`contains(&'b')`) is the value in it.
  const MirExpr* borrowed = exprs.get(key);
  // `map[&'a']`: a character literal reads as a cast, here of the borrow.
  if (const auto* cast = borrowed ? borrowed->as<MirExpr::As>() : nullptr) borrowed = exprs.get(cast->operand);
  // The borrow is undone without emitting a read: the id that was borrowed is the key. A borrowed
  // field access is left out here and goes on to the read through the pointer below.
  if (const auto* address = borrowed ? borrowed->as<MirExpr::AddressOf>() : nullptr) {
    if (const MirExpr* held = exprs.get(address->id); held && !held->is<MirExpr::FieldAccess>()) return address->id;
  }
  const ty::ValueType seen = value_type(key);
  // A key that is not a pointer is used as it is, and so is a pointer whose element type is
  // unknown, since there is no type to read it as.
  if (!seen.is(ty::ValueType::Kind::Pointer) || !seen.element) return key;
  uint32_t value = take_id();
  set(value, MirExpr::Deref{key, 8}, *seen.element);
  return value;
}

// Gives the id of the argument that tells the runtime how to compare keys: 0 for numbers, 1 for
// text, or a text holding the shape. Lookups, inserts and removals on one map must agree on it, so
// call this after `plain_key` and once the map's types are learned.
uint32_t MirGen::map_key_kind(uint32_t map, uint32_t key) {
  const Type* declared = map_arg(types.get(map), 0);
  // The map's key type goes before the key's own, so that a loosely typed key, such as a bare
  // literal, is compared the way the stored keys are. The key's type counts only while the map's
  // is missing or still open.
  const Type* type = declared && !is_untyped(*declared) ? declared : types.get(key);
  const ty::ValueType kind = ty::classify(type);
  if (kind.is(ty::ValueType::Kind::Str)) return next_id_with_lit(1);
  const bool word = type == nullptr || kind.is(ty::ValueType::Kind::Integer) || kind.is(ty::ValueType::Kind::Bool) ||
                    kind.is(ty::ValueType::Kind::Unknown) || type->is(types::TypeTag::Char);
  // A tuple or named type goes on to the shape below even if it was classified as a plain word. A
  // null type does count as a word and returns inside this branch, so `type` is not null further
  // down.
  if (word && !(type && (type->as<Type::Tuple>() || type->as<Type::Named>()))) {
    // A sorted map compares plain words as signed: a `u64` or `usize` key
    // above i64::MAX would be walked before 0. Its unsigned shape orders it.
    const bool unsigned_word = type && (type->is(types::TypeTag::U64) || type->is(types::TypeTag::Usize));
    // A map that is not sorted needs equality alone, and two words are equal or not whatever their
    // sign, so the number kind is enough there.
    if (!unsigned_word || !ty::is_sorted_keyed(types.get(map))) return next_id_with_lit(0);
    uint32_t text = take_id();
    set(text, MirExpr::StringLit{"u"}, ty::str());
    return text;
  }
  // The runtime orders and matches keys by their fields in declaration
  // order. A key type with a hand-written `Ord` (a job ordered by priority
  // first, highest first) would be walked in another order than the
  // program's, and one with a hand-written `Hash` matched by more than it
  // hashes: both are refused rather than walked or matched wrongly.
  if (kind.is(ty::ValueType::Kind::Struct) && declarations_) {
    const bool sorted = ty::is_sorted_keyed(types.get(map));
    for (std::string_view method : {"cmp", "partial_cmp", "hash"}) {
      // `cmp` and `partial_cmp` matter only where keys are walked in order, while `hash` is looked
      // for in both kinds of map. A struct with its own `cmp` is therefore accepted as a `HashMap`
      // key and refused as a `BTreeMap` key.
      if (method != "hash" && !sorted) continue;
      if (!declarations_->definition_of(kind.name + "::" + std::string(method))) continue;
      const std::string why = fmt::format(
          "Unsupported feature: `{}` as a key of a {}: keys are {} by their fields in order, not by its own `{}`",
          kind.name, sorted ? "sorted map or set" : "map or set", method == "hash" ? "matched" : "ordered",
          method == "hash" ? "Hash" : "Ord");
      // One method call can ask for the key's kind several times, as an `insert` whose result is
      // used does for its test, read and write. The message is given once.
      if (!context_.reported(why)) report("E4004", why);
      // A literal id is still returned after the report, so the caller can finish building its
      // runtime call.
      return next_id_with_lit(0);
    }
  }
  std::optional<std::string> shape = key_shape(*type);
  if (!shape) {
    report("E2008", fmt::format("Argument type mismatch: values of type `{}` cannot be map or set keys (numbers, "
                                "`char`, `bool`, text, and tuples, vectors and the program's structs and enums of "
                                "them can)",
                                ty::display_name(*type)));
    return next_id_with_lit(0);
  }
  // Shapes of a single letter need no text: an enum without payloads arrives here as "i" and is
  // compared as a number. Longer shapes, such as "(is)", are passed on as a string literal.
  if (*shape == "i" || *shape == "u") return next_id_with_lit(0);
  if (*shape == "s") return next_id_with_lit(1);
  uint32_t text = take_id();
  set(text, MirExpr::StringLit{*shape}, ty::str());
  return text;
}

// The first insert into a map made empty gives its key and value types,
// and a later one what a literal left open (`m.insert(1, 0); m.insert(2, u)`).
void MirGen::learn_map_types(uint32_t map, const ast::AstNode* receiver, uint32_t key, uint32_t value) {
  // Callers run this before the insert itself, because `map_key_kind` and the value reads take
  // their types from the map. `receiver` is the expression the map was lowered from, or null.
  const Type* known = types.get(map);
  const bool sorted = ty::is_sorted_keyed(known);
  // An id of 0 means there is no such part; the set's `insert` passes 0 for the value. A part
  // whose type is not known counts as `i64`.
  auto part = [&](uint32_t id) { return id ? part_type(id).value_or(ty::i64()) : ty::i64(); };
  const Type given = is_set(known) ? Type::named(ty::keyed_name(sorted, true), {part(key)})
                                   : Type::named(ty::keyed_name(sorted, false), {part(key), part(value)});
  if (!known) {
    // A map with no recorded type takes the given one at once and is noted as open, so the join
    // below has a type to work on.
    types.insert_or_assign(map, settled(given));
    note_open(map, given);
  }
  join_at(map, 0, given);
  // Reading a variable gives an id apart from the local's own. Both are joined, or the next use of
  // the variable would not know what this insert taught.
  if (const auto* var = receiver ? receiver->get_if<ast::Var>() : nullptr) {
    if (auto local = locals.find(var->name); local != locals.end()) join_at(local->second, 0, given);
  }
}

void MirGen::learn_map_value(uint32_t map, uint32_t value) {
  const std::optional<Type> have = part_type(map);
  const auto* named = have ? have->as<Type::Named>() : nullptr;
  // Needs a map whose two types are both recorded. A set, with one argument, and a map without
  // arguments are left as they are; the key type is handed back unchanged so that only the value
  // type can move.
  if (!named || named->args.size() != 2) return;
  join_at(map, 0, Type::named(named->name, {named->args[0], part_type(value).value_or(ty::i64())}));
}

// Reads the value into the caller's `id`. The callers here pair it with a `kivo_map_contains` test
// on the same key, either through `option_cell` or inside the branch for a key that was found; a
// new caller should do the same.
uint32_t MirGen::map_value(uint32_t map, uint32_t key, uint32_t id) {
  key = plain_key(key);
  emit(MirStmt::Call{"kivo_map_get", {map, key, map_key_kind(map, key)}, {}, id});
  const Type* value = map_arg(types.get(map), 1);
  set_slot(id, value ? *value : ty::i64());
  return id;
}

// The runtime's answer goes to a slot of its own that is not used further. The map's types must be
// learned before this, since the key kind passed to the runtime is chosen from them.
void MirGen::map_insert(uint32_t map, uint32_t key, uint32_t value) {
  key = plain_key(key);
  uint32_t replaced = take_id();
  emit(MirStmt::Call{"kivo_map_insert", {map, key, map_key_kind(map, key), value}, {}, replaced});
  set_slot(replaced, ty::i64());
}

// Copies the keys or the values into a new vector by position, so a sorted map gives them in key
// order. The length is read once before the loop, and an empty map gives an empty vector. Both
// `retain` handlers and the set operations use the result as a snapshot.
uint32_t MirGen::map_entries(uint32_t map, bool values) {
  const Type* part = map_arg(types.get(map), values ? 1 : 0);
  const Type type = part ? *part : ty::i64();
  uint32_t out = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
  set_slot(out, ty::dynamic_array(type));
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
  set_slot(n, ty::i64());
  count_loop(n, [&](uint32_t i) {
    uint32_t read = take_id();
    emit(MirStmt::Call{values ? "kivo_map_value_at" : "kivo_map_key_at", {map, i}, {}, read});
    set_slot(read, type);
    push_into(out, read);
  });
  return out;
}

uint32_t MirGen::copy_keyed(uint32_t map) {
  // A copy of the type, not a pointer to the recorded one: `k` and `v` below point into it and
  // must outlast the new slots added to the type table.
  const Type type = type_or_i64(map);
  const bool keys_only = is_set(&type);
  const uint32_t made = new_map(ty::is_sorted_keyed(&type), take_id(), keys_only);
  // Replaces the bare type `new_map` gave. With the key type in place, `map_key_kind(made, key)`
  // picks the same comparison for the copy as for the source.
  set_slot(made, type);
  const Type* k = map_arg(&type, 0);
  const Type* v = map_arg(&type, 1);
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
  set_slot(n, ty::i64());
  count_loop(n, [&](uint32_t i) {
    uint32_t key = take_id();
    emit(MirStmt::Call{"kivo_map_key_at", {map, i}, {}, key});
    set_slot(key, k ? *k : ty::i64());
    uint32_t value = take_id();
    emit(MirStmt::Call{"kivo_map_value_at", {map, i}, {}, value});
    // A set's entries carry a value that is not used, so it is typed as a plain word and copied as
    // one.
    set_slot(value, v && !keys_only ? *v : ty::i64());
    // A vector or struct held is the copy's own, as Rust's clone is deep.
    uint32_t replaced = take_id();
    emit(MirStmt::Call{"kivo_map_insert", {made, key, map_key_kind(made, key), copy_value(value)}, {}, replaced});
    set_slot(replaced, ty::i64());
  });
  return made;
}

// A map or set is a handle, and its entries sit in the order they were
// inserted: two are equal when their sizes agree and each key of one is in
// the other, with an equal value.
std::optional<uint32_t> MirGen::lower_keyed_equality(uint32_t l, uint32_t r) {
  const bool left = value_type(l).is(ty::ValueType::Kind::Map);
  // None tells the caller that this is not a comparison of maps or sets. One side known to be a
  // map is enough, and its type is then given to both slots, so that both are read with the same
  // key and value types.
  if (!left && !value_type(r).is(ty::ValueType::Kind::Map)) return std::nullopt;
  const Type type = type_or_i64(left ? l : r);
  const Type* k = map_arg(&type, 0);
  const Type* v = is_set(&type) ? nullptr : map_arg(&type, 1);
  const uint32_t a = make_slot(l, type);
  const uint32_t b = make_slot(r, type);
  auto length = [&](uint32_t map) {
    uint32_t n = take_id();
    emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
    set_slot(n, ty::i64());
    return n;
  };
  const uint32_t n = length(a);
  uint32_t equal_lengths = take_id();
  set(equal_lengths, MirExpr::BinaryOp{n, "==", length(b)}, ty::boolean());
  // Starts as whether the lengths agree and is then only cleared. With equal lengths one direction
  // is enough, because keys within a map are distinct: for {1, 2} and {1, 3} the key 2 is missing
  // from the other side, and the result becomes false without a look at 3.
  const uint32_t same = make_slot(equal_lengths, ty::boolean());
  MirBody each = collect([&] {
    count_loop(n, [&](uint32_t i) {
      uint32_t key = take_id();
      emit(MirStmt::Call{"kivo_map_key_at", {a, i}, {}, key});
      set_slot(key, k ? *k : ty::i64());
      uint32_t found = take_id();
      emit(MirStmt::Call{"kivo_map_contains", {b, key, map_key_kind(b, key)}, {}, found});
      set_slot(found, ty::boolean());
      // The value test belongs in the branch where the key was found, since `map_value` has
      // nothing to read otherwise. A set has no values to compare, so its branch stays empty.
      MirBody held = v ? collect([&] {
        uint32_t mine = take_id();
        emit(MirStmt::Call{"kivo_map_value_at", {a, i}, {}, mine});
        set_slot(mine, *v);
        clear_unless_equal(mine, map_value(b, key, take_id()), same);
      })
                       : MirBody{};
      MirBody missing;
      missing.push_back(MirStmt::Assign{same, next_id_with_lit(0)});
      emit(MirStmt::If{std::move(held), std::move(missing), std::nullopt, found});
    });
  });
  // The walk is guarded by `same`, so maps of different lengths are told apart without looking at
  // a single key.
  emit(MirStmt::If{std::move(each), {}, std::nullopt, same});
  return same;
}

uint32_t MirGen::keyed_range(uint32_t map, const ast::AstNode& written, uint32_t range) {
  // Both forms of the range are needed. The written one tells which ends are left open and whether
  // the end is inclusive; the lowered one holds the ids of the bounds. A range that comes from a
  // variable has no written form here and is refused.
  const auto* given = written.get_if<ast::Range>();
  const MirExpr* held = exprs.get(range);
  const auto* bounds = held ? held->as<MirExpr::Range>() : nullptr;
  if (!given || !bounds) {
    report("E2034", "Array index must be integer: a sorted map's `range` takes a range written in the call, such "
                    "as `map.range(2..5)` or `map.range(\"b\"..)`");
    return next_id_with_lit(0);
  }
  const bool keys_only = is_set(types.get(map));
  const Type* k = map_arg(types.get(map), 0);
  const Type* v = map_arg(types.get(map), 1);
  const Type key_type = k ? *k : ty::i64();
  // An integer `..=` end is compared as the last key taken, not as the one
  // past it, which wraps when it is the largest of its type.
  const std::optional<IteratorLocals::Bounds> noted = iterators_.written_end(range);
  const bool through_end = given->inclusive;
  const uint32_t last = noted && noted->kind == RangeEnd::Last ? noted->end : bounds->end;
  // An id of 0 stands for an open side, which the tests below skip. The bounds go into slots ahead
  // of the loop, so they are worked out once and not for each key.
  const uint32_t low = given->start->is<ast::Ignore>() ? 0 : make_slot_like(bounds->start);
  const uint32_t high = given->end->is<ast::Ignore>() ? 0 : make_slot_like(last);
  // `compare_values` gives 0, 1 or 2 for a key below, at or above the bound, and `op` with
  // `position` turns that into a test. For `2..5`, key 1 gives 0 against 2 and fails `> 0`, key 2
  // gives 1 and passes; key 5 gives 1 against 5 and fails `< 1`, but passes `< 2` when the range
  // is `2..=5`.
  auto order_is = [&](uint32_t key, uint32_t bound, std::string_view op, int64_t position) {
    uint32_t holds = take_id();
    set(holds, MirExpr::BinaryOp{compare_values(key, bound), std::string(op), next_id_with_lit(position)},
        ty::boolean());
    return holds;
  };
  uint32_t out = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
  std::optional<Type> element;
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
  set_slot(n, ty::i64());
  // The keys are in order, so the ones inside the bounds are in order too.
  count_loop(n, [&](uint32_t i) {
    uint32_t key = take_id();
    emit(MirStmt::Call{"kivo_map_key_at", {map, i}, {}, key});
    set_slot(key, key_type);
    // Less, Equal, Greater are 0, 1, 2.
    uint32_t inside = low ? order_is(key, low, ">", 0) : bool_constant(true);
    if (high) {
      // The upper bound is compared only for a key that passed the lower one; the other branch
      // answers false directly.
      inside = either(inside, [&] { return order_is(key, high, "<", through_end ? 2 : 1); },
                      [&] { return bool_constant(false); }, ty::boolean());
    }
    MirBody take = collect([&] {
      if (keys_only) {
        element = key_type;
        push_into(out, key);
        return;
      }
      uint32_t value = take_id();
      emit(MirStmt::Call{"kivo_map_value_at", {map, i}, {}, value});
      set_slot(value, v ? *v : ty::i64());
      const Type pair_type = Type::tuple({key_type, type_or_i64(value)});
      element = pair_type;
      uint32_t pair = take_id();
      set(pair, MirExpr::StackArray{2, {key, value}}, pair_type);
      push_into(out, make_slot(pair, pair_type));
    });
    // The loop walks the whole map and keeps what passes, so a narrow range costs as much as a
    // full walk.
    emit(MirStmt::If{std::move(take), {}, std::nullopt, inside});
  });
  // The vector's type waits until here because the element type is recorded while the loop body is
  // lowered. That happens at compile time, whatever the map holds when the program runs.
  set_slot(out, ty::dynamic_array(element.value_or(key_type)));
  return out;
}

// Builds a map from a vector of pairs, or a set from a vector of elements. Entries go in by
// position, so where a key occurs twice the later pair's value replaces the earlier one; for a set
// the repeat adds nothing.
uint32_t MirGen::collect_keyed(uint32_t vector, const Type& target) {
  const bool set = ty::is_set_type(&target);
  const uint32_t made = new_map(ty::is_sorted_keyed(&target), take_id(), set);
  // The elements' own types, else what the target declares.
  const Type* element = value_type(vector).element;
  const Type* declared = map_arg(&target, 0);
  std::vector<Type> args;
  if (set) {
    // What the vector really holds goes before what the target says, since a target such as
    // `HashSet<_>` may leave its element open.
    args.push_back(element ? *element : declared ? *declared : ty::i64());
  } else {
    const auto* pair = element ? element->as<Type::Tuple>() : nullptr;
    for (size_t k = 0; k < 2; ++k) {
      // A pair's types are used when the element is a tuple of exactly two parts; otherwise both
      // come from the target, or are `i64`.
      const Type* part = pair && pair->elements.size() == 2 ? &pair->elements[k] : map_arg(&target, k);
      args.push_back(part ? *part : ty::i64());
    }
  }
  // Must come before the loop: the inserts in it choose the key comparison from this type.
  set_slot(made, Type::named(ty::keyed_name(ty::is_sorted_keyed(&target), set), args));
  count_loop(sequence_length(vector), [&](uint32_t i) {
    uint32_t e = sequence_get(vector, i);
    if (set) {
      uint32_t ignored = take_id();
      emit(MirStmt::Call{"kivo_map_insert", {made, e, map_key_kind(made, e), next_id_with_lit(0)}, {}, ignored});
      set_slot(ignored, ty::i64());
    } else {
      map_insert(made, tuple_part(e, 0, &args[0]), tuple_part(e, 1, &args[1]));
    }
  });
  return made;
}

// `slot` is an id that a runtime call has just filled with the address of a value's place in the
// map. The result is what a `&mut V` stands for, and this function sets the slot's type, so
// callers need not. The id returned may differ from `slot`; use the returned one.
uint32_t MirGen::changeable_value(uint32_t map, uint32_t slot) {
  // A push may move a vector and text is replaced whole: those, like
  // numbers, are changed in their slot.
  const Type* v = map_arg(types.get(map), 1);
  const Type held = v ? *v : ty::i64();
  // For these types the place holds the address of the value itself, so that address is read out
  // and handed on. For others the place is what gets changed, and the slot is returned as a
  // pointer to it.
  if (ty::changed_in_place(held)) {
    // The slot must be a local of its own, or the read goes through nothing.
    set_slot(slot, ty::i64());
    uint32_t value = take_id();
    set(value, MirExpr::Deref{slot, 8}, held);
    return make_slot_like(value);
  }
  set_slot(slot, ty::pointer_to(held));
  return slot;
}

// A map's methods, each lowered by its own handler. A handler gives none
// for a call it does not take (an argument count, a map that is not
// sorted); the call is then refused as a method maps do not have.
class MapMethods {
 public:
  // `ids` holds the receiver first and the arguments after it, so the first argument is `ids_[1]`.
  // It must not be empty, or the count of arguments would wrap around. The call and the ids are
  // kept by reference and must outlive this object.
  MapMethods(MirGen& gen, const ast::Call& call, const mir::IdList& ids, uint32_t id)
      : gen_(gen), call_(call), ids_(ids), id_(id), m_(call.method), map_(ids.front()),
        receiver_(call.receiver ? &**call.receiver : nullptr), argc_(ids.size() - 1) {}

  // An unknown name and a handler that gives none end in the same report, so the caller receives
  // an id either way. A handler must check its arguments before it emits anything, or a refused
  // call would leave half of its code behind.
  std::optional<uint32_t> lower() {
    if (const Handler* handler = table().find(m_)) {
      if (auto done = (this->*(*handler))()) return done;
    }
    return refuse(gen_, "maps", m_, argc_, id_);
  }

  // A method `kinds` (maps or sets) do not have, refused; a word stands in
  // for its value.
  static uint32_t refuse(MirGen& gen, std::string_view kinds, const std::string& m, size_t argc, uint32_t id) {
    gen.report("E2006", fmt::format("Undefined function: {} have no method `{}` taking {} argument{}", kinds, m, argc,
                                    argc == 1 ? "" : "s"));
    gen.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }

 private:
  using Handler = std::optional<uint32_t> (MapMethods::*)();

  static const MethodTable<Handler>& table() {
    // Names that share a handler are told apart inside it by `m_`. A new name on a shared row
    // therefore needs a look at the handler's tests: `end`, for one, reads the side from the full
    // name and the removal from the "pop" prefix.
    static const MethodTable<Handler> rows{
        {"insert", &MapMethods::insert},
        {"get", &MapMethods::get_or_remove},
        {"remove", &MapMethods::get_or_remove},
        {"get_mut", &MapMethods::get_mut},
        {"range", &MapMethods::range},
        {"first_key_value", &MapMethods::end},
        {"last_key_value", &MapMethods::end},
        {"pop_first", &MapMethods::end},
        {"pop_last", &MapMethods::end},
        {"clone", &MapMethods::clone},
        {"contains_key", &MapMethods::contains_key},
        {"len", &MapMethods::len},
        {"is_empty", &MapMethods::is_empty},
        {"keys", &MapMethods::entries},
        {"values", &MapMethods::entries},
        {"into_keys", &MapMethods::entries},
        {"into_values", &MapMethods::entries},
        {"values_mut", &MapMethods::values_mut},
        {"retain", &MapMethods::retain},
    };
    return rows;
  }

  // Looked up anew on each use and returned as a copy, because `insert` may have just refined the
  // map's value type.
  Type held_type() const {
    const Type* v = map_arg(gen_.types.get(map_), 1);
    return v ? *v : ty::i64();
  }

  // Wraps `held` in an option typed by the map's value type; `present` decides between the value
  // and none.
  uint32_t option_of(uint32_t present, const std::function<uint32_t()>& held) {
    return gen_.option_cell(present, held_type(), held);
  }

  uint32_t contains(uint32_t key) {
    key = gen_.plain_key(key);
    uint32_t found = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_map_contains", {map_, key, gen_.map_key_kind(map_, key)}, {}, found});
    gen_.set_slot(found, ty::boolean());
    return found;
  }

  uint32_t changeable(uint32_t slot) { return gen_.changeable_value(map_, slot); }

  bool sorted() const { return ty::is_sorted_keyed(gen_.types.get(map_)); }

  std::optional<uint32_t> insert() {
    if (argc_ != 2) return std::nullopt;
    // Comes before the types are learned, because `learn_map_types` reads the type of this same
    // argument.
    if (const Type* held = map_arg(gen_.types.get(map_), 1)) gen_.give_callable_type(ids_[2], *held);
    gen_.learn_map_types(map_, receiver_, ids_[1], ids_[2]);
    // A bare `m.insert(k, v);` needs neither the test for the key nor the option with the old
    // value, so it becomes the plain insert with unit as its result.
    if (gen_.calls_.is_unused(call_)) {
      gen_.map_insert(map_, ids_[1], ids_[2]);
      gen_.set(id_, MirExpr::Lit{0}, ty::unit());
      return id_;
    }
    // The value the key held before, read before the insert replaces it.
    const uint32_t old = option_of(contains(ids_[1]), [&] { return gen_.map_value(map_, ids_[1], gen_.take_id()); });
    gen_.map_insert(map_, ids_[1], ids_[2]);
    return old;
  }

  // `get` and `remove` both give the value held as an option.
  std::optional<uint32_t> get_or_remove() {
    if (argc_ != 1) return std::nullopt;
    uint32_t present = contains(ids_[1]);
    uint32_t cell = option_of(present, [&] { return gen_.map_value(map_, ids_[1], gen_.take_id()); });
    // The value is read into the option before the entry is removed; the other way round there
    // would be nothing left to return.
    if (m_ == "remove") {
      uint32_t removed = gen_.take_id();
      const uint32_t key = gen_.plain_key(ids_[1]);
      gen_.emit(MirStmt::Call{"kivo_map_remove", {map_, key, gen_.map_key_kind(map_, key)}, {}, removed});
      gen_.set_slot(removed, ty::i64());
    }
    return cell;
  }

  std::optional<uint32_t> get_mut() {
    if (argc_ != 1) return std::nullopt;
    uint32_t present = contains(ids_[1]);
    const Type held = held_type();
    const bool by_value = ty::changed_in_place(held);
    // The option's type follows what `changeable` returns: the value's own type where it is
    // changed in place, else a pointer to it. The slot is asked for inside the callback for a
    // present key, so the 0 passed as the fallback does not become an entry.
    const uint32_t cell = gen_.option_cell(present, by_value ? held : ty::pointer_to(held), [&] {
      const uint32_t key = gen_.plain_key(ids_[1]);
      uint32_t slot = gen_.take_id();
      gen_.emit(
          MirStmt::Call{"kivo_map_slot", {map_, key, gen_.map_key_kind(map_, key), gen_.next_id_with_lit(0)}, {}, slot});
      return changeable(slot);
    });
    // A value changed in place is still the map's own, although the cell carries its plain type.
    // The mark records that the cell borrows it.
    if (by_value) gen_.local_facts_.mark_borrowed(cell);
    return cell;
  }

  std::optional<uint32_t> range() {
    if (argc_ != 1 || !sorted()) return std::nullopt;
    return gen_.keyed_range(map_, call_.args[0], ids_[1]);
  }

  // A sorted map's first or last entry, taken out by `pop_first`/`pop_last`.
  std::optional<uint32_t> end() {
    // The methods of this handler depend on key order, so on a `HashMap` the call is refused like
    // an unknown method.
    if (argc_ != 0 || !sorted()) return std::nullopt;
    return gen_.keyed_end(map_, m_ == "first_key_value" || m_ == "pop_first", m_.starts_with("pop"));
  }

  std::optional<uint32_t> clone() {
    if (argc_ != 0) return std::nullopt;
    return gen_.copy_keyed(map_);
  }

  std::optional<uint32_t> contains_key() {
    if (argc_ != 1) return std::nullopt;
    return contains(ids_[1]);
  }

  std::optional<uint32_t> len() {
    if (argc_ != 0) return std::nullopt;
    gen_.emit(MirStmt::Call{"kivo_map_len", {map_}, {}, id_});
    gen_.set_slot(id_, ty::usize());
    return id_;
  }

  std::optional<uint32_t> is_empty() {
    if (argc_ != 0) return std::nullopt;
    uint32_t n = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_map_len", {map_}, {}, n});
    gen_.set_slot(n, ty::i64());
    gen_.set(id_, MirExpr::BinaryOp{n, "==", gen_.next_id_with_lit(0)}, ty::boolean());
    return id_;
  }

  // Collected into a vector, which `for` and iterator chains walk.
  std::optional<uint32_t> entries() {
    if (argc_ != 0) return std::nullopt;
    // `into_keys` and `into_values` are lowered just like `keys` and `values`; the map itself is
    // left unchanged.
    return gen_.map_entries(map_, m_ == "values" || m_ == "into_values");
  }

  std::optional<uint32_t> values_mut() {
    if (argc_ != 0) return std::nullopt;
    const Type held = held_type();
    uint32_t out = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_vec_new", {gen_.next_id_with_lit(0)}, {}, out});
    uint32_t n = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_map_len", {map_}, {}, n});
    gen_.set_slot(n, ty::i64());
    std::optional<Type> element;
    gen_.count_loop(n, [&](uint32_t i) {
      uint32_t slot = gen_.take_id();
      gen_.emit(MirStmt::Call{"kivo_map_value_slot_at", {map_, i}, {}, slot});
      uint32_t place = changeable(slot);
      // The element type is taken from the place itself, since `changeable` gives either a value
      // or a pointer depending on the value type. It is known only after the body is lowered, so
      // the vector is typed below the loop.
      element = gen_.type_or_i64(place);
      gen_.push_into(out, place);
    });
    gen_.set_slot(out, ty::dynamic_array(element.value_or(ty::pointer_to(held))));
    return out;
  }

  std::optional<uint32_t> retain() {
    if (argc_ != 1) return std::nullopt;
    // The keys first: removing while walking would skip entries.
    const uint32_t keys = gen_.make_slot_like(gen_.map_entries(map_, false));
    gen_.count_loop(gen_.sequence_length(keys), [&](uint32_t i) {
      uint32_t key = gen_.sequence_get(keys, i);
      uint32_t slot = gen_.take_id();
      gen_.emit(
          MirStmt::Call{"kivo_map_slot", {map_, key, gen_.map_key_kind(map_, key), gen_.next_id_with_lit(0)}, {}, slot});
      uint32_t keep = gen_.take_id();
      // The closure gets the key and a place it may change, as Rust's `|k, v|` with `v: &mut V`,
      // so its changes reach the map even for entries that stay.
      gen_.call_closure(ids_[1], "retain", {key, changeable(slot)}, keep);
      MirBody drop = gen_.collect([&] {
        uint32_t removed = gen_.take_id();
        gen_.emit(MirStmt::Call{"kivo_map_remove", {map_, key, gen_.map_key_kind(map_, key)}, {}, removed});
        gen_.set_slot(removed, ty::i64());
      });
      // The removal is the else branch: an entry goes when the closure answers false. With `|_, v|
      // *v > 1`, the map {1: 1, 2: 5} loses key 1 and keeps key 2.
      gen_.emit(MirStmt::If{{}, std::move(drop), std::nullopt, keep});
    });
    gen_.set(id_, MirExpr::Lit{0}, ty::unit());
    return id_;
  }

  MirGen& gen_;
  const ast::Call& call_;
  const mir::IdList& ids_;
  // The id set aside for the call's result. Some handlers fill it and others return a different
  // id, so the caller must go by what `lower` returns.
  const uint32_t id_;
  const std::string& m_;
  const uint32_t map_;
  const ast::AstNode* receiver_;
  const size_t argc_;
};

// A set's methods, as a map's: a handler gives none for a call it does not
// take, which is then refused as a method sets do not have.
class SetMethods {
 public:
  // Takes its arguments as `MapMethods` does: the set first in `ids`, then the call's arguments,
  // with references that must outlive the object.
  SetMethods(MirGen& gen, const ast::Call& call, const mir::IdList& ids, uint32_t id)
      : gen_(gen), call_(call), ids_(ids), id_(id), m_(call.method), set_(ids.front()), argc_(ids.size() - 1) {}

  std::optional<uint32_t> lower() {
    if (const Handler* handler = table().find(m_)) {
      if (auto done = (this->*(*handler))()) return done;
    }
    return MapMethods::refuse(gen_, "sets", m_, argc_, id_);
  }

 private:
  using Handler = std::optional<uint32_t> (SetMethods::*)();

  static const MethodTable<Handler>& table() {
    static const MethodTable<Handler> rows{
        {"insert", &SetMethods::insert},
        {"contains", &SetMethods::contains},
        {"remove", &SetMethods::remove},
        {"len", &SetMethods::len},
        {"is_empty", &SetMethods::len},
        {"clone", &SetMethods::clone},
        {"first", &SetMethods::end},
        {"last", &SetMethods::end},
        {"pop_first", &SetMethods::end},
        {"pop_last", &SetMethods::end},
        {"range", &SetMethods::range},
        {"iter", &SetMethods::elements},
        {"into_iter", &SetMethods::elements},
        {"union", &SetMethods::combine},
        {"intersection", &SetMethods::combine},
        {"difference", &SetMethods::combine},
        {"symmetric_difference", &SetMethods::combine},
        {"is_subset", &SetMethods::compare},
        {"is_superset", &SetMethods::compare},
        {"is_disjoint", &SetMethods::compare},
        {"retain", &SetMethods::retain},
    };
    return rows;
  }

  // `function` of the runtime on the set and a key, its result typed `type`.
  uint32_t key_call(std::string_view function, uint32_t key, const Type& type) {
    key = gen_.plain_key(key);
    uint32_t out = gen_.take_id();
    // An insert alone takes a fourth argument, the value, which is 0 for a set. The answer of
    // insert tells whether the key was there before, so the set's `insert` negates it to match
    // Rust's result.
    if (function == "kivo_map_insert") {
      gen_.emit(MirStmt::Call{std::string(function),
                              {set_, key, gen_.map_key_kind(set_, key), gen_.next_id_with_lit(0)},
                              {},
                              out});
    } else {
      gen_.emit(MirStmt::Call{std::string(function), {set_, key, gen_.map_key_kind(set_, key)}, {}, out});
    }
    gen_.set_slot(out, type);
    return out;
  }

  bool sorted() const { return ty::is_sorted_keyed(gen_.types.get(set_)); }

  std::optional<uint32_t> insert() {
    if (argc_ != 1) return std::nullopt;
    // The 0 stands for the missing value. This runs before the insert so that a set made empty
    // already has its element type when the key's comparison is chosen.
    gen_.learn_map_types(set_, call_.receiver ? &**call_.receiver : nullptr, ids_[1], 0);
    // The runtime tells whether the key was there already.
    return gen_.negate_bool(key_call("kivo_map_insert", ids_[1], ty::boolean()));
  }

  std::optional<uint32_t> contains() {
    if (argc_ != 1) return std::nullopt;
    return key_call("kivo_map_contains", ids_[1], ty::boolean());
  }

  std::optional<uint32_t> remove() {
    if (argc_ != 1) return std::nullopt;
    return key_call("kivo_map_remove", ids_[1], ty::boolean());
  }

  // `len`, and `is_empty` as a length of 0.
  std::optional<uint32_t> len() {
    if (argc_ != 0) return std::nullopt;
    uint32_t n = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_map_len", {set_}, {}, n});
    gen_.set_slot(n, ty::usize());
    if (m_ == "len") return n;
    gen_.set(id_, MirExpr::BinaryOp{n, "==", gen_.next_id_with_lit(0)}, ty::boolean());
    return id_;
  }

  std::optional<uint32_t> clone() {
    if (argc_ != 0) return std::nullopt;
    return gen_.copy_keyed(set_);
  }

  // A sorted set's first or last element, taken out by `pop_first`/`pop_last`.
  std::optional<uint32_t> end() {
    if (argc_ != 0 || !sorted()) return std::nullopt;
    return gen_.keyed_end(set_, m_ == "first" || m_ == "pop_first", m_.starts_with("pop"));
  }

  std::optional<uint32_t> range() {
    if (argc_ != 1 || !sorted()) return std::nullopt;
    return gen_.keyed_range(set_, call_.args[0], ids_[1]);
  }

  std::optional<uint32_t> elements() {
    if (argc_ != 0) return std::nullopt;
    return gen_.map_entries(set_, false);
  }

  // Runs `take` on each element of `from` that set `in` holds (`wanted`)
  // or lacks; every element when `in` is 0.
  void sift(uint32_t from, uint32_t in, bool wanted, const std::function<void(uint32_t)>& take) {
    // `take` runs once, while the loop body is being lowered, and what it emits then runs for the
    // elements chosen. It must therefore emit code and not count or collect anything itself.
    gen_.count_loop(gen_.sequence_length(from), [&](uint32_t i) {
      uint32_t e = gen_.sequence_get(from, i);
      if (!in) return take(e);
      uint32_t held = gen_.take_id();
      gen_.emit(MirStmt::Call{"kivo_map_contains", {in, e, gen_.map_key_kind(in, e)}, {}, held});
      gen_.set_slot(held, ty::boolean());
      MirBody body = gen_.collect([&] { take(e); });
      // The collected code sits in the then branch when held elements are wanted and in the else
      // branch when missing ones are, so the test needs no negation.
      if (wanted) {
        gen_.emit(MirStmt::If{std::move(body), {}, std::nullopt, held});
      } else {
        gen_.emit(MirStmt::If{{}, std::move(body), std::nullopt, held});
      }
    });
  }

  // `union`, `intersection`, `difference`, `symmetric_difference`.
  std::optional<uint32_t> combine() {
    if (argc_ != 1) return std::nullopt;
    const uint32_t other = ids_[1];
    const uint32_t mine = gen_.make_slot_like(gen_.map_entries(set_, false));
    const uint32_t theirs = gen_.make_slot_like(gen_.map_entries(other, false));
    // Gathered in a set of the receiver's kind, so a sorted set's result
    // comes out in order and each element once.
    uint32_t gathered = gen_.take_id();
    // Typed like the receiver right after it is made, so that `keep` compares elements by the same
    // kind as the receiver does.
    gen_.emit(MirStmt::Call{"kivo_map_new_like", {set_}, {}, gathered});
    gen_.set_slot(gathered, gen_.type_or_i64(set_));
    auto keep = [&](uint32_t e) {
      uint32_t ignored = gen_.take_id();
      gen_.emit(MirStmt::Call{"kivo_map_insert",
                              {gathered, e, gen_.map_key_kind(gathered, e), gen_.next_id_with_lit(0)},
                              {},
                              ignored});
      gen_.set_slot(ignored, ty::i64());
    };
    // For {1, 2} and {2, 3}: union offers 1, 2, 2, 3 and the gathering set drops the repeat;
    // intersection keeps 2; difference keeps 1; symmetric difference keeps 1 from this side and
    // then 3 from the other. The result is a vector of elements, as `iter` gives.
    if (m_ == "union") {
      sift(mine, 0, true, keep);
      sift(theirs, 0, true, keep);
    } else {
      sift(mine, other, m_ == "intersection", keep);
      if (m_ == "symmetric_difference") sift(theirs, set_, false, keep);
    }
    return gen_.map_entries(gathered, false);
  }

  // `is_subset`, `is_superset`, `is_disjoint`, counted: a subset lacks
  // nothing of the other, a disjoint set shares nothing.
  std::optional<uint32_t> compare() {
    if (argc_ != 1) return std::nullopt;
    const uint32_t other = ids_[1];
    const uint32_t mine = gen_.make_slot_like(gen_.map_entries(set_, false));
    const uint32_t theirs = gen_.make_slot_like(gen_.map_entries(other, false));
    // The counter needs a slot because the loop assigns to it again on each match.
    const uint32_t count = gen_.make_slot(gen_.next_id_with_lit(0), ty::i64());
    auto counted = [&](uint32_t) {
      uint32_t more = gen_.take_id();
      gen_.set(more, MirExpr::BinaryOp{count, "+", gen_.next_id_with_lit(1)}, ty::i64());
      gen_.emit(MirStmt::Assign{count, more});
    };
    // {1, 2} is a subset of {1, 2, 3} because none of its elements is missing there and the count
    // stays 0. A superset is the same question asked from the other side: it counts their elements
    // that this set lacks.
    if (m_ == "is_disjoint") {
      sift(mine, other, true, counted);
    } else if (m_ == "is_subset") {
      sift(mine, other, false, counted);
    } else {
      sift(theirs, set_, false, counted);
    }
    gen_.set(id_, MirExpr::BinaryOp{count, "==", gen_.next_id_with_lit(0)}, ty::boolean());
    return id_;
  }

  std::optional<uint32_t> retain() {
    if (argc_ != 1) return std::nullopt;
    const uint32_t keys = gen_.make_slot_like(gen_.map_entries(set_, false));
    gen_.count_loop(gen_.sequence_length(keys), [&](uint32_t i) {
      uint32_t key = gen_.sequence_get(keys, i);
      uint32_t keep = gen_.take_id();
      gen_.call_closure(ids_[1], "retain", {key}, keep);
      // Drops an element when the closure answers false, walking a snapshot of the elements so
      // that removals do not shift the positions being read.
      MirBody drop = gen_.collect([&] { key_call("kivo_map_remove", key, ty::i64()); });
      gen_.emit(MirStmt::If{{}, std::move(drop), std::nullopt, keep});
    });
    gen_.set(id_, MirExpr::Lit{0}, ty::unit());
    return id_;
  }

  MirGen& gen_;
  const ast::Call& call_;
  const mir::IdList& ids_;
  const uint32_t id_;
  const std::string& m_;
  const uint32_t set_;
  const size_t argc_;
};

// None means the receiver is no map or set, and another lowering may take the call. Past that test
// the call is settled here, if need be with a report. Sets share the map kind, so they are split
// off by type.
std::optional<uint32_t> MirGen::lower_map_method(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  if (!value_type(ids.front()).is(ty::ValueType::Kind::Map)) return std::nullopt;
  if (is_set(types.get(ids.front()))) return lower_set_method(call, ids, id);
  return MapMethods(*this, call, ids, id).lower();
}

std::optional<uint32_t> MirGen::lower_set_method(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  return SetMethods(*this, call, ids, id).lower();
}

// Recognises the whole chain from the syntax tree before lowering any of it. Returning none up to
// that point leaves no emitted code behind, so the call can still be lowered some other way.
std::optional<uint32_t> MirGen::lower_map_entry(const ast::Call& call, uint32_t id) {
  const std::string& m = call.method;
  if (m != "or_insert" && m != "or_default" && m != "or_insert_with") return std::nullopt;
  const auto* entry = call.receiver ? (*call.receiver)->get_if<ast::Call>() : nullptr;
  // `entry(k).and_modify(f).or_insert(v)`: `f` changes a value already there.
  const ast::Call* modify = nullptr;
  if (entry && entry->method == "and_modify" && entry->args.size() == 1 && entry->receiver) {
    modify = entry;
    entry = (*entry->receiver)->get_if<ast::Call>();
  }
  if (!entry || entry->method != "entry" || !entry->receiver || entry->args.size() != 1) return std::nullopt;
  uint32_t map = lower_expr(**entry->receiver);
  // The receiver has been lowered by now, so a wrong one is reported here; returning none would
  // let it be lowered a second time.
  if (!value_type(map).is(ty::ValueType::Kind::Map) || is_set(types.get(map))) {
    report("E2006", "Undefined function: `entry` is a method of maps");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  // The key is lowered once and its id reused in the runtime calls below, so a key expression with
  // side effects runs once.
  uint32_t key = plain_key(lower_expr(entry->args[0]));
  const uint32_t changer = modify ? lower_expected(modify->args[0], nullptr) : 0;
  // `or_insert_with(Vec::new)`: a constructor named as a value is the default.
  const auto* named = m == "or_insert_with" && call.args.size() == 1 ? call.args[0].get_if<ast::Var>() : nullptr;
  // A function of the same name defined by the program goes before the library's constructor, and
  // is then called like any other function.
  const bool constructor = named && !program_defines(named->name) &&
                           (named->name == "Vec::new" || named->name == "String::new" ||
                            named->name == "HashMap::new" || named->name == "BTreeMap::new" ||
                            named->name == "HashSet::new" || named->name == "BTreeSet::new" ||
                            named->name == "VecDeque::new");
  uint32_t existed = 0;
  // Whether the key exists is asked before `kivo_map_slot` runs, since that call adds the missing
  // entry and would make the answer true for a key just created.
  if (modify) {
    existed = take_id();
    emit(MirStmt::Call{"kivo_map_contains", {map, key, map_key_kind(map, key)}, {}, existed});
    set_slot(existed, ty::boolean());
  }
  uint32_t fallback = 0;
  if (m == "or_insert" && call.args.size() == 1) {
    fallback = lower_expr(call.args[0]);
  } else if (m == "or_insert_with" && call.args.size() == 1 && !constructor) {
    fallback = take_id();
    call_closure(lower_expected(call.args[0], nullptr), m, {}, fallback);
  } else {
    // The value type's default: an empty vector, map or text, else zero.
    const Type* value = map_arg(types.get(map), 1);
    const ty::ValueType kind = ty::classify(value);
    const std::string made = constructor ? named->name : "";
    // The constructor's name counts as well as the value type, since a map not yet typed has only
    // the name to go by.
    if (kind.is(ty::ValueType::Kind::Vector) || made == "Vec::new" || made == "VecDeque::new") {
      fallback = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, fallback});
      // Without a vector type to copy, the element stays open rather than being fixed as a number.
      set_slot(fallback, value && kind.is(ty::ValueType::Kind::Vector)
                             ? *value
                             : ty::dynamic_array(ty::named(std::string(kUntypedElement))));
    } else if (kind.is(ty::ValueType::Kind::Map) || made.ends_with("Map::new") || made.ends_with("Set::new")) {
      // A sorted map or set made here walks its keys in order, as the one declared.
      fallback = new_map(made.starts_with("BTree") || ty::is_sorted_keyed(value), take_id(),
                         made.ends_with("Set::new") || is_set(value));
      if (value && kind.is(ty::ValueType::Kind::Map)) set_slot(fallback, *value);
    } else if (kind.is(ty::ValueType::Kind::Str) || made == "String::new") {
      fallback = take_id();
      set(fallback, MirExpr::StringLit{""}, ty::str());
    } else {
      fallback = value ? default_of(*value) : next_id_with_lit(0);
    }
  }
  // Must precede the slot calls: they pick the key comparison from the map's type, and
  // `changeable_value` decides from it how the value is reached.
  learn_map_types(map, &**entry->receiver, key, fallback);
  if (modify) {
    MirBody change = collect([&] {
      uint32_t slot = take_id();
      emit(MirStmt::Call{"kivo_map_slot", {map, key, map_key_kind(map, key), fallback}, {}, slot});
      // The closure's `&mut V` is what `get_mut` gives: a struct or tuple
      // by its own address, anything else by the slot that holds it.
      uint32_t ignored = take_id();
      call_closure(changer, "and_modify", {changeable_value(map, slot)}, ignored);
    });
    // Run twice on an empty map, `entry(1).and_modify(|v| *v += 1).or_insert(1)` first skips this
    // branch and stores 1 below; the second time the branch changes 1 to 2 and the call below
    // finds the entry as it is.
    emit(MirStmt::If{std::move(change), {}, std::nullopt, existed});
  }
  emit(MirStmt::Call{"kivo_map_slot", {map, key, map_key_kind(map, key), fallback}, {}, id});
  const uint32_t value = changeable_value(map, id);
  // The map is noted only when the result is the slot itself. For a value changed in place
  // `changeable_value` returns another id, and nothing is noted.
  if (value == id) entry_maps_.insert_or_assign(id, map);
  return value;
}

// Gives the first or last entry of a sorted map or set as an option, and removes it when `take` is
// set. Callers check that the keys are sorted. An empty one gives none, and the callback with its
// removal is meant for the present case.
uint32_t MirGen::keyed_end(uint32_t keyed, bool first, bool take) {
  const bool of_set = is_set(types.get(keyed));
  const Type* k = map_arg(types.get(keyed), 0);
  const Type* v = of_set ? nullptr : map_arg(types.get(keyed), 1);
  const Type key_type = k ? *k : ty::i64();
  const Type entry = of_set ? key_type : Type::tuple({key_type, v ? *v : ty::i64()});
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_map_len", {keyed}, {}, n});
  set_slot(n, ty::i64());
  uint32_t present = take_id();
  set(present, MirExpr::BinaryOp{n, ">", next_id_with_lit(0)}, ty::boolean());
  return option_cell(present, entry, [&] {
    // The runtime walks a sorted map in key order, so its ends are the
    // first and last positions.
    uint32_t at = next_id_with_lit(0);
    // With 3 entries the last position is 2. The subtraction sits inside the callback for a
    // present entry, so a length of 0 is not meant to reach it.
    if (!first) {
      at = take_id();
      set(at, MirExpr::BinaryOp{n, "-", next_id_with_lit(1)}, ty::i64());
    }
    uint32_t key = take_id();
    emit(MirStmt::Call{"kivo_map_key_at", {keyed, at}, {}, key});
    set_slot(key, key_type);
    uint32_t held = key;
    if (!of_set) {
      uint32_t value = take_id();
      emit(MirStmt::Call{"kivo_map_value_at", {keyed, at}, {}, value});
      set_slot(value, v ? *v : ty::i64());
      held = take_id();
      set(held, MirExpr::StackArray{2, {key, value}}, entry);
    }
    // The entry gets a slot of its own before the removal below, so the result does not depend on
    // the entry still being in the map.
    held = make_slot_like(held);
    if (take) {
      uint32_t removed = take_id();
      emit(MirStmt::Call{"kivo_map_remove", {keyed, key, map_key_kind(keyed, key)}, {}, removed});
      set_slot(removed, ty::i64());
    }
    return held;
  });
}

// Follows the type down: a struct calls its own `default`, a tuple takes the default of each part,
// so `(i32, String)` becomes 0 and an empty text. Vectors and maps are made anew on each call and
// typed in full.
uint32_t MirGen::default_of(const Type& type) {
  const ty::ValueType kind = ty::classify(&type);
  if (kind.is(ty::ValueType::Kind::Struct))
    return lower_expr(ast::AstNode(ast::PathCall{{kind.name}, "default", {}, {}}));
  if (const auto* tuple = type.as<Type::Tuple>(); tuple && !tuple->elements.empty()) {
    mir::IdList parts;
    for (const Type& part : tuple->elements) parts.push_back(default_of(part));
    // The braces below evaluate from left to right, so the size is read before the parts are
    // moved. The same arguments in parentheses would have no such order.
    uint32_t made = take_id();
    set(made, MirExpr::StackArray{parts.size(), std::move(parts)}, type);
    return make_slot_like(made);
  }
  if (kind.is(ty::ValueType::Kind::Str)) {
    uint32_t empty = take_id();
    set(empty, MirExpr::StringLit{""}, ty::str());
    return empty;
  }
  if (kind.is(ty::ValueType::Kind::Vector)) {
    uint32_t made = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, made});
    set_slot(made, type);
    return made;
  }
  if (kind.is(ty::ValueType::Kind::Map)) {
    const uint32_t made = new_map(ty::is_sorted_keyed(&type), take_id(), is_set(&type));
    set_slot(made, type);
    return made;
  }
  // What is left, numbers and `bool` among them, is a zero word that keeps the type asked for. An
  // empty tuple also ends here.
  uint32_t zero = take_id();
  set(zero, MirExpr::Lit{0}, type);
  return zero;
}

// Lowers a `for` over a map or set. With `changes` the loop variable for the value is a place in
// the map and not a copy of the word read, so writes in the body reach the entry.
void MirGen::lower_for_map(const ast::For& loop, uint32_t map, bool changes) {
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
      if (changes) {
        emit(MirStmt::Call{"kivo_map_value_slot_at", {map, i}, {}, value});
        // The id may change here, so the pair below has to be built from the new `value`, not from
        // the one the runtime call filled.
        value = changeable_value(map, value);
      } else {
        emit(MirStmt::Call{"kivo_map_value_at", {map, i}, {}, value});
        set_slot(value, v ? *v : ty::i64());
      }
      // A set's pattern is matched against the element alone. The `return` leaves the callback for
      // this pass, not the lowering of the loop.
      if (is_set(types.get(map))) {
        bindings_.mark_pattern_bound(key);
        lower_pattern_test(*loop.pattern, key, types.get(key));
        for (const auto& s : loop.body) lower_ast(s);
        return;
      }
      // `for (k, v) in &map`: the pair, as a tuple the pattern takes apart.
      uint32_t pair = take_id();
      // Takes the value's type from its id and not from `v`, because with `changes` it can be a
      // pointer to `V`.
      const Type pair_type = Type::tuple({type_or_i64(key), type_or_i64(value)});
      set(pair, MirExpr::StackArray{2, {key, value}}, pair_type);
      uint32_t held = make_slot(pair, pair_type);
      for (uint32_t part : {key, value}) bindings_.mark_pattern_bound(part);
      lower_pattern_test(*loop.pattern, held, types.get(held));
      for (const auto& s : loop.body) lower_ast(s);
    });
  });
}

}  // namespace kivo::middle::mir::gen
