// Built-in derives and attribute macros over struct, enum and function items.
// Needs: the context's input item. Gives: generated items; the input is only read.
#include "frontend/proc_macro/builtin.hpp"

#include <fmt/format.h>

namespace kivo::frontend::proc_macro::builtin {

namespace {

using ast::AstNode;
using ast::Nodes;
using support::fail;

AstNode method_call(AstNode receiver, std::string method, Nodes args) {
  return ast::Call{ast::NodeBox(std::move(receiver)), std::move(method), std::move(args), {}, false};
}

// Builds self.field, which works only inside functions whose parameter list includes self.
AstNode self_field(const std::string& field) { return ast::FieldAccess{ast::Var{"self"}, field}; }

AstNode statement(AstNode expr) { return ast::ExprStmt{std::move(expr)}; }

// The receiver name f must match the second parameter that derive_debug gives the fmt function.
AstNode write_str(std::string text) { return method_call(ast::Var{"f"}, "write_str", {ast::StringLit{std::move(text)}}); }

// Ok is built as a method call on the name Result, with an empty tuple as its argument.
AstNode return_ok_unit() {
  return ast::Return{method_call(ast::Var{"Result"}, "Ok", {ast::Tuple{}})};
}

// Fills the common parts only. Flags such as pub_, async_ and single_line keep their defaults
// until the caller sets them.
ast::FuncDef function(std::string name, ast::Params params, std::string ret, Nodes body, std::string doc) {
  ast::FuncDef f;
  f.name = std::move(name);
  f.params = std::move(params);
  f.ret = std::move(ret);
  f.body = std::move(body);
  f.doc = std::move(doc);
  return f;
}

ast::ImplBlock impl_block(std::string concept_name, const std::string& ty, Nodes body) {
  ast::ImplBlock impl;
  // The doc text has to be made before concept_name is moved on the next line.
  impl.doc = fmt::format("{} implementation for {}", concept_name, ty);
  impl.concept_ = std::move(concept_name);
  impl.ty = ty;
  impl.body = std::move(body);
  return impl;
}

// Emits one write per piece of text. For a struct P with fields x and y, the calls write "P { ",
// "x: ", the value of x, ", ", "y: ", the value of y and " }". With no fields just the two ends
// remain, giving "P {  }".
Nodes debug_struct_body(const ast::StructDef& s) {
  Nodes body{statement(write_str(fmt::format("{} {{ ", s.name)))};
  for (size_t i = 0; i < s.fields.size(); ++i) {
    const std::string& field = s.fields[i].first;
    if (i > 0) body.push_back(statement(write_str(", ")));
    body.push_back(statement(write_str(fmt::format("{}: ", field))));
    body.push_back(statement(method_call(ast::Var{"f"}, "debug_field", {self_field(field)})));
  }
  body.push_back(statement(write_str(" }")));
  body.push_back(return_ok_unit());
  return body;
}

// One arm per variant, each writing the variant's bare name; payloads are neither matched nor
// printed.
Nodes debug_enum_body(const ast::EnumDef& e) {
  ast::Match match{ast::Var{"self"}, {}};
  for (const auto& [variant, payload] : e.variants) {
    match.arms.push_back(ast::MatchArm{ast::Var{variant}, std::nullopt, write_str(variant)});
  }
  return Nodes{std::move(match), return_ok_unit()};
}

}  // namespace

// The generated impl has an empty body, and the struct's field types are not examined.
support::Result<Nodes> derive_copy(const ProcMacroContext& context) {
  if (!context.input) return fail("derive(Copy) requires a target type");
  const auto* s = context.input->get_if<ast::StructDef>();
  if (!s) return fail("derive(Copy) can only be used on structs");
  return Nodes{impl_block("Copy", s->name, {})};
}

// Clones field by field. For P with x and y, the body returns a P literal holding self.x.clone()
// and self.y.clone(), so each field type must offer clone.
support::Result<Nodes> derive_clone(const ProcMacroContext& context) {
  if (!context.input) return fail("derive(Clone) requires a target type");
  const auto* s = context.input->get_if<ast::StructDef>();
  if (!s) return fail("derive(Clone) can only be used on structs");
  ast::StructLit copy{s->name, {}};
  for (const auto& [field, ty] : s->fields) {
    copy.fields.emplace_back(field, method_call(self_field(field), "clone", {}));
  }
  ast::FuncDef clone = function("clone", {{"self", "&" + s->name}}, s->name, {ast::Return{std::move(copy)}},
                                fmt::format("Clone implementation for {}", s->name));
  clone.single_line = true;
  return Nodes{impl_block("Clone", s->name, {std::move(clone)})};
}

// The one derive here that takes enums as well as structs. Both branches must set name and body,
// as the shared code below builds the fmt function from them.
support::Result<Nodes> derive_debug(const ProcMacroContext& context) {
  if (!context.input) return fail("derive(Debug) requires a target type");
  std::string name;
  Nodes body;
  if (const auto* s = context.input->get_if<ast::StructDef>()) {
    name = s->name;
    body = debug_struct_body(*s);
  } else if (const auto* e = context.input->get_if<ast::EnumDef>()) {
    name = e->name;
    body = debug_enum_body(*e);
  } else {
    return fail("derive(Debug) can only be used on structs or enums");
  }
  ast::FuncDef fmt_fn = function("fmt", {{"self", "&" + name}, {"f", "&mut Formatter"}}, "Result", std::move(body),
                                 fmt::format("Debug implementation for {}", name));
  return Nodes{impl_block("Debug", name, {std::move(fmt_fn)})};
}

// Builds a new function from copies, since the context is read-only: adds becomes test_adds with
// the same parameters, return type and body. The doc text is replaced, and attribute arguments are
// not read.
support::Result<Nodes> test_attribute(const ProcMacroContext& context) {
  if (!context.input) return fail("test attribute requires a target function");
  const auto* f = context.input->get_if<ast::FuncDef>();
  if (!f) return fail("#[test] can only be used on functions");
  ast::FuncDef test = function("test_" + f->name, f->params, f->ret, f->body, fmt::format("Test for {}", f->name));
  // These flags are not parameters of the function helper, so they are carried over by hand;
  // without this an async function would lose its marker.
  test.async_ = f->async_;
  test.const_ = f->const_;
  return Nodes{std::move(test)};
}

// Returns the builder struct, one setter per field, then build and builder, all side by side and
// not inside an impl block. A struct with two fields gives five nodes.
support::Result<Nodes> generate_builder(const ProcMacroContext& context) {
  if (!context.input) return fail("generate_builder attribute requires a target struct");
  const auto* s = context.input->get_if<ast::StructDef>();
  if (!s) return fail("#[generate_builder] can only be used on structs");
  const std::string builder_name = s->name + "Builder";
  auto builder_fn = [](ast::FuncDef f) {
    f.single_line = true;
    f.pub_ = true;
    return f;
  };

  ast::StructDef builder;
  builder.name = builder_name;
  // Names and types are copied unchanged, so a setter can assign its argument directly to the
  // field.
  builder.fields = s->fields;
  builder.doc = fmt::format("Builder for {}", s->name);
  builder.pub_ = true;
  Nodes out{std::move(builder)};

  // Filled in the same loop that makes the setters, and moved into the body of build afterwards,
  // so build must be generated after the loop.
  ast::StructLit built{s->name, {}};
  for (const auto& [field, ty] : s->fields) {
    // Each setter assigns and then returns self as a mutable reference, which lets calls be
    // chained.
    Nodes body{statement(ast::Assign{self_field(field), ast::Var{field}}), ast::Return{ast::Var{"self"}}};
    out.push_back(builder_fn(function(field, {{"self", "&mut " + builder_name}, {field, ty}}, "&mut " + builder_name,
                                      std::move(body), fmt::format("Set {} field", field))));
    built.fields.emplace_back(field, self_field(field));
  }
  // Takes self by value, unlike the setters, and moves each builder field into the same field of
  // the target struct.
  out.push_back(builder_fn(function("build", {{"self", builder_name}}, s->name, {ast::Return{std::move(built)}},
                                    "Build the final struct")));
  out.push_back(builder_fn(
      function("builder", {}, builder_name, {ast::Return{ast::StructLit{builder_name, {}}}}, "Create a new builder")));
  return out;
}

// Ignores its context, so each call yields the same single statement: an unsafe block around the
// literal 42.
support::Result<Nodes> simple_function_macro(const ProcMacroContext&) {
  return Nodes{statement(ast::Unsafe{{statement(ast::Lit{42})}})};
}

}  // namespace kivo::frontend::proc_macro::builtin
