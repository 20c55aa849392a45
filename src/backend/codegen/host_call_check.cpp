// The one check of a host-function call, the same in the JIT, a linked
// program and WebAssembly and for every family of host functions: the C
// signature behind the name says how many arguments the function reads and
// what each must be.
#include <fmt/format.h>

#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

namespace {

constexpr std::string_view kArityHead = "function ";
constexpr std::string_view kArityMiddle = " arguments but is called with ";
constexpr std::string_view kTypeMismatch = "Argument type mismatch: ";
constexpr std::string_view kUndefined = "Undefined function: ";
constexpr std::string_view kUndefinedField = "Undefined field: ";

bool is_integer_code(char code) { return std::string_view("lqQiuhHcb").find(code) != std::string_view::npos; }

std::string function_name(LLVMValueRef fn) {
  size_t len = 0;
  const char* text = LLVMGetValueName2(fn, &len);
  return std::string(text, len);
}

}  // namespace

std::string wrong_arity_message(std::string_view name, size_t params, size_t args) {
  return fmt::format("{}{} takes {}{}{}", kArityHead, name, params, kArityMiddle, args);
}

std::string_view refusal_code(std::string_view message) {
  // The start of a message, a text it holds further on (or nothing), and
  // its code.
  struct Coded {
    std::string_view head;
    std::string_view holds;
    std::string_view code;
  };
  static constexpr Coded kCoded[] = {
      {kUndefined, "", "E2006"},
      {kUndefinedField, "", "E2012"},
      {"no field ", "", "E2012"},
      {kTypeMismatch, "", "E2008"},
      {kArityHead, kArityMiddle, "E2007"},
      {"SIMD operation ", kArityMiddle.substr(1), "E2007"},
      {"SIMD operation ", " argument but is called with ", "E2007"},
      {kArityHead, " but is given ", "E2008"},
      {kArityHead, " has a C type ", "E4005"},
      {"a SIMD vector of ", "", "E4005"},
  };
  for (const Coded& c : kCoded) {
    if (message.starts_with(c.head) && message.find(c.holds) != std::string_view::npos) return c.code;
  }
  return {};
}

// A host function reads exactly the registers of its own parameters, so a
// call with another count, text where it computes with a number, or a float
// where it takes an address cannot work; it is refused before any code runs,
// and so is a float the program hands to an integer parameter. (Lowering's
// own calls, named without the argument count the program's calls carry,
// hand word-sized cells a float's bits on purpose.) A float value travels as
// a double's bits and is handed over as that double; an unsigned integer
// becomes the double of its value.
bool check_host_call(LLVMCodegen& cg, LLVMValueRef fn, const MirStmt::Call& c, const Mir& mir,
                     std::vector<LLVMValueRef>& args) {
  const std::string name = function_name(fn);
  if (cg.functions.count(name) != 0) return true;
  const std::string_view signature = declared_host_signature(name);
  if (signature.empty()) return true;
  if (signature.find('?') != std::string_view::npos) {
    cg.compile_error(fmt::format("function {} has a C type that compiled code cannot pass", name));
    return false;
  }
  const size_t params = signature.size() - 1;
  if (args.size() != params) {
    cg.compile_error(wrong_arity_message(name, params, args.size()));
    return false;
  }
  const bool written = c.callee == fmt::format("{}_{}", name, params);
  bool accepted = true;
  for (size_t i = 0; i < params; ++i) {
    const char code = signature[i + 1];
    const bool number = code == 'd' || code == 'f';
    const bool is_float = is_float_value(mir, c.args[i]);
    if (number && prints_as_text(mir, c.args[i])) {
      cg.compile_error(fmt::format("function {} takes a number as argument {} but is given text", name, i + 1));
      accepted = false;
    } else if (code == 'p' && is_float) {
      cg.compile_error(fmt::format("function {} takes an address as argument {} but is given a float", name, i + 1));
      accepted = false;
    } else if (written && is_integer_code(code) && is_float) {
      cg.compile_error(fmt::format("{}function {} takes an integer as argument {} but is given a float", kTypeMismatch,
                                   name, i + 1));
      accepted = false;
    } else if (number && is_float) {
      args[i] = LLVMBuildBitCast(cg.builder(), args[i], cg.f64_type, "float_bits");
    } else if (number && operand_signedness(mir, "", c.args[i], c.args[i]) == Signedness::Unsigned) {
      args[i] = LLVMBuildUIToFP(cg.builder(), args[i], cg.f64_type, "unsigned_to_f64");
    }
  }
  return accepted;
}

}  // namespace kivo::backend::codegen
