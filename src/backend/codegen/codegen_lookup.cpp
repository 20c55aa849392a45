// Function lookup and naming: a callee text as the source wrote it (plain
// name, path, operator, string method, generic function) becomes the LLVM
// function the call targets; unknown names are declared with the call's real
// argument count so the JIT or the linker can supply them.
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

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

uint32_t digits_value(std::string_view digits) {
  uint64_t v = 0;
  for (char c : digits) {
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  return static_cast<uint32_t>(v);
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

LLVMValueRef LLVMCodegen::get_function(const std::string& name, unsigned arg_count) {
  auto table = [&](const std::string& key) -> LLVMValueRef {
    auto it = functions.find(key);
    return it == functions.end() ? nullptr : it->second;
  };
  auto module_fn = [&](const std::string& key) { return lookup_module(key); };
  if (auto f = table(name)) return f;
  if (name.find("::") != std::string::npos) {
    if (auto f = table(replace_all(name, "::", "__"))) return f;
    if (auto f = table(after_last_colons(name))) return f;
  } else if (auto f = table("std::" + name)) {
    return f;
  }
  if (auto f = table(name.find('_') != std::string::npos ? name : name + "_i64")) return f;
  if (auto f = module_fn(name)) return f;
  for (int i = 0; i <= 10; ++i) {
    const std::string candidate = fmt::format("{}_{}", name, i);
    if (auto f = module_fn(candidate)) return f;
    if (auto f = table(candidate)) return f;
  }
  if (size_t us = name.rfind('_'); us != std::string::npos && us + 1 < name.size() && all_digits(name.substr(us + 1))) {
    const uint32_t k = digits_value(name.substr(us + 1));
    const std::string prefix = name.substr(0, us);
    if (auto f = table(prefix); f && LLVMCountParams(f) == k) return f;
    if (auto f = module_fn(prefix); f && LLVMCountParams(f) == k) return f;
  }
  struct Alias {
    std::string_view name;
    std::string_view target;
    bool in_table;
  };
  static constexpr Alias kAliases[] = {
      {"<", "<", false},          {"lt", "<", false},          {"lt_i64", "<", false},
      {">", ">", false},          {"gt", ">", false},          {"gt_i64", ">", false},
      {"==", "==", false},        {"eq", "==", false},         {"eq_i64", "==", false},
      {"!=", "!=", false},        {"ne", "!=", false},         {"ne_i64", "!=", false},
      {"<=", "<=", false},        {"le", "<=", false},         {"le_i64", "<=", false},
      {">=", ">=", false},        {"ge", ">=", false},         {"ge_i64", ">=", false},
      {"add", "add_i64", true},   {"add_i64", "add", true},    {"println", "println_i64", false},
      {"call_i64", "call_i64", false},
      {"Ok", "host_result_make_ok", false},     {"Result::Ok", "host_result_make_ok", false},
      {"Err", "host_result_make_err", false},   {"Result::Err", "host_result_make_err", false},
      {"Option::Some", "option_make_some", false}, {"Option::None", "option_make_none", false},
  };
  for (const Alias& alias : kAliases) {
    if (alias.name != name) continue;
    const std::string target(alias.target);
    if (auto f = alias.in_table ? table(target) : module_fn(target)) return f;
  }
  auto declare_fixed = [&](const char* fname, unsigned params) {
    std::vector<LLVMTypeRef> types(params, i64_type);
    LLVMValueRef f = LLVMAddFunction(module_, fname, LLVMFunctionType(i64_type, types.data(), params, 0));
    LLVMSetLinkage(f, LLVMExternalLinkage);
    return f;
  };
  if (name == "Vector::splat") {
    if (auto f = module_fn("vector_splat")) return f;
    if (auto f = module_fn("vector_splat_dummy")) return f;
    return declare_fixed("vector_splat_dummy", 1);
  }
  if (name == "Vector::new") {
    if (auto f = module_fn("vector_make_u64x8")) return f;
    if (auto f = module_fn("vector_make_i32x4")) return f;
    if (auto f = module_fn("vector_make_dummy")) return f;
    return declare_fixed("vector_make_dummy", 0);
  }
  if (name.rfind("str_", 0) == 0) {
    if (auto f = module_fn("host_" + name)) return f;
  }
  if (auto f = module_fn(name)) return f;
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
  return f;
}

LLVMValueRef LLVMCodegen::get_or_declare_function(const std::string& name, const std::vector<Type>& type_args,
                                                  unsigned n) {
  return lookup_call_target(name, type_args, n, true);
}

LLVMValueRef LLVMCodegen::find_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned n) {
  return lookup_call_target(name, type_args, n, false);
}

LLVMValueRef LLVMCodegen::lookup_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned n,
                                             bool declare_missing) {
  auto table = [&](const std::string& key) -> LLVMValueRef {
    auto it = functions.find(key);
    return it == functions.end() ? nullptr : it->second;
  };
  auto module_fn = [&](const std::string& key) { return lookup_module(key); };
  auto with_n = [&](LLVMValueRef f) { return f != nullptr && LLVMCountParams(f) == n ? f : nullptr; };
  const std::optional<std::string> alias = string_method_alias(name);
  const bool generic = !type_args.empty();
  auto mangle = [&](const std::string& text) { return mangle_function_name(text, type_args); };
  // "foo_12" -> "foo"; "foo_" -> "foo"; otherwise nullopt.
  auto strip_digits = [](const std::string& text) -> std::optional<std::string> {
    size_t us = text.rfind('_');
    if (us == std::string::npos || !all_digits(std::string_view(text).substr(us + 1))) return std::nullopt;
    return text.substr(0, us);
  };

  if (generic) {
    if (auto f = module_fn(mangle(name))) return f;
    if (declare_missing) {
      std::fprintf(stderr, "CODEGEN_CALL: name=%s mangled=%s type_args=%s\n", name.c_str(), mangle(name).c_str(),
                   type_list_debug(type_args).c_str());
    }
    if (auto stripped = strip_digits(name)) {
      if (auto f = module_fn(mangle(*stripped))) return f;
    }
    if (name.find("::") != std::string::npos) {
      const std::string last = after_last_colons(name);
      if (auto f = module_fn(mangle(last))) return f;
      if (auto stripped = strip_digits(last)) {
        if (auto f = module_fn(mangle(*stripped))) return f;
      }
      const std::string head = replace_all(before_last_colons(name), "::", "__");
      if (auto f = module_fn(mangle(head))) return f;
      if (auto stripped = strip_digits(head)) {
        if (auto f = module_fn(mangle(*stripped))) return f;
      }
    }
    if (alias) {
      if (auto f = module_fn(*alias)) return f;
      if (auto f = module_fn(name)) return f;
    }
  } else {
    if (name.find("::") != std::string::npos) {
      const std::string r = replace_all(name, "::", "__");
      if (auto f = module_fn(r)) return f;
      if (auto f = table(r)) return f;
      const std::string s = after_last_colons(name);
      if (auto f = with_n(module_fn(s))) return f;
      if (auto f = module_fn(fmt::format("{}_{}", s, n))) return f;
    }
    if (alias) {
      if (auto f = module_fn(*alias)) return f;
      if (auto f = table(*alias)) return f;
    }
    if (auto f = with_n(module_fn(name))) return f;
    if (auto f = with_n(table(name))) return f;
    if (auto f = module_fn(fmt::format("{}_{}", name, n))) return f;
    if (auto f = table(fmt::format("{}_{}", name, n))) return f;
  }
  if (auto f = module_fn(fmt::format("{}_{}", name, n))) return f;
  if (auto f = table(fmt::format("{}_{}", name, n))) return f;
  std::string base = name;
  // Only an all-digit suffix is an argument count: "to_string_u64" names
  // the runtime function itself, not "to_string" with 64 arguments.
  if (size_t us = name.rfind('_'); us != std::string::npos) {
    const std::string digits = name.substr(us + 1);
    if (!digits.empty() && all_digits(digits)) {
      const uint32_t k = digits_value(digits);
      const std::string p = name.substr(0, us);
      if (auto f = module_fn(p); f && LLVMCountParams(f) == k) return f;
      if (auto f = table(p); f && LLVMCountParams(f) == k) return f;
      if (!p.empty()) base = p;
    }
  }
  // Result and option constructors are runtime cells; declaring "Ok" and
  // the like would only leave a call that nothing can supply.
  for (const auto& [ctor, target] : kCellConstructors) {
    if (name == ctor || base == ctor) {
      if (auto f = module_fn(std::string(target))) return f;
    }
  }
  auto declare = [&](const std::string& fname) {
    // An existing function of that name is reused; the call reports an
    // arity clash instead of LLVM renaming a second declaration.
    if (auto f = module_fn(fname)) return f;
    if (!declare_missing) return static_cast<LLVMValueRef>(nullptr);
    return declare_external(fname, n, i64_type);
  };
  if (base.find("::") != std::string::npos) {
    const std::string r = replace_all(generic ? mangle(base) : base, "::", "__");
    if (auto f = module_fn(r)) return f;
    const std::string last = after_last_colons(base);
    if (auto f = with_n(module_fn(generic ? mangle(last) : last))) return f;
    if (auto f = with_n(module_fn(r))) return f;
    return declare(r);
  }
  return declare(generic ? mangle(base) : base);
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
