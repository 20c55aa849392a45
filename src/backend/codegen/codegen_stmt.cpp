// Statement lowering: the 22 MIR statement kinds (calls in codegen_call.cpp).
// Needs: the builder positioned in the body being generated, slots for every
// id the statement names.
// Guarantees: the builder ends where the next statement of the same list
// goes; statements after a terminator are skipped; every block it opens is
// terminated, so the module verifies.
#include <fmt/format.h>

#include "backend/codegen/codegen.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::backend::codegen {

namespace {

// The names that set one kind of contract check apart. `kind` ends up in the program as text for
// the failure call; the other four merely label values and blocks in the IR.
struct CheckNames {
  const char* kind;
  const char* ok;
  const char* pass;
  const char* fail;
  const char* msg;
};
constexpr CheckNames kPre{"pre", "pre_ok", "pre.pass", "pre.fail", "pre_msg"};
constexpr CheckNames kPost{"post", "post_ok", "post.pass", "post.fail", "post_msg"};
constexpr CheckNames kInvariant{"invariant", "inv_ok", "inv.pass", "inv.fail", "inv_msg"};

// Largest piece a swap copies through its stack buffer at once.
constexpr int64_t kSwapChunk = 256;

}  // namespace

// Lowers a nested statement list; a list that ends in a jump leaves the
// block terminated.
static void gen_list(LLVMCodegen& cg, const MirBody& body, const Mir& mir) {
  for (const MirStmt& stmt : body) {
    // Tested before each statement because LLVM rejects instructions placed after a block's
    // terminator. Callers test again after the list, since its last statement may have ended the
    // block.
    if (cg.block_terminated()) return;  // dead code after return/break/continue
    cg.gen_stmt(stmt, mir);
  }
}

// Conditions are held as 64-bit words, but an LLVM branch needs one bit. Comparing with 0 makes 2
// or -1 true as well; truncating to one bit would make 2 false.
static LLVMValueRef is_true(LLVMCodegen& cg, LLVMValueRef v, const char* name) {
  return LLVMBuildICmp(cg.builder(), LLVMIntNE, cg.to_i64(v, "to_i64"), cg.i64(0), name);
}

// Branches on the condition: the failing side passes the kind and message to the host and ends
// there, and the passing side is where the following statements go.
static void gen_check(LLVMCodegen& cg, const CheckNames& names, const std::string& message, uint32_t cond,
                      const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  LLVMValueRef ok = is_true(cg, cg.gen_expr_safe(cond, mir), names.ok);
  LLVMBasicBlockRef pass = cg.append_block(names.pass);
  LLVMBasicBlockRef fail = cg.append_block(names.fail);
  cg.expect_true(LLVMBuildCondBr(b, ok, pass, fail));
  LLVMPositionBuilderAtEnd(b, fail);
  LLVMValueRef kind = LLVMBuildGlobalStringPtr(b, names.kind, "check_kind");
  LLVMValueRef text = LLVMBuildGlobalStringPtr(b, message.c_str(), names.msg);
  LLVMValueRef stop = LLVMGetNamedFunction(cg.module(), "kivo_contract_check_failed");
  // The host function is declared on first use and found by name afterwards. Adding it again would
  // make LLVM rename the second declaration, and that name would not match the host's symbol.
  if (stop == nullptr) {
    LLVMTypeRef params[] = {cg.ptr_type, cg.ptr_type};
    stop = LLVMAddFunction(cg.module(), "kivo_contract_check_failed", LLVMFunctionType(cg.void_type, params, 2, 0));
    LLVMSetLinkage(stop, LLVMExternalLinkage);
    mark_never_returns(stop);
  }
  cg.call(stop, {kind, text}, "");
  // The failure call does not return, but its block still needs a terminator to be valid IR.
  LLVMBuildUnreachable(b);
  LLVMPositionBuilderAtEnd(b, pass);
}

// Exchanges two memory areas through a 256-byte stack buffer, a chunk at a
// time, so any size is safe.
static void gen_swap(LLVMCodegen& cg, const MirStmt::Swap& s, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  // Both addresses and the size are evaluated once, ahead of the loop, so side effects in these
  // expressions happen a single time.
  LLVMValueRef a = cg.to_i64(cg.gen_expr_safe(s.first, mir), "to_i64");
  LLVMValueRef c = cg.to_i64(cg.gen_expr_safe(s.second, mir), "to_i64");
  LLVMValueRef size = cg.to_i64(cg.gen_expr_safe(s.size, mir), "to_i64");
  LLVMTypeRef i8 = LLVMInt8TypeInContext(cg.context);
  // Stack space taken inside a loop body would grow with each pass, so the buffer and the offset
  // slot are allocated in the function's entry.
  LLVMValueRef buffer = cg.entry_alloca(LLVMArrayType2(i8, kSwapChunk), "swap_tmp_buf");
  LLVMValueRef offset_slot = cg.entry_alloca(cg.i64_type, "swap_off");
  LLVMValueRef memcpy = cg.intrinsic("llvm.memcpy", {cg.ptr_type, cg.ptr_type, cg.i64_type});
  // The slot is reset here, at the swap itself, because a swap inside a loop uses the same slot
  // again and would otherwise start at the old end.
  LLVMBuildStore(b, cg.i64(0), offset_slot);
  LLVMBasicBlockRef cond = cg.append_block("swap.cond");
  LLVMBasicBlockRef body = cg.append_block("swap.body");
  LLVMBasicBlockRef exit = cg.append_block("swap.exit");
  LLVMBuildBr(b, cond);
  LLVMPositionBuilderAtEnd(b, cond);
  LLVMValueRef off = LLVMBuildLoad2(b, cg.i64_type, offset_slot, "swap_at");
  // The test comes before the first copy and is signed, so a size of 0 or below copies nothing.
  LLVMBuildCondBr(b, LLVMBuildICmp(b, LLVMIntSLT, off, size, "swap_more"), body, exit);
  LLVMPositionBuilderAtEnd(b, body);
  LLVMValueRef left = LLVMBuildSub(b, size, off, "swap_left");
  LLVMValueRef small = LLVMBuildICmp(b, LLVMIntSLT, left, cg.i64(kSwapChunk), "swap_small");
  // Takes the smaller of the remaining bytes and 256. A size of 600 is moved as 256, 256 and 88
  // bytes, at offsets 0, 256 and 512; the offset then reaches 600 and the loop ends.
  LLVMValueRef n = LLVMBuildSelect(b, small, left, cg.i64(kSwapChunk), "swap_n");
  LLVMValueRef pa = cg.to_ptr(LLVMBuildAdd(b, a, off, "swap_ai"), "swap_a");
  LLVMValueRef pb = cg.to_ptr(LLVMBuildAdd(b, c, off, "swap_bi"), "swap_b");
  // The last memcpy argument is its volatile flag, off for all three copies.
  LLVMValueRef no = LLVMConstInt(LLVMInt1TypeInContext(cg.context), 0, 0);
  LLVMTypeRef type = LLVMGlobalGetValueType(memcpy);
  // The order matters: the first area must be saved in the buffer before the second overwrites it.
  // The middle copy goes directly between the areas, and memcpy requires that they do not partly
  // overlap.
  LLVMValueRef copy1[] = {buffer, pa, n, no};
  LLVMValueRef copy2[] = {pa, pb, n, no};
  LLVMValueRef copy3[] = {pb, buffer, n, no};
  LLVMBuildCall2(b, type, memcpy, copy1, 4, "");
  LLVMBuildCall2(b, type, memcpy, copy2, 4, "");
  LLVMBuildCall2(b, type, memcpy, copy3, 4, "");
  LLVMBuildStore(b, LLVMBuildAdd(b, off, n, "swap_next"), offset_slot);
  LLVMBuildBr(b, cond);
  LLVMPositionBuilderAtEnd(b, exit);
}

// An index at or past the length, or below 0 (which reads as a huge unsigned
// number), stops the program; the host call sits only on the cold path, so a
// loop pays one compare and a branch.
void gen_bounds_check(LLVMCodegen& cg, LLVMValueRef index, LLVMValueRef length) {
  LLVMBuilderRef b = cg.builder();
  // With a length of 4, index 3 passes and 4 fails; with a length of 0, no index passes. The
  // length must not be negative, since it too is read as unsigned.
  LLVMValueRef inside = LLVMBuildICmp(b, LLVMIntULT, index, length, "in_bounds");
  LLVMBasicBlockRef pass = cg.append_block("bounds.ok");
  LLVMBasicBlockRef fail = cg.append_block("bounds.fail");
  cg.expect_true(LLVMBuildCondBr(b, inside, pass, fail));
  LLVMPositionBuilderAtEnd(b, fail);
  LLVMValueRef stop = LLVMGetNamedFunction(cg.module(), "kivo_index_out_of_bounds");
  if (stop == nullptr) {
    LLVMTypeRef params[] = {cg.i64_type, cg.i64_type};
    stop = LLVMAddFunction(cg.module(), "kivo_index_out_of_bounds", LLVMFunctionType(cg.void_type, params, 2, 0));
    LLVMSetLinkage(stop, LLVMExternalLinkage);
    mark_never_returns(stop);
  }
  // The host takes the length first and the index second, the reverse of this function's
  // parameters. Both are i64, so the verifier would not notice an exchange.
  cg.call(stop, {length, index}, "");
  LLVMBuildUnreachable(b);
  LLVMPositionBuilderAtEnd(b, pass);
}

// Handles a few callee names inline when the argument count fits, and turns the rest into ordinary
// calls. A listed name with another count is not refused here: it falls through to get_function at
// the end.
static void gen_void_call(LLVMCodegen& cg, const MirStmt::VoidCall& s, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  const size_t n = s.args.size();
  // Emits the evaluation of argument i each time it is used, so a path must use it once per
  // argument or side effects would be repeated.
  auto arg = [&](size_t i) { return cg.to_i64(cg.gen_expr_safe(s.args[i], mir), "to_i64"); };
  if (s.callee == "println" && n >= 1) {
    // The first argument is printed: a string as its text, a float value as
    // a decimal, anything else as an integer. Further arguments are not
    // printed.
    if (is_float_value(mir, s.args[0])) {
      // The argument arrives as the double's bits in an i64. The bit cast restores the value for
      // the printer's double parameter; an integer conversion would print the bit pattern as a
      // number.
      cg.call(cg.get_function("println_f64", 1), {LLVMBuildBitCast(b, arg(0), cg.f64_type, "float")}, "");
      return;
    }
    LLVMValueRef printer = prints_as_text(mir, s.args[0]) ? cg.get_function("println_str", 1) : LLVMGetNamedFunction(cg.module(), "println_i64");
    cg.call(printer, {arg(0)}, "");
    return;
  }
  if (s.callee == "array_bounds_check" && n == 2) {
    gen_bounds_check(cg, arg(0), arg(1));
    return;
  }
  // Elements are 64-bit words and the address step counts in them, so index 3 writes at byte 24.
  // The bounds test is a statement of its own, array_bounds_check above.
  if ((s.callee == "array_set" || s.callee == "stack_array_set") && n == 3) {
    LLVMValueRef base = cg.to_ptr(arg(0), "array_ptr");
    LLVMValueRef index = arg(1);
    LLVMValueRef value = arg(2);
    LLVMValueRef elem = LLVMBuildGEP2(b, cg.i64_type, base, &index, 1, "elem_ptr");
    LLVMBuildStore(b, value, elem);
    return;
  }
  if (s.callee == "__builtin_memset" && n >= 3) {
    LLVMValueRef dest = cg.to_ptr(arg(0), "memset_dest");
    // Memset fills with one byte, so the low 8 bits are kept: 0x1FF fills with 0xFF. The length
    // counts bytes, not elements.
    LLVMValueRef fill = LLVMBuildTrunc(b, arg(1), LLVMInt8TypeInContext(cg.context), "memset_fill");
    LLVMValueRef length = arg(2);
    LLVMValueRef memset = cg.intrinsic("llvm.memset", {cg.ptr_type, cg.i64_type});
    LLVMValueRef args[] = {dest, fill, length, LLVMConstInt(LLVMInt1TypeInContext(cg.context), 0, 0)};
    LLVMBuildCall2(b, LLVMGlobalGetValueType(memset), memset, args, 4, "");
    return;
  }
  LLVMValueRef fn = cg.get_function(s.callee, static_cast<unsigned>(n));
  std::vector<LLVMValueRef> args;
  LLVMTypeRef fn_type = LLVMGlobalGetValueType(fn);
  // The declared parameter types are read back because the float handling below depends on them.
  // An argument past the declared parameters has no type to compare with and stays a 64-bit word.
  std::vector<LLVMTypeRef> params(LLVMCountParamTypes(fn_type));
  if (!params.empty()) LLVMGetParamTypes(fn_type, params.data());
  for (size_t i = 0; i < n; ++i) {
    LLVMValueRef v = arg(i);
    // A float value is its double's bits: a double parameter takes them as
    // they are, not converted as an integer would be.
    if (i < params.size() && params[i] == cg.f64_type && is_float_value(mir, s.args[i]))
      v = LLVMBuildBitCast(b, v, cg.f64_type, "float_bits");
    args.push_back(v);
  }
  cg.call(fn, std::move(args), "void_call");
}

static void gen_if(LLVMCodegen& cg, const MirStmt::If& s, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  LLVMValueRef cond = is_true(cg, cg.gen_expr_safe(s.cond, mir), "cond_i1");
  LLVMBasicBlockRef then_block = cg.append_block("then");
  LLVMBasicBlockRef else_block = cg.append_block("else");
  LLVMBasicBlockRef merge = cg.append_block("merge");
  LLVMBuildCondBr(b, cond, then_block, else_block);
  // A branch ending in break/continue jumps to its loop; outside any loop
  // (or after a plain list) it falls through to "merge".
  LLVMPositionBuilderAtEnd(b, then_block);
  gen_list(cg, s.then_body, mir);
  // The jump to "merge" is added where the list fell through. After a return, break or continue,
  // it would be a second terminator in the same block.
  if (!cg.block_terminated()) LLVMBuildBr(b, merge);
  LLVMPositionBuilderAtEnd(b, else_block);
  gen_list(cg, s.else_body, mir);
  if (!cg.block_terminated()) LLVMBuildBr(b, merge);
  // The builder moves here even if both branches jumped away. "merge" then has no predecessor, but
  // it is still an open block, so statements after the `if` have somewhere to go.
  LLVMPositionBuilderAtEnd(b, merge);
}

// Finds the loop a break or continue refers to. An unlabelled jump takes the innermost loop, or
// null when there is none. The pointer leads into loop_stack, so it must be used before the stack
// changes.
const LLVMCodegen::LoopTargets* LLVMCodegen::jump_target(const std::string& label) const {
  if (label.empty()) return loop_stack.empty() ? nullptr : &loop_stack.back();
  // Searches from the innermost loop outwards, so if nested loops carry the same label the nearest
  // one is chosen.
  for (auto loop = loop_stack.rbegin(); loop != loop_stack.rend(); ++loop) {
    if (loop->label == label) return &*loop;
  }
  // Lowering refuses a label no loop around the jump carries.
  internal_error(fmt::format("no loop labelled '{} around a jump to it", label));
}

static void gen_while(LLVMCodegen& cg, const MirStmt::While& s, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  LLVMBasicBlockRef cond = cg.append_block("while.cond");
  LLVMBasicBlockRef body = cg.append_block("while.body");
  LLVMBasicBlockRef exit = cg.append_block("while.exit");
  LLVMBuildBr(b, cond);
  LLVMPositionBuilderAtEnd(b, cond);
  // The condition is generated inside "while.cond", which the body jumps back to, so it is
  // evaluated again on each pass.
  LLVMBuildCondBr(b, is_true(cg, cg.gen_expr_safe(s.cond, mir), "while.cond"), body, exit);
  LLVMPositionBuilderAtEnd(b, body);
  // `continue` goes back to the condition and `break` to the exit. The entry must be on the stack
  // exactly while the body is generated: left longer, a later jump would resolve to a loop that
  // has already ended.
  cg.loop_stack.push_back({cond, exit, s.label});
  gen_list(cg, s.body, mir);
  cg.loop_stack.pop_back();
  if (!cg.block_terminated()) LLVMBuildBr(b, cond);
  LLVMPositionBuilderAtEnd(b, exit);
}

// start..end, end excluded, or start..=end; `continue` goes to "for.inc",
// `break` to "for.exit". Bounds compare as the loop variable's type orders
// them. An inclusive loop tests for its last value after the body, so it
// never computes end + 1, which wraps when end is the type's largest value.
static void gen_for_range(LLVMCodegen& cg, const MirStmt::ForRange& s, const Mir& mir) {
  const MirExpr* range_expr = mir.exprs.get(s.range);
  const auto* range = range_expr ? range_expr->as<MirExpr::Range>() : nullptr;
  // Leaves before any block is opened, so nothing half-built remains: a statement whose range id
  // is not a Range expression generates no code.
  if (range == nullptr) return;
  const Type* element = mir.types.get(s.var_id);
  const bool is_unsigned = element && operand_signedness_of(*element) == Signedness::Unsigned;
  LLVMBuilderRef b = cg.builder();
  LLVMBasicBlockRef cond = cg.append_block("for.cond");
  LLVMBasicBlockRef body = cg.append_block("for.body");
  LLVMBasicBlockRef inc = cg.append_block("for.inc");
  LLVMBasicBlockRef exit = cg.append_block("for.exit");
  // Both bounds are evaluated once, before the loop, so a body that changes what the end was
  // computed from does not change the number of passes.
  LLVMValueRef start = cg.to_i64(cg.gen_expr_safe(range->start, mir), "to_i64");
  LLVMValueRef end = cg.to_i64(cg.gen_expr_safe(range->end, mir), "to_i64");
  cg.store_local(s.var_id, start);
  LLVMBuildBr(b, cond);
  LLVMPositionBuilderAtEnd(b, cond);
  // For an inclusive range this test guards the first entry alone, as "for.inc" jumps directly to
  // the body. It makes 5..=3 run zero times.
  const LLVMIntPredicate more = s.inclusive ? (is_unsigned ? LLVMIntULE : LLVMIntSLE)
                                            : (is_unsigned ? LLVMIntULT : LLVMIntSLT);
  LLVMBuildCondBr(b, LLVMBuildICmp(b, more, cg.load_local(s.var_id), end, "for.cond"), body, exit);
  LLVMPositionBuilderAtEnd(b, body);
  // `continue` must go through "for.inc"; jumping to the condition would skip the increment and
  // repeat the same value.
  cg.loop_stack.push_back({inc, exit, s.label});
  gen_list(cg, s.body, mir);
  cg.loop_stack.pop_back();
  if (!cg.block_terminated()) LLVMBuildBr(b, inc);
  LLVMPositionBuilderAtEnd(b, inc);
  // Read before the increment: the inclusive test below needs the value the body has just run
  // with, not the stepped one.
  LLVMValueRef at = cg.load_local(s.var_id);
  cg.store_local(s.var_id, LLVMBuildAdd(b, at, cg.i64(1), ""));
  if (s.inclusive) {
    // For 1..=3 the body runs with 1, 2 and 3; then `at` equals the end and the loop exits. Going
    // back through "for.cond" instead would compare the stepped value, which may have wrapped.
    LLVMBuildCondBr(b, LLVMBuildICmp(b, LLVMIntEQ, at, end, "for.last"), exit, body);
  } else {
    LLVMBuildBr(b, cond);
  }
  LLVMPositionBuilderAtEnd(b, exit);
}

// A result cell: Ok stores its value, Err stores the cell and returns it from
// the current function.
static void gen_try_prop(LLVMCodegen& cg, const MirStmt::TryProp& s, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  // The cell is evaluated once, and the same value serves the test, the data read and the early
  // return.
  LLVMValueRef v = cg.to_i64(cg.gen_expr_safe(s.value, mir), "to_i64");
  LLVMValueRef is_ok = cg.call(cg.get_function("host_result_is_ok", 1), {v}, "is_ok");
  LLVMValueRef ok_i1 = LLVMBuildICmp(b, LLVMIntNE, is_ok, cg.i64(0), "is_ok_i1");
  LLVMBasicBlockRef ok = cg.append_block("prop_ok");
  LLVMBasicBlockRef err = cg.append_block("prop_err");
  LLVMBasicBlockRef cont = cg.append_block("prop_cont");
  LLVMBuildCondBr(b, ok_i1, ok, err);
  LLVMPositionBuilderAtEnd(b, ok);
  cg.store_local(s.ok_dest, cg.call(cg.get_function("host_result_get_data", 1), {v}, "get_data"));
  LLVMBuildBr(b, cont);
  LLVMPositionBuilderAtEnd(b, err);
  cg.store_local(s.err_dest, v);
  // Has to stand before the return, since no instruction may follow a block's terminator. This
  // path leaves the function early, so it does its own release.
  cg.release_call_arrays();
  LLVMBuildRet(b, v);
  LLVMPositionBuilderAtEnd(b, cont);
}

// Builds a struct as consecutive 64-bit words, one per field, and leaves its address in the
// destination's slot.
static void gen_struct_init(LLVMCodegen& cg, const MirStmt::StructInit& s, const Mir& mir) {
  LLVMBuilderRef b = cg.builder();
  const unsigned k = static_cast<unsigned>(s.fields.size());
  // The field count is part of the type's name, so literals of one struct name with different
  // counts get separate LLVM types.
  LLVMTypeRef type = cg.get_struct_type(fmt::format("{}_fields_{}", s.name, k), k);
  LLVMValueRef storage;
  // A struct marked as escaping may be used after this function returns, when its stack frame is
  // gone, so it gets a heap block: 24 bytes for three fields.
  if (cg.struct_facts.escaping.count(s.dest)) {
    LLVMValueRef block = cg.call(LLVMGetNamedFunction(cg.module(), "runtime_malloc"), {cg.i64(8 * k)}, "struct_heap");
    storage = cg.to_ptr(block, "struct_ptr_heap");
  } else {
    // One stack area per destination id, created on first use. A literal generated again for the
    // same id writes to the same area instead of taking more stack.
    auto [it, fresh] = cg.struct_slots.try_emplace(s.dest, nullptr);
    if (fresh) it->second = cg.entry_alloca(type, "struct_alloca");
    storage = it->second;
  }
  // Maps the order written in the literal to the position in memory. With members {1, 0}, the
  // first written field goes to byte 8 and the second to byte 0, while evaluation keeps the
  // written order.
  const std::vector<unsigned> members = cg.struct_member_order(s.name, s.fields);
  for (unsigned i = 0; i < k; ++i) {
    LLVMValueRef value = cg.to_i64(cg.gen_expr_safe(s.fields[i].second, mir), "to_i64");
    LLVMBuildStore(b, value, LLVMBuildStructGEP2(b, type, storage, members[i], ""));
  }
  cg.store_local(s.dest, LLVMBuildPtrToInt(b, storage, cg.i64_type, "struct_ptr"));
}

void LLVMCodegen::gen_stmt(const MirStmt& stmt, const Mir& mir) {
  // Nested bodies come back here through gen_list, so deep nesting uses up the compiler's own
  // stack. The switch happens before anything is emitted, so repeating the whole call generates
  // nothing twice.
  if (support::stack_is_low()) [[unlikely]] {
    support::with_stack_headroom([&] { gen_stmt(stmt, mir); return 0; });
    return;
  }
  LLVMBuilderRef b = builder();
  // LLVM's build functions need a block to insert into, so a missing one is reported here instead
  // of failing somewhere inside LLVM.
  if (LLVMGetInsertBlock(b) == nullptr) {
    std::fputs("internal error in code generation: statement outside a block\n", stderr);
    std::abort();
  }
  using S = MirStmt;
  if (auto s = stmt.as<S::Assign>()) {
    // `obj.f = v`: the destination is the field itself, so the value goes
    // into the struct's memory where later reads of the field look.
    const MirExpr* target = mir.exprs.get(s->dest);
    if (const auto* access = target ? target->as<MirExpr::FieldAccess>() : nullptr) {
      // The value is generated before the field's address, so its side effects come first. Nothing
      // is stored if field_address yields null.
      LLVMValueRef value = to_i64(gen_expr_safe(s->value, mir), "to_i64");
      if (LLVMValueRef member = field_address(*access, mir)) LLVMBuildStore(b, value, member);
    } else {
      store_local(s->dest, gen_expr_safe(s->value, mir));
    }
  } else if (auto s = stmt.as<S::Call>()) {
    gen_call(*s, mir);
  } else if (auto s = stmt.as<S::VoidCall>()) {
    gen_void_call(*this, *s, mir);
  } else if (auto s = stmt.as<S::Return>()) {
    gen_return(gen_expr_safe(s->value, mir));
  } else if (auto s = stmt.as<S::FoldAssign>()) {
    const bool mul = s->op == middle::mir::mir::SemiringOp::Mul;
    // Folds from left to right, starting with the first operand: a product of 2, 3 and 4 goes 2,
    // 6, 24. A single operand is stored as it is, and an empty list gives 0.
    LLVMValueRef acc = s->operands.empty() ? i64(0) : to_i64(gen_expr_safe(s->operands[0], mir), "to_i64");
    for (size_t i = 1; i < s->operands.size(); ++i) {
      LLVMValueRef next = to_i64(gen_expr_safe(s->operands[i], mir), "to_i64");
      acc = mul ? LLVMBuildMul(b, acc, next, "fold_mul") : LLVMBuildAdd(b, acc, next, "fold_add");
    }
    store_local(s->dest, acc);
    folded.insert(s->dest);
  } else if (stmt.is<S::Nop>()) {
  } else if (auto s = stmt.as<S::Eval>()) {
    load_local(s->id);
  } else if (auto s = stmt.as<S::If>()) {
    gen_if(*this, *s, mir);
  } else if (auto s = stmt.as<S::TryProp>()) {
    gen_try_prop(*this, *s, mir);
  } else if (auto s = stmt.as<S::DictInsert>()) {
    // A slot holds a map as an i64 address, so it becomes a pointer again for the call; MapNew
    // below does the reverse conversion.
    LLVMValueRef map = to_ptr(load_local(s->map), "map_ptr");
    call(get_function("map_insert", 3), {map, gen_expr_safe(s->key, mir), gen_expr_safe(s->value, mir)}, "");
  } else if (auto s = stmt.as<S::DictGet>()) {
    LLVMValueRef map = to_ptr(load_local(s->map), "map_ptr");
    store_local(s->dest, call(get_function("map_get", 2), {map, gen_expr_safe(s->key, mir)}, "dict_get"));
  } else if (auto s = stmt.as<S::MapNew>()) {
    LLVMValueRef map = call(get_function("map_new", 0), {}, "map_new");
    store_local(s->dest, LLVMBuildPtrToInt(b, map, i64_type, "map_ptr_i64"));
  } else if (auto s = stmt.as<S::StructInit>()) {
    gen_struct_init(*this, *s, mir);
  } else if (auto s = stmt.as<S::ForRange>()) {
    gen_for_range(*this, *s, mir);
  } else if (auto s = stmt.as<S::While>()) {
    gen_while(*this, *s, mir);
  } else if (auto s = stmt.as<S::Break>()) {
    // A null target means an unlabelled jump outside any loop. No branch is emitted then, and the
    // block stays open for what follows.
    if (const LoopTargets* loop = jump_target(s->label)) LLVMBuildBr(b, loop->exit);
  } else if (auto s = stmt.as<S::Continue>()) {
    if (const LoopTargets* loop = jump_target(s->label)) LLVMBuildBr(b, loop->next);
  } else if (auto s = stmt.as<S::Swap>()) {
    gen_swap(*this, *s, mir);
  } else if (auto s = stmt.as<S::PreCheck>()) {
    gen_check(*this, kPre, s->message, s->cond, mir);
  } else if (auto s = stmt.as<S::PostCheck>()) {
    gen_check(*this, kPost, s->message, s->cond, mir);
  } else if (auto s = stmt.as<S::InvariantCheck>()) {
    gen_check(*this, kInvariant, s->message, s->cond, mir);
  } else if (auto s = stmt.as<S::PtrStore>()) {
    LLVMValueRef ptr = to_ptr(gen_expr_safe(s->ptr, mir), "store_ptr");
    LLVMValueRef value = to_i64(gen_expr_safe(s->value, mir), "to_i64");
    // Widths outside 1..8 bytes store the whole word.
    const unsigned width = (s->width >= 1 && s->width <= 8) ? s->width : 8;
    if (width != 8) {
      // Truncation keeps the low bytes, so a store of width 2 writes 0x2345 for 0x12345 and leaves
      // the neighbouring bytes alone.
      value = LLVMBuildTrunc(b, value, LLVMIntTypeInContext(context, width * 8), "store_trunc");
    }
    LLVMBuildStore(b, value, ptr);
  }
}

}  // namespace kivo::backend::codegen
