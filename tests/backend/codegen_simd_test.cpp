// Vector operations lowered inline: the vector shape each name or type
// argument list selects, what the operations compute when run, and the
// calls that must fail to compile instead of stopping the compiler.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/mir_builder.hpp"

namespace kivo::testing {
namespace {

using middle::types::Type;
using Types = std::vector<Type>;

const Type kI32{Type::I32{}};
const Type kI64{Type::I64{}};
const Type kU64{Type::U64{}};
const Type kF32{Type::F32{}};
// Has no vector shape of its own in these tests: the I16 case with 2 lanes expects <2 x i32>.
const Type kI16{Type::I16{}};

// Type arguments are types, so a lane count travels as a named type whose name is the number's
// text. The text need not be a plain number: the shape cases below expect "+8" to give eight lanes
// and "two" to fall back to four.
Type lanes(const char* count) { return Type{Type::Named{count, {}}}; }

// LLVM hands over a string the caller has to release with LLVMDisposeMessage, so the text is
// copied first and the result stays valid after the context is gone.
std::string type_text(LLVMTypeRef type) {
  char* text = LLVMPrintTypeToString(type);
  std::string out(text);
  LLVMDisposeMessage(text);
  return out;
}

// What lowering left in the module before optimisation: the types of the
// vectors stored to memory and the number of allocas outside the entry blocks.
struct Lowered {
  // One entry per store, in module order, with repeats kept, so comparing the whole list also
  // checks how many vector stores there are.
  std::vector<std::string> vector_types;
  int allocas_outside_entry = 0;
  std::vector<std::string> errors;
};

// Stops after gen_mirs, without finishing the module, so the stores and allocas counted are those
// lowering wrote. The inner scope destroys the code generator before its context is disposed; what
// is returned holds only copied strings and a count, nothing owned by LLVM.
Lowered lower(const std::vector<Mir>& mirs) {
  Lowered out;
  LLVMContextRef context = LLVMContextCreate();
  {
    LLVMCodegen cg(context, "module");
    cg.gen_mirs(mirs);
    out.errors = cg.compile_errors();
    for (LLVMValueRef fn = LLVMGetFirstFunction(cg.module()); fn; fn = LLVMGetNextFunction(fn)) {
      // A declaration has no blocks; the null entry makes the loop below run zero times for it.
      LLVMBasicBlockRef entry = LLVMIsDeclaration(fn) ? nullptr : LLVMGetEntryBasicBlock(fn);
      for (LLVMBasicBlockRef b = entry; b; b = LLVMGetNextBasicBlock(b)) {
        for (LLVMValueRef i = LLVMGetFirstInstruction(b); i; i = LLVMGetNextInstruction(i)) {
          if (LLVMGetInstructionOpcode(i) == LLVMStore) {
            // Operand 0 of a store is the value written; operand 1 is the address.
            LLVMTypeRef stored = LLVMTypeOf(LLVMGetOperand(i, 0));
            if (LLVMGetTypeKind(stored) == LLVMVectorTypeKind) out.vector_types.push_back(type_text(stored));
          }
          // An alloca in the entry block runs once per call of the function. Anywhere else it may
          // sit in a loop, and it then takes new stack on each pass until the function returns.
          if (LLVMGetInstructionOpcode(i) == LLVMAlloca && b != entry) ++out.allocas_outside_entry;
        }
      }
    }
  }
  LLVMContextDispose(context);
  return out;
}

TEST(CodegenSimd, names_and_type_arguments_choose_the_vector_shape) {
  struct Case {
    const char* callee;
    Types type_args;
    const char* expected;
  };
  const Case cases[] = {
      {"simd::add", {}, "<4 x i32>"},
      {"simd::add", {kI64, lanes("2")}, "<2 x i64>"},
      {"simd::sub", {kU64}, "<4 x i64>"},
      {"simd::mul", {kF32}, "<4 x float>"},
      {"simd::mul", {kF32, lanes("8")}, "<8 x float>"},
      {"simd::add", {kI32, lanes("+8")}, "<8 x i32>"},
      {"simd::add", {kI64, lanes("two")}, "<4 x i64>"},
      {"simd::add", {kI16, lanes("2")}, "<2 x i32>"},
      {"simd_add_i64x2", {}, "<2 x i64>"},
      {"simd_mul_f32x4", {}, "<4 x float>"},
      {"vector_add_u64x8", {}, "<8 x i64>"},
      {"vector_sub_i32x8", {}, "<8 x i32>"},
      {"vector_add_i32x4_i64x4", {}, "<4 x i32>"},  // the first text in table order wins
      {"Vector::add", {}, "<8 x i64>"},
      {"Vector__multiply", {}, "<8 x i64>"},
  };
  for (const Case& c : cases) {
    MirBuilder m("main");
    uint32_t a = m.lit(0);
    uint32_t b = m.lit(0);
    m.ret(m.call(c.callee, {a, b}, c.type_args));
    // These programs are lowered but not run: the operands are plain literal zeros, not vectors.
    // That leaves the operation's result as the one vector store, which is why the expected list
    // has exactly one element.
    const Lowered lowered = lower({m.mir});
    EXPECT_EQ(lowered.vector_types, std::vector<std::string>{c.expected}) << c.callee;
    // Calling front() on an empty list would be undefined, but gtest evaluates the streamed
    // message only when the expectation fails, and then there is at least one error.
    EXPECT_TRUE(lowered.errors.empty()) << c.callee << ": " << lowered.errors.front();
  }
}

struct RunCase {
  const char* name;
  // Builds main's body and gives the id main returns.
  std::function<uint32_t(MirBuilder&)> body;
  int64_t expected;
};

// Each case gets a module of its own. A case that does not compile ends the helper through
// ASSERT_EQ, before `main` could be called, and skips the cases after it; a wrong result is only
// recorded and the next case still runs.
void expect_results(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    MirBuilder m("main");
    m.ret(c.body(m));
    Compiled compiled({m.mir});
    ASSERT_EQ(compiled.error, "") << c.name;
    EXPECT_EQ(compiled.call("main"), c.expected) << c.name;
  }
}

// A flat-named call of one scalar, such as "simd_splat_i32x4"(v).
uint32_t call1(MirBuilder& m, const char* callee, int64_t v, Types type_args = {}) {
  return m.call(callee, {m.lit(v)}, std::move(type_args));
}

// The first operand is the id of a value already built, the second becomes a literal. The uses
// here all read one lane: `a` is the vector and `b` the lane index.
uint32_t call2(MirBuilder& m, const char* callee, uint32_t a, int64_t b, Types type_args = {}) {
  return m.call(callee, {a, m.lit(b)}, std::move(type_args));
}

TEST(CodegenSimd, integer_lanes_compute_lane_wise) {
  expect_results({
      {"the simd_add_i32x4 of 3 and 4, lane 2",
       [](MirBuilder& m) {
         uint32_t sum = m.call("simd_add_i32x4", {call1(m, "simd_splat_i32x4", 3), call1(m, "simd_splat_i32x4", 4)});
         return call2(m, "simd_extract_i32x4", sum, 2);
       },
       7},
      {"lane 2 of an i32x4 holding -1 reads signed",
       [](MirBuilder& m) { return call2(m, "simd_extract_i32x4", call1(m, "simd_splat_i32x4", -1), 2); }, -1},
      {"simd::extract without type arguments reads signed 32-bit lanes",
       [](MirBuilder& m) { return call2(m, "simd::extract", call1(m, "simd::splat", -1), 3); }, -1},
      {"64-bit lanes keep their sign",
       [](MirBuilder& m) { return call2(m, "simd_extract_i64x2", call1(m, "simd_splat_i64x2", -1), 1); }, -1},
      {"32-bit lanes take the low half of the scalar",
       [](MirBuilder& m) { return call2(m, "simd::get", call1(m, "simd::splat", 0x100000003), 0); }, 3},
      {"32-bit lanes wrap",
       [](MirBuilder& m) {
         // The largest signed 32-bit value: adding 1 must wrap within the lane to -2147483648,
         // where a 64-bit addition would give 2147483648.
         uint32_t big = call1(m, "simd_splat_i32x4", 0x7fffffff);
         return call2(m, "simd_extract_i32x4", m.call("simd_add_i32x4", {big, call1(m, "simd_splat_i32x4", 1)}), 0);
       },
       -2147483648},
      {"two i64 lanes",
       [](MirBuilder& m) {
         // Each call picks its shape from its own type arguments, so the same list goes to the
         // splats, the addition and the extract. 1 << 40 does not fit in 32 bits, so the sum
         // survives only if the lanes are 64 bits wide throughout.
         const Types two{kI64, lanes("2")};
         uint32_t a = call1(m, "simd::splat", int64_t{1} << 40, two);
         uint32_t b = call1(m, "simd::splat", 5, two);
         return call2(m, "simd::extract", m.call("simd::add", {a, b}, two), 1, two);
       },
       (int64_t{1} << 40) + 5},
      {"sub",
       [](MirBuilder& m) {
         uint32_t d = m.call("simd_sub_i32x4", {call1(m, "simd_splat_i32x4", 10), call1(m, "simd_splat_i32x4", 3)});
         return call2(m, "simd_extract_i32x4", d, 1);
       },
       7},
      {"mul over eight lanes",
       [](MirBuilder& m) {
         // Lane 7 is the last of eight, so a product computed over only four lanes would not reach
         // it.
         uint32_t p = m.call("vector_mul_i32x8", {call1(m, "vector_splat_i32x8", 6), call1(m, "vector_splat_i32x8", 7)});
         return call2(m, "vector_get_i32x8", p, 7);
       },
       42},
      {"Vector:: methods work on the eight lanes Vector::new takes",
       [](MirBuilder& m) {
         uint32_t v = m.call("Vector::new", {m.lit(1), m.lit(2), m.lit(3), m.lit(4), m.lit(5), m.lit(6), m.lit(7),
                                              m.lit(8)});
         uint32_t sum = m.call("Vector::add", {v, call1(m, "Vector::splat", 5)});
         // One number checks two lanes: lane 3 holds 4 + 5 = 9 and lane 7 holds 8 + 5 = 13, so 9 *
         // 100 + 13 = 913.
         return m.binop("+", m.binop("*", call2(m, "Vector::get", sum, 3), m.lit(100)), call2(m, "Vector::get", sum, 7));
       },
       913},
      {"vector_make_i64x4 with 2 arguments fills lanes 0 and 1",
       [](MirBuilder& m) {
         uint32_t v = m.call("vector_make_i64x4", {m.lit(11), m.lit(22)});
         uint32_t l0 = call2(m, "vector_get_i64x4", v, 0);
         uint32_t l1 = call2(m, "vector_get_i64x4", v, 1);
         uint32_t l2 = call2(m, "vector_get_i64x4", v, 2);
         uint32_t l3 = call2(m, "vector_get_i64x4", v, 3);
         // 11 * 100 + 22 + (0 + 0) = 1122: the lanes that got no argument have to read as zero,
         // not as leftover memory.
         return m.binop("+", m.binop("+", m.binop("*", l0, m.lit(100)), l1), m.binop("+", l2, l3));
       },
       1122},
      {"calls the program writes",
       [](MirBuilder& m) {
         uint32_t v = m.written_call("Vector::new", {m.lit(1), m.lit(2), m.lit(3), m.lit(4)});
         // Lane 2 of `v` is 3, and adding the vector to itself gives 6. Both simd:: calls pass I64
         // so that they agree on the lane width with the 64-bit lanes of Vector::new.
         uint32_t w = m.written_call("simd::add", {v, v}, {kI64});
         return m.written_call("simd::extract", {w, m.lit(2)}, {kI64});
       },
       6},
  });
}

TEST(CodegenSimd, lanes_are_written_loaded_and_stored_through_addresses) {
  expect_results({
      {"insert gives a new vector and leaves the one it was given",
       [](MirBuilder& m) {
         uint32_t v = call1(m, "simd_splat_i32x4", 1);
         uint32_t r = m.call("simd_insert_i32x4", {v, m.lit(9), m.lit(2)});
         // Compares the two vector values themselves, not their lanes: 0 means insert returned a
         // different one. The total is 0 * 100 + 9 * 10 + 1 = 91; an insert that wrote in place
         // and returned `v` would give 100 + 90 + 9 = 199.
         uint32_t same = m.call("==", {r, v});
         return m.binop("+", m.binop("*", same, m.lit(100)),
                        m.binop("+", m.binop("*", call2(m, "simd_extract_i32x4", r, 2), m.lit(10)),
                                call2(m, "simd_extract_i32x4", v, 2)));
       },
       91},
      {"vector_set takes the vector, the lane, then the value, and gives a new vector",
       [](MirBuilder& m) {
         uint32_t v = m.call("vector_make_i64x4", {m.lit(1), m.lit(2), m.lit(3), m.lit(4)});
         uint32_t w = m.call("vector_set_i64x4", {v, m.lit(3), m.lit(-7)});
         // -7 * 10 + 4 = -66. Had the set changed `v` as well, its lane 3 would also read -7 and
         // the total would be -77.
         return m.binop("+", m.binop("*", call2(m, "vector_get_i64x4", w, 3), m.lit(10)),
                        call2(m, "vector_get_i64x4", v, 3));
       },
       -66},
      {"Vector::set takes the vector, the value, then the lane",
       [](MirBuilder& m) {
         uint32_t v = m.call("Vector::new", {m.lit(1), m.lit(2), m.lit(3), m.lit(4)});
         // Same numbers as the case before with the last two arguments exchanged; the equal result
         // pins down that the two spellings take them in different orders.
         uint32_t w = m.call("Vector::set", {v, m.lit(-7), m.lit(3)});
         return m.binop("+", m.binop("*", call2(m, "Vector::get", w, 3), m.lit(10)), call2(m, "Vector::get", v, 3));
       },
       -66},
      {"simd_store copies the source vector to the target",
       [](MirBuilder& m) {
         uint32_t a = m.call("vector_make_i64x4", {m.lit(1), m.lit(2), m.lit(3), m.lit(4)});
         uint32_t b = call1(m, "simd_splat_i64x4", 0);
         // Kept as a statement of its own so that the store is emitted before lane 3 of `b` is
         // read: C++ leaves the evaluation order of function arguments open. The call itself
         // yields 0, so the total is 0 * 100 + 4.
         uint32_t stored = m.call("simd_store_i64x4", {b, a});
         return m.binop("+", m.binop("*", stored, m.lit(100)), call2(m, "simd_extract_i64x4", b, 3));
       },
       4},
      {"simd_load copies into a vector of its own",
       [](MirBuilder& m) {
         uint32_t a = m.call("vector_make_i64x4", {m.lit(1), m.lit(2), m.lit(3), m.lit(4)});
         uint32_t copy = m.call("simd_load_i64x4", {a});
         uint32_t set = m.call("vector_set_i64x4", {a, m.lit(2), m.lit(50)});
         // Lane 2 of the copy still holds 3 and the set vector holds 50 there: 3 * 100 + 50 = 350.
         return m.binop("+", m.binop("*", call2(m, "simd_extract_i64x4", copy, 2), m.lit(100)),
                        call2(m, "simd_extract_i64x4", set, 2));
       },
       350},
      {"simd::add with a single argument gives an untouched, zeroed vector",
       [](MirBuilder& m) {
         uint32_t v = m.call("simd::add", {call1(m, "simd::splat", 8)});
         // Passing the lone operand through would give 8 + 8 = 16; the expected 0 shows that it is
         // ignored.
         return m.binop("+", call2(m, "simd::extract", v, 0), call2(m, "simd::extract", v, 3));
       },
       0},
  });
}

// Scalars enter and leave as integers whatever the lane type: 3 is held as 3.0 and read back as 3.
// Passing the bits of 3.0 through unchanged would read as 1077936128 instead.
TEST(CodegenSimd, float_lanes_take_scalars_by_their_integer_value) {
  expect_results({
      {"simd::splat with F32 and 3, then simd::extract",
       [](MirBuilder& m) { return call2(m, "simd::extract", call1(m, "simd::splat", 3, {kF32}), 1, {kF32}); }, 3},
      {"f32x4 add of made and splat vectors",
       [](MirBuilder& m) {
         uint32_t v = m.call("vector_make_f32x4", {m.lit(1), m.lit(2), m.lit(3), m.lit(4)});
         uint32_t sum = m.call("simd_add_f32x4", {v, call1(m, "simd_splat_f32x4", 10)});
         return call2(m, "simd_extract_f32x4", sum, 3);
       },
       14},
      {"eight float lanes under simd::",
       [](MirBuilder& m) {
         const Types eight{kF32, lanes("8")};
         uint32_t p = m.call("simd::mul", {call1(m, "simd::splat", 3, eight), call1(m, "simd::splat", -2, eight)},
                             eight);
         return call2(m, "simd::extract", p, 7, eight);
       },
       -6},
      {"a float lane inserted and read back",
       [](MirBuilder& m) {
         uint32_t v = call1(m, "simd_splat_f32x4", 0);
         uint32_t w = m.call("simd_insert_f32x4", {v, m.lit(-25), m.lit(1)});
         // Lane 1 holds -25 - 1 = -26 and the other lanes 0 - 1 = -1, so reading the wrong lane is
         // noticed too.
         uint32_t d = m.call("simd_sub_f32x4", {w, call1(m, "simd_splat_f32x4", 1)});
         return call2(m, "simd_extract_f32x4", d, 1);
       },
       -26},
  });
}

TEST(CodegenSimd, names_outside_the_tables_give_fixed_answers) {
  struct Case {
    const char* callee;
    Types type_args;
    int64_t expected;
  };
  // These calls compile and return a constant instead of reporting an error. The optimal size
  // stays 4 with I64 too, and a flat name without a shape, such as simd_add, gives 0.
  const Case cases[] = {
      {"simd::is_supported", {}, 1},   {"simd::is_supported", {kF32, lanes("8")}, 1},
      {"simd::optimal_size", {}, 4},   {"simd::optimal_size", {kI64}, 4},
      {"simd::free", {}, 0},           {"simd::drop", {}, 0},
      {"simd::dot", {}, 0},            {"Vector::dot", {}, 0},
      {"simd_set_i32x4", {}, 0},       {"simd_add", {}, 0},
      {"simd_free_i32x4", {}, 0},      {"vector_free_u64x8", {}, 0},
      {"vector_length_i32x4", {}, 0},
  };
  for (const Case& c : cases) {
    MirBuilder m("main");
    uint32_t v = call1(m, "simd_splat_i32x4", 1);
    // Every callee gets the same three arguments, a vector and two scalars, whatever it would
    // normally take; none of them shows in the expected answers.
    m.ret(m.call(c.callee, {v, m.lit(5), m.lit(0)}, c.type_args));
    Compiled compiled({m.mir});
    ASSERT_EQ(compiled.error, "") << c.callee;
    EXPECT_EQ(compiled.call("main"), c.expected) << c.callee;
  }
}

// acc = acc + splat(1), 100,000 times: every pass makes vectors of its own
// without growing the stack.
TEST(CodegenSimd, an_operation_inside_a_long_loop_keeps_the_stack_flat) {
  MirBuilder m("main");
  uint32_t acc = m.slot();
  uint32_t i = m.slot();
  m.assign(acc, call1(m, "simd_splat_i64x4", 0));
  mm::MirBody body;
  uint32_t one = m.lit(1);
  uint32_t step = m.slot();
  uint32_t sum = m.slot();
  // The loop's statements are collected by hand in `body`, and each Call names the slot that
  // receives its result. The slots are made once, outside the loop, and reused by every pass.
  body.push_back(MirStmt::Call{"simd_splat_i64x4", {one}, {}, step});
  body.push_back(MirStmt::Call{"simd_add_i64x4", {acc, step}, {}, sum});
  body.push_back(MirStmt::Assign{acc, sum});
  // The sum here and the comparison in the loop condition have to be worked out afresh on each
  // pass; computed once before the loop, they would never let `i` reach the limit.
  body.push_back(MirStmt::Assign{i, m.binop("+", i, one)});
  m.push(MirStmt::While{std::move(body), m.binop("<", i, m.lit(100000))});
  // Lanes 0 and 3 each end at 100,000, so the expected total is 200,000.
  m.ret(m.binop("+", call2(m, "simd_extract_i64x4", acc, 0), call2(m, "simd_extract_i64x4", acc, 3)));

  // The module is checked as well as the run, since a large enough stack could hide the growth: a
  // <4 x i64> takes 32 bytes, so one alloca per pass would add up to 3.2 MB over 100,000 passes.
  const Lowered lowered = lower({m.mir});
  EXPECT_EQ(lowered.allocas_outside_entry, 0);
  Compiled compiled({m.mir});
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(compiled.call("main"), 200000);
}

// The error has to come back as text from compilation. Not every short call is refused: simd::add
// with one argument compiles and gives zeros, as tested above, while the operations listed here
// need all their arguments.
TEST(CodegenSimd, unusable_calls_are_compile_errors) {
  struct Case {
    const char* callee;
    size_t args;
    Types type_args;
    const char* error;
  };
  // The lane-count cases pass the right number of arguments, so only the count can be at fault.
  // 4000000000 is beyond a signed 32-bit integer and must appear in the message unchanged.
  const Case cases[] = {
      {"simd_splat_i32x4", 0, {}, "SIMD operation simd_splat_i32x4 takes 1 argument but is called with 0"},
      {"simd::splat", 0, {kF32}, "SIMD operation simd::splat takes 1 argument but is called with 0"},
      {"vector_set_i64x4", 2, {}, "SIMD operation vector_set_i64x4 takes 3 arguments but is called with 2"},
      {"Vector::get", 1, {}, "SIMD operation Vector::get takes 2 arguments but is called with 1"},
      {"simd_load_f32x4", 0, {}, "SIMD operation simd_load_f32x4 takes 1 argument but is called with 0"},
      {"simd_store_i32x4", 1, {}, "SIMD operation simd_store_i32x4 takes 2 arguments but is called with 1"},
      {"simd::add", 2, {kI32, lanes("0")}, "a SIMD vector of 0 lanes is not supported (1 to 64 lanes)"},
      {"simd::splat", 1, {kI64, lanes("4000000000")},
       "a SIMD vector of 4000000000 lanes is not supported (1 to 64 lanes)"},
  };
  for (const Case& c : cases) {
    MirBuilder m("main");
    mm::IdList args;
    // The arguments are the literals 0, 1 and so on; only how many there are matters, because
    // `main` is never called.
    for (size_t k = 0; k < c.args; ++k) args.push_back(m.lit(static_cast<int64_t>(k)));
    m.ret(m.call(c.callee, args, c.type_args));
    Compiled compiled({m.mir});
    EXPECT_EQ(compiled.error, c.error) << c.callee << " with " << c.args << " arguments";
  }
}

}  // namespace
}  // namespace kivo::testing
