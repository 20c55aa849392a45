/*
 * Checks the resolver's work on generic instances: gathering the explicit type arguments found at
 * call sites, rewriting a definition for given arguments, and storing a lowered result under its
 * instance name. The tests build syntax trees by hand, pass them to a Resolver, and compare the
 * table of lists, the rewritten tree or the stored MIR. Small builders supply the call and the
 * generic function that several cases share. The last test also reads the specialization cache,
 * which is reached by key alone, without the Resolver that recorded into it.
 */
#include <string>
#include <vector>

#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

using namespace kivo::middle::resolver;
using kivo::middle::specialization::lookup_specialization;
using kivo::middle::specialization::MonoKey;
namespace ast = kivo::frontend::ast;
using kivo::test::func;

class Instances : public kivo::test::InTempDir {};

using Lists = std::vector<std::vector<std::string>>;

// Passing another id_call as the argument nests one call inside the other, which must yield two
// lists, one per call.
ast::AstNode id_call(ast::AstNode arg = ast::Var{"x"}) {
  return ast::Call{std::nullopt, "id", {std::move(arg)}, {"i64"}, false};
}

TEST_F(Instances, FindsExplicitTypeArgumentsAnywhere) {
  ast::FuncDef with_tail = func("main", {}, "i64").as<ast::FuncDef>();
  // The tail expression sits in ret_expr, apart from the body statements, so a walk over the body
  // alone would miss this call.
  with_tail.ret_expr = ast::NodeBox(id_call());
  struct Case {
    std::string where;
    ast::AstNode item;
    // Equal lists are counted separately: two id calls with {"i64"} give 2, not one merged entry.
    size_t found;
  };
  const Case cases[] = {
      {"top level", func("main", {}, "i64", {ast::ExprStmt{id_call()}, ast::ExprStmt{id_call()}}), 2},
      {"while body", func("main", {}, "i64", {ast::While{ast::Bool{true}, {id_call()}}}), 1},
      {"for body", func("main", {}, "i64", {ast::For{ast::Var{"i"}, ast::Var{"r"}, {id_call()}}}), 1},
      {"block", func("main", {}, "i64", {ast::Block{{id_call()}}}), 1},
      {"match arm",
       func("main", {}, "i64", {ast::Match{ast::Var{"x"}, {ast::MatchArm{ast::Ignore{}, std::nullopt, id_call()}}}}), 1},
      {"trailing expression", with_tail, 1},
      {"unary, cast, literal",
       func("main", {}, "i64",
            {ast::UnaryOp{"-", id_call()}, ast::Cast{id_call(), "i64"}, ast::ArrayLit{{id_call()}}}),
       3},
      {"call argument", func("main", {}, "i64", {ast::Call{std::nullopt, "f", {id_call()}, {}, false}}), 1},
      {"path call argument", func("main", {}, "i64", {ast::PathCall{{"m"}, "g", {id_call()}, {}}}), 1},
      {"let pattern and value", func("main", {}, "i64", {ast::Let{false, ast::Var{"v"}, "T", id_call()}}), 1},
      {"impl method", ast::ImplBlock{"", {}, {}, "P", {func("m", {}, "i64", {id_call()})}, {}, {}, {}}, 1},
      {"nested in its own argument", func("main", {}, "i64", {id_call(id_call())}), 2},
  };
  // One Resolver serves all the cases, so the counts also show that each collection starts empty.
  // If lists carried over, "while body" would find 3 instead of 1.
  Resolver r;
  for (const auto& c : cases) {
    UsedSpecializations used = r.collect_used_specializations({c.item});
    const Lists* lists = used.find("id");
    ASSERT_NE(lists, nullptr) << c.where;
    // The parentheses pick the count-and-value constructor: a found of 2 gives {{"i64"}, {"i64"}}.
    EXPECT_EQ(*lists, Lists(c.found, {"i64"})) << c.where;
  }
}

// `a + b + c + ...` nests one level per operator; the walks must not run out
// of stack on a long chain.
TEST_F(Instances, LongOperatorChainsAreWalkedToTheBottom) {
  ast::AstNode chain = id_call();
  // Each pass makes the chain so far the left operand of a new node, so the id call ends up 40,000
  // levels down the left side.
  for (int i = 0; i < 40'000; ++i) chain = ast::BinaryOp{"+", std::move(chain), ast::Lit{1}};
  ast::FuncDef def = func("main", {}, "i64").as<ast::FuncDef>();
  def.body.push_back(std::move(chain));
  ast::Nodes items{std::move(def)};
  Resolver r;
  UsedSpecializations used = r.collect_used_specializations(items);
  ASSERT_NE(used.find("id"), nullptr);
  EXPECT_EQ(used.find("id")->size(), 1u);

  // With no arguments there is nothing to substitute. The call is here to make monomorphize go
  // through the deep tree as well.
  ast::AstNode out = r.monomorphize(MonoKey{"main", {}}, items[0]);
  const ast::AstNode* bottom = &out.as<ast::FuncDef>().body[0];
  while (const auto* bin = bottom->get_if<ast::BinaryOp>()) bottom = &*bin->left;
  EXPECT_EQ(bottom->as<ast::Call>().type_args, (std::vector<std::string>{"i64"}));
}

TEST_F(Instances, CallSitesAddTheirOwnLists) {
  Resolver r;
  // With neither type arguments nor a receiver, this call adds no list, so "f" must have no entry
  // at all.
  ast::AstNode plain = ast::Call{std::nullopt, "f", {ast::Var{"x"}}, {}, false};
  ast::AstNode method = ast::Call{ast::NodeBox(ast::Var{"v"}), "len", {}, {}, false};
  // The key is the path segments and the name joined by "::", giving a::b::make. An empty path
  // gives plain make, with no leading separator.
  ast::AstNode path = ast::PathCall{{"a", "b"}, "make", {}, {"u8", "bool"}};
  ast::AstNode bare_path = ast::PathCall{{}, "make", {}, {"u8"}};
  UsedSpecializations used = r.collect_used_specializations({func("main", {}, "i64", {plain, method, path, bare_path})});
  EXPECT_EQ(used.find("f"), nullptr);
  ASSERT_NE(used.find("len"), nullptr);
  EXPECT_EQ(*used.find("len"), (Lists{{"i64"}}));  // the receiver's type
  ASSERT_NE(used.find("a::b::make"), nullptr);
  EXPECT_EQ(*used.find("a::b::make"), (Lists{{"u8", "bool"}}));
  ASSERT_NE(used.find("make"), nullptr);
  EXPECT_EQ(*used.find("make"), (Lists{{"u8"}}));
}

ast::AstNode generic_p() {
  ast::FuncDef p = func("p", {{"a", "T"}, {"b", "U"}, {"c", "Vec<T>"}}, "T").as<ast::FuncDef>();
  // The lifetime takes no argument. With {"f64", "bool"}, T is f64 and U is bool; if 'a used up a
  // slot, T would become bool.
  p.generics = {ast::GenericParam::Lifetime{"'a"}, ast::GenericParam::Type{"T", {}}, ast::GenericParam::Type{"U", {}}};
  ast::AstNode call_t = ast::Call{std::nullopt, "id", {ast::Var{"x"}}, {"T"}, false};
  p.body = {ast::Let{false, ast::Var{"v"}, "T", id_call()},
            ast::If{ast::Bool{true}, {ast::BinaryOp{"+", call_t, ast::TimingOwned{"U", ast::Var{"x"}}}}, {}},
            ast::Return{ast::Cast{ast::Var{"v"}, "Option<T>"}}};
  return p;
}

// Every type text the body writes names the instance's types: a parameter
// left as `Vec<T>` or a `let v: T` would be read as an integer.
TEST_F(Instances, MonomorphizeReplacesTypeParametersInEveryTypeText) {
  struct Case {
    // May be shorter than the list of type parameters. A parameter without an argument keeps its
    // own name: {"str"} rewrites T and leaves U as it is.
    std::vector<std::string> args;
    std::vector<std::string> params;
    std::string ret;
    std::string let;
    std::string call;
    std::string timing;
    std::string cast;
  };
  const Case cases[] = {
      {{"f64", "bool"}, {"f64", "bool", "Vec<f64>"}, "f64", "f64", "f64", "bool", "Option<f64>"},
      {{"str"}, {"str", "U", "Vec<str>"}, "str", "str", "str", "U", "Option<str>"},
      {{}, {"T", "U", "Vec<T>"}, "T", "T", "T", "U", "Option<T>"},
  };
  Resolver r;
  for (const auto& c : cases) {
    ast::AstNode out = r.monomorphize(MonoKey{"p", c.args}, generic_p());
    const auto& def = out.as<ast::FuncDef>();
    std::string label = ::testing::PrintToString(c.args);
    // The definition keeps its plain name here; the instance name appears when record_mono stores
    // the MIR.
    EXPECT_EQ(def.name, "p") << label;
    // The parameter list is dropped even when too few arguments were given to bind it.
    EXPECT_TRUE(def.generics.empty()) << label;
    std::vector<std::string> params;
    for (const auto& p : def.params) params.push_back(p.second);
    EXPECT_EQ(params, c.params) << label;
    EXPECT_EQ(def.ret, c.ret) << label;
    // The body indexes follow the order in generic_p: 0 is the let, 1 the if, 2 the return.
    // Reordering that body breaks these lookups.
    EXPECT_EQ(*def.body[0].as<ast::Let>().ty, c.let) << label;
    const auto& sum = def.body[1].as<ast::If>().then[0].as<ast::BinaryOp>();
    EXPECT_EQ(sum.left->as<ast::Call>().type_args, (std::vector<std::string>{c.call})) << label;
    EXPECT_EQ(sum.right->as<ast::TimingOwned>().ty, c.timing) << label;
    EXPECT_EQ(def.body[2].as<ast::Return>().value->as<ast::Cast>().ty, c.cast) << label;
  }
}

TEST_F(Instances, SelfBecomesTheFirstArgument) {
  Resolver r;
  ast::FuncDef m = func("area", {{"&self", "Self"}, {"other", "&Self"}}, "Self").as<ast::FuncDef>();
  // Self is declared as an ordinary type parameter, the first one, so it takes "Point". The second
  // argument has no parameter to bind and changes nothing.
  m.generics = {ast::GenericParam::Type{"Self", {}}};
  ast::AstNode out = r.monomorphize(MonoKey{"area", {"Point", "i64"}}, m);
  const auto& def = out.as<ast::FuncDef>();
  EXPECT_EQ(def.params[0].second, "Point");
  EXPECT_EQ(def.params[1].second, "&Point");
  EXPECT_EQ(def.ret, "Point");
}

// A method of `impl<T> Pair<T>` asked for by its whole name binds the
// impl's parameter, and `Self` is the impl's type with it filled in.
TEST_F(Instances, GenericImplMethodsBindTheImplsParameters) {
  Resolver r;
  ast::FuncDef bigger = func("bigger", {{"&self", "Self"}, {"other", "T"}}, "T").as<ast::FuncDef>();
  ast::ImplBlock impl;
  impl.ty = "Pair<T>";
  impl.generics = {ast::GenericParam::Type{"T", {}}};
  impl.body.push_back(std::move(bigger));
  r.register_(ast::AstNode(std::move(impl)));
  // The impl's type text and the method name form the key, with the parameter still written as T.
  const ast::AstNode* registered = r.registered_definition("Pair<T>::bigger");
  ASSERT_NE(registered, nullptr);
  // The method declares no generics of its own, so f64 can reach T only through the impl
  // registered above. Self then goes through Pair<T> to Pair<f64>.
  const ast::AstNode instance = r.monomorphize(MonoKey{"Pair<T>::bigger", {"f64"}}, *registered);
  const auto& def = instance.as<ast::FuncDef>();
  EXPECT_EQ(def.params[0].second, "Pair<f64>");
  EXPECT_EQ(def.params[1].second, "f64");
  EXPECT_EQ(def.ret, "f64");
}

TEST_F(Instances, RecordNamesTheInstanceAndCachesIt) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
    bool cache_safe;
  };
  const Case cases[] = {
      {{"i64", "u16"}, "rec_inst_i64_u16", false},
      {{"i64"}, "rec_inst_i64", true},
      {{}, "rec", true},
  };
  Resolver r;
  for (const auto& c : cases) {
    kivo::middle::mir::mir::Mir mir;
    // record_mono must replace this name. Arguments are appended after "_inst_" and joined by "_",
    // as in rec_inst_i64_u16, while an empty list leaves plain rec.
    mir.name = "whatever lowering said";
    MonoKey key{"rec", c.args};
    r.record_mono(key, mir);
    const auto* stored = r.mono_mirs.find(key);
    ASSERT_NE(stored, nullptr) << c.name;
    EXPECT_EQ(stored->name, c.name);
    auto cached = lookup_specialization(key);
    ASSERT_TRUE(cached.has_value()) << c.name;
    EXPECT_EQ(cached->instance_name, c.name);
    EXPECT_EQ(cached->cache_safe, c.cache_safe) << c.name;
  }
  // The argument list is part of the key, so the three instances of rec stay separate entries.
  EXPECT_EQ(r.mono_mirs.size(), 3u);
}

}  // namespace
