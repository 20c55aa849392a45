// The table of functions every module declares before any MIR is lowered.
#pragma once

#include <span>
#include <string_view>

namespace kivo::backend::codegen {

struct RuntimeDeclaration {
  std::string_view name;
  std::string_view result;  // one type letter (see runtime_decls.cpp)
  std::string_view params;  // one letter per parameter
  bool variadic = false;
  bool intrinsic = false;  // added without an explicit linkage
};

std::span<const RuntimeDeclaration> runtime_declarations();

}  // namespace kivo::backend::codegen
