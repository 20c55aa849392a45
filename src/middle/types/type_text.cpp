// The two text forms of a type. Display text is what messages show; mangled
// text feeds LLVM type and instance names, so it must stay stable: "::" is
// replaced only inside interface-object names, and other names go in as given.
#include <fmt/format.h>

#include "middle/types/type.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace kivo::middle::types {

namespace {

using support::Overloaded;
using support::replace_all;

std::string display_list(const std::vector<Type>& types) {
  return support::join(types, ", ", [](const Type& t) { return t.display_name(); });
}

// "_" before each element's mangled text.
std::string mangled_suffixes(const std::vector<Type>& types) {
  std::string out;
  for (const Type& t : types) out += "_" + t.mangled_name();
  return out;
}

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
  for (auto level : id.capabilities) {
    out += "_";
    out += identity::display_word(level);
  }
  if (id.delegatable) out += "_Delegatable";
  return out;
}

}  // namespace

std::string Type::display_name() const {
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
          [](const Array& a) { return fmt::format("[{}; {}]", a.element->display_name(), a.size.display_name()); },
          [](const Slice& s) { return fmt::format("[{}]", s.element->display_name()); },
          [](const DynamicArray& d) { return fmt::format("[dynamic]{}", d.element->display_name()); },
          [](const Tuple& t) { return fmt::format("({})", display_list(t.elements)); },
          [](const Ptr& p) {
            return fmt::format("{} {}", p.mutability == Mutability::Mutable ? "*mut" : "*const",
                               p.pointee->display_name());
          },
          [](const Ref& r) {
            return fmt::format("&{} {}{}", r.lifetime.display_name(),
                               r.mutability == Mutability::Mutable ? "mut " : "", r.referent->display_name());
          },
          [](const Named& n) {
            if (n.args.empty()) return n.name;
            return fmt::format("{}<{}>", n.name, display_list(n.args));
          },
          [](const TraitObject& t) { return fmt::format("dyn {}", t.name); },
          [](const Function& f) { return fmt::format("({}) -> {}", display_list(f.params), f.result->display_name()); },
          [](const AsyncFunction& f) {
            return fmt::format("async ({}) -> {}", display_list(f.params), f.result->display_name());
          },
          [](const Variable& var) { return fmt::format("T{}", var.var.id); },
          [](const Vector& vec) {
            return fmt::format("Vector<{}, {}>", vec.element->display_name(), vec.lanes.display_name());
          },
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

std::string Type::mangled_name() const {
  return std::visit(
      Overloaded{
          [](const I32x4&) -> std::string { return "I32x4"; },
          [](const I64x2&) -> std::string { return "I64x2"; },
          [](const F32x4&) -> std::string { return "F32x4"; },
          [](const V4I64&) -> std::string { return "V4I64"; },
          [](const Error&) -> std::string { return "Error"; },
          [](const Array& a) { return fmt::format("Array_{}_{}", a.element->mangled_name(), a.size.display_name()); },
          [](const Slice& s) { return "Slice_" + s.element->mangled_name(); },
          [](const DynamicArray& d) { return "DynamicArray_" + d.element->mangled_name(); },
          [](const Tuple& t) { return "Tuple" + mangled_suffixes(t.elements); },
          [](const Ptr& p) {
            return fmt::format("Ptr_{}_{}", p.mutability == Mutability::Mutable ? "mut" : "const",
                               p.pointee->mangled_name());
          },
          [](const Ref& r) {
            return fmt::format("Ref_{}_{}_{}", r.lifetime.mangled_name(), r.referent->mangled_name(),
                               r.mutability == Mutability::Mutable ? "mut" : "immut");
          },
          [](const Named& n) { return n.name + mangled_suffixes(n.args); },
          [](const TraitObject& t) { return "TraitObject_" + replace_all(t.name, "::", "_"); },
          [](const Function& f) {
            return fmt::format("Fn{}_to_{}", mangled_suffixes(f.params), f.result->mangled_name());
          },
          [](const AsyncFunction& f) {
            std::string params;
            for (size_t i = 0; i < f.params.size(); ++i) {
              if (i) params += "_";
              params += f.params[i].mangled_name();
            }
            return fmt::format("AsyncFunction_{}_{}", params, f.result->mangled_name());
          },
          [](const Variable& var) { return fmt::format("Var_{}", var.var.id); },
          [](const Vector& vec) {
            return fmt::format("Vector_{}_{}", vec.element->mangled_name(), vec.lanes.display_name());
          },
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

bool Type::contains_vars() const {
  auto any = [](const std::vector<Type>& types) {
    for (const Type& t : types) {
      if (t.contains_vars()) return true;
    }
    return false;
  };
  return std::visit(Overloaded{
                        [](const Variable&) { return true; },
                        [](const Array& a) { return a.element->contains_vars(); },
                        [](const Vector& vec) { return vec.element->contains_vars(); },
                        [](const Slice& s) { return s.element->contains_vars(); },
                        [](const DynamicArray& d) { return d.element->contains_vars(); },
                        [](const Ptr& p) { return p.pointee->contains_vars(); },
                        [](const Ref& r) {
                          return r.referent->contains_vars() || r.lifetime.as_variable() != nullptr;
                        },
                        [&](const Tuple& t) { return any(t.elements); },
                        [&](const Named& n) { return any(n.args); },
                        [&](const Constructor& c) { return any(c.args); },
                        [&](const Function& f) { return any(f.params) || f.result->contains_vars(); },
                        [&](const AsyncFunction& f) { return any(f.params) || f.result->contains_vars(); },
                        [&](const PartialApplication& p) { return p.constructor->contains_vars() || any(p.args); },
                        [](const auto&) { return false; },
                    },
                    v);
}

}  // namespace kivo::middle::types
