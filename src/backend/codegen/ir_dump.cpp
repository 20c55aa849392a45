// The module's text as LLVM's debug dump writes it, in large writes. The C
// interface offers the dump only to an unbuffered standard error, a system
// call per token (hundreds of thousands for a large program), and its
// to-string form prints declarations differently; the C++ printer with the
// dump's own settings gives the same bytes through a buffer of its own. Not
// into one string: the text of a large module is larger than the module.
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdio>

#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

void write_ir_dump(LLVMModuleRef module, std::FILE* out) {
  std::fflush(out);
  constexpr size_t kBufferBytes = size_t(1) << 20;
  llvm::raw_fd_ostream stream(fileno(out), /*shouldClose=*/false);
  stream.SetBufferSize(kBufferBytes);
  llvm::unwrap(module)->print(stream, nullptr, /*ShouldPreserveUseListOrder=*/false, /*IsForDebug=*/true);
  stream.flush();
  // A standard error nobody reads loses the dump, as fwrite would; LLVM
  // would otherwise end the process over the unchecked error.
  stream.clear_error();
}

}  // namespace kivo::backend::codegen
