// Expression lowering: one MIR expression becomes an LLVM value at the
// builder's position, normally an i64.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "backend/codegen/codegen.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::backend::codegen {

namespace {

using middle::types::TypeTag;

LLVMValueRef operand(LLVMCodegen& cg, uint32_t id, const Mir& mir) {
  const MirExpr* expr = mir.exprs.get(id);
  if (expr == nullptr) internal_error(fmt::format("MIR operand {} has no expression", id));
  return cg.to_i64(cg.gen_expr(*expr, mir, id), "to_i64");
}

LLVMValueRef gen_string(LLVMCodegen& cg, const std::string& text) {
  LLVMTypeRef i8 = LLVMInt8TypeInContext(cg.context);
  LLVMTypeRef type = LLVMArrayType2(i8, text.size() + 1);
  LLVMValueRef global = LLVMAddGlobal(cg.module(), type, "str_lit");
  LLVMSetLinkage(global, LLVMPrivateLinkage);
  LLVMSetGlobalConstant(global, 1);
  LLVMSetInitializer(global, LLVMConstStringInContext2(cg.context, text.data(), text.size(), 0));
  return LLVMBuildPtrToInt(cg.builder(), global, cg.i64_type, "str_ptr_i64");
}

bool is_float_type(const Type* type) {
  return type != nullptr && (type->tag() == TypeTag::F64 || type->tag() == TypeTag::F32);
}

// A float value is the bits of a double. To an integer type it converts by
// value, saturating at the type's bounds (NaN gives 0); an integer becomes a
// float by value.
LLVMValueRef gen_float_as(LLVMCodegen& cg, LLVMValueRef v, const Type& operand_type, const Type& target) {
  LLVMBuilderRef b = cg.builder();
  // An f32 is held as the double of its value: converting to it rounds once
  // to single precision (an integer straight to single, not by way of a
  // double), and widening it to f64 changes nothing.
  if (is_float_type(&target)) {
    const bool single = target.tag() == TypeTag::F32;
    LLVMTypeRef f32_type = LLVMFloatTypeInContext(cg.context);
    LLVMValueRef d;
    if (is_float_type(&operand_type)) {
      // f32 to f32 rounds too: a value typed f32 may still be a literal's
      // double (a function declared to give an f32 returning `1.0 / 3.0`).
      if (!single) return v;
      LLVMValueRef narrow = LLVMBuildFPTrunc(b, LLVMBuildBitCast(b, v, cg.f64_type, "f64_value"), f32_type, "to_f32");
      d = LLVMBuildFPExt(b, narrow, cg.f64_type, "f32_as_f64");
    } else {
      const bool from_unsigned = operand_signedness_of(operand_type) == Signedness::Unsigned;
      LLVMTypeRef to = single ? f32_type : cg.f64_type;
      d = from_unsigned ? LLVMBuildUIToFP(b, v, to, "int_to_float") : LLVMBuildSIToFP(b, v, to, "int_to_float");
      if (single) d = LLVMBuildFPExt(b, d, cg.f64_type, "f32_as_f64");
    }
    return LLVMBuildBitCast(b, d, cg.i64_type, "f64_bits");
  }
  unsigned bits = 64;
  bool is_signed = true;
  switch (target.tag()) {
    case TypeTag::I8: bits = 8; break;
    case TypeTag::U8: bits = 8; is_signed = false; break;
    case TypeTag::I16: bits = 16; break;
    case TypeTag::U16: bits = 16; is_signed = false; break;
    case TypeTag::I32: case TypeTag::Char: bits = 32; break;
    case TypeTag::U32: bits = 32; is_signed = false; break;
    case TypeTag::U64: case TypeTag::Usize: is_signed = false; break;
    default: break;
  }
  LLVMTypeRef narrow = LLVMIntTypeInContext(cg.context, bits);
  LLVMValueRef d = LLVMBuildBitCast(b, v, cg.f64_type, "f64_value");
  LLVMValueRef fn = cg.intrinsic(is_signed ? "llvm.fptosi.sat" : "llvm.fptoui.sat", {narrow, cg.f64_type});
  LLVMValueRef args[] = {d};
  LLVMValueRef r = LLVMBuildCall2(b, LLVMGlobalGetValueType(fn), fn, args, 1, "f64_to_int");
  if (bits == 64) return r;
  return is_signed ? LLVMBuildSExt(b, r, cg.i64_type, "cast_sext") : LLVMBuildZExt(b, r, cg.i64_type, "cast_zext");
}

// Narrowing keeps the low bits and widens back by the target's signedness
// (300 as u8 is 44, -1 as u8 is 255).
LLVMValueRef gen_as(LLVMCodegen& cg, const MirExpr::As& e, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  LLVMValueRef v = operand(cg, e.operand, mir);
  const Type* operand_type = mir.types.get(e.operand);
  if (is_float_type(operand_type) || is_float_type(&*e.target)) {
    return gen_float_as(cg, v, operand_type != nullptr ? *operand_type : Type{Type::I64{}}, *e.target);
  }
  unsigned bits = 0;
  bool is_signed = true;
  const char* name = "";
  switch (e.target->tag()) {
    case TypeTag::I8: bits = 8; name = "trunc_i8"; break;
    case TypeTag::U8: bits = 8; is_signed = false; name = "trunc_u8"; break;
    case TypeTag::I16: bits = 16; name = "trunc_i16"; break;
    case TypeTag::U16: bits = 16; is_signed = false; name = "trunc_u16"; break;
    case TypeTag::I32: bits = 32; name = "trunc_i32"; break;
    case TypeTag::U32: bits = 32; is_signed = false; name = "trunc_u32"; break;
    default: return v;
  }
  LLVMValueRef narrow = LLVMBuildTrunc(b, v, LLVMIntTypeInContext(cg.context, bits), name);
  return is_signed ? LLVMBuildSExt(b, narrow, cg.i64_type, "cast_sext") : LLVMBuildZExt(b, narrow, cg.i64_type, "cast_zext");
}

LLVMValueRef gen_binary(LLVMCodegen& cg, const MirExpr::BinaryOp& e, const Mir& mir) {
  LLVMValueRef l = operand(cg, e.left, mir);
  LLVMValueRef r = operand(cg, e.right, mir);
  if (!is_binary_operator(e.op)) internal_error(fmt::format("Unsupported binary operator in BinaryOp: {}", e.op));
  return cg.gen_operator(e.op, l, r, operand_signedness(mir, e.op, e.left, e.right));
}

}  // namespace

// Struct storage: a stack slot in "entry" for literals that stay in their
// function, a tracked heap block for those that can leave it.
static LLVMValueRef gen_struct(LLVMCodegen& cg, const MirExpr::Struct& e, const Mir& mir, uint32_t id) {
  LLVMBuilderRef b = cg.builder();
  const unsigned n = static_cast<unsigned>(e.fields.size());
  LLVMTypeRef type = cg.get_struct_type(fmt::format("{}_fields_{}", e.name, n), n);
  std::vector<LLVMValueRef> values;
  for (const auto& field : e.fields) values.push_back(operand(cg, field.second, mir));
  LLVMValueRef storage;
  if (cg.struct_facts.escaping.count(id)) {
    LLVMValueRef malloc = LLVMGetNamedFunction(cg.module(), "runtime_malloc");
    storage = cg.to_ptr(cg.call(malloc, {cg.i64(8 * static_cast<int64_t>(n))}, "struct_heap"), "struct_alloca");
  } else {
    auto [it, fresh] = cg.struct_slots.try_emplace(id, nullptr);
    if (fresh) it->second = cg.entry_alloca(type, "struct_alloca");
    storage = it->second;
  }
  const std::vector<unsigned> members = cg.struct_member_order(e.name, e.fields);
  for (unsigned j = 0; j < n; ++j) {
    LLVMBuildStore(b, values[j], LLVMBuildStructGEP2(b, type, storage, members[j], ""));
  }
  return LLVMBuildPtrToInt(b, storage, cg.i64_type, "ptr_to_int");
}

namespace {

bool is_zero_constant(LLVMValueRef v) {
  return LLVMIsAConstantInt(v) != nullptr && LLVMConstIntGetZExtValue(v) == 0;
}

// Whether evaluating `id` again gives the same value and makes nothing new:
// a repeat of such an element may be computed once. A struct or array
// literal gives each element its own block, so it is computed per element.
bool same_each_time(const Mir& mir, uint32_t id, int depth = 0) {
  constexpr int kDepthLimit = 32;
  const MirExpr* expr = mir.exprs.get(id);
  if (expr == nullptr || depth > kDepthLimit) return false;
  if (expr->is<MirExpr::Lit>() || expr->is<MirExpr::ConstEval>() || expr->is<MirExpr::StringLit>() ||
      expr->is<MirExpr::Var>() || expr->is<MirExpr::TimingOwned>() || expr->is<MirExpr::AddressOf>()) {
    return true;
  }
  if (!expr->is<MirExpr::BinaryOp>() && !expr->is<MirExpr::As>() && !expr->is<MirExpr::FieldAccess>() &&
      !expr->is<MirExpr::Deref>() && !expr->is<MirExpr::SemiringFold>()) {
    return false;
  }
  for (uint32_t operand : middle::mir::mir::expr_operands(*expr)) {
    if (!same_each_time(mir, operand, depth + 1)) return false;
  }
  return true;
}

// Fewer equal elements than this are stored one by one.
constexpr size_t kFillLoopMin = 8;
// Fewer constant elements than this are stored one by one.
constexpr size_t kConstantBlockMin = 16;

// A literal of at least this many elements, not all constant, stores them
// chunk by chunk (store_in_chunks).
constexpr size_t kChunkedMin = 1024;
constexpr size_t kChunk = 256;

// Whether `id` computes its value from slots and constants alone, reading
// no other memory: such an element may be computed after the literal's
// storage is cleared.
bool reads_no_memory(const Mir& mir, uint32_t id, int depth = 0) {
  constexpr int kDepthLimit = 32;
  const MirExpr* expr = mir.exprs.get(id);
  if (expr == nullptr || depth > kDepthLimit) return false;
  if (expr->is<MirExpr::Lit>() || expr->is<MirExpr::ConstEval>() || expr->is<MirExpr::Var>()) return true;
  if (!expr->is<MirExpr::BinaryOp>() && !expr->is<MirExpr::As>() && !expr->is<MirExpr::SemiringFold>()) return false;
  for (uint32_t operand : middle::mir::mir::expr_operands(*expr)) {
    if (!reads_no_memory(mir, operand, depth + 1)) return false;
  }
  return true;
}

bool is_constant_expr(const Mir& mir, uint32_t id) {
  const MirExpr* expr = mir.exprs.get(id);
  return expr != nullptr && (expr->is<MirExpr::Lit>() || expr->is<MirExpr::ConstEval>());
}

// Ends a loop whose `index` (a phi at the top of `head`) counts from 0 up
// to `count`: the step and the test where the builder is, then the builder
// at `done`. `before` is the block that entered the loop.
void close_counted_loop(LLVMCodegen& cg, LLVMValueRef index, LLVMBasicBlockRef before, LLVMBasicBlockRef head,
                        LLVMBasicBlockRef done, size_t count) {
  LLVMBuilderRef b = cg.builder();
  LLVMBasicBlockRef latch = LLVMGetInsertBlock(b);
  LLVMValueRef next = LLVMBuildAdd(b, index, cg.i64(1), "count_next");
  LLVMValueRef more = LLVMBuildICmp(b, LLVMIntULT, next, cg.i64(static_cast<int64_t>(count)), "count_more");
  LLVMBuildCondBr(b, more, head, done);
  LLVMValueRef incoming[] = {cg.i64(0), next};
  LLVMBasicBlockRef from[] = {before, latch};
  LLVMAddIncoming(index, incoming, from, 2);
  LLVMPositionBuilderAtEnd(b, done);
}

// Elements [0, count) stored kChunk at a time, each chunk a case of a
// switch in a loop over the chunks: a block of thousands of stores once
// took the instruction scheduler minutes, and a loop of this size is never
// unrolled back into one. `element(j)` gives element j's value, generated
// in its chunk's block.
template <typename Element>
void store_in_chunks(LLVMCodegen& cg, LLVMValueRef base, size_t count, Element element) {
  LLVMBuilderRef b = cg.builder();
  const size_t chunks = (count + kChunk - 1) / kChunk;
  LLVMBasicBlockRef before = LLVMGetInsertBlock(b);
  LLVMBasicBlockRef loop = cg.append_block("literal.chunk");
  LLVMBasicBlockRef next = cg.append_block("literal.next");
  LLVMBasicBlockRef done = cg.append_block("literal.done");
  LLVMBuildBr(b, loop);
  LLVMPositionBuilderAtEnd(b, loop);
  LLVMValueRef chunk = LLVMBuildPhi(b, cg.i64_type, "chunk");
  LLVMValueRef choose = LLVMBuildSwitch(b, chunk, next, static_cast<unsigned>(chunks));
  for (size_t c = 0; c < chunks; ++c) {
    LLVMBasicBlockRef stores = cg.append_block("literal.stores");
    LLVMAddCase(choose, cg.i64(static_cast<int64_t>(c)), stores);
    LLVMPositionBuilderAtEnd(b, stores);
    for (size_t j = c * kChunk; j < std::min(count, (c + 1) * kChunk); ++j) {
      LLVMValueRef v = element(j);
      if (is_zero_constant(v)) continue;
      LLVMValueRef index = cg.i64(static_cast<int64_t>(j));
      LLVMBuildStore(b, v, LLVMBuildGEP2(b, cg.i64_type, base, &index, 1, ""));
    }
    LLVMBuildBr(b, next);
  }
  LLVMPositionBuilderAtEnd(b, next);
  close_counted_loop(cg, chunk, before, loop, done, chunks);
}

// Stores `value` into the first `count` cells at `base` with one loop, which
// the optimiser turns into memset or vector stores where it can.
void fill_cells(LLVMCodegen& cg, LLVMValueRef base, LLVMValueRef value, size_t count) {
  LLVMBuilderRef b = cg.builder();
  LLVMBasicBlockRef before = LLVMGetInsertBlock(b);
  LLVMBasicBlockRef loop = cg.append_block("fill.loop");
  LLVMBasicBlockRef done = cg.append_block("fill.done");
  LLVMBuildBr(b, loop);
  LLVMPositionBuilderAtEnd(b, loop);
  LLVMValueRef index = LLVMBuildPhi(b, cg.i64_type, "fill_i");
  LLVMBuildStore(b, value, LLVMBuildGEP2(b, cg.i64_type, base, &index, 1, "fill_p"));
  close_counted_loop(cg, index, before, loop, done, count);
}

}  // namespace

namespace {

// Clears `count` cells at the address `block`, as a fresh block would be.
void clear_cells(LLVMCodegen& cg, LLVMValueRef block, uint64_t count) {
  LLVMValueRef memset = cg.intrinsic("llvm.memset", {cg.ptr_type, cg.i64_type});
  LLVMValueRef args[] = {cg.to_ptr(block, "clear_p"), LLVMConstInt(LLVMInt8TypeInContext(cg.context), 0, 0),
                         cg.i64(static_cast<int64_t>(count * 8)), LLVMConstInt(LLVMInt1TypeInContext(cg.context), 0, 0)};
  LLVMBuildCall2(cg.builder(), LLVMGlobalGetValueType(memset), memset, args, 4, "");
}

// The zeroed storage of one evaluation of the literal `id` of `size` cells.
LLVMValueRef array_storage(LLVMCodegen& cg, uint32_t id, uint64_t size) {
  LLVMBuilderRef b = cg.builder();
  if (cg.struct_facts.frame_arrays.count(id) != 0) {
    auto [it, fresh] = cg.struct_slots.try_emplace(id, nullptr);
    if (fresh) it->second = cg.entry_alloca(LLVMArrayType2(cg.i64_type, size), "array_slot");
    clear_cells(cg, it->second, size);
    return LLVMBuildPtrToInt(b, it->second, cg.i64_type, "array_addr");
  }
  LLVMValueRef malloc = LLVMGetNamedFunction(cg.module(), "runtime_malloc");
  auto held = cg.call_array_blocks.find(id);
  if (held == cg.call_array_blocks.end()) return cg.call(malloc, {cg.i64(static_cast<int64_t>(size * 8))}, "heap_array");
  // The call's block: made by the first evaluation, cleared by the others.
  LLVMValueRef current = LLVMBuildLoad2(b, cg.i64_type, held->second, "call_array");
  LLVMBasicBlockRef make = cg.append_block("call_array.make");
  LLVMBasicBlockRef reuse = cg.append_block("call_array.reuse");
  LLVMBasicBlockRef done = cg.append_block("call_array.done");
  LLVMBuildCondBr(b, LLVMBuildICmp(b, LLVMIntEQ, current, cg.i64(0), "call_array_none"), make, reuse);
  LLVMPositionBuilderAtEnd(b, make);
  LLVMValueRef made = cg.to_i64(cg.call(malloc, {cg.i64(static_cast<int64_t>(size * 8))}, "heap_array"), "to_i64");
  LLVMBuildStore(b, made, held->second);
  LLVMBasicBlockRef made_in = LLVMGetInsertBlock(b);
  LLVMBuildBr(b, done);
  LLVMPositionBuilderAtEnd(b, reuse);
  clear_cells(cg, current, size);
  LLVMBuildBr(b, done);
  LLVMPositionBuilderAtEnd(b, done);
  LLVMValueRef block = LLVMBuildPhi(b, cg.i64_type, "call_array_block");
  LLVMValueRef incoming[] = {made, current};
  LLVMBasicBlockRef from[] = {made_in, reuse};
  LLVMAddIncoming(block, incoming, from, 2);
  return block;
}

}  // namespace

// An array literal or repeat in a fresh block, which runtime_malloc hands out
// zeroed: zero elements need no store, and a repeat of one value (`[v; N]`,
// whose elements all name the same id) is computed once and filled by a loop
// instead of N stores. A long literal of other elements is stored in chunks.
//
// A literal whose address stays in its function uses storage every
// evaluation shares instead (StructFacts::frame_arrays, call_arrays),
// cleared each time as a fresh block would be. Its elements are computed
// before that storage is touched: they may read the value it still holds
// (`a = [a[1], a[0]]`).
static LLVMValueRef gen_stack_array(LLVMCodegen& cg, const MirExpr::StackArray& e, const Mir& mir, uint32_t id) {
  LLVMBuilderRef b = cg.builder();
  const size_t count = std::min<size_t>(e.elements.size(), e.size);
  const auto first = e.elements.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(count);
  const bool repeat = count >= kFillLoopMin &&
                      std::all_of(first, last, [&](uint32_t element) { return element == e.elements[0]; }) &&
                      same_each_time(mir, e.elements[0]);
  // A long literal of computed elements that read no memory computes each
  // in its chunk; others are computed before the storage is touched.
  const bool late = !repeat && count >= kChunkedMin &&
                    !std::all_of(first, last, [&](uint32_t element) { return is_constant_expr(mir, element); }) &&
                    std::all_of(first, last, [&](uint32_t element) { return reads_no_memory(mir, element); });
  std::vector<LLVMValueRef> values;
  values.reserve(repeat ? 1 : late ? 0 : count);
  bool all_constant = !late;
  for (size_t j = 0; j < (repeat ? 1 : late ? 0 : count); ++j) {
    values.push_back(operand(cg, e.elements[j], mir));
    all_constant = all_constant && LLVMIsAConstantInt(values.back()) != nullptr &&
                   LLVMTypeOf(values.back()) == cg.i64_type;
  }
  LLVMValueRef block = e.size > 0 ? array_storage(cg, id, e.size)
                                  : cg.call(LLVMGetNamedFunction(cg.module(), "runtime_malloc"), {cg.i64(0)}, "heap_array");
  if (count == 0) return block;
  LLVMValueRef base = LLVMBuildIntToPtr(b, block, cg.ptr_type, "heap_p");
  if (late) {
    store_in_chunks(cg, base, count, [&](size_t j) { return cg.to_i64(operand(cg, e.elements[j], mir), "to_i64"); });
    return block;
  }
  if (repeat) {
    if (!is_zero_constant(values[0])) fill_cells(cg, base, values[0], count);
    return block;
  }
  // A literal of constants is one constant block copied in: one store per
  // element would give the optimiser a straight run as long as the literal.
  if (all_constant && count >= kConstantBlockMin) {
    LLVMTypeRef cells = LLVMArrayType2(cg.i64_type, count);
    LLVMValueRef image = LLVMAddGlobal(cg.module(), cells, "array_literal");
    LLVMSetInitializer(image, LLVMConstArray2(cg.i64_type, values.data(), count));
    LLVMSetGlobalConstant(image, 1);
    LLVMSetLinkage(image, LLVMPrivateLinkage);
    LLVMSetUnnamedAddress(image, LLVMGlobalUnnamedAddr);
    LLVMBuildMemCpy(b, base, 8, image, 8, cg.i64(static_cast<int64_t>(count * 8)));
    return block;
  }
  if (count >= kChunkedMin) {
    store_in_chunks(cg, base, count, [&](size_t j) { return values[j]; });
    return block;
  }
  for (size_t j = 0; j < count; ++j) {
    LLVMValueRef v = values[j];
    if (is_zero_constant(v)) continue;
    LLVMValueRef index = cg.i64(static_cast<int64_t>(j));
    LLVMBuildStore(b, v, LLVMBuildGEP2(b, cg.i64_type, base, &index, 1, ""));
  }
  return block;
}

LLVMValueRef LLVMCodegen::field_address(const MirExpr::FieldAccess& e, const Mir& mir) {
  LLVMCodegen& cg = *this;
  LLVMBuilderRef b = cg.builder();
  LLVMValueRef object = cg.gen_expr_safe(e.base, mir);
  const LLVMTypeKind kind = LLVMGetTypeKind(LLVMTypeOf(object));
  if (kind != LLVMIntegerTypeKind && kind != LLVMPointerTypeKind) return nullptr;
  LLVMValueRef ptr = kind == LLVMPointerTypeKind ? object : LLVMBuildIntToPtr(b, object, cg.ptr_type, "int_to_ptr");

  // Which struct: the recorded type when it names a known struct, then the
  // literal the value comes from, then the first list holding the field.
  std::optional<std::string> name;
  size_t n = 2;
  const std::vector<std::string>* fields = nullptr;
  if (const Type* type = mir.types.get(e.base); type != nullptr) {
    if (auto named = type->as<Type::Named>()) {
      const std::string prefix = fmt::format("struct_{}_", named->name);
      for (const auto& [key, list] : cg.struct_fields) {
        if (key.rfind(prefix, 0) == 0 && key.find('_', prefix.size()) == std::string::npos) {
          name = named->name;
          n = list.size();
          fields = &list;
          break;
        }
      }
    }
  }
  if (!name) {
    if (auto origin = trace_struct(mir, cg.struct_facts, e.base)) {
      name = origin->name;
      n = origin->field_count;
      fields = cg.struct_fields.find(fmt::format("struct_{}_{}", origin->name, origin->field_count));
    }
  }
  uint32_t index = 0;
  if (name) {
    if (fields != nullptr) {
      auto it = std::find(fields->begin(), fields->end(), e.field);
      if (it != fields->end()) {
        index = static_cast<uint32_t>(it - fields->begin());
      } else if (auto number = read_field_number(e.field); number && *number < n) {
        index = *number;
      } else {
        // Reading member 0 for a field the struct lacks would be a silent
        // wrong value.
        cg.compile_error(fmt::format("no field {} in struct {}", e.field, *name));
        return nullptr;
      }
    }
  } else {
    // Unknown struct: take the shape of the first recorded list that has the
    // field, so the load stays inside the object.
    bool listed = false;
    for (const auto& [key, list] : cg.struct_fields) {
      auto it = std::find(list.begin(), list.end(), e.field);
      if (it != list.end()) {
        n = list.size();
        listed = true;
        break;
      }
    }
    if (!listed && !read_field_number(e.field)) {
      cg.compile_error(fmt::format("Undefined field: `.{}` is a field of no struct this value can be", e.field));
      return nullptr;
    }
    index = cg.resolve_struct_field_index(e.field);
  }
  if (index >= n) index = read_field_number(e.field).value_or(0);
  if (index >= n) {
    cg.compile_error(fmt::format("no field {} in a struct of {} fields", e.field, n));
    return nullptr;
  }
  const std::string key = name ? fmt::format("{}_fields_{}", *name, n) : fmt::format("struct_fields_{}", n);
  LLVMTypeRef type = cg.get_struct_type(key, static_cast<unsigned>(n));
  // Only the member is touched: loading the whole struct could read past an
  // object whose shape was guessed from another struct's field list.
  return LLVMBuildStructGEP2(b, type, ptr, index, "field_ptr");
}

static LLVMValueRef gen_field_access(LLVMCodegen& cg, const MirExpr::FieldAccess& e, const Mir& mir) {
  LLVMValueRef member = cg.field_address(e, mir);
  if (member == nullptr) return cg.i64(0);
  return LLVMBuildLoad2(cg.builder(), cg.i64_type, member, "load_struct");
}

LLVMValueRef LLVMCodegen::gen_expr(const MirExpr& expr, const Mir& mir, uint32_t id) {
  // Operands are generated by recursion, so a long chain of casts or field
  // accesses continues on a fresh stack instead of overflowing this one.
  if (support::stack_is_low()) [[unlikely]]
    return support::with_stack_headroom([&] { return gen_expr(expr, mir, id); });
  LLVMBuilderRef b = builder();
  if (auto e = expr.as<MirExpr::Var>()) return load_local(e->id);
  if (auto e = expr.as<MirExpr::Lit>()) return i64(e->value);
  if (auto e = expr.as<MirExpr::ConstEval>()) return i64(e->value);
  if (auto e = expr.as<MirExpr::StringLit>()) return gen_string(*this, e->text);
  if (auto e = expr.as<MirExpr::FString>()) {
    if (e->parts.empty()) return i64(0);
    LLVMValueRef acc = operand(*this, e->parts[0], mir);
    LLVMValueRef concat = LLVMGetNamedFunction(module(), "host_str_concat");
    if (concat == nullptr) internal_error("host_str_concat is not declared");
    for (size_t i = 1; i < e->parts.size(); ++i) acc = call(concat, {acc, operand(*this, e->parts[i], mir)}, "fconcat");
    return acc;
  }
  if (auto e = expr.as<MirExpr::TimingOwned>()) {
    return LLVMBuildLoad2(b, i64_type, local_slot(e->id), "timing_load");
  }
  if (auto e = expr.as<MirExpr::Struct>()) return gen_struct(*this, *e, mir, id);
  if (auto e = expr.as<MirExpr::FieldAccess>()) return gen_field_access(*this, *e, mir);
  if (auto e = expr.as<MirExpr::Syscall>()) {
    std::vector<LLVMValueRef> values{operand(*this, e->number, mir)};
    for (size_t i = 0; i < e->args.size() && i < 6; ++i) values.push_back(operand(*this, e->args[i], mir));
    while (values.size() < 7) values.push_back(i64(0));
    LLVMValueRef fn = LLVMGetNamedFunction(module(), "ombrel_syscall");
    if (fn == nullptr) {
      std::vector<LLVMTypeRef> params(7, i64_type);
      fn = LLVMAddFunction(module(), "ombrel_syscall", LLVMFunctionType(i64_type, params.data(), 7, 0));
      LLVMSetLinkage(fn, LLVMExternalLinkage);
    }
    return call(fn, std::move(values), "syscall");
  }
  if (auto e = expr.as<MirExpr::As>()) return gen_as(*this, *e, mir);
  if (auto e = expr.as<MirExpr::Range>()) return operand(*this, e->start, mir);
  if (auto e = expr.as<MirExpr::Deref>()) {
    LLVMValueRef p = to_ptr(gen_expr_safe(e->ptr, mir), "deref_ptr");
    const unsigned width = (e->width >= 1 && e->width <= 8) ? e->width : 8;
    LLVMValueRef v = LLVMBuildLoad2(b, LLVMIntTypeInContext(context, width * 8), p, "deref_val");
    return width == 8 ? v : LLVMBuildZExt(b, v, i64_type, "deref_ext");
  }
  if (auto e = expr.as<MirExpr::AddressOf>()) {
    if (const MirExpr* target = mir.exprs.get(e->id)) {
      if (auto access = target->as<MirExpr::FieldAccess>()) {
        LLVMValueRef member = field_address(*access, mir);
        return member == nullptr ? i64(0) : LLVMBuildPtrToInt(b, member, i64_type, "field_addr");
      }
    }
    return LLVMBuildPtrToInt(b, local_slot(e->id), i64_type, "slot_addr");
  }
  if (auto e = expr.as<MirExpr::BinaryOp>()) return gen_binary(*this, *e, mir);
  if (auto e = expr.as<MirExpr::StackArray>()) return gen_stack_array(*this, *e, mir, id);
  if (auto e = expr.as<MirExpr::SemiringFold>()) {
    // The FoldAssign that computed it ran before any use; computing the tree
    // again at each use would make `x + 1 + ... + 1` quadratic in IR size.
    if (folded.count(id) != 0) return load_local(id);
    if (e->operands.empty()) internal_error("an empty semiring fold");
    LLVMValueRef first = operand(*this, e->operands[0], mir);
    if (e->operands.size() == 1) return first;
    LLVMValueRef second = operand(*this, e->operands[1], mir);
    return e->op == middle::mir::mir::SemiringOp::Mul ? LLVMBuildMul(b, first, second, "sef_mul")
                                                      : LLVMBuildAdd(b, first, second, "sef_add");
  }
  internal_error("an unknown MIR expression kind");
}

}  // namespace kivo::backend::codegen
