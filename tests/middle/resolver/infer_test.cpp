// The constraint inference engine: context, type strings, rules, patterns,
// solving and items. Type-variable numbers come from a process-wide counter,
// so tests compare variables by identity, never by number.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diagnostics/reporter.hpp"
#include "frontend/ast/ast.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/resolver/new_resolver.hpp"
#include "middle/types/type_test_util.hpp"
#include "support/stack_headroom.hpp"

namespace {

namespace ast = kivo::frontend::ast;
using kivo::middle::resolver::Constraint;
using kivo::middle::resolver::InferContext;
using kivo::middle::resolver::type_check;
using kivo::middle::types::ArraySize;
using kivo::middle::types::TraitBound;
using kivo::middle::types::Type;
using kivo::middle::types::TypeParam;
using kivo::middle::types::TypeTag;
using kivo::middle::types::TypeVar;
using kivo::middle::types::UnifyError;
using namespace kivo::middle::types::testing;
using L = kivo::middle::types::identity::CapabilityLevel;

Type fresh() { return Type::variable(TypeVar::fresh()); }
Type usize_() { return prim(TypeTag::Usize); }
Type unit() { return Type::unit(); }
Type func(std::vector<Type> params, Type result) { return Type::function(std::move(params), std::move(result)); }

// "first = second; ..." in display names.
std::string constraints_text(const InferContext& ctx) {
  std::string out;
  for (const Constraint& c : ctx.constraints()) {
    if (!out.empty()) out += "; ";
    if (const auto* eq = std::get_if<Constraint::Equal>(&c.v)) {
      out += eq->first.display_name() + " = " + eq->second.display_name();
    } else {
      const auto& b = std::get<Constraint::Bound>(c.v);
      out += b.type.display_name() + ": " + b.bound.display_name();
    }
  }
  return out;
}

std::string solve_text(InferContext& ctx) {
  auto solved = ctx.solve();
  if (solved) return "ok";
  std::string out;
  for (const UnifyError& e : solved.error()) out += (out.empty() ? "" : " | ") + e.display_name();
  return out;
}

std::string outcome(const kivo::support::Result<Type>& r) { return r ? r->debug_text() : "error: " + r.error(); }

ast::Nodes parse(std::string_view source) {
  auto r = kivo::frontend::parser::top_level::parse_kivo(source);
  EXPECT_TRUE(r.ok() && r.rest().empty()) << source;
  return r.ok() ? std::move(r).value() : ast::Nodes{};
}

ast::AstNode call(std::string name, ast::Nodes args, ast::Strings type_args = {}) {
  return ast::Call{std::nullopt, std::move(name), std::move(args), std::move(type_args), false};
}

ast::AstNode method_call(ast::AstNode receiver, std::string name, ast::Nodes args) {
  return ast::Call{ast::NodeBox(std::move(receiver)), std::move(name), std::move(args), {}, false};
}

// ---- the context -----------------------------------------------------------------

TEST(InferContext, BuiltinGenericsShareTheirVariable) {
  InferContext first;
  InferContext second;
  for (const InferContext* ctx : {&first, &second}) {
    for (const char* name : {"Vec", "Option", "Result"}) {
      ASSERT_EQ(ctx->functions.count(name), 1u) << name;
      EXPECT_EQ(ctx->functions.at(name), ctx->type_constructors.at(name)) << name;
    }
    const auto& vec = *ctx->functions.at("Vec").as<Type::Named>();
    const auto& option = *ctx->functions.at("Option").as<Type::Named>();
    const auto& result = *ctx->functions.at("Result").as<Type::Named>();
    ASSERT_EQ(vec.args.size(), 1u);
    ASSERT_TRUE(vec.args[0].is(TypeTag::Variable));
    EXPECT_EQ(option.args, vec.args);
    ASSERT_EQ(result.args.size(), 2u);
    EXPECT_EQ(result.args[0], vec.args[0]);
    EXPECT_TRUE(result.args[1].is(TypeTag::Variable));
    EXPECT_NE(result.args[1], result.args[0]);
  }
  EXPECT_NE(first.functions.at("Vec"), second.functions.at("Vec"));
}

TEST(InferContext, ParseGenericParams) {
  struct Case {
    std::string text;
    std::string expected;  // "name: bound, bound" or "error: ..."
  };
  const Case cases[] = {
      {"T", "T:"},
      {"T: Clone + Ord", "T: Clone, Ord"},
      {"T:Clone+Clone", "T: Clone, Clone"},
      {"T: Clone: Debug", "T: Clone"},
      {"T: Iterator", "error: Unknown trait bound: Iterator"},
      {"T:", "error: Unknown trait bound: "},
      {"T: clone", "error: Unknown trait bound: clone"},
      {"T: Identity<read + OWNED>", "T: Identity([Read, Owned])"},
      {"T: Identity<read+fly>", "error: Invalid identity constraint: Unknown capability: fly"},
      {"T: Identity<>", "error: Invalid identity constraint: Unknown capability: "},
      {"const N: usize", "error: Unknown trait bound: usize"},
      {" U :Hash+ Future ", "U: Hash, Future"},
  };
  for (const auto& c : cases) {
    auto got = InferContext::parse_generic_params({c.text});
    std::string text;
    if (!got) {
      text = "error: " + got.error();
    } else {
      ASSERT_EQ(got->size(), 1u);
      const TypeParam& p = got->front();
      text = p.name + ":";
      for (size_t i = 0; i < p.bounds.size(); ++i) text += (i ? ", " : " ") + p.bounds[i].display_name();
      EXPECT_TRUE(p.kind.is_star());
    }
    EXPECT_EQ(text, c.expected) << "input: " << c.text;
  }
  auto two = InferContext::parse_generic_params({"A", "B: Copy", "C: Nope", "D: Also"});
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error(), "Unknown trait bound: Nope");
}

TEST(InferContext, GenericScopesNest) {
  InferContext ctx;
  ctx.exit_generic_scope();
  EXPECT_TRUE(ctx.generic_context.type_params.empty());
  EXPECT_FALSE(ctx.generic_context.parent.has_value());

  ctx.enter_generic_scope({TypeParam{"T", {}, {}}});
  ctx.enter_generic_scope({TypeParam{"U", {}, {}}});
  EXPECT_NE(ctx.generic_context.find_type_param("T"), nullptr);
  EXPECT_NE(ctx.generic_context.find_type_param("U"), nullptr);
  ctx.exit_generic_scope();
  EXPECT_EQ(ctx.generic_context.find_type_param("U"), nullptr);
  EXPECT_NE(ctx.generic_context.find_type_param("T"), nullptr);
  ctx.exit_generic_scope();
  EXPECT_TRUE(ctx.generic_context.type_params.empty());
  EXPECT_FALSE(ctx.generic_context.parent.has_value());
}

TEST(InferContext, EnvironmentsAndFinalType) {
  InferContext ctx;
  ctx.declare("x", bool_());
  ctx.declare("x", i64());
  ctx.add_function("f", func({}, i64()));
  EXPECT_EQ(ctx.lookup("x"), i64());
  EXPECT_FALSE(ctx.lookup("f").has_value());

  ctx.constrain_eq(i64(), i64());
  ctx.constrain(Constraint{Constraint::Bound{str(), TraitBound(TraitBound::Tag::Ord)}});
  size_t constraints = ctx.constraints().size();
  size_t variables = ctx.variables.size();
  size_t functions = ctx.functions.size();
  // The item declares g and its parameter, and adds a constraint: all in a copy.
  auto item = parse("fn g(p: i64) -> i64 { p + x }");
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(ctx.final_type(item[0]), unit());
  EXPECT_EQ(ctx.final_type(ast::Var{"missing"}), std::nullopt);
  EXPECT_EQ(ctx.constraints().size(), constraints);
  EXPECT_EQ(ctx.variables.size(), variables);
  EXPECT_EQ(ctx.functions.size(), functions);
  EXPECT_EQ(ctx.functions.count("g"), 0u);

  EXPECT_EQ(solve_text(ctx), "Missing trait bound: str doesn't implement Ord");
}

TEST(InferContext, TypeCheck) {
  EXPECT_TRUE(type_check({}).ok());
  auto undefined = type_check(parse("fn f() -> i64 { q }"));
  ASSERT_FALSE(undefined.ok());
  EXPECT_EQ(undefined.error(), "Type inference error: Undefined variable: q");
  auto mismatches = type_check(parse("fn f() -> i64 { true } fn g() -> bool { 1.5 }"));
  ASSERT_FALSE(mismatches.ok());
  EXPECT_EQ(mismatches.error(),
            "Type errors:\nCannot use boolean as integer: expected bool, found i64\n"
            "Type mismatch: expected f64, found bool");
}

// ---- type strings ----------------------------------------------------------------

TEST(InferTypeStrings, ReadsEveryRuleAndFailsOnMalformedText) {
  kivo::middle::types::identity::IdentityType read_write;
  read_write.capabilities = {L::Read, L::Write};
  InferContext ctx;
  ASSERT_TRUE(ctx.infer(parse("type Id = i64;")[0]).ok());
  struct Case {
    std::string text;
    std::string expected;  // debug text, or "error: " and the message
  };
  const Case cases[] = {
      {"fn(i64, [i64; 2]) -> bool", func({i64(), array(i64(), 2)}, bool_()).debug_text()},
      {"fn(Vec<i64>) -> bool", named("fn(Vec", {named("i64>) -")}).debug_text()},
      {"fn()", "error: Function type missing '->'"},
      {"fn() -> i64", func({}, i64()).debug_text()},
      {"fn((i64, bool), Map<a, b>) -> ()", named("fn((i64, bool), Map", {named("a"), named("b>) -")}).debug_text()},
      {"fn((i64, bool), [u8; 2]) -> ()", func({Type::tuple({i64(), bool_()}), array(u8(), 2)}, unit()).debug_text()},
      {"fn(i64) -> (i64", "error: Tuple type missing closing ')'"},
      {"[i64; N]", Type::array(i64(), ArraySize{ArraySize::ConstParam{"N"}}).debug_text()},
      {"[i64; +4]", array(i64(), 4).debug_text()},
      {"[i64; 99999999999999999999]",
       Type::array(i64(), ArraySize{ArraySize::ConstParam{"99999999999999999999"}}).debug_text()},
      {"[i64", "error: Array/slice type missing closing ']'"},
      {"[(i64]", "error: Tuple type missing closing ')'"},
      {"[str]", Type::slice(str()).debug_text()},
      {"[dynamic]bool", Type::dynamic_array(bool_()).debug_text()},
      {"(i64", "error: Tuple type missing closing ')'"},
      {"()", unit().debug_text()},
      {"(i64, (bool, char))", Type::tuple({i64(), Type::tuple({bool_(), char_()})}).debug_text()},
      {"Vector<f32, 4>", Type{Type::Vector{f32(), ArraySize::literal(4)}}.debug_text()},
      {"Vector<f32>", "error: Vector type expects 2 arguments (element type and size), got 1"},
      {"Vector<f32, x>", "error: Invalid vector size 'x': invalid digit found in string"},
      {"Vector<[i64, 4>", "error: Array/slice type missing closing ']'"},
      {"string[identity:READ+write]", Type::identity(read_write).debug_text()},
      {"string[identity:]", "error: Unknown capability: "},
      {"string[identity:read+Fly]", "error: Unknown capability: Fly"},
      {"dyn  Display ", Type{Type::TraitObject{"Display"}}.debug_text()},
      {"<i64>", named("", {i64()}).debug_text()},
      {"i64<T>", named("i64", {named("T")}).debug_text()},
      {"Map<Vec<i64>, str>", named("Map", {named("Vec", {i64()}), str()}).debug_text()},
      {"lt(Ref, (i64)", "error: Tuple type missing closing ')'"},
      {"lt(Ref, i64, (bool", named("lt(Ref, i64, (bool").debug_text()},
      {"lt(Ref, i64, bool)", named("Ref", {i64(), bool_()}).debug_text()},
      {"&mut &str", ref(ref(str()), M::Mutable).debug_text()},
      {"&'a i64", ref(named("'a i64")).debug_text()},
      {"i8", named("i8").debug_text()},
      {"usize", usize_().debug_text()},
      {" \u3000String ", named("String").debug_text()},
      {"", named("").debug_text()},
      {"Id", i64().debug_text()},
      {"T", named("T").debug_text()},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(ctx.parse_type_string(c.text)), c.expected) << "input: " << c.text;
}

TEST(InferTypeStrings, ParameterLettersAndConstructors) {
  InferContext ctx;
  ctx.enter_generic_scope({TypeParam{"T", {}, {}}});
  ctx.enter_generic_scope({});
  auto first = ctx.parse_type_string("T");
  auto second = ctx.parse_type_string("T");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(first->is(TypeTag::Variable));
  EXPECT_TRUE(second->is(TypeTag::Variable));
  EXPECT_NE(*first, *second);
  EXPECT_EQ(ctx.parse_type_string("U").value(), named("U"));
  EXPECT_EQ(ctx.parse_type_string("Item").value(), named("Item"));
  // Registered constructors are copied with their own variables.
  EXPECT_EQ(ctx.parse_type_string("Vec").value(), ctx.type_constructors.at("Vec"));
  ctx.exit_generic_scope();
  ctx.exit_generic_scope();
  EXPECT_EQ(ctx.parse_type_string("T").value(), named("T"));
}

// ---- expressions and statements --------------------------------------------------

TEST(InferRules, ExpressionsTypesAndConstraints) {
  struct Case {
    std::string name;
    ast::AstNode node;
    std::string type;         // debug text or "error: ..."
    std::string constraints;  // display names
    std::string solved;       // outcome of solving afterwards
  };
  const Case cases[] = {
      {"mixed arithmetic", ast::BinaryOp{"+", ast::Lit{1}, ast::FloatLit{"2.0"}}, "I64", "i64 = f64",
       "Cannot mix integer and floating-point: expected i64, found f64"},
      {"comparison", ast::BinaryOp{"<", ast::Lit{1}, ast::Lit{2}}, "Bool", "i64 = i64", "ok"},
      {"logical and", ast::BinaryOp{"&&", ast::Var{"i"}, ast::Var{"b"}}, "Bool", "i64 = bool; i64 = bool; bool = bool",
       "Cannot use boolean as integer: expected i64, found bool | Cannot use boolean as integer: expected i64, "
       "found bool"},
      {"range operator", ast::BinaryOp{"..", ast::Lit{1}, ast::Lit{2}}, "Range", "i64 = i64", "ok"},
      {"unknown operator", ast::BinaryOp{"**", ast::Lit{1}, ast::Lit{2}}, "error: Unknown operator: **", "i64 = i64",
       "ok"},
      {"negation", ast::UnaryOp{"-", ast::Var{"b"}}, "Bool", "", "ok"},
      {"not", ast::UnaryOp{"!", ast::Var{"i"}}, "Bool", "i64 = bool",
       "Cannot use boolean as integer: expected i64, found bool"},
      {"dereference", ast::UnaryOp{"*", ast::Var{"i"}}, "error: Unknown unary operator: *", "", "ok"},
      {"borrow", ast::UnaryOp{"&", ast::Var{"i"}}, "error: Unknown unary operator: &", "", "ok"},
      {"array", ast::ArrayLit{{ast::Lit{1}, ast::Lit{2}, ast::Lit{3}}}, "Array(I64, Literal(3))",
       "i64 = i64; i64 = i64", "ok"},
      {"repeat", ast::ArrayRepeat{ast::Lit{0}, ast::Lit{8}}, "Array(I64, Literal(8))", "i64 = i64", "ok"},
      {"repeat by name", ast::ArrayRepeat{ast::Lit{0}, ast::Var{"i"}}, "Array(I64, Literal(0))", "i64 = i64", "ok"},
      {"cast", ast::Cast{ast::Var{"b"}, "u8"}, "U8", "", "ok"},
      {"cast to a bad type", ast::Cast{ast::Var{"b"}, "(u8"}, "error: Tuple type missing closing ')'", "", "ok"},
      {"dynamic array", ast::DynamicArrayLit{"[u8", {ast::Lit{1}}},
       "error: Failed to parse type '[u8': Array/slice type missing closing ']'", "", "ok"},
      {"dynamic array elements", ast::DynamicArrayLit{"bool", {ast::Lit{1}}}, "DynamicArray(Bool)", "i64 = bool",
       "Cannot use boolean as integer: expected i64, found bool"},
      {"await of a future", ast::Await{ast::Var{"fut"}}, "I64", "", "ok"},
      {"struct literal", ast::StructLit{"Point", {{"x", ast::Lit{1}}}}, "Named(\"Point\", [])", "", "ok"},
      {"assign to a field", ast::Assign{ast::FieldAccess{ast::Var{"a"}, "b"}, ast::Lit{1}},
       "error: Complex assignment not yet supported", "", "ok"},
      {"assign to a bound name", ast::Assign{ast::Var{"b"}, ast::Lit{1}}, "I64", "bool = i64",
       "Cannot use boolean as integer: expected bool, found i64"},
      {"if on a method call", ast::If{method_call(ast::Var{"i"}, "f", {}), {}, {}},
       "error: If condition must be boolean or integer", "", "ok"},
      {"if on a float", ast::If{ast::FloatLit{"1.0"}, {}, {}}, "error: If condition must be boolean or integer", "",
       "ok"},
      {"if without else", ast::If{ast::Var{"b"}, {ast::ExprStmt{ast::Lit{1}}}, {}}, "Tuple([])", "", "ok"},
      {"if with else", ast::If{ast::Lit{1}, {ast::ExprStmt{ast::Lit{1}}}, {ast::ExprStmt{ast::Var{"b"}}}}, "I64",
       "i64 = bool", "Cannot use boolean as integer: expected i64, found bool"},
      {"tuple expression", ast::Tuple{{ast::Lit{1}}}, "error: Type inference not implemented for: Tuple([Lit(1)])", "",
       "ok"},
      {"undefined name", ast::Var{"nope"}, "error: Undefined variable: nope", "", "ok"},
  };
  for (const auto& c : cases) {
    InferContext ctx;
    ctx.declare("i", i64());
    ctx.declare("b", bool_());
    ctx.declare("fut", named("Future", {i64()}));
    EXPECT_EQ(outcome(ctx.infer(c.node)), c.type) << c.name;
    EXPECT_EQ(constraints_text(ctx), c.constraints) << c.name;
    EXPECT_EQ(solve_text(ctx), c.solved) << c.name;
  }
}

TEST(InferRules, FreshVariablesWhereNothingIsKnown) {
  InferContext ctx;
  ctx.declare("x", i64());
  // Method calls and fields are not typed; method arguments are never read.
  for (const ast::AstNode& node : {method_call(ast::Var{"x"}, "len", {ast::Var{"undefined"}}),
                                   ast::AstNode(ast::FieldAccess{ast::Var{"x"}, "field"}),
                                   ast::AstNode(ast::Await{ast::Var{"x"}})}) {
    auto t = ctx.infer(node);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_TRUE(t->is(TypeTag::Variable)) << ast::debug_text(node);
  }
  auto empty = ctx.infer(ast::ArrayLit{});
  ASSERT_TRUE(empty.ok());
  const auto* empty_array = empty->as<Type::Array>();
  ASSERT_NE(empty_array, nullptr);
  EXPECT_TRUE(empty_array->element->is(TypeTag::Variable));
  EXPECT_EQ(empty_array->size, ArraySize::literal(0));
  EXPECT_EQ(constraints_text(ctx), "");

  // A subscript pairs the base with an array of any length.
  ctx.declare("a", array(i64(), 3));
  auto element = ctx.infer(ast::Subscript{ast::Var{"a"}, ast::Lit{1}});
  ASSERT_TRUE(element.ok());
  EXPECT_EQ(solve_text(ctx), "ok");
  EXPECT_EQ(ctx.substitution().resolve(*element), i64());
}

TEST(InferRules, Calls) {
  InferContext ctx;
  ctx.add_function("two", func({i64(), bool_()}, str()));
  ctx.add_function("later", Type{Type::AsyncFunction{{i64()}, i64()}});
  ctx.add_function("m::f", func({}, char_()));
  ctx.add_function("g", func({}, bool_()));
  struct Case {
    ast::AstNode node;
    std::string type;
  };
  const Case cases[] = {
      {call("two", {ast::Lit{1}}), "error: Wrong number of arguments: expected 2, got 1"},
      {call("two", {ast::Lit{1}, ast::Lit{2}}), "Str"},
      {call("nowhere", {}), "error: Unknown function: nowhere"},
      // Entries that are not functions are the call's type; arguments unread.
      {call("later", {ast::Var{"undefined"}}), "AsyncFunction([I64], I64)"},
      {ast::PathCall{{"m"}, "f", {}, {}}, "Char"},
      {ast::PathCall{{"other"}, "g", {}, {}}, "Bool"},
      {ast::PathCall{{"a", "b"}, "h", {}, {}}, "error: Unknown function: a::b::h"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(ctx.infer(c.node)), c.type) << ast::debug_text(c.node);
  // The arguments of the one complete call, against its parameters.
  EXPECT_EQ(constraints_text(ctx), "i64 = i64; i64 = bool");

  auto vec = ctx.infer(call("Vec", {ast::Var{"undefined"}}));
  ASSERT_TRUE(vec.ok());
  EXPECT_EQ(*vec, ctx.functions.at("Vec"));
}

TEST(InferRules, StatementsBindIntoOneFlatEnvironment) {
  InferContext ctx;
  // x = 5 declares x; a block's let stays visible after it.
  ASSERT_EQ(outcome(ctx.infer(ast::Assign{ast::Var{"x"}, ast::Lit{5}})), "I64");
  EXPECT_EQ(ctx.lookup("x"), i64());
  auto block = ctx.infer(ast::Block{{ast::Let{false, ast::Var{"inner"}, std::nullopt, ast::Bool{true}},
                                     ast::ExprStmt{ast::Var{"x"}}}});
  EXPECT_EQ(outcome(block), "I64");
  EXPECT_EQ(ctx.lookup("inner"), bool_());
  EXPECT_EQ(outcome(ctx.infer(ast::Block{})), "Tuple([])");

  // for binds a plain name to i64 and pairs the iterated value with Range.
  ctx.declare("arr", array(i64(), 2));
  EXPECT_EQ(outcome(ctx.infer(ast::For{ast::Var{"k"}, ast::Var{"arr"}, {}})), "Tuple([])");
  EXPECT_EQ(ctx.lookup("k"), i64());
  EXPECT_EQ(outcome(ctx.infer(ast::Let{false, ast::Var{"t"}, std::string("(i64, bool)"),
                                       ast::Var{"x"}})),
            "Tuple([])");
  EXPECT_EQ(constraints_text(ctx), "[i64; 2] = Range; i64 = (i64, bool)");
  EXPECT_EQ(ctx.lookup("t"), Type::tuple({i64(), bool_()}));
  EXPECT_EQ(solve_text(ctx),
            "Type mismatch: expected [i64; 2], found Range | Type mismatch: expected i64, found (i64, bool)");
}

TEST(InferRules, BranchesAndLoops) {
  InferContext ctx;
  ctx.declare("c", bool_());
  ctx.declare("opt", named("Option", {i64()}));
  struct Case {
    std::string name;
    ast::AstNode node;
    std::string type;
    std::string constraints;
  };
  const Case cases[] = {
      {"if without else", ast::If{ast::Var{"c"}, {ast::ExprStmt{ast::Lit{1}}}, {}}, "Tuple([])", ""},
      {"if let relates both branches as statements",
       ast::IfLet{ast::StructPattern{"Some", {{"0", ast::Var{"v"}}}, false}, ast::Var{"opt"},
                  {ast::ExprStmt{ast::Lit{1}}}, {}},
       "Tuple([])", "Option<i64> = Some<T>; () = ()"},
      {"match", ast::Match{ast::Var{"c"}, {ast::MatchArm{ast::Bool{true}, std::nullopt, ast::Lit{1}},
                                          ast::MatchArm{ast::Ignore{}, ast::NodeBox(ast::Var{"c"}), ast::Var{"c"}}}},
       "I64", "bool = bool; bool = bool; i64 = bool"},
      {"match without arms", ast::Match{ast::Var{"c"}, {}}, "Tuple([])", ""},
      {"while", ast::While{ast::Lit{1}, {ast::Break{ast::NodeBox(ast::Lit{2})}}}, "Tuple([])", "i64 = bool"},
      {"loop", ast::Loop{{ast::Continue{}, ast::Return{ast::Var{"c"}}}}, "Tuple([])", ""},
      {"return failing", ast::Return{ast::Var{"nope"}}, "error: Undefined variable: nope", ""},
      {"use", ast::Use{{"std", "io"}}, "Tuple([])", ""},
  };
  for (const auto& c : cases) {
    InferContext local = ctx;
    std::string type = outcome(local.infer(c.node));
    // Variable numbers differ per run; show every variable as T.
    std::string constraints = constraints_text(local);
    for (size_t at = constraints.find('T'); at != std::string::npos; at = constraints.find('T', at + 1)) {
      size_t end = at + 1;
      while (end < constraints.size() && std::isdigit(static_cast<unsigned char>(constraints[end]))) ++end;
      constraints.erase(at + 1, end - at - 1);
    }
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(constraints, c.constraints) << c.name;
  }
}

TEST(InferRules, Closures) {
  InferContext ctx;
  auto add_one = ctx.infer(ast::Closure{{"x"}, ast::BinaryOp{"+", ast::Var{"x"}, ast::Lit{1}}});
  EXPECT_EQ(outcome(add_one), func({i64()}, i64()).debug_text());
  // The closure's own work stays in its copy of the context.
  EXPECT_FALSE(ctx.lookup("x").has_value());
  EXPECT_EQ(constraints_text(ctx), "");

  // Two parameters made equal through a chain of bindings stay equal.
  auto same = ctx.infer(ast::Closure{{"p", "q"}, ast::BinaryOp{"+", ast::Var{"p"}, ast::Var{"q"}}});
  ASSERT_TRUE(same.ok()) << same.error();
  const auto& fn = *same->as<Type::Function>();
  EXPECT_EQ(fn.params[0], fn.params[1]);
  EXPECT_EQ(fn.params[1], *fn.result);

  // An earlier unsatisfiable constraint fails every later closure.
  ASSERT_TRUE(ctx.infer(ast::Let{false, ast::Var{"a"}, std::string("bool"), ast::Lit{1}}).ok());
  for (int i = 0; i < 2; ++i) {
    auto identity = ctx.infer(ast::Closure{{"x"}, ast::Var{"x"}});
    EXPECT_EQ(outcome(identity), "error: Closure type error: Cannot use boolean as integer: expected i64, found bool");
  }
  auto failing_body = ctx.infer(ast::Closure{{"x"}, ast::Var{"nope"}});
  EXPECT_EQ(outcome(failing_body), "error: Undefined variable: nope");
  EXPECT_EQ(constraints_text(ctx), "i64 = bool");
  EXPECT_EQ(solve_text(ctx), "Cannot use boolean as integer: expected i64, found bool");
}

// Closures nest and interleave with constraints outside them; each sees
// everything collected before it and nothing a sibling closure collected.
TEST(InferRules, NestedAndInterleavedClosures) {
  // |x| { let g = |y| y + x; x < 1.0 }
  ast::AstNode inner = ast::Closure{{"y"}, ast::BinaryOp{"+", ast::Var{"y"}, ast::Var{"x"}}};
  ast::AstNode outer = ast::Closure{
      {"x"}, ast::Block{{ast::Let{false, ast::Var{"g"}, std::nullopt, inner},
                         ast::ExprStmt{ast::BinaryOp{"<", ast::Var{"x"}, ast::FloatLit{"1.0"}}}}}};
  auto let = [](std::string name, ast::AstNode value) {
    return ast::AstNode(ast::Let{false, ast::Var{std::move(name)}, std::nullopt, std::move(value)});
  };
  struct Step {
    ast::AstNode stmt;
    std::string outcome;
  };
  const std::string kFails = "error: Closure type error: Cannot use boolean as integer: expected i64, found bool";
  const Step steps[] = {
      {let("f1", outer), "Tuple([])"},
      {let("n", ast::Lit{1}), "Tuple([])"},
      {let("f2", outer), "Tuple([])"},
      // A closure's own failing constraint does not outlive it.
      {let("bad", ast::Closure{{"z"}, ast::BinaryOp{"+", ast::Lit{1}, ast::Bool{true}}}), kFails},
      {let("f5", ast::Closure{{"z"}, ast::Var{"z"}}), "Tuple([])"},
      {ast::Assign{ast::Var{"n"}, ast::Bool{false}}, "Bool"},
      {let("f3", ast::Closure{{"z"}, ast::Var{"z"}}), kFails},
      {let("f4", outer), kFails},
  };
  InferContext ctx;
  for (const Step& step : steps) EXPECT_EQ(outcome(ctx.infer(step.stmt)), step.outcome) << ast::debug_text(step.stmt);
  for (const char* name : {"f1", "f2"}) {
    auto f = ctx.lookup(name);
    ASSERT_TRUE(f.has_value()) << name;
    EXPECT_EQ(f->display_name(), "(f64) -> bool") << name;
  }
  EXPECT_FALSE(ctx.lookup("g").has_value());
  EXPECT_FALSE(ctx.lookup("x").has_value());
  EXPECT_FALSE(ctx.lookup("f3").has_value());
  EXPECT_EQ(constraints_text(ctx), "i64 = bool");
  EXPECT_EQ(solve_text(ctx), "Cannot use boolean as integer: expected i64, found bool");
}

// ---- patterns ----------------------------------------------------------------------

TEST(InferPatterns, TuplesAndLiterals) {
  struct Case {
    std::string name;
    ast::AstNode pattern;
    Type expected;
    std::string outcome;  // "ok" or the failure
    std::string constraints;
  };
  ast::AstNode pair = ast::Tuple{{ast::Var{"a"}, ast::Var{"b"}}};
  const Case cases[] = {
      {"pair", pair, Type::tuple({i64(), bool_()}), "ok", ""},
      {"pair against three", pair, Type::tuple({i64(), bool_(), str()}),
       "Tuple pattern has 2 elements but type has 3", ""},
      {"nested against flat", ast::Tuple{{ast::Var{"a"}, ast::Tuple{{ast::Var{"b"}, ast::Var{"c"}}}}},
       Type::tuple({i64(), i64()}), "In tuple element 1: Tuple pattern used with non-tuple type: I64", ""},
      {"literal", ast::Lit{5}, str(), "ok", "str = i64"},
      {"boolean", ast::Bool{true}, i64(), "ok", "i64 = bool"},
      {"ignore", ast::Ignore{}, i64(), "ok", ""},
      {"annotated", ast::TypeAnnotatedPattern{ast::Var{"a"}, "i64"}, bool_(), "ok", "bool = i64"},
      {"annotated badly", ast::TypeAnnotatedPattern{ast::Var{"a"}, "[i64"}, bool_(),
       "Array/slice type missing closing ']'", ""},
  };
  for (const auto& c : cases) {
    InferContext ctx;
    auto got = ctx.check_pattern(c.pattern, c.expected);
    EXPECT_EQ(got ? "ok" : got.error(), c.outcome) << c.name;
    EXPECT_EQ(constraints_text(ctx), c.constraints) << c.name;
  }

  InferContext ctx;
  ctx.declare("a", str());
  ASSERT_TRUE(ctx.check_pattern(pair, Type::tuple({i64(), bool_()})).ok());
  EXPECT_EQ(ctx.lookup("a"), i64());
  EXPECT_EQ(ctx.lookup("b"), bool_());
  ASSERT_TRUE(ctx.check_pattern(ast::TypeAnnotatedPattern{ast::Var{"x"}, "i64"}, fresh()).ok());
  EXPECT_EQ(ctx.lookup("x"), i64());

  auto on_variable = ctx.check_pattern(pair, fresh());
  ASSERT_FALSE(on_variable.ok());
  EXPECT_EQ(on_variable.error().rfind("Tuple pattern used with non-tuple type: Variable(TypeVar(", 0), 0u)
      << on_variable.error();
}

TEST(InferPatterns, ConstructorPatterns) {
  InferContext ctx;
  Type x = fresh();
  ASSERT_TRUE(ctx.check_pattern(ast::StructPattern{"Some", {{"0", ast::Var{"v"}}}, false}, x).ok());
  ASSERT_EQ(ctx.constraints().size(), 1u);
  const auto& some = std::get<Constraint::Equal>(ctx.constraints()[0].v);
  EXPECT_EQ(some.first, x);
  const auto* named_some = some.second.as<Type::Named>();
  ASSERT_NE(named_some, nullptr);
  EXPECT_EQ(named_some->name, "Some");
  ASSERT_EQ(named_some->args.size(), 1u);
  EXPECT_TRUE(named_some->args[0].is(TypeTag::Variable));
  EXPECT_EQ(ctx.lookup("v"), named_some->args[0]);

  ASSERT_TRUE(ctx.check_pattern(ast::StructPattern{"Point", {{"x", ast::Var{"px"}}, {"y", ast::Var{"py"}}}, false}, x)
                  .ok());
  EXPECT_EQ(std::get<Constraint::Equal>(ctx.constraints()[1].v).second, named("Point"));
  auto px = ctx.lookup("px");
  auto py = ctx.lookup("py");
  ASSERT_TRUE(px && py);
  EXPECT_TRUE(px->is(TypeTag::Variable));
  EXPECT_NE(*px, *py);

  // Which field names count as positions.
  struct Case {
    std::string field;
    bool positional;
  };
  const Case cases[] = {{"+1", true},  {"0", true},   {"18446744073709551615", true}, {"-1", false},
                        {"1a", false}, {"", false}, {"18446744073709551616", false}, {"+", false}};
  for (const auto& c : cases) {
    InferContext local;
    ASSERT_TRUE(local.check_pattern(ast::StructPattern{"P", {{c.field, ast::Ignore{}}}, false}, unit()).ok());
    const auto& eq = std::get<Constraint::Equal>(local.constraints()[0].v);
    EXPECT_EQ(eq.second.as<Type::Named>()->args.size(), c.positional ? 1u : 0u) << "field: " << c.field;
  }
  InferContext none;
  ASSERT_TRUE(none.check_pattern(ast::StructPattern{"Point", {}, true}, unit()).ok());
  EXPECT_EQ(constraints_text(none), "() = Point");
}

TEST(InferPatterns, UnsupportedShapes) {
  const ast::AstNode patterns[] = {
      ast::RangePattern{ast::Lit{1}, ast::Lit{5}, true},
      ast::OrPattern{{ast::Var{"a"}, ast::Var{"b"}}},
      ast::BindPattern{"n", ast::Lit{1}},
      ast::StringLit{"s"},
  };
  for (const auto& p : patterns) {
    InferContext ctx;
    auto got = ctx.check_pattern(p, i64());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "Pattern type not supported yet: " + ast::debug_text(p));
  }
  // The failure of a let pattern is the statement's.
  InferContext ctx;
  auto let = ctx.infer(parse("let (a, b) = (1, 2);")[0]);
  EXPECT_EQ(outcome(let).rfind("error: Type inference not implemented for: Tuple(", 0), 0u) << outcome(let);
}

// ---- solving and generic calls ---------------------------------------------------

TEST(InferSolve, ReportsEveryFailureInOrder) {
  InferContext empty;
  EXPECT_EQ(solve_text(empty), "ok");
  EXPECT_TRUE(empty.substitution().bindings.empty());

  InferContext ctx;
  Type a = fresh();
  ctx.constrain_eq(a, i64());
  ctx.constrain_eq(a, bool_());
  ctx.constrain_eq(i64(), bool_());
  ctx.constrain_eq(i64(), str());
  ctx.constrain_eq(a, Type::array(a, ArraySize::literal(0)));
  auto solved = ctx.solve();
  ASSERT_FALSE(solved.ok());
  const auto& errors = solved.error();
  ASSERT_EQ(errors.size(), 4u);
  const auto* first = std::get_if<UnifyError::Mismatch>(&errors[0].v);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->expected, i64());
  EXPECT_EQ(first->found, bool_());
  EXPECT_EQ(errors[1].display_name(), "Cannot use boolean as integer: expected i64, found bool");
  EXPECT_EQ(errors[2].display_name(), "Cannot use string as integer: expected i64, found str");
  // a is i64 by now, so the array no longer holds a itself.
  EXPECT_NE(std::get_if<UnifyError::Mismatch>(&errors[3].v), nullptr);
  EXPECT_TRUE(ctx.constraints().empty());
  EXPECT_EQ(ctx.substitution().resolve(a), i64());
  EXPECT_EQ(solve_text(ctx), "ok");

  InferContext occurs;
  Type b = fresh();
  occurs.constrain_eq(b, Type::array(b, ArraySize::literal(0)));
  auto cyclic = occurs.solve();
  ASSERT_FALSE(cyclic.ok());
  ASSERT_EQ(cyclic.error().size(), 1u);
  EXPECT_NE(std::get_if<UnifyError::OccursCheck>(&cyclic.error()[0].v), nullptr);
}

TEST(InferSolve, GenericCalls) {
  InferContext ctx;
  ASSERT_TRUE(ctx.infer(parse("fn id<T>(x: T) -> T { x }")[0]).ok());
  ASSERT_TRUE(ctx.infer(parse("fn k<T>(x: T) -> i64 { 1 }")[0]).ok());
  ctx.add_function("later", Type{Type::AsyncFunction{{}, i64()}});
  size_t before = ctx.constraints().size();
  struct Case {
    ast::AstNode node;
    std::string outcome;
  };
  const Case cases[] = {
      {call("g", {}, {"i64"}), "error: Unknown generic function: g"},
      {call("Vec", {}, {"i64"}), "error: Vec is not a function"},
      {call("later", {}, {}), "AsyncFunction([], I64)"},
      {call("id", {ast::Lit{1}}, {"i64"}), "error: Wrong number of type arguments for function: expected 2, got 1"},
      {call("k", {ast::Lit{1}, ast::Var{"undefined"}}, {"i64"}), "error: Wrong number of arguments: expected 1, got 2"},
      {call("k", {ast::Lit{1}}, {"(i64"}), "error: Tuple type missing closing ')'"},
      {call("k", {ast::Lit{1}}, {"bool"}), "I64"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(ctx.infer(c.node)), c.outcome) << ast::debug_text(c.node);
  // Only the last call got as far as its argument.
  EXPECT_EQ(ctx.constraints().size(), before + 1);
  EXPECT_EQ(constraints_text(ctx).substr(constraints_text(ctx).rfind("; ") + 2), "i64 = bool");
}

// ---- items -------------------------------------------------------------------------

TEST(InferItemRules, Functions) {
  struct Case {
    std::string source;
    std::string entry;   // debug text of the entry under "f", or "none"
    std::string solved;  // outcome of solving afterwards
  };
  const Case cases[] = {
      {"fn f() -> i64 { 1 }", "Function([], I64)", "ok"},
      {"fn f() -> i64 { let y = 1; }", "Function([], I64)", "Type mismatch: expected (), found i64"},
      {"fn f(x: i64) -> bool { return x; }", "Function([I64], Bool)",
       "Cannot use boolean as integer: expected i64, found bool"},
      {"async fn f() -> i64 { 1 }", "AsyncFunction([], I64)", "ok"},
      {"fn f<T: Iterator>() -> i64 { 1 }", "none", "ok"},
      {"fn f<const N: usize>() {}", "none", "ok"},
      {"fn f() -> i64 { undefined }", "Function([], I64)", "ok"},
      {"fn f() { }", "Function([], Tuple([]))", "ok"},
  };
  for (const auto& c : cases) {
    InferContext ctx;
    auto items = parse(c.source);
    ASSERT_EQ(items.size(), 1u) << c.source;
    (void)ctx.infer(items[0]);
    auto it = ctx.functions.find("f");
    EXPECT_EQ(it == ctx.functions.end() ? "none" : it->second.debug_text(), c.entry) << c.source;
    EXPECT_FALSE(ctx.generic_context.parent.has_value()) << c.source;
    EXPECT_EQ(solve_text(ctx), c.solved) << c.source;
  }
  // A parameter type that cannot be read ends the rule before the entry.
  ast::FuncDef unreadable = parse("fn f(x: i64) -> i64 { 1 }")[0].as<ast::FuncDef>();
  unreadable.params[0].second = "(i64";
  InferContext ctx;
  EXPECT_EQ(outcome(ctx.infer(unreadable)), "error: Tuple type missing closing ')'");
  EXPECT_EQ(ctx.functions.count("f"), 0u);
  auto bound = ctx.infer(parse("fn f<T: Iterator>() -> i64 { 1 }")[0]);
  EXPECT_EQ(outcome(bound), "error: Unknown trait bound: Iterator");
  // A final return is inferred twice: once as a statement, once against R.
  ASSERT_TRUE(ctx.infer(parse("fn g(x: i64) -> i64 { return x + 1; }")[0]).ok());
  EXPECT_EQ(constraints_text(ctx), "i64 = i64; i64 = i64; i64 = i64");
  EXPECT_EQ(ctx.lookup("x"), i64());
}

TEST(InferItemRules, ComptimeFunctionsFileOneWarning) {
  auto count_ww3001 = [] {
    return kivo::diagnostics::TL_REPORTER.with([](kivo::diagnostics::DiagnosticReporter& r) {
      size_t n = 0;
      for (const auto& d : r.diagnostics) n += d.code == "WW3001";
      return n;
    });
  };
  size_t before = count_ww3001();
  InferContext ctx;
  ASSERT_TRUE(ctx.infer(parse("comptime fn f() -> i64 { 1 }")[0]).ok());
  EXPECT_EQ(ctx.functions.at("f"), func({}, i64()));
  EXPECT_EQ(count_ww3001(), before + 1);
  kivo::diagnostics::TL_REPORTER.with([](kivo::diagnostics::DiagnosticReporter& r) {
    const auto& d = r.diagnostics.back();
    EXPECT_EQ(d.message, "Comptime function 'f' - compile-time evaluation not fully implemented yet");
    EXPECT_EQ(d.severity, kivo::diagnostics::Severity::Warning);
    EXPECT_TRUE(d.suggestions.empty());
  });
}

TEST(InferItemRules, ImplBlocksEnumsStructsAliasesConstants) {
  InferContext ctx;
  ast::Nodes items = parse(
      "impl Point { fn new() -> Point { undefined } fn len(&self) -> i64 { 1 } fn scale(k: i64) -> Point { k } }"
      "enum Opt<T> { Some(T), None, Bad(i64) }"
      "struct S<A, B> { x: i64 }"
      "type Id = i64;"
      "const N: Id = 5;");
  ASSERT_EQ(items.size(), 5u);
  items[1].as<ast::EnumDef>().variants[2].second[0] = "(i64";
  for (const auto& item : items) EXPECT_TRUE(ctx.infer(item).ok()) << ast::debug_text(item);

  EXPECT_EQ(ctx.functions.at("Point::new"), named("Point"));
  EXPECT_EQ(ctx.functions.at("Point::scale"), func({i64()}, named("Point")));
  EXPECT_EQ(ctx.functions.count("Point::len"), 0u);

  const Type& opt = ctx.type_constructors.at("Opt");
  ASSERT_EQ(opt.as<Type::Named>()->args.size(), 1u);
  EXPECT_TRUE(opt.as<Type::Named>()->args[0].is(TypeTag::Variable));
  EXPECT_EQ(ctx.functions.at("Opt::None"), opt);
  const auto* some = ctx.functions.at("Opt::Some").as<Type::Function>();
  ASSERT_NE(some, nullptr);
  EXPECT_EQ(*some->result, opt);
  ASSERT_EQ(some->params.size(), 1u);
  EXPECT_TRUE(some->params[0].is(TypeTag::Variable));
  // An unreadable field type becomes a variable of its own.
  EXPECT_TRUE(ctx.functions.at("Opt::Bad").as<Type::Function>()->params[0].is(TypeTag::Variable));

  EXPECT_EQ(ctx.type_constructors.at("S").as<Type::Named>()->args.size(), 2u);
  EXPECT_EQ(ctx.lookup("N"), i64());
  EXPECT_EQ(constraints_text(ctx), "i64 = i64");
  EXPECT_FALSE(ctx.generic_context.parent.has_value());

  InferContext bad;
  ast::StructDef unreadable = parse("struct P { x: i64 }")[0].as<ast::StructDef>();
  unreadable.fields[0].second = "(i64";
  EXPECT_EQ(outcome(bad.infer(unreadable)), "error: Tuple type missing closing ')'");
  EXPECT_EQ(bad.type_constructors.count("P"), 1u);
  EXPECT_FALSE(bad.generic_context.parent.has_value());
  EXPECT_EQ(outcome(bad.infer(parse("enum E<T: Nope> { A }")[0])), "error: Unknown trait bound: Nope");
  EXPECT_EQ(bad.type_constructors.count("E"), 0u);
}

// ---- bad input ---------------------------------------------------------------------

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(InferBadInput, MalformedTypeTextsFailWithAMessage) {
  const std::string texts[] = {
      "(", "[", "fn(", "fn(i64", "Vector<>", "Vector<i64, 4, 5>", "string[identity:+]", "((((", "[[[[i64]]]",
      "&&&&(", "lt(", "lt()", "Vector<,>", "fn(->", "fn() ->", "[;]", "<", ">", "<>", "Map<(, >",
      repeat("(", 2000), repeat("[", 2000) + "i64" + repeat("]", 1999), repeat("&", 5000),
  };
  InferContext ctx;
  for (const auto& t : texts) {
    auto got = ctx.parse_type_string(t);
    if (got) continue;
    const std::string& m = got.error();
    bool known = m == "Tuple type missing closing ')'" || m == "Array/slice type missing closing ']'" ||
                 m == "Function type missing '->'" || m.rfind("Unknown capability: ", 0) == 0 ||
                 m.rfind("Vector type expects 2 arguments", 0) == 0 || m.rfind("Invalid vector size '", 0) == 0;
    EXPECT_TRUE(known) << "input: " << t.substr(0, 40) << " got: " << m;
  }
}

// The deepest nesting the parser accepts, found by trying from its limit down.
std::optional<ast::Nodes> deepest_accepted(const std::function<std::string(size_t)>& program) {
  for (size_t n = 1000; n > 900; --n) {
    auto items = kivo::frontend::parser::top_level::parse_kivo(program(n));
    if (items.ok() && items.rest().empty()) return std::move(items).value();
  }
  return std::nullopt;
}

TEST(InferBadInput, DeepestParsedInputInfers) {
  auto in_main = [](std::string body) { return "fn main() -> i64 { " + body + " }"; };
  struct Case {
    std::function<std::string(size_t)> shape;
    std::string outcome;  // "ok", or the start of the item's failure
  };
  const Case cases[] = {
      {[&](size_t n) { return in_main(repeat("(", n) + "1" + repeat(")", n)); }, "ok"},
      {[&](size_t n) { return in_main(repeat("{ ", n) + "1" + repeat(" }", n)); }, "ok"},
      {[&](size_t n) { return in_main("let x = " + repeat("[", n) + "1" + repeat("]", n) + "; 1"); }, "ok"},
      {[&](size_t n) { return in_main("let f = " + repeat("|x| ", n) + "x; 1"); }, "ok"},
      {[&](size_t n) { return in_main(repeat("if c { ", n) + "1" + repeat(" }", n)); }, "ok"},
      {[&](size_t n) { return in_main("let v: " + repeat("Vec<", n) + "i64" + repeat(">", n) + " = 1; 1"); }, "ok"},
      {[&](size_t) { return in_main("1" + repeat(" + 1", 99999)); }, "ok"},
      // Failures quote the whole failing node, however deep.
      {[&](size_t) { return in_main("let (a, b) = (1" + repeat(" + 1", 99999) + ", 2); 1"); },
       "Type inference not implemented for: Tuple([BinaryOp { op: \"+\", left: BinaryOp"},
      {[&](size_t n) { return in_main("let (a, b) = (" + repeat("[", n) + "1" + repeat("]", n) + ", 2); 1"); },
       "Type inference not implemented for: Tuple([ArrayLit([ArrayLit(["},
      {[&](size_t n) { return in_main("let n @ " + repeat("(a, ", n) + "b" + repeat(")", n) + " = 1; 1"); },
       "Pattern type not supported yet: BindPattern { name: \"n\", pattern: Tuple([Var"},
  };
  for (const auto& c : cases) {
    std::string result;
    // Parsing and dropping such trees needs a big stack; inference must get
    // by on an ordinary thread's (the main thread's 8 MiB). The type model's
    // own walks recurse once per level of a type, which nests no deeper than
    // the syntax; the syntax walks, 100 times deeper, must move on.
    kivo::support::run_on_fresh_stack(
        [&] {
          auto items = deepest_accepted(c.shape);
          if (!items) {
            result = "parse failed";
            return;
          }
          kivo::support::run_on_fresh_stack(
              [&] {
                InferContext ctx;
                ctx.declare("c", bool_());
                for (const auto& item : *items) {
                  auto t = ctx.infer(item);
                  result = t ? "ok" : t.error();
                }
                (void)ctx.solve();
              },
              size_t{8} << 20);
        },
        size_t{1} << 30);
    EXPECT_EQ(result.substr(0, c.outcome.size()), c.outcome) << c.shape(3).substr(0, 60);
  }
}

}  // namespace
