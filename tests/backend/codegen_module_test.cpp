// Properties of the generated module that decide how well LLVM can optimise
// it: programs lowered from source as the driver lowers them, the module
// inspected before and after finishing. Instructions are counted, never
// compared as printed text.
#include <gtest/gtest.h>

#include <string>

#include "backend/mir_builder.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "workflows/scratch.hpp"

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

bool has_attribute(LLVMValueRef fn_or_call, const char* name) {
  const unsigned kind = LLVMGetEnumAttributeKindForName(name, std::string_view(name).size());
  if (LLVMIsACallInst(fn_or_call) != nullptr) {
    return LLVMGetCallSiteEnumAttribute(fn_or_call, LLVMAttributeFunctionIndex, kind) != nullptr;
  }
  return LLVMGetEnumAttributeAtIndex(fn_or_call, LLVMAttributeFunctionIndex, kind) != nullptr;
}

std::string name_of(LLVMValueRef value) {
  size_t length = 0;
  const char* name = LLVMGetValueName2(value, &length);
  return std::string(name, length);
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

const char* const kHelperProgram = R"(
fn triple(x: i64) -> i64 { x * 3 }
fn pick(a: &[i64; 4], i: i64, d: i64) -> i64 { a[i] / d + a[i] % d }
fn fib(n: i64) -> i64 { if n < 2 { n } else { fib(n - 1) + fib(n - 2) } }
fn main() -> i64 { let a = [10, 20, 30, 40]; triple(2) + pick(&a, 2, 7) + fib(10) }
)";

// Only `main` is reached from outside; everything else may be inlined and
// dropped, and nothing unwinds. Both ways of finishing a module agree.
TEST(CodegenModule, OnlyMainStaysExternalAndNothingUnwinds) {
  for (const bool object : {false, true}) {
    const char* way = object ? "object file" : "JIT";
    LLVMContextRef context = LLVMContextCreate();
    {
      auto codegen = LLVMCodegen::new_(context, "module");
      codegen->gen_mirs(lower_source(kHelperProgram));
      test::Scratch dir;
      // The engine owns the module from here on: it must outlive the look.
      std::unique_ptr<backend::codegen::JitEngine> engine;
      if (object) {
        auto written = backend::codegen::finalize_and_aot(*codegen, (dir / "m.o").string(), "native");
        ASSERT_TRUE(written.ok()) << written.error();
      } else {
        auto finished = codegen->finalize_and_jit("native");
        ASSERT_TRUE(finished.ok()) << finished.error();
        engine = std::move(finished.value());
        support::LeakCheckPaused compiled_allocations;
        EXPECT_EQ(reinterpret_cast<int64_t (*)()>(engine->function_address("main"))(), 6 + 4 + 2 + 55);
      }
      LLVMModuleRef module = codegen->module();
      size_t definitions = 0;
      for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn; fn = LLVMGetNextFunction(fn)) {
        if (LLVMIsDeclaration(fn)) continue;
        ++definitions;
        const std::string name = name_of(fn);
        const LLVMLinkage want = name == "main" ? LLVMExternalLinkage : LLVMInternalLinkage;
        EXPECT_EQ(LLVMGetLinkage(fn), want) << way << ": " << name;
        EXPECT_TRUE(has_attribute(fn, "nounwind")) << way << ": " << name;
      }
      // `fib` calls itself, so it is not inlined away.
      EXPECT_GE(definitions, 2u) << way;
      EXPECT_NE(LLVMGetNamedFunction(module, "main"), nullptr) << way;
    }
    LLVMContextDispose(context);
  }
}

// A helper that only one function calls is folded into it whatever its
// size once it is internal; past a budget per caller the calls of such
// helpers stay calls, so no function grows without bound. What a helper
// brings counts with what is folded into it: a chain of helpers, each
// calling the next once, is cut into pieces too. Every helper is internal.
TEST(CodegenModule, OnceCalledHelpersPastTheFoldBudgetKeepTheirCall) {
  constexpr int kHelpers = 40;
  std::string body;
  for (int k = 0; k < 40; ++k) body += " + x * 3 - 1";
  struct Case {
    const char* shape;
    bool chained;  // h(k) calls h(k+1); else `main` calls each
  };
  for (const Case& c : {Case{"called by main", false}, Case{"chained", true}}) {
    std::string source = "fn twice(x: i64) -> i64 { x * 2 }\n";
    std::string calls;
    int64_t expected = 0;
    for (int f = kHelpers - 1; f >= 0; --f) {
      const std::string next = c.chained && f + 1 < kHelpers ? " + h" + std::to_string(f + 1) + "(x + 1)" : "";
      source += "fn h" + std::to_string(f) + "(x: i64) -> i64 { x" + body + next + " }\n";
      if (!c.chained) calls += " + h" + std::to_string(f) + "(" + std::to_string(f) + ")";
    }
    if (c.chained) calls = " + h0(0)";
    source += "fn main() -> i64 { twice(1) + twice(2)" + calls + " }\n";
    for (int64_t x = 0; x < kHelpers; ++x) expected += x + 40 * (x * 3 - 1);
    expected += 2 + 4;

    LLVMContextRef context = LLVMContextCreate();
    {
      auto codegen = LLVMCodegen::new_(context, "module");
      codegen->gen_mirs(lower_source(source));
      backend::codegen::seal_program_functions(codegen->module());
      const unsigned noinline = LLVMGetEnumAttributeKindForName("noinline", 8);
      size_t folded = 0;
      size_t kept_calls = 0;
      for (int f = 0; f < kHelpers; ++f) {
        LLVMValueRef fn = LLVMGetNamedFunction(codegen->module(), ("h" + std::to_string(f)).c_str());
        ASSERT_NE(fn, nullptr) << c.shape << ": h" << f;
        EXPECT_EQ(LLVMGetLinkage(fn), LLVMInternalLinkage) << c.shape << ": h" << f;
        LLVMValueRef call = LLVMGetUser(LLVMGetFirstUse(fn));
        (LLVMGetCallSiteEnumAttribute(call, LLVMAttributeFunctionIndex, noinline) != nullptr ? kept_calls : folded) += 1;
      }
      EXPECT_GT(folded, 0u) << c.shape;
      EXPECT_GT(kept_calls, 0u) << c.shape;
      EXPECT_EQ(LLVMGetLinkage(LLVMGetNamedFunction(codegen->module(), "twice")), LLVMInternalLinkage) << c.shape;
      EXPECT_EQ(LLVMGetLinkage(LLVMGetNamedFunction(codegen->module(), "main")), LLVMExternalLinkage) << c.shape;
      auto engine = codegen->finalize_and_jit("native");
      ASSERT_TRUE(engine.ok()) << c.shape << ": " << engine.error();
      support::LeakCheckPaused compiled_allocations;
      EXPECT_EQ(reinterpret_cast<int64_t (*)()>(engine.value()->function_address("main"))(), expected) << c.shape;
    }
    LLVMContextDispose(context);
  }
}

// `/` and `%` compute inline; the host call that prints the zero-divisor
// message, like the bounds-check stop, sits only on a path that ends the
// process, marked so that the optimiser keeps it out of the hot code.
TEST(CodegenModule, FailurePathsAreColdAndDivisionIsInline) {
  LLVMContextRef context = LLVMContextCreate();
  {
    auto codegen = LLVMCodegen::new_(context, "module");
    codegen->gen_mirs(lower_source(kHelperProgram));
    size_t stops = 0;
    for (LLVMValueRef fn = LLVMGetFirstFunction(codegen->module()); fn; fn = LLVMGetNextFunction(fn)) {
      for (LLVMBasicBlockRef b = LLVMGetFirstBasicBlock(fn); b; b = LLVMGetNextBasicBlock(b)) {
        for (LLVMValueRef i = LLVMGetFirstInstruction(b); i; i = LLVMGetNextInstruction(i)) {
          if (LLVMGetInstructionOpcode(i) != LLVMCall) continue;
          LLVMValueRef callee = LLVMGetCalledValue(i);
          const std::string name = name_of(callee);
          if (name != "div_i64" && name != "kivo_index_out_of_bounds") continue;
          ++stops;
          const std::string where = name + " called in " + name_of(fn);
          EXPECT_EQ(LLVMGetInstructionOpcode(LLVMGetBasicBlockTerminator(b)), LLVMUnreachable) << where;
          for (const char* attribute : {"noreturn", "cold"}) {
            EXPECT_TRUE(has_attribute(i, attribute) || has_attribute(callee, attribute)) << where << ": " << attribute;
          }
        }
      }
    }
    // Two divisions and two reads of a[i] in `pick`.
    EXPECT_GE(stops, 3u);
    LLVMValueRef pick = LLVMGetNamedFunction(codegen->module(), "pick");
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(count_in_function(pick, LLVMSDiv), 1u);
    EXPECT_EQ(count_in_function(pick, LLVMSRem), 1u);
  }
  LLVMContextDispose(context);
}

}  // namespace
}  // namespace kivo::testing
