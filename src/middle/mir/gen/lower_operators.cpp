// Operators on the program's own types: `a + b` of a struct or enum whose
// type has an `add` (as `impl Add for T` gives it) is the call
// `T::add(a, b)`; so are `-`, `*`, `/`, `%` (`sub`, `mul`, `div`, `rem`),
// unary `-` (`neg`), `==` and `!=` (`eq`, from a hand-written `PartialEq`)
// and `a op= b` when the type has the `op_assign` method. An operator the
// type does not give stays refused (E2019): ordering (`<`) among them.
#include <fmt/format.h>

#include <cctype>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

struct OperatorMethod {
  std::string_view op;
  std::string_view method;
};
constexpr OperatorMethod kOperatorMethods[] = {
    {"+", "add"}, {"-", "sub"}, {"*", "mul"}, {"/", "div"}, {"%", "rem"}, {"==", "eq"}, {"!=", "eq"},
};

bool is_float_type(const Type* t) { return t && (t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32)); }

// Whether the right side can be the operator method's parameter: a struct
// for that struct, a float for a float, an integer for an integer. What
// either side leaves unknown (a generic `T`) is let through.
bool operand_fits(const std::optional<Type>& wanted, const Type* given) {
  using K = ty::ValueType::Kind;
  if (!wanted || !given) return true;
  const ty::ValueType want = ty::classify(&*wanted);
  const ty::ValueType have = ty::classify(given);
  if (want.is(K::Unknown) || have.is(K::Unknown)) return true;
  if (want.is(K::Struct) || have.is(K::Struct)) return want.kind == have.kind && want.name == have.name;
  if (want.is(K::Integer) && have.is(K::Integer)) return is_float_type(&*wanted) == is_float_type(given);
  return true;
}

}  // namespace

// `2.0 * v` with `impl Mul<V2> for f64`: the number's own impl of the
// operator's trait, whose right side is the program's type.
std::optional<std::string> MirGen::number_operator_owner(std::string_view method, const mir::IdList& operands) {
  if (operands.size() != 2 || !declarations_) return std::nullopt;
  if (!value_type(operands[1]).is(ty::ValueType::Kind::Struct)) return std::nullopt;
  const Type* left = types.get(operands[0]);
  if (!left) return std::nullopt;
  // Several such impls for one number (`Mul<V2>` and `Mul<V3>` for f64)
  // name their methods `mul$0`, `mul$1`, ..
  std::vector<std::string> owners = declarations_->method_owners(std::string(method));
  for (const std::string& renamed : declarations_->method_owners(std::string(method) + "$0")) owners.push_back(renamed);
  return builtin_type_owner(owners, *left);
}

std::optional<uint32_t> MirGen::lower_method_operator(std::string_view method, const mir::IdList& operands) {
  const ty::ValueType held = value_type(operands.front());
  std::string callee;
  if (held.is(ty::ValueType::Kind::Struct) && held.name != kFormatterType) {
    callee = held.name + "::" + std::string(method);
  } else if (auto number = number_operator_owner(method, operands)) {
    callee = *number + "::" + std::string(method);
  } else {
    return std::nullopt;
  }
  // `impl<T: Neg<Output = T>> Neg for Pair<T>` defines `Pair<T>::neg`.
  if (!program_defines(callee)) {
    if (auto owner = generic_impl_owner(callee, std::string(method))) callee = *owner + "::" + std::string(method);
  }
  // Several impls of the operator's trait (`impl Mul<f64>` beside `impl
  // Mul`): the right side's type picks one.
  const bool overloaded = !program_defines(callee) && operands.size() == 2 && program_defines(callee + "$0");
  if (overloaded) {
    const std::optional<std::string> chosen = choose_overload(callee, 1, type_or_i64(operands[1]));
    if (!chosen) return next_id_with_lit(0);
    callee = *chosen;
  }
  const ast::FuncDef* def = declarations_ ? declarations_->definition_of(callee) : nullptr;
  // The trait's shape: `add(self, rhs)`, `eq(&self, other)`,
  // `add_assign(&mut self, rhs)`; an inherent method of the name and
  // another shape (`fn add(&mut self, n: i64)`) is no operator.
  if (!def || def->params.size() != operands.size()) return std::nullopt;
  const bool assigns = method.ends_with("_assign");
  if ((def->params.front().first == "&mut self") != assigns) return std::nullopt;
  // The one impl there is must take the right side: `v * w` with only `impl
  // Mul<f64> for V` would read w's address as a float.
  if (operands.size() == 2 && !overloaded) {
    const std::string_view param = without_borrow(def->params[1].second);
    const std::string owner = callee.substr(0, callee.rfind("::"));
    const std::optional<Type> wanted = declared_type(param == "Self" ? std::string_view(owner) : param);
    if (!operand_fits(wanted, types.get(operands[1]))) {
      // `impl PartialEq<i64> for Money` beside a derived `PartialEq`:
      // `a == b` of two moneys compares their fields.
      if (method == "eq") return std::nullopt;
      report("E2019", fmt::format("Invalid operator for type: `{}` takes a right side of type `{}`, not `{}`",
                                  callee, def->params[1].second, type_or_i64(operands[1]).display_name()));
      return next_id_with_lit(0);
    }
  }
  uint32_t result = take_id();
  std::optional<Type> declared = result_type(callee, operands);
  emit(MirStmt::Call{callee, operands, instance_type_args(callee, operands), result, true});
  if (declared) {
    set_slot(result, std::move(*declared));
  } else {
    set_unknown_slot(result);
  }
  return single_result(result);
}

std::optional<std::string> MirGen::own_type_lacking(const Type& type, std::string_view trait,
                                                    bool through_borrows) const {
  if (const auto* ref = type.as<Type::Ref>()) {
    return through_borrows ? own_type_lacking(*ref->referent, trait, through_borrows) : std::nullopt;
  }
  if (const auto* array = type.as<Type::Array>()) return own_type_lacking(*array->element, trait, through_borrows);
  if (const auto* slice = type.as<Type::Slice>()) return own_type_lacking(*slice->element, trait, through_borrows);
  if (const auto* vector = type.as<Type::DynamicArray>()) return own_type_lacking(*vector->element, trait, through_borrows);
  std::vector<Type> parts;
  if (const auto* tuple = type.as<Type::Tuple>()) parts = tuple->elements;
  if (const auto* named = type.as<Type::Named>()) {
    if (named->name == "Option" || named->name == "Result" || named->name == "Box") {
      parts = named->args;
    } else if (declarations_ && declarations_->has_trait(named->name, trait) == false) {
      return named->name;
    }
  }
  for (const Type& part : parts) {
    if (auto lacking = own_type_lacking(part, trait, through_borrows)) return lacking;
  }
  return std::nullopt;
}

bool MirGen::refuse_equality_without_partial_eq(std::string_view op, const Type* type, bool held_only) {
  // The equality registration writes for every enum with fields (and every
  // struct holding itself) is lowered whether or not the program compares.
  if (!type || context_.name().ends_with("::__eq")) return false;
  const Type* compared = type;
  while (const auto* ref = compared->as<Type::Ref>()) compared = &*ref->referent;
  if (const auto* named = compared->as<Type::Named>();
      held_only && named && declarations_ && declarations_->has_trait(named->name, "PartialEq").has_value()) {
    return false;
  }
  const std::optional<std::string> lacking = own_type_lacking(*type, "PartialEq", true);
  if (!lacking) return false;
  const std::string shown = ty::display_name(*type);
  report("E2019", fmt::format("Invalid operator for type: `{}` compares values of type `{}`{}, but `{}` neither "
                              "derives nor implements `PartialEq`",
                              op, shown, shown == *lacking ? "" : fmt::format(", which hold `{}`", *lacking),
                              *lacking));
  return true;
}

std::optional<uint32_t> MirGen::lower_binary_operator(std::string_view op, uint32_t l, uint32_t r) {
  for (const auto& [symbol, method] : kOperatorMethods) {
    if (symbol != op) continue;
    std::optional<uint32_t> result = lower_method_operator(method, {l, r});
    if (result && op == "!=") return negate_bool(*result);
    return result;
  }
  return std::nullopt;
}

bool MirGen::lower_assign_operator(const ast::AssignOp& assign) {
  // Only a place read without statements is looked at here: one whose
  // reading runs code (`v[f()] += x`) must be read once, by the caller.
  const ast::AstNode* place = &*assign.target;
  while (const auto* field = place->get_if<ast::FieldAccess>()) place = &*field->base;
  if (!place->is<ast::Var>()) return false;
  for (const auto& [symbol, method] : kOperatorMethods) {
    if (symbol != assign.op || symbol == "==" || symbol == "!=") continue;
    // A struct is its address: the method changes the target in place.
    uint32_t target = lower_expr(*assign.target);
    if (!value_type(target).is(ty::ValueType::Kind::Struct)) return false;
    const std::string name = std::string(method) + "_assign";
    const std::string type = value_type(target).name;
    const std::string owned = type + "::" + name;
    if (!program_defines(owned) && !program_defines(owned + "$0")) {
      // `a += b` is not `a = a + b`: an `impl Add` does not give `+=`.
      const std::string trait = fmt::format("{}{}Assign", char(std::toupper(method[0])), method.substr(1));
      if (declarations_ && declarations_->has_trait(type, trait) == false) {
        report("E2019", fmt::format("Invalid operator for type: `{}` on a value of type `{}`, which does not "
                                    "implement `{}`",
                                    assign.op + "=", type, trait));
        return true;
      }
      return false;
    }
    uint32_t value = lower_expr(*assign.value);
    return lower_method_operator(name, {target, value}).has_value();
  }
  return false;
}

}  // namespace kivo::middle::mir::gen
