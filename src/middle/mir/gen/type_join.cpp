/*
 * Works out the one type that several values share and writes it back to them. A caller gathers
 * the parts with join_parts, which folds join_types over what part_type reports for each;
 * settle_parts then records the result on the parts that were still open. Two stores move
 * together: the type table holds a closed type, and OpenParts holds the open form beside it, which
 * counts only while it still settles to the recorded type. Containers are joined by recursion, one
 * level at a time.
 */
#include "middle/mir/gen/type_join.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/integer_range.hpp"

namespace kivo::middle::mir::gen {

namespace {

// No program's type can be named so: the name holds braces.
constexpr std::string_view kOpenInteger = "{integer}";

bool is_integer(const Type& t) {
  using types::TypeTag;
  switch (t.tag()) {
    case TypeTag::I8: case TypeTag::I16: case TypeTag::I32: case TypeTag::I64: case TypeTag::U8:
    case TypeTag::U16: case TypeTag::U32: case TypeTag::U64: case TypeTag::Usize:
      return true;
    default:
      return is_open_integer(t);
  }
}

// A map or set as `HashMap::new()` makes it: no key or value type yet.
bool is_unfilled_keyed(const Type::Named& n) { return n.args.empty() && ty::is_keyed_name(n.name); }

// `f` applied to every part of `t` that holds another type.
template <class F>
Type map_parts(const Type& t, F&& f) {
  // Rebuilds one level only; going deeper is up to `f`, as settled does by calling itself. Array
  // sizes, the deque flag and type names are carried over unchanged.
  if (const auto* tuple = t.as<Type::Tuple>()) {
    std::vector<Type> parts;
    for (const Type& e : tuple->elements) parts.push_back(f(e));
    return Type::tuple(std::move(parts));
  }
  if (const auto* a = t.as<Type::Array>()) return Type{Type::Array{f(*a->element), a->size}};
  if (const auto* d = t.as<Type::DynamicArray>()) return Type{Type::DynamicArray{f(*d->element), d->deque}};
  if (const auto* n = t.as<Type::Named>()) {
    std::vector<Type> args;
    for (const Type& a : n->args) args.push_back(f(a));
    return Type::named(n->name, std::move(args));
  }
  return t;
}

// Joins pairwise by position. Lists of different length, or a single pair with no common type,
// make the whole result none.
std::optional<std::vector<Type>> join_all(const std::vector<Type>& a, const std::vector<Type>& b) {
  if (a.size() != b.size()) return std::nullopt;
  std::vector<Type> out;
  out.reserve(a.size());
  for (size_t k = 0; k < a.size(); ++k) {
    std::optional<Type> part = join_types(a[k], b[k]);
    if (!part) return std::nullopt;
    out.push_back(std::move(*part));
  }
  return out;
}

}  // namespace

Type open_integer() { return Type::named(std::string(kOpenInteger)); }

bool is_open_integer(const Type& type) {
  const auto* named = type.as<Type::Named>();
  return named && named->args.empty() && named->name == kOpenInteger;
}

// An open integer is an open part: asking the remembered question first
// spares a walk of the whole type where nothing in it is open.
bool holds_open_integer(const Type& type) { return holds_open_part(type) && holds_part(type, is_open_integer); }

bool holds_open_part(const Type& type) {
  // Asked of every `let` and every value joined: a chain of values each
  // holding the one before would otherwise walk the whole chain each time.
  constexpr size_t kOpenPartSlot = 1;
  // The predicate captures nothing, so its answer depends on the part alone and can be remembered
  // with the type.
  static const std::function<bool(const Type&)> open = [](const Type& part) {
    const auto* named = part.as<Type::Named>();
    return is_open_integer(part) || is_untyped(part) || (named && is_unfilled_keyed(*named));
  };
  return holds_part(type, open, kOpenPartSlot);
}

// Closes integers but leaves untyped elements as they are: a tuple of an open integer and an
// untyped element becomes a tuple of i64 and that same untyped element. A type with no open
// integer is returned without being rebuilt, which also ends the recursion.
Type settled(const Type& type) {
  if (is_open_integer(type)) return ty::i64();
  if (!holds_open_integer(type)) return type;
  return map_parts(type, [](const Type& part) { return settled(part); });
}

std::optional<Type> join_types(const Type& a, const Type& b) {
  if (a == b) return a;
  // Tested before the integer rules, so an untyped part beside an open integer yields the open
  // integer, which a later part can still fix.
  if (is_untyped(a)) return b;
  if (is_untyped(b)) return a;
  // Two fixed integer types never widen: an open integer beside u8 gives u8, but i32 beside u8
  // matches no rule here and ends as none.
  if (is_open_integer(a) && is_integer(b)) return b;
  if (is_open_integer(b) && is_integer(a)) return a;
  if (const auto* ta = a.as<Type::Tuple>()) {
    const auto* tb = b.as<Type::Tuple>();
    if (!tb) return std::nullopt;
    auto parts = join_all(ta->elements, tb->elements);
    if (!parts) return std::nullopt;
    return Type::tuple(std::move(*parts));
  }
  if (const auto* aa = a.as<Type::Array>()) {
    const auto* ab = b.as<Type::Array>();
    if (!ab || !(aa->size == ab->size)) return std::nullopt;
    std::optional<Type> element = join_types(*aa->element, *ab->element);
    if (!element) return std::nullopt;
    return Type{Type::Array{std::move(*element), aa->size}};
  }
  if (const auto* da = a.as<Type::DynamicArray>()) {
    const auto* db = b.as<Type::DynamicArray>();
    if (!db) return std::nullopt;
    std::optional<Type> element = join_types(*da->element, *db->element);
    if (!element) return std::nullopt;
    // The join is a deque when either side is one.
    return Type{Type::DynamicArray{std::move(*element), da->deque || db->deque}};
  }
  const auto* na = a.as<Type::Named>();
  const auto* nb = b.as<Type::Named>();
  // Types of different kinds that reached this point, and named types with different names, have
  // no join.
  if (!na || !nb || na->name != nb->name) return std::nullopt;
  if (is_unfilled_keyed(*na)) return b;
  if (is_unfilled_keyed(*nb)) return a;
  // A generic type named bare is one whose arguments nothing gave yet: the
  // variant `W::A` of a `W<T>`, beside the `W::B(v)` that gives them.
  if (na->args.empty() != nb->args.empty()) return na->args.empty() ? b : a;
  auto args = join_all(na->args, nb->args);
  if (!args) return std::nullopt;
  return Type::named(na->name, std::move(*args));
}

void OpenParts::note(uint32_t id, const Type& open) {
  if (is_open_integer(open)) {
    // Grows by half as much again, so rising ids don't resize each time: id 10 on an empty table
    // makes room for 16.
    if (integers_.size() <= id) integers_.resize(id + 1 + id / 2, false);
    integers_[id] = true;
    if (!compound_.empty()) compound_.erase(id);
    return;
  }
  // The mark must go before a compound type is stored, because `of` looks at the mark first. An id
  // is thus in at most one of the two stores.
  if (id < integers_.size()) integers_[id] = false;
  if (holds_open_integer(open)) {
    compound_.insert_or_assign(id, open);
  } else if (!compound_.empty()) {
    compound_.erase(id);
  }
}

std::optional<Type> OpenParts::of(uint32_t id, const Type* recorded) const {
  if (!recorded) return std::nullopt;
  // A mark left on an id since recorded as u8 is ignored here, and the lookup falls through to the
  // recorded type.
  if (id < integers_.size() && integers_[id] && recorded->is(types::TypeTag::I64)) return open_integer();
  if (!compound_.empty()) {
    auto it = compound_.find(id);
    if (it != compound_.end() && settled(it->second) == *recorded) return it->second;
  }
  return *recorded;
}

}  // namespace kivo::middle::mir::gen

// ---- values made of parts ------------------------------------------------------

namespace kivo::middle::mir::gen {

std::optional<Type> MirGen::part_type(uint32_t id) const {
  const Type* recorded = types.get(id);
  // `let x = None;` holds an option of what a later store gives.
  if (const auto* option = recorded ? recorded->as<Type::Named>() : nullptr; option && option->name == "Option") {
    // While such a `let` is awaited, its slot is reported as an option of an untyped element
    // whatever the table says, so any option type can join it.
    if (const ast::Let* let = lets_.awaited(id); let && is_lone_none(*let->expr))
      return Type::named("Option", {ty::named(std::string(kUntypedElement))});
  }
  return open_.of(id, recorded);
}

void MirGen::set_open(uint32_t id, MirExpr expr, const Type& open) {
  set(id, std::move(expr), settled(open));
  open_.note(id, open);
}

// Folds from left to right: an open integer, then u64, then another open integer gives u64. None
// comes back when no part has a known type, when two parts clash, which is not reported here, or
// after the refusal below.
std::optional<Type> MirGen::join_parts(const mir::IdList& parts, std::string_view what) {
  std::optional<Type> joined;
  bool unknown = false;
  for (uint32_t part : parts) {
    std::optional<Type> have = part_type(part);
    if (!have) {
      unknown = true;
      continue;
    }
    if (!joined) {
      joined = std::move(have);
      continue;
    }
    joined = join_types(*joined, *have);
    if (!joined) return std::nullopt;
  }
  // A part of unknown type is passed over when the others already fix the type; it matters only
  // while the join is still open.
  if (unknown && joined && holds_open_part(*joined)) {
    refuse_open_beside_unknown(what);
    return std::nullopt;
  }
  return joined;
}

Type MirGen::joined_element(const mir::IdList& elements, std::string_view what) {
  if (std::optional<Type> joined = join_parts(elements, what)) {
    // A second pass is needed because a later element may fix an earlier one: in `[1, 2u64]` the
    // first literal becomes u64 only once the second is seen.
    settle_parts(elements, *joined);
    return *joined;
  }
  return get_common_element_type(elements);
}

namespace {

// Peels `depth` containers off `held`, joins `given` there and rebuilds the layers on the way out.
// With depth 2, a vector of vectors of open integers given u8 becomes a vector of vectors of u8. A
// layer that is neither a vector nor an array gives none.
std::optional<Type> join_element_at(const Type& held, size_t depth, const Type& given) {
  if (depth == 0) return join_types(held, given);
  if (const auto* d = held.as<Type::DynamicArray>()) {
    std::optional<Type> element = join_element_at(*d->element, depth - 1, given);
    if (!element) return std::nullopt;
    return Type{Type::DynamicArray{std::move(*element), d->deque}};
  }
  if (const auto* a = held.as<Type::Array>()) {
    std::optional<Type> element = join_element_at(*a->element, depth - 1, given);
    if (!element) return std::nullopt;
    return Type{Type::Array{std::move(*element), a->size}};
  }
  return std::nullopt;
}

}  // namespace

void MirGen::join_at(uint32_t slot, size_t depth, const std::optional<Type>& given) {
  const std::optional<Type> have = part_type(slot);
  // A slot whose type is already fixed is left alone, as is one given a value of unknown type.
  if (!have || !given || !holds_open_part(*have)) return;
  if (std::optional<Type> joined = join_element_at(*have, depth, *given)) settle_parts({slot}, *joined);
}

void MirGen::refuse_open_beside_unknown(std::string_view what) {
  report("E2005", fmt::format("Missing type annotation: {} has a part whose type is not known beside an integer "
                              "literal or an empty collection, which takes its type from that part; write the "
                              "type (`0u64`, `Vec::<u8>::new()`)",
                              what));
}

void MirGen::settle_parts(const mir::IdList& parts, const Type& joined) {
  const Type closed = settled(joined);
  for (uint32_t part : parts) {
    const Type* recorded = types.get(part);
    std::optional<Type> have = part_type(part);
    if (!recorded || !have || *have == joined) continue;
    // Parts with a fixed type keep it; only open ones take the join.
    if (!holds_open_part(*have)) continue;
    const MirExpr* written = exprs.get(part);
    const auto* lit = written ? written->as<MirExpr::Lit>() : nullptr;
    // A literal can be checked only now that its type is known: 300 joined with a u8 is out of
    // range and reported, and the type is recorded all the same.
    if (const auto range = support::integer_range(closed.display_name());
        lit && range && is_open_integer(*have) && !support::fits(*range, lit->value)) {
      report("E2002", support::literal_out_of_range(lit->value, *range));
    }
    // Compares with the old recorded type, so it must run before the table is overwritten. The
    // last argument is false when the join still holds an open integer, meaning that the i64 in
    // `closed` is a default that may yet change.
    if (lets_.awaited(part) && !(closed == *recorded) && !holds_open_part(closed))
      lets_.learn(part, closed, !holds_open_part(joined));
    types.insert_or_assign(part, closed);
    // Noting the join, not its closed form, keeps a part open for later joins, or drops its mark
    // once nothing in it is open.
    open_.note(part, joined);
  }
}

}  // namespace kivo::middle::mir::gen
