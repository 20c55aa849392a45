// A kivo source text compiled in-process for the benchmarks, its main
// ready to call.
#pragma once

#include <llvm-c/Core.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "backend/codegen/codegen.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/resolver/resolver.hpp"

namespace kivo::bench {

namespace ast = kivo::frontend::ast;
using kivo::backend::codegen::JitEngine;
using kivo::backend::codegen::LLVMCodegen;

// Takes a source through parsing, constant evaluation, registration, lowering to MIR and code
// generation, all in the constructor, and aborts if parsing or the JIT step fails. The main
// pointer leads into code held by engine, so call it only while the Program lives.
struct Program {
  LLVMContextRef context = LLVMContextCreate();
  std::unique_ptr<LLVMCodegen> codegen;
  std::unique_ptr<JitEngine> engine;
  int64_t (*main)() = nullptr;

  explicit Program(const char* source) {
    auto parsed = kivo::frontend::parser::top_level::parse_kivo(source);
    if (!parsed.ok()) std::abort();
    ast::Nodes items = parsed.value();
    // Without a result from evaluation, the items go on as parsed.
    if (auto evaluated = kivo::middle::ctfe::evaluate_constants(items)) items = evaluated.value();
    kivo::middle::resolver::Resolver resolver;
    // Register every item first: the functions lowered below are taken from the resolver, not from
    // items.
    for (const ast::AstNode& item : items) resolver.register_(item);
    std::vector<kivo::middle::mir::mir::Mir> mirs;
    for (const ast::AstNode& def : resolver.get_registered_funcs()) mirs.push_back(resolver.lower_to_mir(def));
    codegen = LLVMCodegen::new_(context, "module");
    codegen->gen_mirs(mirs);
    auto finished = codegen->finalize_and_jit("native");
    if (!finished.ok()) std::abort();
    engine = std::move(finished.value());
    main = reinterpret_cast<int64_t (*)()>(engine->function_address("main"));
  }
  ~Program() {
    // Members would otherwise be destroyed after this body, when the context they were built on is
    // already gone.
    engine.reset();
    codegen.reset();
    LLVMContextDispose(context);
  }
};

}  // namespace kivo::bench
