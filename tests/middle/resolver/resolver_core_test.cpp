/*
 * Checks a Resolver from its starting state through to lowering: the built-in rows and
 * definitions, how program items replace them, the module root taken from the input path, impl
 * lookup, and the MIR made from a function. register_ fills the tables and lower_to_mir reads them
 * at the moment it is called, so a constant affects a function only if it is registered before
 * that function is lowered. Lowering itself must leave nothing behind that changes a later result.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "middle/mir/mir.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

using namespace kivo::middle::resolver;
using kivo::middle::types::Type;
using kivo::middle::types::TypeTag;
using kivo::middle::types::identity::CapabilityLevel;
namespace ast = kivo::frontend::ast;
using kivo::test::func;

class ResolverCore : public kivo::test::InTempDir {};

std::vector<std::string> function_names(const Resolver& r) {
  std::vector<std::string> names;
  for (const auto& def : r.get_registered_funcs()) names.push_back(def.as<ast::FuncDef>().name);
  return names;
}

TEST_F(ResolverCore, StartsWithTheBuiltinRowsAndTwoDefinitions) {
  Resolver r = Resolver::new_();
  // The helper that lists new rows in the registration tests skips the same number, so a change to
  // the built-in rows has to be made in both places.
  EXPECT_EQ(r.signatures.size(), 89u);
  for (const auto& [name, sig] : r.signatures) EXPECT_FALSE(sig.flag) << name;

  // Sorted so that the comparison does not depend on the order in which the definitions are
  // returned.
  std::vector<std::string> names = function_names(r);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"free", "malloc"}));
  for (const auto& def : r.get_registered_funcs()) EXPECT_TRUE(def.as<ast::FuncDef>().body.empty());

  // These names have no built-in row, and a lookup reports that with a null pointer.
  for (const char* absent : {"new", "&&", "||", "!"}) EXPECT_EQ(r.get_func_signature(absent), nullptr) << absent;

  const Signature* vec = r.get_func_signature("Vector::new");
  ASSERT_NE(vec, nullptr);
  ASSERT_EQ(vec->params.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(vec->params[i].first, "a" + std::to_string(i));
    EXPECT_EQ(vec->params[i].second, Type::from_tag(TypeTag::U64));
  }
  EXPECT_EQ(vec->ret, (Type{Type::Vector{Type::from_tag(TypeTag::U64), kivo::middle::types::ArraySize::literal(8)}}));
}

TEST_F(ResolverCore, BuiltinRowsHaveTheirExactTypes) {
  Resolver r;
  // Sets the capability list alone and leaves the other fields at their defaults, so a built-in
  // row matches only if it does the same.
  auto identity = [](std::vector<CapabilityLevel> levels) {
    kivo::middle::types::identity::IdentityType id;
    id.capabilities = std::move(levels);
    return Type::identity(id);
  };
  struct Case {
    std::string name;
    size_t params;
    Type ret;
  };
  const Case cases[] = {
      {"println", 0, Type::unit()},
      {"print", 1, Type::unit()},
      {"malloc", 1, Type::from_tag(TypeTag::I64)},
      {"free", 1, Type::unit()},
      {"str_isalpha", 1, Type::from_tag(TypeTag::I64)},
      {"str_split", 2, Type::from_tag(TypeTag::Str)},
      {">=", 2, Type::from_tag(TypeTag::Bool)},
      {"^", 2, Type::from_tag(TypeTag::I64)},
      {"read_write_string", 1, identity({CapabilityLevel::Read, CapabilityLevel::Write})},
      {"owned_string", 1, identity({CapabilityLevel::Read, CapabilityLevel::Write, CapabilityLevel::Owned})},
      {"vector_free_i32x4", 1, Type::unit()},
  };
  for (const auto& c : cases) {
    const Signature* sig = r.get_func_signature(c.name);
    ASSERT_NE(sig, nullptr) << c.name;
    EXPECT_EQ(sig->params.size(), c.params) << c.name;
    EXPECT_EQ(sig->ret, c.ret) << c.name << ": got " << sig->ret.debug_text();
  }
  EXPECT_EQ(r.get_func_signature("array_new")->params[0].second, Type::from_tag(TypeTag::Usize));
}

// The built-in malloc has an empty body, so the parameter name "n" shows that the row was replaced
// and the one-statement body shows the same for the definition. The totals stay at 89 rows and 2
// definitions, which rules out a second entry beside the old one.
TEST_F(ResolverCore, ProgramMallocReplacesRowAndDefinition) {
  Resolver r;
  r.register_(func("malloc", {{"n", "i64"}}, "i64", {ast::Var{"n"}}));
  const Signature* sig = r.get_func_signature("malloc");
  ASSERT_NE(sig, nullptr);
  ASSERT_EQ(sig->params.size(), 1u);
  EXPECT_EQ(sig->params[0].first, "n");
  EXPECT_EQ(r.signatures.size(), 89u);
  auto funcs = r.get_registered_funcs();
  ASSERT_EQ(funcs.size(), 2u);
  auto malloc_def = std::find_if(funcs.begin(), funcs.end(),
                                 [](const ast::AstNode& d) { return d.as<ast::FuncDef>().name == "malloc"; });
  ASSERT_NE(malloc_def, funcs.end());
  EXPECT_EQ(malloc_def->as<ast::FuncDef>().body.size(), 1u);
}

TEST_F(ResolverCore, SourceDirIsTheInputFilesParent) {
  struct Case {
    std::string path;
    std::string root;
  };
  // A bare file name gives an empty root. "/" and "" have no parent to use and give ".", which
  // plain parent_path() would not: it returns "/" for the first and "" for the second.
  const Case cases[] = {
      {"app/src/main.k", "app/src"}, {"main.k", ""}, {"/", "."}, {"", "."}, {"/main.k", "/"},
  };
  for (const auto& c : cases) {
    Resolver r;
    r.set_source_dir(c.path);
    EXPECT_EQ(r.module_resolver.root.string(), c.root) << "path " << c.path;
  }
}

TEST_F(ResolverCore, AbiStableOnlyWhenEveryArgumentIsCacheSafe) {
  struct Case {
    std::vector<std::string> args;
    bool stable;
  };
  // One u16 is enough to make the result false, whether it comes first or last, so the check may
  // not stop at the first argument. With no arguments nothing can fail, and the result is true.
  const Case cases[] = {{{"i64", "bool"}, true}, {{"i64", "u16"}, false}, {{"u16", "i64"}, false}, {{}, true}};
  for (const auto& c : cases)
    EXPECT_EQ(Resolver::is_abi_stable({"f", c.args}), c.stable) << ::testing::PrintToString(c.args);
}

// The second impl for the same pair replaces the first as a whole: size is gone and the bodies are
// not merged. The lookup takes the concept first and the type second, so swapping them finds
// nothing.
TEST_F(ResolverCore, ResolveImplReturnsTheLaterBody) {
  Resolver r;
  r.register_(ast::ImplBlock{"Area", {}, {}, "Circle", {func("size", {}, "i64")}, {}, {}, {}});
  r.register_(ast::ImplBlock{"Area", {}, {}, "Circle", {func("radius", {}, "i64")}, {}, {}, {}});
  auto body = r.resolve_impl("Area", "Circle");
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), 1u);
  EXPECT_EQ((*body)[0].as<ast::FuncDef>().name, "radius");
  EXPECT_FALSE(r.resolve_impl("Circle", "Area").has_value());
}

// Two lowerings of one function must give identical text, which would fail if counters or names
// carried over. K is unknown at first and lowering still returns a result, just without a global
// constant.
TEST_F(ResolverCore, EachLoweringStartsFresh) {
  Resolver r;
  ast::AstNode def = func("f", {{"x", "i64"}}, "i64", {ast::Return{ast::BinaryOp{"+", ast::Var{"x"}, ast::Var{"K"}}}});
  auto first = r.lower_to_mir(def);
  auto again = r.lower_to_mir(def);
  EXPECT_EQ(kivo::middle::mir::mir::mir_text(first), kivo::middle::mir::mir::mir_text(again));
  EXPECT_EQ(first.global_consts.count("K"), 0u);

  r.register_(ast::ConstDef{"K", "i64", ast::Lit{5}, {}, false, false});
  auto after = r.lower_to_mir(def);
  ASSERT_EQ(after.global_consts.count("K"), 1u);
  EXPECT_EQ(after.global_consts.at("K").as_i64(), 5);
  // The earlier result must not change when K is registered afterwards, so a lowered function
  // holds its own constants and does not look into the resolver's table.
  EXPECT_EQ(first.global_consts.count("K"), 0u);
}

}  // namespace

namespace {

// The latest definition of a constant decides how a use lowers: a value is
// installed as a global constant, an initialiser without a value is computed
// in place (here the subtraction call) and hides any earlier value.
TEST_F(ResolverCore, ConstantWithoutValueIsComputedWhereUsed) {
  const ast::AstNode literal = ast::Lit{5};
  const ast::AstNode computed = ast::BinaryOp{"-", ast::Lit{9}, ast::Lit{2}};
  struct Case {
    const char* name;
    // These point at the two nodes above, which therefore have to outlive the table.
    std::vector<const ast::AstNode*> inits;  // successive definitions of K
    bool has_value;
  };
  // Only the last definition counts. Literal then computed must not keep the old 5: the use of K
  // becomes a call to "-" on 9 and 2, and no global constant is installed.
  const Case cases[] = {
      {"literal", {&literal}, true},
      {"computed", {&computed}, false},
      {"computed_then_literal", {&computed, &literal}, true},
      {"literal_then_computed", {&literal, &computed}, false},
  };
  const ast::AstNode use = func("f", {}, "i64", {ast::Return{ast::Var{"K"}}});
  for (const Case& c : cases) {
    Resolver r;
    for (const ast::AstNode* init : c.inits) r.register_(ast::ConstDef{"K", "i64", *init, {}, false, false});
    auto mir = r.lower_to_mir(use);
    // as<> gives a null pointer for any other kind of statement, hence the test before callee is
    // read. The template keyword is required because the type of s depends on the generic lambda's
    // parameter.
    const bool subtracts = std::any_of(mir.stmts.begin(), mir.stmts.end(), [](const auto& s) {
      const auto* call = s.template as<kivo::middle::mir::mir::MirStmt::Call>();
      return call && call->callee == "-";
    });
    EXPECT_EQ(mir.global_consts.count("K"), c.has_value ? 1u : 0u) << c.name;
    // Together with the line above, this demands exactly one of the two forms: a constant with no
    // subtraction, or a subtraction with no constant.
    EXPECT_EQ(subtracts, !c.has_value) << c.name << "\n" << kivo::middle::mir::mir::mir_text(mir);
  }
}

}  // namespace
