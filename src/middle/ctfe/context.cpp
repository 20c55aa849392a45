#include "middle/ctfe/context.hpp"

#include <fmt/format.h>

namespace kivo::middle::ctfe {

ConstContext::ConstContext() { scopes.emplace_back(); }

CtfeStatus ConstContext::enter_scope() {
  scopes.emplace_back();
  return ok_status();
}

CtfeStatus ConstContext::exit_scope() {
  if (scopes.size() <= 1) return CtfeError::scope_error("cannot exit global scope");
  scopes.pop_back();
  return ok_status();
}

CtfeStatus ConstContext::define_variable(std::string name, ConstValue value) {
  if (scopes.empty()) return CtfeError::scope_error("no active scope");
  scopes.back().insert_or_assign(std::move(name), std::move(value));
  return ok_status();
}

const ConstValue* ConstContext::find_variable(std::string_view name) const {
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    auto found = it->find(name);
    if (found != it->end()) return &found->second;
  }
  return nullptr;
}

ConstValue* ConstContext::find_variable(std::string_view name) {
  return const_cast<ConstValue*>(std::as_const(*this).find_variable(name));
}

const ConstValue* ConstContext::find_constant(std::string_view name) const {
  auto found = constants.find(name);
  return found == constants.end() ? nullptr : &found->second;
}

std::optional<ConstValue> ConstContext::get_variable(std::string_view name) const {
  if (const ConstValue* v = find_variable(name)) return *v;
  return std::nullopt;
}

CtfeStatus ConstContext::assign_variable(std::string_view name, ConstValue value) {
  if (scopes.empty()) return CtfeError::scope_error("no active scope");
  ConstValue* slot = find_variable(name);
  if (!slot) return CtfeError::scope_error(fmt::format("variable '{}' not found", name));
  *slot = std::move(value);
  return ok_status();
}

void ConstContext::define_constant(std::string name, ConstValue value) {
  constants.insert_or_assign(std::move(name), std::move(value));
}

std::optional<ConstValue> ConstContext::get_constant(std::string_view name) const {
  if (const ConstValue* v = find_constant(name)) return *v;
  return std::nullopt;
}

void ConstContext::register_function(std::string name, frontend::ast::AstNode definition) {
  functions.insert_or_assign(std::move(name), std::move(definition));
}

const frontend::ast::AstNode* ConstContext::get_function(std::string_view name) const {
  auto found = functions.find(name);
  return found == functions.end() ? nullptr : &found->second;
}

CtfeResult<ConstValue> ConstContext::get_array_element(std::string_view name,
                                                       uint64_t index) const {
  const ConstValue* v = find_variable(name);
  if (!v) return CtfeError::undefined_variable(std::string(name));
  if (!v->is_array() && !v->is_int_array()) {
    return CtfeError::type_mismatch("array or int_array", v->kind_name());
  }
  return v->array_index(index);
}

CtfeStatus ConstContext::assign_array_element(std::string_view name, uint64_t index,
                                              ConstValue value) {
  if (scopes.empty()) return CtfeError::scope_error("no active scope");
  ConstValue* slot = find_variable(name);
  if (!slot) return CtfeError::undefined_variable(std::string(name));
  return slot->array_set(index, std::move(value));
}

}  // namespace kivo::middle::ctfe
