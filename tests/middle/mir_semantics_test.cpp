// What lowered code computes, checked by running the MIR in the test runner.
#include <gtest/gtest.h>

#include <limits>

#include "middle/ast_build.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir_runner.hpp"

namespace kivo::testing {
namespace {

using namespace build;
using middle::ctfe::ConstValue;
using middle::mir::gen::ConstTable;
using middle::mir::gen::MirGen;

MirRunner lower_program(const Nodes& items, const ConstTable& consts = {}) {
    MirRunner runner;
    for (const auto& item : items) runner.add(MirGen::new_().with_global_consts(consts).lower_to_mir(item));
    return runner;
}

struct Case {
    std::string name;
    Nodes items;
    std::vector<int64_t> args;
    int64_t expected;
    ConstTable consts = {};
};

// fn main(x) -> i64 { body; tail }
AstNode main_fn(Nodes body, AstNode tail) { return fn("main", {"x"}, std::move(body), std::move(tail)); }

std::vector<Case> cases() {
    AstNode classify = fn("classify", {"x"}, {},
                          match(V("x"), {{L(1), L(10)}, {L(2), L(20)}, {ast::Ignore{}, L(99)}}));
    AstNode sum_with_continue =
        main_fn({let("i", L(0)), let("s", L(0)),
                 while_(bin("!=", bin("-", V("i"), L(5)), L(0)),
                        {set("i", bin("+", V("i"), L(1))), if_(bin("==", V("i"), L(2)), {cont()}),
                         set("s", bin("+", V("s"), V("i")))})},
                bin("+", bin("*", V("i"), L(1000)), V("s")));
    auto if_let_three = main_fn({}, if_let(L(3), V("x"), {L(10)}, {L(20)}));
    auto logical = [](AstNode cond) {
        return main_fn({let("z", L(0))}, if_(std::move(cond), {L(1)}, {L(2)}));
    };
    AstNode ten_over_z = bin(">", bin("/", L(10), V("z")), L(1));
    return {
        {"while_sum",
         {main_fn({let("i", L(0)), let("s", L(0)),
                   while_(bin("<", V("i"), L(10)),
                          {set("s", bin("+", V("s"), V("i"))), set("i", bin("+", V("i"), L(1)))})},
                  V("s"))},
         {},
         45},
        {"for_exclusive",
         {main_fn({let("s", L(0)), for_(V("i"), range(L(1), L(5)), {set("s", bin("+", V("s"), V("i")))})}, V("s"))},
         {},
         10},
        {"for_inclusive",
         {main_fn({let("s", L(0)), for_(V("i"), range(L(1), L(4), true), {set("s", bin("+", V("s"), V("i")))})},
                  V("s"))},
         {},
         10},
        {"for_inclusive_to_max_runs_nothing",
         {main_fn({let("s", L(0)),
                   for_(V("i"), range(V("i64::MAX"), V("i64::MAX"), true), {set("s", bin("+", V("s"), L(1)))})},
                  V("s"))},
         {},
         0},
        {"for_wildcard_iterates",
         {main_fn({let("s", L(0)), for_(ast::Ignore{}, range(L(0), L(4)), {set("s", bin("+", V("s"), L(2)))})},
                  V("s"))},
         {},
         8},
        {"match_classify", {classify, main_fn({}, bin("+", call("classify", {L(2)}), call("classify", {L(7)})))}, {}, 119},
        {"match_arm_effects_only_of_chosen_arm",
         {main_fn({let("c", L(0)),
                   let("r", match(L(1), {{L(1), block({set("c", bin("+", V("c"), L(1))), L(5)})},
                                         {ast::Ignore{}, block({set("c", bin("+", V("c"), L(100))), L(7)})}}))},
                  bin("+", V("r"), V("c")))},
         {},
         6},
        {"match_without_matching_arm", {main_fn({}, match(L(9), {{L(1), L(1)}, {L(2), L(2)}}))}, {}, 0},
        {"match_statement_not_dropped",
         {main_fn({let("c", L(0)),
                   match(V("x"), {{L(1), block({set("c", L(10))})}, {ast::Ignore{}, block({set("c", L(20))})}})},
                  V("c"))},
         {2},
         20},
        {"match_guard_falls_through",
         {main_fn({}, match(V("x"), {{V("n"), L(1), bin(">", V("n"), L(5))}, {ast::Ignore{}, L(2)}}))},
         {3},
         2},
        {"match_arm_return",
         {main_fn({match(V("x"), {{L(1), ret(L(42))}, {ast::Ignore{}, L(0)}})}, L(7))},
         {1},
         42},
        {"match_bool_patterns",
         {main_fn({}, match(bin("<", V("x"), L(5)), {{B(false), L(1)}, {B(true), L(2)}}))},
         {3},
         2},
        {"match_or_pattern", {main_fn({}, match(V("x"), {{ast::OrPattern{{L(1), L(2)}}, L(10)}, {ast::Ignore{}, L(20)}}))}, {2}, 10},
        {"match_or_pattern_with_wildcard",
         {main_fn({}, match(V("x"), {{ast::OrPattern{{L(1), ast::Ignore{}}}, L(10)}, {ast::Ignore{}, L(20)}}))},
         {7},
         10},
        {"match_half_open_range_excludes_end",
         {main_fn({}, match(V("x"), {{ast::RangePattern{L(1), L(5), false}, L(10)}, {ast::Ignore{}, L(20)}}))},
         {5},
         20},
        {"match_half_open_range_includes_start",
         {main_fn({}, match(V("x"), {{ast::RangePattern{L(1), L(5), false}, L(10)}, {ast::Ignore{}, L(20)}}))},
         {1},
         10},
        {"match_inclusive_range_includes_end",
         {main_fn({}, match(V("x"), {{ast::RangePattern{L(1), L(5), true}, L(10)}, {ast::Ignore{}, L(20)}}))},
         {5},
         10},
        {"match_bind_pattern",
         {main_fn({}, match(V("x"), {{ast::BindPattern{"n", ast::RangePattern{L(1), L(5), true}}, bin("*", V("n"), L(3))},
                                     {ast::Ignore{}, L(0)}}))},
         {4},
         12},
        {"match_binding_keeps_scrutinee_value",
         {main_fn({}, match(V("x"), {{V("n"), block({set("x", L(100)), V("n")})}}))},
         {6},
         6},
        {"if_let_mismatch", {if_let_three}, {4}, 20},
        {"if_let_match", {if_let_three}, {3}, 10},
        {"i64_max", {main_fn({}, V("i64::MAX"))}, {}, std::numeric_limits<int64_t>::max()},
        {"i64_min", {main_fn({}, V("i64::MIN"))}, {}, std::numeric_limits<int64_t>::min()},
        {"i32_max", {main_fn({}, V("i32::MAX"))}, {}, 2147483647},
        {"u8_max", {main_fn({}, V("u8::MAX"))}, {}, 255},
        {"if_value_after_call",
         {fn("f", {}, {}, L(99)),
          main_fn({let("y", if_(bin(">", V("x"), L(2)), {call("f"), L(10)}, {L(20)}))}, bin("+", V("y"), L(1)))},
         {3},
         11},
        {"block_value_after_call", {fn("f", {}, {}, L(99)), main_fn({}, block({call("f"), L(5)}))}, {}, 5},
        {"and_skips_right", {logical(bin("&&", bin("!=", V("z"), L(0)), ten_over_z))}, {}, 2},
        {"or_skips_right", {logical(bin("||", bin("==", V("z"), L(0)), ten_over_z))}, {}, 1},
        {"while_condition_recomputed_after_continue", {sum_with_continue}, {}, 5013},
        {"not_comparison", {main_fn({}, un("!", bin("<", L(1), L(2))))}, {}, 0},
        {"not_true", {main_fn({}, un("!", B(true)))}, {}, 0},
        {"not_integer", {main_fn({}, un("!", L(0)))}, {}, -1},
        {"not_bool_param", {[] {
             AstNode f = fn("main", {}, {}, un("!", V("b")));
             f.as<ast::FuncDef>().params.emplace_back("b", "bool");
             return f;
         }()},
         {1},
         0},
        {"loop_break",
         {main_fn({let("i", L(0)), loop({if_(bin("==", V("i"), L(5)), {brk()}), set("i", bin("+", V("i"), L(1)))})},
                  V("i"))},
         {},
         5},
        {"for_break",
         {main_fn({let("s", L(0)),
                   for_(V("i"), range(L(0), L(10)),
                        {if_(bin("==", V("i"), L(3)), {brk()}), set("s", bin("+", V("s"), V("i")))})},
                  V("s"))},
         {},
         3},
        {"for_array_continue",
         {main_fn({let("a", ast::ArrayLit{{L(1), L(2), L(3), L(4)}}), let("s", L(0)),
                   for_(V("e"), V("a"),
                        {if_(bin("==", V("e"), L(2)), {cont()}), set("s", bin("+", V("s"), V("e")))})},
                  V("s"))},
         {},
         8},
        {"tuple_let", {main_fn({let_pat(tuple({V("a"), V("b")}), tuple({L(3), L(4)}))}, bin("*", V("a"), V("b")))}, {}, 12},
        {"repeat_with_constant_count",
         {main_fn({let("a", ast::ArrayRepeat{L(7), V("N")})}, index(V("a"), L(3)))},
         {},
         7,
         {{"N", ConstValue::i64(4)}}},
        {"large_repeat_fills_every_cell",
         {main_fn({let("a", ast::ArrayRepeat{L(3), L(30000)})},
                  bin("+", index(V("a"), L(0)), index(V("a"), L(29999))))},
         {},
         6},
        {"bool_constant", {main_fn({}, if_(V("T"), {L(1)}, {L(2)}))}, {}, 1, {{"T", ConstValue::boolean(true)}}},
        {"array_constant",
         {main_fn({let("a", V("A"))}, index(V("a"), L(1)))},
         {},
         20,
         {{"A", ConstValue::int_array({10, 20, 30})}}},
        {"body_constants_see_earlier_ones",
         {main_fn({ast::ConstDef{"A", "i64", L(6), {}, false, false},
                   ast::ConstDef{"B", "i64", bin("*", V("A"), V("K")), {}, false, false}},
                  V("B"))},
         {},
         42,
         {{"K", ConstValue::i64(7)}}},
        {"copy_of_a_literal", {main_fn({}, bin("+", call("copy", {L(5)}), call("move", {V("x")})))}, {2}, 7},
        {"typed_let_binds", {main_fn({let_pat(ast::TypeAnnotatedPattern{V("y"), "i64"}, L(5))}, V("y"))}, {}, 5},
        {"dictionary_literal_value",
         {main_fn({let("m", ast::DictLit{{{L(1), L(10)}, {L(2), L(20)}}})}, index(V("m"), L(2)))},
         {},
         20},
    };
}

TEST(MirSemantics, LoweredProgramsComputeTheirValues) {
    for (const Case& c : cases()) {
        MirRunner runner = lower_program(c.items, c.consts);
        // main takes one argument x; cases that do not use it pass 0.
        RunResult r = runner.run("main", c.args.empty() ? std::vector<int64_t>{0} : c.args);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.value, c.expected) << c.name;
    }
}

TEST(MirSemantics, DivisionByZeroIsReported) {
    MirRunner runner = lower_program({main_fn({}, bin("/", L(10), V("x")))});
    RunResult r = runner.run("main", {0});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("division by zero"), std::string::npos) << r.error;
}

// fn g(r: i64) -> i64 { let v = r?; v + 1 }
TEST(MirSemantics, QuestionMarkUnwrapsOkAndReturnsErrUnchanged) {
    MirRunner runner = lower_program({fn("g", {"r"}, {let("v", try_(V("r")))}, bin("+", V("v"), L(1)))});
    int64_t ok = runner.make_cell(true, 7);
    int64_t err = runner.make_cell(false, 3);
    RunResult r = runner.run("g", {ok});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, 8);
    r = runner.run("g", {err});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, err);
}

TEST(MirSemantics, OptionAndResultPatternsQualifiedOrNot) {
    struct PatternCase {
        std::string name;
        AstNode some_arm;
        AstNode none_arm;
        bool is_some;
        int64_t expected;
    };
    std::vector<PatternCase> pattern_cases = {
        {"qualified_some", variant("Option::Some", {V("v")}), V("Option::None"), true, 41},
        {"bare_some", variant("Some", {V("v")}), V("None"), true, 41},
        {"bare_none", variant("Some", {V("v")}), V("None"), false, -1},
        {"bare_ok", variant("Ok", {V("v")}), variant("Err", {V("e")}), true, 41},
        {"bare_err", variant("Ok", {V("v")}), variant("Err", {V("e")}), false, -1},
    };
    for (auto& c : pattern_cases) {
        // match o { <none arm> => -1, <some arm> => v }: the negative test comes first.
        MirRunner runner =
            lower_program({fn("main", {"o"}, {}, match(V("o"), {{c.none_arm, L(-1)}, {c.some_arm, V("v")}}))});
        int64_t cell = runner.make_cell(c.is_some, 41);
        RunResult r = runner.run("main", {cell});
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error << "\n" << runner.listing();
        EXPECT_EQ(r.value, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kivo::testing
