/*
 * Checks what the compile-time evaluator gives for expressions, scopes, loops, arrays and calls,
 * and where its limits stop it. The tests build syntax trees with the shared builders, pass them
 * to eval_const_expr and compare the text that show makes, so values and errors are checked in the
 * same way. A ConstEvaluator keeps its global variables, registered functions and spent budget
 * from one evaluation to the next; some tests depend on that, and others make a new evaluator for
 * each case to avoid it. Several also check that the call depth and scope count are back at rest
 * after an error.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ctfe_nodes.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "support/stack_headroom.hpp"

namespace {

using namespace ctfe_test;
using kivo::middle::ctfe::ConstEvaluator;

// The top of the i64 range, for cases where a loop bound or an addition meets the edge.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(CtfeEvaluator, SingleExpressions) {
  struct Case {
    const char* source;  // what the node reads as
    ast::AstNode node;
    std::string expected;
  };
  // Texts are compared exactly, so the two errors that end in `for type ` need their trailing
  // space. An `if` takes integers as conditions, with zero as false and 2 as true. The repeat
  // limit counts nested elements: `[[0; 1000]; 1001]` has an outer count of only 1001, but 1000 *
  // 1001 = 1001000 is over 1000000.
  const Case cases[] = {
      {"10 / 0", bin("/", lit(10), lit(0)), "invalid operation '/' for types i64 and i64"},
      {"1 << 64", bin("<<", lit(1), lit(64)), "invalid operation '<<' for types i64 and i64"},
      {"1 + true", bin("+", lit(1), boolean(true)), "invalid operation '+' for types i64 and bool"},
      {"!true", un("!", boolean(true)), "bool:false"},
      {"-true", un("-", boolean(true)), "invalid operation '-' for type bool"},
      {"-[1]", un("-", array({lit(1)})), "invalid operation '-' for type int_array"},
      {"if 2 { 7 } else { 8 }", if_(lit(2), {lit(7)}, {lit(8)}), "i64:7"},
      {"if 0 { 7 }", if_(lit(0), {lit(7)}), "unit"},
      {"if [1] {}", if_(array({lit(1)}), {}), "type mismatch: expected bool or int, found int_array"},
      {"[1, 2, 3]", array({lit(1), lit(2), lit(3)}), "int_array[1,2,3]"},
      {"[1, true]", array({lit(1), boolean(true)}), "array[i64:1,bool:true]"},
      {"[]", array({}), "int_array[]"},
      {"[true; 2]", repeat(boolean(true), lit(2)), "array[bool:true,bool:true]"},
      {"[7; 3]", repeat(lit(7), lit(3)), "int_array[7,7,7]"},
      {"[0; -1]", repeat(lit(0), lit(-1)), "invalid operation 'array_repeat' for type "},
      {"[0; true]", repeat(lit(0), boolean(true)), "type mismatch: expected integer size, found bool"},
      {"[0; 2000000]", repeat(lit(0), lit(2000000)),
       "unsupported operation: array repeat of 2000000 elements exceeds the limit of 1000000"},
      {"[[0; 1000]; 1001]", repeat(repeat(lit(0), lit(1000)), lit(1001)),
       "unsupported operation: array repeat of 1001000 elements exceeds the limit of 1000000"},
      {"[[0; 2]; 3]", repeat(repeat(lit(0), lit(2)), lit(3)), "array[int_array[0,0],int_array[0,0],int_array[0,0]]"},
      {"[1, 2][1]", index(array({lit(1), lit(2)}), lit(1)), "i64:2"},
      {"[1][true]", index(array({lit(1)}), boolean(true)), "type mismatch: expected integer index, found bool"},
      {"[1][-1]", index(array({lit(1)}), lit(-1)), "invalid operation 'array_index' for type "},
      {"min(3, 9)", call("min", {lit(3), lit(9)}), "i64:3"},
      {"max(3, 9)", call("max", {lit(3), lit(9)}), "i64:9"},
      {"abs(-5)", call("abs", {lit(-5)}), "i64:5"},
      {"abs(MIN)", call("abs", {lit(std::numeric_limits<int64_t>::min())}), "i64:-9223372036854775808"},
      {"max(1)", call("max", {lit(1)}), "expected 2 arguments, found 1"},
      {"abs(true)", call("abs", {boolean(true)}), "type mismatch: expected integer, found bool"},
      {"min(1, true)", call("min", {lit(1), boolean(true)}), "type mismatch: expected integer, found i64 and bool"},
      {"f()", call("f"), "function not found: f"},
      {"x.len()", method_call(var("x"), "len"), "unsupported expression: method calls not supported in const context"},
      {"\"s\"", ast::StringLit{"s"}, "unsupported expression: StringLit(\"s\")"},
      {"1.5", ast::FloatLit{"1.5"}, "unsupported expression: FloatLit(\"1.5\")"},
      {"loop {}", ast::Loop{}, "unsupported expression: loop statements not supported in const context"},
      {"{ return 3; 5 }", block({ret(lit(3)), lit(5)}), "i64:3"},
      {"for i in 0..=MAX {}", for_("i", range(0, lit(kMax), true), {}), "unit"},
      {"for i in 0..true {}", for_("i", range(0, boolean(true)), {}), "type mismatch: expected integer, found bool"},
      {"for i in xs {}", for_("i", var("xs"), {}),
       "unsupported expression: for loop range must be start..end or start..=end, got: Var(\"xs\")"},
      {"let (a) = 1", ast::Let{false, ast::Tuple{{var("a")}}, std::nullopt, lit(1)},
       "unsupported expression: complex patterns not supported in const let bindings"},
      {"q = 1", assign(var("q"), lit(1)), "scope error: variable 'q' not found"},
      {"f()[0] = 1", assign(index(call("f"), lit(0)), lit(1)),
       "unsupported expression: complex array subscript target not supported: " + ast::debug_text(call("f"))},
      {"1 = 2", assign(lit(1), lit(2)),
       "unsupported expression: complex assignment targets not supported in const context"},
  };
  for (const auto& c : cases) {
    // A new evaluator for each case keeps variables and spent budget from reaching the next one.
    ConstEvaluator ev;
    EXPECT_EQ(show(ev.eval_const_expr(c.node)), c.expected) << "input: " << c.source;
    // One scope means that only the global one is left. Blocks and loops that end early, through
    // `return` or an error, must have removed their own.
    EXPECT_EQ(ev.context.scope_count(), 1u) << "input: " << c.source;
  }
}

// Integer arithmetic takes a quicker road than other values; both must give
// the same values and the same errors, also when a variable changes kind or
// an inner scope shadows an outer name mid-loop.
TEST(CtfeEvaluator, IntegerArithmeticAgreesWithTheGeneralPath) {
  struct Case {
    const char* source;
    // These run one by one in the same evaluator before `node`, outside any block, so their
    // variables land in the global scope and are still there when `node` is evaluated.
    ast::Nodes setup;
    ast::AstNode node;
    std::string expected;
  };
  // Adds the square of each `i`; over 0..100 the sum is 99 * 100 * 199 / 6 = 328350.
  const ast::AstNode sum_body = stmt(assign(var("s"), bin("+", var("s"), bin("*", var("i"), var("i")))));
  // Overflow wraps in two's complement: MAX + 1 becomes MIN, and MIN / -1 stays MIN, a division
  // that would be undefined in plain C++. A right shift keeps the sign, so -8 >> 1 is -4. In the
  // case where `v` changes kind, the loop takes it from 1 to 4 as an integer before it becomes a
  // bool, so the last addition must look at the current kind and not at the earlier one.
  const Case cases[] = {
      {"s = 0; for i in 0..100 { s = s + i * i }; s", {let("s", lit(0))},
       block({for_("i", range(0, lit(100)), {sum_body}), var("s")}), "i64:328350"},
      {"MAX + 1 wraps", {}, bin("+", lit(kMax), lit(1)), "i64:-9223372036854775808"},
      {"MIN / -1", {}, bin("/", lit(std::numeric_limits<int64_t>::min()), lit(-1)), "i64:-9223372036854775808"},
      {"MIN % -1", {}, bin("%", lit(std::numeric_limits<int64_t>::min()), lit(-1)), "i64:0"},
      {"-8 >> 1", {}, bin(">>", lit(-8), lit(1)), "i64:-4"},
      {"(1 < 2) == 1", {}, bin("==", bin("<", lit(1), lit(2)), lit(1)), "i64:1"},
      {"x / (x - 3) with x = 3", {let("x", lit(3))}, bin("/", var("x"), bin("-", var("x"), lit(3))),
       "invalid operation '/' for types i64 and i64"},
      {"1 && 1", {}, bin("&&", lit(1), lit(1)), "invalid operation '&&' for types i64 and i64"},
      {"b + 1 with b = true", {let("b", boolean(true))}, bin("+", var("b"), lit(1)),
       "invalid operation '+' for types bool and i64"},
      {"y + 1 with y undefined", {}, bin("+", var("y"), lit(1)), "undefined variable: y"},
      {"v changes kind in a loop", {let("v", lit(1))},
       block({for_("i", range(0, lit(3)), {stmt(assign(var("v"), bin("+", var("v"), lit(1))))}),
              assign(var("v"), boolean(false)), bin("+", var("v"), lit(1))}),
       "invalid operation '+' for types bool and i64"},
      {"an inner let shadows", {let("s", lit(5))},
       block({let("s", lit(40)), bin("+", var("s"), lit(2))}), "i64:42"},
  };
  for (const auto& c : cases) {
    ConstEvaluator ev;
    // A failed setup step would make the result below meaningless, so it ends the test at once.
    for (const auto& step : c.setup) ASSERT_TRUE(ev.eval_const_expr(step).ok()) << "input: " << c.source;
    EXPECT_EQ(show(ev.eval_const_expr(c.node)), c.expected) << "input: " << c.source;
    EXPECT_EQ(ev.context.scope_count(), 1u) << "input: " << c.source;
  }
  // The shadowing `let` left the outer binding as it was.
  ConstEvaluator ev;
  ASSERT_TRUE(ev.eval_const_expr(let("s", lit(5))).ok());
  // The assignment has to reach the nearest `s`. Were it to write to the outer one, the next line
  // would show 41.
  ASSERT_TRUE(ev.eval_const_expr(block({let("s", lit(40)), assign(var("s"), lit(41))})).ok());
  EXPECT_EQ(show(ev.eval_const_expr(var("s"))), "i64:5");
}

TEST(CtfeEvaluator, VariablesLiveInTheirScopes) {
  ConstEvaluator ev;
  // The block's last expression is its value, 2 * 3 = 6. Its scope goes away with it, which is why
  // the next line no longer finds `a`.
  EXPECT_EQ(show(ev.eval_const_expr(block({let("a", lit(2)), bin("*", var("a"), lit(3))}))), "i64:6");
  EXPECT_EQ(show(ev.eval_const_expr(var("a"))), "undefined variable: a");

  // Outside any block a `let` lands in the global scope and stays.
  ASSERT_TRUE(ev.eval_const_expr(let("b", lit(1))).ok());
  // This takes `b` from 1 to 2, and the compound assignment below multiplies it by 5 to reach 10.
  ASSERT_TRUE(ev.eval_const_expr(assign(var("b"), bin("+", var("b"), lit(1)))).ok());
  // AssignOp takes the bare operator, `*` for `*=`.
  ASSERT_TRUE(ev.eval_const_expr(ast::AssignOp{"*", var("b"), lit(5)}).ok());
  EXPECT_EQ(show(ev.eval_const_expr(var("b"))), "i64:10");

  ASSERT_TRUE(ev.eval_const_expr(let("xs", array({lit(1), lit(2)}))).ok());
  // An assignment to an element gives the assigned value and changes the array held by the
  // variable, not a copy, as the read after it shows.
  EXPECT_EQ(show(ev.eval_const_expr(assign(index(var("xs"), lit(1)), lit(5)))), "i64:5");
  EXPECT_EQ(show(ev.eval_const_expr(var("xs"))), "int_array[1,5]");
  // With two elements the valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(show(ev.eval_const_expr(index(var("xs"), lit(2)))), "index out of bounds: index 2, length 2");

  // Constants are read after the scopes, also when indexed by name.
  ev.context.define_constant("K", ConstValue::int_array({4, 8}));
  // The global variable `b` already holds 10; giving the constant a different value shows which of
  // the two a read finds.
  ev.context.define_constant("b", ConstValue::i64(99));
  EXPECT_EQ(show(ev.eval_const_expr(index(var("K"), lit(1)))), "i64:8");
  EXPECT_EQ(show(ev.eval_const_expr(var("b"))), "i64:10");
}

TEST(CtfeEvaluator, ForLoopVariableOutlivesTheLoop) {
  ConstEvaluator ev;
  ASSERT_TRUE(ev.eval_const_expr(let("s", lit(0))).ok());
  // The body adds 0, 1 and 2, so `s` ends at 3. The end of the range is left out, so the last
  // value that `i` holds is 2.
  auto r = ev.eval_const_expr(for_("i", range(0, lit(3)), {stmt(assign(var("s"), bin("+", var("s"), var("i"))))}));
  EXPECT_EQ(show(r), "unit");
  EXPECT_EQ(show(ev.eval_const_expr(var("s"))), "i64:3");
  EXPECT_EQ(show(ev.eval_const_expr(var("i"))), "i64:2");

  ConstEvaluator empty;
  // The range is built here as a binary `..` node instead of ast::Range, so the evaluator has to
  // accept that form as well. From 3 to 3 there is no iteration, and `j` is never bound.
  EXPECT_EQ(show(empty.eval_const_expr(for_("j", bin("..", lit(3), lit(3)), {}))), "unit");
  EXPECT_FALSE(empty.context.get_variable("j").has_value());
}

// The limits are exact: a for loop completes 10,000,000 iterations, a while
// loop fails when its 10,000,000th iteration has run.
TEST(CtfeEvaluator, ForLoopIterationLimit) {
  struct Case {
    const char* source;
    ast::AstNode loop;
    std::string expected;
  };
  const Case cases[] = {
      {"for i in 0..10000000 {}", for_("i", range(0, lit(10'000'000)), {}), "unit"},
      {"for i in 0..10000001 {}", for_("i", range(0, lit(10'000'001)), {}),
       "loop exceeded maximum allowed iterations"},
  };
  for (const auto& c : cases) {
    // The first case spends the whole budget, so the second needs an evaluator of its own to fail
    // for its own length.
    ConstEvaluator ev;
    EXPECT_EQ(show(ev.eval_const_expr(c.loop)), c.expected) << "input: " << c.source;
  }
}

// Nested loops draw on one budget: the inner loop's iterations count against
// the outer's, so two loops of 9,999,999 stop at the limit instead of running
// 10^14 times. The budget is the evaluator's for its whole life: a later
// evaluation finds it spent and fails at once, also for a call.
TEST(CtfeEvaluator, NestedLoopsShareOneIterationBudget) {
  ConstEvaluator ev;
  // Registered before the budget is spent, so that the call further down can only fail for lack of
  // steps and not because the function is unknown.
  ev.context.register_function("one", const_fn("one", {}, {}, lit(1)));
  ASSERT_TRUE(ev.eval_const_expr(let("n", lit(0))).ok());
  // `n` lives in the global scope and counts how often the inner body ran, which can still be read
  // after the loops have failed.
  const ast::AstNode count = stmt(assign(var("n"), bin("+", var("n"), lit(1))));
  // Each loop alone is one iteration short of the limit, so neither would fail without the other.
  auto nested = ev.eval_const_expr(
      for_("i", range(0, lit(9'999'999)), {for_("j", range(0, lit(9'999'999)), {count})}));
  EXPECT_EQ(show(nested), "loop exceeded maximum allowed iterations");
  // The outer loop's first iteration and the inner loop's 9,999,999 used it up.
  EXPECT_EQ(show(ev.eval_const_expr(var("n"))), "i64:9999999");
  EXPECT_EQ(show(ev.eval_const_expr(for_("k", range(0, lit(10)), {}))), "loop exceeded maximum allowed iterations");
  EXPECT_EQ(show(ev.eval_const_expr(while_(lit(1), {}))), "loop exceeded maximum allowed iterations");
  // A call that finds no steps left has its own error text, which names the function; the loops
  // above report theirs without a name.
  EXPECT_EQ(show(ev.eval_const_expr(call("one"))),
            "compile-time evaluation budget exceeded: all 10000000 steps are spent at a call of 'one'");
  // What needs no step still evaluates.
  EXPECT_EQ(show(ev.eval_const_expr(bin("+", lit(1), lit(2)))), "i64:3");
}

// Calls take steps as loop iterations do (four each): a recursion of 331
// million calls (fib(40)) stops at the budget instead of running for
// minutes, and so does a run of separate calls, each well under the limit
// alone.
TEST(CtfeEvaluator, CallsDrawOnTheStepBudget) {
  // Each call below the top makes two more until `n` is under 2. At four steps a call, the budget
  // of 10,000,000 pays for 2,500,000 calls; fib(20) needs 21,891 of them, or 87,564 steps, and
  // fits easily.
  auto fib = const_fn("fib", {"n"}, {},
                      if_(bin("<", var("n"), lit(2)), {var("n")},
                          {bin("+", call("fib", {bin("-", var("n"), lit(1))}),
                               call("fib", {bin("-", var("n"), lit(2))}))}));
  // Counts up to `n` with one step for each iteration, so a call costs `n` steps and four more for
  // the call itself.
  auto spin = const_fn("spin", {"n"}, {let("i", lit(0)), while_(bin("<", var("i"), var("n")),
                                                                 {assign(var("i"), bin("+", var("i"), lit(1)))})},
                       var("i"));
  {
    ConstEvaluator ev;
    ev.context.register_function("fib", fib);
    EXPECT_EQ(show(ev.eval_const_expr(call("fib", {lit(20)}))), "i64:6765");
    EXPECT_EQ(show(ev.eval_const_expr(call("fib", {lit(40)}))),
              "compile-time evaluation budget exceeded: all 10000000 steps are spent at a call of 'fib'");
    // The error rises through many nested calls, and each has to give back its depth and its scope
    // on the way out.
    EXPECT_EQ(ev.depth, 0u);
    EXPECT_EQ(ev.context.scope_count(), 1u);
  }
  // A new evaluator, because the fib calls above have spent the budget of theirs.
  ConstEvaluator ev;
  ev.context.register_function("spin", spin);
  EXPECT_EQ(show(ev.eval_const_expr(call("spin", {lit(4'000'000)}))), "i64:4000000");
  EXPECT_EQ(show(ev.eval_const_expr(call("spin", {lit(4'000'000)}))), "i64:4000000");
  // The two calls before took 4,000,004 steps each, which leaves 1,999,992. That is enough to
  // enter the function but not to finish its loop, so the error is the loop's and not the call's.
  EXPECT_EQ(show(ev.eval_const_expr(call("spin", {lit(4'000'000)}))), "loop exceeded maximum allowed iterations");
}

// Array elements built or copied count against one budget, nested arrays'
// elements included: doubling an array forty times stops at the budget
// instead of taking gigabytes, and the arrays a program really needs fit.
TEST(CtfeEvaluator, ArrayElementsDrawOnTheElementBudget) {
  // Forty iterations are far below the step limit, so only the element budget can stop this. The
  // arrays built up to the twentieth doubling would hold 2 + 4 + ... + 1,048,576 = 2,097,150
  // elements, already more than 2,000,000.
  ConstEvaluator ev;
  ev.context.register_function(
      "grow", const_fn("grow", {}, {let("a", array({lit(1)})),
                                    for_("i", range(0, lit(40)), {assign(var("a"), array({var("a"), var("a")}))})},
                       lit(1)));
  EXPECT_EQ(show(ev.eval_const_expr(call("grow"))),
            "compile-time evaluation budget exceeded: more than 2000000 array elements");

  ConstEvaluator big;
  // One million elements is the largest repeat allowed, and building it takes half of the element
  // budget.
  ASSERT_TRUE(big.eval_const_expr(let("t", repeat(lit(3), lit(1'000'000)))).ok());
  // Indexing by name must not copy the array. If it did, the budget would be used up here and the
  // copy into `u` below would fail.
  EXPECT_EQ(show(big.eval_const_expr(index(var("t"), lit(999'999)))), "i64:3");
  // Reading the whole array copies it: the second copy is past the budget.
  EXPECT_TRUE(big.eval_const_expr(let("u", var("t"))).ok());
  EXPECT_EQ(show(big.eval_const_expr(let("v", var("t")))),
            "compile-time evaluation budget exceeded: more than 2000000 array elements");
}

// Every evaluator made while a scope lives draws on the scope's budget, as
// the lowering's evaluators do within one compile; without a scope each
// evaluator has a budget of its own.
TEST(CtfeEvaluator, BudgetScopeIsSharedByEveryEvaluator) {
  // Six million iterations fit in one budget, but two such loops do not.
  const ast::AstNode loop = for_("i", range(0, lit(6'000'000)), {});
  {
    // The braces around this block matter: the scope ends with them, so that `alone` below gets a
    // budget of its own.
    kivo::middle::ctfe::EvaluationBudgetScope scope;
    ConstEvaluator first;
    EXPECT_EQ(show(first.eval_const_expr(loop)), "unit");
    ConstEvaluator second;
    EXPECT_EQ(show(second.eval_const_expr(loop)), "loop exceeded maximum allowed iterations");
    // `steps` counts the steps spent. The first loop took 6,000,000 and the second got through the
    // 4,000,000 that were left before it failed.
    EXPECT_EQ(scope.budget().steps, 10'000'000u);
  }
  ConstEvaluator alone;
  EXPECT_EQ(show(alone.eval_const_expr(loop)), "unit");
}

// Separate tests so the two long loops run in parallel.
TEST(CtfeEvaluator, WhileLoopFailsRightAfterItsLimitIteration) {
  ConstEvaluator ev;
  ASSERT_TRUE(ev.eval_const_expr(let("n", lit(0))).ok());
  // The condition never turns false, so only the limit can end the loop.
  auto counted = ev.eval_const_expr(while_(boolean(true), {assign(var("n"), bin("+", var("n"), lit(1)))}));
  EXPECT_EQ(show(counted), "loop exceeded maximum allowed iterations");
  // The failing iteration's statements ran, and their effects remain.
  EXPECT_EQ(show(ev.eval_const_expr(var("n"))), "i64:10000000");
}

// With no statement to run, the steps must be counted by the loop itself and not by its body, or
// this would never end.
TEST(CtfeEvaluator, WhileLoopWithEmptyBodyHitsTheLimit) {
  ConstEvaluator ev;
  EXPECT_EQ(show(ev.eval_const_expr(while_(boolean(true), {}))), "loop exceeded maximum allowed iterations");
}

TEST(CtfeEvaluator, UserFunctionCalls) {
  // All the cases below share this evaluator, so state left behind by one call would carry into
  // the next. Together they stay far below the step budget.
  ConstEvaluator ev;
  ev.context.register_function("sq", const_fn("sq", {"x"}, {}, bin("*", var("x"), var("x"))));
  // The `return` has to leave the endless loop as well as the function, which has no trailing
  // expression to fall back on.
  ev.context.register_function("five", const_fn("five", {}, {while_(lit(1), {ret(lit(5))})}));
  // const_fn marks what it builds as const, so the lambda clears the flag before the node is
  // registered. The function is then known by name but refused when called.
  ev.context.register_function("plain", [] {
    auto f = const_fn("plain", {}, {}, lit(1));
    f.as<ast::FuncDef>().const_ = false;
    return f;
  }());
  // A `return` in the trailing expression ends only its own call.
  ev.context.register_function(
      "sign", const_fn("sign", {"x"}, {}, if_(bin(">", var("x"), lit(0)), {ret(lit(1))}, {lit(2)})));
  // sign(3) returns 1, and 1 + 10 = 11. If that `return` also ended the caller, the result would
  // be 1.
  ev.context.register_function("uses_sign", const_fn("uses_sign", {}, {let("a", call("sign", {lit(3)}))},
                                                     bin("+", var("a"), lit(10))));
  // down(n) nests n + 1 calls, counting the one that reaches 0. So down(1023) uses exactly 1024
  // levels, and down(1024) is the first to go over.
  ev.context.register_function("down", const_fn("down", {"n"}, {},
                                                if_(bin("==", var("n"), lit(0)), {lit(0)},
                                                    {bin("+", call("down", {bin("-", var("n"), lit(1))}), lit(1))})));
  ev.context.register_function("forever", const_fn("forever", {"n"}, {call("forever", {var("n")})}));
  // The built-in `min` comes before a registered function of that name: min(1, 2) gives 1, neither
  // 42 nor an error about the number of arguments.
  ev.context.register_function("min", const_fn("min", {}, {}, lit(42)));

  struct Case {
    const char* source;
    ast::AstNode node;
    std::string expected;
  };
  const Case cases[] = {
      {"sq(4)", call("sq", {lit(4)}), "i64:16"},
      {"five()", call("five"), "i64:5"},
      {"plain()", call("plain"), "function call failed: function 'plain' is not const or comptime"},
      {"uses_sign()", call("uses_sign"), "i64:11"},
      {"down(1023)", call("down", {lit(1023)}), "i64:1023"},
      {"down(1024)", call("down", {lit(1024)}), "function call failed: recursion depth limit (1024) exceeded for 'down'"},
      {"forever(1)", call("forever", {lit(1)}),
       "function call failed: recursion depth limit (1024) exceeded for 'forever'"},
      {"sq(1, 2)", call("sq", {lit(1), lit(2)}), "expected 1 arguments, found 2"},
      {"min(1, 2)", call("min", {lit(1), lit(2)}), "i64:1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(ev.eval_const_expr(c.node)), c.expected) << "input: " << c.source;
    EXPECT_EQ(ev.depth, 0u) << "input: " << c.source;
    EXPECT_EQ(ev.context.scope_count(), 1u) << "input: " << c.source;
    // Functions that end through `return` leave their result here for a while; the call has to
    // take it out before it finishes.
    EXPECT_FALSE(ev.return_value.has_value()) << "input: " << c.source;
  }
}

// The call-depth limit must be reachable without overflowing the C++ stack,
// also on a thread whose stack is small.
TEST(CtfeEvaluator, CallDepthLimitOnASmallStack) {
  ConstEvaluator ev;
  ev.context.register_function("forever", const_fn("forever", {"n"}, {}, call("forever", {bin("+", var("n"), lit(1))})));
  std::string got;
  // The lambda only fills `got`, and the checks come after it on the test's own stack. The size
  // passed is 1 << 20 bytes, or 1 MiB, which all 1024 nested calls have to fit in.
  kivo::support::run_on_fresh_stack([&] { got = show(ev.eval_const_expr(call("forever", {lit(0)}))); },
                                    std::size_t{1} << 20);
  EXPECT_EQ(got, "function call failed: recursion depth limit (1024) exceeded for 'forever'");
  EXPECT_EQ(ev.depth, 0u);
  EXPECT_EQ(ev.context.scope_count(), 1u);
}

// The free function takes no evaluator, so nothing can be registered for it beforehand, and a call
// to a user function by name finds nothing.
TEST(CtfeEvaluator, FreeFunctionUsesAFreshEvaluator) {
  EXPECT_EQ(show(kivo::middle::ctfe::evaluator::eval_const_expr(bin("+", lit(2), lit(3)))), "i64:5");
  EXPECT_EQ(show(kivo::middle::ctfe::evaluator::eval_const_expr(call("sq", {lit(2)}))), "function not found: sq");
}

}  // namespace
