// Properties of the generated module that decide how well LLVM can optimise
// it: programs lowered from source as the driver lowers them, the module
// inspected before and after finishing. Instructions are counted, never
// compared as printed text.
#include <gtest/gtest.h>

#include <string>

#include "backend/mir_builder.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::testing {
namespace {

namespace ast = frontend::ast;
using middle::mir::gen::MirGen;

std::vector<Mir> lower_source(const std::string& source) {
  auto parsed = frontend::parser::top_level::parse_kivo(source);
  EXPECT_TRUE(parsed.ok()) << "parse failed:\n" << source;
  std::vector<Mir> mirs;
  if (!parsed.ok()) return mirs;
  for (const ast::AstNode& item : parsed.value()) {
    if (item.is<ast::FuncDef>()) mirs.push_back(MirGen::new_().lower_to_mir(item));
  }
  return mirs;
}

size_t count_in_function(LLVMValueRef fn, LLVMOpcode opcode) {
  size_t n = 0;
  for (LLVMBasicBlockRef b = LLVMGetFirstBasicBlock(fn); b; b = LLVMGetNextBasicBlock(b)) {
    for (LLVMValueRef i = LLVMGetFirstInstruction(b); i; i = LLVMGetNextInstruction(i)) {
      if (LLVMGetInstructionOpcode(i) == opcode) ++n;
    }
  }
  return n;
}

// A repeat array is one zeroed block and, for a value other than 0, one fill
// loop: the stores in `main` do not grow with the length.
TEST(CodegenModule, RepeatArraysAreFilledByOneLoop) {
  struct Case {
    const char* source;
    int64_t result;
  };
  const Case cases[] = {
      {"fn main() -> i64 { let a = [0; 3000]; a[0] + a[2999] }", 0},
      {"fn main() -> i64 { let a = [7; 3000]; a[0] + a[1500] + a[2999] }", 21},
      {"fn main() -> i64 { let k = 4; let a = [k * 2 - 1; 3000]; a[0] + a[2999] }", 14},
  };
  for (const Case& c : cases) {
    LLVMContextRef context = LLVMContextCreate();
    {
      auto codegen = LLVMCodegen::new_(context, "module");
      codegen->gen_mirs(lower_source(c.source));
      LLVMValueRef main = LLVMGetNamedFunction(codegen->module(), "main");
      ASSERT_NE(main, nullptr) << c.source;
      EXPECT_LT(count_in_function(main, LLVMStore), 200u) << c.source;
      auto engine = codegen->finalize_and_jit("native");
      ASSERT_TRUE(engine.ok()) << c.source << ": " << engine.error();
      support::LeakCheckPaused compiled_allocations;
      const auto run = reinterpret_cast<int64_t (*)()>(engine.value()->function_address("main"));
      EXPECT_EQ(run(), c.result) << c.source;
    }
    LLVMContextDispose(context);
  }
}

}  // namespace
}  // namespace kivo::testing
