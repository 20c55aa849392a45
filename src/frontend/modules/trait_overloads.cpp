// `impl From<ParseIntError> for AppError` and `impl From<String> for
// AppError` both define `AppError::from`. The later stages know a function
// by its path alone, so the last impl would answer every call: an error
// made from a String came back as a wrapped parse error. Each such function
// is renamed "from$0", "from$1", .. in the order the impls are written, and
// a call of `AppError::from(x)` picks the one whose parameter takes x. The
// operator traits are renamed the same way (`impl Mul<f64> for V` beside
// `impl Mul for V`): `v * x` picks the `mul` whose right side takes x.
#include <fmt/format.h>

#include <map>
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

}  // namespace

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
