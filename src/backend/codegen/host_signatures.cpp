// The C signature behind a declared host name, and the LLVM types it maps
// to. Compiled code holds every value in 64 bits; a host function is
// declared with its own C types so a double travels in a floating-point
// register and a narrow result is widened by its own signedness, the same
// way in the JIT, a linked program and WebAssembly.
#include "backend/codegen/codegen.hpp"
#include "runtime/c_signature.hpp"

namespace kivo::backend::codegen {

std::string_view export_signature(std::string_view name) { return runtime::host_signature(name); }

std::string_view declared_host_signature(std::string_view declared_name) {
  if (auto bound = host_binding_signature(declared_name)) return *bound;
  return export_signature(declared_name);
}

LLVMTypeRef c_type(LLVMContextRef context, char code) {
  if (runtime::is_address_code(code)) return LLVMPointerTypeInContext(context, 0);
  switch (code) {
    case 'v': return LLVMVoidTypeInContext(context);
    case 'l': return LLVMInt64TypeInContext(context);
    case 'q':
    case 'Q': return LLVMInt128TypeInContext(context);
    case 'i':
    case 'u': return LLVMInt32TypeInContext(context);
    case 'h':
    case 'H': return LLVMInt16TypeInContext(context);
    case 'c':
    case 'b': return LLVMInt8TypeInContext(context);
    case 'd': return LLVMDoubleTypeInContext(context);
    case 'f': return LLVMFloatTypeInContext(context);
    default: return nullptr;
  }
}

bool is_signed_code(char code) { return code == 'i' || code == 'h' || code == 'c' || code == 'l' || code == 'q'; }

LLVMTypeRef host_function_type(LLVMContextRef context, std::string_view signature) {
  if (signature.empty() || signature.find('?') != std::string_view::npos) return nullptr;
  std::vector<LLVMTypeRef> params;
  for (char code : signature.substr(1)) params.push_back(c_type(context, code));
  return LLVMFunctionType(c_type(context, signature[0]), params.data(), static_cast<unsigned>(params.size()), 0);
}

}  // namespace kivo::backend::codegen
