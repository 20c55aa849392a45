// The dense MIR form: list sizes, growth, the round trip through `Mir`, and
// what the pre-sized generator lowers.
#include <gtest/gtest.h>

#include <utility>

#include "middle/ast_build.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/optimized_gen.hpp"
#include "middle/mir/optimized_mir.hpp"
#include "middle/mir_semantics_cases.hpp"

namespace kivo::testing {
namespace {

using namespace build;
namespace mir = middle::mir::mir;
using middle::mir::gen::MirGen;
using middle::mir::optimized_gen::OptimizedMirGen;
using middle::mir::optimized_mir::OptimizedMir;
using middle::types::Type;
using mir::Mir;
using mir::MirExpr;
using mir::MirStmt;
using E = MirExpr;
using S = MirStmt;

Type i64() { return Type{Type::I64{}}; }

// Every entry, for failure messages: mir_text shows no constants and no
// absent entries.
std::string describe(const OptimizedMir& m) {
    std::string out = "fn " + m.name.value_or("anon") + "\n";
    // `to_mir` is called on an rvalue and may consume it, so a copy is converted and `m` stays
    // intact for the lines below.
    OptimizedMir copy = m;
    out += mir::mir_text(std::move(copy).to_mir());
    out += "lists: " + std::to_string(m.exprs.size()) + " " + std::to_string(m.constants.size()) + " " +
           std::to_string(m.types.size()) + "\nconstants:";
    // The index is the expression id, so a constant 5 held by id 2 prints as " 2=5"; ids without a
    // constant are left out.
    for (size_t i = 0; i < m.constants.size(); ++i)
        if (m.constants[i]) out += " " + std::to_string(i) + "=" + std::to_string(*m.constants[i]);
    return out + "\n";
}

// One id indexes all three lists, so they must have the same length even where only one of them
// holds an entry for that id.
void expect_lists_of(const OptimizedMir& m, size_t n, const std::string& what) {
    EXPECT_EQ(m.exprs.size(), n) << what;
    EXPECT_EQ(m.constants.size(), n) << what;
    EXPECT_EQ(m.types.size(), n) << what;
}

// `from_mir` sizes the lists to the largest id plus one, whichever table holds that id: 9 gives 10
// entries. An empty `Mir` still gives one entry, for id 0.
TEST(OptimizedMir, ListsReachTheLargestIdOfAnyTable) {
    struct Case {
        std::string name;
        Mir input;
        size_t expected;
    };
    Mir in_exprs;
    // Id 9 goes in before 2, so a size taken from the last insertion or from the number of entries
    // would be wrong.
    in_exprs.exprs.insert_or_assign(9, E::Lit{1});
    in_exprs.exprs.insert_or_assign(2, E::Lit{2});
    Mir in_types;
    // The expressions end at 3 while the types reach 9, so looking at the expressions alone would
    // give 4 instead of 10.
    in_types.exprs.insert_or_assign(3, E::Lit{1});
    in_types.types.insert_or_assign(9, i64());
    Mir in_constants;
    in_constants.constants.insert_or_assign(9, 5);
    const Case cases[] = {
        {"expressions", in_exprs, 10},
        {"types", in_types, 10},
        {"constants", in_constants, 10},
        {"empty", Mir{}, 1},
    };
    for (const Case& c : cases) {
        OptimizedMir m = OptimizedMir::from_mir(c.input);
        expect_lists_of(m, c.expected, c.name);
    }
}

// A setter past the end grows the lists to exactly id + 1, without doubling: from 64 entries, id
// 100 gives 101. Id 63 is the last one that fits, so it must leave the size at 64.
TEST(OptimizedMir, SettersGrowAllThreeListsTogether) {
    struct Case {
        std::string name;
        void (*set)(OptimizedMir&, uint32_t);
        uint32_t id;
        size_t expected;
    };
    const Case cases[] = {
        {"type_past_the_end", [](OptimizedMir& m, uint32_t id) { m.set_type(id, i64()); }, 100, 101},
        {"expression_past_the_end", [](OptimizedMir& m, uint32_t id) { m.set_expr(id, E::Lit{3}); }, 64, 65},
        {"constant_past_the_end", [](OptimizedMir& m, uint32_t id) { m.set_constant(id, 3); }, 70, 71},
        {"inside", [](OptimizedMir& m, uint32_t id) { m.set_constant(id, 3); }, 63, 64},
    };
    for (const Case& c : cases) {
        OptimizedMir m = OptimizedMir::new_(64);
        c.set(m, c.id);
        expect_lists_of(m, c.expected, c.name);
        // Growing is not enough: the value must also have landed at `id` in one of the lists.
        EXPECT_TRUE(m.exprs[c.id] || m.constants[c.id] || m.types[c.id]) << c.name;
    }
}

// The round trip keeps everything but the function's global constants and
// algebraic attributes.
TEST(OptimizedMir, RoundTripThroughMirKeepsTheFunction) {
    for (const MirSemanticsCase& c : mir_semantics_cases()) {
        for (const auto& item : c.items) {
            Mir m = MirGen::new_().with_global_consts(c.consts).lower_to_mir(item);
            // Both are put in by hand so that every function has them, whatever lowering produced:
            // the constant at id 1 must survive the round trip, while the attribute must be
            // dropped.
            m.constants.insert_or_assign(1, -4);
            m.algebraic_attrs = {"commutative"};
            Mir expected = m;
            expected.global_consts.clear();
            expected.algebraic_attrs.clear();
            Mir back = OptimizedMir::from_mir(m).to_mir();
            // Whole functions are compared, so an id that had no entry in a table must not come
            // back with an empty or default one.
            EXPECT_EQ(back, expected) << c.name << "\nexpected:\n"
                                      << mir::mir_text(expected) << "got:\n"
                                      << mir::mir_text(back);
        }
    }
}

// An id fits only while it is below the capacity: 63 fits in 64, but 64 needs 128. Doubling
// repeats until the id fits, so id 300 takes 64 through 128 and 256 to 512.
TEST(OptimizedMirGen, IdsPastTheCapacityDoubleIt) {
    struct Case {
        uint32_t next_id;
        uint64_t capacity;
        uint64_t expected;
    };
    const Case cases[] = {{64, 64, 128}, {63, 64, 64}, {128, 128, 256}, {300, 64, 512}};
    for (const Case& c : cases) {
        OptimizedMirGen gen;
        // The lists and `capacity` are set by hand to the same size, the state in which the
        // generator's growth is meant to start.
        gen.exprs.resize(c.capacity);
        gen.constants.resize(c.capacity);
        gen.types.resize(c.capacity);
        gen.capacity = c.capacity;
        gen.next_id = c.next_id;
        // The literal takes the current `next_id`, and its value is stored twice under that id, as
        // an expression and as a constant.
        uint32_t id = gen.next_id_with_lit(5);
        EXPECT_EQ(id, c.next_id);
        EXPECT_EQ(gen.capacity, c.expected) << "id " << c.next_id << " at capacity " << c.capacity;
        EXPECT_EQ(gen.exprs.size(), c.expected);
        EXPECT_EQ(gen.constants.size(), c.expected);
        EXPECT_EQ(gen.types.size(), c.expected);
        EXPECT_EQ(gen.exprs[id], MirExpr(E::Lit{5}));
        EXPECT_EQ(gen.constants[id], 5);
    }
}

// A function whose body is `estimate - 1` literal statements.
ast::AstNode function_of_estimate(size_t estimate) {
    // The function node itself counts as one, so an estimate of 10 needs 9 literals. `estimate`
    // must be at least 1, since the subtraction is unsigned and would wrap at 0.
    Nodes body(estimate - 1, L(0));
    return fn("f", {}, std::move(body));
}

TEST(OptimizedMirGen, CapacityFollowsTheEstimate) {
    struct Case {
        size_t estimate;
        uint64_t expected;
    };
    // The capacity is twice the estimate but at least 64: 10 would give 20 and is raised to 64, 32
    // gives exactly 64, and 40 gives 80.
    const Case cases[] = {{10, 64}, {32, 64}, {40, 80}, {100, 200}};
    for (const Case& c : cases) {
        ast::AstNode node = function_of_estimate(c.estimate);
        // Fatal, because the expected capacity means nothing if the built function does not have
        // the intended estimate.
        ASSERT_EQ(OptimizedMirGen::estimate_ast_nodes(node), c.estimate);
        OptimizedMirGen gen = OptimizedMirGen::with_capacity(node);
        EXPECT_EQ(gen.capacity, c.expected) << "estimate " << c.estimate;
        EXPECT_EQ(gen.exprs.size(), c.expected) << "estimate " << c.estimate;
        EXPECT_EQ(gen.types.size(), c.expected) << "estimate " << c.estimate;
    }
    // fn(a) { let x = 1 + 2; if c { return y; } } counts every node it lowers.
    ast::AstNode f = fn("f", {"a"}, {let("x", bin("+", L(1), L(2))), if_(V("c"), {ret(V("y"))})});
    // The function is 1, the `let` with its sum and two literals adds 4, and the `if` with its
    // condition, `return` and y adds 4, which makes 9. The parameter is not counted.
    EXPECT_EQ(OptimizedMirGen::estimate_ast_nodes(f), 9u);
}

// Builds the dense form a case expects. `lists` must be the largest id plus one: a smaller number
// would be grown by the setters, and a larger one would leave extra entries that break the
// comparison.
OptimizedMir expected_mir(std::optional<std::string> name, std::vector<std::pair<std::string, uint32_t>> params,
                          mir::MirBody stmts, std::vector<std::pair<uint32_t, MirExpr>> exprs, size_t lists) {
    OptimizedMir m = OptimizedMir::new_(lists);
    m.name = std::move(name);
    m.params = std::move(params);
    m.stmts = std::move(stmts);
    for (auto& [id, e] : exprs) {
        // A literal is expected in the constants as well as in the expressions, while a `Var` has
        // no constant entry.
        if (auto lit = e.as<E::Lit>()) m.set_constant(id, lit->value);
        m.set_expr(id, e);
        m.set_type(id, i64());
    }
    return m;
}

TEST(OptimizedMirGen, LowersWhatItKnowsIntoTheDenseForm) {
    struct Case {
        std::string name;
        ast::AstNode item;
        OptimizedMir expected;
    };
    // Ids start at 1 and parameters take the first ones. In `let_of_a_sum`, a is 1, the literals
    // are 2 and 3, the call's result is 4 and x is 5, so the lists have 6 entries. With no
    // explicit return or trailing value, the last `let` is what gets returned. In
    // `first_binding_wins` the new a gets id 3, yet `return a` still reads id 1. An empty function
    // returns a literal 0, and so does an item that is no function, which also has no name.
    const Case cases[] = {
        // fn f(a: i64) -> i64 { let x = 1 + 2; }
        {"let_of_a_sum",
         fn("f", {"a"}, {let("x", bin("+", L(1), L(2)))}),
         expected_mir("f", {{"a", 0}},
                      {S::Nop{1, 0}, S::Call{"operator_+", {2, 3}, {}, 4}, S::Assign{5, 4}, S::Return{5}},
                      {{1, E::Var{1}}, {2, E::Lit{1}}, {3, E::Lit{2}}, {4, E::Var{4}}, {5, E::Var{5}}}, 6)},
        // fn f() -> i64 { let x = y; } with y bound nowhere
        {"unbound_name",
         fn("f", {}, {let("x", V("y"))}),
         expected_mir("f", {}, {S::Assign{2, 1}, S::Return{2}}, {{1, E::Var{1}}, {2, E::Var{2}}}, 3)},
        // fn f(a) { let a = 7; return a; }: the first binding of a wins
        {"first_binding_wins",
         fn("f", {"a"}, {let("a", L(7)), ret(V("a"))}),
         expected_mir("f", {{"a", 0}}, {S::Nop{1, 0}, S::Assign{3, 2}, S::Return{1}},
                      {{1, E::Var{1}}, {2, E::Lit{7}}, {3, E::Var{3}}}, 4)},
        // fn f(c) { if c { 5 } else { 6 } }: flattened, no If statement
        {"if_flattened",
         fn("f", {"c"}, {if_(V("c"), {expr_stmt(L(5))}, {expr_stmt(L(6))})}),
         expected_mir("f", {{"c", 0}}, {S::Nop{1, 0}, S::Return{4}},
                      {{1, E::Var{1}}, {2, E::Lit{5}}, {3, E::Lit{6}}, {4, E::Lit{0}}}, 5)},
        // fn f() -> i64 = 5;
        {"trailing_value_returned", fn("f", {}, {}, L(5)), expected_mir("f", {}, {S::Return{1}}, {{1, E::Lit{5}}}, 2)},
        {"empty_function", fn("f", {}, {}), expected_mir("f", {}, {S::Return{1}}, {{1, E::Lit{0}}}, 2)},
        {"not_a_function",
         ast::StructDef{"P", {}, {}, {{"x", "i64"}}, {}, "", false, {}},
         expected_mir(std::nullopt, {}, {S::Return{1}}, {{1, E::Lit{0}}}, 2)},
    };
    for (const Case& c : cases) {
        // A new generator for each case keeps ids and bindings from carrying over between them.
        OptimizedMir got = OptimizedMirGen::new_().lower_to_mir(c.item);
        EXPECT_EQ(got, c.expected) << c.name << "\nexpected:\n" << describe(c.expected) << "got:\n" << describe(got);
    }
}

// A generator made for one function serves the next one from the start.
TEST(OptimizedMirGen, AReusedGeneratorStartsAfresh) {
    ast::AstNode big = fn("big", {}, {let("a", bin("+", L(1), L(2))), let("b", bin("+", V("a"), L(3)))});
    ast::AstNode small = fn("small", {"p"}, {ret(V("p"))});
    OptimizedMirGen gen = OptimizedMirGen::with_capacity(big);
    OptimizedMir first = gen.lower_to_mir(big);
    OptimizedMir second = gen.lower_to_mir(small);
    // Ids must start at 1 again and the lists must have 2 entries: anything kept from `big`, such
    // as its names, statements or next id, would make the comparison fail.
    OptimizedMir expected = expected_mir("small", {{"p", 0}}, {S::Nop{1, 0}, S::Return{1}}, {{1, E::Var{1}}}, 2);
    EXPECT_EQ(second, expected) << describe(second);
    // `big` uses ids 1 to 7: two literals, a call and a, then a literal, a call and b. The result
    // is therefore cut to 8 entries instead of keeping the generator's capacity of 64, and
    // lowering `small` afterwards leaves it unchanged.
    EXPECT_EQ(first.exprs.size(), 8u) << describe(first);
}

}  // namespace
}  // namespace kivo::testing
