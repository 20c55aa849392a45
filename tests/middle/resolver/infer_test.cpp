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

// Gives a different variable at each call, so a test that needs the same unknown twice has to keep
// the result.
Type fresh() { return Type::variable(TypeVar::fresh()); }
Type usize_() { return prim(TypeTag::Usize); }
Type unit() { return Type::unit(); }
Type func(std::vector<Type> params, Type result) { return Type::function(std::move(params), std::move(result)); }

// "first = second; ..." in display names.
std::string constraints_text(const InferContext& ctx) {
  // Lists the constraints in the order they were collected. In an equality the expected type
  // stands first, and the tables below rely on that: "bool = i64" says that a bool was expected
  // and an i64 found.
  std::string out;
  for (const Constraint& c : ctx.constraints()) {
    if (!out.empty()) out += "; ";
    if (const auto* eq = std::get_if<Constraint::Equal>(&c.v)) {
      out += eq->first.display_name() + " = " + eq->second.display_name();
    } else {
      // std::get throws if the constraint is neither an equality nor a bound, so a new kind would
      // stop the test here instead of being printed wrongly.
      const auto& b = std::get<Constraint::Bound>(c.v);
      out += b.type.display_name() + ": " + b.bound.display_name();
    }
  }
  return out;
}

// Solving empties the list of constraints, so a test that also wants constraints_text has to read
// it first. Failures are joined by " | " in the order the solver gives them.
std::string solve_text(InferContext& ctx) {
  auto solved = ctx.solve();
  if (solved) return "ok";
  std::string out;
  for (const UnifyError& e : solved.error()) out += (out.empty() ? "" : " | ") + e.display_name();
  return out;
}

std::string outcome(const kivo::support::Result<Type>& r) { return r ? r->debug_text() : "error: " + r.error(); }

// Variable numbers differ per run: "TypeVar(12)" reads "TypeVar(_)" and a
// displayed "T12" reads "T".
std::string vars_hidden(std::string text) {
  // The opening "TypeVar(" is 8 characters long, so at + 8 is the first digit. For "TypeVar(12)"
  // at position 0, end is 10 and the 2 characters from 8 on become "_".
  for (size_t at = text.find("TypeVar("); at != std::string::npos; at = text.find("TypeVar(", at + 1)) {
    size_t end = text.find(')', at);
    text.replace(at + 8, end - at - 8, "_");
  }
  // Erases the digits after each capital T, wherever it stands; words such as Tuple have none
  // there and stay whole. Two different variables read the same afterwards, so text that went
  // through here cannot show that two variables are equal. A program's own type named T1 would
  // lose its digit as well.
  for (size_t at = text.find('T'); at != std::string::npos; at = text.find('T', at + 1)) {
    size_t end = at + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    text.erase(at + 1, end - at - 1);
  }
  return text;
}

// Many callers take element 0 of the result at once, so a source given here has to parse whole and
// hold at least one item; on a failure the list is empty.
ast::Nodes parse(std::string_view source) {
  auto r = kivo::frontend::parser::top_level::parse_kivo(source);
  EXPECT_TRUE(r.ok() && r.rest().empty()) << source;
  return r.ok() ? std::move(r).value() : ast::Nodes{};
}

// Builds a call without a receiver. A non-empty type_args makes it a call with explicit type
// arguments, which follows a rule of its own in the generic calls test.
ast::AstNode call(std::string name, ast::Nodes args, ast::Strings type_args = {}) {
  return ast::Call{std::nullopt, std::move(name), std::move(args), std::move(type_args), false};
}

ast::AstNode method_call(ast::AstNode receiver, std::string name, ast::Nodes args) {
  return ast::Call{ast::NodeBox(std::move(receiver)), std::move(name), std::move(args), {}, false};
}

// ---- the context -----------------------------------------------------------------

TEST(InferContext, BuiltinGenericsShareTheirVariable) {
  // Two contexts are needed to show both halves of the rule: Vec, Option and Result share a
  // variable within one context, while a second context has variables of its own.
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
    // Since the entries share a variable, using one as it stands would tie the element of a vector
    // to the content of an option. A use therefore has to go through a copy with fresh variables,
    // as later tests check.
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
  // Bounds are separated at '+', except inside the angle brackets of Identity, and spaces around
  // them are dropped. Trait names must match in case, so clone is refused, while capability names
  // need not: OWNED gives Owned. Text after a second colon is ignored, so "T: Clone: Debug" keeps
  // Clone alone. An empty bound is an error that names the empty text, and a repeated bound is
  // kept twice.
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
      // The first bound follows a space and the others a comma, so a parameter without bounds
      // reads "T:" and one with two reads "T: Clone, Ord".
      for (size_t i = 0; i < p.bounds.size(); ++i) text += (i ? ", " : " ") + p.bounds[i].display_name();
      EXPECT_TRUE(p.kind.is_star());
    }
    EXPECT_EQ(text, c.expected) << "input: " << c.text;
  }
  // C is the first parameter that fails, and its error is the whole answer: neither the readable A
  // and B nor the unknown bound of D shows up in it.
  auto two = InferContext::parse_generic_params({"A", "B: Copy", "C: Nope", "D: Also"});
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error(), "Unknown trait bound: Nope");
}

TEST(InferContext, GenericScopesNest) {
  InferContext ctx;
  // Leaving a scope when none was entered has to change nothing, so an unmatched exit leaves the
  // outermost context in place.
  ctx.exit_generic_scope();
  EXPECT_TRUE(ctx.generic_context.type_params.empty());
  EXPECT_FALSE(ctx.generic_context.parent.has_value());

  ctx.enter_generic_scope({TypeParam{"T", {}, {}}});
  ctx.enter_generic_scope({TypeParam{"U", {}, {}}});
  // T belongs to the outer scope and is found through the parent of the inner one. After one exit
  // U is gone and T remains; after the second the context is back to its starting state.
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
  // The later declaration of x replaces the earlier one. Functions are kept apart from variables,
  // so lookup does not see f.
  EXPECT_EQ(ctx.lookup("x"), i64());
  EXPECT_FALSE(ctx.lookup("f").has_value());

  // Gives the context one constraint that holds and one that cannot, since str does not implement
  // Ord. final_type has to leave both pending: the counts are compared after it ran, and the last
  // line of the test still gets the Ord failure.
  ctx.constrain_eq(i64(), i64());
  ctx.constrain(Constraint{Constraint::Bound{str(), TraitBound(TraitBound::Tag::Ord)}});
  size_t constraints = ctx.constraints().size();
  size_t variables = ctx.variables.size();
  size_t functions = ctx.functions.size();
  // The item declares g and its parameter, and adds a constraint: all in a copy.
  auto item = parse("fn g(p: i64) -> i64 { p + x }");
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(ctx.final_type(item[0]), unit());
  // A name nothing binds is lowering's to refuse: here it is only unknown.
  EXPECT_TRUE(ctx.final_type(ast::Var{"missing"})->is(TypeTag::Variable));
  EXPECT_EQ(ctx.constraints().size(), constraints);
  EXPECT_EQ(ctx.variables.size(), variables);
  EXPECT_EQ(ctx.functions.size(), functions);
  EXPECT_EQ(ctx.functions.count("g"), 0u);

  EXPECT_EQ(solve_text(ctx), "Missing trait bound: str doesn't implement Ord");
}

TEST(InferContext, TypeCheck) {
  EXPECT_TRUE(type_check({}).ok());
  EXPECT_TRUE(type_check(parse("fn f() -> i64 { q }")).ok());
  // A node that no rule covers fails during inference, before anything is solved, and has its own
  // prefix. Mismatches come out of solving and are listed under "Type errors:", one on each line.
  auto unsupported = type_check({ast::Spawn{"worker", {}}});
  ASSERT_FALSE(unsupported.ok());
  EXPECT_EQ(unsupported.error(), "Type inference error: Type inference not implemented for: Spawn { func: \"worker\", args: [] }");
  // One mismatch in each of two functions shows that the check goes on after the first: both are
  // reported, in source order.
  auto mismatches = type_check(parse("fn f() -> i64 { true } fn g() -> bool { 1.5 }"));
  ASSERT_FALSE(mismatches.ok());
  // The declared result is the expected type.
  EXPECT_EQ(mismatches.error(),
            "Type errors:\nCannot use boolean as integer: expected i64, found bool\n"
            "Type mismatch: expected bool, found f64");
}

// ---- type strings ----------------------------------------------------------------

TEST(InferTypeStrings, ReadsEveryRuleAndFailsOnMalformedText) {
  kivo::middle::types::identity::IdentityType read_write;
  read_write.capabilities = {L::Read, L::Write};
  InferContext ctx;
  // Declares the alias first, so that the text Id reads as i64 in the table below. T is declared
  // nowhere in this context and stays a plain named type.
  ASSERT_TRUE(ctx.infer(parse("type Id = i64;")[0]).ok());
  struct Case {
    std::string text;
    std::string expected;  // debug text, or "error: " and the message
  };
  // Brackets decide how a text is divided. A comma inside parentheses or square brackets separates
  // nothing, so "Vector<[i64, 4>", whose bracket stays open, counts as one argument. An array
  // length that is no number, or too large to be one, is kept as a constant parameter under its
  // own text: N, or the twenty nines. A Vector size has no such way out and fails as invalid.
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
      {"Vector<[i64, 4>", "error: Vector type expects 2 arguments (element type and size), got 1"},
      {"string[identity:READ+write]", Type::identity(read_write).debug_text()},
      {"string[identity:]", "error: Unknown capability: "},
      {"string[identity:read+Fly]", "error: Unknown capability: Fly"},
      {"dyn  Display ", Type{Type::TraitObject{"Display"}}.debug_text()},
      {"<i64>", named("", {i64()}).debug_text()},
      {"i64<T>", named("i64", {named("T")}).debug_text()},
      {"Map<Vec<i64>, str>", named("Map", {Type::dynamic_array(i64()), str()}).debug_text()},
      {"impl Fn(i64) -> i64", "Variable(_)"},
      {"*const i64", Type::ptr(i64(), M::Immutable).debug_text()},
      {"*mut [u8; 2]", Type::ptr(array(u8(), 2), M::Mutable).debug_text()},
      {"lt(Ref, (i64)", "error: Tuple type missing closing ')'"},
      {"lt(Ref, i64, (bool", named("lt(Ref, i64, (bool").debug_text()},
      {"lt(Ref, i64, bool)", named("Ref", {i64(), bool_()}).debug_text()},
      {"&mut &str", ref(ref(str()), M::Mutable).debug_text()},
      {"&'a i64", ref(i64()).debug_text()},
      {"&'a mut str", ref(str(), M::Mutable).debug_text()},
      {"i8", Type::from_tag(TypeTag::I8).debug_text()},
      {"isize", i64().debug_text()},
      {"_", "Variable(_)"},
      {"(BTreeMap<String, Vec<i64>>, u8)", Type::tuple({named("BTreeMap", {str(), Type::dynamic_array(i64())}), u8()}).debug_text()},
      {"usize", usize_().debug_text()},
      {" \u3000String ", str().debug_text()},
      {"", named("").debug_text()},
      {"Id", i64().debug_text()},
      {"T", named("T").debug_text()},
  };
  for (const auto& c : cases) {
    std::string got = outcome(ctx.parse_type_string(c.text));
    // Texts such as "_" and "impl Fn(i64) -> i64" give a new variable at each reading, so its
    // number is hidden. This covers a result that is itself a variable; one nested inside another
    // type would still show its number.
    if (got.starts_with("Variable(")) got = "Variable(_)";
    EXPECT_EQ(got, c.expected) << "input: " << c.text;
  }
}

TEST(InferTypeStrings, ParameterLettersAndConstructors) {
  InferContext ctx;
  // The empty inner scope makes the reading of T go through the parent. Both readings give a
  // variable, but not the same one, so two uses of T in type texts are not tied to each other by
  // reading alone.
  ctx.enter_generic_scope({TypeParam{"T", {}, {}}});
  ctx.enter_generic_scope({});
  auto first = ctx.parse_type_string("T");
  auto second = ctx.parse_type_string("T");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(first->is(TypeTag::Variable));
  EXPECT_TRUE(second->is(TypeTag::Variable));
  EXPECT_NE(*first, *second);
  // A single capital letter has no meaning of its own: U is not declared in either scope, so it is
  // read as a named type, just as T is once both scopes are closed.
  EXPECT_EQ(ctx.parse_type_string("U").value(), named("U"));
  EXPECT_EQ(ctx.parse_type_string("Item").value(), named("Item"));
  // Registered constructors are copied with fresh variables at every use.
  Type vec = ctx.parse_type_string("Vec").value();
  ASSERT_TRUE(vec.as<Type::Named>() && vec.as<Type::Named>()->args.size() == 1);
  EXPECT_TRUE(vec.as<Type::Named>()->args[0].is(TypeTag::Variable));
  EXPECT_NE(vec, ctx.type_constructors.at("Vec"));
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
  // infer gives a type even where the operands disagree: 1 + 2.0 is I64, the type of the left
  // side, and records "i64 = f64", so the error appears on solving. Logical operators take
  // integers and bools without a constraint, and anything else in the table adds "bool = ...". The
  // type of "!" follows its operand: I64 for an integer, Bool otherwise. A type text that cannot
  // be read fails at once.
  const Case cases[] = {
      {"mixed arithmetic", ast::BinaryOp{"+", ast::Lit{1}, ast::FloatLit{"2.0"}}, "I64", "i64 = f64",
       "Cannot mix integer and floating-point: expected i64, found f64"},
      {"comparison", ast::BinaryOp{"<", ast::Lit{1}, ast::Lit{2}}, "Bool", "i64 = i64", "ok"},
      {"logical and of an integer and a bool", ast::BinaryOp{"&&", ast::Var{"i"}, ast::Var{"b"}}, "Bool", "", "ok"},
      {"logical or of a string", ast::BinaryOp{"||", ast::Var{"b"}, ast::StringLit{"s"}}, "Bool", "bool = str",
       "Type mismatch: expected bool, found str"},
      {"range operator", ast::BinaryOp{"..", ast::Lit{1}, ast::Lit{2}}, "Range", "i64 = i64", "ok"},
      {"unknown operator", ast::BinaryOp{"**", ast::Lit{1}, ast::Lit{2}}, "error: Unknown operator: **", "i64 = i64",
       "ok"},
      {"shift by another integer type", ast::BinaryOp{"<<", ast::Var{"i"}, ast::Cast{ast::Lit{1}, "u8"}}, "I64", "",
       "ok"},
      {"negation", ast::UnaryOp{"-", ast::Var{"b"}}, "Bool", "", "ok"},
      {"not of a bool", ast::UnaryOp{"!", ast::Var{"b"}}, "Bool", "bool = bool", "ok"},
      {"not of an integer flips its bits", ast::UnaryOp{"!", ast::Var{"i"}}, "I64", "", "ok"},
      {"not of a string", ast::UnaryOp{"!", ast::StringLit{"s"}}, "Bool", "bool = str",
       "Type mismatch: expected bool, found str"},
      {"borrow", ast::UnaryOp{"&", ast::Var{"i"}}, "Ref(I64, Static, Immutable)", "", "ok"},
      {"dereference", ast::UnaryOp{"*", ast::UnaryOp{"&mut", ast::Var{"b"}}}, "Bool", "", "ok"},
      {"array", ast::ArrayLit{{ast::Lit{1}, ast::Lit{2}, ast::Lit{3}}}, "Array(I64, Literal(3))",
       "i64 = i64; i64 = i64", "ok"},
      {"repeat", ast::ArrayRepeat{ast::Lit{0}, ast::Lit{8}}, "Array(I64, Literal(8))", "i64 = i64", "ok"},
      {"repeat by name", ast::ArrayRepeat{ast::Lit{0}, ast::Var{"i"}}, "Array(I64, Literal(0))", "i64 = i64", "ok"},
      {"cast", ast::Cast{ast::Var{"b"}, "u8"}, "U8", "", "ok"},
      {"cast to a bad type", ast::Cast{ast::Var{"b"}, "(u8"}, "error: Tuple type missing closing ')'", "", "ok"},
      {"dynamic array", ast::DynamicArrayLit{"[u8", {ast::Lit{1}}},
       "error: Failed to parse type '[u8': Array/slice type missing closing ']'", "", "ok"},
      {"dynamic array elements", ast::DynamicArrayLit{"bool", {ast::Lit{1}}}, "DynamicArray(Bool)", "bool = i64",
       "Cannot use boolean as integer: expected bool, found i64"},
      {"await of a future", ast::Await{ast::Var{"fut"}}, "I64", "", "ok"},
      {"struct literal of no declared struct", ast::StructLit{"Point", {{"x", ast::Lit{1}}}}, "Variable(TypeVar(_))",
       "", "ok"},
      {"assign to a field", ast::Assign{ast::FieldAccess{ast::Var{"a"}, "b"}, ast::Lit{1}}, "Tuple([])", "T = i64",
       "ok"},
      {"assign to a bound name", ast::Assign{ast::Var{"b"}, ast::Lit{1}}, "Tuple([])", "bool = i64",
       "Cannot use boolean as integer: expected bool, found i64"},
      {"compound assignment", ast::AssignOp{"+", ast::Var{"i"}, ast::StringLit{"s"}}, "Tuple([])", "i64 = str",
       "Cannot use string as integer: expected i64, found str"},
      {"if on a method call", ast::If{method_call(ast::Var{"i"}, "f", {}), {}, {}}, "Tuple([])", "bool = T", "ok"},
      {"if on a float", ast::If{ast::FloatLit{"1.0"}, {}, {}}, "Tuple([])", "bool = f64",
       "Type mismatch: expected bool, found f64"},
      {"if without else", ast::If{ast::Var{"b"}, {ast::ExprStmt{ast::Lit{1}}}, {}}, "Tuple([])", "", "ok"},
      {"if with else", ast::If{ast::Lit{1}, {ast::ExprStmt{ast::Lit{1}}}, {ast::ExprStmt{ast::Var{"b"}}}}, "I64",
       "i64 = bool", "Cannot use boolean as integer: expected i64, found bool"},
      {"tuple expression", ast::Tuple{{ast::Lit{1}, ast::Var{"b"}}}, "Tuple([I64, Bool])", "", "ok"},
      {"a name nothing binds is unknown", ast::Var{"nope"}, "Variable(TypeVar(_))", "", "ok"},
  };
  for (const auto& c : cases) {
    // Each case has its own context with the same three names, so neither a constraint nor a
    // binding from one case can reach the next.
    InferContext ctx;
    ctx.declare("i", i64());
    ctx.declare("b", bool_());
    ctx.declare("fut", named("Future", {i64()}));
    EXPECT_EQ(vars_hidden(outcome(ctx.infer(c.node))), c.type) << c.name;
    // The order of these checks matters: inference collects the constraints, the text is read
    // while they are still there, and solving then takes them away.
    EXPECT_EQ(vars_hidden(constraints_text(ctx)), c.constraints) << c.name;
    EXPECT_EQ(solve_text(ctx), c.solved) << c.name;
  }
}

TEST(InferRules, FreshVariablesWhereNothingIsKnown) {
  InferContext ctx;
  ctx.declare("x", i64());
  // Methods of types the program does not declare and fields of no declared
  // struct are unknown; the arguments are still inferred.
  for (const ast::AstNode& node : {method_call(ast::Var{"x"}, "len", {ast::Lit{1}}),
                                   ast::AstNode(ast::FieldAccess{ast::Var{"x"}, "field"}),
                                   ast::AstNode(ast::Await{ast::Var{"x"}})}) {
    // All three nodes are inferred in the same context, and the check for empty constraint text
    // further down shows that none of them related its unknown to anything. The 1 passed to len is
    // thus inferred without being compared with a parameter.
    auto t = ctx.infer(node);
    ASSERT_TRUE(t.ok()) << t.error();
    EXPECT_TRUE(t->is(TypeTag::Variable)) << ast::debug_text(node);
  }
  // An array without elements has nothing to take its element type from, so the element is a
  // variable while the length is known to be 0.
  auto empty = ctx.infer(ast::ArrayLit{});
  ASSERT_TRUE(empty.ok());
  const auto* empty_array = empty->as<Type::Array>();
  ASSERT_NE(empty_array, nullptr);
  EXPECT_TRUE(empty_array->element->is(TypeTag::Variable));
  EXPECT_EQ(empty_array->size, ArraySize::literal(0));
  EXPECT_EQ(constraints_text(ctx), "");

  // A subscript pairs the base with an array of any length.
  ctx.declare("a", array(i64(), 3));
  // The base is known as [i64; 3], but the element is recorded through a constraint. Its type has
  // to be looked up in the substitution after solving: the array's element is i64, so element
  // resolves to i64.
  auto element = ctx.infer(ast::Subscript{ast::Var{"a"}, ast::Lit{1}});
  ASSERT_TRUE(element.ok());
  EXPECT_EQ(solve_text(ctx), "ok");
  EXPECT_EQ(ctx.substitution().resolve(*element), i64());
}

TEST(InferRules, Calls) {
  InferContext ctx;
  // The four entries cover the ways a name is found. The path m::f matches the qualified entry,
  // other::g has none and falls back to the bare g, and a::b::h matches neither and gives an
  // unknown.
  ctx.add_function("two", func({i64(), bool_()}, str()));
  ctx.add_function("later", Type{Type::AsyncFunction{{i64()}, i64()}});
  ctx.add_function("m::f", func({}, char_()));
  ctx.add_function("g", func({}, bool_()));
  struct Case {
    ast::AstNode node;
    std::string type;
  };
  // The call of two with one argument fails on the count and leaves no constraint behind. With two
  // arguments it gives Str even though 2 is no bool; that shows up as "bool = i64" in the text
  // checked after the loop. The call of later adds nothing to that text.
  const Case cases[] = {
      {call("two", {ast::Lit{1}}), "error: Wrong number of arguments: expected 2, got 1"},
      {call("two", {ast::Lit{1}, ast::Lit{2}}), "Str"},
      // A name nothing declares is lowering's to refuse; here it is unknown.
      {call("nowhere", {ast::Lit{1}}), "Variable(TypeVar(_))"},
      // An asynchronous function's call is a future of its result.
      {call("later", {ast::Lit{1}}), "Named(\"Future\", [I64])"},
      {ast::PathCall{{"m"}, "f", {}, {}}, "Char"},
      {ast::PathCall{{"other"}, "g", {}, {}}, "Bool"},
      {ast::PathCall{{"a", "b"}, "h", {}, {}}, "Variable(TypeVar(_))"},
  };
  for (const auto& c : cases) EXPECT_EQ(vars_hidden(outcome(ctx.infer(c.node))), c.type) << ast::debug_text(c.node);
  // The arguments of the one complete call, the parameter as the expected type.
  EXPECT_EQ(constraints_text(ctx), "i64 = i64; bool = i64");

  // A generic entry is instantiated afresh at each call.
  auto vec = ctx.infer(call("Vec", {ast::Lit{1}}));
  ASSERT_TRUE(vec.ok());
  ASSERT_NE(vec->as<Type::Named>(), nullptr);
  EXPECT_EQ(vec->as<Type::Named>()->name, "Vec");
  EXPECT_NE(*vec, ctx.functions.at("Vec"));
}

TEST(InferRules, StatementsBindIntoBlockScopes) {
  InferContext ctx;
  // x = 5 declares x at the top; a block's own bindings end with the block,
  // and a shadowed name gets its outer binding back.
  ASSERT_EQ(outcome(ctx.infer(ast::Assign{ast::Var{"x"}, ast::Lit{5}})), "Tuple([])");
  EXPECT_EQ(ctx.lookup("x"), i64());
  auto block = ctx.infer(ast::Block{{ast::Let{false, ast::Var{"inner"}, std::nullopt, ast::Bool{true}},
                                     ast::Let{false, ast::Var{"x"}, std::nullopt, ast::StringLit{"s"}},
                                     ast::ExprStmt{ast::Var{"x"}}}});
  // The block's value is that of its last statement, so Str proves that the inner x, a string, was
  // in force there. Outside, x is i64 again.
  EXPECT_EQ(outcome(block), "Str");
  EXPECT_FALSE(ctx.lookup("inner").has_value());
  EXPECT_EQ(ctx.lookup("x"), i64());
  EXPECT_EQ(outcome(ctx.infer(ast::Block{})), "Tuple([])");

  // for binds the element of an array, a range's integers, and the
  // element through a reference; the binding ends with the loop.
  ctx.declare("arr", array(bool_(), 2));
  ctx.declare("r", ref(Type::slice(str())));
  struct Case {
    ast::AstNode iterated;
    Type item;
  };
  const Case cases[] = {
      {ast::Var{"arr"}, bool_()},
      {ast::Range{ast::Lit{0}, ast::Lit{3}, false}, i64()},
      {ast::Var{"r"}, str()},
      {ast::DynamicArrayLit{"u8", {}}, u8()},
  };
  for (const Case& c : cases) {
    // Works on a copy, so the constraints and bindings of one loop do not reach the next case or
    // the checks that follow on ctx.
    InferContext local = ctx;
    // The loop variable is gone once the loop ends, so its type is carried out through seen: an
    // unknown declared outside and assigned from k in the body. For arr, solving binds seen to
    // bool.
    Type seen = fresh();
    local.declare("seen", seen);
    ast::Nodes body = {ast::Assign{ast::Var{"seen"}, ast::Var{"k"}}};
    EXPECT_EQ(outcome(local.infer(ast::For{ast::Var{"k"}, c.iterated, body})), "Tuple([])");
    EXPECT_FALSE(local.lookup("k").has_value());
    EXPECT_EQ(solve_text(local), "ok");
    EXPECT_EQ(local.substitution().resolve(seen), c.item) << ast::debug_text(c.iterated);
  }
  // The annotation decides the binding: t is (i64, bool) although its value x is an i64. The let
  // itself succeeds, and the disagreement comes out when the context is solved.
  EXPECT_EQ(outcome(ctx.infer(ast::Let{false, ast::Var{"t"}, std::string("(i64, bool)"), ast::Var{"x"}})),
            "Tuple([])");
  EXPECT_EQ(ctx.lookup("t"), Type::tuple({i64(), bool_()}));
  EXPECT_EQ(solve_text(ctx), "Type mismatch: expected (i64, bool), found i64");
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
  // An if without else is the unit type whatever its branch gives, so the 1 is compared with
  // nothing. A match compares its first arm with the later ones: the pattern true adds "bool =
  // bool" and the arms 1 and c add "i64 = bool". A return has an unknown type that fits any other,
  // hence "T = i64" beside the branch that gives 2.
  const Case cases[] = {
      {"if without else", ast::If{ast::Var{"c"}, {ast::ExprStmt{ast::Lit{1}}}, {}}, "Tuple([])", ""},
      {"if let without else gives the unit type",
       ast::IfLet{ast::StructPattern{"Some", {{"0", ast::Var{"v"}}}, false}, ast::Var{"opt"},
                  {ast::ExprStmt{ast::Lit{1}}}, {}},
       "Tuple([])", "Option<i64> = Option<T>"},
      {"match", ast::Match{ast::Var{"c"}, {ast::MatchArm{ast::Bool{true}, std::nullopt, ast::Lit{1}},
                                          ast::MatchArm{ast::Ignore{}, ast::NodeBox(ast::Var{"c"}), ast::Var{"c"}}}},
       "I64", "bool = bool; i64 = bool"},
      {"match without arms", ast::Match{ast::Var{"c"}, {}}, "Tuple([])", ""},
      {"a branch ending in return fits the other",
       ast::If{ast::Var{"c"}, {ast::ExprStmt{ast::Return{ast::Lit{1}}}}, {ast::ExprStmt{ast::Lit{2}}}},
       "Variable(TypeVar(_))", "T = i64"},
      {"while on an integer", ast::While{ast::Lit{1}, {ast::Break{ast::NodeBox(ast::Lit{2})}}}, "Tuple([])", ""},
      {"while on a string", ast::While{ast::StringLit{"s"}, {}}, "Tuple([])", "bool = str"},
      {"loop left by return only", ast::Loop{{ast::Continue{}, ast::Return{ast::Var{"c"}}}},
       "Variable(TypeVar(_))", ""},
      {"loop left by a break with a value", ast::Loop{{ast::Break{ast::NodeBox(ast::Lit{2})}}},
       "Variable(TypeVar(_))", "T = i64"},
      {"return of a name nothing binds", ast::Return{ast::Var{"nope"}}, "Variable(TypeVar(_))", ""},
      {"use", ast::Use{{"std", "io"}}, "Tuple([])", ""},
  };
  for (const auto& c : cases) {
    // The copy keeps c and opt declared for each case while the constraint list starts empty, so
    // the text read below belongs to one node alone.
    InferContext local = ctx;
    std::string type = vars_hidden(outcome(local.infer(c.node)));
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
  // The parameter starts out unknown, and x + 1 makes it an i64. The closure solves its own
  // constraints before it returns, which is why the result reads as a function from i64 to i64
  // without a call to solve here.
  auto add_one = ctx.infer(ast::Closure{{"x"}, ast::BinaryOp{"+", ast::Var{"x"}, ast::Lit{1}}});
  EXPECT_EQ(outcome(add_one), func({i64()}, i64()).debug_text());
  // The closure's own work stays in its copy of the context.
  EXPECT_FALSE(ctx.lookup("x").has_value());
  EXPECT_EQ(constraints_text(ctx), "");

  // Two parameters made equal through a chain of bindings stay equal.
  auto same = ctx.infer(ast::Closure{{"p", "q"}, ast::BinaryOp{"+", ast::Var{"p"}, ast::Var{"q"}}});
  ASSERT_TRUE(same.ok()) << same.error();
  // Nothing says what p and q are, so the closure stays a function over unknowns. The addition
  // makes them equal, and the types are compared directly because their printed numbers would
  // prove nothing.
  const auto& fn = *same->as<Type::Function>();
  EXPECT_EQ(fn.params[0], fn.params[1]);
  EXPECT_EQ(fn.params[1], *fn.result);

  // An earlier unsatisfiable constraint fails every later closure.
  ASSERT_TRUE(ctx.infer(ast::Let{false, ast::Var{"a"}, std::string("bool"), ast::Lit{1}}).ok());
  // Runs twice to show that the failing closure neither uses up the pending constraint nor adds a
  // second copy of it: the message is the same both times.
  for (int i = 0; i < 2; ++i) {
    auto identity = ctx.infer(ast::Closure{{"x"}, ast::Var{"x"}});
    EXPECT_EQ(outcome(identity), "error: Closure type error: Cannot use boolean as integer: expected bool, found i64");
  }
  auto failing_body = ctx.infer(ast::Closure{{"x"}, ast::Spawn{"worker", {}}});
  // rfind with position 0 tests for a prefix. The body fails while it is being inferred, before
  // the closure is solved, so the message lacks the "Closure type error:" in front even though the
  // bad constraint is still pending.
  EXPECT_EQ(outcome(failing_body).rfind("error: Type inference not implemented for: Spawn", 0), 0u);
  EXPECT_EQ(constraints_text(ctx), "bool = i64");
  EXPECT_EQ(solve_text(ctx), "Cannot use boolean as integer: expected bool, found i64");

  // A closure's body statement gives its value, and its `return` leaves it.
  InferContext fresh_ctx;
  // Needs a context of its own, because the bad constraint left in ctx would fail this closure
  // too. The early return gives 1 and the last statement 2, and both have to agree on the
  // closure's result, i64.
  auto early = fresh_ctx.infer(ast::Closure{
      {"x"}, ast::ExprStmt{ast::Block{{ast::If{ast::Var{"x"}, {ast::ExprStmt{ast::Return{ast::Lit{1}}}}, {}},
                                       ast::ExprStmt{ast::Lit{2}}}}}});
  ASSERT_TRUE(early.ok()) << early.error();
  EXPECT_EQ(*early->as<Type::Function>()->result, i64());
}

// Closures nest and interleave with constraints outside them; each sees
// everything collected before it and nothing a sibling closure collected.
TEST(InferRules, NestedAndInterleavedClosures) {
  // |x| { let g = |y| y + x; x < 1.0 }
  ast::AstNode inner = ast::Closure{{"y"}, ast::BinaryOp{"+", ast::Var{"y"}, ast::Var{"x"}}};
  // When the inner closure is inferred, x is still unknown; the later x < 1.0 makes it an f64. The
  // outer closure therefore has to end up as (f64) -> bool, whatever was worked out for g in
  // between.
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
  // Two different causes give this one text: the closure named bad adds 1 and true, and the later
  // assignment gives false to n, which is an i64.
  const std::string kFails = "error: Closure type error: Cannot use boolean as integer: expected i64, found bool";
  // The position of each step carries the meaning. f5 passes right after bad, so the failure of
  // bad was dropped with its closure. The assignment to n is made outside a closure and stays:
  // from then on even |z| z fails, and so does outer, which passed twice before.
  const Step steps[] = {
      {let("f1", outer), "Tuple([])"},
      {let("n", ast::Lit{1}), "Tuple([])"},
      {let("f2", outer), "Tuple([])"},
      // A closure's own failing constraint does not outlive it.
      {let("bad", ast::Closure{{"z"}, ast::BinaryOp{"+", ast::Lit{1}, ast::Bool{true}}}), kFails},
      {let("f5", ast::Closure{{"z"}, ast::Var{"z"}}), "Tuple([])"},
      {ast::Assign{ast::Var{"n"}, ast::Bool{false}}, "Tuple([])"},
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
  // g and x existed just inside the closures. f3 is missing because its value failed, and a let
  // whose value fails binds nothing.
  EXPECT_FALSE(ctx.lookup("g").has_value());
  EXPECT_FALSE(ctx.lookup("x").has_value());
  EXPECT_FALSE(ctx.lookup("f3").has_value());
  // One constraint is left from all the steps, the one of the assignment to n; the closures,
  // whether they passed or failed, left none.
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
  // A literal pattern adds the expected type on the left and its own on the right: 5 against str
  // gives "str = i64" and still passes, leaving the error to solving. A range checks both ends,
  // and alternatives are each checked against the same type. Two elements against three are
  // refused at once, but a nested tuple against an i64 is recorded as "i64 = (T, T)".
  const Case cases[] = {
      {"pair", pair, Type::tuple({i64(), bool_()}), "ok", ""},
      // No binding of a tuple of another length can be right.
      {"pair against three", pair, Type::tuple({i64(), bool_(), str()}),
       "Tuple pattern has 2 elements but type has 3", ""},
      {"nested against flat", ast::Tuple{{ast::Var{"a"}, ast::Tuple{{ast::Var{"b"}, ast::Var{"c"}}}}},
       Type::tuple({i64(), i64()}), "ok", "i64 = (T, T)"},
      {"literal", ast::Lit{5}, str(), "ok", "str = i64"},
      {"boolean", ast::Bool{true}, i64(), "ok", "i64 = bool"},
      {"ignore", ast::Ignore{}, i64(), "ok", ""},
      {"annotated", ast::TypeAnnotatedPattern{ast::Var{"a"}, "i64"}, bool_(), "ok", "i64 = bool"},
      {"through a reference", ast::Tuple{{ast::Lit{1}, ast::Ignore{}}}, ref(Type::tuple({str(), i64()})), "ok",
       "str = i64"},
      {"range", ast::RangePattern{ast::Lit{1}, ast::Lit{5}, true}, i64(), "ok", "i64 = i64; i64 = i64"},
      {"alternatives", ast::OrPattern{{ast::Lit{1}, ast::Bool{true}}}, i64(), "ok", "i64 = i64; i64 = bool"},
      {"binding", ast::BindPattern{"n", ast::Lit{1}}, i64(), "ok", "i64 = i64"},
      {"string", ast::StringLit{"s"}, str(), "ok", "str = str"},
      {"call", call("f", {}), i64(), "Pattern type not supported yet: " + ast::debug_text(call("f", {})), ""},
      {"annotated badly", ast::TypeAnnotatedPattern{ast::Var{"a"}, "[i64"}, bool_(),
       "Array/slice type missing closing ']'", ""},
  };
  for (const auto& c : cases) {
    InferContext ctx;
    auto got = ctx.check_pattern(c.pattern, c.expected);
    EXPECT_EQ(got ? "ok" : got.error(), c.outcome) << c.name;
    EXPECT_EQ(vars_hidden(constraints_text(ctx)), c.constraints) << c.name;
  }

  InferContext ctx;
  // A pattern binds over what was there: a is a str before and must be an i64 afterwards.
  ctx.declare("a", str());
  ASSERT_TRUE(ctx.check_pattern(pair, Type::tuple({i64(), bool_()})).ok());
  EXPECT_EQ(ctx.lookup("a"), i64());
  EXPECT_EQ(ctx.lookup("b"), bool_());
  // The matched type is unknown here, so the i64 that x has right away, before any solving, can
  // come from the annotation alone.
  ASSERT_TRUE(ctx.check_pattern(ast::TypeAnnotatedPattern{ast::Var{"x"}, "i64"}, fresh()).ok());
  EXPECT_EQ(ctx.lookup("x"), i64());

  // Against a type not known yet the pattern gives it its shape.
  Type unknown = fresh();
  ASSERT_TRUE(ctx.check_pattern(pair, unknown).ok());
  EXPECT_EQ(solve_text(ctx), "ok");
  // The second use of pair binds a and b anew, now to unknowns of their own. Solving has to make
  // the matched type a tuple of exactly these two variables, so whatever is learned later about
  // the value reaches both names.
  EXPECT_EQ(ctx.substitution().resolve(unknown), Type::tuple({*ctx.lookup("a"), *ctx.lookup("b")}));
}

TEST(InferPatterns, ConstructorPatterns) {
  InferContext ctx;
  Type x = fresh();
  ASSERT_TRUE(ctx.check_pattern(ast::StructPattern{"Some", {{"0", ast::Var{"v"}}}, false}, x).ok());
  ASSERT_EQ(ctx.constraints().size(), 1u);
  // The matched type stands first and the option second. The variable inside the option is the
  // same one that v is bound to, so learning what the option holds also gives v its type.
  const auto& some = std::get<Constraint::Equal>(ctx.constraints()[0].v);
  EXPECT_EQ(some.first, x);
  const auto* option = some.second.as<Type::Named>();
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(option->name, "Option");
  ASSERT_EQ(option->args.size(), 1u);
  EXPECT_EQ(ctx.lookup("v"), option->args[0]);

  // Variants of the program's enums, qualified or bare, take their
  // constructor's field types; a struct pattern its declared fields.
  for (const char* item : {"enum Shape { Circle(i64), Rect(i64, bool), Empty }", "struct Point { x: str, y: bool }"}) {
    ASSERT_TRUE(ctx.infer(parse(item)[0]).ok()) << item;
  }
  struct Case {
    ast::AstNode pattern;
    std::string bound;  // the name bound and its type's display text
    std::string shape;  // what the matched value must be
  };
  // A field is picked by its position or its name: in Rect the one under "+1" is position 1, a
  // bool. "r: -" means that nothing was bound, which shows that the bare Empty is read as the
  // variant and not as a new name. A constructor that nobody declares leaves both the value and
  // its field unknown. The two T of Result are shown alike because their numbers are hidden.
  const Case cases[] = {
      {ast::StructPattern{"Shape::Circle", {{"0", ast::Var{"r"}}}, false}, "r: i64", "Shape"},
      {ast::StructPattern{"Rect", {{"0", ast::Ignore{}}, {"+1", ast::Var{"r"}}}, false}, "r: bool", "Shape"},
      {ast::Var{"Shape::Empty"}, "r: -", "Shape"},
      {ast::Var{"Empty"}, "r: -", "Shape"},
      {ast::StructPattern{"Point", {{"y", ast::Var{"r"}}}, true}, "r: bool", "Point"},
      {ast::StructPattern{"Ok", {{"0", ast::Var{"r"}}}, false}, "r: T", "Result<T, T>"},
      {ast::StructPattern{"Unknown", {{"0", ast::Var{"r"}}}, false}, "r: T", "T"},
  };
  for (const Case& c : cases) {
    InferContext local = ctx;
    Type matched = fresh();
    ASSERT_TRUE(local.check_pattern(c.pattern, matched).ok()) << ast::debug_text(c.pattern);
    // Both r and the matched type may still be variables after the pattern is checked, so the
    // context is solved before they are resolved and printed.
    ASSERT_EQ(solve_text(local), "ok");
    auto r = local.lookup("r");
    std::string bound = "r: " + (r ? vars_hidden(local.substitution().resolve(*r).display_name()) : "-");
    EXPECT_EQ(bound, c.bound) << ast::debug_text(c.pattern);
    EXPECT_EQ(vars_hidden(local.substitution().resolve(matched).display_name()), c.shape)
        << ast::debug_text(c.pattern);
  }
}

// ---- solving and generic calls ---------------------------------------------------

TEST(InferSolve, ReportsEveryFailureInOrder) {
  InferContext empty;
  EXPECT_EQ(solve_text(empty), "ok");
  EXPECT_TRUE(empty.substitution().bindings.empty());

  InferContext ctx;
  Type a = fresh();
  // Five constraints give four failures. This first one binds a to i64, and the later ones are
  // judged with that binding: a = bool becomes i64 against bool. A failure does not stop the
  // solver, so the two constraints between fixed types are reported as well.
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
  // The list is emptied even though solving failed, while the bindings already made are kept: a is
  // still i64. A second call to solve then has nothing left to report.
  EXPECT_TRUE(ctx.constraints().empty());
  EXPECT_EQ(ctx.substitution().resolve(a), i64());
  EXPECT_EQ(solve_text(ctx), "ok");

  InferContext occurs;
  Type b = fresh();
  // Here b has no binding when it meets an array of itself. Binding it would make a type that
  // contains itself without end, so the solver gives an occurs failure instead of a mismatch.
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
  // The bodies of id and k have already added constraints of their own, so the calls below are
  // counted from here.
  size_t before = ctx.constraints().size();
  struct Case {
    ast::AstNode node;
    std::string outcome;
  };
  // Type arguments that cannot be instantiated leave the call to the plain
  // rule: a generic signature is instantiated afresh there anyway.
  const Case cases[] = {
      {call("g", {}, {"i64"}), "error: Unknown generic function: g"},
      {call("Vec", {}, {"i64"}), "Named(\"Vec\", [Variable(TypeVar(_))])"},
      {call("later", {}, {}), "Named(\"Future\", [I64])"},
      {call("id", {ast::Lit{1}}, {"i64"}), "Variable(TypeVar(_))"},
      {call("k", {ast::Lit{1}, ast::Var{"undefined"}}, {"i64"}), "error: Wrong number of arguments: expected 1, got 2"},
      {call("k", {ast::Lit{1}}, {"(i64"}), "error: Tuple type missing closing ')'"},
      {call("k", {ast::Lit{1}}, {"bool"}), "I64"},
  };
  // All cases share one context, which is what the count below relies on. The call of id gives a
  // variable, since its result is its type parameter and nothing is solved yet, while k gives I64
  // whatever T is. A wrong argument count or an unreadable type argument fails without adding a
  // constraint.
  for (const auto& c : cases) EXPECT_EQ(vars_hidden(outcome(ctx.infer(c.node))), c.outcome) << ast::debug_text(c.node);
  // The plain call of id and the last call got as far as their argument.
  EXPECT_EQ(ctx.constraints().size(), before + 2);
  // The text after the last "; " is the newest constraint. In that call T was given as bool and
  // the argument was 1, hence "bool = i64".
  EXPECT_EQ(constraints_text(ctx).substr(constraints_text(ctx).rfind("; ") + 2), "bool = i64");
}

// ---- items -------------------------------------------------------------------------

TEST(InferItemRules, Functions) {
  struct Case {
    std::string source;
    std::string entry;   // debug text of the entry under "f", or "none"
    std::string solved;  // outcome of solving afterwards
  };
  // The entry under f and the verdict on the body are separate: a function whose body does not fit
  // is still entered with its declared type, and the mismatch comes out on solving. The sources
  // that define main alone have no f, so their entry is "none". A call of g ahead of its
  // definition is no error.
  const Case cases[] = {
      {"fn f() -> i64 { 1 }", "Function([], I64)", "ok"},
      {"fn f() -> i64 { let y = 1; }", "Function([], I64)", "Type mismatch: expected i64, found ()"},
      {"fn f(x: i64) -> bool { return x; }", "Function([I64], Bool)",
       "Cannot use boolean as integer: expected bool, found i64"},
      {"fn f(x: i64) -> bool { if x > 1 { return 2; } true }", "Function([I64], Bool)",
       "Cannot use boolean as integer: expected bool, found i64"},
      {"fn f() { g(); }\nfn g() -> i64 { 1 }", "Function([], Tuple([]))", "ok"},
      {"fn main() -> i64 { for i in 0..2 { println(i); } }", "none", "Type mismatch: expected i64, found ()"},
      {"fn main() -> i64 { println(1); }", "none", "Type mismatch: expected i64, found ()"},
      {"async fn f() -> i64 { 1 }", "AsyncFunction([], I64)", "ok"},
      // A bound this check does not model still declares the parameter.
      {"fn f<T: Iterator>() -> i64 { 1 }", "Function([], I64)", "ok"},
      {"fn f<const N: usize>() {}", "Function([], Tuple([]))", "ok"},
      {"fn f() -> i64 { undefined }", "Function([], I64)", "ok"},
      {"fn f() { }", "Function([], Tuple([]))", "ok"},
  };
  for (const auto& c : cases) {
    InferContext ctx;
    // The result is dropped because a failing item should not end the case; what matters is the
    // entry it left and the outcome of solving.
    for (const ast::AstNode& item : parse(c.source)) (void)ctx.infer(item);
    auto it = ctx.functions.find("f");
    EXPECT_EQ(it == ctx.functions.end() ? "none" : it->second.debug_text(), c.entry) << c.source;
    // Each function opens a scope for its type parameters, and it has to be closed again once the
    // item is done, also where a bound such as Iterator was not understood.
    EXPECT_FALSE(ctx.generic_context.parent.has_value()) << c.source;
    EXPECT_EQ(solve_text(ctx), c.solved) << c.source;
  }
  // A parameter type that cannot be read ends the rule before the entry.
  ast::FuncDef unreadable = parse("fn f(x: i64) -> i64 { 1 }")[0].as<ast::FuncDef>();
  // The text is spoiled after parsing, so it is the inference rule, not the parser, that has to
  // deal with it.
  unreadable.params[0].second = "(i64";
  InferContext ctx;
  EXPECT_EQ(outcome(ctx.infer(unreadable)), "error: Tuple type missing closing ')'");
  EXPECT_EQ(ctx.functions.count("f"), 0u);
  // A final return is inferred once and related to the result once; the
  // parameters end with the function.
  ASSERT_TRUE(ctx.infer(parse("fn g(x: i64) -> i64 { return x + 1; }")[0]).ok());
  // The three parts are the sum x + 1, the returned value against the declared i64, and the
  // unknown type of the return itself against that result.
  EXPECT_EQ(vars_hidden(constraints_text(ctx)), "i64 = i64; i64 = i64; i64 = T");
  EXPECT_FALSE(ctx.lookup("x").has_value());
}

TEST(InferItemRules, ComptimeFunctionsFileOneWarning) {
  // Counts the warnings with this code. A diagnostic without a code compares unequal and adds 0.
  auto count_ww3001 = [] {
    return kivo::diagnostics::TL_REPORTER.with([](kivo::diagnostics::DiagnosticReporter& r) {
      size_t n = 0;
      for (const auto& d : r.diagnostics) n += d.code == "WW3001";
      return n;
    });
  };
  // The reporter may already hold such warnings from earlier work, so the test compares the count
  // before and after instead of expecting exactly one.
  size_t before = count_ww3001();
  InferContext ctx;
  ASSERT_TRUE(ctx.infer(parse("comptime fn f() -> i64 { 1 }")[0]).ok());
  EXPECT_EQ(ctx.functions.at("f"), func({}, i64()));
  EXPECT_EQ(count_ww3001(), before + 1);
  kivo::diagnostics::TL_REPORTER.with([](kivo::diagnostics::DiagnosticReporter& r) {
    // Reads the newest diagnostic, which has to be the one just filed: nothing between the
    // inference and this line may report anything else.
    const auto& d = r.diagnostics.back();
    EXPECT_EQ(d.message, "Comptime function 'f' - compile-time evaluation not fully implemented yet");
    EXPECT_EQ(d.severity, kivo::diagnostics::Severity::Warning);
    EXPECT_TRUE(d.suggestions.empty());
  });
}

TEST(InferItemRules, ImplBlocksEnumsStructsAliasesConstants) {
  InferContext ctx;
  // Declared elsewhere in the program; a type nothing declares would stand
  // for any type.
  ctx.know_type("Point");
  ast::Nodes items = parse(
      "impl Point { fn new() -> Point { undefined } fn len(&self) -> i64 { 1 } fn scale(k: i64) -> Point { k } }"
      "enum Opt<T> { Some(T), None, Bad(i64) }"
      "struct S<A, B> { x: i64 }"
      "type Id = i64;"
      "const N: Id = 5;");
  ASSERT_EQ(items.size(), 5u);
  // Spoils the field type of Bad after parsing. The enum as a whole must still be accepted, with
  // an unknown in place of that one field.
  items[1].as<ast::EnumDef>().variants[2].second[0] = "(i64";
  for (const auto& item : items) EXPECT_TRUE(ctx.infer(item).ok()) << ast::debug_text(item);

  // In an impl block a function without parameters is entered as its bare result type, unlike a
  // free function, whose entry is Function([], I64). One with parameters, such as scale, is
  // entered as a function type.
  EXPECT_EQ(ctx.functions.at("Point::new"), named("Point"));
  EXPECT_EQ(ctx.functions.at("Point::scale"), func({i64()}, named("Point")));
  // A method is also callable by its qualified name, the receiver first.
  EXPECT_EQ(ctx.functions.at("Point::len"), func({named("Point")}, i64()));

  const Type& opt = ctx.type_constructors.at("Opt");
  ASSERT_EQ(opt.as<Type::Named>()->args.size(), 1u);
  EXPECT_TRUE(opt.as<Type::Named>()->args[0].is(TypeTag::Variable));
  // A variant without fields is the enum's type itself, and one with fields is a function from
  // them to that type. The comparison is exact, so the enum's variable in Opt::None must be the
  // very one in its constructor.
  EXPECT_EQ(ctx.functions.at("Opt::None"), opt);
  const auto* some = ctx.functions.at("Opt::Some").as<Type::Function>();
  ASSERT_NE(some, nullptr);
  EXPECT_EQ(*some->result, opt);
  ASSERT_EQ(some->params.size(), 1u);
  EXPECT_TRUE(some->params[0].is(TypeTag::Variable));
  // An unreadable field type becomes a variable of its own.
  EXPECT_TRUE(ctx.functions.at("Opt::Bad").as<Type::Function>()->params[0].is(TypeTag::Variable));

  // Both parameters of S count, although its one field uses neither.
  EXPECT_EQ(ctx.type_constructors.at("S").as<Type::Named>()->args.size(), 2u);
  // The constant is annotated with the alias Id, so i64 shows that the alias was followed and not
  // kept as a name.
  EXPECT_EQ(ctx.lookup("N"), i64());
  // The bodies of the block's functions are checked: `scale` gives an i64.
  EXPECT_EQ(vars_hidden(constraints_text(ctx)), "Point = T; i64 = i64; Point = i64; i64 = i64");
  EXPECT_FALSE(ctx.generic_context.parent.has_value());

  InferContext bad;
  ast::StructDef unreadable = parse("struct P { x: i64 }")[0].as<ast::StructDef>();
  unreadable.fields[0].second = "(i64";
  EXPECT_EQ(outcome(bad.infer(unreadable)), "error: Tuple type missing closing ')'");
  // The type's name is entered before its fields are read, so P stays known although its rule
  // fails. The next check shows that the generic scope is closed on this failing path too.
  EXPECT_EQ(bad.type_constructors.count("P"), 1u);
  EXPECT_FALSE(bad.generic_context.parent.has_value());
  // An enum whose parameter has an unknown bound is still accepted and entered, although
  // parse_generic_params refuses such a bound when it is called directly.
  EXPECT_EQ(outcome(bad.infer(parse("enum E<T: Nope> { A }")[0])), "Tuple([])");
  EXPECT_EQ(bad.type_constructors.count("E"), 1u);
}

// ---- bad input ---------------------------------------------------------------------

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(InferBadInput, MalformedTypeTextsFailWithAMessage) {
  // The last three texts are about depth: 2000 open parentheses, 2000 open brackets with one
  // closing bracket too few, and 5000 ampersands. They have to come back with an answer without
  // running out of stack.
  const std::string texts[] = {
      "(", "[", "fn(", "fn(i64", "Vector<>", "Vector<i64, 4, 5>", "string[identity:+]", "((((", "[[[[i64]]]",
      "&&&&(", "lt(", "lt()", "Vector<,>", "fn(->", "fn() ->", "[;]", "<", ">", "<>", "Map<(, >",
      repeat("(", 2000), repeat("[", 2000) + "i64" + repeat("]", 1999), repeat("&", 5000),
  };
  InferContext ctx;
  for (const auto& t : texts) {
    auto got = ctx.parse_type_string(t);
    // Some of these texts may still be read as a type, and that is accepted here. What is required
    // is that each reading returns, and that a failure carries one of the messages listed below.
    if (got) continue;
    const std::string& m = got.error();
    bool known = m == "Tuple type missing closing ')'" || m == "Array/slice type missing closing ']'" ||
                 m == "Function type missing '->'" || m.rfind("Unknown capability: ", 0) == 0 ||
                 m.rfind("Vector type expects 2 arguments", 0) == 0 || m.rfind("Invalid vector size '", 0) == 0;
    // Shows at most 40 characters of the input, since the longest texts here run to thousands.
    EXPECT_TRUE(known) << "input: " << t.substr(0, 40) << " got: " << m;
  }
}

// The deepest nesting the parser accepts, found by trying from its limit down.
std::optional<ast::Nodes> deepest_accepted(const std::function<std::string(size_t)>& program) {
  // Shapes use up the parser's depth at different rates, so n is tried from 1000 down to 901 and
  // the first success is the deepest. If none of these parse, the answer is nullopt, which the
  // caller reports as a failed parse.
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
  // The operator chains ignore n: they have 99999 plus signs, which makes a tree that is about 100
  // times taller than the nested shapes. Each chain and a nested array also appear inside a tuple
  // matched by a tuple pattern, so that way through the code meets deep values as well.
  const Case cases[] = {
      {[&](size_t n) { return in_main(repeat("(", n) + "1" + repeat(")", n)); }, "ok"},
      {[&](size_t n) { return in_main(repeat("{ ", n) + "1" + repeat(" }", n)); }, "ok"},
      {[&](size_t n) { return in_main("let x = " + repeat("[", n) + "1" + repeat("]", n) + "; 1"); }, "ok"},
      {[&](size_t n) { return in_main("let f = " + repeat("|x| ", n) + "x; 1"); }, "ok"},
      {[&](size_t n) { return in_main(repeat("if c { ", n) + "1" + repeat(" }", n)); }, "ok"},
      {[&](size_t n) { return in_main("let v: " + repeat("Vec<", n) + "i64" + repeat(">", n) + " = 1; 1"); }, "ok"},
      {[&](size_t) { return in_main("1" + repeat(" + 1", 99999)); }, "ok"},
      {[&](size_t) { return in_main("let (a, b) = (1" + repeat(" + 1", 99999) + ", 2); 1"); }, "ok"},
      {[&](size_t n) { return in_main("let (a, b) = (" + repeat("[", n) + "1" + repeat("]", n) + ", 2); 1"); },
       "ok"},
      {[&](size_t n) { return in_main("let n @ " + repeat("(a, ", n) + "b" + repeat(")", n) + " = 1; 1"); }, "ok"},
      // Failures quote the whole failing node, however deep.
      {[&](size_t n) { return in_main("let x = " + repeat("[", n) + "m!(1)" + repeat("]", n) + "; 1"); },
       "Type inference not implemented for: MacroCall"},
  };
  for (const auto& c : cases) {
    // Written on the inner stack and read after both calls have returned. It keeps the outcome of
    // the last item, and each program here is a single main function.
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
          // The items belong to the outer lambda, so the deep trees are also destroyed on the
          // outer stack of 1 GiB. Inference, solving and the context itself have to manage with
          // the inner 8 MiB.
          kivo::support::run_on_fresh_stack(
              [&] {
                InferContext ctx;
                // The shape of nested ifs uses c as its condition, so it is given a type before
                // the items are inferred.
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
    // Just the start is compared, because a failure quotes the whole deep node. The label is the
    // same shape built with n = 3 and cut to 60 characters, which stays readable.
    EXPECT_EQ(result.substr(0, c.outcome.size()), c.outcome) << c.shape(3).substr(0, 60);
  }
}

}  // namespace

// ---- whole programs ----------------------------------------------------------------

namespace {

// Every item inferred (failures of single items pass over them, as the
// checking front does), then solved: "ok" or "item: error | ...".
std::string check_program(std::string_view source) {
  InferContext ctx;
  for (const ast::AstNode& item : parse(source)) (void)ctx.infer(item);
  // One solve for the whole program: the constraints of all its items are judged together, under
  // one set of bindings.
  auto solved = ctx.solve();
  if (solved) return "ok";
  std::string out;
  for (size_t k = 0; k < solved.error().size(); ++k) {
    // error_items runs parallel to the list of errors, so entry k names the item that error k came
    // from. For a method this is the qualified name, as in C::get.
    out += (out.empty() ? "" : " | ") + ctx.error_items()[k] + ": " + solved.error()[k].display_name();
  }
  return out;
}

}  // namespace

TEST(InferPrograms, ValidProgramsRaiseNoFalseAlarm) {
  struct Case {
    const char* what;
    const char* source;
  };
  // Each program guards against one kind of wrong report. With id used on a string and on 3, a T
  // shared between the calls would give a mismatch of str and i64, so each call needs its own
  // copy. Where an if or a match stands as a statement, h() and 5 or 1 are not compared; the next
  // test has the other side, a match bound to r whose arms must agree.
  const Case cases[] = {
      {"for over an array, a slice, a vector and a range",
       "fn f(a: [i64; 3], s: &[i64], v: [dynamic]i64) -> i64 { let mut t = 0; for x in a { t += x; }\n"
       "for x in s { t += x; } for x in v { t += x; } for i in 0..3 { t += i; } t }"},
      {"indexing through references and vectors",
       "fn f(a: &[i64; 4], b: &mut [i64; 4], v: Vec<i64>) -> i64 { b[0] = a[1]; a[0] + v[2] }"},
      {"array lengths named by a constant",
       "const N: i64 = 3;\nfn f(a: &mut [i64; N]) -> i64 { a[0] }\nfn main() -> i64 { let mut x = [1, 2, 3]; f(&mut x) }"},
      {"branches ending in return, break and continue",
       "fn f(n: i64) -> i64 { let k = if n > 0 { return 1; } else { 2 }; for i in 0..n { if i == 2 { continue; } }\n"
       "let m = match n { 0 => { return 5; }, _ => 3 }; loop { if n > 0 { break; } } k + m }"},
      {"a bare return in a function without a result", "fn f(n: i64) { if n > 0 { return; } println(n); }"},
      {"qualified variant patterns with payloads, through a reference",
       "enum Shape { Circle(i64), Rect(i64, i64), Empty }\n"
       "fn area(s: &Shape) -> i64 { match s { Shape::Circle(r) => 3 * r, Shape::Rect(w, h) => w * h, Shape::Empty => 0 } }"},
      {"bare variants and the built-in generics",
       "enum E { A(i64), B }\nfn f(e: E, o: Option<str>, r: Result<i64, str>) -> i64 {\n"
       "let a = match e { A(n) => n, B => 0 }; let b = match o { Some(s) => 1, None => 0 };\n"
       "let c = match r { Ok(v) => v, Err(m) => 0 }; a + b + c }"},
      {"bool constants, also folded to numbers",
       "const FLAG: bool = true;\nconst OFF: bool = 1;\nfn f() -> i64 { if FLAG && OFF { 1 } else { 0 } }"},
      {"methods on the program's types and its containers",
       "struct P { x: i64 }\nimpl P { fn new(x: i64) -> Self { P { x: x } } fn get(&self) -> i64 { self.x }\n"
       "fn add(&self, k: i64) -> P { P::new(self.x + k) } }\n"
       "fn f(v: [dynamic]i64, s: str) -> i64 { let p = P::new(1).add(2); p.get() + v.len() + s.len() + P::get(p) }"},
      {"struct, tuple, or, range and binding patterns",
       "struct P { x: i64, y: i64 }\nfn f(p: P, t: (i64, bool), n: i64) -> i64 { let P { x, y } = p; let (a, b) = t;\n"
       "let k = match n { 1 | 2 => 1, 3..=9 => 2, m @ 10 => m, _ => 0 }; x + y + a + k }"},
      {"closures, called by name and passed on",
       "fn apply(f: fn(i64) -> i64, x: i64) -> i64 { f(x) }\n"
       "fn g() -> i64 { let k = 3; let add = |a| a + k; let sq = |n| { let m = n * n; m }; apply(add, 1) + sq(2) }"},
      {"shadowing in blocks",
       "fn f() -> i64 { let x = 1; { let x = \"s\"; println(x); } let x = x + 1; let y = { let x = true; 2 }; x + y }"},
      {"generic functions used at two types",
       "fn id<T>(x: T) -> T { x }\nfn f() -> i64 { let s: str = id(\"a\"); id(3) }"},
      {"branch values thrown away need not agree",
       "fn h() -> str { \"x\" }\nfn f(c: bool) -> i64 { if c { h(); } else { 5; }\nmatch c { true => h(), _ => 1 }\n0 }"},
      {"main may end in a call that gives nothing",
       "fn g() {}\nfn main() -> i64 { let x = 5; for i in 0..x { println(i); } g() }"},
      {"a body that no path runs off",
       "fn die() -> ! { panic!(\"x\") }\nfn f(n: i64) -> i64 { if n > 0 { return n; } die(); }\n"
       "fn g(n: i64) -> i64 { 'a: loop { loop { break 'a; } } loop { if n > 0 { return n; } } }"},
      {"strings: &str, String and literals", "fn g(s: &str) -> String { s }\nfn f() -> i64 { let t = g(\"a\"); t.len() }"},
      {"integer negation with !", "fn f(a: i64) -> i64 { !a }"},
      {"literals of every integer width",
       "fn f() -> i64 { let a: i8 = -3; let b: i16 = 300; let c: isize = -9; let d: u64 = 7; let e: usize = 2;\n"
       "let g: f32 = 1.5; let h: [u8; 3] = [1, 2, 3]; c + 1 }"},
      {"maps and a program's types indexed by what their index takes",
       "struct Grid { w: i64 }\nfn f(m: HashMap<String, i64>, g: Grid, k: &String) -> i64 { m[\"a\"] + m[k] + g[(1, 2)] }"},
      {"placeholders left to inference",
       "fn f(v: Vec<i64>) -> i64 { let w: Vec<_> = v; let m: HashMap<_, i32> = HashMap::new(); for x in w { m[x]; } 0 }"},
      {"operators a program's type defines",
       "struct V { x: f64 }\nfn f(a: V, b: V) -> f64 { let c = a * 2.0; let d = 2.0 * b; let e = a + b; let mut m = a;\n"
       "m += 1.0; m == 0.5; 0.0 }"},
      {"references, boxes and trait objects looked through",
       "struct Dog { n: i64 }\nstruct Cat { n: i64 }\n"
       "fn f(d: &Dog, b: Box<i64>, s: &&str, v: Vec<&str>) -> i64 { let xs: [&dyn Speak; 2] = [d, &Cat { n: 1 }];\n"
       "let t: &str = s; let w: Vec<String> = v; let n: i64 = *b; n + b }"},
      {"types named through their module, and the library's own",
       "struct Point { x: i64 }\nfn f(p: geometry::Point, r: io::Result<i64>, s: fmt::Result) -> Point {\n"
       "let n = match r { Ok(v) => v, Err(e) => 0 }; p }"},
      {"associated functions of other types than the program's",
       "struct C { n: i64 }\nfn new(s: &str) -> str { s }\nimpl C { fn make() -> Self {\n"
       "let v: Vec<i64> = Vec::new(); let k: u32 = Default::default(); let m = i64::max(1, 2); C { n: 1 } } }"},
      {"tuples of generic types",
       "fn f() -> (HashMap<String, Vec<(i64, str)>>, Vec<i64>) { (HashMap::new(), Vec::new()) }\n"
       "fn g() -> i64 { let (m, v) = f(); v.len() }"},
  };
  for (const Case& c : cases) EXPECT_EQ(check_program(c.source), "ok") << c.what << "\n" << c.source;
}

TEST(InferPrograms, RealErrorsNameTheirItemAndTypes) {
  struct Case {
    const char* what;
    const char* source;
    const char* errors;
  };
  // An error is written as item, expected type, found type. The payload case gives two for one
  // mistake: in s + 1 the str s meets an i64, and then the sum, typed as its left side, is a str
  // where the function promises an i64. In the case of the early return, the final n fits, so the
  // returned "a" is reported alone.
  const Case cases[] = {
      {"an argument of the wrong type", "fn d(x: i64) -> i64 { x }\nfn main() -> i64 { d(true) }",
       "main: Cannot use boolean as integer: expected i64, found bool"},
      {"a result of the wrong type, also through return",
       "fn f(n: i64) -> i64 { if n > 0 { return \"a\"; } n }",
       "f: Cannot use string as integer: expected i64, found str"},
      {"an annotation", "fn main() -> i64 { let b: bool = 5; 0 }",
       "main: Cannot use boolean as integer: expected bool, found i64"},
      {"match arms whose value is used", "fn f(n: i64) -> i64 { let r = match n { 0 => 1, _ => \"x\" }; r }",
       "f: Cannot use string as integer: expected i64, found str"},
      {"a struct field", "struct P { x: i64 }\nfn f() -> i64 { let p = P { x: \"a\" }; p.x }",
       "f: Cannot use string as integer: expected i64, found str"},
      {"a method argument", "struct C { n: i64 }\nimpl C { fn add(&self, k: i64) -> i64 { self.n + k } }\n"
                            "fn f(c: C) -> i64 { c.add(\"x\") }",
       "f: Cannot use string as integer: expected i64, found str"},
      {"a payload used at the wrong type", "enum E { A(str) }\nfn f(e: E) -> i64 { match e { E::A(s) => s + 1 } }",
       "f: Cannot use string as integer: expected str, found i64 | f: Cannot use string as integer: expected i64, found str"},
      {"inside a method", "struct C { n: i64 }\nimpl C { fn get(&self) -> bool { self.n } }",
       "C::get: Cannot use boolean as integer: expected bool, found i64"},
      {"indexing a number", "fn f(n: i64) -> i64 { n[0] }", "f: Type mismatch: expected [T], found i64"},
      {"a float bound of an integer range", "fn main() -> i64 { let mut n = 0; for k in 1..1.5 { n += k; } n }",
       "main: Cannot mix integer and floating-point: expected i64, found f64"},
      {"a narrow integer given a boolean", "fn main() -> i64 { let x: i16 = true; 0 }",
       "main: Type mismatch: expected i16, found bool"},
      {"text for a number through a reference", "fn f(n: &i64) -> i64 { 1 }\nfn main() -> i64 { f(&\"x\") }",
       "main: Cannot use string as integer: expected i64, found str"},
      {"main giving i64 that ends in a statement", "fn main() -> i64 { let x = 5; for i in 0..x { println(i); } }",
       "main: Type mismatch: expected i64, found ()"},
  };
  for (const Case& c : cases) {
    std::string got = check_program(c.source);
    // Variable numbers differ per run.
    for (size_t at = got.find("[T"); at != std::string::npos; at = got.find("[T", at + 1)) {
      // Starts behind "[T", which is 2 characters, and erases the digits there, so "[T12]" becomes
      // "[T]". Of the expected texts, the one for indexing a number is the one that shows a
      // variable, and it stands inside brackets.
      size_t end = at + 2;
      while (end < got.size() && std::isdigit(static_cast<unsigned char>(got[end]))) ++end;
      got.erase(at + 2, end - at - 2);
    }
    EXPECT_EQ(got, c.errors) << c.what << "\n" << c.source;
  }
}
