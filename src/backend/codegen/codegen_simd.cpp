// SIMD calls: names that start like a vector operation are lowered inline,
// never sent to the runtime. Until vector lowering lands every such call
// yields 0.
#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

bool LLVMCodegen::is_simd_operation(std::string_view name) {
  for (std::string_view prefix : {"simd_", "simd::", "vector_", "Vector::", "Vector__"}) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

void LLVMCodegen::handle_simd_operation(const MirStmt::Call& call, const Mir& mir) {
  store_local(call.dest, i64(0));
}

}  // namespace kivo::backend::codegen
