/*
 * Builds small MIR functions by hand, compiles them and compares what the compiled `main` returns,
 * or how it exits, with a value worked out in advance. Builder calls hand back numeric ids, and
 * later expressions and statements refer to operands by those ids. Several tests pack two results
 * into one integer so that a single return value checks both.
 */
#include <gtest/gtest.h>

#include <functional>

#include "backend/mir_builder.hpp"

namespace kivo::testing {
namespace {

// Sum over `for i in start..end` with an optional break/continue inside an
// `if i == k` / `if i % 2 == 0`.
struct LoopCase {
  const char* name;
  int64_t start, end;
  // May be null for a plain loop; otherwise it appends its statements to `body` before the summing
  // statement is added.
  std::function<void(MirBuilder&, uint32_t i, mm::MirBody& body)> control;
  int64_t expected;
};

int64_t run_for(const LoopCase& c) {
  MirBuilder m("main");
  uint32_t s = m.slot();
  uint32_t i = m.slot();
  uint32_t start = m.lit(c.start);
  uint32_t end = m.lit(c.end);
  uint32_t range = m.expr(MirExpr::Range{start, end});
  m.assign(i, start);
  mm::MirBody body;
  // The jump has to come before the addition: breaking at 5 then leaves 0+1+2+3+4 = 10, where
  // adding first would give 15. Likewise, continuing on even values leaves 1+3+5+7+9 = 25.
  if (c.control) c.control(m, i, body);
  body.push_back(MirStmt::Assign{s, m.binop("+", s, i)});
  m.push(MirStmt::ForRange{"i", std::move(body), range, i});
  m.ret(s);
  Compiled compiled({m.mir});
  // ASSERT_EQ cannot be used in a function that returns a value, so a compile error is recorded
  // here and the missing engine is handled below by returning 0.
  EXPECT_EQ(compiled.error, "") << c.name;
  return compiled.engine ? compiled.call("main") : 0;
}

// Wraps one statement in an `if` and adds nothing to the else branch; `cond` is the id of a value,
// not a literal truth value.
MirStmt::If when(uint32_t cond, MirStmt then) {
  MirStmt::If s;
  s.cond = cond;
  s.then_body.push_back(std::move(then));
  return s;
}

TEST(CodegenControl, counted_loops_with_break_and_continue) {
  const LoopCase cases[] = {
      {"plain", 0, 10, nullptr, 45},
      {"empty range", 3, 3, nullptr, 0},
      {"break at 5",
       0, 10,
       [](MirBuilder& m, uint32_t i, mm::MirBody& body) {
         body.push_back(when(m.binop("==", i, m.lit(5)), MirStmt::Break{}));
       },
       10},
      {"continue on even",
       0, 10,
       [](MirBuilder& m, uint32_t i, mm::MirBody& body) {
         uint32_t even = m.binop("==", m.binop("%", i, m.lit(2)), m.lit(0));
         body.push_back(when(even, MirStmt::Continue{}));
       },
       25},
  };
  for (const LoopCase& c : cases) EXPECT_EQ(run_for(c), c.expected) << c.name;
}

TEST(CodegenControl, while_sum_and_dead_statements_after_a_jump) {
  MirBuilder m("main");
  // Neither slot is assigned before the loop, so the sum depends on unwritten slots reading as
  // zero.
  uint32_t s = m.slot();
  uint32_t i = m.slot();
  uint32_t ten = m.lit(10);
  uint32_t one = m.lit(1);
  mm::MirBody body;
  body.push_back(MirStmt::Assign{s, m.binop("+", s, i)});
  body.push_back(MirStmt::Assign{i, m.binop("+", i, one)});
  m.push(MirStmt::While{std::move(body), m.binop("<", i, ten)});
  // A break outside any loop falls through; statements after a return are
  // never reached.
  m.push(when(one, MirStmt::Break{}));
  // The loop leaves 0+1+...+9 = 45 in `s`. If either later statement took effect, the result would
  // be 1 instead.
  m.ret(s);
  m.ret(one);
  m.assign(s, one);
  Compiled compiled({m.mir});
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(compiled.call("main"), 45);
}

TEST(CodegenControl, a_slot_read_before_any_write_is_zero) {
  // f(c) = { if c { x = 5 } x }: with c = 0 the read must see 0, not garbage.
  MirBuilder f("f", 1);
  uint32_t x = f.slot();
  // The first argument is the id of the parameter `c`, not the constant 1.
  f.push(when(1, MirStmt::Assign{x, f.lit(5)}));
  f.ret(x);
  MirBuilder main("main");
  uint32_t zero = main.lit(0);
  uint32_t one = main.lit(1);
  uint32_t a = main.call("f", {zero});
  uint32_t b = main.call("f", {one});
  // With a = 0 and b = 5 this is 0*100 + 5 = 5; a nonzero `a` would show up in the hundreds.
  main.ret(main.binop("+", main.binop("*", a, main.lit(100)), b));
  Compiled compiled({f.mir, main.mir});
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(compiled.call("main"), 5);
}

TEST(CodegenControl, try_prop_returns_the_error_cell_early) {
  // f(ok) = { let r = ok ? Ok(5) : Err(9); let v = r?; v + 100 }
  MirBuilder f("f", 1);
  uint32_t five = f.lit(5);
  uint32_t nine = f.lit(9);
  uint32_t cell = f.slot();
  MirStmt::If pick;
  pick.cond = 1;
  pick.then_body.push_back(MirStmt::Call{"host_result_make_ok", {five}, {}, cell});
  pick.else_body.push_back(MirStmt::Call{"host_result_make_err", {nine}, {}, cell});
  f.push(std::move(pick));
  uint32_t v = f.slot();
  uint32_t err = f.slot();
  f.push(MirStmt::TryProp{cell, v, err});
  f.ret(f.binop("+", v, f.lit(100)));

  MirBuilder main("main");
  uint32_t yes = main.lit(1);
  uint32_t no = main.lit(0);
  uint32_t good = main.call("f", {yes});
  uint32_t bad = main.call("f", {no});
  // good is 105; bad is the error cell, whose payload is 9.
  uint32_t payload = main.call("host_result_get_data", {bad});
  // 105*100 + 9 = 10509, so both the success path and the early return must be right.
  main.ret(main.binop("+", main.binop("*", good, main.lit(100)), payload));
  Compiled compiled({f.mir, main.mir});
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(compiled.call("main"), 10509);
}

TEST(CodegenControl, swap_of_large_areas_exchanges_every_byte) {
  // Two 1000-word arrays, swapped as 8000 bytes.
  MirBuilder m("main");
  // The literal is created once and its id repeated 1000 times, so every element refers to the
  // same expression.
  mm::IdList left(1000, m.lit(1));
  mm::IdList right(1000, m.lit(2));
  uint32_t a = m.expr(MirExpr::StackArray{1000, left});
  uint32_t b = m.expr(MirExpr::StackArray{1000, right});
  uint32_t pa = m.slot();
  uint32_t pb = m.slot();
  m.assign(pa, a);
  m.assign(pb, b);
  m.push(MirStmt::Swap{pa, pb, m.lit(8000)});
  uint32_t last = m.lit(999);
  uint32_t a_last = m.call("array_get", {pa, last});
  uint32_t b_first = m.call("array_get", {pb, m.lit(0)});
  // After the swap this is 2*10 + 1 = 21; with no swap it would be 12. Reading the last word of
  // one array and the first of the other catches a swap that stops short.
  m.ret(m.binop("+", m.binop("*", a_last, m.lit(10)), b_first));
  Compiled compiled({m.mir});
  ASSERT_EQ(compiled.error, "");
  EXPECT_EQ(compiled.call("main"), 21);
}

TEST(CodegenControl, failed_contract_check_stops_with_its_message) {
  MirBuilder m("main");
  uint32_t x = m.lit(-1);
  m.push(MirStmt::PreCheck{"x must be positive", m.binop(">", x, m.lit(0))});
  m.ret(x);
  Compiled compiled({m.mir});
  ASSERT_EQ(compiled.error, "");
  // The check fails when the code runs, not when it compiles. EXPECT_EXIT runs the call in a child
  // process, so the exit with code 70 does not end the test program, and it matches the message
  // against standard error.
  EXPECT_EXIT(compiled.call("main"), ::testing::ExitedWithCode(70), "pre check failed: x must be positive");
}

}  // namespace
}  // namespace kivo::testing
