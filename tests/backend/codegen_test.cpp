/*
 * Hand-made MIR functions are compiled in the JIT and run here, and the 64-bit integer that main()
 * returns is compared with a value worked out by hand. MirBuilder hands out the ids that tie
 * expressions and statements together, and Compiled generates, finishes and runs the module,
 * leaving either an engine or an error text. Doubles travel through the same 64-bit integers as
 * bit patterns, so a value's recorded type decides how it is read. A few tests stop earlier and
 * look at the LLVM module, the table of runtime declarations or the generator's field lookup.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include <climits>
#include <set>

#include "backend/codegen/runtime_decls.hpp"
#include "backend/mir_builder.hpp"

namespace kivo::testing {
namespace {

using middle::types::Type;
using backend::codegen::declared_host_signature;
using backend::codegen::runtime_declarations;
using backend::codegen::RuntimeDeclaration;

// Asks for the function's value type, since the type of the function value itself is just a
// pointer. LLVM allocates the text, so it is copied into a string before being handed back to
// LLVMDisposeMessage.
std::string describe(LLVMValueRef fn) {
  char* text = LLVMPrintTypeToString(LLVMGlobalGetValueType(fn));
  std::string out(text);
  LLVMDisposeMessage(text);
  return out;
}

// An empty list of functions still gives a module holding the runtime's declarations. Looking up a
// plain name finds the first declaration of it, which is how the expected types below pin the
// winner.
TEST(CodegenDeclarations, module_starts_with_the_runtime_interface_and_first_names_win) {
  LLVMContextRef context = LLVMContextCreate();
  {
    // The inner scope ends the generator's life before the context its module was made in is
    // disposed.
    LLVMCodegen cg(context, "module");
    cg.gen_mirs({});
    int count = 0;
    int bodies = 0;
    for (LLVMValueRef fn = LLVMGetFirstFunction(cg.module()); fn; fn = LLVMGetNextFunction(fn)) {
      ++count;
      if (!LLVMIsDeclaration(fn)) ++bodies;
    }
    // The total includes the renamed copies of repeated names, so adding or dropping a declaration
    // means changing this number.
    EXPECT_EQ(count, 150);
    EXPECT_EQ(bodies, 0);
    struct Case {
      const char* name;
      const char* type;
    };
    const Case cases[] = {
        {"println_i64", "void (i64)"},     {"array_push", "i64 (i64, i64)"}, {"printf", "i32 (ptr, ...)"},
        {"scheduler::init_runtime", "i64 ()"}, {"==", "i64 (i64, i64)"},   {"map_insert", "void (ptr, i64, i64)"},
    };
    for (const Case& c : cases) {
      LLVMValueRef fn = LLVMGetNamedFunction(cg.module(), c.name);
      ASSERT_NE(fn, nullptr) << c.name;
      EXPECT_EQ(describe(fn), c.type) << c.name;
    }
  }
  LLVMContextDispose(context);
}

// A declared name that reaches a host function gives what that function
// gives: one declared without a result would drop an answer such as a
// refused send's -1, and a count of its own would read registers the host
// function never set.
// (A repeated name's later copy is renamed by LLVM and never called.)
TEST(CodegenDeclarations, declared_runtime_names_return_what_their_host_functions_return) {
  std::set<std::string_view> seen;
  for (const RuntimeDeclaration& d : runtime_declarations()) {
    const std::string_view host = declared_host_signature(d.name);
    // Names without a host signature are skipped before they enter the set, and a name already
    // seen is skipped too, so just its first declaration is compared.
    if (host.empty() || !seen.insert(d.name).second) continue;
    // The signature's first character stands for the result, with 'v' for none, and each later one
    // for a parameter. A signature of three characters therefore goes with two parameters, hence
    // the size minus one below.
    EXPECT_EQ(d.result == "v", host[0] == 'v') << d.name << " is declared " << d.result << "(" << d.params
                                               << ") and its host function is " << host;
    EXPECT_EQ(d.params.size(), host.size() - 1) << d.name << " is declared " << d.result << "(" << d.params
                                                << ") and its host function is " << host;
  }
}

// main() { return callee(a, b) } through a Call statement.
int64_t run_call(const std::string& callee, int64_t a, int64_t b) {
  MirBuilder m("main");
  uint32_t x = m.lit(a);
  uint32_t y = m.lit(b);
  m.ret(m.call(callee, {x, y}));
  Compiled c({m.mir});
  EXPECT_EQ(c.error, "") << callee;
  // EXPECT_EQ does not stop the function, and a failed compilation leaves no engine, so 0 is
  // returned instead of calling through a null pointer.
  return c.engine ? c.call("main") : 0;
}

// Same program as run_call, but the operator is a BinaryOp expression and not the callee of a Call
// statement, so the two lowering paths can be checked against each other.
int64_t run_binary(const std::string& op, int64_t a, int64_t b) {
  MirBuilder m("main");
  uint32_t x = m.lit(a);
  uint32_t y = m.lit(b);
  m.ret(m.binop(op, x, y));
  Compiled c({m.mir});
  EXPECT_EQ(c.error, "") << op;
  return c.engine ? c.call("main") : 0;
}

TEST(CodegenOperators, call_names_expand_inline_with_their_meaning) {
  struct Case {
    const char* callee;
    int64_t a, b, expected;
  };
  // Division rounds toward zero and the remainder keeps the dividend's sign: 7 / -2 gives -3, and
  // 7 - (-3 * -2) leaves 1. For 2 and 1 the logical form gives 1 while the bitwise one gives 0, as
  // the two share no set bit.
  const Case cases[] = {
      {">>", -8, 1, -4},                   // arithmetic on signed values
      {"and", 2, 1, 1},                    // logical: both non-zero
      {"bitand", 2, 1, 0},
      {"and_i64", 2, 1, 0},
      {"||", 0, 5, 1},
      {"|", 2, 1, 3},
      {"<", -1, 1, 1},
      {">=", -1, 1, 0},
      {"/", 7, -2, -3},
      {"%", 7, -2, 1},
      {"/", INT64_MIN, 1, INT64_MIN},      // MIN / -1 stops the program instead
      {"%", INT64_MAX, -1, 0},
      {"mod_i64", 9, -1, 0},
      {"call_i64", 99, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_call(c.callee, c.a, c.b), c.expected) << c.callee << "(" << c.a << ", " << c.b << ")";
  }
}

// The literals get no entry in the MIR's type table, and operands without one are read as signed.
TEST(CodegenOperators, binary_expressions_are_signed) {
  struct Case {
    const char* op;
    int64_t a, b, expected;
  };
  // INT64_MAX / -1 is the nearest case that still fits in 64 bits. `^` is exclusive or: 110 and
  // 011 in binary give 101, which is 5.
  const Case cases[] = {
      {">>", -8, 1, -4}, {"<", -1, 1, 1},  {"/", 7, -2, -3},           {"%", 7, -2, 1},
      {"!=", 3, 3, 0},   {"^", 6, 3, 5},   {"/", INT64_MAX, -1, -INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_binary(c.op, c.a, c.b), c.expected) << c.a << " " << c.op << " " << c.b;
  }
}

// The call names and operator expressions share one table: an operand
// declared unsigned makes `>>` shift in zeros and `/`, `%` and the
// comparisons read the 64 bits as unsigned, in both forms.
TEST(CodegenOperators, unsigned_operands_are_read_as_unsigned_in_calls_and_expressions) {
  struct Case {
    const char* op;
    int64_t a, b, expected;
  };
  // Read as unsigned, -2 is 2^64 - 2, so halving it gives 2^63 - 1, and -1 is
  // 18446744073709551615, whose remainder by 10 is 5.
  const Case cases[] = {
      {">>", -8, 1, 9223372036854775804}, {"<", -1, 1, 0}, {">=", -1, 1, 1},
      {"/", -2, 2, 9223372036854775807},  {"%", -1, 10, 5}, {"==", -1, -1, 1},
  };
  for (const Case& c : cases) {
    for (const bool as_call : {true, false}) {
      MirBuilder m("main");
      uint32_t x = m.lit(c.a);
      uint32_t y = m.lit(c.b);
      // Just the left operand is marked U64. The right one has no recorded type, so this also
      // shows that one unsigned operand is enough to choose the unsigned reading.
      m.mir.types.insert_or_assign(x, Type{Type::U64{}});
      m.ret(as_call ? m.call(c.op, {x, y}) : m.binop(c.op, x, y));
      Compiled compiled({m.mir});
      ASSERT_EQ(compiled.error, "") << c.op;
      EXPECT_EQ(compiled.call("main"), c.expected)
          << c.a << "u64 " << c.op << " " << c.b << (as_call ? " (call)" : " (expression)");
    }
  }
}

// EXPECT_EXIT runs its statement in a child process, so the exit with status 70 does not end the
// test run, and it matches the text against the child's stderr.
TEST(CodegenOperators, zero_divisor_stops_with_the_runtime_message) {
  EXPECT_EXIT(run_binary("/", 7, 0), ::testing::ExitedWithCode(70), "attempt to divide by zero");
  EXPECT_EXIT(run_call("%", 7, 0), ::testing::ExitedWithCode(70),
              "attempt to calculate the remainder with a divisor of zero");
}

TEST(CodegenExpressions, casts_narrow_then_widen_by_signedness) {
  struct Case {
    Type target;
    int64_t value, expected;
  };
  // The value is cut to the target's width and then extended by the target's sign: 300 - 256
  // leaves 44, the low eight bits of -1 give 255 as U8, and 40000 - 65536 gives -25536 as I16.
  // Bool is not narrowed, so 5 stays 5.
  const Case cases[] = {
      {Type{Type::U8{}}, 300, 44},    {Type{Type::U8{}}, -1, 255},       {Type{Type::I8{}}, 255, -1},
      {Type{Type::U32{}}, -1, 4294967295}, {Type{Type::I16{}}, 40000, -25536}, {Type{Type::U64{}}, -1, -1},
      {Type{Type::F64{}}, 7, 4619567317775286272},  // the bits of 7.0
      {Type{Type::Bool{}}, 5, 5},
  };
  for (const Case& c : cases) {
    MirBuilder m("main");
    uint32_t v = m.lit(c.value);
    m.ret(m.expr(MirExpr::As{v, c.target}));
    Compiled compiled({m.mir});
    ASSERT_EQ(compiled.error, "");
    EXPECT_EQ(compiled.call("main"), c.expected) << c.value << " as " << c.target.debug_text();
  }
}

// A float value is a double's bits; `as` to an integer converts by value,
// toward zero and saturating at the target's bounds, NaN giving 0.
TEST(CodegenExpressions, float_casts_convert_by_value_and_saturate) {
  struct Case {
    double value;
    Type target;
    int64_t expected;
  };
  // 1e20 lies above the largest U64, so it stops at UINT64_MAX, which comes back as -1 in the
  // signed result. A cast from F64 to F64 leaves the bits as they are.
  const Case cases[] = {
      {4.0, Type{Type::I64{}}, 4},           {-2.9, Type{Type::I32{}}, -2},
      {1e300, Type{Type::I64{}}, INT64_MAX}, {-1e300, Type{Type::I64{}}, INT64_MIN},
      {300.7, Type{Type::U8{}}, 255},        {-1.5, Type{Type::U8{}}, 0},
      {std::nan(""), Type{Type::I64{}}, 0},  {1e20, Type{Type::U64{}}, static_cast<int64_t>(UINT64_MAX)},
      {2.5, Type{Type::F64{}}, std::bit_cast<int64_t>(2.5)},
  };
  for (const Case& c : cases) {
    MirBuilder m("main");
    uint32_t v = m.lit(std::bit_cast<int64_t>(c.value));
    // The literal is an integer holding the double's bits. This type entry is what makes the cast
    // convert the number and not those bits.
    m.mir.types.insert_or_assign(v, Type{Type::F64{}});
    m.ret(m.expr(MirExpr::As{v, c.target}));
    Compiled compiled({m.mir});
    ASSERT_EQ(compiled.error, "");
    EXPECT_EQ(compiled.call("main"), c.expected) << c.value << " as " << c.target.debug_text();
  }
}

TEST(CodegenStructs, field_index_by_name_number_or_zero) {
  LLVMContextRef context = LLVMContextCreate();
  {
    LLVMCodegen cg(context, "module");
    MirBuilder m("f");
    uint32_t one = m.lit(1);
    // No statement uses this expression, yet it teaches the generator the field names x and y with
    // their positions.
    m.expr(MirExpr::Struct{"P", {{"x", one}, {"y", one}}});
    cg.gen_mirs({m.mir});
    struct Case {
      const char* field;
      uint32_t expected;
    };
    // A known name gives its position. Other text is read as a number, with a leading plus allowed
    // and no check against the struct's two fields, so "3" gives 3. What does not fit an unsigned
    // 32-bit number, such as -1 or 4294967296 (2^32), falls back to 0, the same answer as for the
    // first field.
    const Case cases[] = {{"y", 1}, {"x", 0}, {"3", 3}, {"+7", 7}, {"-1", 0}, {"abc", 0}, {"", 0}, {"4294967296", 0}};
    for (const Case& c : cases) EXPECT_EQ(cg.resolve_struct_field_index(c.field), c.expected) << '"' << c.field << '"';
  }
  LLVMContextDispose(context);
}

// mk(n) = n == 0 ? P{x: 1, y: 2} : { let t = mk(n - 1); P{x: t.x + 1, y: t.y + 1} }
Mir make_struct_builder() {
  MirBuilder m("mk", 1);
  // Parameters take the first ids, so the single parameter is id 1.
  const uint32_t n = 1;
  uint32_t zero = m.lit(0);
  uint32_t is_zero = m.binop("==", n, zero);
  uint32_t one = m.lit(1);
  uint32_t two = m.lit(2);
  uint32_t base = m.expr(MirExpr::Struct{"P", {{"x", one}, {"y", two}}});
  uint32_t prev = m.binop("-", n, one);
  uint32_t t = m.slot();
  // These reads are entries in the expression table and not statements, so they can be built
  // before t has a value. They are used by `next`, which the else branch returns after assigning
  // t.
  uint32_t tx = m.expr(MirExpr::FieldAccess{t, "x"});
  uint32_t ty = m.expr(MirExpr::FieldAccess{t, "y"});
  uint32_t next = m.expr(MirExpr::Struct{"P", {{"x", m.binop("+", tx, one)}, {"y", m.binop("+", ty, one)}}});
  uint32_t inner = m.slot();
  // The builder's call() and ret() append to the function's top level, so the statements of the
  // two branches are put together by hand.
  MirStmt::If branch;
  branch.cond = is_zero;
  branch.then_body.push_back(MirStmt::Return{base});
  branch.else_body.push_back(MirStmt::Call{"mk", {prev}, {}, inner});
  branch.else_body.push_back(MirStmt::Assign{t, inner});
  branch.else_body.push_back(MirStmt::Return{next});
  m.push(std::move(branch));
  return m.mir;
}

// Each level adds 1 to both fields of P{1, 2}, so mk(5) is {6, 7} and the result is 6 * 10 + 7 =
// 67. Had mk(3), which is {4, 5}, overwritten it, the result would be 45.
TEST(CodegenStructs, returned_struct_outlives_its_frame_and_local_ones_reuse_one_slot) {
  MirBuilder main("main");
  uint32_t five = main.lit(5);
  uint32_t p = main.call("mk", {five});
  // Clobber the stack between the call and the reads.
  uint32_t deep = main.lit(3);
  main.call("mk", {deep});
  uint32_t px = main.expr(MirExpr::FieldAccess{p, "x"});
  uint32_t py = main.expr(MirExpr::FieldAccess{p, "y"});
  uint32_t ten = main.lit(10);
  main.ret(main.binop("+", main.binop("*", px, ten), py));
  Compiled c({make_struct_builder(), main.mir});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.call("main"), 67);
}

TEST(CodegenStructs, struct_init_statement_local_and_returned) {
  // pair(a, b) returns a StructInit value; main reads one local and one
  // returned instance.
  MirBuilder pair("pair", 2);
  uint32_t made = pair.slot();
  // The 1 and 2 are the ids of pair's parameters, not literal values.
  pair.push(MirStmt::StructInit{"S", {{"a", 1}, {"b", 2}}, made});
  pair.ret(made);
  MirBuilder main("main");
  uint32_t three = main.lit(3);
  uint32_t four = main.lit(4);
  uint32_t local = main.slot();
  main.push(MirStmt::StructInit{"S", {{"a", three}, {"b", four}}, local});
  uint32_t far = main.call("pair", {four, three});
  main.call("pair", {three, three});  // reuses the stack the first call had
  uint32_t local_b = main.expr(MirExpr::FieldAccess{local, "b"});
  uint32_t far_a = main.expr(MirExpr::FieldAccess{far, "a"});
  // The local b is 4 and the returned a is 4, giving 4 * 10 + 4 = 44. If the second call had
  // overwritten the first one's struct, a would be 3 and the sum 43.
  main.ret(main.binop("+", main.binop("*", local_b, main.lit(10)), far_a));
  Compiled c({pair.mir, main.mir});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.call("main"), 44);
}

// A call of `id` with the type argument i64 must end up in the function named id_inst_i64, which
// returns its parameter: 41 + 1 = 42.
TEST(CodegenCalls, generic_call_reaches_its_instance) {
  MirBuilder inst("id_inst_i64", 1);
  inst.ret(1);
  MirBuilder main("main");
  uint32_t v = main.lit(41);
  uint32_t r = main.written_call("id", {v}, {Type{Type::I64{}}});
  uint32_t one = main.lit(1);
  main.ret(main.binop("+", r, one));
  Compiled c({inst.mir, main.mir});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.call("main"), 42);
}

// Generating code does not report these mistakes. They come out as the error text of finishing,
// and no engine is made.
TEST(CodegenCalls, undefined_callee_and_arity_clash_fail_finishing_by_name) {
  {
    MirBuilder main("main");
    uint32_t v = main.lit(1);
    main.ret(main.call("undefined_fn", {v}));
    Compiled c({main.mir});
    EXPECT_EQ(c.error, "Undefined function: undefined_fn");
  }
  {
    MirBuilder f("f", 2);
    f.ret(1);
    MirBuilder main("main");
    uint32_t v = main.lit(1);
    main.ret(main.call("f", {v, v, v}));
    Compiled c({f.mir, main.mir});
    EXPECT_NE(c.error.find("f takes 2 arguments but is called with 3"), std::string::npos) << c.error;
  }
  {
    MirBuilder main("main");
    main.ret(main.lit(0));
    // The program itself is valid, so the target text alone causes the refusal.
    Compiled c({main.mir}, "wasm32");
    EXPECT_EQ(c.error, "JIT not supported for WASM target. Use AOT compilation instead.");
  }
}

TEST(CodegenBindings, bound_names_reach_their_host_families) {
  // map_get through DictGet reaches the map objects; vec_push_i64 the vectors.
  MirBuilder main("main");
  uint32_t map = main.slot();
  main.push(MirStmt::MapNew{map});
  uint32_t key = main.lit(7);
  uint32_t value = main.lit(30);
  main.push(MirStmt::DictInsert{map, key, value});
  uint32_t got = main.slot();
  main.push(MirStmt::DictGet{map, key, got});
  uint32_t cap = main.lit(1);
  uint32_t vec = main.call("vec_new", {cap});
  uint32_t twelve = main.lit(12);
  // The push gives back a vector, and the read below goes through that result and not through the
  // one passed in.
  uint32_t grown = main.call("vec_push_i64", {vec, twelve});
  uint32_t zero = main.lit(0);
  uint32_t elem = main.call("vec_get_i64", {grown, zero});
  main.ret(main.binop("+", got, elem));
  Compiled c({main.mir});
  ASSERT_EQ(c.error, "");
  // 30 from the map plus 12 from the vector.
  EXPECT_EQ(c.call("main"), 42);
}

}  // namespace
}  // namespace kivo::testing
