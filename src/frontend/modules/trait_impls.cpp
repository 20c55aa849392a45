// Impls of the library's traits that cannot stand as written: one a derive
// already gives (`#[derive(Debug)]` beside `impl fmt::Debug`), and one that
// leaves out a method or the associated type the trait asks for (`impl
// Iterator` without `next` or `type Item`). Later stages would take one of the two impls, or
// the type an associated type defaults to nowhere, and run the program.
// Needs: the items flattened, so each type's bare name is unique.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "frontend/modules/module_tree.hpp"
#include "middle/types/derive.hpp"

namespace kivo::frontend::modules {

namespace {

// The traits a derive can give.
constexpr std::string_view kDerivable[] = {"Debug", "Clone", "Copy",       "PartialEq", "Eq",
                                           "PartialOrd", "Ord", "Hash", "Default"};

// The library traits whose impls must name an associated type.
struct AssociatedType {
  std::string_view trait;
  std::string_view type;
};
constexpr AssociatedType kAssociatedTypes[] = {
    {"Iterator", "Item"}, {"FromStr", "Err"},    {"TryFrom", "Error"}, {"Add", "Output"},
    {"Sub", "Output"},    {"Mul", "Output"},     {"Div", "Output"},    {"Rem", "Output"},
    {"Neg", "Output"},    {"Not", "Output"},     {"Index", "Output"},  {"Deref", "Target"},
};

// The library traits whose impls must define a method (the others have a
// default for every one).
struct RequiredMethod {
  std::string_view trait;
  std::string_view method;
};
constexpr RequiredMethod kRequiredMethods[] = {
    {"Iterator", "next"},         {"FromStr", "from_str"},     {"TryFrom", "try_from"},
    {"From", "from"},             {"Display", "fmt"},          {"Debug", ast::kDebugFmt},
    {"Clone", "clone"},           {"PartialEq", "eq"},         {"PartialOrd", "partial_cmp"},
    {"Ord", "cmp"},               {"Default", "default"},      {"Deref", "deref"},
    {"DerefMut", "deref_mut"},    {"Index", "index"},          {"IndexMut", "index_mut"},
    {"Add", "add"},               {"Sub", "sub"},              {"Mul", "mul"},
    {"Div", "div"},               {"Rem", "rem"},              {"Neg", "neg"},
    {"Not", "not"},               {"AddAssign", "add_assign"}, {"SubAssign", "sub_assign"},
    {"MulAssign", "mul_assign"},  {"DivAssign", "div_assign"}, {"RemAssign", "rem_assign"},
};

// Whether the impl defines `method`, under its own name or the one an
// overload of the trait is given (`from$0`, `mul$1`).
bool defines(const ast::ImplBlock& impl, std::string_view method) {
  return std::ranges::any_of(impl.body, [&](const ast::AstNode& member) {
    const auto* def = member.get_if<ast::FuncDef>();
    if (!def) return false;
    const std::string_view name(def->name);
    return name == method || (name.starts_with(method) && name.size() > method.size() && name[method.size()] == '$');
  });
}

std::string without_arguments(std::string_view text) {
  text = text.substr(0, text.find('<'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Whether the impl covers every instance of its type: the type alone, or
// with the impl's own parameters as its arguments (`impl<T> Debug for
// Slot<T>`), as a derive's impl does.
bool covers_every_instance(const ast::ImplBlock& impl) {
  const size_t open = impl.ty.find('<');
  if (open == std::string::npos) return true;
  std::set<std::string> own;
  for (const ast::GenericParam& g : impl.generics) own.insert(g.name());
  std::string_view args(impl.ty);
  args = args.substr(open + 1, args.rfind('>') - open - 1);
  while (!args.empty()) {
    const size_t comma = std::min(args.find(','), args.size());
    std::string_view arg = args.substr(0, comma);
    while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
    while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
    if (!own.count(std::string(arg))) return false;
    args.remove_prefix(std::min(args.size(), comma + 1));
  }
  return true;
}

// A trait the type's derives name twice (`#[derive(Debug)]` written over
// `#[derive(Debug, Clone)]`), or nothing.
std::optional<std::string_view> derived_twice(const ast::Strings& attrs) {
  for (std::string_view trait : kDerivable) {
    int count = 0;
    for (const std::string& attr : attrs) count += middle::types::derives({attr}, trait) ? 1 : 0;
    if (count > 1) return trait;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ModuleFault> refuse_trait_impl_faults(const ast::Nodes& items) {
  std::map<std::string, const ast::Strings*> derives;
  std::set<std::string> own_traits;
  for (const ast::AstNode& item : items) {
    if (const auto* s = item.get_if<ast::StructDef>()) derives[s->name] = &s->attrs;
    if (const auto* e = item.get_if<ast::EnumDef>()) derives[e->name] = &e->attrs;
    if (const auto* t = item.get_if<ast::ConceptDef>()) own_traits.insert(t->name);
  }
  for (const auto& [type, attrs] : derives) {
    if (const auto trait = derived_twice(*attrs)) {
      return ModuleFault{"E2018", fmt::format("Duplicate concept implementation: `{}` derives `{}` twice", type,
                                              *trait)};
    }
  }
  for (const ast::AstNode& item : items) {
    const auto* impl = item.get_if<ast::ImplBlock>();
    if (!impl || impl->concept_.empty() || own_traits.count(without_arguments(impl->concept_))) continue;
    const std::string trait = without_arguments(impl->concept_);
    const std::string type = without_arguments(impl->ty);
    // `impl PartialEq<i64> for Money` is another trait than the derived
    // `PartialEq` (of `Money` with `Money`).
    const bool same_trait = trait == impl->concept_;
    if (auto d = derives.find(type); same_trait && d != derives.end() &&
                                     std::ranges::find(kDerivable, trait) != std::end(kDerivable) &&
                                     middle::types::derives(*d->second, trait) && covers_every_instance(*impl)) {
      return ModuleFault{"E2018", fmt::format("Duplicate concept implementation: `{}` derives `{}` and has an "
                                              "`impl {} for {}` as well; keep one of them",
                                              type, trait, impl->concept_, impl->ty)};
    }
    for (const auto& [wanted_trait, method] : kRequiredMethods) {
      if (trait == wanted_trait && !defines(*impl, method)) {
        return ModuleFault{"E2017", fmt::format("Missing concept implementation: `impl {} for {}` does not define "
                                                "`{}`",
                                                impl->concept_, impl->ty,
                                                method == ast::kDebugFmt ? std::string_view("fmt") : method)};
      }
    }
    for (const auto& [wanted_trait, wanted_type] : kAssociatedTypes) {
      if (trait != wanted_trait) continue;
      const bool named = std::ranges::any_of(impl->associated_types,
                                             [&](const auto& alias) { return alias.first == wanted_type; });
      if (!named) {
        return ModuleFault{"E2017", fmt::format("Missing concept implementation: `impl {} for {}` does not name "
                                                "its `type {}`",
                                                impl->concept_, impl->ty, wanted_type)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace kivo::frontend::modules
