// Code size against input size: programs lowered from source as the driver
// lowers them, with the module's instructions counted before optimisation.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <llvm/IR/Module.h>

#include <string>

#include "backend/codegen/module_parts.hpp"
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

// What is generated for `source`; `inspect`, when given, sees the module
// before it is finished.
template <class Inspect = void (*)(llvm::Module&)>
Generated generate(const std::string& source, Inspect inspect = [](llvm::Module&) {}) {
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
    inspect(*llvm::unwrap(codegen->module()));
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

// A function of more blocks than the optimiser is given gets a part of its
// own, emitted by the quick code generator, and calls the optimised code of
// the functions beside it.
TEST(CodegenGrowth, FunctionTooLargeToOptimiseRunsBesideOptimisedOnes) {
  constexpr int kSteps = 1200;  // three blocks each
  std::string big = "fn big(x: i64) -> i64 { let mut s = x;";
  int64_t expected = 5;
  for (int k = 0; k < kSteps; ++k) {
    big += fmt::format(" if s % 7 == {} {{ s = step(s, {}); }} else {{ s = s + 1; }}", k % 7, k % 5);
    expected = expected % 7 == k % 7 ? expected * 3 % 1000 + k % 5 : expected + 1;
  }
  big += " s }";
  const std::string source = "fn step(s: i64, k: i64) -> i64 { s * 3 % 1000 + k }\n" + big +
                             "\nfn main() -> i64 { big(5) }";
  llvm::SmallVector<unsigned, 4> owners;
  unsigned unoptimised = 0;
  Generated out = generate(source, [&](llvm::Module& module) {
    const backend::codegen::PartPlan plan = backend::codegen::plan_parts(module, 2);
    unoptimised = plan.unoptimised;
    for (const char* name : {"step", "big", "main"}) owners.push_back(plan.owner.at(module.getFunction(name)));
    for (const llvm::GlobalValue* copy : plan.copies[plan.unoptimised]) {
      EXPECT_FALSE(llvm::isa<llvm::Function>(copy)) << copy->getName().str() << " copied into the unoptimised part";
    }
  });
  ASSERT_EQ(out.error, "");
  EXPECT_EQ(out.result, expected);
  EXPECT_EQ(unoptimised, 2U);
  EXPECT_LT(owners[0], 2U);
  EXPECT_EQ(owners[1], 2U);
  EXPECT_LT(owners[2], 2U);
}

}  // namespace
}  // namespace kivo::testing
