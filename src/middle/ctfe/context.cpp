/*
 * Holds the names compile-time evaluation works with: scoped variables, plus constants and
 * functions in tables that scopes do not touch. The variables of all scopes lie in one flat list,
 * and scope_starts records the index where each scope begins, so entering a scope pushes the
 * list's size and leaving it cuts the list back. Searching from the end therefore meets inner
 * scopes first. Variable lookups do not fall back to constants; only int_type_of consults both.
 */
#include "middle/ctfe/context.hpp"

#include <fmt/format.h>

namespace kivo::middle::ctfe {

ConstContext::ConstContext() { scope_starts.push_back(0); }

// Keeps the first `count` scopes. With starts {0, 2, 5} and count 1, bindings from index 2 on go
// and {0} remains. A count of 0 drops the global scope too, after which define_variable fails
// until a scope is opened. Pointers to erased bindings dangle.
void ConstContext::truncate_scopes(size_t count) {
  if (count >= scope_starts.size()) return;
  bindings.erase(bindings.begin() + static_cast<std::ptrdiff_t>(scope_starts[count]), bindings.end());
  scope_starts.resize(count);
}

CtfeStatus ConstContext::enter_scope() {
  scope_starts.push_back(bindings.size());
  return ok_status();
}

CtfeStatus ConstContext::exit_scope() {
  if (scope_starts.size() <= 1) return CtfeError::scope_error("cannot exit global scope");
  truncate_scopes(scope_starts.size() - 1);
  return ok_status();
}

// Stops at the innermost scope's start, so a name bound further out is not found. `i` is one past
// the slot examined, which keeps the unsigned index from wrapping below 0.
ConstContext::Binding* ConstContext::find_in_innermost(std::string_view name) {
  if (scope_starts.empty()) return nullptr;
  for (size_t i = bindings.size(); i > scope_starts.back(); --i) {
    if (NameEq{}(bindings[i - 1].name, name)) return &bindings[i - 1];
  }
  return nullptr;
}

CtfeStatus ConstContext::define_variable(std::string name, ConstValue value, std::optional<IntType> type) {
  if (scope_starts.empty()) return CtfeError::scope_error("no active scope");
  if (Binding* known = find_in_innermost(name)) {
    known->value = std::move(value);
    known->type = type;
  } else {
    // A binding of the same name in an outer scope stays untouched and is visible again once this
    // scope is left.
    bindings.push_back(Binding{std::move(name), std::move(value), type});
  }
  return ok_status();
}

// Like define_variable, but it cannot report failure: with no scope open it starts one at index 0.
void ConstContext::bind_innermost(std::string_view name, ConstValue value, std::optional<IntType> type) {
  if (scope_starts.empty()) scope_starts.push_back(0);
  if (Binding* known = find_in_innermost(name)) {
    if (value.is_i64()) {
      known->value.set_i64(value.as_i64());
    } else {
      known->value = std::move(value);
    }
    known->type = type;
  } else {
    bindings.push_back(Binding{std::string(name), std::move(value), type});
  }
}

// Innermost first: a later binding of a name shadows every earlier one.
const ConstContext::Binding* ConstContext::find_binding(std::string_view name) const {
  for (size_t i = bindings.size(); i > 0; --i) {
    if (NameEq{}(bindings[i - 1].name, name)) return &bindings[i - 1];
  }
  return nullptr;
}

ConstContext::Binding* ConstContext::find_binding(std::string_view name) {
  // as_const selects the const overload; without it this function would call itself forever.
  return const_cast<Binding*>(std::as_const(*this).find_binding(name));
}

const ConstValue* ConstContext::find_variable(std::string_view name) const {
  const Binding* binding = find_binding(name);
  return binding ? &binding->value : nullptr;
}

std::optional<IntType> ConstContext::int_type_of(std::string_view name) const {
  // A variable without a type still hides a constant of the same name: the answer is nullopt, not
  // the constant's type.
  if (const Binding* binding = find_binding(name)) return binding->type;
  auto found = constant_types.find(name);
  if (found == constant_types.end()) return std::nullopt;
  return found->second;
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

// Overwrites the nearest binding, in whichever scope it lies, and leaves its recorded type alone.
// It never creates one.
CtfeStatus ConstContext::assign_variable(std::string_view name, ConstValue value) {
  if (scope_starts.empty()) return CtfeError::scope_error("no active scope");
  ConstValue* slot = find_variable(name);
  if (!slot) return CtfeError::scope_error(fmt::format("variable '{}' not found", name));
  *slot = std::move(value);
  return ok_status();
}

void ConstContext::define_constant(std::string name, ConstValue value, std::optional<IntType> type) {
  if (type) {
    constant_types.insert_or_assign(name, *type);
  } else {
    // Redefining a constant without a type must also remove the type left by the earlier
    // definition. Both branches use `name`, so it is moved from only afterwards.
    constant_types.erase(name);
  }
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
  if (scope_starts.empty()) return CtfeError::scope_error("no active scope");
  ConstValue* slot = find_variable(name);
  if (!slot) return CtfeError::undefined_variable(std::string(name));
  // Changes the element inside the stored value, with neither kind nor index checked here;
  // array_set's status goes to the caller.
  return slot->array_set(index, std::move(value));
}

}  // namespace kivo::middle::ctfe
