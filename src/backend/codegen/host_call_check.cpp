// The one check of a host-function call, the same in the JIT, a linked
// program and WebAssembly and for every family of host functions: the C
// signature behind the name says how many arguments the function reads and
// what kind of value each must be (a number, text, an address, or a function
// taking so many arguments).
#include <fmt/format.h>

#include "backend/codegen/codegen.hpp"
#include "runtime/c_signature.hpp"

namespace kivo::backend::codegen {

namespace {

using middle::types::TypeTag;

constexpr std::string_view kArityHead = "function ";
constexpr std::string_view kArityMiddle = " arguments but is called with ";
constexpr std::string_view kTypeMismatch = "Argument type mismatch: ";
constexpr std::string_view kUndefined = "Undefined function: ";
constexpr std::string_view kUndefinedField = "Undefined field: ";

bool is_integer_code(char code) { return std::string_view("lqQiuhHcb").find(code) != std::string_view::npos; }
bool is_floating_code(char code) { return code == 'd' || code == 'f'; }
bool is_function_code(char code) { return code >= '0' && code <= '9'; }

std::string function_name(LLVMValueRef fn) {
  size_t len = 0;
  const char* text = LLVMGetValueName2(fn, &len);
  return std::string(text, len);
}

// What a program hands over, as far as its type and form tell.
struct Given {
  enum class Kind { Unknown, Integer, Literal, Float, Scalar, Text, Function, Other };
  Kind kind = Kind::Unknown;
  size_t arity = 0;  // of a function
  std::string type;  // of a scalar or another value, for the message
};

bool is_text_type(const Type& t) {
  if (t.is(TypeTag::Str)) return true;
  if (const auto* r = t.as<Type::Ref>()) return r->referent->is(TypeTag::Str);
  if (const auto* p = t.as<Type::Ptr>()) return p->pointee->is(TypeTag::Str);
  return false;
}

bool is_integer_type(const Type& t) {
  const auto tag = static_cast<int>(t.tag());
  return tag >= static_cast<int>(TypeTag::I8) && tag <= static_cast<int>(TypeTag::Usize);
}

Given given_argument(const LLVMCodegen& cg, const Mir& mir, uint32_t id) {
  using Kind = Given::Kind;
  if (auto fn = cg.function_addresses.find(id); fn != cg.function_addresses.end()) {
    return {Kind::Function, fn->second};
  }
  if (prints_as_text(mir, id)) return {Kind::Text};
  const MirExpr* expr = mir.exprs.get(id);
  const bool literal = expr != nullptr && (expr->is<MirExpr::Lit>() || expr->is<MirExpr::ConstEval>());
  const Type* type = mir.types.get(id);
  if (type == nullptr) return {literal ? Kind::Literal : Kind::Unknown};
  if (is_text_type(*type)) return {Kind::Text};
  if (is_integer_type(*type)) return {literal ? Kind::Literal : Kind::Integer};
  if (type->is(TypeTag::F64) || type->is(TypeTag::F32)) return {Kind::Float};
  if (type->is(TypeTag::Bool) || type->is(TypeTag::Char)) return {Kind::Scalar, 0, type->display_name()};
  return {Kind::Other, 0, type->display_name()};
}

std::string parameters(size_t n) { return fmt::format("{} parameter{}", n, n == 1 ? "" : "s"); }

std::string wanted_text(char code) {
  if (is_floating_code(code)) return "a number";
  if (is_integer_code(code)) return "an integer";
  if (code == 's') return "text";
  if (is_function_code(code)) return fmt::format("a function of {}", parameters(static_cast<size_t>(code - '0')));
  return "an address";
}

std::string given_text(const Given& g) {
  switch (g.kind) {
    case Given::Kind::Unknown: return "a value of unknown type";
    case Given::Kind::Integer:
    case Given::Kind::Literal: return "a number";
    case Given::Kind::Float: return "a float";
    case Given::Kind::Text: return "text";
    case Given::Kind::Function: return fmt::format("a function of {}", parameters(g.arity));
    case Given::Kind::Scalar:
    case Given::Kind::Other: return fmt::format("a `{}`", g.type);
  }
  return "a value";
}

// Whether a parameter of signature letter `code` cannot take `g`. What
// lowering passes on its own is trusted but for the two kinds no parameter
// of that letter can read (it hands word-sized cells a float's bits on
// purpose); what the program wrote must be of the parameter's kind. An
// address may be any integer the program holds (a handle kept in an `i64`),
// but never a number written in place of one.
bool refused(char code, const Given& g, bool written) {
  using Kind = Given::Kind;
  const bool address = runtime::is_address_code(code);
  if (!written) return (is_floating_code(code) && g.kind == Kind::Text) || (address && g.kind == Kind::Float);
  if (is_function_code(code)) return g.kind != Kind::Function || g.arity != static_cast<size_t>(code - '0');
  if (code == 's') return g.kind != Kind::Text && g.kind != Kind::Unknown;
  if (address) return g.kind == Kind::Literal || g.kind == Kind::Float || g.kind == Kind::Scalar || g.kind == Kind::Function;
  const bool not_a_number = g.kind == Kind::Text || g.kind == Kind::Function || g.kind == Kind::Other;
  return not_a_number || (is_integer_code(code) && g.kind == Kind::Float);
}

std::string kind_mismatch(std::string_view name, std::string_view wanted, size_t position, const Given& g) {
  return fmt::format("{}function {} takes {} as argument {} but is given {}", kTypeMismatch, name, wanted, position,
                     given_text(g));
}

// One conversion of a printf format: the kind of argument it reads, or
// nothing for "%%"; an unknown conversion (or "%n", which writes through
// its argument) reads as '?'.
struct Conversion {
  char wants = 0;  // 'i' integer, 'f' float, 's' text, 'p' address, '?' none that works
  std::string text;
};

std::vector<Conversion> printf_conversions(std::string_view format) {
  std::vector<Conversion> out;
  for (size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at)) {
    const size_t start = at++;
    at = format.find_first_not_of("-+ #0'", at);
    auto number_or_star = [&] {
      if (at < format.size() && format[at] == '*') {
        out.push_back({'i', "*"});
        ++at;
      } else {
        at = std::min(format.size(), format.find_first_not_of("0123456789", at));
      }
    };
    number_or_star();
    if (at < format.size() && format[at] == '.') {
      ++at;
      number_or_star();
    }
    at = std::min(format.size(), format.find_first_not_of("hlLqjzt", at));
    if (at >= format.size()) {
      out.push_back({'?', std::string(format.substr(start))});
      break;
    }
    const char conversion = format[at++];
    if (conversion == '%') continue;
    const std::string_view kinds[] = {"diouxXc", "eEfFgGaA", "s", "p"};
    const char wants[] = {'i', 'f', 's', 'p'};
    char kind = '?';
    for (size_t k = 0; k < 4; ++k) {
      if (kinds[k].find(conversion) != std::string_view::npos) kind = wants[k];
    }
    out.push_back({kind, std::string(format.substr(start, at - start))});
  }
  return out;
}

// printf reads its arguments by its format's conversions, so each must be of
// the kind its conversion reads, and a float is handed over as a double.
bool check_printf(LLVMCodegen& cg, const MirStmt::Call& c, const Mir& mir, std::vector<LLVMValueRef>& args) {
  const MirExpr* format = c.args.empty() ? nullptr : mir.exprs.get(c.args[0]);
  if (format == nullptr || !format->is<MirExpr::StringLit>()) {
    cg.compile_error(fmt::format("{}printf takes its format as a string literal, so that its arguments can be "
                                 "checked against it",
                                 kTypeMismatch));
    return false;
  }
  const std::vector<Conversion> conversions = printf_conversions(format->as<MirExpr::StringLit>()->text);
  if (conversions.size() + 1 != args.size()) {
    cg.compile_error(wrong_arity_message("printf", conversions.size() + 1, args.size()));
    return false;
  }
  bool accepted = true;
  for (size_t i = 0; i < conversions.size(); ++i) {
    const Conversion& conversion = conversions[i];
    const Given g = given_argument(cg, mir, c.args[i + 1]);
    bool fits = false;
    switch (conversion.wants) {
      case 'i': fits = !refused('l', g, true); break;
      case 'f': fits = g.kind == Given::Kind::Float; break;
      case 's': fits = !refused('s', g, true); break;
      case 'p': fits = g.kind != Given::Kind::Float && g.kind != Given::Kind::Function; break;
    }
    if (!fits) {
      cg.compile_error(fmt::format("{}printf's conversion `{}` cannot take argument {}, {}", kTypeMismatch,
                                   conversion.text, i + 2, given_text(g)));
      accepted = false;
    } else if (conversion.wants == 'f') {
      args[i + 1] = LLVMBuildBitCast(cg.builder(), args[i + 1], cg.f64_type, "float_bits");
    }
  }
  return accepted;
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
// call with another count, or with a value of another kind than a parameter
// takes, cannot work; it is refused before any code runs. A float value
// travels as a double's bits and is handed over as that double; an unsigned
// integer becomes the double of its value.
bool check_host_call(LLVMCodegen& cg, LLVMValueRef fn, const MirStmt::Call& c, const Mir& mir,
                     std::vector<LLVMValueRef>& args) {
  const std::string name = function_name(fn);
  if (cg.is_program_function(fn)) return true;
  // Lowering's own calls hand word-sized cells a float's bits on purpose;
  // only what the program wrote is checked by kind.
  const bool written = c.written && c.callee == name;
  if (name == "printf" && written) return check_printf(cg, c, mir, args);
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
  bool accepted = true;
  for (size_t i = 0; i < params; ++i) {
    const char code = signature[i + 1];
    const Given g = given_argument(cg, mir, c.args[i]);
    if (refused(code, g, written)) {
      cg.compile_error(kind_mismatch(name, wanted_text(code), i + 1, g));
      accepted = false;
    } else if (is_floating_code(code) && g.kind == Given::Kind::Float) {
      args[i] = LLVMBuildBitCast(cg.builder(), args[i], cg.f64_type, "float_bits");
    } else if (is_floating_code(code) && operand_signedness(mir, "", c.args[i], c.args[i]) == Signedness::Unsigned) {
      args[i] = LLVMBuildUIToFP(cg.builder(), args[i], cg.f64_type, "unsigned_to_f64");
    }
  }
  return accepted;
}

}  // namespace kivo::backend::codegen
