// Instantiation of generic types with explicit type arguments, and concepts.
//
// Needs: the caller's substitution (only read) and its generic scope.
// Guarantees: failures come back as message texts and nothing of the
// caller's substitution changes.
#include "middle/types/generics.hpp"

#include <fmt/format.h>

namespace kivo::middle::types {

using support::fail;
using T = Type;
using Tag = TypeTag;

// Callable only on an rvalue, whose contents are moved into the returned parameter, so calls can
// be chained. The order of the calls matters: instantiate_generic_with_bounds tests the bounds in
// this order and reports the first one that fails.
TypeParam TypeParam::with_bound(TraitBound bound) && {
  bounds.push_back(std::move(bound));
  return std::move(*this);
}

// The new scope starts without parameters and owns the parent it is given, so a lookup through it
// does not depend on the caller's variable staying alive.
GenericContext GenericContext::with_parent(GenericContext parent) {
  GenericContext ctx;
  ctx.parent.emplace(std::move(parent));
  return ctx;
}

void GenericContext::add_type_param(TypeParam param) { type_params.push_back(std::move(param)); }

// Walks the chain of parents, so an inner parameter hides an outer one of the same name. The
// pointer refers into type_params of the scope that matched; adding a parameter to that scope can
// reallocate the vector and leave the pointer dangling.
const TypeParam* GenericContext::find_type_param(std::string_view name) const {
  for (const GenericContext* ctx = this; ctx; ctx = ctx->parent ? &**ctx->parent : nullptr) {
    for (const TypeParam& p : ctx->type_params) {
      if (p.name == name) return &p;
    }
  }
  return nullptr;
}

namespace {

std::string wrong_count(std::string_view name, size_t expected, size_t got) {
  return fmt::format("Wrong number of type arguments for {}: expected {}, got {}", name, expected, got);
}

// Instantiates each type of `types` in order with `one`, stopping at the first error.
template <class F>
support::Result<std::vector<Type>> each(const std::vector<Type>& types, F&& one) {
  std::vector<Type> out;
  for (const Type& t : types) {
    auto r = one(t);
    // The first failure discards the types built so far, so callers see a full list of the same
    // length as the input or an error.
    if (!r) return fail(r.error());
    out.push_back(std::move(r).value());
  }
  return out;
}

// The one nested type of a variant that wraps a single element.
Box<Type>* single_child(Type& t) {
  if (auto* a = t.as<T::Array>()) return &a->element;
  if (auto* s = t.as<T::Slice>()) return &s->element;
  if (auto* d = t.as<T::DynamicArray>()) return &d->element;
  if (auto* v = t.as<T::Vector>()) return &v->element;
  if (auto* p = t.as<T::Ptr>()) return &p->pointee;
  if (auto* r = t.as<T::Ref>()) return &r->referent;
  return nullptr;
}

// A copy of `t` whose single element is instantiated with `one`; size,
// lane count, lifetime and mutability are kept.
template <class F>
support::Result<Type> with_child_instantiated(const Type& t, F&& one) {
  // The copy is made first because the child pointer must refer into the result, never into the
  // caller's type.
  Type out = t;
  // The pointer is dereferenced without a test, so callers may pass only tags that single_child
  // knows.
  Box<Type>* child = single_child(out);
  auto inst = one(**child);
  if (!inst) return inst;
  *child = std::move(inst).value();
  return out;
}

}  // namespace

support::Result<Type> Substitution::instantiate_generic_with_bounds(const Type& g, const std::vector<Type>& args,
                                                                    const GenericContext& ctx) const {
  // Each nested type receives the whole argument list, not a share of it. With the single argument
  // i64, a tuple of two named types that take one variable each has both filled with i64.
  auto recurse = [&](const Type& t) { return instantiate_generic_with_bounds(t, args, ctx); };
  switch (g.tag()) {
    case Tag::Array:
    case Tag::Slice:
    case Tag::DynamicArray:
    case Tag::Vector:
    case Tag::Ref:
      return with_child_instantiated(g, recurse);
    case Tag::Tuple: {
      auto elements = each(g.as<T::Tuple>()->elements, recurse);
      if (!elements) return fail(elements.error());
      return T::tuple(std::move(elements).value());
    }
    case Tag::Variable: {
      // A variable without a binding is returned as it is; Type::instantiate_generic reports an
      // error for a bare variable instead.
      auto it = bindings.find(g.as<T::Variable>()->var);
      return it == bindings.end() ? g : it->second;
    }
    case Tag::Named: {
      const auto& named = *g.as<T::Named>();
      // The counts must agree even at zero: a named type without arguments, met inside a tuple,
      // fails as soon as one argument is given.
      if (named.args.size() != args.size()) return fail(wrong_count(named.name, named.args.size(), args.size()));
      // Starts empty, so the final apply uses only what the explicit arguments bind here and none
      // of the bindings of this substitution.
      Substitution m;
      for (size_t i = 0; i < args.size(); ++i) {
        const Type& own = named.args[i];
        const Type& given = args[i];
        if (auto* var = own.as<T::Variable>()) {
          // Only this scope's own parameters, by position, carry bounds here.
          if (i < ctx.type_params.size()) {
            const TypeParam& param = ctx.type_params[i];
            for (const TraitBound& bound : param.bounds) {
              if (!satisfies_bound(given, bound)) {
                return fail(fmt::format("Type argument {} does not satisfy bound {} for parameter '{}'",
                                        given.display_name(), bound.display_name(), param.name));
              }
            }
          }
          m.bindings.insert_or_assign(var->var, given);
        } else {
          // A position that is no plain variable must already agree with the argument. For a named
          // type with own arguments (i64, T), the list (i64, bool) passes position 0 by equality
          // and binds T to bool at position 1, while (f64, bool) fails at position 0.
          auto inst = recurse(own);
          if (!inst) return inst;
          if (!(*inst == given)) {
            return fail(fmt::format("Type argument mismatch: expected {}, got {}", inst->display_name(),
                                    given.display_name()));
          }
        }
      }
      return m.apply(g);
    }
    case Tag::Function: {
      const auto& fn = *g.as<T::Function>();
      // Variables pair with the arguments in order of first appearance:
      // parameters left to right, then the result.
      TypeVarSet vars;
      for (const Type& p : fn.params) collect_type_vars(p, vars);
      collect_type_vars(*fn.result, vars);
      // The count is that of distinct variables, not of parameters: fn(T0, T1) -> T0 needs two
      // arguments, and (i64, bool) turns it into fn(i64, bool) -> i64.
      if (vars.size() != args.size()) return fail(wrong_count("function", vars.size(), args.size()));
      // Unlike the named case this begins with a copy of the existing bindings; explicit arguments
      // replace those of the function's own variables, and the original stays untouched.
      Substitution m = *this;
      for (size_t i = 0; i < args.size(); ++i) m.bindings.insert_or_assign(vars.in_order()[i], args[i]);
      std::vector<Type> params;
      for (const Type& p : fn.params) params.push_back(m.apply(p));
      return T::function(std::move(params), m.apply(*fn.result));
    }
    default:
      return g;
  }
}

// Works on structure alone, with no bindings or scope to consult. Arguments take effect only at
// named types and at identities with type parameters; arrays, slices, pointers, references, tuples
// and functions just hand the full list down to their parts.
support::Result<Type> Type::instantiate_generic(const std::vector<Type>& args) const {
  auto recurse = [&](const Type& t) { return t.instantiate_generic(args); };
  switch (tag()) {
    case Tag::Array:
    case Tag::Slice:
    case Tag::Ptr:
    case Tag::Ref:
      return with_child_instantiated(*this, recurse);
    case Tag::Tuple: {
      auto elements = each(as<Tuple>()->elements, recurse);
      if (!elements) return fail(elements.error());
      return Type::tuple(std::move(elements).value());
    }
    case Tag::Named: {
      const auto& named = *as<Named>();
      if (named.args.size() != args.size()) return fail(wrong_count(named.name, named.args.size(), args.size()));
      Substitution m;
      for (size_t i = 0; i < args.size(); ++i) {
        // Only a plain variable can take an argument here. A concrete own argument such as i64 is
        // refused even if the given type equals it.
        auto* var = named.args[i].as<Variable>();
        if (!var) {
          return fail(fmt::format("Complex generic parameter not yet supported: {}", named.args[i].display_name()));
        }
        m.bindings.insert_or_assign(var->var, args[i]);
      }
      return m.apply(*this);
    }
    case Tag::Function: {
      // The result is instantiated even after a parameter failed, and its
      // failure is the one reported.
      const auto& fn = *as<Function>();
      auto params = each(fn.params, recurse);
      auto result = recurse(*fn.result);
      if (!result) return result;
      if (!params) return fail(params.error());
      return Type::function(std::move(params).value(), std::move(result).value());
    }
    case Tag::Variable:
      // Reached only for a variable outside a named type's argument list, because the named case
      // binds its variables without recursing into them.
      return fail(fmt::format("Unbound type variable T{} in generic instantiation", as<Variable>()->var.id));
    case Tag::Identity: {
      const auto& id = *as<Identity>()->identity;
      // Returns before the arguments are looked at, so an identity without parameters can sit in a
      // tuple beside types that do use them.
      if (id.type_params.empty()) return *this;
      std::vector<identity::IdentityType> ids;
      for (const Type& a : args) {
        auto* arg = a.as<Identity>();
        if (!arg) return fail(fmt::format("Expected identity type argument, got {}", a.display_name()));
        ids.push_back(*arg->identity);
      }
      // The number of arguments and their constraints are checked by IdentityType::instantiate;
      // the loop above only ensures that each one is an identity.
      auto inst = id.instantiate(std::move(ids));
      if (!inst) return fail(inst.error());
      return Type::identity(std::move(inst).value());
    }
    default:
      return *this;
  }
}

bool Substitution::satisfies_concept(const Type& type, const Type& concept_) const {
  // Bindings are applied before judging, so a bound variable is tested as the type it stands for.
  const Type t = apply(type);
  auto integer = [&] {
    switch (t.tag()) {
      case Tag::I8: case Tag::I16: case Tag::I32: case Tag::I64:
      case Tag::U8: case Tag::U16: case Tag::U32: case Tag::U64: case Tag::Usize:
        return true;
      default:
        return false;
    }
  };
  switch (concept_.tag()) {
    case Tag::Regular:
    case Tag::InputIterator:
    case Tag::ForwardIterator:
    case Tag::BidirectionalIterator:
    case Tag::RandomAccessIterator:
      // Each iterator category refines the one before, down to regularity.
      return t.is_regular();
    case Tag::TotallyOrdered:
      return t.is_regular() && satisfies_bound(t, TraitBound::Tag::PartialOrd);
    case Tag::Semigroup:
    case Tag::Monoid:
      return integer();
    case Tag::Group:
    case Tag::Ring:
      return integer() || t.tag() == Tag::F32 || t.tag() == Tag::F64;
    default:
      // A type that is none of the concepts above counts as not satisfied rather than as an error.
      return false;
  }
}

}  // namespace kivo::middle::types
