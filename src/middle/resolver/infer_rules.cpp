// Inference rules of expressions and statements, and pattern checking.
// Children are inferred in a fixed order and every rule appends its
// constraints in the order written here: solving later reports the first
// type of a failing pair as the expected one, so the order is the contract.
#include <fmt/format.h>

#include <cctype>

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

// Conditions are bools; integers are read as zero or not.
bool is_condition_tag(TypeTag tag) {
  return tag == TypeTag::I8 || tag == TypeTag::I16 || tag == TypeTag::I32 || tag == TypeTag::I64 ||
         tag == TypeTag::U8 || tag == TypeTag::U16 || tag == TypeTag::U32 || tag == TypeTag::U64 ||
         tag == TypeTag::Usize || tag == TypeTag::Bool;
}

std::string not_implemented(const ast::AstNode& node) {
  return fmt::format("Type inference not implemented for: {}", ast::debug_text(node));
}

// A field name that reads as an unsigned 64-bit decimal number.
bool is_position(std::string_view name) { return types::detail::parse_u64(name).ok(); }

// Whether `name` is still the built-in printer, not the program's own.
bool prints_any(const InferContext::Env& functions, const std::string& name) {
  auto it = functions.find(name);
  if (it == functions.end()) return true;
  const auto* fn = it->second.as<Type::Function>();
  return fn != nullptr && *fn->result == Type::unit();
}

// Whether a call's path names a module of the program (whose functions are
// registered by their own names), not a type, a trait or the library.
bool names_module(const std::vector<std::string>& path) {
  static constexpr std::string_view kNotModules[] = {"std", "core", "alloc", "i8",  "i16",   "i32",  "i64",
                                                     "u8",  "u16",  "u32",   "u64", "usize", "isize", "f32",
                                                     "f64", "bool", "char",  "str"};
  if (path.empty()) return false;
  for (std::string_view word : kNotModules) {
    if (path.front() == word) return false;
  }
  for (const std::string& segment : path) {
    if (segment.empty() || std::isupper(static_cast<unsigned char>(segment.front()))) return false;
  }
  return true;
}

}  // namespace

bool is_integer_type(const Type& t) {
  switch (t.tag()) {
    case TypeTag::I8: case TypeTag::I16: case TypeTag::I32: case TypeTag::I64: case TypeTag::U8:
    case TypeTag::U16: case TypeTag::U32: case TypeTag::U64: case TypeTag::Usize:
      return true;
    default:
      return false;
  }
}

support::Result<Type> InferContext::infer(const ast::AstNode& node) {
  return support::with_stack_headroom([&] { return infer_here(node); });
}

support::Status InferContext::check_pattern(const ast::AstNode& pattern, const Type& expected) {
  return support::with_stack_headroom([&] { return check_pattern_here(pattern, expected); });
}

// Every statement in order; a final expression statement gives its inner
// expression's type instead of the unit type. Statements before the last
// are thrown away, and so is the last one when the block's value is.
support::Result<Type> InferContext::infer_block(const ast::Nodes& body, bool used) {
  if (body.empty()) return Type::unit();
  for (size_t i = 0; i + 1 < body.size(); ++i) {
    auto t = infer_discarded(body[i]);
    if (!t) return t;
  }
  const ast::AstNode& last = body.back();
  if (!used) return infer_discarded(last);
  if (const auto* stmt = last.get_if<ast::ExprStmt>()) return infer(*stmt->expr);
  return infer(last);
}

support::Result<Type> InferContext::infer_scoped_block(const ast::Nodes& body, bool used) {
  enter_scope();
  auto t = infer_block(body, used);
  exit_scope();
  return t;
}

// Every statement in order, each thrown away; the type of the last one as it
// is (a final expression statement gives the unit type), the unit type for
// none.
support::Result<Type> InferContext::infer_statements(const ast::Nodes& body) {
  Type last = Type::unit();
  for (const ast::AstNode& n : body) {
    auto t = infer_discarded(n);
    if (!t) return t;
    last = std::move(*t);
  }
  return last;
}

// Each statement of a list in order, in a scope of its own, for bodies that
// give nothing (`what` names the body). A last expression written without
// `;` must give nothing too: its type is kept, to be judged once solved.
support::Status InferContext::infer_each(const ast::Nodes& body, std::string_view what) {
  enter_scope();
  auto t = [&]() -> TypeResult {
    for (size_t i = 0; i + 1 < body.size(); ++i) {
      if (auto t = infer_discarded(body[i]); !t) return t;
    }
    if (body.empty()) return Type::unit();
    const auto* open = body.back().get_if<ast::ExprStmt>();
    if (open == nullptr || open->closed) return infer_discarded(body.back());
    auto value = infer_discarded(*open->expr);
    if (value) keep_open_tail(*open->expr, *value, what);
    return value;
  }();
  exit_scope();
  if (!t) return fail(t.error());
  return support::ok_status();
}

// Branches, blocks and loops give what their own bodies give, which the
// rules for those bodies judge; a call that stops the program gives nothing.
void InferContext::keep_open_tail(const ast::AstNode& tail, const Type& type, std::string_view what) {
  if (tail.is<ast::If>() || tail.is<ast::IfLet>() || tail.is<ast::Match>() || tail.is<ast::Block>() ||
      tail.is<ast::Unsafe>() || tail.is<ast::Loop>() || tail.is<ast::While>() || tail.is<ast::For>() ||
      tail.is<ast::ComptimeBlock>() || tail.is<ast::MacroCall>() || diverges(tail)) {
    return;
  }
  open_tails_.push_back(OpenTail{current_item_, type, std::string(what)});
}

support::Result<Type> InferContext::infer_discarded(const ast::AstNode& node) {
  const ast::AstNode* target = &node;
  if (const auto* stmt = node.get_if<ast::ExprStmt>()) target = &*stmt->expr;
  discarded_ = target;
  auto t = infer(*target);
  if (discarded_ == target) discarded_ = nullptr;
  if (!t) return t;
  return node.is<ast::ExprStmt>() ? Type::unit() : std::move(*t);
}

support::Result<Type> InferContext::infer_here(const ast::AstNode& node) {
  using namespace ast;
  const bool used = discarded_ != &node;
  discarded_ = nullptr;

  return std::visit(
      support::Overloaded{
          [&](const Lit&) -> TypeResult { return i64_type(); },
          [&](const FloatLit&) -> TypeResult { return Type::from_tag(TypeTag::F64); },
          [&](const StringLit&) -> TypeResult { return Type::from_tag(TypeTag::Str); },
          [&](const FString& f) -> TypeResult {
            for (const AstNode& part : f.parts) {
              if (auto t = infer(part); !t) return t;
            }
            return Type::from_tag(TypeTag::Str);
          },
          [&](const Bool&) -> TypeResult { return bool_type(); },
          [&](const Var& v) { return infer_var(v); },
          [&](const BinaryOp& op) { return infer_binary(op); },
          [&](const UnaryOp& op) { return infer_unary(op); },
          [&](const Range& r) -> TypeResult {
            auto s = infer(*r.start);
            if (!s) return s;
            auto e = infer(*r.end);
            if (!e) return e;
            relate(*s, *e);
            return Type::from_tag(TypeTag::Range);
          },
          [&](const Cast& c) -> TypeResult {
            if (auto e = infer(*c.expr); !e) return e;
            return parse_type_string(c.ty);
          },
          [&](const Await& a) -> TypeResult {
            auto t = infer(*a.expr);
            if (!t) return t;
            Type awaited = now(*t);
            if (const auto* n = awaited.as<Type::Named>(); n && n->name == "Future" && n->args.size() == 1) {
              return n->args[0];
            }
            if (const auto* f = awaited.as<Type::AsyncFunction>()) return *f->result;
            return fresh();
          },
          [&](const TryProp& t) -> TypeResult {
            auto inner = infer(*t.expr);
            if (!inner) return inner;
            Type tried = now(*inner);
            check_tried(tried);
            if (const auto* n = tried.as<Type::Named>();
                n && (n->name == "Option" || n->name == "Result") && !n->args.empty()) {
              return n->args[0];
            }
            return fresh();
          },
          [&](const FieldAccess& f) { return infer_field(f); },
          [&](const Subscript& s) { return infer_subscript(s); },
          [&](const Tuple& t) -> TypeResult {
            std::vector<Type> elements;
            for (const AstNode& e : t.elements) {
              auto et = infer(e);
              if (!et) return et;
              elements.push_back(std::move(*et));
            }
            return Type::tuple(std::move(elements));
          },
          [&](const ArrayLit& a) -> TypeResult {
            if (a.elements.empty()) return Type::array(fresh(), ArraySize::literal(0));
            auto first = infer(a.elements[0]);
            if (!first) return first;
            for (size_t i = 1; i < a.elements.size(); ++i) {
              auto t = infer(a.elements[i]);
              if (!t) return t;
              relate_elements(*first, *t);
            }
            return Type::array(std::move(*first), ArraySize::literal(a.elements.size()));
          },
          [&](const ArrayRepeat& a) -> TypeResult {
            auto v = infer(*a.value);
            if (!v) return v;
            auto s = infer(*a.size);
            if (!s) return s;
            constrain_eq(i64_type(), std::move(*s));
            // A count not written as a positive literal leaves the length open.
            const auto* lit = a.size->get_if<Lit>();
            uint64_t n = lit && lit->value > 0 ? static_cast<uint64_t>(lit->value) : 0;
            return Type::array(std::move(*v), ArraySize::literal(n));
          },
          [&](const DynamicArrayLit& d) -> TypeResult {
            std::optional<Type> element;
            if (!support::trim_white_space(d.elem_type).empty()) {
              auto read = parse_type_string(d.elem_type);
              if (!read) return fail(fmt::format("Failed to parse type '{}': {}", d.elem_type, read.error()));
              element = std::move(*read);
            }
            for (const AstNode& e : d.elements) {
              auto t = infer(e);
              if (!t) return t;
              if (element) {
                relate_elements(*element, *t);
              } else {
                element = std::move(*t);
              }
            }
            return Type::dynamic_array(element ? std::move(*element) : fresh());
          },
          [&](const StructLit& s) { return infer_struct_lit(s); },
          [&](const Call& c) { return infer_call(c); },
          [&](const PathCall& p) { return infer_path_call(p); },
          [&](const ExprStmt& s) -> TypeResult {
            if (auto t = infer_discarded(*s.expr); !t) return t;
            return Type::unit();
          },
          [&](const Let& l) { return infer_let(l); },
          [&](const Assign& a) { return infer_assign(a); },
          [&](const AssignOp& a) -> TypeResult {
            auto target = infer(*a.target);
            if (!target) return target;
            auto value = infer(*a.value);
            if (!value) return value;
            if (a.op != "<<" && a.op != ">>" && !own_operator(*target, *value)) relate(*target, *value);
            return Type::unit();
          },
          [&](const Block& b) { return infer_scoped_block(b.body, used); },
          [&](const Unsafe& b) { return infer_scoped_block(b.body, used); },
          [&](const ComptimeBlock& b) { return infer_scoped_block(b.body, used); },
          [&](const Defer& d) -> TypeResult {
            if (auto t = infer_discarded(*d.stmt); !t) return t;
            return Type::unit();
          },
          [&](const TimingOwned& t) { return infer(*t.inner); },
          [&](const If& i) { return infer_if(i, used); },
          [&](const IfLet& i) { return infer_if_let(i, used); },
          [&](const Match& m) { return infer_match(m, used); },
          [&](const While& w) -> TypeResult {
            auto c = infer(*w.cond);
            if (!c) return c;
            if (!is_condition_tag(now(*c).tag())) constrain_eq(bool_type(), std::move(*c));
            auto body = infer_loop(w.body, false, "a `while` body");
            if (!body) return body;
            return Type::unit();
          },
          [&](const Loop& l) { return infer_loop(l.body, true, "a `loop` body"); },
          [&](const For& f) { return infer_for(f); },
          // A jump has no value of its own: it fits wherever a value is wanted.
          [&](const Return& r) -> TypeResult {
            auto t = infer(*r.value);
            if (!t) return t;
            // A bare `return` carries the unit value.
            if (!return_types_.empty()) relate(return_types_.back(), *t);
            return fresh();
          },
          [&](const Break& b) -> TypeResult {
            Type value = Type::unit();
            if (b.value) {
              auto t = infer(**b.value);
              if (!t) return t;
              value = std::move(*t);
            }
            if (!loop_results_.empty() && loop_results_.back()) relate(*loop_results_.back(), value);
            return fresh();
          },
          [&](const Continue& c) -> TypeResult {
            if (c.value) {
              if (auto t = infer(**c.value); !t) return t;
            }
            return fresh();
          },
          [&](const Closure& c) { return infer_closure(c); },
          [&](const Use&) -> TypeResult { return Type::unit(); },
          [&](const MacroDef&) -> TypeResult { return Type::unit(); },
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

// A name is a variable, else a function or unit variant used as a value. A
// name nothing binds is not this check's to report (lowering refuses it), so
// it only gives an unknown type.
support::Result<Type> InferContext::infer_var(const ast::Var& v) {
  if (auto t = lookup(v.name)) return *t;
  if (auto key = variant_key(v.name)) return instantiate(functions.at(*key));
  if (auto it = functions.find(v.name); it != functions.end()) return instantiate(it->second);
  return fresh();
}

support::Result<Type> InferContext::infer_unary(const ast::UnaryOp& op) {
  auto t = infer(*op.expr);
  if (!t) return t;
  if (op.op == "!") {
    // On an integer it flips the bits.
    Type operand = now(*t);
    if (is_integer_type(operand)) return operand;
    // A struct or enum of the program's: its `impl Not`, whose output is
    // taken to be the operand's type as arithmetic takes it.
    if (operand.as<Type::Named>()) return operand;
    // Not yet known: a boolean or an integer alike keeps its type under `!`.
    if (operand.as<Type::Variable>()) return operand;
    constrain_eq(bool_type(), operand);
    return bool_type();
  }
  if (op.op == "-") check_negated(now(*t));
  if (op.op == "-" || op.op == "~") return t;
  if (op.op == "&") return Type::ref(std::move(*t), types::lifetime::Lifetime::static_(), types::Mutability::Immutable);
  if (op.op == "&mut") return Type::ref(std::move(*t), types::lifetime::Lifetime::static_(), types::Mutability::Mutable);
  if (op.op == "*") {
    Type operand = now(*t);
    if (const auto* r = operand.as<Type::Ref>()) return *r->referent;
    if (const auto* p = operand.as<Type::Ptr>()) return *p->pointee;
    // Through a value that is no reference (a copy bound by a pattern) the
    // value itself is meant.
    if (operand.as<Type::Variable>()) return fresh();
    if (const auto* named = operand.as<Type::Named>(); named && dereferenceable_types_.count(named->name) != 0)
      return fresh();
    return operand;
  }
  return fail(fmt::format("Unknown unary operator: {}", op.op));
}

support::Result<Type> InferContext::infer_subscript(const ast::Subscript& s) {
  auto b = infer(*s.base);
  if (!b) return b;
  auto i = infer(*s.index);
  if (!i) return i;
  const bool slicing = now(*i).is(TypeTag::Range) || s.index->is<ast::Range>();
  Type base = now(*b);
  // Only a sequence is indexed by a number: a map takes its key, a type of
  // the program whatever its index operator takes.
  if (auto element = element_of(base)) {
    if (!slicing) {
      relate(i64_type(), *i);
      return *element;
    }
    return Type::slice(std::move(*element));
  }
  const Type* bare = &base;
  while (const auto* r = bare->as<Type::Ref>()) bare = &*r->referent;
  // Only a type known to have no elements is an error; maps and other
  // containers of the library index too.
  if (is_integer_type(*bare) || bare->is(TypeTag::Bool) || bare->is(TypeTag::F64) || bare->is(TypeTag::F32)) {
    constrain_eq(Type::slice(fresh()), *bare);
  }
  if (bare->as<Type::Tuple>()) {
    certain(fmt::format("cannot index into the tuple `{}`: its parts are read as `.0`, `.1`", bare->display_name()));
  }
  return fresh();
}

support::Result<Type> InferContext::infer_field(const ast::FieldAccess& f) {
  auto b = infer(*f.base);
  if (!b) return b;
  Type base = now(*b);
  const Type* bare = &base;
  while (const auto* r = bare->as<Type::Ref>()) bare = &*r->referent;
  if (const auto* tuple = bare->as<Type::Tuple>()) {
    if (is_position(f.field)) {
      auto at = types::detail::parse_u64(f.field);
      if (*at < tuple->elements.size()) return tuple->elements[*at];
    }
    certain(fmt::format("no field `{}` on the tuple `{}`", f.field, bare->display_name()));
    return fresh();
  }
  if (const auto* named = bare->as<Type::Named>()) {
    if (auto it = struct_fields_.find(named->name); it != struct_fields_.end()) {
      for (const auto& [name, text] : it->second) {
        if (name != f.field) continue;
        if (auto t = parse_type_string(text)) return *t;
      }
    }
  }
  return fresh();
}

support::Result<Type> InferContext::infer_struct_lit(const ast::StructLit& s) {
  std::optional<Type> result;
  if (auto key = variant_key(s.variant)) {
    Type ctor = instantiate(functions.at(*key));
    if (const auto* fn = ctor.as<Type::Function>()) ctor = *fn->result;
    result = std::move(ctor);
  } else if (auto it = type_constructors.find(s.variant); it != type_constructors.end()) {
    result = instantiate(it->second);
  } else if (s.variant == "Self" && !self_type_.empty()) {
    if (auto t = parse_type_string(self_type_)) result = std::move(*t);
  }
  const ast::Params* declared = nullptr;
  if (auto it = struct_fields_.find(s.variant == "Self" ? self_type_ : s.variant); it != struct_fields_.end()) {
    declared = &it->second;
  }
  for (const auto& [name, value] : s.fields) {
    auto t = infer(value);
    if (!t) return t;
    if (declared == nullptr) continue;
    for (const auto& [field, text] : *declared) {
      if (field != name) continue;
      if (auto want = parse_type_string(text)) relate(*want, *t);
    }
  }
  return result ? std::move(*result) : fresh();
}

support::Result<Type> InferContext::infer_call(const ast::Call& c) {
  if (c.receiver) return infer_method_call(c);
  if (!c.type_args.empty()) {
    std::vector<Type> type_args;
    for (const std::string& text : c.type_args) {
      auto t = parse_type_string(text);
      if (!t) return t;
      type_args.push_back(std::move(*t));
    }
    if (functions.find(c.method) == functions.end() && !lookup(c.method)) {
      return fail(fmt::format("Unknown generic function: {}", c.method));
    }
    // Type arguments that cannot be instantiated leave the call to the plain
    // rule: a generic signature is instantiated afresh there anyway.
    if (auto typed = infer_generic_call(c.method, type_args, c.args)) return typed;
  }
  // A variable holding a closure or function is called like a function.
  if (auto held = lookup(c.method)) {
    Type callee = now(*held);
    if (callee.as<Type::Function>()) return infer_call_steps(callee, c.args);
    if (auto s = infer_each_arg(c.args); !s) return fail(s.error());
    return fresh();
  }
  // The built-in ones print one argument of any type by its type.
  if ((c.method == "print" || c.method == "println") && c.args.size() <= 1 && prints_any(functions, c.method)) {
    if (auto s = infer_each_arg(c.args); !s) return fail(s.error());
    return Type::unit();
  }
  std::optional<Type> callee;
  if (auto key = variant_key(c.method)) {
    callee = functions.at(*key);
  } else if (auto it = functions.find(c.method); it != functions.end()) {
    callee = it->second;
  }
  if (!callee) {
    // Not this check's to report: lowering refuses a name nothing declares.
    if (auto s = infer_each_arg(c.args); !s) return fail(s.error());
    return fresh();
  }
  return infer_call_steps(instantiate(*callee), c.args);
}

support::Result<Type> InferContext::infer_path_call(const ast::PathCall& p) {
  std::string key = fmt::format("{}::{}", support::join(p.path, "::"), p.method);
  std::optional<Type> callee;
  if (auto it = functions.find(key); it != functions.end()) {
    callee = it->second;
  } else if (auto bare = functions.find(p.method); bare != functions.end() && names_module(p.path)) {
    // A module's functions are registered by their own names.
    callee = bare->second;
  } else if (p.path.size() == 1 && p.path[0] == "Self" && !self_type_.empty()) {
    std::string own = fmt::format("{}::{}", self_type_.substr(0, self_type_.find('<')), p.method);
    if (auto at = functions.find(own); at != functions.end()) callee = at->second;
  }
  if (!callee) {
    if (auto s = infer_each_arg(p.args); !s) return fail(s.error());
    return fresh();
  }
  if (p.method == "from" && p.args.size() == 1 && p.path.size() == 1) {
    if (auto owner = parse_type_string(p.path[0]); owner && types::is_standard_from_source(*owner))
      return infer_standard_from(instantiate(*callee), p.args);
  }
  return infer_call_steps(instantiate(*callee), p.args);
}

// A program's `impl From<P> for String` (or for `i64`) sits beside the
// standard conversions from numbers, chars and text: those arguments keep
// them.
support::Result<Type> InferContext::infer_standard_from(const Type& callee, const ast::Nodes& args) {
  const auto* fn = callee.as<Type::Function>();
  if (fn == nullptr || fn->params.size() != 1) return infer_call_steps(callee, args);
  auto t = infer(args[0]);
  if (!t) return t;
  Type given = now(*t);
  while (const auto* r = given.as<Type::Ref>()) given = Type(*r->referent);
  if (!types::is_standard_from_source(given)) relate(fn->params[0], *t);
  return *fn->result;
}

// Methods of the built-in containers and of the program's own types with a
// receiver; any other method call gives an unknown type.
support::Result<Type> InferContext::infer_method_call(const ast::Call& c) {
  // A function's name is no value with methods (but a copy of itself): a
  // method of the program called on it would take its address for `self`.
  if (const auto* name = (*c.receiver)->get_if<ast::Var>();
      name && c.method != "clone" && !lookup(name->name) && !variant_key(name->name)) {
    auto it = functions.find(name->name);
    if (it != functions.end() && (it->second.as<Type::Function>() || it->second.as<Type::AsyncFunction>())) {
      certain(fmt::format("no method `{}` on the function `{}`: call the function, `{}()`", c.method, name->name,
                          name->name));
    }
  }
  auto r = infer(**c.receiver);
  if (!r) return r;
  Type receiver = now(*r);
  const Type* bare = &receiver;
  while (const auto* ref = bare->as<Type::Ref>()) bare = &*ref->referent;
  if (const auto* named = bare->as<Type::Named>()) {
    if (auto it = methods_.find(fmt::format("{}::{}", named->name, c.method)); it != methods_.end()) {
      return infer_call_steps(instantiate(it->second), c.args);
    }
  }
  if (auto s = infer_each_arg(c.args); !s) return fail(s.error());
  const bool sized = element_of(*bare).has_value();
  if (sized && (c.method == "len" || c.method == "capacity") && c.args.empty()) return i64_type();
  if (sized && (c.method == "is_empty" || c.method == "contains")) return bool_type();
  return fresh();
}

support::Result<Type> InferContext::infer_let(const ast::Let& l) {
  auto v = infer(*l.expr);
  if (!v) return v;
  if (l.ty) {
    auto annotated = parse_type_string(*l.ty);
    if (!annotated) return annotated;
    relate(*annotated, *v);
    if (auto p = check_pattern(*l.pattern, *annotated); !p) return fail(p.error());
  } else {
    if (auto p = check_pattern(*l.pattern, *v); !p) return fail(p.error());
  }
  return Type::unit();
}

support::Result<Type> InferContext::infer_assign(const ast::Assign& a) {
  auto v = infer(*a.value);
  if (!v) return v;
  if (const auto* target = a.target->get_if<ast::Var>()) {
    if (auto it = variables.find(target->name); it != variables.end()) {
      relate(it->second, *v);
    } else {
      declare(target->name, *v);
    }
    return Type::unit();
  }
  auto t = infer(*a.target);
  if (!t) return t;
  relate(*t, *v);
  return Type::unit();
}

// A condition is a bool, or an integer (zero is false).
support::Result<Type> InferContext::infer_if(const ast::If& i, bool used) {
  auto c = infer(*i.cond);
  if (!c) return c;
  if (!is_condition_tag(now(*c).tag())) constrain_eq(bool_type(), std::move(*c));
  const bool both = used && !i.else_.empty();
  if (i.else_.empty()) {
    if (auto s = infer_each(i.then, "the branch of an `if` without `else`"); !s) return fail(s.error());
    return Type::unit();
  }
  auto t = infer_scoped_block(i.then, both);
  if (!t) return t;
  auto e = infer_scoped_block(i.else_, both);
  if (!e) return e;
  if (!both) return Type::unit();
  relate(*t, *e);
  return t;
}

support::Result<Type> InferContext::infer_if_let(const ast::IfLet& i, bool used) {
  auto s = infer(*i.expr);
  if (!s) return s;
  const bool both = used && !i.else_.empty();
  enter_scope();
  if (auto p = check_pattern(*i.pattern, *s); !p) {
    exit_scope();
    return fail(p.error());
  }
  if (i.else_.empty()) {
    auto s = infer_each(i.then, "the branch of an `if let` without `else`");
    exit_scope();
    if (!s) return fail(s.error());
    return Type::unit();
  }
  auto t = infer_block(i.then, both);
  exit_scope();
  if (!t) return t;
  auto e = infer_scoped_block(i.else_, both);
  if (!e) return e;
  if (!both) return Type::unit();
  relate(*t, *e);
  return t;
}

support::Result<Type> InferContext::infer_match(const ast::Match& m, bool used) {
  auto s = infer(*m.scrutinee);
  if (!s) return s;
  std::vector<Type> bodies;
  for (const ast::MatchArm& arm : m.arms) {
    enter_scope();
    auto arm_type = [&]() -> TypeResult {
      if (auto p = check_pattern(*arm.pattern, *s); !p) return fail(p.error());
      if (arm.guard) {
        auto g = infer(**arm.guard);
        if (!g) return g;
        if (!is_condition_tag(now(*g).tag())) constrain_eq(bool_type(), std::move(*g));
      }
      return used ? infer(*arm.body) : infer_discarded(*arm.body);
    }();
    exit_scope();
    if (!arm_type) return arm_type;
    bodies.push_back(std::move(*arm_type));
  }
  if (bodies.empty() || !used) return Type::unit();
  for (size_t i = 1; i < bodies.size(); ++i) relate(bodies[0], bodies[i]);
  return bodies[0];
}

// A `loop` gives what its `break`s carry, and fits anywhere when none leaves
// it; `while` and `for` give the unit type.
support::Result<Type> InferContext::infer_loop(const ast::Nodes& body, bool yields, std::string_view what) {
  std::optional<Type> result;
  if (yields) result = fresh();
  loop_results_.push_back(result);
  auto s = infer_each(body, what);
  loop_results_.pop_back();
  if (!s) return fail(s.error());
  return result ? std::move(*result) : Type::unit();
}

support::Result<Type> InferContext::infer_for(const ast::For& f) {
  auto t = infer(*f.expr);
  if (!t) return t;
  Type iterated = now(*t);
  Type item = fresh();
  if (iterated.is(TypeTag::Range)) {
    item = i64_type();
  } else if (auto element = element_of(iterated)) {
    item = std::move(*element);
  }
  enter_scope();
  if (auto p = check_pattern(*f.pattern, item); !p) {
    exit_scope();
    return fail(p.error());
  }
  auto body = infer_loop(f.body, false, "a `for` body");
  exit_scope();
  if (!body) return body;
  return Type::unit();
}

support::Result<Type> InferContext::infer_binary(const ast::BinaryOp& op) {
  auto l = infer(*op.left);
  if (!l) return l;
  auto r = infer(*op.right);
  if (!r) return r;
  static constexpr std::string_view kArithmetic[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
  static constexpr std::string_view kComparison[] = {"<", ">", "==", "!=", "<=", ">="};
  // A shift's amount may be any integer type.
  if (op.op == "<<" || op.op == ">>") return l;
  if (op.op == "&&" || op.op == "||") {
    for (const Type* side : {&*l, &*r}) {
      if (!is_condition_tag(now(*side).tag())) constrain_eq(bool_type(), *side);
    }
    return bool_type();
  }
  if (op.op == ".." || op.op == "..=") {
    relate(*l, *r);
    return Type::from_tag(TypeTag::Range);
  }
  const bool own = own_operator(*l, *r);
  if (!own) relate(*l, *r);
  for (std::string_view a : kArithmetic) {
    if (op.op == a) return own ? fresh() : modelled(now(*l));
  }
  for (std::string_view c : kComparison) {
    if (op.op == c) return bool_type();
  }
  return fail(fmt::format("Unknown operator: {}", op.op));
}

// A type of the program takes whatever right side its operator
// implementations take, and gives what they give.
bool InferContext::own_operator(const Type& left, const Type& right) {
  const Type l = modelled(now(left));
  const Type r = modelled(now(right));
  const auto* ln = l.as<Type::Named>();
  const auto* rn = r.as<Type::Named>();
  return (ln || rn) && !(ln && rn && ln->name == rn->name);
}

// Elements of one array or vector: values of two different types of the
// program there are taken as one trait they both implement.
void InferContext::relate_elements(const Type& first, const Type& other) {
  const Type f = modelled(now(first));
  const Type o = modelled(now(other));
  const auto* fn = f.as<Type::Named>();
  const auto* on = o.as<Type::Named>();
  if (fn && on && fn->name != on->name) return;
  relate(first, other);
}

support::Status InferContext::infer_each_arg(const ast::Nodes& args) {
  for (const ast::AstNode& a : args) {
    if (auto t = infer(a); !t) return fail(t.error());
  }
  return support::ok_status();
}

// Calls of a found entry: a non-function entry is the call's type as it
// stands, and its arguments are only inferred.
support::Result<Type> InferContext::infer_call_steps(const Type& callee, const ast::Nodes& args) {
  const auto* fn = callee.as<Type::Function>();
  if (fn == nullptr) {
    if (auto s = infer_each_arg(args); !s) return fail(s.error());
    if (const auto* async_fn = callee.as<Type::AsyncFunction>()) {
      return Type::named("Future", {*async_fn->result});
    }
    return callee;
  }
  if (args.size() != fn->params.size()) {
    return fail(fmt::format("Wrong number of arguments: expected {}, got {}", fn->params.size(), args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    auto t = infer(args[i]);
    if (!t) return t;
    relate(fn->params[i], *t);
  }
  return *fn->result;
}

// ---- patterns ----------------------------------------------------------------------

support::Status InferContext::check_pattern_here(const ast::AstNode& pattern, const Type& matched) {
  using namespace ast;
  // A pattern other than a name matches what a reference refers to; the
  // names it binds are taken as the values.
  Type expected = matched;
  if (!pattern.is<Ignore>() && !pattern.is<BindPattern>()) {
    expected = now(matched);
    while (const auto* r = expected.as<Type::Ref>()) expected = Type(*r->referent);
  }
  return std::visit(
      support::Overloaded{
          [&](const Lit&) -> support::Status {
            // Character literals are read as numbers too.
            if (!now(expected).is(TypeTag::Char)) constrain_eq(expected, i64_type());
            return support::ok_status();
          },
          [&](const UnaryOp& u) -> support::Status {
            if (u.op == "-" && u.expr->is<Lit>()) constrain_eq(expected, i64_type());
            return support::ok_status();
          },
          [&](const StringLit&) -> support::Status {
            relate(expected, Type::from_tag(TypeTag::Str));
            return support::ok_status();
          },
          [&](const FloatLit&) -> support::Status {
            constrain_eq(expected, Type::from_tag(TypeTag::F64));
            return support::ok_status();
          },
          [&](const Bool&) -> support::Status {
            constrain_eq(expected, bool_type());
            return support::ok_status();
          },
          [&](const Var& v) -> support::Status {
            // A unit variant or constant written alone is compared, not bound.
            if (auto key = variant_key(v.name)) {
              Type ctor = instantiate(functions.at(*key));
              if (!ctor.as<Type::Function>()) constrain_eq(expected, std::move(ctor));
              return support::ok_status();
            }
            if (v.name == "None") {
              constrain_eq(expected, Type::named("Option", {fresh()}));
              return support::ok_status();
            }
            if (v.name.find("::") != std::string::npos) return support::ok_status();
            declare(v.name, matched);
            return support::ok_status();
          },
          [&](const Ignore&) -> support::Status { return support::ok_status(); },
          [&](const Tuple& t) -> support::Status {
            Type seen = now(expected);
            const auto* tuple = seen.as<Type::Tuple>();
            std::vector<Type> elements;
            if (tuple != nullptr && tuple->elements.size() != t.elements.size()) {
              // No binding of it could be right: a fault of the program.
              std::string message = fmt::format("Tuple pattern has {} elements but type has {}", t.elements.size(),
                                                tuple->elements.size());
              certain(message);
              return fail(std::move(message));
            }
            if (tuple != nullptr) {
              elements = tuple->elements;
            } else {
              for (size_t i = 0; i < t.elements.size(); ++i) elements.push_back(fresh());
              constrain_eq(seen, Type::tuple(elements));
            }
            for (size_t i = 0; i < t.elements.size(); ++i) {
              auto p = check_pattern(t.elements[i], elements[i]);
              if (!p) return fail(fmt::format("In tuple element {}: {}", i, p.error()));
            }
            return support::ok_status();
          },
          [&](const StructPattern& s) { return check_struct_pattern(s, expected); },
          [&](const RangePattern& r) -> support::Status {
            if (auto p = check_pattern(*r.start, expected); !p) return p;
            return check_pattern(*r.end, expected);
          },
          [&](const OrPattern& o) -> support::Status {
            for (const AstNode& alternative : o.alternatives) {
              if (auto p = check_pattern(alternative, expected); !p) return p;
            }
            return support::ok_status();
          },
          [&](const BindPattern& b) -> support::Status {
            declare(b.name, expected);
            return check_pattern(*b.pattern, expected);
          },
          [&](const SlicePattern& sp) -> support::Status {
            // The element of whatever sequence is matched; of a type not yet
            // known, a fresh one the elements' patterns may narrow.
            Type element = fresh();
            if (const auto* a = expected.as<Type::Array>()) element = Type(*a->element);
            if (const auto* sl = expected.as<Type::Slice>()) element = Type(*sl->element);
            if (const auto* d = expected.as<Type::DynamicArray>()) element = Type(*d->element);
            for (const Nodes* part : {&sp.before, &sp.after}) {
              for (const AstNode& p : *part) {
                if (auto checked = check_pattern(p, element); !checked) return checked;
              }
            }
            if (!sp.rest_name.empty()) declare(sp.rest_name, Type::slice(element));
            return support::ok_status();
          },
          [&](const TypeAnnotatedPattern& a) -> support::Status {
            auto annotated = parse_type_string(a.ty);
            if (!annotated) return fail(annotated.error());
            relate(*annotated, expected);
            return check_pattern(*a.pattern, *annotated);
          },
          [&](const auto&) -> support::Status {
            return fail(fmt::format("Pattern type not supported yet: {}", ast::debug_text(pattern)));
          },
      },
      pattern.variant());
}

// `Some(x)` is written with the field "0". A variant of the program's enums
// takes its constructor's field types, `Some`/`Ok`/`Err` those of the
// built-in generics, a struct its declared fields; fields of anything else
// are bound to unknown types.
support::Status InferContext::check_struct_pattern(const ast::StructPattern& pattern, const Type& expected) {
  bool positional = true;
  for (const auto& [name, field] : pattern.fields) positional = positional && is_position(name);
  std::vector<Type> field_types;
  for (size_t i = 0; i < pattern.fields.size(); ++i) field_types.push_back(fresh());

  const std::string& name = pattern.variant;
  if (auto key = variant_key(name)) {
    Type ctor = instantiate(functions.at(*key));
    if (const auto* fn = ctor.as<Type::Function>()) {
      constrain_eq(expected, *fn->result);
      if (positional) {
        for (size_t i = 0; i < field_types.size() && i < fn->params.size(); ++i) field_types[i] = fn->params[i];
      }
    } else {
      constrain_eq(expected, ctor);
    }
  } else if ((name == "Some" || name == "Option::Some") && field_types.size() == 1) {
    constrain_eq(expected, Type::named("Option", {field_types[0]}));
  } else if ((name == "Ok" || name == "Result::Ok") && field_types.size() == 1) {
    constrain_eq(expected, Type::named("Result", {field_types[0], fresh()}));
  } else if ((name == "Err" || name == "Result::Err") && field_types.size() == 1) {
    constrain_eq(expected, Type::named("Result", {fresh(), field_types[0]}));
  } else if (auto it = type_constructors.find(name); it != type_constructors.end()) {
    constrain_eq(expected, instantiate(it->second));
    if (auto fields = struct_fields_.find(name); fields != struct_fields_.end() && !positional) {
      for (size_t i = 0; i < pattern.fields.size(); ++i) {
        for (const auto& [field, text] : fields->second) {
          if (field != pattern.fields[i].first) continue;
          if (auto t = parse_type_string(text)) field_types[i] = std::move(*t);
        }
      }
    }
  }
  for (size_t i = 0; i < pattern.fields.size(); ++i) {
    if (auto p = check_pattern(pattern.fields[i].second, field_types[i]); !p) return p;
  }
  return support::ok_status();
}

}  // namespace kivo::middle::resolver
