// The one table of two-operand operators, for operator expressions and for
// calls of operator names alike. Integers are signed unless an operand is
// declared unsigned (for a shift, the left one): then `>>` shifts in zeros,
// and division, remainder and comparisons read the 64 bits as unsigned.
// "and"/"or" compare their operands with 0; the "bit"/"_i64" forms work on
// bits.
#include <fmt/format.h>

#include "backend/codegen/codegen.hpp"

namespace kivo::backend::codegen {

namespace {

using middle::types::TypeTag;

// And, Or and Xor combine bits, while LogicAnd and LogicOr reduce both operands to true or false
// first.
enum class Op { Add, Sub, Mul, Div, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, LogicAnd, LogicOr };

struct OperatorName {
  std::string_view name;
  Op op;
};

// Spelling decides the meaning: "and" maps to LogicAnd, but "and_i64", "bitand" and "&" map to
// And. The search takes the first match, so a name added twice would keep its earlier meaning.
const OperatorName kOperators[] = {
    {"+", Op::Add},        {"add", Op::Add},       {"add_i64", Op::Add},  {"-", Op::Sub},        {"sub", Op::Sub},
    {"sub_i64", Op::Sub},  {"*", Op::Mul},         {"mul", Op::Mul},      {"mul_i64", Op::Mul},  {"/", Op::Div},
    {"div", Op::Div},      {"div_i64", Op::Div},   {"%", Op::Mod},        {"mod", Op::Mod},      {"mod_i64", Op::Mod},
    {"&", Op::And},        {"bitand", Op::And},    {"and_i64", Op::And},  {"|", Op::Or},         {"bitor", Op::Or},
    {"or_i64", Op::Or},    {"^", Op::Xor},         {"bitxor", Op::Xor},   {"xor_i64", Op::Xor},  {"<<", Op::Shl},
    {"shl", Op::Shl},      {"shl_i64", Op::Shl},   {">>", Op::Shr},       {"shr", Op::Shr},      {"shr_i64", Op::Shr},
    {"==", Op::Eq},        {"eq", Op::Eq},         {"eq_i64", Op::Eq},    {"!=", Op::Ne},        {"ne", Op::Ne},
    {"ne_i64", Op::Ne},    {"<", Op::Lt},          {"lt", Op::Lt},        {"lt_i64", Op::Lt},    {">", Op::Gt},
    {"gt", Op::Gt},        {"gt_i64", Op::Gt},     {"<=", Op::Le},        {"le", Op::Le},        {"le_i64", Op::Le},
    {">=", Op::Ge},        {"ge", Op::Ge},         {"ge_i64", Op::Ge},    {"&&", Op::LogicAnd},  {"and", Op::LogicAnd},
    {"or", Op::LogicOr},   {"||", Op::LogicOr},
};

// A linear search by exact spelling. The result points into the static table, so it stays valid
// for the whole run; null means the name is no operator, which is_binary_operator turns into
// false.
const OperatorName* find_operator(std::string_view name) {
  for (const OperatorName& entry : kOperators) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// A missing type counts as signed, so ids without a recorded type get signed code.
bool is_unsigned(const Type* type) {
  if (type == nullptr) return false;
  switch (type->tag()) {
    case TypeTag::U8: case TypeTag::U16: case TypeTag::U32: case TypeTag::U64: case TypeTag::Usize: return true;
    default: return false;
  }
}

}  // namespace

bool is_binary_operator(std::string_view name) { return find_operator(name) != nullptr; }

Signedness operand_signedness_of(const Type& type) {
  return is_unsigned(&type) ? Signedness::Unsigned : Signedness::Signed;
}

Signedness operand_signedness(const Mir& mir, std::string_view op, uint32_t left, uint32_t right) {
  // A shift is as signed as the value shifted: `-16i64 >> n` keeps its sign
  // whatever the type of the count.
  const OperatorName* entry = find_operator(op);
  // Replacing the right id makes the tests below look at the left type twice. With an i64 left and
  // a u64 count, the result is Signed.
  if (entry != nullptr && (entry->op == Op::Shl || entry->op == Op::Shr)) right = left;
  auto is_float = [](const Type* t) { return t != nullptr && (t->is(TypeTag::F64) || t->is(TypeTag::F32)); };
  // Float is tested before unsigned, so an f64 beside a u64 gives Float.
  if (is_float(mir.types.get(left)) || is_float(mir.types.get(right))) return Signedness::Float;
  // One unsigned operand is enough: comparing an i64 of -1 with a u64 reads the -1 as
  // 18446744073709551615.
  return is_unsigned(mir.types.get(left)) || is_unsigned(mir.types.get(right)) ? Signedness::Unsigned
                                                                                : Signedness::Signed;
}

// The operator on two doubles held as their bits; arithmetic gives the bits
// of the result, comparisons 1 or 0 (false for NaN, except `!=`).
LLVMValueRef LLVMCodegen::gen_float_operator(std::string_view name, LLVMValueRef a, LLVMValueRef b) {
  const OperatorName* entry = find_operator(name);
  // The entry is dereferenced below, so this call must not come back.
  if (entry == nullptr) internal_error(fmt::format("Unsupported binary operator: {}", name));
  LLVMBuilderRef bd = builder();
  // A bit cast reinterprets the word and converts nothing: 0x3FF0000000000000 becomes 1.0, whereas
  // the integer 1 would become a tiny denormal. Callers must pass the bits of a double.
  LLVMValueRef x = LLVMBuildBitCast(bd, a, f64_type, "fa");
  LLVMValueRef y = LLVMBuildBitCast(bd, b, f64_type, "fb");
  auto bits = [&](LLVMValueRef v) { return LLVMBuildBitCast(bd, v, i64_type, "fbits"); };
  // The outcome is widened to the integer 1 or 0; unlike the arithmetic results, it is not the
  // bits of a double.
  auto compare = [&](LLVMRealPredicate p) { return LLVMBuildZExt(bd, LLVMBuildFCmp(bd, p, x, y, "fcmp"), i64_type, "fcmp_ext"); };
  switch (entry->op) {
    case Op::Add: return bits(LLVMBuildFAdd(bd, x, y, "fadd"));
    case Op::Sub: return bits(LLVMBuildFSub(bd, x, y, "fsub"));
    case Op::Mul: return bits(LLVMBuildFMul(bd, x, y, "fmul"));
    case Op::Div: return bits(LLVMBuildFDiv(bd, x, y, "fdiv"));
    case Op::Mod: return bits(LLVMBuildFRem(bd, x, y, "frem"));
    case Op::Eq: return compare(LLVMRealOEQ);
    case Op::Ne: return compare(LLVMRealUNE);
    case Op::Lt: return compare(LLVMRealOLT);
    case Op::Gt: return compare(LLVMRealOGT);
    case Op::Le: return compare(LLVMRealOLE);
    case Op::Ge: return compare(LLVMRealOGE);
    // Bitwise, shift and logical operators work on the raw words. Passing Signed matters: Float
    // would send gen_operator straight back here, without end.
    default: return gen_operator(name, a, b, Signedness::Signed);
  }
}

LLVMValueRef LLVMCodegen::gen_operator(std::string_view name, LLVMValueRef a, LLVMValueRef b, Signedness sign) {
  const OperatorName* entry = find_operator(name);
  if (entry == nullptr) internal_error(fmt::format("Unsupported binary operator: {}", name));
  if (sign == Signedness::Float) return gen_float_operator(name, a, b);
  LLVMBuilderRef bd = builder();
  const bool is_signed = sign == Signedness::Signed;
  // Picks the predicate by signedness and zero-extends the one-bit answer, so true is 1; a sign
  // extension would make it -1.
  auto compare = [&](LLVMIntPredicate s, LLVMIntPredicate u, const char* nm, const char* ext) {
    return LLVMBuildZExt(bd, LLVMBuildICmp(bd, is_signed ? s : u, a, b, nm), i64_type, ext);
  };
  switch (entry->op) {
    case Op::Add: return LLVMBuildAdd(bd, a, b, "add");
    case Op::Sub: return LLVMBuildSub(bd, a, b, "sub");
    case Op::Mul: return LLVMBuildMul(bd, a, b, "mul");
    // LLVM leaves division by zero undefined, and also the lowest signed value divided by -1, so
    // both division forms go through checked_div. The flag selects the remainder.
    case Op::Div: return checked_div(a, b, false, "div", sign);
    case Op::Mod: return checked_div(a, b, true, "mod", sign);
    case Op::And: return LLVMBuildAnd(bd, a, b, "and");
    case Op::Or: return LLVMBuildOr(bd, a, b, "or");
    case Op::Xor: return LLVMBuildXor(bd, a, b, "xor");
    // LLVM gives a poison value for a shift by 64 or more on a 64-bit word, hence the count passes
    // through shift_amount. Left shifts need no signed variant.
    case Op::Shl: return LLVMBuildShl(bd, a, shift_amount(b), "shl");
    case Op::Shr:
      // With a = -16 and a count of 2, the arithmetic shift gives -4, and the logical one gives
      // 0x3FFFFFFFFFFFFFFC.
      return is_signed ? LLVMBuildAShr(bd, a, shift_amount(b), "shr") : LLVMBuildLShr(bd, a, shift_amount(b), "shr");
    case Op::Eq: return compare(LLVMIntEQ, LLVMIntEQ, "eq", "eq_ext");
    case Op::Ne: return compare(LLVMIntNE, LLVMIntNE, "ne", "ne_ext");
    case Op::Lt: return compare(LLVMIntSLT, LLVMIntULT, "lt", "lt_ext");
    case Op::Gt: return compare(LLVMIntSGT, LLVMIntUGT, "gt", "gt_ext");
    case Op::Le: return compare(LLVMIntSLE, LLVMIntULE, "le", "le_ext");
    case Op::Ge: return compare(LLVMIntSGE, LLVMIntUGE, "ge", "ge_ext");
    case Op::LogicAnd:
    case Op::LogicOr: {
      // Both operands are already computed values here, so nothing is short-circuited at this
      // point. Testing them against 0 first matters: 6 and 1 give 1, while a bitwise 6 & 1 would
      // give 0.
      LLVMValueRef l = LLVMBuildICmp(bd, LLVMIntNE, a, i64(0), "left_bool");
      LLVMValueRef r = LLVMBuildICmp(bd, LLVMIntNE, b, i64(0), "right_bool");
      const bool is_and = entry->op == Op::LogicAnd;
      LLVMValueRef v = is_and ? LLVMBuildAnd(bd, l, r, "and") : LLVMBuildOr(bd, l, r, "or");
      return LLVMBuildZExt(bd, v, i64_type, is_and ? "and_ext" : "or_ext");
    }
  }
  // Not reached, since each enumerator returns inside the switch; it gives the function a return
  // on its closing path.
  return a;
}

}  // namespace kivo::backend::codegen
