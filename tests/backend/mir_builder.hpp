// Hand-made MIR for back-end tests, and a runner that compiles a list of
// functions in the JIT and calls one of them.
#pragma once

#include <llvm-c/Core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend/codegen/codegen.hpp"
#include "support/sanitizers.hpp"

namespace kivo::testing {

namespace mm = middle::mir::mir;
using backend::codegen::LLVMCodegen;
using mm::Mir;
using mm::MirExpr;
using mm::MirStmt;

// Ids are handed out from 1; parameters take the first n ids.
struct MirBuilder {
  Mir mir;
  uint32_t next = 1;

  explicit MirBuilder(std::string name, size_t params = 0) {
    mir.name = std::move(name);
    for (size_t k = 0; k < params; ++k) {
      uint32_t id = next++;
      mir.params.emplace_back("p" + std::to_string(k), static_cast<uint32_t>(k));
      mir.exprs.insert_or_assign(id, MirExpr::Var{id});
    }
  }
  uint32_t expr(MirExpr e) {
    uint32_t id = next++;
    mir.exprs.insert_or_assign(id, std::move(e));
    return id;
  }
  uint32_t lit(int64_t v) { return expr(MirExpr::Lit{v}); }
  // A slot: an id whose expression reads itself.
  uint32_t slot() {
    uint32_t id = next++;
    mir.exprs.insert_or_assign(id, MirExpr::Var{id});
    return id;
  }
  uint32_t binop(std::string op, uint32_t l, uint32_t r) { return expr(MirExpr::BinaryOp{l, std::move(op), r}); }
  uint32_t call(std::string callee, mm::IdList args, std::vector<middle::types::Type> type_args = {}) {
    uint32_t d = slot();
    mir.stmts.push_back(MirStmt::Call{std::move(callee), std::move(args), std::move(type_args), d});
    return d;
  }
  // A call of a name the program wrote.
  uint32_t written_call(std::string callee, mm::IdList args, std::vector<middle::types::Type> type_args = {}) {
    uint32_t d = slot();
    mir.stmts.push_back(MirStmt::Call{std::move(callee), std::move(args), std::move(type_args), d, true});
    return d;
  }
  void assign(uint32_t dest, uint32_t value) { mir.stmts.push_back(MirStmt::Assign{dest, value}); }
  void ret(uint32_t value) { mir.stmts.push_back(MirStmt::Return{value}); }
  void push(MirStmt s) { mir.stmts.push_back(std::move(s)); }
};

// Owns the context, the code generator and the engine of one test module.
struct Compiled {
  LLVMContextRef context = LLVMContextCreate();
  std::unique_ptr<LLVMCodegen> codegen;
  std::unique_ptr<backend::codegen::JitEngine> engine;
  std::string error;

  explicit Compiled(const std::vector<Mir>& mirs, const std::string& target = "native") {
    codegen = LLVMCodegen::new_(context, "module");
    codegen->gen_mirs(mirs);
    auto finished = codegen->finalize_and_jit(target);
    if (finished.ok()) {
      engine = std::move(finished.value());
    } else {
      error = finished.error();
    }
  }
  ~Compiled() {
    engine.reset();
    codegen.reset();
    LLVMContextDispose(context);
  }
  int64_t call(const std::string& name) const {
    auto fn = reinterpret_cast<int64_t (*)()>(engine->function_address(name));
    // Compiled code frees nothing it allocates, as in kivoc.
    support::LeakCheckPaused compiled_allocations;
    return fn();
  }
};

}  // namespace kivo::testing
