// The MIR record itself: what a lowered item looks like at function level,
// attribute normalisation, and id-ordered tables.
#include <gtest/gtest.h>

#include "middle/ast_build.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/mir.hpp"

namespace kivo::testing {
namespace {

using namespace build;
namespace mir = middle::mir::mir;
using middle::mir::gen::MirGen;

// An item that is not a function still yields a record: no name, no parameters, and a single
// return of literal 0.
TEST(MirModel, StructDefinitionLowersToAnonymousReturnOfZero) {
    ast::StructDef s;
    s.name = "P";
    s.fields = {{"x", "i64"}};
    mir::Mir m = MirGen::new_().lower_to_mir(s);
    EXPECT_FALSE(m.name.has_value());
    EXPECT_TRUE(m.params.empty());
    EXPECT_TRUE(m.algebraic_attrs.empty());
    ASSERT_EQ(m.stmts.size(), 1u);
    auto ret = m.stmts[0].as<mir::MirStmt::Return>();
    ASSERT_NE(ret, nullptr);
    // Return holds the id of an expression, not the number, so the value has to be looked up in
    // exprs.
    auto lit = m.exprs.at(ret->value).as<mir::MirExpr::Lit>();
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->value, 0);
}

TEST(MirModel, EmptyFunctionIsDefinedAndReturnsZero) {
    mir::Mir m = MirGen::new_().lower_to_mir(fn("f", {"a", "b"}, {}));
    EXPECT_EQ(m.name, "f");
    using P = std::vector<std::pair<std::string, uint32_t>>;
    // Each name is paired with its position, counted from 0. This differs from the ids used in the
    // body, where the first parameter is 1.
    EXPECT_EQ(m.params, (P{{"a", 0}, {"b", 1}}));
    ASSERT_FALSE(m.stmts.empty());
    // Looks at the last statement, since parameter markers may come before the return.
    auto ret = m.stmts.back().as<mir::MirStmt::Return>();
    ASSERT_NE(ret, nullptr);
    auto lit = m.exprs.at(ret->value).as<mir::MirExpr::Lit>();
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->value, 0);
}

TEST(MirModel, SelfReceiverKeepsItsTextAndBindsSelf) {
    ast::AstNode f = fn("get", {}, {}, ast::FieldAccess{V("self"), "x"});
    // The receiver is recorded as "&self", but the body refers to plain self; lowering must
    // connect the two while leaving the recorded text as it is.
    f.as<ast::FuncDef>().params.emplace_back("&self", "Self");
    mir::Mir m = MirGen::new_().lower_to_mir(f);
    ASSERT_EQ(m.params.size(), 1u);
    EXPECT_EQ(m.params[0].first, "&self");
    // `self.x` reads the parameter slot 1.
    bool reads_param = false;
    for (const auto& [id, e] : m.exprs)
        if (auto fa = e.as<mir::MirExpr::FieldAccess>()) reads_param = fa->base == 1;
    EXPECT_TRUE(reads_param);
}

TEST(MirModel, AlgebraicAttributesNormalise) {
    struct Case {
        std::string attr;
        std::optional<std::string> expected;
    };
    // "#[associative]" loses its whole wrapper, whereas "#[identity(0)]" loses just the "#" and
    // keeps its brackets. No value means that the attribute is not an algebraic one and is
    // dropped.
    const Case cases[] = {
        {" commutative ", "commutative"},
        {"#[associative]", "associative"},
        {"identity = 0", "identity = 0"},
        {"#[identity(0)]", "[identity(0)]"},
        {"##identity", std::nullopt},  // neither "identity..." nor "#[identity..."
        {"inline", std::nullopt},
        {"#[inline]", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mir::normalise_algebraic_attr(c.attr), c.expected) << "attribute: '" << c.attr << "'";

    ast::AstNode f = fn("f", {"a"}, {}, V("a"));
    f.as<ast::FuncDef>().attrs = {"inline", " commutative ", "associative"};
    EXPECT_EQ(MirGen::new_().lower_to_mir(f).algebraic_attrs,
              (std::vector<std::string>{"commutative", "associative"}));
}

TEST(MirModel, IdTablesIterateInIdOrderAndCopyDeeply) {
    mir::IdTable<int64_t> t;
    // Filled out of order with 7, 2, 9, 4; after 9 is erased, iteration must give 2, 4, 7.
    for (uint32_t id : {7u, 2u, 9u, 4u}) t.insert_or_assign(id, id * 10);
    t.erase(9);
    std::vector<uint32_t> order;
    for (const auto& [id, v] : t) order.push_back(id);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 4, 7}));
    EXPECT_EQ(t.size(), 3u);

    mir::IdTable<int64_t> copy;
    // Assigns to a table that already exists, which tests copy assignment rather than
    // construction. The write of -1 that follows must leave t at 20.
    copy = t;
    copy.at(2) = -1;
    EXPECT_EQ(t.at(2), 20);
    EXPECT_FALSE(copy.contains(9));
    EXPECT_EQ(copy.find(5), copy.end());
}

// Equality looks at what a function holds, not how its tables were filled.
TEST(MirModel, EqualityComparesContentsNotHistory) {
    mir::IdTable<int64_t> grown;
    grown.insert_or_assign(3, 30);
    grown.insert_or_assign(900, 1);  // a second page
    grown.erase(900);
    mir::IdTable<int64_t> plain;
    plain.insert_or_assign(3, 30);
    EXPECT_TRUE(grown == plain);
    // The new entry holds 0, so a comparison that treats an absent id as a default value would
    // wrongly call the tables equal.
    plain.insert_or_assign(4, 0);
    EXPECT_FALSE(grown == plain);

    // The ids differ two bodies down, in a return inside a loop inside a branch, so equality has
    // to descend through nested statements.
    auto with_nested = [](uint32_t id) {
        mir::Mir m;
        m.stmts = {mir::MirStmt::If{{mir::MirStmt::While{{mir::MirStmt::Return{id}}, 1}}, {}, {}, 1}};
        return m;
    };
    EXPECT_EQ(with_nested(2), with_nested(2));
    EXPECT_NE(with_nested(2), with_nested(3));

    mir::Mir a, b;
    // Both constants are the number 1 but of different kinds, which is enough to make the records
    // unequal.
    a.global_consts["N"] = middle::ctfe::ConstValue::i64(1);
    b.global_consts["N"] = middle::ctfe::ConstValue::u64(1);
    EXPECT_NE(a, b);
    a.exprs.insert_or_assign(1, mir::MirExpr::Deref{2, 1});
    b = a;
    EXPECT_EQ(a, b);
    // Changes the width alone, from 1 to 8, so each field of an expression has to take part in the
    // comparison, not just its operand id.
    b.exprs.at(1).as<mir::MirExpr::Deref>()->width = 8;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kivo::testing
