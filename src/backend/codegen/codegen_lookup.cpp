// Function lookup and naming: a callee (a name the program wrote, or one
// lowering chose: a path, operator, string method, generic function) becomes
// the LLVM function the call targets; unknown names are declared with the
// call's real argument count so the JIT or the linker can supply them.
#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdio>

#include "backend/codegen/codegen.hpp"
#include "support/text.hpp"
#include "support/text_methods.hpp"

namespace kivo::backend::codegen {

namespace {

using middle::types::TypeTag;
using support::replace_all;

std::string after_last_colons(const std::string& name) {
  size_t at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(at + 2);
}

std::string before_last_colons(const std::string& name) {
  size_t at = name.rfind("::");
  return at == std::string::npos ? name : name.substr(0, at);
}

std::optional<std::string> string_method_alias(const std::string& name) {
  if (name.size() >= 4 && name.rfind("str_", 0) == 0) return "host_" + name;
  auto ends_with = [](const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (!ends_with(name, "_str") && !ends_with(name, "_String")) return std::nullopt;
  std::string method = name;
  while (ends_with(method, "_str")) method.resize(method.size() - 4);
  while (ends_with(method, "_String")) method.resize(method.size() - 7);
  if (const support::TextMethod* m = support::find_text_method(method)) return std::string(m->runtime);
  return std::nullopt;
}

const std::pair<std::string_view, std::string_view> kCellConstructors[] = {
    {"Ok", "host_result_make_ok"},          {"Result::Ok", "host_result_make_ok"},
    {"Err", "host_result_make_err"},        {"Result::Err", "host_result_make_err"},
    {"Option::Some", "option_make_some"},   {"Option::None", "option_make_none"},
};

std::string type_list_debug(const std::vector<Type>& types) {
  return "[" + support::join(types, ", ", [](const Type& t) { return t.debug_text(); }) + "]";
}

}  // namespace

std::string LLVMCodegen::mangle_function_name(std::string_view name, const std::vector<Type>& type_args) const {
  std::string out(name);
  if (type_args.empty()) return out;
  out += "_inst";
  for (const Type& t : type_args) out += "_" + t.mangled_name();
  return out;
}

LLVMValueRef LLVMCodegen::program_target(const std::string& name, const std::vector<Type>& type_args) const {
  auto own = [&](const std::string& key) -> LLVMValueRef {
    auto it = functions.find(key);
    return it == functions.end() ? nullptr : it->second;
  };
  if (!type_args.empty()) {
    if (LLVMValueRef instance = own(mangle_function_name(name, type_args))) return instance;
  }
  return own(name);
}

LLVMValueRef LLVMCodegen::runtime_function(const std::string& name) const {
  LLVMValueRef f = lookup_module(name);
  return f != nullptr && !is_program_function(f) ? f : nullptr;
}

LLVMValueRef LLVMCodegen::get_function(const std::string& name, unsigned arg_count) {
  if (auto f = runtime_function(name)) return f;
  struct Alias {
    std::string_view name;
    std::string_view target;
  };
  static constexpr Alias kAliases[] = {
      {"lt", "<"},  {"lt_i64", "<"},  {"gt", ">"},  {"gt_i64", ">"},   {"eq", "=="},  {"eq_i64", "=="},
      {"ne", "!="}, {"ne_i64", "!="}, {"le", "<="}, {"le_i64", "<="},  {"ge", ">="},  {"ge_i64", ">="},
      {"println", "println_i64"},
  };
  for (const Alias& alias : kAliases) {
    if (alias.name != name) continue;
    if (auto f = runtime_function(std::string(alias.target))) return f;
  }
  for (const auto& [ctor, target] : kCellConstructors) {
    if (ctor != name) continue;
    if (auto f = runtime_function(std::string(target))) return f;
  }
  auto declare_fixed = [&](const char* fname, unsigned params) {
    std::vector<LLVMTypeRef> types(params, i64_type);
    LLVMValueRef f = LLVMAddFunction(module_, fname, LLVMFunctionType(i64_type, types.data(), params, 0));
    LLVMSetLinkage(f, LLVMExternalLinkage);
    return f;
  };
  if (name == "Vector::splat") {
    if (auto f = runtime_function("vector_splat")) return f;
    if (auto f = runtime_function("vector_splat_dummy")) return f;
    return declare_fixed("vector_splat_dummy", 1);
  }
  if (name == "Vector::new") {
    if (auto f = runtime_function("vector_make_u64x8")) return f;
    if (auto f = runtime_function("vector_make_i32x4")) return f;
    if (auto f = runtime_function("vector_make_dummy")) return f;
    return declare_fixed("vector_make_dummy", 0);
  }
  if (name.rfind("str_", 0) == 0) {
    if (auto f = runtime_function("host_" + name)) return f;
  }
  // Declared with the call's real argument count: a one-parameter stand-in
  // would make calls with other counts invalid.
  return declare_external(name, arg_count, void_type);
}

LLVMValueRef LLVMCodegen::declare_external(const std::string& name, unsigned arg_count, LLVMTypeRef result) {
  LLVMTypeRef type = host_function_type(context, declared_host_signature(name));
  if (type == nullptr) {
    std::vector<LLVMTypeRef> params(arg_count, i64_type);
    type = LLVMFunctionType(result, params.data(), arg_count, 0);
  }
  LLVMValueRef f = LLVMAddFunction(module_, name.c_str(), type);
  LLVMSetLinkage(f, LLVMExternalLinkage);
  if (!names_host_function(name)) unlisted_callees_.insert(name);
  return f;
}

LLVMValueRef LLVMCodegen::get_or_declare_function(const std::string& name, const std::vector<Type>& type_args,
                                                  unsigned n, bool written) {
  return lookup_call_target(name, type_args, n, true, written);
}

LLVMValueRef LLVMCodegen::find_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned n,
                                           bool written) {
  return lookup_call_target(name, type_args, n, false, written);
}

// What a name in a call means, the one rule for every call:
// - a name the program wrote is the program's function of that name (its
//   instance for type arguments) wherever the program defines one, before
//   any runtime function, built-in or host function of the spelling;
// - any other name, and a written one the program does not define, is the
//   runtime's function of that name (through the string-method and cell
//   aliases), else a function lowering generated for the program (derived
//   or trait code) of exactly that name, else an external declaration the
//   JIT or the linker supplies (or refuses).
// A program function is found by its own name alone, never by an added
// argument count, type suffix or shortened path: `step` called with one
// argument never reaches the program's `step_1`.
LLVMValueRef LLVMCodegen::lookup_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned n,
                                             bool declare_missing, bool written) {
  if (written) {
    if (LLVMValueRef own = program_target(name, type_args)) return own;
  }
  return runtime_call_target(name, type_args, n, declare_missing);
}

LLVMValueRef LLVMCodegen::runtime_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned n,
                                              bool declare_missing) {
  auto module_fn = [&](const std::string& key) { return runtime_function(key); };
  auto with_n = [&](LLVMValueRef f) { return f != nullptr && LLVMCountParams(f) == n ? f : nullptr; };
  const std::optional<std::string> alias = string_method_alias(name);
  const bool generic = !type_args.empty();
  auto mangle = [&](const std::string& text) { return mangle_function_name(text, type_args); };
  const bool path = name.find("::") != std::string::npos;

  if (generic) {
    if (auto f = module_fn(mangle(name))) return f;
    if (declare_missing) {
      std::fprintf(stderr, "CODEGEN_CALL: name=%s mangled=%s type_args=%s\n", name.c_str(), mangle(name).c_str(),
                   type_list_debug(type_args).c_str());
    }
    if (path) {
      if (auto f = module_fn(mangle(after_last_colons(name)))) return f;
      if (auto f = module_fn(mangle(replace_all(before_last_colons(name), "::", "__")))) return f;
    }
    if (alias) {
      if (auto f = module_fn(*alias)) return f;
      if (auto f = module_fn(name)) return f;
    }
  } else {
    if (path) {
      if (auto f = module_fn(replace_all(name, "::", "__"))) return f;
      if (auto f = with_n(module_fn(after_last_colons(name)))) return f;
    }
    if (alias) {
      if (auto f = module_fn(*alias)) return f;
    }
    if (auto f = with_n(module_fn(name))) return f;
  }
  // Result and option constructors are runtime cells; declaring "Ok" and
  // the like would only leave a call that nothing can supply.
  for (const auto& [ctor, target] : kCellConstructors) {
    if (name == ctor) {
      if (auto f = module_fn(std::string(target))) return f;
    }
  }
  // Code lowering generated for the program (a derived comparison, a
  // trait's method) by its exact name; a host function's name stays the
  // host function's.
  if (!names_host_function(name)) {
    if (LLVMValueRef own = program_target(name, type_args)) return own;
  }
  auto declare = [&](const std::string& fname) {
    // An existing function of that name is reused; the call reports an
    // arity clash instead of LLVM renaming a second declaration.
    if (auto f = module_fn(fname)) return f;
    if (!declare_missing) return static_cast<LLVMValueRef>(nullptr);
    return declare_external(fname, n, i64_type);
  };
  if (path) {
    const std::string r = replace_all(generic ? mangle(name) : name, "::", "__");
    if (auto f = module_fn(r)) return f;
    const std::string last = after_last_colons(name);
    if (auto f = with_n(module_fn(generic ? mangle(last) : last))) return f;
    if (auto f = with_n(module_fn(r))) return f;
    return declare(r);
  }
  return declare(generic ? mangle(name) : name);
}

LLVMTypeRef LLVMCodegen::type_to_llvm_type(const Type& type) {
  switch (type.tag()) {
    case TypeTag::I8: case TypeTag::U8: return LLVMInt8TypeInContext(context);
    case TypeTag::I16: case TypeTag::U16: return LLVMInt16TypeInContext(context);
    case TypeTag::I32: case TypeTag::U32: case TypeTag::Char: return LLVMInt32TypeInContext(context);
    case TypeTag::F32: return LLVMFloatTypeInContext(context);
    case TypeTag::F64: return f64_type;
    case TypeTag::I32x4: return LLVMVectorType(LLVMInt32TypeInContext(context), 4);
    case TypeTag::I64x2: return LLVMVectorType(i64_type, 2);
    case TypeTag::F32x4: return LLVMVectorType(LLVMFloatTypeInContext(context), 4);
    case TypeTag::V4I64: return v4i64_type;
    case TypeTag::Bool: return LLVMInt1TypeInContext(context);
    case TypeTag::Str: case TypeTag::Function: case TypeTag::AsyncFunction: case TypeTag::Identity: return ptr_type;
    case TypeTag::Ptr: type_to_llvm_type(*type.as<Type::Ptr>()->pointee); return ptr_type;
    case TypeTag::Ref: type_to_llvm_type(*type.as<Type::Ref>()->referent); return ptr_type;
    case TypeTag::Range: {
      LLVMTypeRef members[] = {i64_type, i64_type};
      return LLVMStructTypeInContext(context, members, 2, 0);
    }
    case TypeTag::Array: {
      const auto* a = type.as<Type::Array>();
      const auto* lit = std::get_if<middle::types::ArraySize::Literal>(&a->size.v);
      return LLVMArrayType2(type_to_llvm_type(*a->element), lit ? lit->count : 0);
    }
    case TypeTag::Slice: {
      LLVMTypeRef members[] = {ptr_type, i64_type};
      return LLVMStructTypeInContext(context, members, 2, 0);
    }
    case TypeTag::DynamicArray: {
      LLVMTypeRef members[] = {ptr_type, i64_type, i64_type};
      return LLVMStructTypeInContext(context, members, 3, 0);
    }
    case TypeTag::Tuple: {
      std::vector<LLVMTypeRef> members;
      for (const Type& t : type.as<Type::Tuple>()->elements) members.push_back(type_to_llvm_type(t));
      return LLVMStructTypeInContext(context, members.data(), static_cast<unsigned>(members.size()), 0);
    }
    case TypeTag::TraitObject: {
      LLVMTypeRef members[] = {ptr_type, ptr_type};
      return LLVMStructTypeInContext(context, members, 2, 0);
    }
    case TypeTag::Vector: {
      const auto* v = type.as<Type::Vector>();
      const auto* lit = std::get_if<middle::types::ArraySize::Literal>(&v->lanes.v);
      const unsigned lanes = lit ? static_cast<unsigned>(lit->count) : 4;
      LLVMTypeRef element = type_to_llvm_type(*v->element);
      const LLVMTypeKind k = LLVMGetTypeKind(element);
      const bool scalar = k == LLVMIntegerTypeKind || k == LLVMFloatTypeKind || k == LLVMDoubleTypeKind;
      return LLVMVectorType(scalar ? element : i64_type, lanes);
    }
    case TypeTag::Named: {
      const auto* named = type.as<Type::Named>();
      if (auto it = struct_types.find(named->name); it != struct_types.end()) return it->second;
      std::string key = named->name + "_inst";
      for (const Type& arg : named->args) key += "_" + arg.mangled_name();
      if (auto it = struct_types.find(key); it != struct_types.end()) return it->second;
      return i64_type;
    }
    default: return i64_type;
  }
}

}  // namespace kivo::backend::codegen
