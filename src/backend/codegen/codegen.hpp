// The LLVM back end: MIR functions become one LLVM module, which is then
// verified, optimised at O3 and run in MCJIT with the runtime's host
// functions bound, or written as an object file.
//
// Value model: every MIR value is an i64 in its own stack slot; pointers,
// strings, structs and runtime cells travel as i64 addresses and are
// converted with inttoptr/ptrtoint where memory is touched.
#pragma once

#include <llvm-c/Core.h>
#include <llvm-c/ExecutionEngine.h>
#include <llvm-c/TargetMachine.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "middle/mir/mir.hpp"
#include "backend/codegen/struct_storage.hpp"
#include "support/ordered_map.hpp"
#include "support/result.hpp"

namespace kivo::backend::codegen {

// Writes `module`'s text to `out` exactly as LLVMDumpModule prints it, in one
// write instead of one per token.
void write_ir_dump(LLVMModuleRef module, std::FILE* out);

using middle::mir::mir::Mir;
using middle::mir::mir::MirBody;
using middle::mir::mir::MirExpr;
using middle::mir::mir::MirStmt;
using middle::types::Type;

// Field-name lists of struct literals keyed "struct_{name}_{count}", kept in
// the order they were first recorded so that field lookups by name are
// deterministic; the first list recorded under a key stays.
using StructFieldLists = support::OrderedMap<std::string, std::vector<std::string>>;

// How an operator reads its operands' 64 bits.
// How an operator reads its operands: signed or unsigned integers, or the
// bits of two doubles.
enum class Signedness { Signed, Unsigned, Float };
// Whether `name` is a two-operand operator of the back end's table.
bool is_binary_operator(std::string_view name);
// Unsigned for the unsigned integer types.
Signedness operand_signedness_of(const Type& type);
// Unsigned when either operand is declared an unsigned integer.
Signedness operand_signedness(const Mir& mir, std::string_view op, uint32_t left, uint32_t right);

// One explicit JIT binding: a declared name and the host function it reaches.
struct HostBinding {
  std::string_view declared_name;
  void* host_function;
  // Binds every declared function whose name begins with `declared_name`.
  bool prefix = false;
  // The host function's C signature (runtime/c_signature.hpp).
  std::string_view signature = {};
};

// A function declared to return a struct. Its body is generated into `into`,
// which takes the caller's storage as an extra last parameter, writes the
// result there and returns that address. The function of the plain name
// keeps the i64 convention for every caller that cannot give storage (a
// call through its address, a lookup by another spelling): it takes a heap
// block and calls `into`.
struct StructResultFunction {
  LLVMValueRef into = nullptr;
  uint32_t fields = 0;
};

// The vector shape of one SIMD operation. Float lanes are `float`; 32-bit
// integer lanes are widened by zero extension when a lane is read back, 64-bit
// and float lanes are not.
struct SimdLanes {
  LLVMTypeRef vector = nullptr;
  unsigned count = 4;
  unsigned bits = 32;
  bool float_lanes = false;
  bool no_widening = false;
};

// A finished JIT engine; owns the module and releases it with the engine.
class JitEngine {
 public:
  explicit JitEngine(LLVMExecutionEngineRef engine) : engine_(engine) {}
  JitEngine(const JitEngine&) = delete;
  JitEngine& operator=(const JitEngine&) = delete;
  ~JitEngine();

  // The address of a compiled function, or 0 when the module has none.
  uint64_t function_address(const std::string& name) const;
  LLVMExecutionEngineRef raw() const { return engine_; }

 private:
  LLVMExecutionEngineRef engine_;
};

class LLVMCodegen {
 public:
  // Creates the module `name` in `context` and declares the runtime
  // interface. The context must outlive the code generator and any engine.
  LLVMCodegen(LLVMContextRef context, std::string_view name);
  static std::unique_ptr<LLVMCodegen> new_(LLVMContextRef context, std::string_view name) {
    return std::make_unique<LLVMCodegen>(context, name);
  }
  LLVMCodegen(const LLVMCodegen&) = delete;
  LLVMCodegen& operator=(const LLVMCodegen&) = delete;
  ~LLVMCodegen();

  // ---- module generation (codegen.cpp) ---------------------------------
  void gen_mirs(const std::vector<Mir>& mirs);
  LLVMValueRef load_local(uint32_t id);
  // The i64 slot of `id`, made (zeroed, in the entry block) on first use.
  LLVMValueRef local_slot(uint32_t id);
  LLVMValueRef gen_expr_safe(uint32_t id, const Mir& mir);
  uint32_t resolve_struct_field_index(std::string_view field) const;
  // The member each field of a literal of struct `name` goes to: its place
  // in the struct's recorded field list, so literals naming fields in any
  // order share one layout. Written order when no list fits.
  std::vector<unsigned> struct_member_order(const std::string& name,
                                            const middle::mir::mir::FieldIds& fields) const;

  // ---- statements and calls (codegen_stmt.cpp, codegen_call.cpp) ---------
  void gen_stmt(const MirStmt& stmt, const Mir& mir);
  void gen_call(const MirStmt::Call& call, const Mir& mir);
  // The call of `fn` itself, its arguments evaluated (or given).
  void gen_function_call(LLVMValueRef fn, const MirStmt::Call& call, const Mir& mir);
  void gen_function_call(LLVMValueRef fn, const MirStmt::Call& call, std::vector<LLVMValueRef> args, const Mir& mir);

  // ---- expressions (codegen_expr.cpp) ------------------------------------
  LLVMValueRef gen_expr(const MirExpr& expr, const Mir& mir, uint32_t id);
  // The address of the member a field access names, or null when the field
  // cannot be located (the compile error is recorded).
  LLVMValueRef field_address(const MirExpr::FieldAccess& access, const Mir& mir);

  // ---- lookups and naming (codegen_lookup.cpp) ---------------------------
  std::string mangle_function_name(std::string_view name, const std::vector<Type>& type_args) const;
  // A runtime function lowering or code generation calls by its own name;
  // never a function of the program. Never fails: an unknown name is
  // declared with `arg_count` i64 parameters and no result.
  LLVMValueRef get_function(const std::string& name, unsigned arg_count = 1);
  // What a call of `name` reaches; `written` when the program wrote the
  // name (see codegen_lookup.cpp). Never fails: an unknown name is declared
  // i64(i64 x arg_count).
  LLVMValueRef get_or_declare_function(const std::string& name, const std::vector<Type>& type_args,
                                       unsigned arg_count, bool written = false);
  // The function a call would reach, or null where the call would declare
  // one; declares nothing and writes no trace.
  LLVMValueRef find_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned arg_count,
                                bool written = false);
  // The program's function a name it wrote means (the instance for type
  // arguments), or null when the program defines none of that name.
  LLVMValueRef program_target(const std::string& name, const std::vector<Type>& type_args) const;
  // Whether `fn` is one of the program's functions (whatever its symbol).
  bool is_program_function(LLVMValueRef fn) const { return program_functions_.contains(fn); }
  LLVMTypeRef type_to_llvm_type(const Type& type);

  // ---- SIMD (codegen_simd.cpp) -------------------------------------------
  static bool is_simd_operation(std::string_view name);
  // Emits the operation inline and stores its result (a vector's address, a
  // lane value, or 0) into the call's destination.
  void handle_simd_operation(const MirStmt::Call& call, const Mir& mir);
  // A new heap block holding `vector`, as an i64 address. Every evaluation
  // makes its own, so a vector kept past its statement (in a field, a
  // sequence, a later loop pass) keeps its lanes; blocks are never released.
  LLVMValueRef simd_new_vec(LLVMValueRef vector, const SimdLanes& lanes);
  LLVMValueRef simd_load_vec(LLVMValueRef address, const SimdLanes& lanes);
  void simd_store_vec(LLVMValueRef address, LLVMValueRef vector, const SimdLanes& lanes);
  // A lane value from a scalar: an integer is truncated to 32-bit lanes and
  // converted with sitofp for float lanes.
  LLVMValueRef simd_trunc_val(LLVMValueRef scalar, const SimdLanes& lanes);
  LLVMValueRef simd_zext_i64(LLVMValueRef value);
  // Lane-wise "add", "sub" or "mul" of the vectors at args[0] and args[1];
  // a zeroed vector with fewer than two arguments.
  LLVMValueRef simd_binop(const SimdLanes& lanes, const middle::mir::mir::IdList& args, const Mir& mir,
                          std::string_view op);

  // ---- finishing (jit.cpp) -----------------------------------------------
  // Verifies, optimises and creates the engine with the host bindings. The
  // module belongs to the engine afterwards.
  // `extra` binds further names after the back end's own tables, replacing
  // their binding of a name both give; a called declaration only `extra`
  // binds is accepted.
  support::Result<std::unique_ptr<JitEngine>> finalize_and_jit(const std::string& target,
                                                                std::span<const HostBinding> extra = {});

  // Problems found while lowering that make the module unfit to run; the
  // first one is the error of finishing.
  const std::vector<std::string>& compile_errors() const { return compile_errors_; }
  // The first function that `main` can reach which the program does not
  // define and no host table (nor `extra`) lists: such a call must never
  // reach whatever the process or the C library exports under that name.
  std::optional<std::string> first_unlisted_callee(std::span<const HostBinding> extra = {}) const;
  // Why the program cannot be finished, whatever the target: the first of
  // `compile_errors`, else an unlisted callee as an undefined function.
  std::optional<std::string> generation_refusal(std::span<const HostBinding> extra = {}) const;
  LLVMModuleRef module() const { return module_; }
  std::string ir_text() const;

  // ---- state --------------------------------------------------------------
  // The loops around the statement being generated, innermost last.
  struct LoopTargets {
    LLVMBasicBlockRef next;  // where `continue` goes
    LLVMBasicBlockRef exit;  // where `break` goes
    std::string label;       // the program's name for the loop, or empty
  };
  std::vector<LoopTargets> loop_stack;
  // The loop a `break` or `continue` with this label (empty: none) leaves;
  // null outside any loop.
  const LoopTargets* jump_target(const std::string& label) const;
  LLVMContextRef context;
  std::unordered_map<uint32_t, LLVMValueRef> locals;
  // Slots written before any read, so made without a zeroing store; an id
  // leaves the set at its first write (or at a read generated before it).
  std::unordered_set<uint32_t> written_first;
  // The program's functions by their names, which their symbols may not be.
  std::unordered_map<std::string, LLVMValueRef> functions;
  std::unordered_map<std::string, LLVMTypeRef> struct_types;
  StructFieldLists struct_fields;
  LLVMTypeRef i64_type;
  LLVMTypeRef f64_type;
  LLVMTypeRef v4i64_type;
  LLVMTypeRef ptr_type;
  LLVMTypeRef void_type;

  // ---- helpers shared by the lowering files ------------------------------
  LLVMBuilderRef builder() const { return builder_; }
  LLVMValueRef i64(int64_t v) const { return LLVMConstInt(i64_type, static_cast<uint64_t>(v), 1); }
  LLVMValueRef current_function() const;
  bool block_terminated() const;
  LLVMBasicBlockRef append_block(const char* name);
  void store_local(uint32_t id, LLVMValueRef value);
  LLVMValueRef to_ptr(LLVMValueRef v, const char* name);
  LLVMValueRef to_i64(LLVMValueRef v, const char* name);
  // A call through the function's own type; pads missing trailing arguments
  // of runtime declarations with 0 and records an arity clash otherwise.
  // Arguments are converted to the declared parameter types (an integer to
  // a floating-point parameter by value, a double as it is); narrow results
  // are widened by the host signature's signedness and floating-point
  // results come back as the bits of a double.
  LLVMValueRef call(LLVMValueRef fn, std::vector<LLVMValueRef> args, const char* name);
  // A double or float `v` as `type`; an integer converts by value.
  LLVMValueRef to_floating(LLVMValueRef v, LLVMTypeRef type);
  LLVMTypeRef get_struct_type(const std::string& key, unsigned n);
  // Signed division and remainder with the runtime's zero-divisor stop and
  // MIN / -1 wrapping.
  LLVMValueRef checked_div(LLVMValueRef a, LLVMValueRef b, bool remainder, const char* name,
                           Signedness sign = Signedness::Signed);
  // The two-operand operator `name` (codegen_operators.cpp) on two i64
  // values; `name` must be one (`is_binary_operator`).
  LLVMValueRef gen_operator(std::string_view name, LLVMValueRef a, LLVMValueRef b, Signedness sign);
  LLVMValueRef gen_float_operator(std::string_view name, LLVMValueRef a, LLVMValueRef b);
  // The amount is taken modulo 64, as the hardware does: LLVM makes an
  // out-of-range shift poison, which would differ from run to run.
  LLVMValueRef shift_amount(LLVMValueRef amount) { return LLVMBuildAnd(builder(), amount, i64(63), "shift_amount"); }
  LLVMValueRef intrinsic(const char* name, std::vector<LLVMTypeRef> overloads);
  // Weights a conditional branch as `llvm.expect` would: the true edge is
  // taken all but never. For checks whose false edge ends the process.
  void expect_true(LLVMValueRef branch);
  void compile_error(std::string message);

 private:
  void declare_runtime_interface();
  void gen_body(LLVMValueRef fn, const Mir& mir);
  void plan_struct_storage(const Mir& mir);
  LLVMValueRef lookup_module(const std::string& name) const;
  // The module's function of that symbol unless it is the program's.
  LLVMValueRef runtime_function(const std::string& name) const;
  LLVMValueRef lookup_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned arg_count,
                                  bool declare_missing, bool written);
  LLVMValueRef runtime_call_target(const std::string& name, const std::vector<Type>& type_args, unsigned arg_count,
                                   bool declare_missing);
  void declare_struct_results(const std::vector<Mir>& mirs);
  // A new external declaration: a host function's own C type where its
  // signature is known (so `call` converts to and from it), else
  // `result`(i64 x arg_count).
  LLVMValueRef declare_external(const std::string& name, unsigned arg_count, LLVMTypeRef result);
  void find_kept_parameters(const std::vector<Mir>& mirs);
  void gen_result_wrapper(LLVMValueRef wrapper, const StructResultFunction& result, unsigned params);

  LLVMModuleRef module_;
  LLVMBuilderRef builder_;
  bool module_owned_ = true;
  std::vector<std::string> compile_errors_;
  // Declarations made for a called name no host table lists.
  std::unordered_set<std::string> unlisted_callees_;
  // The values of `functions`.
  std::unordered_set<LLVMValueRef> program_functions_;

 public:
  // Per-body state: the entry block (where every alloca goes) and the
  // storage chosen for each struct literal of the body.
  LLVMBasicBlockRef entry_block = nullptr;
  StructFacts struct_facts;
  std::unordered_map<uint32_t, LLVMValueRef> struct_slots;
  // The ids holding a function's own code address, with its parameter
  // count: a host function that calls a function back takes only these.
  std::unordered_map<uint32_t, size_t> function_addresses;
  // Frame slots of struct results, per call destination.
  std::unordered_map<uint32_t, LLVMValueRef> result_slots;
  // Per long array literal that stays in its function
  // (StructFacts::call_arrays): the entry slot holding the heap block its
  // evaluations share, 0 until the first one.
  std::unordered_map<uint32_t, LLVMValueRef> call_array_blocks;
  // Releases the blocks of `call_array_blocks`; emitted before every return.
  void release_call_arrays();
  // In a function returning a struct: the caller's storage and its size.
  LLVMValueRef result_dest = nullptr;
  uint32_t result_fields = 0;
  // Functions returning structs, by the function of their plain name.
  std::unordered_map<LLVMValueRef, StructResultFunction> struct_results;
  // Per program function: which parameters it may keep after returning.
  std::unordered_map<LLVMValueRef, std::vector<bool>> kept_parameters;
  bool argument_kept(const MirStmt::Call& call, size_t index);
  // Returns `value`; a function returning a struct copies it into the
  // caller's storage first and returns that.
  void gen_return(LLVMValueRef value);
  // Destinations whose FoldAssign has been generated: their value is read
  // from the slot instead of being computed again at every use.
  std::unordered_set<uint32_t> folded;
  LLVMValueRef entry_alloca(LLVMTypeRef type, const char* name);
  // A new builder placed before the entry block's first instruction, where
  // stack slots are made; the caller disposes of it.
  LLVMBuilderRef entry_builder();
};

// Stops the process: the MIR and the code generator disagree.
[[noreturn]] void internal_error(const std::string& message);
// An unsigned 32-bit decimal field name with one optional leading '+'.
std::optional<uint32_t> read_field_number(std::string_view text);
// Whether `print`/`println` print the value of `id` as text: it is declared
// `str`, or a string literal or format string.
bool prints_as_text(const Mir& mir, uint32_t id);
// Whether `id` is declared a float: its 64 bits are a double's.
bool is_float_value(const Mir& mir, uint32_t id);

// What the optimiser may assume of a finished module: every definition but
// `main` internal, every definition nounwind, no call of a program function
// a call of the C library function of its name; the one call of a helper
// called once is not inlined past its caller's fold budget. Run after the
// IR dump and before optimising, on every path that finishes a module.
void seal_program_functions(LLVMModuleRef module);
// Marks a function, or a call, that ends the process: noreturn, cold and
// nounwind, so the optimiser keeps the failing path out of hot code.
void mark_never_returns(LLVMValueRef function_or_call);

// Runs "default<O3>" over the module; a failing pipeline is ignored.
void optimize_module(LLVMModuleRef module, LLVMTargetMachineRef machine);

// Writes the module as an object file at `path` for `target`: "wasm32-wasi"
// and "wasm32" give WebAssembly, any other text the host. Declarations the
// JIT binds are first renamed to the runtime's exported names, so the linked
// program reaches the host functions the JIT run reaches. The file is
// written last: a failure leaves no partial object.
support::Status finalize_and_aot(LLVMCodegen& codegen, const std::string& path, const std::string& target);
// The name under which the runtime exports the host function at `address`,
// or empty when no export list holds it.
std::string_view export_name_of(void* address);

// The host function the last entry of `table` that covers `name` reaches,
// or null.
void* table_binding(std::span<const HostBinding> table, std::string_view name);
// The fixed list, then the two tables, in binding order.
std::vector<std::vector<HostBinding>> host_binding_tables();
// The host function for a module function named by the vector prefix rule,
// or null.
void* vector_prefix_binding(std::string_view name);
// The C signature of the host function a declared name is bound to, or
// nothing when no binding names it.
std::optional<std::string_view> host_binding_signature(std::string_view name);
// Whether a call of `name` reaches a host function of the runtime: a binding,
// the vector prefix rule, an exported host function or a stop that generated
// code calls.
bool names_host_function(std::string_view name);

// Stops the program unless 0 <= index < length (both i64); the builder goes
// on in the passing block.
void gen_bounds_check(LLVMCodegen& cg, LLVMValueRef index, LLVMValueRef length);

// ---- host signatures (host_signatures.cpp) ---------------------------------

// The C signature of the exported host function of that name, or "".
std::string_view export_signature(std::string_view name);
// The C signature a call of `declared_name` reaches: its binding's host
// function, else the export of that name; "" when no host function is known.
std::string_view declared_host_signature(std::string_view declared_name);
// The LLVM type of one signature letter, or null for '?'.
LLVMTypeRef c_type(LLVMContextRef context, char code);
bool is_signed_code(char code);
// The LLVM function type of a signature, or null when a type has no letter.
LLVMTypeRef host_function_type(LLVMContextRef context, std::string_view signature);

// ---- host-call check (host_call_check.cpp) ----------------------------------

// The refusal of a call of `name` with `args` arguments where it takes
// `params`; every arity refusal of code generation reads so.
std::string wrong_arity_message(std::string_view name, size_t params, size_t args);
// The error code of a code-generation refusal by its message's form
// (argument count, argument type, undefined function), or "".
std::string_view refusal_code(std::string_view message);
// Checks a call of `fn` from `c` against the C signature of the host
// function the name reaches (declared_host_signature), and converts float
// arguments of floating-point parameters; false when the call is refused.
// Calls of the program's own functions and of names with no host function
// pass unchecked.
bool check_host_call(LLVMCodegen& cg, LLVMValueRef fn, const MirStmt::Call& c, const Mir& mir,
                     std::vector<LLVMValueRef>& args);

}  // namespace kivo::backend::codegen
