// Specialising generic MIR: which type variables a function records, how
// they are bound, and what a substituted copy changes.
#include <gtest/gtest.h>

#include <utility>

#include "backend/codegen/monomorphize.hpp"
#include "middle/mir/mir.hpp"

namespace kivo::testing {
namespace {

namespace mono = backend::codegen::monomorphize;
namespace mir = middle::mir::mir;
using middle::types::Mutability;
using middle::types::Type;
using middle::types::TypeVar;
using mir::Mir;
using mir::MirExpr;
using mir::MirStmt;
using S = MirStmt;

Type T(uint32_t n) { return Type::variable(TypeVar{n}); }
Type i64() { return Type{Type::I64{}}; }
Type boolean() { return Type{Type::Bool{}}; }

// Text for failure messages only: each type's debug form is followed by a space, so an empty list
// gives an empty string.
std::string show(const std::vector<Type>& types) {
    std::string out;
    for (const Type& t : types) out += t.debug_text() + " ";
    return out;
}

TEST(MirMonomorphize, FindsTheVariablesThatTypesRecord) {
    struct Case {
        std::string name;
        std::vector<Type> types;  // recorded for ids 1, 2, ...
        std::vector<uint32_t> expected;
    };
    // An expected list is ascending and free of repeats, whatever order the types came in: T7, T3
    // and Vec<T3> give {3, 7}. The two "not_searched" rows pin the kinds whose inner variables are
    // not reported, so a dynamic array of T5 gives an empty list.
    const Case cases[] = {
        {"only_i64", {i64(), i64()}, {}},
        {"sorted_and_distinct", {T(7), T(3), Type::named("Vec", {T(3)})}, {3, 7}},
        {"dynamic_array_element_not_searched", {Type::dynamic_array(T(5))}, {}},
        {"async_function_not_searched", {Type{Type::AsyncFunction{{T(4)}, T(6)}}}, {}},
        {"inside_array_pointer_tuple",
         {Type::array(T(9), middle::types::ArraySize::literal(2)), Type::ptr(Type::tuple({i64(), T(1)}), Mutability::Mutable)},
         {1, 9}},
        {"function_parameters_and_result", {Type::function({T(2)}, Type::slice(T(8)))}, {2, 8}},
    };
    for (const Case& c : cases) {
        Mir m;
        uint32_t id = 1;
        // Types get the ids 1, 2, ... in list order. The ids are only keys here; the numbers that
        // come back are those of the type variables.
        for (const Type& t : c.types) m.types.insert_or_assign(id++, t);
        EXPECT_EQ(mono::extract_type_vars(m), c.expected) << c.name << ": " << show(c.types);
    }
}

TEST(MirMonomorphize, SubstitutionZipsToTheShorterList) {
    struct Case {
        std::string name;
        std::vector<uint32_t> vars;
        std::vector<Type> types;
        std::vector<std::pair<uint32_t, Type>> expected;
    };
    // Pairs are made by position and the surplus of the longer list is dropped: variables 1, 2, 3
    // with two types leave T3 unbound. In "later_pair_wins" variable 5 is bound twice, so one
    // binding remains and it holds the second type.
    const Case cases[] = {
        {"more_variables", {1, 2, 3}, {i64(), boolean()}, {{1, i64()}, {2, boolean()}}},
        {"more_types", {4}, {boolean(), i64()}, {{4, boolean()}}},
        {"later_pair_wins", {5, 5}, {i64(), boolean()}, {{5, boolean()}}},
        {"nothing", {}, {i64()}, {}},
    };
    for (const Case& c : cases) {
        middle::types::Substitution s = mono::create_substitution(c.vars, c.types);
        EXPECT_EQ(s.bindings.size(), c.expected.size()) << c.name;
        for (const auto& [var, type] : c.expected) {
            auto it = s.bindings.find(TypeVar{var});
            // Stops the test before the iterator is dereferenced below, which would be undefined
            // for an unbound variable.
            ASSERT_NE(it, s.bindings.end()) << c.name << ": T" << var << " unbound";
            EXPECT_EQ(it->second, type) << c.name << ": T" << var << " bound to " << it->second.debug_text();
        }
    }
}

// fn g(a) { if 1 { while 1 { r = h::<T3>(a) } } else { r2 = h::<T3, Vec<T3>>(a) }; return a }
Mir generic_function() {
    // T3 is placed where a substitution has to reach it (a recorded type, the argument of a named
    // type, call type arguments inside nested bodies) and also in the conversion of expression 3,
    // which must stay as it is.
    Mir m;
    m.name = "g";
    m.params = {{"a", 0}};
    m.exprs.insert_or_assign(1, MirExpr::Var{1});
    m.exprs.insert_or_assign(2, MirExpr::Lit{1});
    m.exprs.insert_or_assign(3, MirExpr::As{1, T(3)});
    m.types.insert_or_assign(1, T(3));
    m.types.insert_or_assign(2, i64());
    m.types.insert_or_assign(3, Type::named("Vec", {T(3)}));
    m.constants.insert_or_assign(2, 1);
    m.global_consts["N"] = middle::ctfe::ConstValue::i64(4);
    m.algebraic_attrs = {"commutative"};
    // The call sits two levels deep, in a loop inside the then branch, so a substitution that
    // handles only top-level statements would miss it.
    MirStmt inner = S::While{{S::Call{"h", {1}, {T(3)}, 4}}, 2};
    m.stmts = {S::Nop{1, 0}, S::If{{inner}, {S::Call{"h", {1}, {T(3), Type::named("Vec", {T(3)})}, 5}}, {}, 2},
               S::Return{1}};
    return m;
}

TEST(MirMonomorphize, AnEmptySubstitutionCopiesTheFunction) {
    Mir m = generic_function();
    EXPECT_EQ(mono::substitute_mir(m, middle::types::Substitution{}), m) << mir::mir_text(m);
}

TEST(MirMonomorphize, SubstitutesTypesAndNestedCallTypeArguments) {
    Mir m = generic_function();
    // T3 becomes i64 in the returned copy; `m` itself stays generic and serves as the reference
    // for the parts that must not change.
    Mir out = mono::substitute_mir(m, mono::create_substitution({3}, {i64()}));

    const auto* if_ = out.stmts[1].as<S::If>();
    ASSERT_NE(if_, nullptr);
    const auto* loop = if_->then_body[0].as<S::While>();
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->body[0], MirStmt(S::Call{"h", {1}, {i64()}, 4})) << mir::mir_text(out);
    EXPECT_EQ(if_->else_body[0], MirStmt(S::Call{"h", {1}, {i64(), Type::named("Vec", {i64()})}, 5}))
        << mir::mir_text(out);

    EXPECT_EQ(out.types.at(1), i64());
    EXPECT_EQ(out.types.at(2), i64());
    EXPECT_EQ(out.types.at(3), Type::named("Vec", {i64()}));
    // Expression 3 of the copy still names T3, so an empty list here also shows that the search
    // looks at the recorded types and not at the expressions.
    EXPECT_EQ(mono::extract_type_vars(out), std::vector<uint32_t>{});

    // Expressions take no substitution: the conversion keeps its variable.
    EXPECT_EQ(out.exprs, m.exprs);
    EXPECT_EQ(out.exprs.at(3).as<MirExpr::As>()->target->debug_text(), T(3).debug_text());
    EXPECT_EQ(out.global_consts, m.global_consts);
    EXPECT_EQ(out.algebraic_attrs, m.algebraic_attrs);
    EXPECT_EQ(out.constants, m.constants);
}

// A binding is applied as stored, one level deep: T1 -> T2 with T2 -> i64
// gives T2, as simultaneous binding of the function's variables needs.
TEST(MirMonomorphize, BindingsAreAppliedOnce) {
    // Following the bindings repeatedly would turn (T1, T2) into (i64, i64). One application gives
    // (T2, i64), where the T2 in the result came from the binding and is not looked up again.
    middle::types::Substitution s = mono::create_substitution({1, 2}, {T(2), i64()});
    EXPECT_EQ(mono::substitute_type(Type::tuple({T(1), T(2)}), s), Type::tuple({T(2), i64()}));
}

}  // namespace
}  // namespace kivo::testing
