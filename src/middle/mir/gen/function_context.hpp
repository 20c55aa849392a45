// What the generator knows of the function being lowered: its name, the
// type `Self` stands for in it, its generics and declared result, the enums
// it declares itself, and the faults of the program found in it. `start`
// sets it afresh for each function; the code of a closure made there is
// lowered in `closure_context()`.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/mir.hpp"
#include "middle/types/type.hpp"

namespace kivo::middle::mir::gen {

class FunctionContext {
 public:
  // Sets the context of `func` (null: an item that is no function), whose
  // `Self` is `self_type` when it has one.
  void start(const frontend::ast::FuncDef* func, const std::string* self_type) {
    *this = FunctionContext();
    if (!func) return;
    declared_result_ = func->ret;
    for (const auto& g : func->generics) {
      if (std::holds_alternative<frontend::ast::GenericParam::Const>(g)) const_generics_.insert(g.name());
    }
    name_ = func->name;
    generic_ = std::any_of(func->generics.begin(), func->generics.end(), [](const auto& g) {
      return std::holds_alternative<frontend::ast::GenericParam::Type>(g);
    });
    if (self_type) self_type_ = *self_type;
    for (const std::string& attr : func->attrs)
      if (attr.starts_with(kInstanceOfAttr))
        instance_self_ = ty::from_string(attr.substr(kInstanceOfAttr.size()));
  }
  // The context the code of a closure made here is lowered in: the same
  // function, `Self`, generics and enums; a result, faults and handles of
  // its own.
  FunctionContext closure_context() const {
    FunctionContext code;
    code.name_ = name_;
    code.self_type_ = self_type_;
    code.local_enums_ = local_enums_;
    code.const_generics_ = const_generics_;
    code.generic_ = generic_;
    return code;
  }

  // Empty for an item that is no function.
  const std::string& name() const { return name_; }
  // Empty outside an impl.
  const std::string& self_type() const { return self_type_; }
  // In an instance of a generic impl's method, the type `Self` is there
  // (`Grid<f64>` where `self_type()` is `Grid<T>`); null elsewhere.
  const types::Type* instance_self() const { return instance_self_ ? &*instance_self_ : nullptr; }
  // Whether the function has type parameters of its own.
  bool is_generic() const { return generic_; }
  // Constant generic parameters of the function; as values they read 0.
  bool is_const_generic(const std::string& name) const { return const_generics_.count(name) != 0; }

  // The declared result of the function being lowered (of a closure's
  // code: the closure's `->`).
  const std::string& declared_result() const { return declared_result_; }
  void declare_result(std::string result) { declared_result_ = std::move(result); }

  // Set while a function's body is lowered: a function definition met
  // inside it emits nothing.
  bool in_body() const { return in_body_; }
  void enter_body() { in_body_ = true; }
  void leave_body() { in_body_ = false; }

  // Enums the lowered item declares itself (lowering without a resolver).
  void declare_enum(const frontend::ast::EnumDef& def) { local_enums_[def.name] = def; }
  const frontend::ast::EnumDef* local_enum(const std::string& name) const {
    auto it = local_enums_.find(name);
    return it == local_enums_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, frontend::ast::EnumDef>& local_enums() const { return local_enums_; }

  // A fault of the program, naming the function it is in.
  void report(std::string_view code, std::string message) {
    if (!name_.empty())
      message += " (in function " + (name_ == frontend::ast::kResultMain ? "main" : name_) + ")";
    errors_.push_back(mir::LoweringError{std::string(code), std::move(message)});
  }
  // Faults found in the code of a closure made here.
  void adopt_errors(std::vector<mir::LoweringError> errors) {
    for (auto& error : errors) errors_.push_back(std::move(error));
  }
  // Whether a fault whose message starts with `why` is reported already.
  bool reported(std::string_view why) const {
    return std::any_of(errors_.begin(), errors_.end(),
                       [&](const mir::LoweringError& seen) { return seen.message.starts_with(why); });
  }
  // Faults reported after `error_mark()` can be taken back: a lowering
  // tried and dropped for a simpler one.
  size_t error_mark() const { return errors_.size(); }
  void forget_errors_since(size_t mark) { errors_.resize(mark); }
  std::vector<mir::LoweringError> take_errors() { return std::exchange(errors_, {}); }

  // Why `Rc::strong_count` cannot be exact here: a value holding handles
  // was dropped or cloned, which copies them without counting, or the scan
  // of the program found a reason. Null while neither is known.
  const std::string* uncounted_handles() const {
    if (!dropped_handles_.empty()) return &dropped_handles_;
    return handle_scan_ ? &*handle_scan_ : nullptr;
  }
  const std::string& remember_handle_scan(std::string why) { return *(handle_scan_ = std::move(why)); }
  bool handles_dropped() const { return !dropped_handles_.empty(); }
  void note_handles_dropped(std::string_view why) { dropped_handles_ = why; }

 private:
  std::string name_;
  std::string self_type_;
  std::optional<types::Type> instance_self_;
  bool generic_ = false;
  std::set<std::string> const_generics_;
  std::string declared_result_;
  bool in_body_ = false;
  std::map<std::string, frontend::ast::EnumDef> local_enums_;
  std::vector<mir::LoweringError> errors_;
  std::optional<std::string> handle_scan_;
  std::string dropped_handles_;
};

}  // namespace kivo::middle::mir::gen
