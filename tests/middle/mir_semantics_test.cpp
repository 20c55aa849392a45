// What lowered code computes, checked by running the MIR in the test runner.
#include <gtest/gtest.h>

#include "middle/ast_build.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir_runner.hpp"
#include "middle/mir_semantics_cases.hpp"

namespace kivo::testing {
namespace {

using namespace build;
using middle::mir::gen::ConstTable;
using middle::mir::gen::MirGen;

MirRunner lower_program(const Nodes& items, const ConstTable& consts = {}) {
    MirRunner runner;
    for (const auto& item : items) runner.add(MirGen::new_().with_global_consts(consts).lower_to_mir(item));
    return runner;
}

TEST(MirSemantics, LoweredProgramsComputeTheirValues) {
    for (const MirSemanticsCase& c : mir_semantics_cases()) {
        MirRunner runner = lower_program(c.items, c.consts);
        // main takes one argument x; cases that do not use it pass 0.
        RunResult r = runner.run("main", c.args.empty() ? std::vector<int64_t>{0} : c.args);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.value, c.expected) << c.name;
    }
}

// A value no arm takes stops the program instead of giving a made-up 0;
// a catch-all arm or the arms of every case need no check.
TEST(MirSemantics, MatchWithoutMatchingArmStops) {
    MirRunner runner = lower_program({main_fn({}, match(L(9), {{L(1), L(1)}, {L(2), L(2)}}))});
    RunResult r = runner.run("main", {0});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("no arm of a `match` in `main` matched the value"), std::string::npos) << r.error;
    MirRunner covered = lower_program({main_fn({}, match(bin("<", V("x"), L(3)), {{ast::Bool{true}, L(1)},
                                                                                   {ast::Bool{false}, L(2)}}))});
    r = covered.run("main", {5});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value, 2);
}

TEST(MirSemantics, DivisionByZeroIsReported) {
    MirRunner runner = lower_program({main_fn({}, bin("/", L(10), V("x")))});
    RunResult r = runner.run("main", {0});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("division by zero"), std::string::npos) << r.error;
}

// fn g(r: Result<i64, i64>) -> i64 { let v = r?; v + 1 }
TEST(MirSemantics, QuestionMarkUnwrapsOkAndReturnsErrUnchanged) {
    MirRunner runner = lower_program({result_param(fn("g", {"r"}, {let("v", try_(V("r")))}, bin("+", V("v"), L(1))))});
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
