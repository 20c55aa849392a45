// Call statements: operators and built-ins expand inline by exact name and
// argument count; everything else is a real call of a declared or on-demand
// function, with the pointer conversions that option and result cells need.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

namespace {

using middle::types::TypeTag;

int64_t element_size(const std::vector<Type>& type_args) {
  if (type_args.empty()) return 8;
  switch (type_args[0].tag()) {
    case TypeTag::I8: case TypeTag::U8: case TypeTag::Bool: return 1;
    case TypeTag::I16: case TypeTag::U16: return 2;
    case TypeTag::I32: case TypeTag::U32: case TypeTag::F32: return 4;
    default: return 8;
  }
}

int64_t type_size(const std::vector<Type>& type_args) {
  if (type_args.empty()) return 8;
  switch (type_args[0].tag()) {
    case TypeTag::I8: case TypeTag::U8: return 1;
    case TypeTag::I16: case TypeTag::U16: return 2;
    case TypeTag::I32: case TypeTag::U32: case TypeTag::F32: case TypeTag::Char: return 4;
    default: return 8;
  }
}

bool takes_cell(std::string_view base) {
  return base == "option_free" || base == "option_is_some" || base == "option_get_data" ||
         base == "host_result_free" || base == "host_result_is_ok" || base == "host_result_get_data";
}

bool returns_cell(std::string_view base) {
  return base == "option_make_some" || base == "option_make_none" || base == "host_result_make_ok" ||
         base == "host_result_make_err";
}

// The memory built-ins a program reaches by name, with their argument
// counts; lowering reaches these and a few more by its own calls.
struct SourceBuiltin {
  std::string_view name;
  size_t arity;
};
constexpr SourceBuiltin kSourceMemoryBuiltins[] = {
    {"read", 1},    {"write", 2},   {"swap", 2},     {"replace", 2},  {"copy", 3},     {"copy_nonoverlapping", 3},
    {"is_null", 1}, {"null", 0},    {"null_mut", 0}, {"size_of", 0},  {"align_of", 0},
};

// The built-in a call expands to: lowering's own calls by their names, a
// written one (which names no function of the program) only when it names
// a built-in of the source, else none (""). Another argument count is
// refused: the call would otherwise reach the C library's function of the
// name (read(2), write(2)).
std::string_view memory_builtin_name(LLVMCodegen& cg, const MirStmt::Call& c) {
  if (!c.written) return c.callee;
  for (const SourceBuiltin& builtin : kSourceMemoryBuiltins) {
    if (builtin.name != c.callee) continue;
    if (c.args.size() != builtin.arity) cg.compile_error(wrong_arity_message(builtin.name, builtin.arity, c.args.size()));
    return builtin.name;
  }
  return {};
}

// A growable vector's length, read where the call stands: the word before
// its first element, or 0 for no vector (the address of a constant zero is
// read instead). A loop's bound checks then call nothing, and the read can
// leave the loop when nothing in it writes memory.
LLVMValueRef gen_vector_length(LLVMCodegen& cg, LLVMValueRef vector) {
  LLVMBuilderRef b = cg.builder();
  constexpr const char* kNoVector = "kivo.no_vector_length";
  LLVMValueRef zero = LLVMGetNamedGlobal(cg.module(), kNoVector);
  if (zero == nullptr) {
    zero = LLVMAddGlobal(cg.module(), cg.i64_type, kNoVector);
    LLVMSetLinkage(zero, LLVMPrivateLinkage);
    LLVMSetGlobalConstant(zero, 1);
    LLVMSetUnnamedAddress(zero, LLVMGlobalUnnamedAddr);
    LLVMSetInitializer(zero, cg.i64(0));
  }
  LLVMValueRef none = LLVMBuildICmp(b, LLVMIntEQ, vector, cg.i64(0), "no_vector");
  LLVMValueRef header = cg.to_ptr(LLVMBuildSub(b, vector, cg.i64(8), "length_at"), "length_ptr");
  LLVMValueRef at = LLVMBuildSelect(b, none, zero, header, "length_from");
  return LLVMBuildLoad2(b, cg.i64_type, at, "vector_length");
}

// Memory built-ins by exact arity; returns false when the call is not one.
bool gen_memory_builtin(LLVMCodegen& cg, const MirStmt::Call& c, const std::vector<LLVMValueRef>& v) {
  LLVMBuilderRef b = cg.builder();
  const std::string_view name = memory_builtin_name(cg, c);
  const size_t n = v.size();
  auto i64_load = [&](LLVMValueRef p, const char* nm) { return LLVMBuildLoad2(b, cg.i64_type, p, nm); };
  LLVMValueRef result = nullptr;
  if ((name == "array_get" || name == "stack_array_get") && n == 2) {
    LLVMValueRef base = cg.to_ptr(v[0], "array_ptr");
    LLVMValueRef index = v[1];
    result = i64_load(LLVMBuildGEP2(b, cg.i64_type, base, &index, 1, "elem_ptr"), "array_elem");
  } else if (name == "kivo_vec_len" && n == 1 && cg.functions.count(std::string(name)) == 0) {
    result = gen_vector_length(cg, v[0]);
  } else if (name == "swap" && n == 2) {
    LLVMValueRef p = cg.to_ptr(v[0], "a_ptr");
    LLVMValueRef q = cg.to_ptr(v[1], "b_ptr");
    LLVMValueRef temp = i64_load(p, "temp");
    LLVMValueRef other = i64_load(q, "b_val");
    LLVMBuildStore(b, other, p);
    LLVMBuildStore(b, temp, q);
    result = cg.i64(0);
  } else if (name == "read" && n == 1) {
    result = i64_load(cg.to_ptr(v[0], "rd_ptr"), "rd_val");
  } else if (name == "write" && n == 2) {
    LLVMBuildStore(b, v[1], cg.to_ptr(v[0], "wr_ptr"));
    result = cg.i64(0);
  } else if (name == "replace" && n == 2) {
    LLVMValueRef p = cg.to_ptr(v[0], "rpl_ptr");
    result = i64_load(p, "old");
    LLVMBuildStore(b, v[1], p);
  } else if (name == "offset" && n == 2) {
    LLVMValueRef bytes = LLVMBuildMul(b, v[1], cg.i64(element_size(c.type_args)), "byte_off");
    result = LLVMBuildAdd(b, v[0], bytes, "off_ptr");
  } else if ((name == "copy" || name == "copy_nonoverlapping") && n == 3) {
    LLVMValueRef dst = cg.to_ptr(v[0], "cp_dst");
    LLVMValueRef src = cg.to_ptr(v[1], "cp_src");
    LLVMValueRef size = LLVMBuildMul(b, v[2], cg.i64(element_size(c.type_args)), "copysz");
    LLVMBuildMemCpy(b, dst, 8, src, 8, size);
    result = cg.i64(0);
  } else if (name == "is_null" && n == 1) {
    result = LLVMBuildZExt(b, LLVMBuildICmp(b, LLVMIntEQ, v[0], cg.i64(0), "is_null"), cg.i64_type, "is_null_ext");
  } else if ((name == "null" || name == "null_mut") && n == 0) {
    result = cg.i64(0);
  } else if ((name == "size_of" || name == "align_of") && n == 0) {
    result = cg.i64(type_size(c.type_args));
  } else {
    return false;
  }
  cg.store_local(c.dest, result);
  return true;
}

// memory[base + 32 * index] as four i64 lanes: store, or and-not with a mask.
bool gen_vector_builtin(LLVMCodegen& cg, const MirStmt::Call& c, const std::vector<LLVMValueRef>& v) {
  const bool store = c.callee == "__builtin_v4i64_store";
  if (c.written || (!store && c.callee != "__builtin_v4i64_andnot") || v.size() != 6) return false;
  LLVMBuilderRef b = cg.builder();
  LLVMValueRef off = LLVMBuildMul(b, v[1], cg.i64(32), "off");
  LLVMValueRef base = cg.to_ptr(v[0], "base");
  LLVMValueRef vptr = LLVMBuildGEP2(b, LLVMInt8TypeInContext(cg.context), base, &off, 1, "vptr");
  auto build = [&](const std::array<LLVMValueRef, 4>& lanes, const char* prefix) {
    LLVMValueRef vec = LLVMGetUndef(cg.v4i64_type);
    for (unsigned i = 0; i < 4; ++i) {
      vec = LLVMBuildInsertElement(b, vec, lanes[i], LLVMConstInt(LLVMInt32TypeInContext(cg.context), i, 0),
                                   fmt::format("{}{}", prefix, i).c_str());
    }
    return vec;
  };
  if (store) {
    LLVMBuildStore(b, build({v[2], v[3], v[4], v[5]}, "v"), vptr);
  } else {
    LLVMValueRef loaded = LLVMBuildLoad2(b, cg.v4i64_type, vptr, "load");
    LLVMValueRef mask = build({v[2], v[3], v[4], v[5]}, "m");
    LLVMValueRef ones = build({cg.i64(-1), cg.i64(-1), cg.i64(-1), cg.i64(-1)}, "o");
    LLVMValueRef inverted = LLVMBuildXor(b, mask, ones, "not");
    LLVMBuildStore(b, LLVMBuildAnd(b, loaded, inverted, "res"), vptr);
  }
  cg.store_local(c.dest, cg.i64(0));
  return true;
}

// A call of a function returning a struct gives it storage: a frame slot
// when the result stays in this function (one per call site, in "entry", so
// a loop reuses it), else a heap block that lives on wherever the result
// goes.
LLVMValueRef call_for_struct(LLVMCodegen& cg, const StructResultFunction& result, uint32_t dest,
                             std::vector<LLVMValueRef> args) {
  LLVMValueRef storage;
  if (cg.struct_facts.frame_results.count(dest) != 0) {
    auto [it, fresh] = cg.result_slots.try_emplace(dest, nullptr);
    if (fresh) it->second = cg.entry_alloca(LLVMArrayType2(cg.i64_type, result.fields), "result_slot");
    storage = LLVMBuildPtrToInt(cg.builder(), it->second, cg.i64_type, "result_addr");
  } else {
    storage = cg.call(LLVMGetNamedFunction(cg.module(), "runtime_malloc"), {cg.i64(8 * int64_t{result.fields})},
                      "result_heap");
  }
  args.push_back(storage);
  cg.call(result.into, std::move(args), "");
  return storage;
}

}  // namespace

void LLVMCodegen::gen_call(const MirStmt::Call& c, const Mir& mir) {
  // A name the program wrote and defines is its own function, whatever
  // operator, built-in or runtime function shares the spelling.
  if (LLVMValueRef own = c.written ? program_target(c.callee, c.type_args) : nullptr) {
    gen_function_call(own, c, mir);
    return;
  }
  LLVMBuilderRef b = builder();
  const std::string& name = c.callee;
  const size_t n = c.args.size();
  auto value = [&](size_t i) { return to_i64(gen_expr_safe(c.args[i], mir), "to_i64"); };

  if (name == "call_i64" && n >= 2) {
    store_local(c.dest, value(1));
    return;
  }
  if (n == 1 && (name == "-" || name == "unary_minus")) {
    store_local(c.dest, LLVMBuildSub(b, i64(0), value(0), "neg"));
    return;
  }
  if (n == 1 && name == "!") {
    store_local(c.dest, LLVMBuildXor(b, value(0), i64(-1), "bitnot"));
    return;
  }
  if (n == 2) {
    if (is_binary_operator(name)) {
      LLVMValueRef a = value(0);
      LLVMValueRef r = value(1);
      store_local(c.dest, gen_operator(name, a, r, operand_signedness(mir, name, c.args[0], c.args[1])));
      return;
    }
    if (name == "!" || name == "not" || name == "not_i64") {
      LLVMValueRef fn = get_or_declare_function(name, c.type_args, 2, c.written);
      LLVMValueRef a = value(0);
      LLVMValueRef r = value(1);
      LLVMValueRef result = call(fn, {a, r}, "call");
      if (LLVMGetTypeKind(LLVMTypeOf(result)) == LLVMVoidTypeKind) {
        compile_error(fmt::format("function {} has no result", name));
        return;
      }
      store_local(c.dest, result);
      return;
    }
  }
  if (name == middle::mir::mir::kClosureCall && n >= 1) {
    // The block's first cell is the code, which takes the block first.
    LLVMValueRef closure = value(0);
    LLVMValueRef code = LLVMBuildLoad2(b, i64_type, LLVMBuildIntToPtr(b, closure, ptr_type, "closure"), "code");
    std::vector<LLVMValueRef> args{closure};
    for (size_t k = 1; k < n; ++k) args.push_back(value(k));
    std::vector<LLVMTypeRef> params(n, i64_type);
    LLVMTypeRef type = LLVMFunctionType(i64_type, params.data(), static_cast<unsigned>(n), 0);
    LLVMValueRef result = LLVMBuildCall2(b, type, LLVMBuildIntToPtr(b, code, ptr_type, "code_p"), args.data(),
                                         static_cast<unsigned>(n), "closure_result");
    store_local(c.dest, result);
    return;
  }
  if (name == "__function_address" && n == 2) {
    const MirExpr* text = mir.exprs.get(c.args[0]);
    const MirExpr* arity = mir.exprs.get(c.args[1]);
    if (text == nullptr || !text->is<MirExpr::StringLit>() || arity == nullptr || !arity->is<MirExpr::Lit>()) {
      internal_error("a function address without the function's name and arity");
    }
    // The name is one the program wrote (or its closure's code).
    const auto params = static_cast<unsigned>(arity->as<MirExpr::Lit>()->value);
    LLVMValueRef fn = get_or_declare_function(text->as<MirExpr::StringLit>()->text, {}, params, true);
    store_local(c.dest, LLVMBuildPtrToInt(b, fn, i64_type, "fn_addr"));
    function_addresses[c.dest] = params;
    return;
  }
  // The checker's built-in `print` has no host function of that name: it
  // prints like `println` without the newline.
  if (name == "print" && n == 1 && is_float_value(mir, c.args[0])) {
    call(get_function("print_f64", 1), {LLVMBuildBitCast(b, value(0), f64_type, "float")}, "");
    store_local(c.dest, i64(0));
    return;
  }
  if (name == "print" && n == 1) {
    call(get_function(prints_as_text(mir, c.args[0]) ? "print_str" : "print_i64", 1), {value(0)}, "");
    store_local(c.dest, i64(0));
    return;
  }
  if (is_simd_operation(name)) {
    handle_simd_operation(c, mir);
    return;
  }
  std::vector<LLVMValueRef> args;
  for (size_t i = 0; i < n; ++i) args.push_back(value(i));
  if (gen_memory_builtin(*this, c, args)) return;
  if (gen_vector_builtin(*this, c, args)) return;
  LLVMValueRef fn = name == "__builtin_ctpop" ? intrinsic("llvm.ctpop", {i64_type})
                                              : get_or_declare_function(name, c.type_args, static_cast<unsigned>(n), c.written);
  gen_function_call(fn, c, std::move(args), mir);
}

void LLVMCodegen::gen_function_call(LLVMValueRef fn, const MirStmt::Call& c, const Mir& mir) {
  std::vector<LLVMValueRef> args;
  for (uint32_t arg : c.args) args.push_back(to_i64(gen_expr_safe(arg, mir), "to_i64"));
  gen_function_call(fn, c, std::move(args), mir);
}

void LLVMCodegen::gen_function_call(LLVMValueRef fn, const MirStmt::Call& c, std::vector<LLVMValueRef> args,
                                    const Mir& mir) {
  const size_t n = args.size();
  const bool own = is_program_function(fn);
  // A call with the wrong number of arguments goes the ordinary way, which
  // reports it against the function's own name.
  if (auto result = struct_results.find(fn); result != struct_results.end() && LLVMCountParams(fn) == n) {
    store_local(c.dest, call_for_struct(*this, result->second, c.dest, std::move(args)));
    return;
  }
  if (!own && takes_cell(c.callee) && !args.empty()) args[0] = to_ptr(args[0], "inttoptr");
  if (!check_host_call(*this, fn, c, mir, args)) {
    store_local(c.dest, i64(0));
    return;
  }
  LLVMValueRef result = call(fn, std::move(args), "");
  if (LLVMGetTypeKind(LLVMTypeOf(result)) == LLVMVoidTypeKind) return;
  if (!own && returns_cell(c.callee) && LLVMGetTypeKind(LLVMTypeOf(result)) == LLVMPointerTypeKind) {
    result = LLVMBuildPtrToInt(builder(), result, i64_type, "ptrtoint");
  }
  store_local(c.dest, result);
}

}  // namespace kivo::backend::codegen
