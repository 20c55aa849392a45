// Module generation: MIR functions of one compilation become LLVM functions.
// Needs: MIR whose operand ids have table entries (a missing one reads as 0).
// Guarantees: one zero-initialised i64 slot per id a body reads, writes or
// takes the address of, created in "entry"; parameters copied into slots 1..n; every block terminated, so a
// module built from valid MIR verifies; generic functions are skipped.
#include "backend/codegen/codegen.hpp"

#include <fmt/format.h>
#include <llvm-c/Analysis.h>

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "backend/codegen/runtime_decls.hpp"
#include "backend/codegen/struct_storage.hpp"

namespace kivo::backend::codegen {

namespace mm = middle::mir::mir;

[[noreturn]] void internal_error(const std::string& message) {
  std::fprintf(stderr, "internal error in code generation: %s\n", message.c_str());
  std::abort();
}

// ---- construction ----------------------------------------------------------

LLVMCodegen::LLVMCodegen(LLVMContextRef ctx, std::string_view name) : context(ctx) {
  module_ = LLVMModuleCreateWithNameInContext(std::string(name).c_str(), context);
  builder_ = LLVMCreateBuilderInContext(context);
  i64_type = LLVMInt64TypeInContext(context);
  f64_type = LLVMDoubleTypeInContext(context);
  v4i64_type = LLVMVectorType(i64_type, 4);
  ptr_type = LLVMPointerTypeInContext(context, 0);
  void_type = LLVMVoidTypeInContext(context);
  declare_runtime_interface();
}

LLVMCodegen::~LLVMCodegen() {
  LLVMDisposeBuilder(builder_);
  if (module_owned_) LLVMDisposeModule(module_);
}

void LLVMCodegen::declare_runtime_interface() {
  auto letter = [&](char c) -> LLVMTypeRef {
    switch (c) {
      case 'l': return i64_type;
      case 'p': return ptr_type;
      case 'v': return void_type;
      case 'i': return LLVMInt32TypeInContext(context);
      case 'b': return LLVMInt8TypeInContext(context);
      case 'c': return LLVMInt1TypeInContext(context);
    }
    internal_error(fmt::format("unknown type letter '{}' in the runtime declarations", c));
  };
  for (const RuntimeDeclaration& d : runtime_declarations()) {
    std::vector<LLVMTypeRef> params;
    for (char c : d.params) params.push_back(letter(c));
    LLVMTypeRef type = LLVMFunctionType(letter(d.result[0]), params.data(), static_cast<unsigned>(params.size()),
                                        d.variadic ? 1 : 0);
    LLVMValueRef fn = LLVMAddFunction(module_, std::string(d.name).c_str(), type);
    if (!d.intrinsic) LLVMSetLinkage(fn, LLVMExternalLinkage);
  }
}

std::string LLVMCodegen::ir_text() const {
  char* text = LLVMPrintModuleToString(module_);
  std::string out(text);
  LLVMDisposeMessage(text);
  return out;
}

void LLVMCodegen::compile_error(std::string message) {
  if (std::find(compile_errors_.begin(), compile_errors_.end(), message) == compile_errors_.end()) {
    compile_errors_.push_back(std::move(message));
  }
}

LLVMValueRef LLVMCodegen::lookup_module(const std::string& name) const {
  return LLVMGetNamedFunction(module_, name.c_str());
}

// ---- helpers -----------------------------------------------------------------

LLVMValueRef LLVMCodegen::current_function() const {
  LLVMBasicBlockRef block = LLVMGetInsertBlock(builder_);
  if (block == nullptr) internal_error("the builder is not positioned at a block");
  return LLVMGetBasicBlockParent(block);
}

bool LLVMCodegen::block_terminated() const {
  LLVMBasicBlockRef block = LLVMGetInsertBlock(builder_);
  return block != nullptr && LLVMGetBasicBlockTerminator(block) != nullptr;
}

LLVMBasicBlockRef LLVMCodegen::append_block(const char* name) {
  return LLVMAppendBasicBlockInContext(context, current_function(), name);
}

LLVMBuilderRef LLVMCodegen::entry_builder() {
  if (entry_block == nullptr) internal_error("no entry block for a stack slot");
  LLVMBuilderRef b = LLVMCreateBuilderInContext(context);
  LLVMValueRef first = LLVMGetFirstInstruction(entry_block);
  if (first != nullptr) {
    LLVMPositionBuilderBefore(b, first);
  } else {
    LLVMPositionBuilderAtEnd(b, entry_block);
  }
  return b;
}

LLVMValueRef LLVMCodegen::entry_alloca(LLVMTypeRef type, const char* name) {
  LLVMBuilderRef b = entry_builder();
  LLVMValueRef slot = LLVMBuildAlloca(b, type, name);
  LLVMDisposeBuilder(b);
  return slot;
}

// Most ids name expression trees that are computed where they are used and
// never read from memory; a slot (and its zeroing store) for each of them
// would make a function's IR several times the size of its code. A slot is
// made the first time an id is read, written or has its address taken.
LLVMValueRef LLVMCodegen::local_slot(uint32_t id) {
  auto [it, fresh] = locals.try_emplace(id, nullptr);
  if (!fresh) return it->second;
  LLVMBuilderRef b = entry_builder();
  it->second = LLVMBuildAlloca(b, i64_type, "");
  // Zero before the function's first instruction, so no path ever reads
  // an unwritten slot; a slot written once before all its reads needs no
  // zero (see written_before_read).
  if (written_first.count(id) == 0) LLVMBuildStore(b, i64(0), it->second);
  LLVMDisposeBuilder(b);
  return it->second;
}

LLVMValueRef LLVMCodegen::load_local(uint32_t id) {
  LLVMValueRef slot = local_slot(id);
  // A read generated before the one write: the slot is zeroed after all,
  // right behind its allocation.
  if (written_first.erase(id) != 0) {
    LLVMBuilderRef b = LLVMCreateBuilderInContext(context);
    LLVMPositionBuilderBefore(b, LLVMGetNextInstruction(slot));
    LLVMBuildStore(b, i64(0), slot);
    LLVMDisposeBuilder(b);
  }
  return LLVMBuildLoad2(builder_, i64_type, slot, "");
}

void LLVMCodegen::store_local(uint32_t id, LLVMValueRef value) {
  LLVMValueRef slot = local_slot(id);
  LLVMBuildStore(builder_, to_i64(value, "to_i64"), slot);
  written_first.erase(id);
}

namespace {

// Which slots every path writes before it reads them, statement by
// statement in the order code generation follows.
struct AssignedWalk {
  explicit AssignedWalk(const Mir& walked) : mir(walked) {}

  const Mir& mir;
  std::unordered_set<uint32_t> assigned;  // written on every path to here
  std::vector<uint32_t> log;              // `assigned` in the order of writing
  std::unordered_set<uint32_t> unsure;    // read where some path has not written
  bool ended = false;                     // no path reaches here
  int loops = 0;

  // `assigned` as it stood at some point: the writes logged up to then,
  // named by how many there were and the stamp of the last. It is still
  // within `assigned` while that write is still logged under its stamp.
  struct Point {
    size_t writes = 0;
    uint64_t stamp = 0;
  };
  std::vector<uint64_t> stamps;  // per entry of `log`
  uint64_t next_stamp = 0;
  // Per id, where its whole tree was last read. Reading it again where
  // `assigned` holds at least as much finds nothing new: a long expression
  // whose every step reads the tree of the steps before would otherwise be
  // walked once per step.
  std::unordered_map<uint32_t, Point> read_at;

  Point here() const { return log.empty() ? Point{} : Point{log.size(), stamps.back()}; }
  bool still_assigned(const Point& p) const {
    return p.writes == 0 || (p.writes <= log.size() && stamps[p.writes - 1] == p.stamp);
  }

  void write(uint32_t id) {
    if (!assigned.insert(id).second) return;
    log.push_back(id);
    stamps.push_back(++next_stamp);
  }

  // The writes since `mark`, taken back.
  std::vector<uint32_t> undo(size_t mark) {
    std::vector<uint32_t> delta(log.begin() + static_cast<std::ptrdiff_t>(mark), log.end());
    for (uint32_t id : delta) assigned.erase(id);
    log.resize(mark);
    stamps.resize(mark);
    return delta;
  }

  // Every id an operand's tree reaches counts as read: a fold's result is
  // read from its slot, and an address taken hands the slot out.
  void read(uint32_t root) {
    const Point now = here();
    std::vector<uint32_t> pending{root};
    while (!pending.empty()) {
      const uint32_t id = pending.back();
      pending.pop_back();
      auto [seen, fresh] = read_at.try_emplace(id, now);
      if (!fresh) {
        if (still_assigned(seen->second)) continue;
        seen->second = now;
      }
      if (assigned.count(id) == 0) unsure.insert(id);
      const MirExpr* expr = mir.exprs.get(id);
      if (expr == nullptr) continue;
      if (auto address = expr->as<MirExpr::AddressOf>()) unsure.insert(address->id);
      if (auto timing = expr->as<MirExpr::TimingOwned>()) unsure.insert(timing->id);
      for (uint32_t operand : mm::expr_operands(*expr)) pending.push_back(operand);
    }
  }

  // A nested list run from here; what it wrote is taken back and returned,
  // with whether it ends every path.
  std::pair<std::vector<uint32_t>, bool> branch(const MirBody& body) {
    const size_t mark = log.size();
    walk(body);
    const bool stopped = std::exchange(ended, false);
    return {undo(mark), stopped};
  }

  void walk(const MirBody& body) {
    for (const MirStmt& stmt : body) {
      if (ended) return;  // code generation skips what follows a jump
      for (uint32_t operand : mm::stmt_operands(stmt)) read(operand);
      if (auto s = stmt.as<MirStmt::If>()) {
        auto [then_writes, then_stops] = branch(s->then_body);
        auto [else_writes, else_stops] = branch(s->else_body);
        if (then_stops && else_stops) {
          ended = true;
        } else if (then_stops || else_stops) {
          for (uint32_t id : then_stops ? else_writes : then_writes) write(id);
        } else {
          const std::unordered_set<uint32_t> other(else_writes.begin(), else_writes.end());
          for (uint32_t id : then_writes) {
            if (other.count(id) != 0) write(id);
          }
        }
      } else if (auto s = stmt.as<MirStmt::While>()) {
        ++loops;
        branch(s->body);
        --loops;
      } else if (auto s = stmt.as<MirStmt::ForRange>()) {
        write(s->var_id);
        ++loops;
        branch(s->body);
        --loops;
      } else if (auto s = stmt.as<MirStmt::TryProp>()) {
        write(s->ok_dest);  // the error's path returns
      } else if (stmt.is<MirStmt::Return>() || (loops > 0 && (stmt.is<MirStmt::Break>() || stmt.is<MirStmt::Continue>()))) {
        ended = true;
      } else {
        for (uint32_t dest : mm::stmt_destinations(stmt)) write(dest);
      }
    }
  }
};

// Slots that every path writes before reading them, so the zero each slot
// starts with is never seen. Most of a function's slots are such, and a
// slot LLVM sees written at the function's entry as well as where its value
// is made is promoted by a walk over every block the entry dominates: with
// thousands of checks (each a branch) and a slot per temporary, compiling
// one function took minutes.
std::unordered_set<uint32_t> written_before_read(const Mir& mir, size_t params) {
  AssignedWalk walk(mir);
  for (size_t k = 0; k < params; ++k) walk.write(static_cast<uint32_t>(k + 1));
  walk.walk(mir.stmts);
  std::unordered_set<uint32_t> out;
  std::vector<const MirBody*> pending{&mir.stmts};
  while (!pending.empty()) {
    const MirBody* body = pending.back();
    pending.pop_back();
    for (const MirStmt& stmt : *body) {
      for (uint32_t dest : mm::stmt_destinations(stmt)) {
        if (walk.unsure.count(dest) == 0) out.insert(dest);
      }
      for (const MirBody* nested : mm::stmt_bodies(stmt)) pending.push_back(nested);
    }
  }
  for (size_t k = 0; k < params; ++k) {
    if (walk.unsure.count(static_cast<uint32_t>(k + 1)) == 0) out.insert(static_cast<uint32_t>(k + 1));
  }
  return out;
}

}  // namespace

LLVMValueRef LLVMCodegen::to_ptr(LLVMValueRef v, const char* name) {
  if (LLVMGetTypeKind(LLVMTypeOf(v)) == LLVMPointerTypeKind) return v;
  return LLVMBuildIntToPtr(builder_, to_i64(v, "to_i64"), ptr_type, name);
}

// Every slot holds an i64: narrower integers are sign-extended, pointers
// converted, doubles truncated toward zero.
LLVMValueRef LLVMCodegen::to_i64(LLVMValueRef v, const char* name) {
  LLVMTypeRef t = LLVMTypeOf(v);
  switch (LLVMGetTypeKind(t)) {
    case LLVMIntegerTypeKind: {
      const unsigned width = LLVMGetIntTypeWidth(t);
      if (width == 64) return v;
      if (width == 1) return LLVMBuildZExt(builder_, v, i64_type, name);
      return width < 64 ? LLVMBuildSExt(builder_, v, i64_type, name) : LLVMBuildTrunc(builder_, v, i64_type, name);
    }
    case LLVMPointerTypeKind: return LLVMBuildPtrToInt(builder_, v, i64_type, name);
    case LLVMDoubleTypeKind:
    case LLVMFloatTypeKind: return LLVMBuildFPToSI(builder_, v, i64_type, name);
    default: internal_error("a value that is not an integer where an integer is needed");
  }
}

LLVMTypeRef LLVMCodegen::get_struct_type(const std::string& key, unsigned n) {
  auto it = struct_types.find(key);
  if (it != struct_types.end()) return it->second;
  std::vector<LLVMTypeRef> members(n, i64_type);
  LLVMTypeRef t = LLVMStructTypeInContext(context, members.data(), n, 0);
  struct_types.emplace(key, t);
  return t;
}

LLVMValueRef LLVMCodegen::intrinsic(const char* name, std::vector<LLVMTypeRef> overloads) {
  const unsigned id = LLVMLookupIntrinsicID(name, std::string_view(name).size());
  if (id == 0) internal_error(fmt::format("unknown intrinsic {}", name));
  return LLVMGetIntrinsicDeclaration(module_, id, overloads.data(), overloads.size());
}

LLVMValueRef LLVMCodegen::call(LLVMValueRef fn, std::vector<LLVMValueRef> args, const char* name) {
  LLVMTypeRef type = LLVMGlobalGetValueType(fn);
  const unsigned params = LLVMCountParamTypes(type);
  const bool variadic = LLVMIsFunctionVarArg(type);
  if (args.size() != params && !(variadic && args.size() > params)) {
    size_t len = 0;
    const char* fname = LLVMGetValueName2(fn, &len);
    compile_error(wrong_arity_message(std::string_view(fname, len), params, args.size()));
    // Keep the module well-formed: adjust the call to the declaration.
    args.resize(params, i64(0));
  }
  std::vector<LLVMTypeRef> param_types(params);
  if (params) LLVMGetParamTypes(type, param_types.data());
  // Narrow and floating-point types occur only in host functions declared
  // with their C signature, whose letters say how to convert.
  std::string_view signature;
  auto host_code = [&](unsigned position) {
    if (signature.empty()) {
      size_t len = 0;
      const char* fname = LLVMGetValueName2(fn, &len);
      signature = declared_host_signature(std::string_view(fname, len));
    }
    return position < signature.size() ? signature[position] : 'l';
  };
  std::vector<std::pair<unsigned, const char*>> extensions;
  for (unsigned i = 0; i < params; ++i) {
    LLVMTypeKind want = LLVMGetTypeKind(param_types[i]);
    if (want == LLVMPointerTypeKind) {
      args[i] = to_ptr(args[i], "inttoptr");
    } else if (want == LLVMIntegerTypeKind && LLVMGetIntTypeWidth(param_types[i]) < 64) {
      args[i] = LLVMBuildTrunc(builder_, to_i64(args[i], "to_i64"), param_types[i], "arg_trunc");
      // The C convention widens arguments below 32 bits in the caller.
      if (LLVMGetIntTypeWidth(param_types[i]) < 32) {
        extensions.emplace_back(i + 1, is_signed_code(host_code(i + 1)) ? "signext" : "zeroext");
      }
    } else if (want == LLVMIntegerTypeKind && LLVMGetIntTypeWidth(param_types[i]) > 64) {
      args[i] = LLVMBuildIntCast2(builder_, to_i64(args[i], "to_i64"), param_types[i], is_signed_code(host_code(i + 1)),
                                  "arg_wide");
    } else if (want == LLVMDoubleTypeKind || want == LLVMFloatTypeKind) {
      args[i] = to_floating(args[i], param_types[i]);
    } else {
      args[i] = to_i64(args[i], "to_i64");
    }
  }
  LLVMTypeRef result_type = LLVMGetReturnType(type);
  const LLVMTypeKind result_kind = LLVMGetTypeKind(result_type);
  const bool returns = result_kind != LLVMVoidTypeKind;
  LLVMValueRef result =
      LLVMBuildCall2(builder_, type, fn, args.data(), static_cast<unsigned>(args.size()), returns ? name : "");
  for (const auto& [index, kind] : extensions) {
    const unsigned attribute = LLVMGetEnumAttributeKindForName(kind, std::strlen(kind));
    LLVMAddCallSiteAttribute(result, index, LLVMCreateEnumAttribute(context, attribute, 0));
  }
  // Results come back in the value model: a narrow integer widened by its
  // own signedness, a floating-point number as the bits of a double.
  if (result_kind == LLVMIntegerTypeKind && LLVMGetIntTypeWidth(result_type) != 64) {
    const unsigned width = LLVMGetIntTypeWidth(result_type);
    if (width > 64) return LLVMBuildTrunc(builder_, result, i64_type, "result_cut");
    return is_signed_code(host_code(0)) ? LLVMBuildSExt(builder_, result, i64_type, "result_sext")
                                        : LLVMBuildZExt(builder_, result, i64_type, "result_zext");
  }
  if (result_kind == LLVMFloatTypeKind) result = LLVMBuildFPExt(builder_, result, f64_type, "result_wide");
  if (result_kind == LLVMFloatTypeKind || result_kind == LLVMDoubleTypeKind) {
    return LLVMBuildBitCast(builder_, result, i64_type, "result_bits");
  }
  return result;
}

LLVMValueRef LLVMCodegen::to_floating(LLVMValueRef v, LLVMTypeRef type) {
  const LLVMTypeKind kind = LLVMGetTypeKind(LLVMTypeOf(v));
  if (kind == LLVMDoubleTypeKind || kind == LLVMFloatTypeKind) return LLVMBuildFPCast(builder_, v, type, "to_float");
  return LLVMBuildSIToFP(builder_, to_i64(v, "to_i64"), type, "int_to_float");
}

void LLVMCodegen::expect_true(LLVMValueRef branch) {
  LLVMTypeRef i32 = LLVMInt32TypeInContext(context);
  LLVMMetadataRef weights[] = {LLVMMDStringInContext2(context, "branch_weights", 14),
                               LLVMValueAsMetadata(LLVMConstInt(i32, 1u << 20, 0)),
                               LLVMValueAsMetadata(LLVMConstInt(i32, 1, 0))};
  const unsigned kind = LLVMGetMDKindIDInContext(context, "prof", 4);
  LLVMSetMetadata(branch, kind, LLVMMetadataAsValue(context, LLVMMDNodeInContext2(context, weights, 3)));
}

LLVMValueRef LLVMCodegen::checked_div(LLVMValueRef a, LLVMValueRef b, bool remainder, const char* name,
                                      Signedness sign) {
  a = to_i64(a, "to_i64");
  b = to_i64(b, "to_i64");
  // A zero divisor stops the program, and so does MIN / -1 (or MIN % -1)
  // of signed numbers, whose quotient is past the word.
  LLVMValueRef fine = LLVMBuildICmp(builder_, LLVMIntNE, b, i64(0), "div_nonzero");
  if (sign != Signedness::Unsigned) {
    LLVMValueRef min = LLVMBuildICmp(builder_, LLVMIntEQ, a, i64(std::numeric_limits<int64_t>::min()), "div_min");
    LLVMValueRef minus_one = LLVMBuildICmp(builder_, LLVMIntEQ, b, i64(-1), "div_m1");
    LLVMValueRef overflow = LLVMBuildAnd(builder_, min, minus_one, "div_overflow");
    fine = LLVMBuildAnd(builder_, fine, LLVMBuildNot(builder_, overflow, "div_in_range"), "div_fine");
  }
  LLVMBasicBlockRef stopped = append_block("div.stop");
  LLVMBasicBlockRef ok = append_block("div.ok");
  expect_true(LLVMBuildCondBr(builder_, fine, ok, stopped));
  LLVMPositionBuilderAtEnd(builder_, stopped);
  // The runtime's division stops the program with Rust's words for the operator.
  LLVMValueRef stop = lookup_module(remainder ? "mod_i64" : "div_i64");
  mark_never_returns(call(stop, {a, b}, "div_stop"));
  LLVMBuildUnreachable(builder_);
  LLVMPositionBuilderAtEnd(builder_, ok);
  if (sign == Signedness::Unsigned) {
    return remainder ? LLVMBuildURem(builder_, a, b, name) : LLVMBuildUDiv(builder_, a, b, name);
  }
  return remainder ? LLVMBuildSRem(builder_, a, b, name) : LLVMBuildSDiv(builder_, a, b, name);
}

// ---- module generation ---------------------------------------------------------

namespace {

bool is_generic(const Mir& mir, const std::string& name) {
  if (name.find("_inst_") != std::string::npos) return false;
  for (const auto& [id, type] : mir.types) {
    if (type.is(middle::types::TypeTag::Variable)) return true;
    if (auto named = type.as<Type::Named>()) {
      for (const Type& arg : named->args) {
        if (arg.is(middle::types::TypeTag::Variable)) return true;
      }
    }
  }
  return false;
}

// The symbol a program function is defined under: its own name, unless
// the runtime may mean that name (a function every module declares, a host
// function the JIT binds or the runtime exports). Then the name takes a
// suffix no identifier can spell, so neither takes the other's place: the
// program's `flush` keeps its body, and lowering's own calls of the
// runtime's `flush` still reach the runtime.
std::string program_symbol(LLVMModuleRef module, const std::string& name) {
  if (LLVMGetNamedFunction(module, name.c_str()) == nullptr && !names_host_function(name)) return name;
  return name + ".program";
}

}  // namespace

namespace {

bool has_lifted(const std::vector<Mir>& mirs) {
  return std::any_of(mirs.begin(), mirs.end(), [](const Mir& mir) { return !mir.lifted.empty(); });
}

// The functions with the code of their closures after them, nested ones too.
void append_with_lifted(const Mir& mir, std::vector<Mir>& out) {
  out.push_back(mir);
  out.back().lifted.clear();
  for (const Mir& inner : mir.lifted) append_with_lifted(inner, out);
}

}  // namespace

void LLVMCodegen::gen_mirs(const std::vector<Mir>& given) {
  std::vector<Mir> flattened;
  if (has_lifted(given)) {
    for (const Mir& mir : given) append_with_lifted(mir, flattened);
  }
  const std::vector<Mir>& mirs = flattened.empty() ? given : flattened;
  // Pass 1: field lists of struct literals (expressions, then StructInit
  // statements), first list per key wins.
  struct_fields.clear();
  auto record = [&](const std::string& name, const middle::mir::mir::FieldIds& fields) {
    std::vector<std::string> names;
    for (const auto& field : fields) names.push_back(field.first);
    struct_fields.try_emplace(fmt::format("struct_{}_{}", name, fields.size()), std::move(names));
  };
  std::function<void(const MirBody&)> record_inits = [&](const MirBody& body) {
    for (const MirStmt& stmt : body) {
      if (auto s = stmt.as<MirStmt::StructInit>()) record(s->name, s->fields);
      for (const MirBody* inner : mm::stmt_bodies(stmt)) record_inits(*inner);
    }
  };
  // Declared field orders first: a literal that writes its fields in
  // another order is stored by name into the declared places.
  for (const Mir& mir : mirs) {
    for (const auto& [name, fields] : mir.struct_layouts)
      struct_fields.try_emplace(fmt::format("struct_{}_{}", name, fields.size()), fields);
  }
  for (const Mir& mir : mirs) {
    for (const auto& [id, expr] : mir.exprs) {
      if (auto s = expr.as<MirExpr::Struct>()) record(s->name, s->fields);
    }
    record_inits(mir.stmts);
  }
  // Pass 2: declarations i64(i64 x n), the first function of a name
  // taking it. A function without statements (the built-in `malloc` and
  // `free`) is the runtime's of that name, which its calls reach.
  for (const Mir& mir : mirs) {
    const std::string name = mir.name.value_or("anon");
    if (mir.stmts.empty() || is_generic(mir, name) || functions.count(name)) continue;
    std::vector<LLVMTypeRef> params(mir.params.size(), i64_type);
    LLVMTypeRef type = LLVMFunctionType(i64_type, params.data(), static_cast<unsigned>(params.size()), 0);
    LLVMValueRef fn = LLVMAddFunction(module_, program_symbol(module_, name).c_str(), type);
    functions[name] = fn;
    program_functions_.insert(fn);
  }
  declare_struct_results(mirs);
  find_kept_parameters(mirs);
  // Pass 3: bodies, of the function that took each name.
  for (const Mir& mir : mirs) {
    const std::string name = mir.name.value_or("anon");
    if (mir.stmts.empty() || is_generic(mir, name)) continue;
    LLVMValueRef fn = functions.at(name);
    if (LLVMCountParams(fn) != mir.params.size() || LLVMCountBasicBlocks(fn) != 0) continue;
    auto result = struct_results.find(fn);
    if (result == struct_results.end()) {
      gen_body(fn, mir);
      continue;
    }
    if (LLVMCountBasicBlocks(result->second.into) != 0) continue;
    result_dest = LLVMGetParam(result->second.into, static_cast<unsigned>(mir.params.size()));
    result_fields = result->second.fields;
    gen_body(result->second.into, mir);
    result_dest = nullptr;
    result_fields = 0;
    gen_result_wrapper(fn, result->second, static_cast<unsigned>(mir.params.size()));
  }
}

// A function declared to return a struct gets its body under a second name
// with the caller's storage as an extra last parameter (see
// StructResultFunction).
void LLVMCodegen::declare_struct_results(const std::vector<Mir>& mirs) {
  for (const Mir& mir : mirs) {
    if (!mir.struct_result || mir.stmts.empty()) continue;
    const std::string name = mir.name.value_or("anon");
    if (is_generic(mir, name)) continue;
    auto it = functions.find(name);
    if (it == functions.end() || struct_results.count(it->second) != 0) continue;
    if (LLVMCountBasicBlocks(it->second) != 0 || LLVMCountParams(it->second) != mir.params.size()) continue;
    std::vector<LLVMTypeRef> params(mir.params.size() + 1, i64_type);
    LLVMTypeRef type = LLVMFunctionType(i64_type, params.data(), static_cast<unsigned>(params.size()), 0);
    size_t length = 0;
    const char* symbol = LLVMGetValueName2(it->second, &length);
    LLVMValueRef into = LLVMAddFunction(module_, (std::string(symbol, length) + ".result").c_str(), type);
    LLVMSetLinkage(into, LLVMInternalLinkage);
    struct_results.emplace(it->second, StructResultFunction{into, mir.struct_result->fields});
  }
}

namespace {

// Names a call statement expands inline rather than calling a function of
// the program: what they do with an address is not a callee's choice.
bool expands_inline(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "call_i64", "array_get", "stack_array_get", "swap", "read", "write", "replace", "offset", "copy",
      "copy_nonoverlapping", "is_null", "null", "null_mut", "size_of", "align_of", "__function_address",
      "__builtin_v4i64_store", "__builtin_v4i64_andnot", "__builtin_ctpop", "not", "not_i64", "-", "!",
      "unary_minus"};
  for (std::string_view n : kNames) {
    if (n == name) return true;
  }
  return LLVMCodegen::is_simd_operation(name);
}

}  // namespace

bool LLVMCodegen::argument_kept(const MirStmt::Call& call, size_t index) {
  LLVMValueRef own = call.written ? program_target(call.callee, call.type_args) : nullptr;
  if (own == nullptr) {
    // Reading an element loads from the array and keeps nothing of it.
    if (index == 0 && (call.callee == "array_get" || call.callee == "stack_array_get")) return false;
    if (expands_inline(call.callee)) return true;
  }
  LLVMValueRef fn = own != nullptr ? own
                                   : find_call_target(call.callee, call.type_args,
                                                      static_cast<unsigned>(call.args.size()), call.written);
  auto it = fn == nullptr ? kept_parameters.end() : kept_parameters.find(fn);
  if (it == kept_parameters.end() || index >= it->second.size()) return true;
  return it->second[index];
}

// Which parameters each function may keep: none at first, then whatever a
// function does with a parameter that keeps it (storing it, returning it
// uncopied, handing it on to a parameter already known to be kept), until
// nothing changes. Calls between the program's functions, recursion
// included, thus keep an address only when some function really does.
void LLVMCodegen::find_kept_parameters(const std::vector<Mir>& mirs) {
  std::vector<std::pair<const Mir*, LLVMValueRef>> bodies;
  kept_parameters.clear();
  for (const Mir& mir : mirs) {
    const std::string name = mir.name.value_or("anon");
    if (mir.stmts.empty() || is_generic(mir, name)) continue;
    auto it = functions.find(name);
    if (it == functions.end() || kept_parameters.count(it->second) != 0) continue;
    if (LLVMCountParams(it->second) != mir.params.size()) continue;
    kept_parameters.emplace(it->second, std::vector<bool>(mir.params.size(), false));
    bodies.emplace_back(&mir, it->second);
  }
  auto oracle = [this](const MirStmt::Call& call, size_t index) { return argument_kept(call, index); };
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; ++round) {
    bool changed = false;
    for (const auto& [mir, fn] : bodies) {
      const std::vector<bool> now = parameters_kept(*mir, oracle, struct_results.count(fn) != 0);
      std::vector<bool>& known = kept_parameters[fn];
      for (size_t k = 0; k < now.size() && k < known.size(); ++k) {
        if (now[k] && !known[k]) {
          known[k] = true;
          changed = true;
        }
      }
    }
    if (!changed) return;
  }
  // Not settled: assume every parameter kept.
  for (auto& [fn, known] : kept_parameters) known.assign(known.size(), true);
}

void LLVMCodegen::gen_result_wrapper(LLVMValueRef wrapper, const StructResultFunction& result, unsigned params) {
  LLVMBasicBlockRef entry = LLVMAppendBasicBlockInContext(context, wrapper, "entry");
  LLVMPositionBuilderAtEnd(builder_, entry);
  LLVMValueRef block = call(LLVMGetNamedFunction(module_, "runtime_malloc"), {i64(8 * int64_t{result.fields})},
                            "result_heap");
  std::vector<LLVMValueRef> args;
  for (unsigned k = 0; k < params; ++k) args.push_back(LLVMGetParam(wrapper, k));
  args.push_back(block);
  LLVMBuildRet(builder_, call(result.into, std::move(args), "result"));
}

void LLVMCodegen::gen_return(LLVMValueRef value) {
  LLVMValueRef v = to_i64(value, "to_i64");
  if (result_dest == nullptr) {
    release_call_arrays();
    LLVMBuildRet(builder_, v);
    return;
  }
  // Every field is read before any is written, so a result already in the
  // caller's storage (or overlapping it) copies onto itself unharmed. A
  // function that returns no struct (0) leaves zeros.
  LLVMTypeRef type = LLVMArrayType2(i64_type, result_fields);
  LLVMValueRef dest = to_ptr(result_dest, "result_dest");
  LLVMBasicBlockRef copy = append_block("result.copy");
  LLVMBasicBlockRef zero = append_block("result.zero");
  LLVMBuildCondBr(builder_, LLVMBuildICmp(builder_, LLVMIntNE, v, i64(0), "result_given"), copy, zero);
  LLVMPositionBuilderAtEnd(builder_, copy);
  LLVMValueRef src = to_ptr(v, "result_src");
  std::vector<LLVMValueRef> fields;
  for (uint32_t i = 0; i < result_fields; ++i) {
    LLVMValueRef idx[] = {i64(0), i64(i)};
    fields.push_back(LLVMBuildLoad2(builder_, i64_type, LLVMBuildGEP2(builder_, type, src, idx, 2, ""), "result_field"));
  }
  for (uint32_t i = 0; i < result_fields; ++i) {
    LLVMValueRef idx[] = {i64(0), i64(i)};
    LLVMBuildStore(builder_, fields[i], LLVMBuildGEP2(builder_, type, dest, idx, 2, ""));
  }
  release_call_arrays();
  LLVMBuildRet(builder_, result_dest);
  LLVMPositionBuilderAtEnd(builder_, zero);
  for (uint32_t i = 0; i < result_fields; ++i) {
    LLVMValueRef idx[] = {i64(0), i64(i)};
    LLVMBuildStore(builder_, i64(0), LLVMBuildGEP2(builder_, type, dest, idx, 2, ""));
  }
  release_call_arrays();
  LLVMBuildRet(builder_, result_dest);
}

void LLVMCodegen::gen_body(LLVMValueRef fn, const Mir& mir) {
  entry_block = LLVMAppendBasicBlockInContext(context, fn, "entry");
  LLVMPositionBuilderAtEnd(builder_, entry_block);
  locals.clear();
  function_addresses.clear();
  loop_stack.clear();
  folded.clear();
  plan_struct_storage(mir);

  const unsigned llvm_params = LLVMCountParams(fn);
  written_first = written_before_read(mir, std::min<size_t>(mir.params.size(), llvm_params));
  for (size_t k = 0; k < mir.params.size() && k < llvm_params; ++k) {
    LLVMBuildStore(builder_, LLVMGetParam(fn, static_cast<unsigned>(k)), local_slot(static_cast<uint32_t>(k + 1)));
  }
  for (const MirStmt& stmt : mir.stmts) {
    if (block_terminated()) break;  // dead statements after a return
    gen_stmt(stmt, mir);
  }
  if (!block_terminated()) gen_return(i64(0));
}

void LLVMCodegen::plan_struct_storage(const Mir& mir) {
  auto oracle = [this](const MirStmt::Call& call, size_t index) { return argument_kept(call, index); };
  struct_facts = analyse_structs(mir, oracle, result_dest != nullptr);
  struct_slots.clear();
  result_slots.clear();
  // Made up front, so that a return placed before a literal's first
  // evaluation releases its block too.
  call_array_blocks.clear();
  std::vector<uint32_t> ids(struct_facts.call_arrays.begin(), struct_facts.call_arrays.end());
  std::sort(ids.begin(), ids.end());
  for (uint32_t id : ids) {
    LLVMValueRef slot = entry_alloca(i64_type, "call_array_slot");
    LLVMBuilderRef b = LLVMCreateBuilderInContext(context);
    LLVMPositionBuilderAtEnd(b, entry_block);
    LLVMBuildStore(b, i64(0), slot);
    LLVMDisposeBuilder(b);
    call_array_blocks.emplace(id, slot);
  }
}

void LLVMCodegen::release_call_arrays() {
  if (call_array_blocks.empty()) return;
  LLVMValueRef free = LLVMGetNamedFunction(module_, "runtime_free");
  std::vector<std::pair<uint32_t, LLVMValueRef>> held(call_array_blocks.begin(), call_array_blocks.end());
  std::sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, slot] : held) call(free, {LLVMBuildLoad2(builder_, i64_type, slot, "call_array")}, "");
}

LLVMValueRef LLVMCodegen::gen_expr_safe(uint32_t id, const Mir& mir) {
  const MirExpr* expr = mir.exprs.get(id);
  if (expr == nullptr) return i64(0);
  return gen_expr(*expr, mir, id);
}

namespace {

// An unsigned 32-bit decimal with one optional leading '+'.
std::optional<uint32_t> read_u32(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

std::optional<uint32_t> read_field_number(std::string_view text) { return read_u32(text); }

bool prints_as_text(const Mir& mir, uint32_t id) {
  const Type* type = mir.types.get(id);
  const MirExpr* expr = mir.exprs.get(id);
  return (type != nullptr && type->is(middle::types::TypeTag::Str)) ||
         (expr != nullptr && (expr->is<MirExpr::StringLit>() || expr->is<MirExpr::FString>()));
}

bool is_float_value(const Mir& mir, uint32_t id) {
  const Type* type = mir.types.get(id);
  return type != nullptr && (type->is(middle::types::TypeTag::F64) || type->is(middle::types::TypeTag::F32));
}

uint32_t LLVMCodegen::resolve_struct_field_index(std::string_view field) const {
  for (const auto& [key, names] : struct_fields) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == field) return static_cast<uint32_t>(i);
    }
  }
  return read_u32(field).value_or(0);
}

std::vector<unsigned> LLVMCodegen::struct_member_order(const std::string& name,
                                                       const middle::mir::mir::FieldIds& fields) const {
  std::vector<unsigned> order(fields.size());
  for (unsigned i = 0; i < order.size(); ++i) order[i] = i;
  const std::vector<std::string>* layout = struct_fields.find(fmt::format("struct_{}_{}", name, fields.size()));
  if (layout == nullptr) return order;
  std::vector<bool> taken(layout->size(), false);
  std::vector<unsigned> by_name;
  for (const auto& field : fields) {
    auto it = std::find(layout->begin(), layout->end(), field.first);
    const auto member = static_cast<size_t>(it - layout->begin());
    // A name the layout lacks or repeats has no place of its own.
    if (it == layout->end() || taken[member]) return order;
    taken[member] = true;
    by_name.push_back(static_cast<unsigned>(member));
  }
  return by_name;
}

// ---- what the optimiser may assume ---------------------------------------------

namespace {

LLVMAttributeRef enum_attribute(LLVMContextRef context, std::string_view name) {
  const unsigned kind = LLVMGetEnumAttributeKindForName(name.data(), name.size());
  if (kind == 0) internal_error(fmt::format("LLVM has no attribute {}", name));
  return LLVMCreateEnumAttribute(context, kind, 0);
}

}  // namespace

void mark_never_returns(LLVMValueRef function_or_call) {
  LLVMContextRef context = LLVMGetTypeContext(LLVMTypeOf(function_or_call));
  const bool is_call = LLVMIsACallInst(function_or_call) != nullptr;
  for (std::string_view name : {"noreturn", "cold", "nounwind"}) {
    LLVMAttributeRef attribute = enum_attribute(context, name);
    if (is_call) {
      LLVMAddCallSiteAttribute(function_or_call, LLVMAttributeFunctionIndex, attribute);
    } else {
      LLVMAddAttributeAtIndex(function_or_call, LLVMAttributeFunctionIndex, attribute);
    }
  }
}

namespace {

// How much a function may grow by folding in functions that nothing else
// calls, counted in instructions before optimisation. An internal function
// with one caller is inlined into it whatever its size, so a `main` calling
// a thousand helpers once each would become one huge function: the
// optimiser's cost on it grows faster than its size, and its machine code
// cannot be emitted in parts. What a helper brings counts with everything
// folded into the helper itself, so a chain of functions each calling the
// next once folds in pieces of about this size, not into one. The call of
// a helper past the budget is kept a call, so the helper is compiled once,
// on its own.
constexpr size_t kFoldBudget = 2000;

size_t instruction_count(LLVMValueRef fn) {
  size_t count = 0;
  for (LLVMBasicBlockRef block = LLVMGetFirstBasicBlock(fn); block != nullptr; block = LLVMGetNextBasicBlock(block)) {
    for (LLVMValueRef inst = LLVMGetFirstInstruction(block); inst != nullptr; inst = LLVMGetNextInstruction(inst)) {
      ++count;
    }
  }
  return count;
}

// A program function may bear a C library function's name (`labs`,
// `strlen`): the optimiser would take a direct call of it for the library
// function and compute that instead (`labs(2)` folded to 2). Its calls are
// marked as calls of no library function.
void mark_calls_not_builtin(LLVMValueRef fn, LLVMAttributeRef nobuiltin) {
  for (LLVMUseRef use = LLVMGetFirstUse(fn); use != nullptr; use = LLVMGetNextUse(use)) {
    LLVMValueRef user = LLVMGetUser(use);
    if (LLVMIsACallInst(user) != nullptr && LLVMGetCalledValue(user) == fn) {
      LLVMAddCallSiteAttribute(user, LLVMAttributeFunctionIndex, nobuiltin);
    }
  }
}

// The one direct call that is `fn`'s only use, or null.
LLVMValueRef only_call(LLVMValueRef fn) {
  LLVMUseRef use = LLVMGetFirstUse(fn);
  if (use == nullptr || LLVMGetNextUse(use) != nullptr) return nullptr;
  LLVMValueRef user = LLVMGetUser(use);
  if (LLVMIsACallInst(user) == nullptr || LLVMGetCalledValue(user) != fn) return nullptr;
  return user;
}

// The functions among `sealed` that one call in another function is all
// the use of are folded into that caller, each bringing what is folded
// into it: callees first, so what each brings is known when its caller is
// weighed. A call whose callee would take its caller past the budget is
// marked `noinline`.
void keep_folds_within_budget(const std::vector<LLVMValueRef>& sealed, LLVMAttributeRef noinline) {
  std::unordered_map<LLVMValueRef, LLVMValueRef> call_of;  // callee -> its one call
  std::unordered_map<LLVMValueRef, std::vector<LLVMValueRef>> folded_into;  // caller -> callees
  for (LLVMValueRef fn : sealed) {
    LLVMValueRef call = only_call(fn);
    if (call == nullptr) continue;
    LLVMValueRef caller = LLVMGetBasicBlockParent(LLVMGetInstructionParent(call));
    if (caller == fn) continue;
    call_of.emplace(fn, call);
    folded_into[caller].push_back(fn);
  }
  std::unordered_set<LLVMValueRef> kept_apart;
  auto keep_apart = [&](LLVMValueRef callee) {
    LLVMAddCallSiteAttribute(call_of.at(callee), LLVMAttributeFunctionIndex, noinline);
    kept_apart.insert(callee);
  };
  std::unordered_map<LLVMValueRef, size_t> weight;  // with what is folded in
  auto weigh = [&](LLVMValueRef fn) {
    size_t grown = 0;
    for (LLVMValueRef callee : folded_into[fn]) {
      if (kept_apart.contains(callee)) continue;
      const size_t brought = weight.at(callee);
      if (grown + brought > kFoldBudget) {
        keep_apart(callee);
      } else {
        grown += brought;
      }
    }
    weight.emplace(fn, instruction_count(fn) + grown);
  };
  auto weigh_from = [&](LLVMValueRef root) {
    std::vector<std::pair<LLVMValueRef, size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto& [fn, next] = stack.back();
      const std::vector<LLVMValueRef>& callees = folded_into[fn];
      if (next < callees.size()) {
        LLVMValueRef callee = callees[next++];
        if (!weight.contains(callee) && !kept_apart.contains(callee)) stack.emplace_back(callee, 0);
        continue;
      }
      weigh(fn);
      stack.pop_back();
    }
  };
  // Depth first from each function that is folded into nothing; what is
  // left unweighed is folded round a cycle, which a kept call breaks.
  for (const auto& [caller, callees] : folded_into) {
    if (!call_of.contains(caller)) weigh_from(caller);
  }
  for (LLVMValueRef fn : sealed) {
    if (weight.contains(fn) || !call_of.contains(fn)) continue;
    keep_apart(fn);
    weigh_from(fn);
  }
}

}  // namespace

// Only `main` is reached by name from outside the module: the JIT and the
// REPL look it up, a linked program's C start-up calls it. Everything else
// is reached through calls or addresses the module itself holds, so it may
// be inlined into every caller and dropped (within the fold budget above).
// Compiled code never unwinds: a fault ends the process. A call of a
// program function is never a call of the C library.
void seal_program_functions(LLVMModuleRef module) {
  LLVMContextRef context = LLVMGetModuleContext(module);
  LLVMAttributeRef nounwind = enum_attribute(context, "nounwind");
  LLVMAttributeRef nobuiltin = enum_attribute(context, "nobuiltin");
  std::vector<LLVMValueRef> sealed;
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    if (LLVMIsDeclaration(fn)) continue;
    LLVMAddAttributeAtIndex(fn, LLVMAttributeFunctionIndex, nounwind);
    mark_calls_not_builtin(fn, nobuiltin);
    size_t length = 0;
    const char* name = LLVMGetValueName2(fn, &length);
    if (std::string_view(name, length) == "main" || LLVMGetLinkage(fn) != LLVMExternalLinkage) continue;
    LLVMSetLinkage(fn, LLVMInternalLinkage);
    sealed.push_back(fn);
  }
  keep_folds_within_budget(sealed, enum_attribute(context, "noinline"));
}

// ---- JitEngine -------------------------------------------------------------

JitEngine::~JitEngine() {
  if (engine_ != nullptr) LLVMDisposeExecutionEngine(engine_);
}

uint64_t JitEngine::function_address(const std::string& name) const {
  return LLVMGetFunctionAddress(engine_, name.c_str());
}

}  // namespace kivo::backend::codegen
