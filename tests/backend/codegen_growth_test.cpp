// Code size against input size: programs lowered from source as the driver
// lowers them, with the module's instructions counted before optimisation.
#include <gtest/gtest.h>

#include <string>

#include "backend/mir_builder.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::testing {
namespace {

namespace ast = frontend::ast;
using middle::mir::gen::MirGen;

struct Generated {
  size_t instructions = 0;
  int64_t result = 0;
  std::string error;
};

size_t count_instructions(LLVMModuleRef module) {
  size_t n = 0;
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn; fn = LLVMGetNextFunction(fn)) {
    for (LLVMBasicBlockRef b = LLVMGetFirstBasicBlock(fn); b; b = LLVMGetNextBasicBlock(b)) {
      for (LLVMValueRef i = LLVMGetFirstInstruction(b); i; i = LLVMGetNextInstruction(i)) ++n;
    }
  }
  return n;
}

Generated generate(const std::string& source) {
  Generated out;
  auto parsed = frontend::parser::top_level::parse_kivo(source);
  if (!parsed.ok()) {
    out.error = "parse failed";
    return out;
  }
  std::vector<Mir> mirs;
  for (const ast::AstNode& item : parsed.value()) {
    if (item.is<ast::FuncDef>()) mirs.push_back(MirGen::new_().lower_to_mir(item));
  }
  LLVMContextRef context = LLVMContextCreate();
  {
    auto codegen = LLVMCodegen::new_(context, "module");
    codegen->gen_mirs(mirs);
    out.instructions = count_instructions(codegen->module());
    auto engine = codegen->finalize_and_jit("native");
    if (engine.ok()) {
      out.result = reinterpret_cast<int64_t (*)()>(engine.value()->function_address("main"))();
    } else {
      out.error = engine.error();
    }
  }
  LLVMContextDispose(context);
  return out;
}

// Every term of a chain is generated once: its value is read where it is
// used, not computed again from the whole chain before it.
TEST(CodegenGrowth, OperandChainsGrowLinearly) {
  struct Case {
    const char* name;
    std::string term;  // appended n times to `x`
    int64_t per_term;  // what each term adds to x = 3
  };
  const Case cases[] = {
      {"additions", " + 1", 1},
      {"products and additions", " * 1 + 2", 2},
      {"subtractions", " - 1", -1},
  };
  for (const Case& c : cases) {
    Generated sizes[2];
    for (int k = 0; k < 2; ++k) {
      const size_t n = 1000 * static_cast<size_t>(k + 1);
      std::string chain = "x";
      for (size_t i = 0; i < n; ++i) chain += c.term;
      sizes[k] = generate("fn main() -> i64 { let x = 3; " + chain + " }");
      ASSERT_EQ(sizes[k].error, "") << c.name << " with " << n << " terms";
      EXPECT_EQ(sizes[k].result, 3 + c.per_term * static_cast<int64_t>(n)) << c.name << " with " << n << " terms";
    }
    EXPECT_LE(static_cast<double>(sizes[1].instructions), 2.2 * static_cast<double>(sizes[0].instructions))
        << c.name << ": " << sizes[0].instructions << " instructions for 1,000 terms, " << sizes[1].instructions
        << " for 2,000";
  }
}

}  // namespace
}  // namespace kivo::testing
