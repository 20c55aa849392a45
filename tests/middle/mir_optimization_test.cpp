// The MIR passes: what each one removes, folds or merges on small hand-built
// functions, and that every level leaves lowered programs computing the
// values they computed before, checked by running them.
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "frontend/parser/top_level.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/mir.hpp"
#include "middle/mir_runner.hpp"
#include "middle/mir_semantics_cases.hpp"
#include "middle/optimization.hpp"

namespace kivo::testing {
namespace {

namespace mir = middle::mir::mir;
namespace opt = middle::optimization;
using middle::mir::gen::MirGen;
using mir::Mir;
using mir::MirBody;
using mir::MirExpr;
using mir::MirStmt;
using E = MirExpr;
using S = MirStmt;
using Exprs = std::vector<std::pair<uint32_t, MirExpr>>;

// The largest operand value, used to push a sum or product past the signed range and so check that
// folding wraps.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// fn main() { stmts } over the given expression table, filled in this order.
Mir function(const Exprs& exprs, MirBody stmts) {
    // The name "main" and the lack of parameters let `run` start the function without arguments.
    // Entries go into the table in the order given, which the common subexpression tests use to
    // vary the insertion order.
    Mir m;
    m.name = "main";
    for (const auto& [id, e] : exprs) m.exprs.insert_or_assign(id, e);
    m.stmts = std::move(stmts);
    return m;
}

// Takes a new runner each time, so two runs share no memory blocks, output or step count and can
// be compared. The fallback name has to equal the one the runner registers for a function without
// a name.
RunResult run(const Mir& m) {
    MirRunner runner;
    runner.add(m);
    return runner.run(m.name.value_or("anon"));
}

// Both versions run, with the same value and the same printed lines.
void expect_same_run(const Mir& before, const Mir& after, const std::string& what) {
    // The input has to run by itself first: if both versions failed, comparing their values would
    // prove nothing about the pass. The assertion leaves only this helper, and the calling test
    // goes on with its next case.
    RunResult a = run(before);
    RunResult b = run(after);
    ASSERT_TRUE(a.ok) << what << ": the input does not run: " << a.error << "\n" << mir::mir_text(before);
    EXPECT_TRUE(b.ok) << what << ": " << b.error << "\nbefore:\n"
                      << mir::mir_text(before) << "after:\n"
                      << mir::mir_text(after);
    EXPECT_EQ(b.value, a.value) << what << "\nbefore:\n" << mir::mir_text(before) << "after:\n" << mir::mir_text(after);
    EXPECT_EQ(b.output, a.output) << what;
}

// Searches the operands of the statements and, by recursion, of the bodies nested in them. The
// expression table is not searched, so an id used only inside an expression has to be checked
// separately.
bool names_id(const MirBody& body, uint32_t id) {
    for (const MirStmt& s : body) {
        for (uint32_t x : mir::stmt_operands(s))
            if (x == id) return true;
        for (const MirBody* nested : mir::stmt_bodies(s))
            if (names_id(*nested, id)) return true;
    }
    return false;
}

// Counts the statements of this body alone. Folds inside a loop or branch are not included, which
// suits the straight-line functions it is used on.
size_t count_kind(const MirBody& body, size_t kind_index) {
    size_t n = 0;
    for (const MirStmt& s : body) n += s.index() == kind_index;
    return n;
}

// The position of the fold alternative in the statement variant, taken from an empty sample so
// that it follows any reordering of the alternatives.
const size_t kFoldAssign = MirStmt(S::FoldAssign{}).index();

// ---- constant folding -------------------------------------------------------

TEST(MirConstantFolding, FoldsLiteralOperandsWithWrapAround) {
    struct Case {
        std::string name;
        Exprs operands;  // ids 1.. in order
        mir::SemiringOp op;
        int64_t expected;
    };
    // Without operands the result is the identity of the operation, 0 for a sum and 1 for a
    // product. Overflow wraps modulo 2^64: kMax * 2 is 2^64 - 2, which reads as -2 when signed,
    // and kMax + 1 becomes the smallest value.
    const Case cases[] = {
        {"product", {{1, E::Lit{3}}, {2, E::Lit{4}}}, mir::SemiringOp::Mul, 12},
        {"empty_sum", {}, mir::SemiringOp::Add, 0},
        {"empty_product", {}, mir::SemiringOp::Mul, 1},
        {"product_wraps", {{1, E::Lit{kMax}}, {2, E::Lit{2}}}, mir::SemiringOp::Mul, -2},
        {"sum_wraps", {{1, E::Lit{kMax}}, {2, E::Lit{1}}}, mir::SemiringOp::Add, std::numeric_limits<int64_t>::min()},
        {"constant_evaluation_counts", {{1, E::ConstEval{5}}, {2, E::Lit{-7}}}, mir::SemiringOp::Add, -2},
    };
    for (const Case& c : cases) {
        mir::IdList ids;
        for (const auto& [id, e] : c.operands) ids.push_back(id);
        const uint32_t d = 10;
        Exprs exprs = c.operands;
        // The fold is stated twice, as the expression of id 10 and as the statement that writes
        // slot 10. Folding has to change both, or the slot and its expression would disagree.
        exprs.emplace_back(d, E::SemiringFold{c.op, ids});
        Mir before = function(exprs, {S::FoldAssign{ids, d, c.op}, S::Return{d}});
        Mir after = before;
        opt::constant_folding(after);

        ASSERT_EQ(after.stmts.size(), 2u) << c.name;
        // Assign{d, d} is not a self-copy: the first d is a slot and the second an expression id.
        // Slot 10 receives the value of expression 10, which is now the literal.
        EXPECT_EQ(after.stmts[0], MirStmt(S::Assign{d, d})) << c.name << "\n" << mir::mir_text(after);
        EXPECT_EQ(after.exprs.at(d), MirExpr(E::Lit{c.expected})) << c.name << "\n" << mir::mir_text(after);
        // Running the result checks that the rewritten statement and table entry still fit
        // together, which comparing each of them alone does not show.
        RunResult r = run(after);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.value, c.expected) << c.name;
    }
}

TEST(MirConstantFolding, LeavesFoldsWithUnknownOperands) {
    struct Case {
        std::string name;
        Exprs exprs;
    };
    // Operand 1 is not a literal: a slot, a computed value, or no expression.
    const Case cases[] = {
        {"slot", {{1, E::Var{1}}, {2, E::Lit{4}}}},
        {"computed", {{1, E::BinaryOp{2, "-", 2}}, {2, E::Lit{4}}}},
        {"missing", {{2, E::Lit{4}}}},
    };
    for (const Case& c : cases) {
        Exprs exprs = c.exprs;
        exprs.emplace_back(3, E::SemiringFold{mir::SemiringOp::Add, {1, 2}});
        // The assignment stores the literal 4 in slot 1 just before the fold, so in the "slot"
        // case the value could be worked out by following the statements. The pass is expected to
        // leave it alone even then.
        Mir before = function(exprs, {S::Assign{1, 2}, S::FoldAssign{{1, 2}, 3, mir::SemiringOp::Add}, S::Return{3}});
        Mir after = before;
        opt::constant_folding(after);
        EXPECT_EQ(after, before) << c.name << "\n" << mir::mir_text(after);
    }
}

// d1 = 3 * 4; d2 = d1 + 1; return d2
Mir fold_chain() {
    // The second fold takes the result of the first as an operand: 3 * 4 = 12, then 12 + 1 = 13.
    // It can only be folded once id 3 has itself become a literal.
    return function({{1, E::Lit{3}},
                     {2, E::Lit{4}},
                     {3, E::SemiringFold{mir::SemiringOp::Mul, {1, 2}}},
                     {4, E::Lit{1}},
                     {5, E::SemiringFold{mir::SemiringOp::Add, {3, 4}}}},
                    {S::FoldAssign{{1, 2}, 3, mir::SemiringOp::Mul}, S::FoldAssign{{3, 4}, 5, mir::SemiringOp::Add},
                     S::Return{5}});
}

TEST(MirConstantFolding, AFoldedResultIsKnownOnlyToTheNextRun) {
    Mir once = fold_chain();
    opt::constant_folding(once);
    // While the first run works, id 3 does not yet count as a literal, so the statement for id 5
    // stays a fold. The second run finds 12 in the table and reaches 13.
    EXPECT_TRUE(once.stmts[1].is<S::FoldAssign>()) << mir::mir_text(once);
    opt::constant_folding(once);
    EXPECT_EQ(once.exprs.at(5), MirExpr(E::Lit{13})) << mir::mir_text(once);

    // Level 1 leaves one fold, the same state as a single run of the pass. Level 3 repeats its
    // passes, so it finishes the chain and no fold statement remains.
    Mir level1 = fold_chain();
    opt::optimize(level1, 1);
    EXPECT_EQ(count_kind(level1.stmts, kFoldAssign), 1u) << mir::mir_text(level1);
    EXPECT_FALSE(level1.exprs.at(5).is<E::Lit>()) << mir::mir_text(level1);

    Mir level3 = fold_chain();
    opt::optimize(level3, 3);
    EXPECT_EQ(level3.exprs.at(5), MirExpr(E::Lit{13})) << mir::mir_text(level3);
    EXPECT_EQ(count_kind(level3.stmts, kFoldAssign), 0u) << mir::mir_text(level3);

    // The counter is an int and is narrowed only at the call. Each level gets a newly built chain
    // because `optimize` changes its argument in place.
    for (int level = 0; level <= 3; ++level) {
        Mir m = fold_chain();
        opt::optimize(m, static_cast<uint8_t>(level));
        expect_same_run(fold_chain(), m, "level " + std::to_string(level));
    }
}

// ---- dead code --------------------------------------------------------------

TEST(MirDeadCode, RemovesUnreadAssignmentsAndUnusedExpressions) {
    struct Case {
        std::string name;
        Mir input;
        MirBody expected_stmts;
        std::vector<uint32_t> expected_exprs;  // ids left in the table
    };
    // A slot counts as read wherever it is named, even in a loop body whose condition is 0 and
    // which never runs. A call stays when its result is unread, because it may print, but
    // expression 2 for that result goes: only ids 1 and 3 are left. The Nop keeps expression 1
    // because it names it.
    const Case cases[] = {
        {"unread_slot",
         function({{1, E::Lit{5}}, {2, E::Var{2}}, {3, E::Lit{7}}}, {S::Assign{2, 1}, S::Return{3}}),
         {S::Return{3}},
         {3}},
        {"slot_read_in_a_nested_loop_body",
         function({{1, E::Lit{5}}, {2, E::Var{2}}, {3, E::Lit{0}}},
                  {S::Assign{2, 1}, S::While{{S::VoidCall{"println", {2}}}, 3}, S::Return{3}}),
         {S::Assign{2, 1}, S::While{{S::VoidCall{"println", {2}}}, 3}, S::Return{3}},
         {1, 2, 3}},
        {"chain_of_three_feeding_a_return",
         function({{1, E::Lit{4}}, {2, E::Var{2}}, {3, E::Var{3}}, {4, E::Var{4}}},
                  {S::Assign{2, 1}, S::Assign{3, 2}, S::Assign{4, 3}, S::Return{4}}),
         {S::Assign{2, 1}, S::Assign{3, 2}, S::Assign{4, 3}, S::Return{4}},
         {1, 2, 3, 4}},
        {"chain_read_through_an_expression",
         function({{1, E::Lit{4}}, {2, E::Var{2}}, {3, E::BinaryOp{2, "-", 1}}, {4, E::Var{4}}},
                  {S::Assign{2, 1}, S::Assign{4, 3}, S::Return{4}}),
         {S::Assign{2, 1}, S::Assign{4, 3}, S::Return{4}},
         {1, 2, 3, 4}},
        {"no_statements", function({{1, E::Lit{1}}, {2, E::Var{2}}}, {}), {}, {}},
        {"call_with_unread_result",
         function({{1, E::Lit{1}}, {2, E::Var{2}}, {3, E::Lit{0}}},
                  {S::Call{"println", {1}, {}, 2}, S::Return{3}}),
         {S::Call{"println", {1}, {}, 2}, S::Return{3}},
         {1, 3}},
        {"parameter_slot_kept",
         function({{1, E::Var{1}}, {2, E::Lit{0}}}, {S::Nop{1, 0}, S::Return{2}}),
         {S::Nop{1, 0}, S::Return{2}},
         {1, 2}},
    };
    for (const Case& c : cases) {
        Mir after = c.input;
        opt::dead_code_elimination(after);
        EXPECT_EQ(after.stmts, c.expected_stmts) << c.name << "\n" << mir::mir_text(after);
        std::vector<uint32_t> ids;
        // Collects the surviving ids in the table's own iteration order, which has to match the
        // ascending lists above.
        for (const auto& [id, e] : after.exprs) ids.push_back(id);
        EXPECT_EQ(ids, c.expected_exprs) << c.name << "\n" << mir::mir_text(after);
        // `run` passes no arguments, so a function with parameters would be rejected by the
        // runner. A function without statements computes nothing worth comparing.
        if (!c.input.params.empty() || c.input.stmts.empty()) continue;
        expect_same_run(c.input, after, c.name);
    }
}

// The assignment of a system call's result is what makes the call: removing
// it because nothing reads the slot would remove the call's effect.
TEST(MirDeadCode, KeepsAnAssignmentThatMakesASystemCall) {
    // Slot 5 takes the system call directly, while slot 6 reaches it only through an operand of
    // the addition. Both assignments are unread, so a check that looks only at the outermost
    // expression would drop the second one. The runner refuses system calls, so the test compares
    // structure and does not run the function.
    Mir m = function({{1, E::Lit{39}},  // getpid
                      {2, E::Syscall{1, {}}},
                      {3, E::BinaryOp{2, "+", 4}},
                      {4, E::Lit{1}},
                      {5, E::Var{5}},
                      {6, E::Var{6}},
                      {7, E::Lit{0}}},
                     {S::Assign{5, 2}, S::Assign{6, 3}, S::Return{7}});
    // Starts at 1 because level 0 runs no pass and could not remove anything.
    for (int level = 1; level <= 3; ++level) {
        Mir after = m;
        opt::optimize(after, static_cast<uint8_t>(level));
        EXPECT_EQ(after.stmts, (MirBody{S::Assign{5, 2}, S::Assign{6, 3}, S::Return{7}}))
            << "level " << level << "\n"
            << mir::mir_text(after);
        // Keeping the statements is not enough: if expression 2 or 3 left the table, the
        // assignments would name ids without an expression.
        EXPECT_TRUE(after.exprs.contains(2) && after.exprs.contains(3)) << mir::mir_text(after);
    }
}

// ---- common subexpressions ------------------------------------------------

TEST(MirCse, EqualLiteralsBecomeTheLowestIdEverywhere) {
    struct Case {
        std::string name;
        Exprs exprs;  // inserted in this order
    };
    // Both tables hold the same four entries, in a different insertion order. The surviving id has
    // to be 4 in both, so the choice may depend on the id but not on which equal literal was seen
    // first.
    const Exprs low_first = {{4, E::Lit{7}}, {9, E::Lit{7}}, {5, E::BinaryOp{9, "+", 4}}, {6, E::Lit{1}}};
    const Exprs high_first = {{9, E::Lit{7}}, {6, E::Lit{1}}, {5, E::BinaryOp{9, "+", 4}}, {4, E::Lit{7}}};
    const Case cases[] = {{"filled_in_id_order", low_first}, {"filled_high_id_first", high_first}};
    for (const Case& c : cases) {
        // if 9 { println(9) } else { println(5) }; return 9
        Mir before = function(c.exprs, {S::If{{S::VoidCall{"println", {9}}}, {S::VoidCall{"println", {5}}}, {}, 9},
                                        S::While{{S::VoidCall{"println", {9}}, S::Break{}}, 6}, S::Return{9}});
        Mir after = before;
        opt::common_subexpression_elimination(after);
        // Id 9 has to vanish from the table and from the statements together. A statement still
        // naming it after the removal would have an operand without an expression.
        EXPECT_FALSE(after.exprs.contains(9)) << c.name << "\n" << mir::mir_text(after);
        EXPECT_FALSE(names_id(after.stmts, 9)) << c.name << "\n" << mir::mir_text(after);
        EXPECT_EQ(after.stmts[0].as<S::If>()->cond, 4u) << c.name;
        EXPECT_EQ(after.stmts[0].as<S::If>()->then_body[0], MirStmt(S::VoidCall{"println", {4}})) << c.name;
        EXPECT_EQ(after.stmts[1].as<S::While>()->body[0], MirStmt(S::VoidCall{"println", {4}})) << c.name;
        // Operands inside expressions are renamed too: 9 + 4 becomes 4 + 4, still 14.
        EXPECT_EQ(after.exprs.at(5), MirExpr(E::BinaryOp{4, "+", 4})) << c.name;
        expect_same_run(before, after, c.name);
    }
}

TEST(MirCse, LoadsMergeOnlyWithTheSameWidth) {
    struct Case {
        std::string name;
        uint8_t first_width;
        uint8_t second_width;
        bool merged;
    };
    // The stored word is 0x1234. On a little-endian machine a one-byte load gives 0x34 and an
    // eight-byte load 0x1234, together 0x1268. Merging the two would give 0x68 or 0x2468, so the
    // width has to be part of what makes two loads equal.
    const Case cases[] = {
        {"one_byte_and_eight", 1, 8, false},
        {"both_eight", 8, 8, true},
        {"both_one", 1, 1, true},
    };
    for (const Case& c : cases) {
        // p = [0x1234]; return *p (first width) + *p (second width)
        Mir before = function({{1, E::Lit{0x1234}},
                               {2, E::StackArray{1, {1}}},
                               {3, E::Var{3}},
                               {4, E::Deref{3, c.first_width}},
                               {5, E::Deref{3, c.second_width}},
                               {6, E::BinaryOp{4, "+", 5}}},
                              {S::Assign{3, 2}, S::Return{6}});
        Mir after = before;
        opt::common_subexpression_elimination(after);
        // With equal widths, expressions 4 and 5 are identical and the higher id is the one
        // removed.
        EXPECT_EQ(after.exprs.contains(5), !c.merged) << c.name << "\n" << mir::mir_text(after);
        expect_same_run(before, after, c.name);
    }
}

// An id evaluates its expression where it is used, but the id inside a `Var`
// names a slot. Lowering gives `copy(f())` the id below f's result slot, so
// both hold `Var` of that slot: the slot keeps its own expression, and the
// copy still reads the slot, not itself.
TEST(MirCse, AVarKeepsNamingItsSlot) {
    // 2 = Var(3); f() -> slot 3; return 2 + 1
    Mir before = function({{1, E::Lit{1}}, {2, E::Var{3}}, {3, E::Var{3}}, {4, E::BinaryOp{2, "+", 1}}},
                          {S::Call{"f", {}, {}, 3}, S::Return{4}});
    // The callee returns 99, so `main` yields 99 + 1 = 100 when the copy reads the slot that the
    // call wrote.
    Mir f;
    f.name = "f";
    f.exprs.insert_or_assign(1, E::Lit{99});
    f.stmts = {S::Return{1}};
    for (int level = 0; level <= 3; ++level) {
        Mir after = before;
        opt::optimize(after, static_cast<uint8_t>(level));
        // Ids 2 and 3 hold equal expressions, which invites a merge. If the slot number inside
        // `Var` were renamed along with the ids, id 2 would read slot 2, which nothing writes, and
        // the run would fail.
        const MirExpr* copy = after.exprs.get(2);
        ASSERT_NE(copy, nullptr) << "level " << level << "\n" << mir::mir_text(after);
        EXPECT_EQ(*copy, MirExpr(E::Var{3})) << "level " << level << "\n" << mir::mir_text(after);
        MirRunner runner;
        runner.add(f);
        runner.add(after);
        RunResult r = runner.run("main");
        EXPECT_TRUE(r.ok) << "level " << level << ": " << r.error << "\n" << mir::mir_text(after);
        EXPECT_EQ(r.value, 100) << "level " << level << "\n" << mir::mir_text(after);
    }
}

// ---- levels -----------------------------------------------------------------

std::vector<Mir> lower_items(const frontend::ast::Nodes& items, const middle::mir::gen::ConstTable& consts) {
    // A new generator is made for each item, so nothing carries over from one function to the next
    // except the shared table of constants.
    std::vector<Mir> out;
    for (const auto& item : items) out.push_back(MirGen::new_().with_global_consts(consts).lower_to_mir(item));
    return out;
}

TEST(MirOptimize, LevelZeroChangesNothing) {
    for (const MirSemanticsCase& c : mir_semantics_cases()) {
        for (const Mir& m : lower_items(c.items, c.consts)) {
            Mir after = m;
            opt::optimize(after, 0);
            EXPECT_EQ(after, m) << c.name << "\n" << mir::mir_text(after);
        }
    }
}

TEST(MirOptimize, EmptyAndIncompleteFunctionsPassEveryLevel) {
    struct Case {
        std::string name;
        Mir input;
        bool unchanged;
    };
    // This function has no name and the next one is called "main"; neither has statements or
    // expressions, so no level has anything to change in them.
    Mir empty;
    Mir empty_named = function({}, {});
    // Operands 20..27 have no expression anywhere.
    Mir holes = function({{1, E::Lit{2}}, {2, E::Var{2}}, {3, E::BinaryOp{20, "+", 1}}, {4, E::Lit{2}}},
                         {S::FoldAssign{{20, 1}, 5, mir::SemiringOp::Mul}, S::Assign{2, 21},
                          S::If{{S::Assign{2, 22}}, {}, 23, 24}, S::Call{"g", {25, 3}, {}, 26}, S::Return{27}});
    const Case cases[] = {{"empty", empty, true}, {"empty_named", empty_named, true}, {"operands_without_expressions", holes, false}};
    for (const Case& c : cases) {
        for (int level = 0; level <= 3; ++level) {
            Mir after = c.input;
            opt::optimize(after, static_cast<uint8_t>(level));
            // For the function with missing operands the test asks only that each level returns.
            // What the passes make of it is left open, and it is not run.
            if (c.unchanged) {
                EXPECT_EQ(after, c.input) << c.name << " at level " << level;
            }
        }
    }
}

// Every program of the lowering semantics table computes its value at every
// level.
TEST(MirOptimize, EveryLevelKeepsWhatProgramsCompute) {
    for (const MirSemanticsCase& c : mir_semantics_cases()) {
        for (int level = 0; level <= 3; ++level) {
            MirRunner runner;
            // Each function is optimised alone and then moved into the runner. All of them are
            // added before the run starts, so that calls between them can be resolved.
            for (Mir m : lower_items(c.items, c.consts)) {
                opt::optimize(m, static_cast<uint8_t>(level));
                runner.add(std::move(m));
            }
            // A case that lists no arguments still passes one, a 0. The runner rejects a call
            // whose argument count differs from the number of parameters.
            RunResult r = runner.run("main", c.args.empty() ? std::vector<int64_t>{0} : c.args);
            EXPECT_TRUE(r.ok) << c.name << " at level " << level << ": " << r.error << "\n" << runner.listing();
            EXPECT_EQ(r.value, c.expected) << c.name << " at level " << level << "\n" << runner.listing();
        }
    }
}

// Programs from source, as the compiler lowers them, where the passes have
// work to do: literals to fold, repeated expressions, dead stores.
TEST(MirOptimize, SourceProgramsComputeTheSameAtEveryLevel) {
    struct Case {
        std::string name;
        std::string source;
        int64_t expected;
    };
    // The expected values are worked out by hand, so level 0 is checked as well as the passes. For
    // example, the repeated expressions give 16 * 16 = 256, the loop gives 5 * 6 + 5 = 35, and the
    // carried sum is (0 + 10 + 20 + 30) * 2 = 120.
    const Case cases[] = {
        {"constant_chain", "fn main() -> i64 { let a = 3 * 4; let b = a + 1; let c = b * 2; c }", 26},
        {"repeated_expressions", "fn main() -> i64 { let x = 5; let a = x * 3 + 1; let b = x * 3 + 1; a * b }", 256},
        {"dead_stores", "fn main() -> i64 { let unused = 2 * 21; let mut s = 1; s = 7; s }", 7},
        {"copy_of_a_call", "fn f() -> i64 { 99 } fn main() -> i64 { let y = copy(f()); y + 1 }", 100},
        {"fold_inside_a_loop",
         "fn main() -> i64 { let mut i = 0; let mut s = 0; while i < 5 { s = s + 2 * 3; i = i + 1; } s + i }", 35},
        {"shadowed_name", "fn main() -> i64 { let x = 2 * 2; let x = x * x; x + 1 }", 17},
        {"loop_carried_sum",
         "fn main() -> i64 { let mut s = 0; for i in 0..4 { s = s + i * 10; } let t = s + s; t }", 120},
        {"call_results_repeated", "fn f(a: i64) -> i64 { a * 2 } fn main() -> i64 { f(3) + f(3) * 1 }", 12},
    };
    for (const Case& c : cases) {
        auto parsed = frontend::parser::top_level::parse_kivo(c.source);
        ASSERT_TRUE(parsed.ok()) << c.name;
        frontend::ast::Nodes items = parsed.value();
        // The evaluated items replace the parsed ones only when evaluation yields a result;
        // otherwise the program is lowered as it was parsed.
        if (auto evaluated = middle::ctfe::evaluate_constants(items)) items = std::move(*evaluated);
        for (int level = 0; level <= 3; ++level) {
            MirRunner runner;
            for (const auto& item : items) {
                // Only function definitions are lowered and added to the runner; other top-level
                // items are passed over.
                if (!item.is<frontend::ast::FuncDef>()) continue;
                Mir m = MirGen::new_().lower_to_mir(item);
                opt::optimize(m, static_cast<uint8_t>(level));
                runner.add(std::move(m));
            }
            RunResult r = runner.run("main");
            EXPECT_TRUE(r.ok) << c.name << " at level " << level << ": " << r.error << "\nsource: " << c.source << "\n"
                              << runner.listing();
            EXPECT_EQ(r.value, c.expected) << c.name << " at level " << level << "\nsource: " << c.source << "\n"
                                           << runner.listing();
        }
    }
}

// Each round folds one more link of the chain d(k) = d(k-1) * m.
Mir product_chain(int links, int64_t factor, bool print_each) {
    // Id 1 holds the factor and link k gets id k + 1, so the result is the factor to the power
    // links + 1. Five links of factor 2 give 4, 8, 16, 32 and 64.
    Exprs exprs = {{1, E::Lit{factor}}};
    MirBody stmts;
    uint32_t previous = 1;
    for (int k = 1; k <= links; ++k) {
        uint32_t d = static_cast<uint32_t>(k + 1);
        exprs.emplace_back(d, E::SemiringFold{mir::SemiringOp::Mul, {previous, 1}});
        stmts.push_back(S::FoldAssign{{previous, 1}, d, mir::SemiringOp::Mul});
        // Printing a link makes its value needed, so its assignment cannot be removed as dead
        // after it has been folded.
        if (print_each) stmts.push_back(S::VoidCall{"println", {d}});
        previous = d;
    }
    stmts.push_back(S::Return{previous});
    return function(exprs, std::move(stmts));
}

TEST(MirOptimize, LevelThreeRoundsStopWhenNothingShrinksOrAfterTen) {
    struct Case {
        std::string name;
        Mir input;
        size_t folds_left;
    };
    // One link is folded in each round, so the folds left over tell how many rounds ran: 13 links
    // less 10 rounds leave 3, and 5 links less 2 rounds leave 3.
    const Case cases[] = {
        // Folded links are dead once the next one folds, so every round
        // shrinks the function until the tenth.
        {"shrinking_every_round", product_chain(13, 1, false), 3},
        // Printed links stay; the second round removes nothing, so the
        // third never runs.
        {"nothing_removed_after_the_first_round", product_chain(5, 2, true), 3},
    };
    for (const Case& c : cases) {
        Mir after = c.input;
        opt::optimize(after, 3);
        EXPECT_EQ(count_kind(after.stmts, kFoldAssign), c.folds_left) << c.name << "\n" << mir::mir_text(after);
        expect_same_run(c.input, after, c.name);
    }
}

}  // namespace
}  // namespace kivo::testing
