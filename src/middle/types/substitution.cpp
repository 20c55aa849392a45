// Substitution and unification.
//
// Needs: types as trees (nested parts may be shared); bindings may form chains (and, when built by
// hand, cycles). Guarantees: unify never rebinds a bound variable and never
// loops, and reports the first failure it meets without undoing bindings.
#include "middle/types/substitution.hpp"

#include <fmt/format.h>

#include "support/stack_headroom.hpp"

namespace kivo::middle::types {

using support::fail;
using T = Type;
using Tag = TypeTag;

namespace {

// `TraitBound::display_name` indexes this by the tag's numeric value, so the order has to follow
// the enum. Identity never reads its entry, as it prints its levels too.
constexpr std::string_view kBoundNames[] = {"Clone", "Copy",       "Debug", "Default", "PartialEq", "Eq",
                                            "PartialOrd", "Ord", "Hash",  "Future",  "Identity"};

// The integer rows of `unify_by_table` rest on this list. An integer tag left out of it would
// unify with itself through the final equality test, but no longer with I64.
bool is_integer(Tag t) {
  switch (t) {
    case Tag::I8: case Tag::I16: case Tag::I32: case Tag::I64:
    case Tag::U8: case Tag::U16: case Tag::U32: case Tag::U64: case Tag::Usize:
      return true;
    default:
      return false;
  }
}

// I8 to F64, Bool and Char: the plain scalars that copy and default freely.
bool is_plain_scalar(Tag t) {
  // Compares positions in the enum, so a tag placed before F64 counts as a scalar here and gains
  // Copy, Default and ordering with it.
  return static_cast<int>(t) <= static_cast<int>(Tag::F64) || t == Tag::Bool || t == Tag::Char;
}

// A size that is not a literal is not zero here, whatever it may turn out to be. `unify_by_table`
// lets an array of literal size 0 match other sizes and slices.
bool is_literal_zero(const ArraySize& s) {
  auto* lit = std::get_if<ArraySize::Literal>(&s.v);
  return lit && lit->count == 0;
}

// Lifetimes agree when they are the same variant (named ones by name) or
// either is still a variable.
bool lifetimes_compatible(const lifetime::Lifetime& p, const lifetime::Lifetime& q) {
  if (p.as_variable() || q.as_variable()) return true;
  if (p.v.index() != q.v.index()) return false;
  // The equal variant index guarantees that `q` is named as well, so the dereference holds.
  if (auto* n = p.as_named()) return n->name == q.as_named()->name;
  return true;
}

UnifyResult mismatch(const Type& a, const Type& b) {
  return support::Failure<UnifyError>{UnifyError{UnifyError::Mismatch{a, b}}};
}

UnifyResult arity(size_t expected, size_t found) {
  return support::Failure<UnifyError>{UnifyError{UnifyError::ArityMismatch{expected, found}}};
}

UnifyResult success() { return std::monostate{}; }

// The argument count is part of the match, so callers can index `args` without a check of their
// own. Returns null when the type is not Named or differs in name or count.
const T::Named* named_with(const Type& t, std::string_view name, size_t arg_count) {
  auto* n = t.as<T::Named>();
  return n && n->name == name && n->args.size() == arg_count ? n : nullptr;
}

}  // namespace

// ---- texts -----------------------------------------------------------------

std::string TraitBound::display_name() const {
  if (tag != Tag::Identity) return std::string(kBoundNames[static_cast<size_t>(tag)]);
  std::string levels;
  for (size_t i = 0; i < required.size(); ++i) {
    if (i) levels += ", ";
    levels += identity::debug_name(required[i]);
  }
  // An empty list of levels prints as Identity([]).
  return fmt::format("Identity([{}])", levels);
}

std::string UnifyError::display_name() const {
  if (auto* m = std::get_if<Mismatch>(&v)) {
    Tag e = m->expected.tag();
    Tag f = m->found.tag();
    // Order does not matter for choosing the lead, but the message still prints expected before
    // found. Among integers just I64 has these special leads; an I32 against a Bool gets the
    // general one.
    auto pair_is = [&](Tag x, Tag y) { return (e == x && f == y) || (e == y && f == x); };
    std::string_view lead = "Type mismatch";
    if (pair_is(Tag::I64, Tag::F64)) lead = "Cannot mix integer and floating-point";
    else if (pair_is(Tag::I64, Tag::Bool)) lead = "Cannot use boolean as integer";
    else if (pair_is(Tag::I64, Tag::Str)) lead = "Cannot use string as integer";
    return fmt::format("{}: expected {}, found {}", lead, m->expected.display_name(), m->found.display_name());
  }
  if (auto* o = std::get_if<OccursCheck>(&v)) {
    return fmt::format("Occurs check failed: T{} occurs in {}", o->var.id, o->type.display_name());
  }
  if (auto* a = std::get_if<ArityMismatch>(&v)) {
    return fmt::format("Arity mismatch: expected {} type arguments, got {}", a->expected, a->found);
  }
  const auto& b = std::get<MissingTraitBound>(v);
  return fmt::format("Missing trait bound: {} doesn't implement {}", b.type.display_name(), b.bound.display_name());
}

// The set answers whether the variable is new, and the vector keeps the order of first insertion.
// A duplicate changes neither.
bool TypeVarSet::insert(TypeVar v) {
  if (!seen_.insert(v.id).second) return false;
  order_.push_back(v);
  return true;
}

// ---- apply and resolve -----------------------------------------------------

namespace {

// Rebuilds the structural variants (those whose element types substitution
// enters) with `f` applied to each nested type; other variants are copied.
template <class F>
Type map_children(const Type& t, F&& f) {
  switch (t.tag()) {
    case Tag::Array: {
      auto& a = *t.as<T::Array>();
      // Parts that are not types, such as sizes, mutability, lifetimes and lane counts, are
      // carried over unchanged in each case.
      return T{T::Array{f(*a.element), a.size}};
    }
    case Tag::Slice:
      return T::slice(f(*t.as<T::Slice>()->element));
    case Tag::DynamicArray: {
      auto& d = *t.as<T::DynamicArray>();
      return T{T::DynamicArray{f(*d.element), d.deque}};
    }
    case Tag::Ptr: {
      auto& p = *t.as<T::Ptr>();
      return T::ptr(f(*p.pointee), p.mutability);
    }
    case Tag::Ref: {
      auto& r = *t.as<T::Ref>();
      return T::ref(f(*r.referent), r.lifetime, r.mutability);
    }
    case Tag::Vector: {
      auto& vec = *t.as<T::Vector>();
      return T{T::Vector{f(*vec.element), vec.lanes}};
    }
    case Tag::Tuple: {
      std::vector<Type> elements;
      for (const Type& e : t.as<T::Tuple>()->elements) elements.push_back(f(e));
      return T::tuple(std::move(elements));
    }
    case Tag::Named: {
      auto& n = *t.as<T::Named>();
      std::vector<Type> args;
      for (const Type& a : n.args) args.push_back(f(a));
      return T::named(n.name, std::move(args));
    }
    case Tag::Function: {
      auto& fn = *t.as<T::Function>();
      std::vector<Type> params;
      for (const Type& p : fn.params) params.push_back(f(p));
      Type result = f(*fn.result);
      return T::function(std::move(params), std::move(result));
    }
    // AsyncFunction ends up here, so `apply` and `resolve` return it as it is, although the occurs
    // check does look inside it.
    default:
      return t;
  }
}

// A type without variables is its own result (shared, not rebuilt), so
// resolving the types of a chain `let aK = [aK-1]` stays linear in it.
Type resolve_with(const Substitution& s, const Type& t, std::vector<uint32_t>& path) {
  // `path` holds the variables being expanded at this moment, from the outermost inwards.
  if (!t.contains_vars()) return t;
  if (support::stack_is_low()) [[unlikely]] {
    return support::with_stack_headroom([&] { return resolve_with(s, t, path); });
  }
  if (auto* var = t.as<T::Variable>()) {
    auto it = s.bindings.find(var->var);
    if (it == s.bindings.end()) return t;
    for (uint32_t seen : path) {
      // With T1 bound to [T2] and T2 to [T1], resolving T1 gives [[T1]]: the inner T1 is already
      // on the path and stays a variable.
      if (seen == var->var.id) return t;  // a cycle closes here
    }
    path.push_back(var->var.id);
    Type out = resolve_with(s, it->second, path);
    // Leaving the path again lets a variable be expanded in several places. In (T1, T1) with T1
    // bound to i64, the second T1 would otherwise pass for a cycle and stay unresolved.
    path.pop_back();
    return out;
  }
  return map_children(t, [&](const Type& child) { return resolve_with(s, child, path); });
}

}  // namespace

// Replaces each variable by its binding as stored, without looking into that binding. With T1
// bound to [T2] and T2 to i64, this turns T1 into [T2], where `resolve` gives [i64].
Type Substitution::apply(const Type& t) const {
  if (!t.contains_vars()) return t;
  if (support::stack_is_low()) [[unlikely]] return support::with_stack_headroom([&] { return apply(t); });
  if (auto* var = t.as<T::Variable>()) {
    auto it = bindings.find(var->var);
    return it == bindings.end() ? t : it->second;
  }
  return map_children(t, [&](const Type& child) { return apply(child); });
}

Type Substitution::resolve(const Type& t) const {
  std::vector<uint32_t> path;
  return resolve_with(*this, t, path);
}

// Follows variable-to-variable bindings until something else stands at the top; variables nested
// inside the result are left alone. The result is a variable when the chain ends unbound or runs
// into a cycle.
Type Substitution::resolve_head(Type t) const {
  std::unordered_set<uint32_t> visited;
  while (auto* var = t.as<T::Variable>()) {
    auto it = bindings.find(var->var);
    if (it == bindings.end() || !visited.insert(var->var.id).second) break;
    Type next = it->second;
    t = std::move(next);
  }
  return t;
}

// ---- unify -----------------------------------------------------------------

UnifyResult Substitution::unify(const Type& expected, const Type& found) {
  // The local copies keep the types alive while the recursive calls below add bindings. After this
  // step a variable at the top is unbound, unless the bindings were built with a cycle.
  const Type a = resolve_head(apply(expected));
  const Type b = resolve_head(apply(found));

  if (auto* va = a.as<T::Variable>()) {
    // Has to come before the occurs check, which would find the variable in itself and report a
    // failure for T1 against T1.
    if (auto* vb = b.as<T::Variable>(); vb && vb->var == va->var) return success();
    // Refuses infinite types: T1 against [T1] fails here instead of binding T1 to a type that
    // contains it.
    if (occurs_check(va->var, b)) {
      return support::Failure<UnifyError>{UnifyError{UnifyError::OccursCheck{va->var, b}}};
    }
    bindings.insert_or_assign(va->var, b);
    return success();
  }

  bool decided = false;
  UnifyResult by_table = unify_by_table(a, b, decided);
  if (decided) return by_table;

  // `a` is not a variable at this point, so the swapped call takes the binding branch above.
  if (b.as<T::Variable>()) return unify(b, a);
  // Variants without a row in the table, such as Ptr, unify when they are equal as a whole, which
  // binds nothing.
  if (a.tag() == b.tag() && a == b) return success();
  return mismatch(a, b);
}

// The table of variant pairs; `decided` stays false when no row covers them.
UnifyResult Substitution::unify_by_table(const Type& a, const Type& b, bool& decided) {
  // Set up front so that each row can simply return; the end of the function takes it back.
  decided = true;
  const Tag ta = a.tag();
  const Tag tb = b.tag();

  // Lengths are compared first, so an arity failure binds nothing. Later pairs see the bindings of
  // earlier ones: (T1, T1) against (i64, bool) binds T1 to i64 and then fails on i64 against bool.
  auto pairwise = [&](const std::vector<Type>& xs, const std::vector<Type>& ys) -> UnifyResult {
    if (xs.size() != ys.size()) return arity(xs.size(), ys.size());
    for (size_t i = 0; i < xs.size(); ++i) {
      auto r = unify(xs[i], ys[i]);
      if (!r) return r;
    }
    return success();
  };

  // I64 goes with each integer type, but two other integer types must be the same: U8 with I64 and
  // I64 with I32 succeed, U8 with I32 does not. So success here is not transitive.
  if (is_integer(ta) && ta != Tag::I64 && (tb == ta || tb == Tag::I64)) return success();
  if (ta == Tag::I64 && is_integer(tb)) return success();
  // A float literal is typed f64 and may stand where an f32 is wanted, as
  // i64 stands for integer literals; lowering refuses an f64 value there.
  if ((ta == Tag::F32 && tb == Tag::F64) || (ta == Tag::F64 && tb == Tag::F32)) return success();
  if ((ta == Tag::F32 || ta == Tag::F64 || ta == Tag::Bool || ta == Tag::Char || ta == Tag::Range) && ta == tb) {
    return success();
  }
  // A plain string and an identity type unify in either order, whatever capabilities the identity
  // has.
  if (ta == Tag::Str && (tb == Tag::Str || tb == Tag::Identity)) return success();
  if (ta == Tag::Identity && tb == Tag::Str) return success();
  if (ta == Tag::Identity && tb == Tag::Identity) {
    const auto& i = *a.as<T::Identity>()->identity;
    const auto& j = *b.as<T::Identity>()->identity;
    bool ip = !i.type_params.empty();
    bool jp = !j.type_params.empty();
    // One direction of substitution is enough, so the order of expected and found does not matter.
    if (!ip && !jp) return i.can_substitute(j) || j.can_substitute(i) ? success() : mismatch(a, b);
    // With type parameters on both sides their number decides; with parameters on one side only,
    // the pair is a mismatch.
    if (ip && jp) return i.type_params.size() == j.type_params.size() ? success() : mismatch(a, b);
    return mismatch(a, b);
  }
  if (ta == Tag::Array && tb == Tag::Array) {
    const auto& x = *a.as<T::Array>();
    const auto& y = *b.as<T::Array>();
    // An array of literal size 0 takes on any size, and the element types still have to unify:
    // [T1; 0] against [i64; 3] binds T1 to i64.
    if (x.size == y.size || is_literal_zero(x.size) || is_literal_zero(y.size)) return unify(*x.element, *y.element);
    return mismatch(a, b);
  }
  if (ta == Tag::Array && tb == Tag::Slice) {
    const auto& x = *a.as<T::Array>();
    // An array meets a slice only when its size is literally 0; the next row is the same rule with
    // the sides exchanged.
    return is_literal_zero(x.size) ? unify(*x.element, *b.as<T::Slice>()->element) : mismatch(a, b);
  }
  if (ta == Tag::Slice && tb == Tag::Array) {
    const auto& y = *b.as<T::Array>();
    return is_literal_zero(y.size) ? unify(*a.as<T::Slice>()->element, *y.element) : mismatch(a, b);
  }
  if (ta == Tag::Slice && tb == Tag::Slice) return unify(*a.as<T::Slice>()->element, *b.as<T::Slice>()->element);
  if (ta == Tag::DynamicArray && tb == Tag::DynamicArray) {
    return unify(*a.as<T::DynamicArray>()->element, *b.as<T::DynamicArray>()->element);
  }
  if (ta == Tag::Tuple && tb == Tag::Tuple) return pairwise(a.as<T::Tuple>()->elements, b.as<T::Tuple>()->elements);
  if (ta == Tag::Ref && tb == Tag::Ref) {
    const auto& x = *a.as<T::Ref>();
    const auto& y = *b.as<T::Ref>();
    // Lifetimes are compared but not bound, so a lifetime variable puts no limit on later
    // references.
    if (x.mutability == y.mutability && lifetimes_compatible(x.lifetime, y.lifetime)) {
      return unify(*x.referent, *y.referent);
    }
    return mismatch(a, b);
  }
  if (ta == Tag::Named && tb == Tag::Named) {
    const auto& x = *a.as<T::Named>();
    const auto& y = *b.as<T::Named>();
    // Equal names settle the case here, including an arity failure, so the constructor rows below
    // see differing names only.
    if (x.name == y.name) return pairwise(x.args, y.args);
    // The constructors of Option and Result against the type itself, either order.
    for (bool swapped : {false, true}) {
      // The second round tries the roles the other way about. The calls below still pass the part
      // from `a` first, so an error names expected and found the right way round.
      const Type& ctor = swapped ? b : a;
      const Type& whole = swapped ? a : b;
      if (auto* some = named_with(ctor, "Some", 1); some && named_with(whole, "Option", 1)) {
        const Type& y0 = whole.as<T::Named>()->args[0];
        return swapped ? unify(y0, some->args[0]) : unify(some->args[0], y0);
      }
      if (named_with(ctor, "None", 0) && named_with(whole, "Option", 1)) return success();
      const T::Named* res = named_with(whole, "Result", 2);
      // Ok and Err both carry two arguments, matched by position with those of Result, so one
      // constructor constrains both sides.
      const T::Named* ok_err = named_with(ctor, "Ok", 2);
      if (!ok_err) ok_err = named_with(ctor, "Err", 2);
      if (res && ok_err) {
        const auto& xs = swapped ? res->args : ok_err->args;
        const auto& ys = swapped ? ok_err->args : res->args;
        auto first = unify(xs[0], ys[0]);
        if (!first) return first;
        return unify(xs[1], ys[1]);
      }
    }
    // Two constructors against each other, such as Some with None or Ok with Err, also end here,
    // since neither is the whole type.
    return mismatch(a, b);
  }
  if (ta == Tag::Function && tb == Tag::Function) {
    const auto& x = *a.as<T::Function>();
    const auto& y = *b.as<T::Function>();
    // Parameters go first, so a variable they bind is already known when the results are compared.
    auto params = pairwise(x.params, y.params);
    if (!params) return params;
    return unify(*x.result, *y.result);
  }
  if (ta == Tag::Vector && tb == Tag::Vector) {
    const auto& x = *a.as<T::Vector>();
    const auto& y = *b.as<T::Vector>();
    return x.lanes == y.lanes ? unify(*x.element, *y.element) : mismatch(a, b);
  }
  // No row matched. The success returned with it is a filler that `unify` ignores.
  decided = false;
  return success();
}

// ---- occurs check and variable collection ----------------------------------

namespace {

// Calls `visit` on each nested type that the variable walk enters: elements,
// pointees, referents, tuple elements, type arguments, and function
// parameters then result (asynchronous functions only when `enter_async`).
template <class F>
void for_each_child(const Type& t, bool enter_async, F&& visit) {
  switch (t.tag()) {
    case Tag::Array: visit(*t.as<T::Array>()->element); break;
    case Tag::Ref: visit(*t.as<T::Ref>()->referent); break;
    case Tag::Vector: visit(*t.as<T::Vector>()->element); break;
    case Tag::Slice: visit(*t.as<T::Slice>()->element); break;
    case Tag::DynamicArray: visit(*t.as<T::DynamicArray>()->element); break;
    case Tag::Ptr: visit(*t.as<T::Ptr>()->pointee); break;
    case Tag::Tuple:
      for (const Type& e : t.as<T::Tuple>()->elements) visit(e);
      break;
    case Tag::Named:
      for (const Type& e : t.as<T::Named>()->args) visit(e);
      break;
    case Tag::Function:
      for (const Type& p : t.as<T::Function>()->params) visit(p);
      visit(*t.as<T::Function>()->result);
      break;
    case Tag::AsyncFunction:
      // The occurs check enters asynchronous functions, while the collection of variables passes
      // over them.
      if (!enter_async) break;
      for (const Type& p : t.as<T::AsyncFunction>()->params) visit(p);
      visit(*t.as<T::AsyncFunction>()->result);
      break;
    default:
      break;
  }
}

// `followed` is shared by the whole walk. Answering false for a variable met again loses nothing:
// its binding has been searched or is being searched, and a hit there reaches the result by that
// route.
bool occurs_in(const Substitution& s, TypeVar v, const Type& t, std::unordered_set<uint32_t>& followed) {
  if (!t.contains_vars()) return false;
  if (support::stack_is_low()) [[unlikely]] {
    return support::with_stack_headroom([&] { return occurs_in(s, v, t, followed); });
  }
  if (auto* var = t.as<T::Variable>()) {
    if (var->var == v) return true;
    // Follow a bound variable's chain once; the visited set ends cycles.
    auto it = s.bindings.find(var->var);
    if (it == s.bindings.end() || !followed.insert(var->var.id).second) return false;
    return occurs_in(s, v, it->second, followed);
  }
  bool hit = false;
  // Once something is found the remaining children are still handed over, but the short circuit
  // keeps them from being searched.
  for_each_child(t, true, [&](const Type& child) { hit = hit || occurs_in(s, v, child, followed); });
  return hit;
}

}  // namespace

// Looks through bindings as well as at the type itself: with T2 bound to [T1], T1 occurs in T2.
bool Substitution::occurs_check(TypeVar v, const Type& t) const {
  if (!t.contains_vars()) return false;
  std::unordered_set<uint32_t> followed;
  return occurs_in(*this, v, apply(t), followed);
}

// Reads the type as it stands and follows no bindings, so a bound variable is collected like a
// free one. They arrive in order of first appearance, function parameters before the result.
void Substitution::collect_type_vars(const Type& t, TypeVarSet& out) {
  if (auto* var = t.as<T::Variable>()) {
    out.insert(var->var);
    return;
  }
  for_each_child(t, false, [&](const Type& child) { collect_type_vars(child, out); });
}

// ---- bounds ----------------------------------------------------------------

bool Substitution::satisfies_bound(const Type& type, const TraitBound& bound) const {
  const Type t = apply(type);
  switch (bound.tag) {
    // These three hold for whatever type is given, the Error type included.
    case TraitBound::Tag::Clone:
    case TraitBound::Tag::Debug:
    case TraitBound::Tag::Hash:
      return true;
    case TraitBound::Tag::Copy:
      return is_copy(t);
    case TraitBound::Tag::Default:
      return is_default(t);
    case TraitBound::Tag::PartialEq:
    case TraitBound::Tag::Eq:
      return t.tag() != Tag::Error;
    case TraitBound::Tag::PartialOrd:
    case TraitBound::Tag::Ord:
      // Floats count as ordered here, even for Ord; tuples and strings do not.
      return is_plain_scalar(t.tag());
    case TraitBound::Tag::Future: {
      if (t.tag() == Tag::AsyncFunction) return true;
      auto* n = t.as<T::Named>();
      // The name alone decides; type arguments are not looked at.
      return n && (n->name == "Future" || n->name == "std::future::Future");
    }
    case TraitBound::Tag::Identity: {
      auto* id = t.as<T::Identity>();
      if (!id) return false;
      // Each required level must be held, so an empty list is met by any identity type, and a type
      // that is no identity has already failed.
      for (auto level : bound.required) {
        if (!identity::holds_at_least(id->identity->capabilities, level)) return false;
      }
      return true;
    }
  }
  return false;
}

// Applies no bindings itself; `satisfies_bound` substitutes before the call. An empty tuple
// copies, as there is no element to object.
bool Substitution::is_copy(const Type& t) {
  if (is_plain_scalar(t.tag())) return true;
  switch (t.tag()) {
    case Tag::Tuple:
      for (const Type& e : t.as<T::Tuple>()->elements) {
        if (!is_copy(e)) return false;
      }
      return true;
    case Tag::Ref:
      // What the reference points to does not matter: a shared reference copies even when its
      // referent does not.
      return t.as<T::Ref>()->mutability == Mutability::Immutable;
    case Tag::Named: {
      const auto& n = *t.as<T::Named>();
      if (n.name == "Option" && n.args.size() == 1) return is_copy(n.args[0]);
      if (n.name == "Result" && n.args.size() == 2) return is_copy(n.args[0]) && is_copy(n.args[1]);
      return false;
    }
    case Tag::Vector:
      return is_copy(*t.as<T::Vector>()->element);
    default:
      return false;
  }
}

// Narrower than `is_copy` for references and Result, which have no default here, but wider for
// Vec: Vec<i64> has a default and does not copy.
bool Substitution::is_default(const Type& t) {
  if (is_plain_scalar(t.tag())) return true;
  switch (t.tag()) {
    case Tag::Tuple:
      for (const Type& e : t.as<T::Tuple>()->elements) {
        if (!is_default(e)) return false;
      }
      return true;
    case Tag::Named: {
      const auto& n = *t.as<T::Named>();
      // The argument must have a default too, for Option as for Vec, so an Option of a reference
      // is refused.
      return (n.name == "Vec" || n.name == "Option") && n.args.size() == 1 && is_default(n.args[0]);
    }
    case Tag::Vector:
      return is_default(*t.as<T::Vector>()->element);
    default:
      return false;
  }
}

}  // namespace kivo::middle::types
