// Inference rules of expressions and statements, and pattern checking.
// Children are inferred in a fixed order and every rule appends its
// constraints in the order written here: solving later reports the first
// type of a failing pair as the expected one, so the order is the contract.
#include <fmt/format.h>

#include "middle/resolver/new_resolver.hpp"
#include "middle/types/text_util.hpp"
#include "support/overloaded.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

using support::fail;
using types::ArraySize;
using types::Type;
using types::TypeTag;
using types::TypeVar;

namespace {

using TypeResult = support::Result<Type>;

Type fresh() { return Type::variable(TypeVar::fresh()); }
Type bool_type() { return Type::from_tag(TypeTag::Bool); }
Type i64_type() { return Type::from_tag(TypeTag::I64); }

bool is_condition_tag(TypeTag tag) {
  return tag == TypeTag::I32 || tag == TypeTag::I64 || tag == TypeTag::U32 || tag == TypeTag::U64 ||
         tag == TypeTag::Bool;
}

std::string not_implemented(const ast::AstNode& node) {
  return fmt::format("Type inference not implemented for: {}", ast::debug_text(node));
}

// A field name that reads as an unsigned 64-bit decimal number.
bool is_position(std::string_view name) { return types::detail::parse_u64(name).ok(); }

}  // namespace

support::Result<Type> InferContext::infer(const ast::AstNode& node) {
  return support::with_stack_headroom([&] { return infer_here(node); });
}

support::Status InferContext::check_pattern(const ast::AstNode& pattern, const Type& expected) {
  return support::with_stack_headroom([&] { return check_pattern_here(pattern, expected); });
}

// Every statement in order; a final expression statement gives its inner
// expression's type instead of the unit type.
support::Result<Type> InferContext::infer_block(const ast::Nodes& body) {
  if (body.empty()) return Type::unit();
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    auto t = infer(body[i]);
    if (!t) return t;
  }
  const ast::AstNode& last = body.back();
  if (const auto* stmt = last.get_if<ast::ExprStmt>()) return infer(*stmt->expr);
  return infer(last);
}

// Every statement in order; the type of the last one as it is (a final
// expression statement gives the unit type), the unit type for none.
support::Result<Type> InferContext::infer_statements(const ast::Nodes& body) {
  Type last = Type::unit();
  for (const ast::AstNode& n : body) {
    auto t = infer(n);
    if (!t) return t;
    last = std::move(*t);
  }
  return last;
}

// Each statement of a list in order, for bodies whose type is not used.
support::Status InferContext::infer_each(const ast::Nodes& body) {
  for (const ast::AstNode& n : body) {
    auto t = infer(n);
    if (!t) return fail(t.error());
  }
  return support::ok_status();
}

support::Result<Type> InferContext::infer_here(const ast::AstNode& node) {
  using namespace ast;

  return std::visit(
      support::Overloaded{
          [&](const Lit&) -> TypeResult { return i64_type(); },
          [&](const FloatLit&) -> TypeResult { return Type::from_tag(TypeTag::F64); },
          [&](const StringLit&) -> TypeResult { return Type::from_tag(TypeTag::Str); },
          [&](const Bool&) -> TypeResult { return bool_type(); },
          [&](const Var& v) -> TypeResult {
            auto t = lookup(v.name);
            if (!t) return fail(fmt::format("Undefined variable: {}", v.name));
            return *t;
          },
          [&](const BinaryOp& op) { return infer_binary(op); },
          [&](const UnaryOp& op) -> TypeResult {
            auto t = infer(*op.expr);
            if (!t) return t;
            if (op.op == "!") {
              constrain_eq(*t, bool_type());
              return bool_type();
            }
            if (op.op == "-" || op.op == "~") return t;
            return fail(fmt::format("Unknown unary operator: {}", op.op));
          },
          [&](const Range& r) -> TypeResult {
            if (auto s = infer(*r.start); !s) return s;
            if (auto e = infer(*r.end); !e) return e;
            return Type::from_tag(TypeTag::Range);
          },
          [&](const Cast& c) -> TypeResult {
            if (auto e = infer(*c.expr); !e) return e;
            return parse_type_string(c.ty);
          },
          [&](const Await& a) -> TypeResult {
            auto t = infer(*a.expr);
            if (!t) return t;
            if (const auto* n = t->as<Type::Named>(); n && n->name == "Future" && n->args.size() == 1) {
              return n->args[0];
            }
            return fresh();
          },
          [&](const FieldAccess& f) -> TypeResult {
            if (auto b = infer(*f.base); !b) return b;
            return fresh();
          },
          [&](const Subscript& s) -> TypeResult {
            auto b = infer(*s.base);
            if (!b) return b;
            auto i = infer(*s.index);
            if (!i) return i;
            constrain_eq(std::move(*i), i64_type());
            Type element = fresh();
            constrain_eq(std::move(*b), Type::array(element, ArraySize::literal(0)));
            return element;
          },
          [&](const ArrayLit& a) -> TypeResult {
            if (a.elements.empty()) return Type::array(fresh(), ArraySize::literal(0));
            auto first = infer(a.elements[0]);
            if (!first) return first;
            for (size_t i = 1; i < a.elements.size(); ++i) {
              auto t = infer(a.elements[i]);
              if (!t) return t;
              constrain_eq(*first, std::move(*t));
            }
            return Type::array(std::move(*first), ArraySize::literal(a.elements.size()));
          },
          [&](const ArrayRepeat& a) -> TypeResult {
            auto v = infer(*a.value);
            if (!v) return v;
            auto s = infer(*a.size);
            if (!s) return s;
            constrain_eq(std::move(*s), i64_type());
            // A negative literal count has no length to give: it stays unspecified.
            const auto* lit = a.size->get_if<Lit>();
            uint64_t n = lit && lit->value > 0 ? static_cast<uint64_t>(lit->value) : 0;
            return Type::array(std::move(*v), ArraySize::literal(n));
          },
          [&](const DynamicArrayLit& d) -> TypeResult {
            auto element = parse_type_string(d.elem_type);
            if (!element) return fail(fmt::format("Failed to parse type '{}': {}", d.elem_type, element.error()));
            for (const AstNode& e : d.elements) {
              auto t = infer(e);
              if (!t) return t;
              constrain_eq(std::move(*t), *element);
            }
            return Type::dynamic_array(std::move(*element));
          },
          [&](const StructLit& s) -> TypeResult {
            auto it = type_constructors.find(s.variant);
            Type result = it != type_constructors.end() ? it->second : Type::named(s.variant);
            for (const auto& [name, value] : s.fields) {
              if (auto t = infer(value); !t) return t;
            }
            return result;
          },
          [&](const Call& c) { return infer_call(c); },
          [&](const PathCall& p) { return infer_path_call(p); },
          [&](const ExprStmt& s) -> TypeResult {
            if (auto t = infer(*s.expr); !t) return t;
            return Type::unit();
          },
          [&](const Let& l) { return infer_let(l); },
          [&](const Assign& a) { return infer_assign(a); },
          [&](const Block& b) { return infer_block(b.body); },
          [&](const If& i) { return infer_if(i); },
          [&](const IfLet& i) { return infer_if_let(i); },
          [&](const Match& m) { return infer_match(m); },
          [&](const While& w) -> TypeResult {
            auto c = infer(*w.cond);
            if (!c) return c;
            constrain_eq(std::move(*c), bool_type());
            if (auto s = infer_each(w.body); !s) return fail(s.error());
            return Type::unit();
          },
          [&](const Loop& l) -> TypeResult {
            if (auto s = infer_each(l.body); !s) return fail(s.error());
            return Type::unit();
          },
          [&](const For& f) { return infer_for(f); },
          [&](const Return& r) -> TypeResult {
            if (auto t = infer(*r.value); !t) return t;
            return Type::unit();
          },
          [&](const Break& b) -> TypeResult {
            if (b.value) {
              if (auto t = infer(**b.value); !t) return t;
            }
            return Type::unit();
          },
          [&](const Continue& c) -> TypeResult {
            if (c.value) {
              if (auto t = infer(**c.value); !t) return t;
            }
            return Type::unit();
          },
          [&](const Closure& c) { return infer_closure(c); },
          [&](const Use&) -> TypeResult { return Type::unit(); },
          [&](const FuncDef&) { return infer_item(node); },
          [&](const ImplBlock&) { return infer_item(node); },
          [&](const EnumDef&) { return infer_item(node); },
          [&](const StructDef&) { return infer_item(node); },
          [&](const TypeAlias&) { return infer_item(node); },
          [&](const ConstDef&) { return infer_item(node); },
          [&](const auto&) -> TypeResult { return fail(not_implemented(node)); },
      },
      node.variant());
}

support::Result<Type> InferContext::infer_call(const ast::Call& c) {
  if (c.receiver) {
    // Method calls are not typed: the arguments are never looked at.
    if (auto r = infer(**c.receiver); !r) return r;
    return fresh();
  }
  if (!c.type_args.empty()) {
    std::vector<Type> type_args;
    for (const std::string& text : c.type_args) {
      auto t = parse_type_string(text);
      if (!t) return t;
      type_args.push_back(std::move(*t));
    }
    return infer_generic_call(c.method, type_args, c.args);
  }
  auto it = functions.find(c.method);
  if (it == functions.end()) return fail(fmt::format("Unknown function: {}", c.method));
  Type callee = it->second;
  return infer_call_steps(callee, c.args);
}

support::Result<Type> InferContext::infer_path_call(const ast::PathCall& p) {
  std::string key = fmt::format("{}::{}", support::join(p.path, "::"), p.method);
  auto it = functions.find(key);
  if (it == functions.end()) it = functions.find(p.method);
  if (it == functions.end()) return fail(fmt::format("Unknown function: {}", key));
  Type callee = it->second;
  return infer_call_steps(callee, p.args);
}

support::Result<Type> InferContext::infer_let(const ast::Let& l) {
  auto v = infer(*l.expr);
  if (!v) return v;
  if (l.ty) {
    auto annotated = parse_type_string(*l.ty);
    if (!annotated) return annotated;
    constrain_eq(std::move(*v), *annotated);
    if (auto p = check_pattern(*l.pattern, *annotated); !p) return fail(p.error());
  } else {
    if (auto p = check_pattern(*l.pattern, *v); !p) return fail(p.error());
  }
  return Type::unit();
}

support::Result<Type> InferContext::infer_assign(const ast::Assign& a) {
  auto v = infer(*a.value);
  if (!v) return v;
  const auto* target = a.target->get_if<ast::Var>();
  if (target == nullptr) return fail("Complex assignment not yet supported");
  if (auto it = variables.find(target->name); it != variables.end()) {
    constrain_eq(it->second, *v);
  } else {
    declare(target->name, *v);
  }
  return v;
}

support::Result<Type> InferContext::infer_if(const ast::If& i) {
  auto c = infer(*i.cond);
  if (!c) return c;
  if (!is_condition_tag(c->tag())) return fail("If condition must be boolean or integer");
  auto t = infer_block(i.then);
  if (!t) return t;
  auto e = infer_block(i.else_);
  if (!e) return e;
  if (i.else_.empty()) return Type::unit();
  constrain_eq(*t, std::move(*e));
  return t;
}

support::Result<Type> InferContext::infer_if_let(const ast::IfLet& i) {
  auto s = infer(*i.expr);
  if (!s) return s;
  if (auto p = check_pattern(*i.pattern, *s); !p) return fail(p.error());
  auto t = infer_statements(i.then);
  if (!t) return t;
  auto e = infer_statements(i.else_);
  if (!e) return e;
  constrain_eq(*t, std::move(*e));
  return t;
}

support::Result<Type> InferContext::infer_match(const ast::Match& m) {
  auto s = infer(*m.scrutinee);
  if (!s) return s;
  std::vector<Type> bodies;
  for (const ast::MatchArm& arm : m.arms) {
    if (auto p = check_pattern(*arm.pattern, *s); !p) return fail(p.error());
    if (arm.guard) {
      auto g = infer(**arm.guard);
      if (!g) return g;
      constrain_eq(std::move(*g), bool_type());
    }
    auto b = infer(*arm.body);
    if (!b) return b;
    bodies.push_back(std::move(*b));
  }
  if (bodies.empty()) return Type::unit();
  for (size_t i = 1; i < bodies.size(); ++i) constrain_eq(bodies[0], bodies[i]);
  return bodies[0];
}

support::Result<Type> InferContext::infer_for(const ast::For& f) {
  auto t = infer(*f.expr);
  if (!t) return t;
  constrain_eq(std::move(*t), Type::from_tag(TypeTag::Range));
  if (const auto* v = f.pattern->get_if<ast::Var>()) {
    declare(v->name, i64_type());
  } else if (auto p = check_pattern(*f.pattern, i64_type()); !p) {
    return fail(p.error());
  }
  if (auto s = infer_each(f.body); !s) return fail(s.error());
  return Type::unit();
}

support::Result<Type> InferContext::infer_binary(const ast::BinaryOp& op) {
  auto l = infer(*op.left);
  if (!l) return l;
  auto r = infer(*op.right);
  if (!r) return r;
  constrain_eq(*l, *r);
  static constexpr std::string_view kArithmetic[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
  static constexpr std::string_view kComparison[] = {"<", ">", "==", "!=", "<=", ">="};
  for (std::string_view a : kArithmetic) {
    if (op.op == a) return l;
  }
  for (std::string_view c : kComparison) {
    if (op.op == c) return bool_type();
  }
  if (op.op == "&&" || op.op == "||") {
    constrain_eq(std::move(*l), bool_type());
    constrain_eq(std::move(*r), bool_type());
    return bool_type();
  }
  if (op.op == "..") return Type::from_tag(TypeTag::Range);
  return fail(fmt::format("Unknown operator: {}", op.op));
}

// Calls of a found entry: a non-function entry is the call's type as it
// stands, and its arguments are not looked at.
support::Result<Type> InferContext::infer_call_steps(const Type& callee, const ast::Nodes& args) {
  const auto* fn = callee.as<Type::Function>();
  if (fn == nullptr) return callee;
  if (args.size() != fn->params.size()) {
    return fail(fmt::format("Wrong number of arguments: expected {}, got {}", fn->params.size(), args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    auto t = infer(args[i]);
    if (!t) return t;
    constrain_eq(std::move(*t), fn->params[i]);
  }
  return *fn->result;
}

// ---- patterns ----------------------------------------------------------------------

support::Status InferContext::check_pattern_here(const ast::AstNode& pattern, const Type& expected) {
  using namespace ast;
  return std::visit(
      support::Overloaded{
          [&](const Lit&) -> support::Status {
            constrain_eq(expected, i64_type());
            return support::ok_status();
          },
          [&](const Bool&) -> support::Status {
            constrain_eq(expected, bool_type());
            return support::ok_status();
          },
          [&](const Var& v) -> support::Status {
            declare(v.name, expected);
            return support::ok_status();
          },
          [&](const Ignore&) -> support::Status { return support::ok_status(); },
          [&](const Tuple& t) -> support::Status {
            // The expected type as written: a variable is no tuple here.
            const auto* tuple = expected.as<Type::Tuple>();
            if (tuple == nullptr) {
              return fail(fmt::format("Tuple pattern used with non-tuple type: {}", expected.debug_text()));
            }
            if (t.elements.size() != tuple->elements.size()) {
              return fail(fmt::format("Tuple pattern has {} elements but type has {}", t.elements.size(),
                                      tuple->elements.size()));
            }
            for (size_t i = 0; i < t.elements.size(); ++i) {
              auto p = check_pattern(t.elements[i], tuple->elements[i]);
              if (!p) return fail(fmt::format("In tuple element {}: {}", i, p.error()));
            }
            return support::ok_status();
          },
          [&](const StructPattern& s) { return check_struct_pattern(s, expected); },
          [&](const TypeAnnotatedPattern& a) -> support::Status {
            auto annotated = parse_type_string(a.ty);
            if (!annotated) return fail(annotated.error());
            constrain_eq(expected, *annotated);
            return check_pattern(*a.pattern, *annotated);
          },
          [&](const auto&) -> support::Status {
            return fail(fmt::format("Pattern type not supported yet: {}", ast::debug_text(pattern)));
          },
      },
      pattern.variant());
}

// `Some(x)` is written with the field "0": positional patterns take the
// constructor's arguments, named ones a constructor without arguments.
support::Status InferContext::check_struct_pattern(const ast::StructPattern& pattern, const Type& expected) {
  bool positional = true;
  for (const auto& [name, field] : pattern.fields) positional = positional && is_position(name);
  std::vector<Type> field_types;
  for (size_t i = 0; i < pattern.fields.size(); ++i) field_types.push_back(positional ? fresh() : Type::unit());
  if (positional) {
    constrain_eq(expected, Type::named(pattern.variant, field_types));
  } else {
    constrain_eq(expected, Type::named(pattern.variant));
  }
  for (size_t i = 0; i < pattern.fields.size(); ++i) {
    Type field_type = positional ? field_types[i] : fresh();
    if (auto p = check_pattern(pattern.fields[i].second, field_type); !p) return p;
  }
  return support::ok_status();
}

}  // namespace kivo::middle::resolver
