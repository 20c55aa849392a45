// The two text forms of a type. Display text is what messages show; mangled
// text feeds LLVM type and instance names, so it must stay stable: "::" is
// replaced only inside interface-object names, and other names go in as given.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "middle/types/type.hpp"
#include "support/overloaded.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::types {

namespace {

using support::Overloaded;
using support::replace_all;

// Elements go through display_name, so a wrapper inside the list is walked by its own loop. An
// empty list adds no text, which is how the unit tuple shows as "()".
std::string display_list(const std::vector<Type>& types) {
  return support::join(types, ", ", [](const Type& t) { return t.display_name(); });
}

// "_" before each element's mangled text.
std::string mangled_suffixes(const std::vector<Type>& types) {
  // The separator leads each element instead of standing between two, so callers append the result
  // straight to a name: the elements i64 and bool give "_i64_bool", and an empty list leaves the
  // name bare, as in "Tuple" for the unit tuple.
  std::string out;
  for (const Type& t : types) out += "_" + t.mangled_name();
  return out;
}

// With a value of two words, a and b, the text starts "Identity_a_b": blanks turn into
// underscores, double quotes are dropped and other characters go in unchanged. Without a value the
// word Unknown takes its place.
std::string mangled_identity(const identity::IdentityType& id) {
  std::string out = "Identity_";
  if (id.value) {
    for (char c : *id.value) {
      if (c == ' ') out += '_';
      else if (c != '"') out += c;
    }
  } else {
    out += "Unknown";
  }
  // Levels are written in the order the vector holds them, not sorted, so the same levels held in
  // another order can give another name.
  for (auto level : id.capabilities) {
    out += "_";
    out += identity::display_word(level);
  }
  if (id.delegatable) out += "_Delegatable";
  return out;
}

}  // namespace

// A chain of one-element wrappers (`[[[i64; 1]; 1]; 1]`, `&&&T`) is walked
// in a loop, its text written once into one buffer: a type n levels deep
// costs O(n), where formatting each level around its element's text would
// copy O(n^2) characters and recurse n deep.
std::string Type::display_name() const {
  // Text before the element goes straight into out, while text after it waits in closers until the
  // leaf is written. For an array of 3 mutable static references to i64, out grows to "[&'static
  // mut ", the leaf adds "i64", and the one closer "; 3]" ends it.
  std::string out;
  std::vector<std::string> closers;
  // Only borrows: each step moves to a child owned by the type above it, so nothing is copied, and
  // the pointer stays valid as long as this type is left unchanged.
  const Type* t = this;
  while (true) {
    if (const auto* a = t->as<Array>()) {
      out += '[';
      closers.push_back(fmt::format("; {}]", a->size.display_name()));
      t = &*a->element;
    } else if (const auto* sl = t->as<Slice>()) {
      out += '[';
      closers.emplace_back("]");
      t = &*sl->element;
    } else if (const auto* d = t->as<DynamicArray>()) {
      // Prefix-only forms (this one, pointers and references) push no closer, since nothing
      // follows their element. The deque flag is not shown, so a deque reads like any other
      // dynamic array.
      out += "[dynamic]";
      t = &*d->element;
    } else if (const auto* p = t->as<Ptr>()) {
      out += p->mutability == Mutability::Mutable ? "*mut " : "*const ";
      t = &*p->pointee;
    } else if (const auto* r = t->as<Ref>()) {
      // The blank after the lifetime is written in both cases and "mut " brings its own, so an
      // immutable static reference to i64 reads "&'static i64" with a single blank.
      out += fmt::format("&{} {}", r->lifetime.display_name(), r->mutability == Mutability::Mutable ? "mut " : "");
      t = &*r->referent;
    } else if (const auto* vec = t->as<Vector>()) {
      out += "Vector<";
      closers.push_back(fmt::format(", {}>", vec->lanes.display_name()));
      t = &*vec->element;
    } else {
      break;
    }
  }
  // The loop removes recursion only for wrappers. Tuples, arguments and function types still
  // recurse through display_leaf into display_name, so deep nesting of those needs the stack check
  // here.
  out += support::with_stack_headroom([&] { return t->display_leaf(); });
  // Closers were pushed outermost first and must be written innermost first: for [[i64; 2]; 3] the
  // list holds "; 3]" and then "; 2]", and forward order would swap the two lengths.
  for (auto it = closers.rbegin(); it != closers.rend(); ++it) out += *it;
  return out;
}

// The text of every variant but the one-element wrappers display_name walks.
std::string Type::display_leaf() const {
  // The catch-all at the end takes each variant not listed. A wrapper sent here directly would
  // show just its variant name, so a new one-element wrapper needs a branch in the loops of both
  // display_name and mangled_name.
  return std::visit(
      Overloaded{
          [](const I8&) -> std::string { return "i8"; },
          [](const I16&) -> std::string { return "i16"; },
          [](const I32&) -> std::string { return "i32"; },
          [](const I64&) -> std::string { return "i64"; },
          [](const U8&) -> std::string { return "u8"; },
          [](const U16&) -> std::string { return "u16"; },
          [](const U32&) -> std::string { return "u32"; },
          [](const U64&) -> std::string { return "u64"; },
          [](const Usize&) -> std::string { return "usize"; },
          [](const F32&) -> std::string { return "f32"; },
          [](const F64&) -> std::string { return "f64"; },
          [](const I32x4&) -> std::string { return "i32x4"; },
          [](const I64x2&) -> std::string { return "i64x2"; },
          [](const F32x4&) -> std::string { return "f32x4"; },
          [](const V4I64&) -> std::string { return "v4i64"; },
          [](const Bool&) -> std::string { return "bool"; },
          [](const Char&) -> std::string { return "char"; },
          [](const Str&) -> std::string { return "str"; },
          [](const Error&) -> std::string { return "<?>"; },
          [](const Tuple& t) { return fmt::format("({})", display_list(t.elements)); },
          [](const Named& n) {
            // Without arguments the angle brackets are left out too, giving "Foo" and not "Foo<>".
            if (n.args.empty()) return n.name;
            return fmt::format("{}<{}>", n.name, display_list(n.args));
          },
          [](const TraitObject& t) { return fmt::format("dyn {}", t.name); },
          [](const Function& f) { return fmt::format("({}) -> {}", display_list(f.params), f.result->display_name()); },
          [](const AsyncFunction& f) {
            return fmt::format("async ({}) -> {}", display_list(f.params), f.result->display_name());
          },
          [](const Variable& var) { return fmt::format("T{}", var.var.id); },
          [](const Constructor& c) {
            if (c.args.empty()) return fmt::format("{} : {}", c.name, c.kind.display_name());
            return fmt::format("{}<{}> : {}", c.name, display_list(c.args), c.kind.display_name());
          },
          [](const PartialApplication& p) {
            return fmt::format("{}<{}>", p.constructor->display_name(), display_list(p.args));
          },
          [](const TraitResult& t) { return fmt::format("trait::{}", t.name); },
          [](const Identity& i) { return i.identity->display_name(); },
          // Range and the concept markers show their variant name.
          [this](const auto&) { return std::string(tag_name(tag())); },
      },
      v);
}

// Walks one-element wrappers in a loop, as display_name does.
std::string Type::mangled_name() const {
  // A mutable static reference to i64 becomes "Ref_static_" plus the leaf "i64" plus the closer
  // "_mut". An array of 3 i64 becomes "Array_i64_3".
  std::string out;
  std::vector<std::string> closers;
  const Type* t = this;
  while (true) {
    if (const auto* a = t->as<Array>()) {
      out += "Array_";
      closers.push_back("_" + a->size.display_name());
      t = &*a->element;
    } else if (const auto* sl = t->as<Slice>()) {
      out += "Slice_";
      t = &*sl->element;
    } else if (const auto* d = t->as<DynamicArray>()) {
      // A deque gets the same name as a vector of its element type, in step with equality, which
      // ignores the flag as well.
      out += "DynamicArray_";
      t = &*d->element;
    } else if (const auto* p = t->as<Ptr>()) {
      // Pointers carry their mutability in the prefix, whereas references put it in a closer after
      // the referent.
      out += p->mutability == Mutability::Mutable ? "Ptr_mut_" : "Ptr_const_";
      t = &*p->pointee;
    } else if (const auto* r = t->as<Ref>()) {
      out += fmt::format("Ref_{}_", r->lifetime.mangled_name());
      closers.emplace_back(r->mutability == Mutability::Mutable ? "_mut" : "_immut");
      t = &*r->referent;
    } else if (const auto* vec = t->as<Vector>()) {
      out += "Vector_";
      closers.push_back("_" + vec->lanes.display_name());
      t = &*vec->element;
    } else {
      break;
    }
  }
  out += support::with_stack_headroom([&] { return t->mangled_leaf(); });
  for (auto it = closers.rbegin(); it != closers.rend(); ++it) out += *it;
  return out;
}

std::string Type::mangled_leaf() const {
  // The catch-all calls display_name on this same type. That ends because a leaf leaves its loop
  // at once and goes to display_leaf. Error has its own entry since its display text is "<?>", and
  // the four lane types since their names start with a capital here.
  return std::visit(
      Overloaded{
          [](const I32x4&) -> std::string { return "I32x4"; },
          [](const I64x2&) -> std::string { return "I64x2"; },
          [](const F32x4&) -> std::string { return "F32x4"; },
          [](const V4I64&) -> std::string { return "V4I64"; },
          [](const Error&) -> std::string { return "Error"; },
          [](const Tuple& t) { return "Tuple" + mangled_suffixes(t.elements); },
          [](const Named& n) { return n.name + mangled_suffixes(n.args); },
          [](const TraitObject& t) { return "TraitObject_" + replace_all(t.name, "::", "_"); },
          [](const Function& f) {
            // Each parameter brings its own leading underscore: (i64, bool) -> str gives
            // "Fn_i64_bool_to_str", and no parameters give "Fn_to_str".
            return fmt::format("Fn{}_to_{}", mangled_suffixes(f.params), f.result->mangled_name());
          },
          [](const AsyncFunction& f) {
            std::string params;
            // Separators stand only between parameters here, because the format below supplies the
            // outer ones. Parameters i64 and bool with result str give
            // "AsyncFunction_i64_bool_str"; with no parameters two underscores meet, as in
            // "AsyncFunction__str".
            for (size_t i = 0; i < f.params.size(); ++i) {
              if (i) params += "_";
              params += f.params[i].mangled_name();
            }
            return fmt::format("AsyncFunction_{}_{}", params, f.result->mangled_name());
          },
          [](const Variable& var) { return fmt::format("Var_{}", var.var.id); },
          [](const Constructor& c) {
            return fmt::format("Constructor_{}_kind_{}{}", c.name, c.kind.mangled_name(), mangled_suffixes(c.args));
          },
          [](const PartialApplication& p) {
            return "PartialApp_" + p.constructor->mangled_name() + mangled_suffixes(p.args);
          },
          [](const TraitResult& t) { return "TraitResult_" + t.name; },
          [](const Identity& i) { return mangled_identity(*i.identity); },
          // Scalars mangle as they display; Range and concept markers by name.
          [this](const auto&) { return display_name(); },
      },
      v);
}

// Recursion follows the nesting of the type, so when the stack runs low the same question is asked
// again from the start inside with_stack_headroom.
bool Type::contains_vars() const {
  if (support::stack_is_low()) [[unlikely]] {
    return support::with_stack_headroom([&] { return contains_vars(); });
  }
  auto any = [](const std::vector<Type>& types) {
    for (const Type& t : types) {
      if (t.contains_vars()) return true;
    }
    return false;
  };
  // Kept with each shared child: a type built one level at a time asks each
  // level once, not once per level above it.
  auto in = [](const Box<Type>& child) { return child.fact([](const Type& t) { return t.contains_vars(); }); };
  // Array sizes and lane counts are not examined, so an i64 array whose length is a constant
  // parameter answers false. The catch-all also answers false, so a new variant that holds types
  // must be listed here or its variables go unnoticed.
  return std::visit(Overloaded{
                        [](const Variable&) { return true; },
                        [&](const Array& a) { return in(a.element); },
                        [&](const Vector& vec) { return in(vec.element); },
                        [&](const Slice& s) { return in(s.element); },
                        [&](const DynamicArray& d) { return in(d.element); },
                        [&](const Ptr& p) { return in(p.pointee); },
                        [&](const Ref& r) { return in(r.referent) || r.lifetime.as_variable() != nullptr; },
                        [&](const Tuple& t) { return any(t.elements); },
                        [&](const Named& n) { return any(n.args); },
                        [&](const Constructor& c) { return any(c.args); },
                        [&](const Function& f) { return any(f.params) || in(f.result); },
                        [&](const AsyncFunction& f) { return any(f.params) || in(f.result); },
                        [&](const PartialApplication& p) { return in(p.constructor) || any(p.args); },
                        [](const auto&) { return false; },
                    },
                    v);
}

}  // namespace kivo::middle::types
