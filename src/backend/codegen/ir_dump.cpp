// The module's text as LLVM's debug dump writes it, in one write. The C
// interface offers the dump only to an unbuffered standard error, a system
// call per token (hundreds of thousands for a large program), and its
// to-string form prints declarations differently; the C++ printer with the
// dump's own settings gives the same bytes into a buffer.
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdio>
#include <string>

#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

void write_ir_dump(LLVMModuleRef module, std::FILE* out) {
  std::string text;
  llvm::raw_string_ostream stream(text);
  llvm::unwrap(module)->print(stream, nullptr, /*ShouldPreserveUseListOrder=*/false, /*IsForDebug=*/true);
  stream.flush();
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

}  // namespace kivo::backend::codegen
