/*
 * Runs the built-in macros over hand-made syntax nodes and compares what they generate, or the
 * text of their refusal, with what is expected. The helpers put the expected nodes together piece
 * by piece, and both sides go through debug_text, so one string comparison covers a whole list of
 * items. The macros share one signature: each gets a ProcMacroContext whose input is the annotated
 * item, or nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/proc_macro/builtin.hpp"
#include "middle/ast_build.hpp"

namespace {

namespace ast = kivo::frontend::ast;
namespace builtin = kivo::frontend::proc_macro::builtin;
using kivo::frontend::proc_macro::ProcMacroContext;
using kivo::frontend::proc_macro::ProcMacroFn;
using namespace kivo::testing::build;

// A refusal is turned into text with a fails: prefix, so one expected string can serve both
// outcomes and an error can't pass for generated nodes.
std::string shown(const kivo::support::Result<ast::Nodes>& r) {
  return r ? ast::debug_text(r.value()) : "fails: " + r.error();
}

AstNode struct_def(std::string name, ast::Params fields) {
  ast::StructDef s;
  s.name = std::move(name);
  s.fields = std::move(fields);
  // Every input struct has the type parameter T and an attribute, and no expected item below
  // repeats them: the impl for P names plain P.
  s.generics.push_back(ast::GenericParam::Type{"T", {}});
  s.attrs = {"derive(Debug)"};
  return s;
}

AstNode enum_def(std::string name, std::vector<std::pair<std::string, ast::Strings>> variants) {
  ast::EnumDef e;
  e.name = std::move(name);
  e.variants = std::move(variants);
  return e;
}

AstNode impl(std::string concept_name, std::string ty, Nodes body) {
  ast::ImplBlock i;
  // doc reads both strings, so it has to be set before they are moved from.
  i.doc = concept_name + " implementation for " + ty;
  i.concept_ = std::move(concept_name);
  i.ty = std::move(ty);
  i.body = std::move(body);
  return i;
}

ast::FuncDef func(std::string name, ast::Params params, std::string ret, Nodes body, std::string doc) {
  ast::FuncDef f;
  f.name = std::move(name);
  f.params = std::move(params);
  f.ret = std::move(ret);
  f.body = std::move(body);
  f.doc = std::move(doc);
  return f;
}

AstNode self_dot(std::string field) { return ast::FieldAccess{V("self"), std::move(field)}; }
AstNode write(std::string text) { return expr_stmt(mcall(V("f"), "write_str", {ast::StringLit{std::move(text)}})); }
// Builds return Result.Ok(()), the last statement of each expected fmt body.
AstNode ok_unit() { return ret(mcall(V("Result"), "Ok", {tuple({})})); }

AstNode debug_impl(std::string ty, Nodes body) {
  // ty goes into the impl, the type of self and the doc text; for P, self is &P and f is &mut
  // Formatter.
  return impl("Debug", ty,
              {func("fmt", {{"self", "&" + ty}, {"f", "&mut Formatter"}}, "Result", std::move(body),
                    "Debug implementation for " + ty)});
}

AstNode builder_fn(ast::FuncDef f) {
  // The functions expected from the builder macro are public and single-line; the clone functions
  // below are single-line but not public, so they don't go through here.
  f.single_line = true;
  f.pub_ = true;
  return f;
}

TEST(BuiltinProcMacros, GenerateTheirItemsOrRefuseOtherInput) {
  // Sets the optional parts of a function, flags, attribute and trailing expression alike, so that
  // the test row shows which are kept in the copy.
  ast::FuncDef target = func("f", {{"a", "i64"}, {"b", "&str"}}, "i64", {expr_stmt(call("g"))}, "");
  target.ret_expr = ast::NodeBox(V("a"));
  target.async_ = true;
  target.const_ = true;
  target.pub_ = true;
  target.attrs = {"test"};

  // Parameters, return type, body, async_ and const_ carry over to test_f; the trailing expression
  // a, pub_ and the attribute don't, and the doc becomes Test for f.
  ast::FuncDef test_copy = func("test_f", target.params, "i64", target.body, "Test for f");
  test_copy.async_ = true;
  test_copy.const_ = true;

  ast::StructDef builder;
  builder.name = "PBuilder";
  builder.fields = {{"x", "i64"}, {"y", "String"}};
  builder.doc = "Builder for P";
  builder.pub_ = true;
  // Copied from the filled builder and then emptied, so the name, doc and pub_ stay the same as
  // for a struct with fields.
  ast::StructDef empty_builder = builder;
  empty_builder.fields = {};

  // For x of type i64 this is fn x(self: &mut PBuilder, x: i64) -> &mut PBuilder, with the body
  // self.x = x; return self. Returning self lets setter calls be chained.
  auto setter = [](std::string field, std::string ty) {
    return builder_fn(func(field, {{"self", "&mut PBuilder"}, {field, ty}}, "&mut PBuilder",
                           {expr_stmt(assign(self_dot(field), V(field))), ret(V("self"))}, "Set " + field + " field"));
  };
  // Takes self by value, unlike the setters. For x and y the body returns P { x: self.x, y: self.y
  // }, and with no fields it returns P {}.
  auto build_fn = [](std::vector<std::string> fields) {
    ast::StructLit lit{"P", {}};
    for (auto& f : fields) lit.fields.emplace_back(f, self_dot(f));
    return builder_fn(func("build", {{"self", "PBuilder"}}, "P", {ret(std::move(lit))}, "Build the final struct"));
  };
  const AstNode builder_of = builder_fn(func("builder", {}, "PBuilder", {ret(ast::StructLit{"PBuilder", {}})},
                                             "Create a new builder"));

  // Each field is cloned by a call on itself, as in a: self.a.clone(), whatever its declared type,
  // and self is only borrowed.
  ast::FuncDef clone = func("clone", {{"self", "&P"}}, "P",
                            {ret(ast::StructLit{"P",
                                                {{"a", mcall(self_dot("a"), "clone")},
                                                 {"b", mcall(self_dot("b"), "clone")}}})},
                            "Clone implementation for P");
  clone.single_line = true;
  ast::FuncDef clone_empty = func("clone", {{"self", "&P"}}, "P", {ret(ast::StructLit{"P", {}})},
                                  "Clone implementation for P");
  clone_empty.single_line = true;

  // With three fields the expected body has two separators, one before each field but the first.
  // That makes 11 statements, counting the opening and closing text and the final return.
  auto debug_field = [](std::string f) { return expr_stmt(mcall(V("f"), "debug_field", {self_dot(f)})); };

  const AstNode p = struct_def("P", {});
  const AstNode p_ab = struct_def("P", {{"a", "i64"}, {"b", "Vec<i64>"}});
  const AstNode p_abc = struct_def("P", {{"a", "i64"}, {"b", "i64"}, {"c", "i64"}});
  const AstNode p_xy = struct_def("P", {{"x", "i64"}, {"y", "String"}});
  const AstNode e_empty = enum_def("E", {});
  const AstNode e_ab = enum_def("E", {{"A", {}}, {"B", {"i64", "bool"}}});

  struct Case {
    std::string what;
    ProcMacroFn macro;
    // nullopt is a macro used with no item. The others refuse it, while simple_function_macro
    // gives the same unsafe block around 42 with or without input.
    std::optional<AstNode> input;
    std::string expected;  // debug text of the nodes, or "fails: ..."
  };
  const std::vector<Case> cases = {
      {"Copy on a struct", builtin::derive_copy, p, debug_text(Nodes{impl("Copy", "P", {})})},
      {"Copy on an enum", builtin::derive_copy, e_ab, "fails: derive(Copy) can only be used on structs"},
      {"Copy without input", builtin::derive_copy, std::nullopt, "fails: derive(Copy) requires a target type"},

      {"Clone on P { a, b }", builtin::derive_clone, p_ab, debug_text(Nodes{impl("Clone", "P", {clone})})},
      {"Clone on P {}", builtin::derive_clone, p, debug_text(Nodes{impl("Clone", "P", {clone_empty})})},
      {"Clone on a function", builtin::derive_clone, AstNode(target),
       "fails: derive(Clone) can only be used on structs"},
      {"Clone without input", builtin::derive_clone, std::nullopt, "fails: derive(Clone) requires a target type"},

      {"Debug on P {}", builtin::derive_debug, p, debug_text(Nodes{debug_impl("P", {write("P { "), write(" }"), ok_unit()})})},
      {"Debug on P { a, b, c }", builtin::derive_debug, p_abc,
       debug_text(Nodes{debug_impl("P", {write("P { "), write("a: "), debug_field("a"), write(", "), write("b: "),
                                         debug_field("b"), write(", "), write("c: "), debug_field("c"), write(" }"),
                                         ok_unit()})})},
      {"Debug on an enum without variants", builtin::derive_debug, e_empty,
       debug_text(Nodes{debug_impl("E", {match(V("self"), {}), ok_unit()})})},
      {"Debug on an enum with a payload variant", builtin::derive_debug, e_ab,
       debug_text(Nodes{debug_impl(
           "E", {match(V("self"), {{V("A"), mcall(V("f"), "write_str", {ast::StringLit{"A"}})},
                                   {V("B"), mcall(V("f"), "write_str", {ast::StringLit{"B"}})}}),
                 ok_unit()})})},
      {"Debug on a function", builtin::derive_debug, AstNode(target),
       "fails: derive(Debug) can only be used on structs or enums"},
      {"Debug without input", builtin::derive_debug, std::nullopt, "fails: derive(Debug) requires a target type"},

      {"test on f", builtin::test_attribute, AstNode(target), debug_text(Nodes{test_copy})},
      {"test on a struct", builtin::test_attribute, p, "fails: #[test] can only be used on functions"},
      {"test without input", builtin::test_attribute, std::nullopt,
       "fails: test attribute requires a target function"},

      {"generate_builder on P { x, y }", builtin::generate_builder, p_xy,
       debug_text(Nodes{builder, setter("x", "i64"), setter("y", "String"), build_fn({"x", "y"}), builder_of})},
      {"generate_builder on P {}", builtin::generate_builder, p,
       debug_text(Nodes{empty_builder, build_fn({}), builder_of})},
      {"generate_builder on an enum", builtin::generate_builder, e_empty,
       "fails: #[generate_builder] can only be used on structs"},
      {"generate_builder without input", builtin::generate_builder, std::nullopt,
       "fails: generate_builder attribute requires a target struct"},

      {"simple_function_macro", builtin::simple_function_macro, p,
       debug_text(Nodes{expr_stmt(ast::Unsafe{{expr_stmt(L(42))}})})},
      {"simple_function_macro without input", builtin::simple_function_macro, std::nullopt,
       debug_text(Nodes{expr_stmt(ast::Unsafe{{expr_stmt(L(42))}})})},
  };
  for (const Case& c : cases) {
    ProcMacroContext context;
    context.input = c.input;
    EXPECT_EQ(shown(c.macro(context)), c.expected) << c.what;
  }
}

}  // namespace
