#include <gtest/gtest.h>

#include <llvm-c/Analysis.h>
#include <llvm-c/Core.h>

#include "support/debug_text.hpp"

namespace {

TEST(DebugQuoted, EscapesLikeTheSystemPrintsStrings) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"a\"b\\\n", R"("a\"b\\\n")"},
      {"\x07", R"("\u{7}")"},
      {"e\xCC\x81", R"("e\u{301}")"},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"tab\there\r", R"("tab\there\r")"},
      {"it's", R"("it's")"},
      {"\xE3\x80\x80", R"("\u{3000}")"},
      // One U+FFFD per maximal ill-formed subsequence, as everywhere else.
      {"\xE2\x82" "a", "\"\xEF\xBF\xBD" "a\""},
      {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kivo::support::debug_quoted(c.input), c.expected) << "input: " << c.input;
  }
}

// The compiler links the one shared LLVM library; a module must build and verify.
TEST(LlvmLink, CreatesAndVerifiesAModule) {
  LLVMContextRef ctx = LLVMContextCreate();
  LLVMModuleRef mod = LLVMModuleCreateWithNameInContext("module", ctx);
  char* err = nullptr;
  EXPECT_EQ(LLVMVerifyModule(mod, LLVMReturnStatusAction, &err), 0);
  LLVMDisposeMessage(err);
  LLVMDisposeModule(mod);
  LLVMContextDispose(ctx);
}

}  // namespace
