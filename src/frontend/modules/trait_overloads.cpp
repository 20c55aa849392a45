// `impl From<ParseIntError> for AppError` and `impl From<String> for
// AppError` both define `AppError::from`. The later stages know a function
// by its path alone, so the last impl would answer every call: an error
// made from a String came back as a wrapped parse error. Each such function
// is renamed "from$0", "from$1", .. in the order the impls are written, and
// a call of `AppError::from(x)` picks the one whose parameter takes x. The
// operator traits are renamed the same way (`impl Mul<f64> for V` beside
// `impl Mul for V`): `v * x` picks the `mul` whose right side takes x.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "frontend/modules/module_tree.hpp"

namespace kivo::frontend::modules {

namespace {

bool is_receiver(const ast::Params& params) {
  if (params.empty()) return false;
  const std::string& name = params.front().first;
  return name == "self" || name == "&self" || name == "&mut self" || name == "mut self";
}

// Traits whose method takes the receiver and one right-hand side, which an
// operator reaches.
bool is_operator_trait(std::string_view trait) {
  static constexpr std::string_view kOperators[] = {
      "Add",       "Sub",       "Mul",       "Div",       "Rem",       "PartialEq",
      "AddAssign", "SubAssign", "MulAssign", "DivAssign", "RemAssign",
  };
  for (std::string_view op : kOperators)
    if (trait == op || trait.ends_with("::" + std::string(op))) return true;
  return false;
}

// The type an impl is for, without its type arguments; empty for a blanket
// impl over one of the impl's own parameters.
std::string impl_type_name(const ast::ImplBlock& impl) {
  std::string name = impl.ty.substr(0, impl.ty.find('<'));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (const ast::GenericParam& g : impl.generics) {
    if (g.name() == name) return {};
  }
  return name;
}

std::string last_segment(const std::string& path) {
  const size_t colons = path.rfind("::");
  std::string name = colons == std::string::npos ? path : path.substr(colons + 2);
  return name.substr(0, name.find('<'));
}

// The names of the methods a trait defines a body for.
std::set<std::string> default_methods(const ast::ConceptDef& trait) {
  std::set<std::string> names;
  for (const ast::AstNode& member : trait.methods) {
    if (const auto* def = member.get_if<ast::FuncDef>()) names.insert(def->name);
    if (const auto* method = member.get_if<ast::Method>(); method && method->body) names.insert(method->name);
  }
  return names;
}

}  // namespace

std::optional<ModuleFault> refuse_methods_of_one_name(const ast::Nodes& items) {
  std::map<std::string, std::set<std::string>> defaults;
  for (const ast::AstNode& item : items) {
    if (const auto* trait = item.get_if<ast::ConceptDef>()) defaults[trait->name] = default_methods(*trait);
  }
  // Per type, each method name and the impl that gives it: "" for the
  // type's own, else the trait.
  std::map<std::string, std::map<std::string, std::string>> given;
  for (const ast::AstNode& item : items) {
    const auto* impl = item.get_if<ast::ImplBlock>();
    if (!impl) continue;
    const std::string type = impl_type_name(*impl);
    if (type.empty()) continue;
    std::set<std::string> names;
    for (const ast::AstNode& node : impl->body) {
      if (const auto* def = node.get_if<ast::FuncDef>()) names.insert(def->name);
    }
    if (!impl->concept_.empty()) {
      auto trait = defaults.find(last_segment(impl->concept_));
      if (trait != defaults.end()) names.insert(trait->second.begin(), trait->second.end());
    }
    auto& by_name = given[type];
    for (const std::string& name : names) {
      auto [at, fresh] = by_name.try_emplace(name, impl->concept_);
      if (fresh || at->second == impl->concept_) continue;
      auto from = [&](const std::string& trait) {
        return trait.empty() ? std::string("of its own") : fmt::format("from `impl {} for {}`", trait, type);
      };
      // The type's own first, else in the order written.
      const bool own_later = impl->concept_.empty();
      return ModuleFault{"E4004", fmt::format("Unsupported feature: `{}` has a method `{}` {} and one {}; a method is "
                                              "known by its type and name alone, so a call could reach the wrong one",
                                              type, name, from(own_later ? impl->concept_ : at->second),
                                              from(own_later ? at->second : impl->concept_))};
    }
  }
  return std::nullopt;
}

std::optional<ModuleFault> refuse_incomplete_impls(const ast::Nodes& items) {
  std::map<std::string, const ast::ConceptDef*> traits;
  for (const ast::AstNode& item : items) {
    if (const auto* trait = item.get_if<ast::ConceptDef>()) traits[trait->name] = trait;
  }
  for (const ast::AstNode& item : items) {
    const auto* impl = item.get_if<ast::ImplBlock>();
    if (!impl || impl->concept_.empty()) continue;
    auto trait = traits.find(last_segment(impl->concept_));
    if (trait == traits.end()) continue;
    std::set<std::string> written;
    for (const ast::AstNode& node : impl->body) {
      if (const auto* def = node.get_if<ast::FuncDef>()) written.insert(def->name);
    }
    const std::set<std::string> defaults = default_methods(*trait->second);
    std::vector<std::string> missing;
    for (const ast::AstNode& member : trait->second->methods) {
      const auto* method = member.get_if<ast::Method>();
      if (method && !defaults.count(method->name) && !written.count(method->name))
        missing.push_back(fmt::format("`{}`", method->name));
    }
    // `type Out;`: the impl's `type Out = ..;` is what `Self::Out` reads.
    for (const ast::AstNode& member : trait->second->associated_types) {
      const auto* type = member.get_if<ast::AssociatedType>();
      if (!type || type->default_) continue;
      const bool given = std::any_of(impl->associated_types.begin(), impl->associated_types.end(),
                                     [&](const auto& named) { return named.first == type->name; });
      if (!given) missing.push_back(fmt::format("`type {}`", type->name));
    }
    if (missing.empty()) continue;
    return ModuleFault{"E2017", fmt::format("Missing concept implementation: `impl {} for {}` does not define {}, "
                                            "which the trait leaves to its impls",
                                            impl->concept_, impl->ty, fmt::join(missing, ", "))};
  }
  return std::nullopt;
}

std::optional<ModuleFault> name_trait_overloads(ast::Nodes& items) {
  // The impls of one generic trait (`From<..>`) for one type, by the
  // trait's name and the type.
  std::map<std::pair<std::string, std::string>, std::vector<ast::ImplBlock*>> groups;
  // `impl Mul for V` is `impl Mul<V> for V`: it belongs with `impl Mul<f64>`.
  for (ast::AstNode& item : items) {
    auto* impl = item.get_if<ast::ImplBlock>();
    if (!impl || impl->concept_.empty()) continue;
    const size_t open = impl->concept_.find('<');
    if (open == std::string::npos && !is_operator_trait(impl->concept_)) continue;
    groups[{impl->concept_.substr(0, open), impl->ty}].push_back(impl);
  }
  for (auto& [key, impls] : groups) {
    if (impls.size() < 2) continue;
    for (size_t k = 0; k < impls.size(); ++k) {
      for (ast::AstNode& node : impls[k]->body) {
        auto* def = node.get_if<ast::FuncDef>();
        if (!def) continue;
        // Other methods are reached through their receiver (`x.m(y)`) and
        // chosen by its type alone; only an operator looks at its right side.
        const bool operator_method = is_operator_trait(key.first) && is_receiver(def->params) &&
                                     def->params.size() == 2;
        if (!operator_method && (is_receiver(def->params) || def->params.size() != 1)) {
          return ModuleFault{"E4004", fmt::format("`impl {}<..> for {}` is written for several type arguments, and "
                                                  "its `{}` takes `self` or more than one value; only functions "
                                                  "of one parameter, such as `from`, and operator methods are told "
                                                  "apart by argument",
                                                  key.first, key.second, def->name)};
        }
        def->name = fmt::format("{}${}", def->name, k);
      }
    }
  }
  return std::nullopt;
}

}  // namespace kivo::frontend::modules
