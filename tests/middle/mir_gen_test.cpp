// Shapes that lowering must produce where the back end relies on them:
// callee texts, fold statements, runtime calls for large arrays, and the
// guarantee that every operand has an expression.
#include <gtest/gtest.h>

#include <functional>

#include "middle/ast_build.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/mir.hpp"
#include "middle/mir_runner.hpp"

namespace kivo::testing {
namespace {

using namespace build;
namespace mir = middle::mir::mir;
using middle::mir::gen::MirGen;
using mir::MirExpr;
using mir::MirStmt;

// Visits a statement before the bodies nested in it, so a branch is seen ahead of its contents and
// the order follows the listing.
void walk(const mir::MirBody& body, const std::function<void(const MirStmt&)>& visit) {
    for (const auto& s : body) {
        visit(s);
        for (const auto* nested : mir::stmt_bodies(s)) walk(*nested, visit);
    }
}

// The pointers refer into m, so m has to stay alive and its statements unchanged while the result
// is in use. Tests therefore keep the lowered item in a local variable instead of passing a
// temporary.
std::vector<const MirStmt*> all_stmts(const mir::Mir& m) {
    std::vector<const MirStmt*> out;
    walk(m.stmts, [&](const MirStmt& s) { out.push_back(&s); });
    return out;
}

// Matches the callee text exactly, in nested bodies too. Calls with a result and calls without one
// are different statement kinds, so a caller that does not know which it gets must test both; a
// statement can match just one of the two lines.
std::vector<const MirStmt*> calls_to(const mir::Mir& m, std::string_view callee) {
    std::vector<const MirStmt*> out;
    for (const auto* s : all_stmts(m)) {
        if (auto c = s->as<MirStmt::Call>(); c && c->callee == callee) out.push_back(s);
        if (auto c = s->as<MirStmt::VoidCall>(); c && c->callee == callee) out.push_back(s);
    }
    return out;
}

std::vector<uint32_t> operands_without_expr(const mir::Mir& m) { return MirRunner::operands_without_expr(m); }

// Lowers one item with a fresh generator and checks on the way that no operand lacks an
// expression, so each test using it covers that rule too. The check is an EXPECT because a fatal
// gtest assertion cannot be used in a function that returns a value.
mir::Mir lower(const ast::AstNode& item) {
    mir::Mir m = MirGen::new_().lower_to_mir(item);
    EXPECT_EQ(operands_without_expr(m), std::vector<uint32_t>{}) << "in " << m.name.value_or("anon");
    return m;
}

TEST(MirGen, AdditionIsOneFoldOfTheParameters) {
    mir::Mir m = lower(fn("f", {"a", "b"}, {}, bin("+", V("a"), V("b"))));
    // Two parameter markers, the fold and the return; an extra copy or temporary statement would
    // change the count and shift the indices below.
    ASSERT_EQ(m.stmts.size(), 4u);
    auto p0 = m.stmts[0].as<MirStmt::Nop>();
    auto p1 = m.stmts[1].as<MirStmt::Nop>();
    ASSERT_TRUE(p0 && p1);
    // Ids start at 1 and positions at 0: a has id 1 at position 0, b has id 2 at position 1. Other
    // tests rely on this when they expect the first parameter to be id 1.
    EXPECT_EQ(std::make_pair(p0->id, p0->position), std::make_pair(1u, 0u));
    EXPECT_EQ(std::make_pair(p1->id, p1->position), std::make_pair(2u, 1u));
    auto fold = m.stmts[2].as<MirStmt::FoldAssign>();
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->op, mir::SemiringOp::Add);
    EXPECT_EQ(fold->operands, (mir::IdList{1, 2}));
    auto ret = m.stmts[3].as<MirStmt::Return>();
    ASSERT_TRUE(ret);
    // The return has to name the fold's destination directly.
    EXPECT_EQ(ret->value, fold->dest);
}

TEST(MirGen, SubtractionCallsTheOperatorIntoASlot) {
    mir::Mir m = lower(fn("f", {"a", "b"}, {}, bin("-", V("a"), V("b"))));
    auto calls = calls_to(m, "-");
    ASSERT_EQ(calls.size(), 1u);
    // The destination id of the call must also have an entry in exprs, a Var that names the same
    // id, so that a later use of the result finds an expression for it.
    uint32_t dest = calls[0]->as<MirStmt::Call>()->dest;
    auto var = m.exprs.at(dest).as<MirExpr::Var>();
    ASSERT_TRUE(var);
    EXPECT_EQ(var->id, dest);
}

// A call carries the name as written and, apart, whether the program
// wrote it: `step(5)` names `step`, never a function called `step_1`.
TEST(MirGen, CalleeTexts) {
    struct Case {
        std::string name;
        ast::AstNode body;
        std::string callee;
        // A receiver counts as an argument: v.push(2) passes two and v.len() passes one.
        size_t args;
        bool written = false;
    };
    ast::AstNode dyn = ast::DynamicArrayLit{"i64", {L(1)}};
    const Case cases[] = {
        {"push on a dynamic array", block({let("v", ast::DynamicArrayLit{"i64", {}}), mcall(V("v"), "push", {L(2)})}),
         "kivo_vec_push", 2},
        {"len on a dynamic array", block({let("v", dyn), mcall(V("v"), "len")}), "kivo_vec_len", 1},
        {"method on an untyped receiver", mcall(call("g", {}), "area"), "area", 1, true},
        {"path call", path_call({"m"}, "f", {L(1)}), "m::f", 1, true},
        {"generic constructor form is a call", path_call({"E"}, "V", {L(1)}, {"i64"}), "E::V", 1, true},
        {"empty path", path_call({}, "g", {L(1), L(2)}), "g", 2, true},
        {"a name ending in digits", call("step_1", {L(5)}), "step_1", 1, true},
        {"copy with two arguments", call("copy", {L(1), L(2)}), "copy", 2, true},
        {"offset with one argument", call("offset", {L(1)}), "offset", 1, true},
        {"println", call("println", {L(1), L(2)}), "println", 2},
        {"unary minus", un("-", V("x")), "unary_minus", 1},
        {"bitwise not of an integer", un("!", V("x")), "!", 1},
    };
    for (const auto& c : cases) {
        mir::Mir m = lower(fn("f", {"x"}, {}, c.body));
        auto calls = calls_to(m, c.callee);
        // Stops before calls[0] is read, which would be out of range if the callee text had
        // changed. More than one match fails as well, so a call lowered twice is caught.
        ASSERT_EQ(calls.size(), 1u) << c.name;
        // One of the two pointers is null. calls_to matched one of these kinds, so void_call can
        // be used whenever call is null.
        const auto* call = calls[0]->as<MirStmt::Call>();
        const auto* void_call = calls[0]->as<MirStmt::VoidCall>();
        EXPECT_EQ(call ? call->args.size() : void_call->args.size(), c.args) << c.name;
        // A call without a result counts as not written by the program, as just the Call form is
        // asked for the flag.
        EXPECT_EQ(call && call->written, c.written) << c.name;
    }
}

TEST(MirGen, LenOfDynamicArrayIsUsize) {
    ast::AstNode dyn = ast::DynamicArrayLit{"i64", {}};
    mir::Mir m = lower(fn("f", {}, {let("v", dyn), mcall(V("v"), "push", {L(2)})}, mcall(V("v"), "len")));
    uint32_t len = calls_to(m, "kivo_vec_len")[0]->as<MirStmt::Call>()->dest;
    // The length has its own type, Usize, although the elements are i64; the type table is keyed
    // by the id that receives the call's result.
    EXPECT_EQ(m.types.at(len), middle::types::Type{middle::types::Type::Usize{}});
}

// A variant nothing declares would build a value no pattern can read.
TEST(MirGen, UndeclaredVariantConstructorIsAFault) {
    // The same shape with a type argument, E::V in CalleeTexts, stays a call. Here the fault takes
    // the place of the call, so no Color::Rgb may remain in the statements.
    mir::Mir m = lower(fn("f", {}, {}, path_call({"Color"}, "Rgb", {L(1), L(2)})));
    ASSERT_EQ(m.errors.size(), 1u);
    EXPECT_EQ(m.errors[0].code, "E2028");
    EXPECT_TRUE(calls_to(m, "Color::Rgb").empty());
}

TEST(MirGen, PointerAddScalesByPointeeWidth) {
    ast::AstNode f = fn("f", {}, {}, mcall(V("p"), "add", {L(3)}));
    // The parameter is appended by hand because its type matters here: the pointee i64 gives the
    // scale of 8 bytes.
    f.as<ast::FuncDef>().params.emplace_back("p", "*mut i64");
    mir::Mir m = lower(f);
    EXPECT_TRUE(calls_to(m, "add").empty());
    auto ret = m.stmts.back().as<MirStmt::Return>();
    ASSERT_TRUE(ret);
    // The expected tree is p + (3 * 8): the left side is id 1, the parameter itself, and the right
    // side is a product whose right operand is the literal 8. With p at 1000 the result is 1024.
    auto sum = m.exprs.at(ret->value).as<MirExpr::BinaryOp>();
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->op, "+");
    EXPECT_EQ(sum->left, 1u);
    auto scaled = m.exprs.at(sum->right).as<MirExpr::BinaryOp>();
    ASSERT_TRUE(scaled);
    EXPECT_EQ(m.exprs.at(scaled->right).as<MirExpr::Lit>()->value, 8);
}

// An array literal of any length is one inline array: past 20,000 computed
// elements it once became one runtime call per element, a straight run the
// optimiser took minutes over.
TEST(MirGen, LargeArrayLiteralsStayInline) {
    // One literal has elements that need computing, i + 1, and the other has plain constants, so
    // both ways of filling an array are held to the same rule.
    ast::ArrayLit computed;
    for (int i = 0; i < 20001; ++i) computed.elements.push_back(bin("+", L(i), L(1)));
    ast::ArrayLit constants;
    for (int i = 0; i < 30000; ++i) constants.elements.push_back(L(i));
    // The list holds pointers, as an initializer list of the literals themselves would copy both
    // large trees.
    for (const ast::ArrayLit* literal : {&computed, &constants}) {
        mir::Mir m = lower(fn("f", {}, {}, *literal));
        EXPECT_TRUE(calls_to(m, "array_new").empty());
        EXPECT_TRUE(calls_to(m, "array_set").empty());
    }
}

TEST(MirGen, ArrayRepeats) {
    struct Case {
        std::string name;
        ast::AstNode value;
        int64_t count;
        size_t memsets;
        int64_t memset_bytes;
        size_t set_calls;
        size_t inline_size;  // elements of a StackArray, when one is built
    };
    // The cases separate three outcomes: 30000 zeros need no write after allocation, 30000 ones
    // need a single array_set statement that a loop repeats, and 3 ones become an inline array of
    // three elements. A count of -5 writes nothing.
    const Case cases[] = {
        // array_new's block is zeroed already: no second clearing.
        {"zero fill of booleans", B(false), 30000, 0, 0, 0, 0},
        {"zero fill of integers", L(0), 30000, 0, 0, 0, 0},
        {"non-zero fill loops", L(1), 30000, 0, 0, 1, 0},
        {"negative count is empty", L(1), -5, 0, 0, 0, 0},
        {"small repeat is inline", L(1), 3, 0, 0, 0, 3},
    };
    for (const auto& c : cases) {
        mir::Mir m = lower(fn("f", {}, {}, ast::ArrayRepeat{c.value, L(c.count)}));
        auto memsets = calls_to(m, "__builtin_memset");
        ASSERT_EQ(memsets.size(), c.memsets) << c.name;
        if (c.memsets) {
            uint32_t bytes = memsets[0]->as<MirStmt::VoidCall>()->args[2];
            EXPECT_EQ(m.exprs.at(bytes).as<MirExpr::Lit>()->value, c.memset_bytes) << c.name;
        }
        // A non-zero fill is one "array_set" inside a loop, not one per element.
        size_t sets = calls_to(m, "array_set").size() + memsets.size();
        EXPECT_EQ(sets, c.set_calls) << c.name;
        auto ret = m.stmts.back().as<MirStmt::Return>();
        // The size is compared when the returned value is an inline array, so an expected size of
        // 0 allows either an empty inline array or a value of another form.
        if (auto arr = m.exprs.at(ret->value).as<MirExpr::StackArray>())
            EXPECT_EQ(arr->elements.size(), c.inline_size) << c.name;
    }
}

TEST(MirGen, OptionMatchUsesTheOptionRuntime) {
    mir::Mir m = lower(fn("f", {"o"}, {}, match(V("o"), {{variant("Some", {V("v")}), V("v")}, {V("None"), L(0)}})));
    // Two arms give two option_is_some calls, while the payload is fetched once, for the arm that
    // binds v. A second fetch would mean that the None arm reads data it does not have.
    EXPECT_EQ(calls_to(m, "option_is_some").size(), 2u);
    EXPECT_EQ(calls_to(m, "option_get_data").size(), 1u);
}

TEST(MirGen, QuestionMarkTestsTheCellAndReturnsItOnError) {
    mir::Mir m = lower(result_param(fn("g", {"r"}, {let("v", try_(V("r")))}, bin("+", V("v"), L(1)))));
    auto is_ok = calls_to(m, "host_result_is_ok");
    ASSERT_EQ(is_ok.size(), 1u);
    // Id 1 is the parameter r, so the test is made on the cell itself and not on a copy of it.
    EXPECT_EQ(is_ok[0]->as<MirStmt::Call>()->args, (mir::IdList{1}));
    const MirStmt::If* branch = nullptr;
    // Keeps the last If found, in nested bodies too. The pointer refers into m and stays null when
    // there is no branch, which the next assertion catches.
    for (const auto* s : all_stmts(m))
        if (auto i = s->as<MirStmt::If>()) branch = i;
    ASSERT_TRUE(branch);
    ASSERT_EQ(branch->then_body.size(), 1u);
    EXPECT_EQ(branch->then_body[0].as<MirStmt::Call>()->callee, "host_result_get_data");
    ASSERT_EQ(branch->else_body.size(), 1u);
    // The error path returns id 1, the same cell that was tested, so the error passes to the
    // caller without being unpacked and built again. The success path above holds just the fetch
    // of the data, and v + 1 follows after the branch.
    EXPECT_EQ(branch->else_body[0].as<MirStmt::Return>()->value, 1u);
}

TEST(MirGen, DeeplyNestedTreesLower) {
    // Deeper than the parser nests; the lowering continues on a fresh stack.
    ast::AstNode e = L(1);
    // Each round adds two levels, a subtraction and a negation around it, so 15000 rounds nest
    // 30000 deep. Moving e matters: copying the growing tree each round would make the work
    // quadratic.
    for (int i = 0; i < 15000; ++i) e = un("-", bin("-", std::move(e), L(0)));
    auto wrap = [](ast::AstNode inner) {
        ast::Block b;
        b.body.push_back(std::move(inner));  // an initializer list would copy the tree
        return ast::AstNode(std::move(b));
    };
    ast::AstNode stmt = wrap(std::move(e));
    // Nests statements as well as expressions, so the deep expression sits inside 5001 blocks and
    // both kinds of recursion are exercised.
    for (int i = 0; i < 5000; ++i) stmt = wrap(std::move(stmt));
    mir::Mir m = MirGen::new_().lower_to_mir(fn("deep", {}, {}, std::move(stmt)));
    // One negation for each round: a lower count would show that part of the tree was dropped on
    // the way down.
    EXPECT_EQ(calls_to(m, "unary_minus").size(), 15000u);
}

// A borrow is never a call of an operator named "&": a `&mut` of a scalar
// is its slot's address, a field or an element where it lies; an array or a
// struct is the address it already is, and a shared borrow of a scalar is
// its value.
TEST(MirGen, BorrowsAreAddressesOrValues) {
    // SameValue means that the borrow adds no address computation; the other three say which kind
    // of place the address must refer to.
    enum class Shape { SlotAddress, FieldAddress, ElementAddress, SameValue };
    struct Case {
        std::string name;
        ast::AstNode borrow;
        Shape shape;
    };
    ast::AstNode point = ast::StructLit{"P", {{"x", L(1)}, {"y", L(2)}}};
    const Case cases[] = {
        {"scalar parameter", un("&", V("x")), Shape::SameValue},
        {"scalar parameter, mutably", un("&mut", V("x")), Shape::SlotAddress},
        {"literal", un("&", L(3)), Shape::SameValue},
        {"literal, mutably", un("&mut", L(3)), Shape::SlotAddress},
        {"struct field", un("&mut", ast::FieldAccess{V("p"), "y"}), Shape::FieldAddress},
        {"array element", un("&mut", index(V("a"), L(1))), Shape::ElementAddress},
        {"array", un("&mut", V("a")), Shape::SameValue},
        {"struct", un("&", V("p")), Shape::SameValue},
        {"borrow of a read through a borrow", un("&", un("*", V("x"))), Shape::SameValue},
    };
    for (const auto& c : cases) {
        // The borrow is bound last on purpose, after a and p, because the search below takes the
        // last store in the function as the one for b.
        mir::Mir m = lower(fn("f", {"x"}, {let("a", ast::ArrayLit{{L(7), L(8)}}), let("p", point), let("b", c.borrow)},
                              L(0)));
        // Printed with each failure, since a mismatch in shape is hard to judge without the whole
        // lowered function.
        const std::string listing = mir::mir_text(m);
        EXPECT_TRUE(calls_to(m, "&").empty() && calls_to(m, "&mut").empty()) << c.name << "\n" << listing;
        // `let b = ...` stores the borrow's value into b's slot.
        const MirStmt::Assign* store = nullptr;
        for (const auto* st : all_stmts(m))
            if (auto a = st->as<MirStmt::Assign>()) store = a;
        ASSERT_NE(store, nullptr) << c.name << "\n" << listing;
        const MirExpr& value = m.exprs.at(store->value);
        switch (c.shape) {
            case Shape::SlotAddress: {
                auto address = value.as<MirExpr::AddressOf>();
                ASSERT_NE(address, nullptr) << c.name << "\n" << listing;
                // The address must be that of a Var, a slot that exists, and this holds for a
                // literal too: &mut 3 needs a slot holding 3 before there is anything to point at.
                EXPECT_TRUE(m.exprs.at(address->id).is<MirExpr::Var>()) << c.name << "\n" << listing;
                break;
            }
            case Shape::FieldAddress: {
                auto address = value.as<MirExpr::AddressOf>();
                ASSERT_NE(address, nullptr) << c.name << "\n" << listing;
                EXPECT_TRUE(m.exprs.at(address->id).is<MirExpr::FieldAccess>()) << c.name << "\n" << listing;
                break;
            }
            case Shape::ElementAddress: {
                auto sum = value.as<MirExpr::BinaryOp>();
                ASSERT_NE(sum, nullptr) << c.name << "\n" << listing;
                // An element has no address node of its own: its address is a sum, the array's
                // address plus an offset.
                EXPECT_EQ(sum->op, "+") << c.name;
                break;
            }
            case Shape::SameValue:
                // Rules out both address forms at once. An array or struct variable is held as an
                // address already, so wrapping it again would give the address of the slot instead
                // of the data.
                EXPECT_FALSE(value.is<MirExpr::AddressOf>() || value.is<MirExpr::BinaryOp>()) << c.name << "\n" << listing;
                break;
        }
    }
}

// Faults of the program are recorded with their code and the function they
// are in; lowering goes on, so the listing has no holes either way.
TEST(MirGen, ProgramFaultsAreRecorded) {
    struct Case {
        std::string name;
        ast::AstNode item;
        // Compared as a whole list, so order, number and exact text all count. An empty list says
        // that lowering must accept the item without complaint.
        std::vector<std::string> faults;  // "CODE message"
    };
    // The parameters are raw texts, one with "mut" and a type. The body x + y resolves without a
    // fault only if the second one binds the bare name y.
    ast::AstNode closure = ast::Closure{{"x", "mut y: i64"}, bin("+", V("x"), V("y"))};
    // A repeat count is folded where it can be: 2 - 5 gives -3 and is refused as negative, while n
    // + 1 depends on a parameter and is refused as not constant. A count of 0 is accepted. The
    // item with three faults shows that the first one does not hide those after it.
    const Case cases[] = {
        {"misspelt name", fn("f", {"count"}, {}, bin("+", V("cuont"), L(1))),
         {"E2009 Undefined variable: cuont (in function f)"}},
        {"assignment without let", fn("f", {}, {set("q", L(5))}, L(0)), {"E2009 Undefined variable: q (in function f)"}},
        {"names lowering knows", fn("f", {}, {}, bin("+", V("i64::MAX"), bin("+", V("true"), V("None")))), {}},
        {"closure parameters", fn("f", {}, {let("g", closure)}, L(0)), {}},
        {"outer name after a closure that hides it", fn("f", {"x"}, {let("g", closure)}, V("x")), {}},
        {"repeat count of a variable", fn("f", {"n"}, {}, ast::ArrayRepeat{L(0), bin("+", V("n"), L(1))}),
         {"E2036 Array size is not a compile-time constant: n + 1 (in function f)"}},
        {"negative repeat count", fn("f", {}, {}, ast::ArrayRepeat{L(0), bin("-", L(2), L(5))}),
         {"E2036 Array size is negative: 2 - 5 is -3 (in function f)"}},
        {"empty repeat", fn("f", {}, {let("a", ast::ArrayRepeat{L(0), L(0)})}, L(0)), {}},
        {"index with a range",
         fn("f", {}, {let("a", ast::ArrayLit{{L(1), L(2)}}), let("s", index(V("a"), range(L(0), L(1))))}, L(0)), {}},
        {"integer indexed with a range", fn("f", {}, {let("n", L(7))}, index(V("n"), range(L(0), L(1)))),
         {"E2034 Array index must be integer: only arrays, vectors and text can be indexed with a range (in function f)"}},
        {"for over an integer", fn("f", {}, {let("n", L(3)), for_(V("i"), V("n"), {})}, L(0)),
         {"E2002 `for` cannot iterate over `n`: it is neither a range, an array nor a vector (in function f)"}},
        {"for over a range held in a variable", fn("f", {}, {let("r", range(L(0), L(3))), for_(V("i"), V("r"), {})}, L(0)),
         {}},
        {"pointer, field and element of an integer parameter",
         fn("f", {"p"}, {expr_stmt(un("*", V("p"))), expr_stmt(ast::FieldAccess{V("p"), "x"})}, index(V("p"), L(0))),
         {"E1018 Cannot dereference `p`: an integer is not a pointer (in function f)",
          "E2012 Undefined field: `p` is an integer, which has no field `x` (in function f)",
          "E2034 Array index must be integer: `p` is an integer, which cannot be indexed (in function f)"}},
        // Nothing declares what an undeclared call returns, and an instance
        // of a method may give its receiver the first type argument's type.
        {"value only taken for an integer", fn("f", {}, {let("v", call("undeclared"))}, un("*", V("v"))), {}},
        {"receiver typed by an instance", fn("m", {"self"}, {}, ast::FieldAccess{V("self"), "n"}), {}},
    };
    for (const auto& c : cases) {
        mir::Mir m = lower(c.item);
        std::vector<std::string> got;
        // Joined with one space, the format in which the table writes its faults.
        for (const auto& fault : m.errors) got.push_back(fault.code + " " + fault.message);
        EXPECT_EQ(got, c.faults) << c.name << "\n" << mir::mir_text(m);
    }
}

// Every node kind, default-built, lowers as a statement and as an expression.
template <size_t... I>
void lower_every_variant(std::index_sequence<I...>) {
    (
        [] {
            // Picks the node kind by its index and default-builds it, so names are empty and
            // children are whatever the kind starts with. Lowering has to cope with such
            // incomplete nodes.
            ast::AstNode node{std::in_place_index<I>};
            MirGen g = MirGen::new_();
            // Both calls use the same generator, so the expression is lowered with the state that
            // the statement left behind. The full pass below starts from a fresh one.
            g.lower_ast(node);
            g.lower_expr(node);
            mir::Mir m = MirGen::new_().lower_to_mir(node);
            EXPECT_EQ(operands_without_expr(m), std::vector<uint32_t>{}) << "variant " << node.kind_name();
        }(),
        ...);
}

TEST(MirGen, EveryNodeKindLowersWithoutCrashing) {
    // The count comes from the variant itself, so a new node kind is covered without touching this
    // test, provided it can be default-built.
    lower_every_variant(std::make_index_sequence<std::variant_size_v<ast::AstVariant>>{});
}

}  // namespace
}  // namespace kivo::testing
