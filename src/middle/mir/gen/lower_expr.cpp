// Expression lowering: the entry protocol and dispatch over every node kind,
// plus literals, names, operators, ranges, casts, fields, subscripts and
// tuples. Calls, aggregates and control forms live in their own files.
//
// Protocol: the node's id is taken on entry; the returned id holds the value.
// Sub-expressions are lowered left to right and their statements come first.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "frontend/ast/literal_cast.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/overloaded.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

// The text of a literal, a name or a chain of fields, as written.
std::optional<std::string> source_text(const ast::AstNode& node) {
  if (auto l = node.get_if<ast::Lit>()) return std::to_string(l->value);
  if (auto v = node.get_if<ast::Var>()) return v->name;
  if (auto f = node.get_if<ast::FieldAccess>()) {
    if (auto base = source_text(*f->base)) return *base + "." + f->field;
  }
  if (auto t = node.get_if<ast::Tuple>()) {
    std::string out = "(";
    for (size_t i = 0; i < t->elements.size(); ++i) {
      auto part = source_text(t->elements[i]);
      if (!part) return std::nullopt;
      out += (i ? ", " : "") + *part;
    }
    return out + ")";
  }
  if (auto c = node.get_if<ast::Call>(); c && !c->receiver) return c->method + "(...)";
  return std::nullopt;
}

namespace {

using support::Overloaded;

struct IntLimit {
  std::string_view name;
  int64_t value;
};

// The integer limits that `T::MAX` and `T::MIN` name. Unsigned maxima of 64
// bits are all bits set.
constexpr IntLimit kIntLimits[] = {
    {"i8::MAX", 127},
    {"i8::MIN", -128},
    {"i16::MAX", 32767},
    {"i16::MIN", -32768},
    {"i32::MAX", 2147483647},
    {"i32::MIN", -2147483647 - 1},
    {"i64::MAX", std::numeric_limits<int64_t>::max()},
    {"i64::MIN", std::numeric_limits<int64_t>::min()},
    {"isize::MAX", std::numeric_limits<int64_t>::max()},
    {"isize::MIN", std::numeric_limits<int64_t>::min()},
    {"u8::MAX", 255},
    {"u8::MIN", 0},
    {"u16::MAX", 65535},
    {"u16::MIN", 0},
    {"u32::MAX", 4294967295},
    {"u32::MIN", 0},
    {"u64::MAX", -1},
    {"u64::MIN", 0},
    {"usize::MAX", -1},
    {"usize::MIN", 0},
};

struct FloatConstant {
  std::string_view name;  // after the type: "MAX", "consts::PI"
  double value;
};

// The constants `f64::NAME` and `f32::NAME` name; an f32's is its own
// value rounded to single precision, which `single` gives.
constexpr FloatConstant kFloatConstants[] = {
    {"INFINITY", std::numeric_limits<double>::infinity()},
    {"NEG_INFINITY", -std::numeric_limits<double>::infinity()},
    {"NAN", std::numeric_limits<double>::quiet_NaN()},
    {"consts::PI", 3.14159265358979323846264338327950288},
    {"consts::TAU", 6.28318530717958647692528676655900577},
    {"consts::E", 2.71828182845904523536028747135266250},
    {"consts::SQRT_2", 1.41421356237309504880168872420969808},
    {"consts::FRAC_1_SQRT_2", 0.707106781186547524400844362104849039},
    {"consts::LN_2", 0.693147180559945309417232121458176568},
    {"consts::LN_10", 2.30258509299404568401799145468436421},
    {"consts::LOG2_E", 1.44269504088896340735992468100189214},
    {"consts::LOG10_E", 0.434294481903251827651128918916605082},
    {"consts::LOG2_10", 3.32192809488736234787031942948939018},
    {"consts::LOG10_2", 0.301029995663981195213738894724493027},
    {"consts::FRAC_PI_2", 1.57079632679489661923132169163975144},
    {"consts::FRAC_PI_3", 1.04719755119659774615421446109316763},
    {"consts::FRAC_PI_4", 0.785398163397448309615660845819875721},
    {"consts::FRAC_PI_6", 0.52359877559829887307710723054658381},
    {"consts::FRAC_PI_8", 0.39269908169872415480783042290993786},
    {"consts::FRAC_1_PI", 0.318309886183790671537767526745028724},
    {"consts::FRAC_2_PI", 0.636619772367581343075535053490057448},
    {"consts::FRAC_2_SQRT_PI", 1.12837916709551257389615890312154517},
};

// The limits of each float width.
struct FloatLimits {
  double max, min_positive, epsilon;
};
constexpr FloatLimits kF64Limits{std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                                 std::numeric_limits<double>::epsilon()};
constexpr FloatLimits kF32Limits{std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::epsilon()};

// "std::f64::MAX" and "core::i32::MIN" name what "f64::MAX" and "i32::MIN" do.
std::string_view without_std_prefix(std::string_view name) {
  for (std::string_view prefix : {"std::", "core::"})
    if (name.starts_with(prefix)) return name.substr(prefix.size());
  return name;
}

// The value and type of a float constant's name, if it names one.
std::optional<std::pair<double, Type>> float_constant(std::string_view name) {
  name = without_std_prefix(name);
  const bool single = name.starts_with("f32::");
  if (!single && !name.starts_with("f64::")) return std::nullopt;
  name.remove_prefix(5);
  const FloatLimits& limits = single ? kF32Limits : kF64Limits;
  std::optional<double> value;
  if (name == "MAX") value = limits.max;
  if (name == "MIN") value = -limits.max;
  if (name == "MIN_POSITIVE") value = limits.min_positive;
  if (name == "EPSILON") value = limits.epsilon;
  for (const FloatConstant& c : kFloatConstants)
    if (c.name == name) value = c.value;
  if (!value) return std::nullopt;
  if (single) return std::pair{static_cast<double>(static_cast<float>(*value)), Type{Type::F32{}}};
  return std::pair{*value, ty::f64()};
}

// The bits of the double a float literal's text names (the value model
// holds a float as its 64 bits). Text that is not a number gives NaN.
int64_t float_text_bits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != '_') digits += c;
  for (std::string_view suffix : {"f64", "f32"})
    if (std::string_view(digits).ends_with(suffix)) digits.resize(digits.size() - suffix.size());
  double d = std::strtod(digits.c_str(), nullptr);
  if (digits.empty()) d = std::numeric_limits<double>::quiet_NaN();
  return std::bit_cast<int64_t>(d);
}

bool is_float(const Type* t) {
  return t != nullptr && (t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32));
}

bool is_comparison(std::string_view op) {
  return op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
}

}  // namespace

uint32_t MirGen::lower_expr(const ast::AstNode& node) {
  // Trees built by later stages may nest deeper than the parser allows.
  if (support::stack_is_low()) {
    uint32_t result = 0;
    support::run_on_fresh_stack([&] { result = lower_expr(node); });
    return result;
  }
  const uint32_t id = take_id();
  auto fallback = [&] {
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  };
  return std::visit(Overloaded{
                        [&](const ast::Call& c) {
                          if (const ast::FuncDef* def = &node != awaited_now_ ? async_callee(node) : nullptr)
                            return lower_future(node, *def);
                          return lower_call(c, id);
                        },
                        [&](const ast::PathCall& c) {
                          if (const ast::FuncDef* def = &node != awaited_now_ ? async_callee(node) : nullptr)
                            return lower_future(node, *def);
                          return lower_path_call(c, id);
                        },
                        [&](const ast::Lit&) { return lower_literal(node, id); },
                        [&](const ast::FloatLit&) { return lower_literal(node, id); },
                        [&](const ast::StringLit&) { return lower_literal(node, id); },
                        [&](const ast::FString&) { return lower_literal(node, id); },
                        [&](const ast::Bool&) { return lower_literal(node, id); },
                        [&](const ast::Var& v) { return lower_name(v, id); },
                        [&](const ast::BinaryOp& b) { return lower_binary(b); },
                        [&](const ast::Range& r) { return lower_range_expr(r); },
                        [&](const ast::TimingOwned& t) {
                          uint32_t v = lower_expr(*t.inner);
                          set(id, MirExpr::TimingOwned{v}, type_or_i64(v));
                          return id;
                        },
                        [&](const ast::Defer& d) { return lower_expr(*d.stmt); },
                        [&](const ast::Closure& c) { return lower_closure(c); },
                        [&](const ast::OrPattern& o) {
                          if (o.alternatives.empty()) return fallback();
                          return lower_expr(o.alternatives.front());
                        },
                        [&](const ast::TryProp& t) { return lower_try(*t.expr); },
                        [&](const ast::DictLit& d) { return lower_dict(d); },
                        [&](const ast::Subscript& s) { return lower_subscript(s, id); },
                        [&](const ast::FieldAccess& f) { return lower_field_access(f, id); },
                        [&](const ast::If& i) {
                          uint32_t c = lower_expr(*i.cond);
                          return lower_if_expr(c, i.then, i.else_);
                        },
                        [&](const ast::IfLet& i) { return lower_if_let_expr(i); },
                        [&](const ast::UnaryOp& u) { return lower_unary(u); },
                        [&](const ast::Cast& c) { return lower_cast(c, id); },
                        [&](const ast::Block& b) { return lower_block_expr(b.body, id); },
                        [&](const ast::Loop& l) { return lower_loop(l, true, id); },
                        [&](const ast::Unsafe& u) {
                          if (u.body.empty()) return fallback();
                          return in_scope([&] { return lower_block_value(u.body); });
                        },
                        // Constant evaluation has folded what it could; what
                        // is left is computed like a plain block.
                        [&](const ast::ComptimeBlock& b) { return lower_block_expr(b.body, id); },
                        [&](const ast::Tuple& t) { return lower_tuple_expr(t, id); },
                        [&](const ast::StructPattern& p) { return lower_struct_pattern_value(p, id); },
                        [&](const ast::StructLit& s) { return lower_struct_lit(s, id); },
                        [&](const ast::ArrayLit& a) { return lower_array_lit(a, id); },
                        [&](const ast::ArrayRepeat& a) { return lower_array_repeat(a, id); },
                        [&](const ast::DynamicArrayLit& a) { return lower_dynamic_array(a, id); },
                        [&](const ast::Match& m) { return lower_match(m, id); },
                        [&](const ast::Await& a) { return lower_await_expr(a, id); },
                        [&](const ast::RangePattern& r) {
                          uint32_t lo = lower_expr(*r.start);
                          uint32_t hi = lower_expr(*r.end);
                          set(id, MirExpr::Range{lo, hi}, ty::range());
                          return id;
                        },
                        [&](const ast::BindPattern& b) {
                          uint32_t v = lower_expr(*b.pattern);
                          bind_local(b.name, v);
                          set(id, value_of(v), type_or_i64(v));
                          return id;
                        },
                        // Items, statements and the remaining forms have no value here.
                        [&](const auto&) { return fallback(); },
                    },
                    node.variant());
}

uint32_t MirGen::lower_range_expr(const ast::Range& r) {
  // `..5` holds every integer below 5.
  uint32_t s = r.start->is<ast::Ignore>()
                   ? next_id_with_lit(std::numeric_limits<int64_t>::min())
                   : lower_expr(*r.start);
  uint32_t e = lower_range_end(*r.end);
  // Text bounds (`map.range("a"..="c")`) have no next value.
  const ty::ValueType end_kind = value_type(e);
  std::optional<IteratorLocals::Bounds> written;
  if (r.end->is<ast::Ignore>()) written = IteratorLocals::Bounds{s, e, RangeEnd::Open};
  if (r.inclusive && (end_kind.is(ty::ValueType::Kind::Integer) ||
                      end_kind.is(ty::ValueType::Kind::Unknown))) {
    // Held as the half-open range it runs over; a loop over it reads the
    // last value noted below instead, as b + 1 wraps when b is the largest.
    written = IteratorLocals::Bounds{s, e, RangeEnd::Last};
    uint32_t one = next_id_with_lit(1);
    uint32_t past = take_id();
    set(past, MirExpr::BinaryOp{e, "+", one}, type_or_i64(e));
    e = past;
  }
  uint32_t n = take_id();
  set(n, MirExpr::Range{s, e}, ty::range());
  if (written) iterators_.note_written_end(n, *written);
  return n;
}

uint32_t MirGen::lower_field_access(const ast::FieldAccess& f, uint32_t id) {
  uint32_t b = see_through_rc(lower_expr(*f.base));
  // `Reverse(k).0` is k: the wrapper is only a type.
  if (const auto* named = types.get(b) ? types.get(b)->as<Type::Named>() : nullptr;
      named && named->name == "Reverse" && named->args.size() == 1 && f.field == "0") {
    return make_slot(b, named->args[0]);
  }
  // `.0` of a tuple; of a tuple struct it is a field like any other.
  if (!f.field.empty() && f.field[0] >= '0' && f.field[0] <= '9' &&
      !value_type(b).is(ty::ValueType::Kind::Struct)) {
    return lower_tuple_field(b, f.field);
  }
  if (auto integer = declared_integer(*f.base, b)) {
    // The field would be a load from the number taken as an address.
    report("E2012", fmt::format("Undefined field: `{}` is an integer, which has no field `{}`",
                                *integer, f.field));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (auto declared = field_type(b, f.field)) {
    set(id, MirExpr::FieldAccess{b, f.field}, std::move(*declared));
  } else {
    set_expr(id, MirExpr::FieldAccess{b, f.field});
  }
  return id;
}

uint32_t MirGen::lower_cast(const ast::Cast& c, uint32_t id) {
  if (auto lit = c.expr->get_if<ast::Lit>(); lit && c.ty == "char") {
    // A character literal: its code point, typed `char`.
    set(id, MirExpr::Lit{lit->value}, ty::from_string("char"));
    return id;
  }
  if (std::optional<std::string> refusal = ast::literal_outside_cast(c); refusal && !context_.reported(*refusal)) {
    report("E2002", *refusal);
  }
  // `&x as *const i64` is the address of `x`.
  const auto* borrow = c.expr->get_if<ast::UnaryOp>();
  const bool raw = support::trim_white_space(c.ty).starts_with('*');
  uint32_t v = borrow && raw && (borrow->op == "&" || borrow->op == "&mut")
                   ? lower_borrow(*borrow, true)
                   : lower_expr(*c.expr);
  Type target = refuse_unheld_type(c.ty) ? ty::i64() : ty::from_string(c.ty);
  if (const ast::EnumDef* def = enum_of(v); def && !def->discriminants.empty())
    v = discriminant_of(v, *def);
  set(id, MirExpr::As{v, target}, target);
  return id;
}

uint32_t MirGen::lower_tuple_expr(const ast::Tuple& t, uint32_t id) {
  // Where the tuple's type is declared (`let op: (&str, Box<dyn Fn(f64) ->
  // f64>) = ..`), each part is lowered for its declared type: a closure
  // takes its parameter types from it, as one given to a callable does.
  const Type* declared = target_.type() ? &*target_.type() : nullptr;
  const auto* declared_parts = declared ? declared->as<Type::Tuple>() : nullptr;
  if (declared_parts && declared_parts->elements.size() != t.elements.size()) declared_parts = nullptr;
  mir::IdList ids;
  for (size_t k = 0; k < t.elements.size(); ++k) {
    if (!declared_parts) {
      ids.push_back(lower_value_copy(t.elements[k]));
      continue;
    }
    const Type& part = declared_parts->elements[k];
    ValueTarget::Saved outer = target_.aim_type(part);
    uint32_t v = lower_value_copy(t.elements[k]);
    target_.restore(std::move(outer));
    give_callable_type(v, part);
    // `(&arr, 1)` of a declared `(&[i32], usize)`: the part a slice.
    if (ty::is_dynamic_array(part)) {
      const auto* borrow = t.elements[k].get_if<ast::UnaryOp>();
      v = array_as_slice(v, borrow && borrow->op == "&mut", fmt::format("&mut [{}]", part.as<Type::DynamicArray>()->element->display_name()));
    }
    ids.push_back(v);
  }
  size_t n = ids.size();
  std::vector<Type> parts;
  for (uint32_t part : ids) parts.push_back(part_type(part).value_or(ty::i64()));
  set_open(id, MirExpr::StackArray{n, std::move(ids)}, Type::tuple(std::move(parts)));
  return id;
}

bool is_value_node(const ast::AstNode& node) {
  using namespace ast;
  return std::visit(Overloaded{
                        [](const Call&) { return true; },
                        [](const PathCall&) { return true; },
                        [](const Lit&) { return true; },
                        [](const FloatLit&) { return true; },
                        [](const StringLit&) { return true; },
                        [](const FString&) { return true; },
                        [](const Var&) { return true; },
                        [](const BinaryOp&) { return true; },
                        [](const Range&) { return true; },
                        [](const TimingOwned&) { return true; },
                        [](const TryProp&) { return true; },
                        [](const DictLit&) { return true; },
                        [](const Subscript&) { return true; },
                        [](const FieldAccess&) { return true; },
                        [](const If&) { return true; },
                        [](const IfLet&) { return true; },
                        [](const UnaryOp&) { return true; },
                        [](const Cast&) { return true; },
                        [](const Closure&) { return true; },
                        [](const Block&) { return true; },
                        [](const Loop&) { return true; },
                        [](const Unsafe&) { return true; },
                        [](const ComptimeBlock&) { return true; },
                        [](const Tuple&) { return true; },
                        [](const StructPattern&) { return true; },
                        [](const StructLit&) { return true; },
                        [](const ArrayLit&) { return true; },
                        [](const ArrayRepeat&) { return true; },
                        [](const DynamicArrayLit&) { return true; },
                        [](const Bool&) { return true; },
                        [](const Match&) { return true; },
                        [](const Await&) { return true; },
                        [](const RangePattern&) { return true; },
                        [](const BindPattern&) { return true; },
                        [](const OrPattern&) { return true; },
                        [](const auto&) { return false; },
                    },
                    node.variant());
}

uint32_t MirGen::lower_value(const ast::AstNode& node) {
  using namespace ast;
  if (auto e = node.get_if<ExprStmt>()) {
    if (e->expr->is<Return>()) {
      lower_ast(node);
      return next_id_with_lit(0);
    }
    return lower_expr(*e->expr);
  }
  const bool is_expression = is_value_node(node);
  if (is_expression) return lower_expr(node);
  lower_ast(node);
  return next_id_with_lit(0);
}

uint32_t MirGen::lower_block_value(const ast::Nodes& body) {
  if (body.empty()) return next_id_with_lit(0);
  for (size_t i = 0; i + 1 < body.size(); ++i) lower_ast(body[i]);
  return lower_value(body.back());
}

uint32_t MirGen::lower_literal(const ast::AstNode& node, uint32_t id) {
  if (auto lit = node.get_if<ast::Lit>()) {
    set_open(id, MirExpr::Lit{lit->value}, open_integer());
  } else if (auto b = node.get_if<ast::Bool>()) {
    set(id, MirExpr::Lit{b->value ? 1 : 0}, ty::boolean());
  } else if (auto f = node.get_if<ast::FloatLit>(); f && target_.single_literals()) {
    const double single = static_cast<float>(std::bit_cast<double>(float_text_bits(f->text)));
    set(id, MirExpr::Lit{std::bit_cast<int64_t>(single)}, Type{Type::F32{}});
  } else if (auto f = node.get_if<ast::FloatLit>()) {
    set(id, MirExpr::Lit{float_text_bits(f->text)}, ty::f64());
  } else if (auto s = node.get_if<ast::StringLit>()) {
    // A text ends at its first zero byte, so what follows one would be lost.
    if (s->value.find('\0') != std::string::npos)
      report("E4004", "Unsupported feature: a string literal holding the character `\\0`");
    set(id, MirExpr::StringLit{s->value}, ty::str());
  } else if (auto fs = node.get_if<ast::FString>()) {
    mir::IdList parts;
    for (const auto& p : fs->parts) parts.push_back(lower_expr(p));
    set(id, MirExpr::FString{std::move(parts)}, ty::str());
  }
  return id;
}

uint32_t MirGen::lower_range_end(const ast::AstNode& end) {
  // `1..` runs until something stops it: no count reaches the largest integer.
  if (end.is<ast::Ignore>()) return next_id_with_lit(std::numeric_limits<int64_t>::max());
  return lower_expr(end);
}

uint32_t MirGen::lower_name(const ast::Var& var, uint32_t id) {
  if (auto local = locals.find(var.name); local != locals.end()) {
    if (iterators_.any_lazy() && !iterators_.reading_lazy()) refuse_lazy_read(var.name, local->second);
    share_read_text(var, local->second);
    return local->second;
  }
  // `Self::LIMIT`: the constant of the impl's own type.
  if (const std::string& self = context_.self_type(); var.name.starts_with("Self::") && !self.empty()) {
    return lower_name(ast::Var{self.substr(0, self.find('<')) + var.name.substr(4)}, id);
  }
  if (auto constant = lower_constant_name(var.name, id)) return *constant;
  std::string_view name = var.name;
  if (name == "true" || name == "false") {
    set(id, MirExpr::Lit{name == "true" ? 1 : 0}, ty::boolean());
  } else if (const ast::FuncDef* def = declarations_ ? declarations_->definition_of(var.name) : nullptr;
             def != nullptr && def->generics.empty()) {
    // A function used as a value is a closure that calls it, as every other
    // callable value is (an array of `fn` items calls each through its
    // block); a host function such as `thread_spawn` is given its code.
    return lower_function_value(var.name, *def, nullptr);
  } else if (const ast::Params* fields = declarations_ ? declarations_->fields_of(var.name) : nullptr;
             fields != nullptr && fields->empty()) {
    // A unit struct's name is its one value.
    ast::StructLit unit;
    unit.variant = var.name;
    return lower_struct_lit(unit, id);
  } else if (auto made = lower_function_path(var.name)) {
    return *made;
  } else if (auto variant = variant_named(var.name, nullptr)) {
    if (!variant->field_types().empty()) {
      report("E2028", fmt::format("Invalid enum variant: `{}` needs its {} field{}", var.name,
                                  variant->field_types().size(), variant->field_types().size() == 1 ? "" : "s"));
    }
    return lower_variant_value(*variant, mir::IdList(variant->field_types().size(), next_id_with_lit(0)));
  } else {
    refuse_unbound_name(var.name);
    set(id, MirExpr::Lit{0}, ty::i64());
  }
  return id;
}

// A constant named by `name`: the program's own (in this module or by a
// path's tail), a float constant, or an integer type's limit.
std::optional<uint32_t> MirGen::lower_constant_name(const std::string& name, uint32_t id) {
  auto read = [&](const std::string& key) -> std::optional<uint32_t> {
    if (auto c = global_consts.find(key); c != global_consts.end())
      return at_declared_type(key, lower_const_value(c->second, id));
    if (auto c = const_exprs.find(key); c != const_exprs.end())
      return at_declared_type(key, lower_const_init(c->first, c->second, id));
    return std::nullopt;
  };
  if (auto constant = read(name)) return constant;
  if (auto qualified = in_own_module(name)) {
    if (auto constant = read(*qualified)) return constant;
  }
  if (auto constant = float_constant(name)) {
    set(id, MirExpr::Lit{std::bit_cast<int64_t>(constant->first)}, std::move(constant->second));
    return id;
  }
  // `Point::SCALE` of a module's `Point` (used, or named inside the module):
  // the one constant whose path ends so.
  if (name.find("::") != std::string::npos) {
    const std::string tail = "::" + name;
    const std::string* found = nullptr;
    size_t matches = 0;
    for (const auto& [path, c] : global_consts) {
      if (path.ends_with(tail)) {
        found = &path;
        ++matches;
      }
    }
    if (matches == 1) return read(*found);
  }
  for (const auto& limit : kIntLimits) {
    if (limit.name == without_std_prefix(name)) {
      // Typed as its own integer type: `i32::MAX.wrapping_add(1)` wraps at
      // 32 bits and `u64::MAX` prints unsigned.
      set(id, MirExpr::Lit{limit.value}, ty::from_string(limit.name.substr(0, limit.name.find("::"))));
      return id;
    }
  }
  return std::nullopt;
}

void MirGen::refuse_unbound_name(const std::string& name) {
  // A name nothing binds is a fault of the program, never a silent 0.
  if (names_type_parameter_item(name)) {
    // `T::LIMIT` in a generic function's own body: each call that knows
    // `T` runs an instance where it names the constant.
    emit(MirStmt::PreCheck{fmt::format("`{}` needs the type its generic function was called with; it was not "
                                       "known where `{}` was called",
                                       name, context_.name()),
                           next_id_with_lit(0)});
  } else if (context_.is_const_generic(name)) {
    // Only an instance asked for with a number (`size::<4>()`) knows the
    // value; a constant inferred from an argument's type does not.
    report("E4004", fmt::format("Unsupported feature: the constant generic parameter `{}` is read here, but its value is "
                                "only known when the call writes it out (`::<4>`)",
                                name));
  } else if (!is_known_name(name)) {
    report("E2009", "Undefined variable: " + name);
  }
}

bool MirGen::names_type_parameter_item(const std::string& name) const {
  const size_t colons = name.find("::");
  if (!context_.is_generic() || colons == std::string::npos || !declarations_) return false;
  const ast::FuncDef* def = declarations_->definition_of(context_.name());
  const std::string head = name.substr(0, colons);
  return def && std::any_of(def->generics.begin(), def->generics.end(), [&](const ast::GenericParam& g) {
           return std::holds_alternative<ast::GenericParam::Type>(g) && g.name() == head;
         });
}

bool MirGen::is_known_name(const std::string& name) const {
  if (name == "None" || name == "Option::None" || name == "_") return true;
  if (context_.is_const_generic(name) || (declarations_ && declarations_->names_item(name))) return true;
  if (auto qualified = in_own_module(name); qualified && declarations_ && declarations_->names_item(*qualified))
    return true;
  return type_decls.count(name) != 0;
}

// Items of a module are registered under "module::name", and the functions
// of the module name them without the prefix.
std::optional<std::string> MirGen::in_own_module(const std::string& name) const {
  const std::string& function = context_.name();
  size_t at = function.rfind("::");
  if (at == std::string::npos || name.find("::") != std::string::npos) return std::nullopt;
  return function.substr(0, at + 2) + name;
}

// A constant that could not be evaluated while compiling is computed where it
// is used, so its value (or its failure, such as a division by zero) shows at
// run time instead of a silent 0. The initialiser sees the top-level names
// only, never the locals of the function it is lowered into.
uint32_t MirGen::lower_const_init(const std::string& name, const ast::AstNode& init, uint32_t id) {
  if (!unfolding_.start_expanding(name)) {
    // A constant is its value written out where it is used, so one that
    // refers to itself, directly or through others, has no end.
    report("E4004", fmt::format("Unsupported feature: `{}` refers to itself through its own value (statics "
                                "that refer to each other): statics are read like constants, which "
                                "have no address to point back to",
                                name));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  auto outer = std::exchange(locals, {});
  const uint32_t value = lower_expr(init);
  locals = std::move(outer);
  unfolding_.end_expanding(name);
  return value;
}

const std::string* MirGen::declared_const_type(const std::string& key) const {
  if (auto local = local_const_types_.find(key); local != local_const_types_.end()) return &local->second;
  return declarations_ ? declarations_->result_of(key) : nullptr;
}

uint32_t MirGen::at_declared_type(const std::string& key, uint32_t value) {
  const std::string* declared = declared_const_type(key);
  if (!declared || !ctfe::int_type_named(*declared)) return value;
  return number_as(value, ty::from_string(*declared));
}

ctfe::ConstContext MirGen::constant_context() const {
  ctfe::ConstContext context;
  for (const auto& [name, c] : global_consts) {
    const std::string* declared = declared_const_type(name);
    context.define_constant(name, c, declared ? ctfe::typed_width(*declared) : std::nullopt);
  }
  return context;
}

uint32_t MirGen::lower_const_value(const ctfe::ConstValue& value, uint32_t id) {
  using K = ctfe::ConstKind;
  switch (value.kind()) {
    case K::I64:
      set(id, MirExpr::Lit{value.as_i64()}, ty::i64());
      break;
    case K::U64:
      set(id, MirExpr::Lit{static_cast<int64_t>(value.as_u64())}, ty::u64());
      break;
    case K::Bool:
      set(id, MirExpr::Lit{value.as_bool() ? 1 : 0}, ty::boolean());
      break;
    case K::Unit:
      set(id, MirExpr::Lit{0}, ty::i64());
      break;
    case K::IntArray: {
      mir::IdList ids;
      for (int64_t v : value.as_int_array()) ids.push_back(next_id_with_lit(v));
      size_t n = ids.size();
      set(id, MirExpr::StackArray{n, std::move(ids)}, ty::array(ty::i64(), n));
      break;
    }
    case K::Array: {
      mir::IdList ids;
      for (const auto& element : value.as_array()) ids.push_back(lower_const_value(element, take_id()));
      Type element = get_common_element_type(ids);
      size_t n = ids.size();
      set(id, MirExpr::StackArray{n, std::move(ids)}, ty::array(std::move(element), n));
      break;
    }
  }
  return id;
}

// Lowering holds a struct and a borrow of it alike: only a parameter
// declared by value, or a let of a value built in place, is surely no
// borrow.
bool MirGen::is_surely_owned(const ast::AstNode& expr, uint32_t value) const {
  const auto* var = expr.get_if<ast::Var>();
  if (!var || var->name == "self") return false;
  const auto param = param_types.find(value);
  return param != param_types.end() ? !param->second.starts_with("&") : local_facts_.is_built(value);
}

uint32_t MirGen::lower_binary(const ast::BinaryOp& b) {
  if (b.op == "&&" || b.op == "||") return lower_logical(b);
  // `Rc`s, `Cell`s and `RefCell`s compare (and compute) by what they hold.
  uint32_t l = shared_value(lower_expr(*b.left));
  if (is_float(types.get(l))) claim_into(*b.right);
  uint32_t r = shared_value(lower_expr(*b.right));
  // Two values of one of the program's own types compared directly are let
  // be: programs written before the derives were checked compare so.
  if ((b.op == "==" || b.op == "!=") && refuse_equality_without_partial_eq(b.op, types.get(l), true)) {
    return bool_constant(false);
  }
  if (auto called = lower_binary_operator(b.op, l, r)) return *called;
  join_operands(b.op, l, r);
  if (is_comparison(b.op)) {
    l = compared_through_borrow(l);
    r = compared_through_borrow(r);
  }
  if (b.op == "==" || b.op == "!=") {
    // `Reverse(a) == Reverse(b)` is whether a == b.
    for (uint32_t* side : {&l, &r}) {
      const auto* named = types.get(*side) ? types.get(*side)->as<Type::Named>() : nullptr;
      if (named && named->name == "Reverse" && named->args.size() == 1) *side = make_slot(*side, named->args[0]);
    }
    if (auto typed = lower_typed_equality(l, r, b.op == "==")) return *typed;
  }
  if (auto ordered = lower_ordered_comparison(b.op, l, r)) return *ordered;
  if (refuse_non_numeric(b, l, r)) return next_id_with_lit(0);
  if (is_float(types.get(l)) || is_float(types.get(r))) return lower_float_binary(b, l, r);
  // Text beside a value nothing declares is taken for text too.
  using K = ty::ValueType::Kind;
  const ty::ValueType lt = value_type(l);
  const ty::ValueType rt = value_type(r);
  const bool text = (lt.is(K::Str) && (rt.is(K::Str) || rt.is(K::Unknown))) || (rt.is(K::Str) && lt.is(K::Unknown));
  uint32_t n = take_id();
  if (text && b.op == "+") {
    emit(MirStmt::Call{"host_str_concat", {l, r}, {}, n});
    set_slot(n, ty::str());
  } else if (text && is_comparison(b.op)) {
    // Text orders by its bytes: compare, then test the sign.
    uint32_t order = take_id();
    emit(MirStmt::Call{"host_str_compare", {l, r}, {}, order});
    set_slot(order, ty::i64());
    set(n, MirExpr::BinaryOp{order, b.op, next_id_with_lit(0)}, ty::boolean());
  } else if (b.op == "..") {
    set(n, MirExpr::Range{l, r}, ty::range());
  } else if (is_comparison(b.op)) {
    set(n, MirExpr::BinaryOp{l, b.op, r}, ty::boolean());
  } else if (b.op == "+" || b.op == "*") {
    auto op = b.op == "+" ? mir::SemiringOp::Add : mir::SemiringOp::Mul;
    emit(MirStmt::FoldAssign{{l, r}, n, op});
    const std::optional<Type> kept = unsigned_result(b.op, l, r);
    set(n, MirExpr::SemiringFold{op, {l, r}}, kept.value_or(ty::i64()));
    if (kept) return wrapped_to_width(n, *kept, b.op);
  } else {
    const std::optional<Type> kept = unsigned_result(b.op, l, r);
    if (kept && b.op == "%") stop_on_remainder_overflow(l, r, *kept);
    if (kept && (b.op == "<<" || b.op == ">>")) r = shift_count_in_width(r, *kept);
    emit(MirStmt::Call{b.op, {l, r}, {}, n});
    set_slot(n, kept.value_or(ty::i64()));
    if (kept) return wrapped_to_width(n, *kept, b.op);
  }
  // Arithmetic of integers whose type is still open is open too (`1 << 63`
  // beside a u64); a shift has the type of what it shifts.
  static const std::set<std::string_view> kArithmetic = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
  const bool shift = b.op == "<<" || b.op == ">>";
  if (kArithmetic.count(b.op) && open_.holds_integer(l, types.get(l)) &&
      (shift || open_.holds_integer(r, types.get(r)))) {
    note_open(n, open_integer());
  }
  return n;
}

// `k < n`, `k + n` of a `k` started from a bare literal and a usize `n`:
// both operands are of one type, so the literal's is n's. A shift's count
// is of a type of its own.
void MirGen::join_operands(std::string_view op, uint32_t l, uint32_t r) {
  static const std::set<std::string_view> kSameType = {"+", "-", "*", "/",  "%",  "&",  "|",
                                                       "^", "<", ">", "<=", ">=", "==", "!="};
  if (!kSameType.count(op) || open_.holds_integer(l, types.get(l)) == open_.holds_integer(r, types.get(r))) return;
  const std::optional<Type> left = part_type(l);
  const std::optional<Type> right = part_type(r);
  if (!left || !right) return;
  if (std::optional<Type> both = join_types(*left, *right)) settle_parts({l, r}, *both);
}

// The width of an i8, i16 or i32, where a result wraps or overflows before
// the word does; 0 for every other type.
namespace {
int64_t narrow_signed_width(const Type& type) {
  using types::TypeTag;
  return type.is(TypeTag::I8) ? 8 : type.is(TypeTag::I16) ? 16 : type.is(TypeTag::I32) ? 32 : 0;
}
}  // namespace

// i32::MIN % -1 has no i32 quotient behind it: the program stops there, as
// it does for i64::MIN % -1. (l - MIN) | (r + 1) is zero for that pair alone.
void MirGen::stop_on_remainder_overflow(uint32_t l, uint32_t r, const Type& type) {
  const int64_t bits = narrow_signed_width(type);
  if (bits == 0) return;
  auto op = [&](uint32_t a, std::string_view name, uint32_t b) {
    uint32_t out = take_id();
    emit(MirStmt::Call{std::string(name), {a, b}, {}, out});
    set_slot(out, ty::i64());
    return out;
  };
  const uint32_t off_min = op(l, "+", next_id_with_lit(int64_t{1} << (bits - 1)));
  const uint32_t off_minus_one = op(r, "+", next_id_with_lit(1));
  const uint32_t either = op(off_min, "|", off_minus_one);
  uint32_t overflows = take_id();
  emit(MirStmt::Call{"==", {either, next_id_with_lit(0)}, {}, overflows});
  set_slot(overflows, ty::boolean());
  stop_when(overflows, "attempt to calculate the remainder with overflow");
}

// Rust's own words for a panic, as the runtime's 64-bit division says them,
// without the prefix a failed contract check carries.
void MirGen::stop_when(uint32_t condition, std::string message) {
  uint32_t text = take_id();
  set(text, MirExpr::StringLit{std::move(message)}, ty::str());
  emit(MirStmt::If{{MirStmt::VoidCall{"panic", {text}}}, {}, std::nullopt, condition});
}

// A shift of an 8, 16 or 32-bit value counts modulo its width, as a shift
// instruction of that width does (`x << 40` of a u32 is `x << 8`); the
// word's own shift counts modulo 64 and would push every bit out instead.
uint32_t MirGen::shift_count_in_width(uint32_t count, const Type& type) {
  using types::TypeTag;
  const int64_t bits = type.is(TypeTag::I8) || type.is(TypeTag::U8)     ? 8
                       : type.is(TypeTag::I16) || type.is(TypeTag::U16) ? 16
                       : type.is(TypeTag::I32) || type.is(TypeTag::U32) ? 32
                                                                        : 0;
  if (bits == 0) return count;
  const MirExpr* written = exprs.get(count);
  const auto* lit = written ? written->as<MirExpr::Lit>() : nullptr;
  if (lit && lit->value >= 0 && lit->value < bits) return count;
  uint32_t masked = take_id();
  emit(MirStmt::Call{"&", {count, next_id_with_lit(bits - 1)}, {}, masked});
  const Type* counted = types.get(count);
  set_slot(masked, counted ? *counted : ty::i64());
  return masked;
}

// Arithmetic and bit operations on an unsigned operand give that unsigned
// type, so what follows (a shift, a division, a comparison, printing) stays
// unsigned; on an i8, i16 or i32 operand they give that type, which wraps
// at its width. A shift takes its left operand's type whatever the count's.
std::optional<Type> MirGen::unsigned_result(std::string_view op, uint32_t l, uint32_t r) const {
  static const std::set<std::string_view> kept = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
  if (!kept.count(op)) return std::nullopt;
  auto is_unsigned = [](const Type* t) {
    using types::TypeTag;
    return t != nullptr && (t->is(TypeTag::U8) || t->is(TypeTag::U16) || t->is(TypeTag::U32) ||
                            t->is(TypeTag::U64) || t->is(TypeTag::Usize) || t->is(TypeTag::I8) ||
                            t->is(TypeTag::I16) || t->is(TypeTag::I32));
  };
  const Type* left = types.get(l);
  if (is_unsigned(left)) return *left;
  const Type* right = types.get(r);
  if (op != "<<" && op != ">>" && is_unsigned(right)) return *right;
  return std::nullopt;
}

// A u8, u16 or u32 result wraps at its own width, as the value would in a
// register of that width, and an i8, i16 or i32 result wraps to its signed
// range (`i32::MAX.wrapping_add(1)` is i32::MIN); only + - * << and a
// signed / can carry bits past it.
uint32_t MirGen::wrapped_to_width(uint32_t value, const Type& type, std::string_view op) {
  using types::TypeTag;
  if (!(op == "+" || op == "-" || op == "*" || op == "<<" || op == "/" || op == "!")) return value;
  const int64_t signed_bits = narrow_signed_width(type);
  if (signed_bits != 0 && op == "/") {
    // i32::MIN / -1 is the one quotient past the width: the program stops
    // there, as it does for i64::MIN / -1.
    uint32_t overflows = take_id();
    emit(MirStmt::Call{"==", {value, next_id_with_lit(int64_t{1} << (signed_bits - 1))}, {}, overflows});
    set_slot(overflows, ty::boolean());
    stop_when(overflows, "attempt to divide with overflow");
  }
  if (signed_bits != 0) {
    // Up to the word's top and back: the sign bit of the width fills above it.
    uint32_t up = take_id();
    emit(MirStmt::Call{"<<", {value, next_id_with_lit(64 - signed_bits)}, {}, up});
    set_slot(up, ty::i64());
    uint32_t back = take_id();
    emit(MirStmt::Call{">>", {up, next_id_with_lit(64 - signed_bits)}, {}, back});
    set_slot(back, type);
    return back;
  }
  const int64_t mask = type.is(TypeTag::U8)    ? 0xFF
                       : type.is(TypeTag::U16) ? 0xFFFF
                       : type.is(TypeTag::U32) ? 0xFFFFFFFF
                                               : 0;
  if (mask == 0) return value;
  uint32_t wrapped = take_id();
  emit(MirStmt::Call{"&", {value, next_id_with_lit(mask)}, {}, wrapped});
  set_slot(wrapped, type);
  return wrapped;
}

// Both operands are doubles: arithmetic and comparisons on their values.
// A number of another type beside a double is refused, as `as` says which
// conversion is meant.
uint32_t MirGen::lower_float_binary(const ast::BinaryOp& b, uint32_t l, uint32_t r) {
  if (is_float(types.get(l))) r = number_into(*b.right, r, *types.get(l));
  if (is_float(types.get(r))) l = number_into(*b.left, l, *types.get(r));
  if (!is_float(types.get(l)) || !is_float(types.get(r))) {
    const bool left_float = is_float(types.get(l));
    const ast::AstNode& other = left_float ? *b.right : *b.left;
    report("E2038", fmt::format("Mismatched types in binary operation: `{}` is not a float, but the other operand of "
                                "`{}` is; convert it with `as f64`",
                                source_text(other).value_or("the value"), b.op));
    return next_id_with_lit(0);
  }
  static const std::set<std::string> arithmetic = {"+", "-", "*", "/", "%"};
  if (!arithmetic.count(b.op) && !is_comparison(b.op)) {
    report("E2019", fmt::format("Invalid operator for type: `{}` does not take floats", b.op));
    return next_id_with_lit(0);
  }
  // Beside an f32 a float literal is an f32 too. Each operation on f32
  // values is computed on doubles and rounded to single precision, which
  // gives the correctly rounded single-precision result.
  const Type f32{Type::F32{}};
  const bool single = types.get(l)->is(types::TypeTag::F32) || types.get(r)->is(types::TypeTag::F32);
  if (single) {
    for (const auto& [node, operand] : {std::pair{&*b.left, l}, std::pair{&*b.right, r}}) {
      if (types.get(operand)->is(types::TypeTag::F64) && !is_float_literal(*node)) {
        report("E2038", fmt::format("Mismatched types in binary operation: `{}` is an f64, but the other operand "
                                    "of `{}` is an f32; convert it with `as f32`",
                                    source_text(*node).value_or("the value"), b.op));
        return next_id_with_lit(0);
      }
    }
    l = to_declared_float(*b.left, l, f32, "");
    r = to_declared_float(*b.right, r, f32, "");
  }
  uint32_t n = take_id();
  if (is_comparison(b.op)) {
    set(n, MirExpr::BinaryOp{l, b.op, r}, ty::boolean());
    return n;
  }
  set(n, MirExpr::BinaryOp{l, b.op, r}, ty::f64());
  if (!single) return n;
  uint32_t rounded = take_id();
  set(rounded, MirExpr::As{n, f32}, f32);
  return rounded;
}

namespace {

// `Some`, `Ok` and `Err` named alone: a function that makes a cell.
bool is_cell_constructor(std::string_view name) {
  return name == "Some" || name == "Ok" || name == "Err" || name == "Option::Some" || name == "Result::Ok" ||
         name == "Result::Err";
}

}  // namespace

// Arithmetic, bit operations and ordering take numbers (and, for `+` and
// ordering, two texts). Any other value here is an address or a tag whose
// arithmetic would be a silent wrong answer.
bool MirGen::refuse_non_numeric(const ast::BinaryOp& op, uint32_t l, uint32_t r) {
  if (op.op == "==" || op.op == "!=" || op.op == "..") return false;
  using K = ty::ValueType::Kind;
  auto what = [&](const ast::AstNode& node, uint32_t id) -> std::optional<std::string> {
    if (auto v = node.get_if<ast::Var>(); v && !locals.count(v->name)) {
      if (declarations_ && declarations_->definition_of(v->name)) return "a function";
      if (is_cell_constructor(v->name)) return "a variant constructor";
    }
    const Type* t = types.get(id);
    if (t && t->as<Type::Tuple>() && !t->as<Type::Tuple>()->elements.empty()) return "a tuple";
    if (const auto* named = t ? t->as<Type::Named>() : nullptr) {
      if (named->name == "Option") return "an Option";
      if (named->name == "Result") return "a Result";
    }
    if (closures_.holds_closure(id) || (t && t->is(types::TypeTag::Function))) return "a closure";
    const ty::ValueType vt = value_type(id);
    if (vt.is(K::Struct)) {
      if (enum_named(vt.name)) return fmt::format("an enum {}", vt.name);
      return fmt::format("a struct {}", vt.name);
    }
    if (vt.is(K::Array)) return std::string("an array");
    if (vt.is(K::Vector)) return std::string("a vector");
    if (vt.is(K::Map)) return std::string("a map");
    if (vt.is(K::Str)) return std::string("a str");
    return std::nullopt;
  };
  std::optional<std::string> left = what(*op.left, l);
  std::optional<std::string> right = what(*op.right, r);
  const std::optional<std::string> text("a str");
  const bool both_text = (left == text && (right == text || value_type(r).is(K::Unknown))) ||
                         (right == text && value_type(l).is(K::Unknown));
  if (both_text && (op.op == "+" || is_comparison(op.op))) return false;
  if (!left && !right) return false;
  const ast::AstNode& bad = left ? *op.left : *op.right;
  std::string shown = source_text(bad).value_or("this value");
  report("E2019", fmt::format("Invalid operator for type: `{}` is {}, which `{}` does not take", shown,
                              left ? *left : *right, op.op));
  return true;
}

namespace {

// Names of locals and of constants, literals, and comparisons, `!`, `&&` and
// `||` of such operands: nothing in them can fail, call or change anything.
bool is_plain_operand(const MirGen& gen, const ast::AstNode& node) {
  std::vector<const ast::AstNode*> pending{&node};
  while (!pending.empty()) {
    const ast::AstNode* n = pending.back();
    pending.pop_back();
    if (n->is<ast::Lit>() || n->is<ast::Bool>()) continue;
    if (const auto* var = n->get_if<ast::Var>()) {
      if (gen.locals.count(var->name) != 0 || gen.global_consts.count(var->name) != 0) continue;
      return false;
    }
    if (const auto* un = n->get_if<ast::UnaryOp>(); un != nullptr && un->op == "!") {
      pending.push_back(&*un->expr);
      continue;
    }
    const auto* bin = n->get_if<ast::BinaryOp>();
    if (bin == nullptr || !(is_comparison(bin->op) || bin->op == "&&" || bin->op == "||")) return false;
    pending.push_back(&*bin->left);
    pending.push_back(&*bin->right);
  }
  return true;
}

// Whether a `break` or `continue` appears anywhere in `node` outside a
// closure: lowered inside the loop that runs a logic chain, one of its own
// loop's would leave that loop instead.
bool has_jump(const ast::AstNode& node) {
  std::vector<ast::AstNode*> pending{const_cast<ast::AstNode*>(&node)};
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { pending.push_back(&child); };
  while (!pending.empty()) {
    ast::AstNode* n = pending.back();
    pending.pop_back();
    if (n->is<ast::Break>() || n->is<ast::Continue>()) return true;
    if (!n->is<ast::Closure>()) ast::for_each_child_mut(*n, walk);
  }
  return false;
}

}  // namespace

// `a && b` and `a || b` evaluate `b` only when `a` does not decide, and give
// 1 or 0. A chain of one operator (`a || b || c ...`, nested to the left) is
// lowered in one loop, not one call level per term. When no term can fail or
// have an effect (names, literals, comparisons and logic of them), skipping
// one changes nothing, so all are evaluated and joined by a balanced tree of
// bitwise operators: no slot or branch per term, which would make LLVM's
// promotion of the slots super-linear in the chain's length. Other chains
// run their terms in a loop that runs once: the first term that decides
// leaves it, and one slot holds the answer. Tested one after another, each
// term's result would pass through a slot and a join of its own, which the
// optimiser threads branch by branch.
uint32_t MirGen::lower_logical(const ast::BinaryOp& b) {
  const bool is_and = b.op == "&&";
  std::vector<const ast::AstNode*> terms;
  const ast::BinaryOp* link = &b;
  while (true) {
    terms.push_back(&*link->right);
    const auto* left = link->left->get_if<ast::BinaryOp>();
    if (left == nullptr || left->op != b.op) break;
    link = left;
  }
  terms.push_back(&*link->left);
  std::reverse(terms.begin(), terms.end());

  if (std::all_of(terms.begin(), terms.end(), [&](const ast::AstNode* t) { return is_plain_operand(*this, *t); })) {
    std::vector<uint32_t> truths;
    truths.reserve(terms.size());
    for (const ast::AstNode* term : terms) {
      uint32_t v = lower_expr(*term);
      uint32_t truth = take_id();
      set(truth, MirExpr::BinaryOp{v, "!=", next_id_with_lit(0)}, ty::boolean());
      truths.push_back(truth);
    }
    // Pairs are joined level by level, so the tree is log2(n) deep.
    while (truths.size() > 1) {
      std::vector<uint32_t> joined;
      joined.reserve(truths.size() / 2 + 1);
      for (size_t i = 0; i + 1 < truths.size(); i += 2) {
        uint32_t j = take_id();
        set(j, MirExpr::BinaryOp{truths[i], is_and ? "&" : "|", truths[i + 1]}, ty::boolean());
        joined.push_back(j);
      }
      if (truths.size() % 2 == 1) joined.push_back(truths.back());
      truths = std::move(joined);
    }
    return truths.front();
  }

  if (std::none_of(terms.begin(), terms.end(), [](const ast::AstNode* t) { return has_jump(*t); })) {
    const uint32_t answer = take_id();
    set_slot(answer, ty::boolean());
    emit(MirStmt::Assign{answer, next_id_with_lit(is_and ? 0 : 1)});
    MirBody once = collect([&] {
      for (const ast::AstNode* term : terms) {
        const uint32_t v = lower_expr(*term);
        const uint32_t decides = take_id();
        set(decides, MirExpr::BinaryOp{v, is_and ? "==" : "!=", next_id_with_lit(0)}, ty::boolean());
        emit(MirStmt::If{MirBody{MirStmt::Break{}}, {}, std::nullopt, decides});
      }
      emit(MirStmt::Assign{answer, next_id_with_lit(is_and ? 1 : 0)});
      emit(MirStmt::Break{});
    });
    emit(MirStmt::While{std::move(once), next_id_with_lit(1), ""});
    return answer;
  }

  uint32_t l = lower_expr(*terms.front());
  for (size_t i = 1; i < terms.size(); ++i) {
    uint32_t r = take_id();
    set_slot(r, ty::boolean());
    MirBody evaluate_right = collect([&] {
      uint32_t v = lower_expr(*terms[i]);
      uint32_t zero = next_id_with_lit(0);
      uint32_t truth = take_id();
      set(truth, MirExpr::BinaryOp{v, "!=", zero}, ty::boolean());
      emit(MirStmt::Assign{r, truth});
    });
    MirBody decided = collect([&] { emit(MirStmt::Assign{r, next_id_with_lit(is_and ? 0 : 1)}); });
    if (is_and)
      emit(MirStmt::If{std::move(evaluate_right), std::move(decided), r, l});
    else
      emit(MirStmt::If{std::move(decided), std::move(evaluate_right), r, l});
    l = r;
  }
  return l;
}

namespace {

// `xs.iter().max().unwrap()`, `v.first().expect(..)`: what Rust gives there
// is a reference to an element, which in this value model is the element.
bool unwraps_element_reference(const ast::AstNode& node) {
  const auto* unwrap = node.get_if<ast::Call>();
  if (!unwrap || !unwrap->receiver) return false;
  const std::string& taken = unwrap->method;
  if (taken != "unwrap" && taken != "expect" && taken != "unwrap_or" && taken != "unwrap_or_else" &&
      taken != "unwrap_or_default")
    return false;
  const auto* end = (*unwrap->receiver)->get_if<ast::Call>();
  if (!end || !end->receiver) return false;
  for (std::string_view m : {"max", "min", "find", "last", "first", "nth", "max_by_key", "min_by_key", "max_by",
                             "min_by", "get", "next"})
    if (end->method == m) return true;
  return false;
}

}  // namespace

// `*n` of `n: &T` in a generic function's own body, which runs for a
// number T: the caller lends a number as its value, as it does for a
// parameter declared `&i64`. An instance for another T reads its own text.
namespace {

bool reads_type_parameter_borrow(const ast::AstNode& operand, const std::string* param_text, const ast::FuncDef* def,
                                 bool pointer) {
  if (!operand.is<ast::Var>() || !param_text || !def || pointer) return false;
  const std::optional<ty::BorrowText> borrow = ty::read_borrow(*param_text);
  if (!borrow || borrow->unique) return false;
  return std::any_of(def->generics.begin(), def->generics.end(), [&](const auto& g) {
    return std::holds_alternative<ast::GenericParam::Type>(g) && g.name() == borrow->referent;
  });
}

}  // namespace

uint32_t MirGen::lower_unary(const ast::UnaryOp& u) {
  if (u.op == "&" || u.op == "&mut") return lower_borrow(u);
  // `-5` is one literal, as open as `5`: `if c { b } else { -5 }` is an i8.
  if (const auto* lit = u.expr->get_if<ast::Lit>(); lit && u.op == "-") {
    const uint32_t n = take_id();
    set_open(n, MirExpr::Lit{-lit->value}, open_integer());
    return n;
  }
  uint32_t v = lower_expr(*u.expr);
  if (u.op == "*") {
    if (const uint32_t held = see_through_rc(v); held != v) return held;
    // Only a value surely owned here is known to go through its type's own
    // `Deref`.
    const bool owned = is_surely_owned(*u.expr, v);
    if (const Type* held = types.get(v); owned && held && held->is(types::TypeTag::Named)) {
      const auto& named = *held->as<Type::Named>();
      if (program_defines(named.name + "::deref")) {
        report("E4004", fmt::format("Unsupported construct: `*` of a value of `{}`, which has its own `Deref`; call "
                                    "`.deref()` or name the field",
                                    named.name));
        return v;
      }
    }
    // A name a pattern bound holds the value itself, also where the program
    // matched through a reference and reads the binding as `*n`.
    if (bindings_.is_pattern_bound(v) && !value_type(v).is(ty::ValueType::Kind::Pointer)) return v;
    if (local_facts_.is_box(v)) return v;
    if (const auto param = param_types.find(v); context_.is_generic() && declarations_ &&
        reads_type_parameter_borrow(*u.expr, param == param_types.end() ? nullptr : &param->second,
                                    declarations_->definition_of(context_.name()),
                                    value_type(v).is(ty::ValueType::Kind::Pointer))) {
      return v;
    }
    if (unwraps_element_reference(*u.expr) && !value_type(v).is(ty::ValueType::Kind::Pointer)) return v;
    // A method of a number, `bool` or `char` (`impl Double for i64`) is
    // given its receiver's value, so `*self` is that value.
    if (const auto* name = u.expr->get_if<ast::Var>(); name && name->name == "self" &&
        ty::declared_scalar(context_.self_type()) && !value_type(v).is(ty::ValueType::Kind::Pointer)) {
      return v;
    }
    if (auto integer = declared_integer(*u.expr, v)) {
      // Loading from a number taken as an address can only crash the program.
      report("E1018", fmt::format("Cannot dereference `{}`: an integer is not a pointer", *integer));
      return v;
    }
    // Pointer arithmetic (`p.offset(i)`, `p.add(i)`) gives an address.
    if (pointer_widths.count(v) != 0) return lower_deref(v);
    // A shared borrow of a number, `bool` or `char` is the value itself.
    if (const Type* held = types.get(v); held && ty::is_scalar(*held)) return v;
    return lower_deref(v);
  }
  if (u.op == "-" || u.op == "!") {
    if (auto called = lower_method_operator(u.op == "-" ? "neg" : "not", {v})) return *called;
  }
  uint32_t n = take_id();
  const Type* operand = types.get(v);
  const bool integer =
      operand && ty::classify(operand).is(ty::ValueType::Kind::Integer) && !operand->is(types::TypeTag::Char);
  if (u.op == "-" && is_float(operand)) {
    // A double's sign is its top bit.
    set(n, MirExpr::BinaryOp{v, "^", next_id_with_lit(std::numeric_limits<int64_t>::min())}, *operand);
  } else if (u.op == "!" && has_bool_type(v)) {
    // A boolean is 0 or 1, so its negation is a test against 0; the
    // bitwise complement would turn 1 into -2, which is still true.
    uint32_t zero = next_id_with_lit(0);
    set(n, MirExpr::BinaryOp{v, "==", zero}, ty::boolean());
  } else {
    emit(MirStmt::Call{u.op == "-" ? "unary_minus" : u.op, {v}, {}, n});
    // The result keeps the operand's width: -i8::MIN is i8::MIN again, as it
    // wraps in release Rust, and `!0u8` is 255, not -1.
    const bool kept = integer && (u.op == "-" || u.op == "!");
    set_slot(n, kept ? *operand : ty::i64());
    if (kept) return wrapped_to_width(n, *operand, u.op);
  }
  return n;
}

// `&e` / `&mut e`. An array, struct, map or text value is an address
// already, and its borrow is that address. Anything else is borrowed as the
// address of the slot holding it, so writes through the borrow reach the
// variable; an array element and a struct field are borrowed where they lie.
namespace {

bool is_tuple(const Type& t) {
  const auto* tuple = t.as<Type::Tuple>();
  return tuple && !tuple->elements.empty();
}

}  // namespace

uint32_t MirGen::lower_borrow(const ast::UnaryOp& u, bool want_address) {
  const ast::AstNode& operand = *u.expr;
  // `&*p` is `p`, whether `p` points at a scalar or is an address itself;
  // `&*rc` is the value the `Rc` holds.
  if (auto inner = operand.get_if<ast::UnaryOp>(); inner && inner->op == "*")
    return see_through_rc(lower_expr(*inner->expr));
  // A range of elements is read as a copy, which writes would not reach.
  if (const auto* sub = operand.get_if<ast::Subscript>(); sub && u.op == "&mut" && sub->index->is<ast::Range>()) {
    report("E2034", "Array index must be integer: `&mut` of a range of elements is not supported; index the elements "
                    "one by one");
    return next_id_with_lit(0);
  }
  // `&None` (`f(&None)`) borrows an option, which is a cell even where
  // nothing says what it would hold: `as_ref()` through the borrow reads it.
  const auto* none = operand.get_if<ast::Var>();
  const bool empty_option = none && (none->name == "None" || none->name == "Option::None") && !locals.count(none->name);
  uint32_t v = empty_option ? new_cell("Option::None", std::nullopt, std::nullopt) : lower_expr(operand);
  if (value_type(v).is_address()) return v;
  // A shared borrow of a number, `bool` or `char` is its value: nothing
  // can write the value while it is borrowed, and iterators, `max()`,
  // `first()` and parameters declared `&i64` all hold values too.
  if (const Type* held = types.get(v); held && !want_address && u.op == "&" && ty::is_scalar(*held)) return v;
  // A tuple is the address of its cells already, as a struct is.
  if (const Type* held = types.get(v); held && is_tuple(*held)) return v;
  // A closure is the address of its block already: `apply(&add5, 10)`
  // hands over the closure, not the slot holding it.
  if (const Type* held = types.get(v); held && held->is(types::TypeTag::Function)) return v;
  // A variable a closure captured lives in a cell of the closure's block.
  if (std::optional<uint32_t> cell = closures_.cell_of(v)) {
    uint32_t address = take_id();
    set(address, value_of(*cell), ty::pointer_to(type_or_i64(v)));
    return address;
  }
  if (auto cell = tuple_part_cells_.find(v); cell != tuple_part_cells_.end() && operand.is<ast::FieldAccess>()) {
    uint32_t address = take_id();
    set(address, value_of(cell->second), ty::pointer_to(type_or_i64(v)));
    return address;
  }
  if (const MirExpr* held = exprs.get(v); held && held->is<MirExpr::FieldAccess>()) {
    // A copy of the field would take the writes and leave the struct as it was.
    uint32_t address = take_id();
    set(address, MirExpr::AddressOf{v}, ty::pointer_to(type_or_i64(v)));
    return address;
  }
  if (operand.is<ast::Subscript>() && !stmts.empty()) {
    const auto* read = stmts.back().as<MirStmt::Call>();
    if (read && read->dest == v && read->callee == "array_get" && read->args.size() == 2) {
      // Every cell is 8 bytes from the array's address.
      uint32_t width = next_id_with_lit(8);
      uint32_t offset = take_id();
      set(offset, MirExpr::BinaryOp{read->args[1], "*", width}, ty::i64());
      uint32_t address = take_id();
      set(address, MirExpr::BinaryOp{read->args[0], "+", offset}, ty::pointer_to(type_or_i64(v)));
      return address;
    }
  }
  uint32_t slot = v;
  const MirExpr* held = exprs.get(v);
  const auto* var = held ? held->as<MirExpr::Var>() : nullptr;
  if (!var || var->id != v) {
    // Not a slot of its own (a literal, a computed value): give it one, and
    // let a variable bound to the value read that slot from now on.
    slot = make_slot_like(v);
    if (auto name = operand.get_if<ast::Var>(); name && locals.count(name->name)) locals[name->name] = slot;
  }
  uint32_t address = take_id();
  set(address, MirExpr::AddressOf{slot}, ty::pointer_to(type_or_i64(slot)));
  return address;
}

// `*p`: a read through a pointer. A borrow of an address type is the value
// itself, so `*` of one is that value.
uint32_t MirGen::lower_deref(uint32_t p) {
  ty::ValueType pointer = value_type(p);
  if (pointer.is_address()) return p;
  if (const Type* held = types.get(p); held && is_tuple(*held)) return p;
  if (pointer.is(ty::ValueType::Kind::Pointer) && pointer.element && is_tuple(*pointer.element)) {
    // `*r` of a borrowed tuple is the tuple: the borrow is its address.
    uint32_t tuple = take_id();
    set(tuple, value_of(p), *pointer.element);
    return tuple;
  }
  uint32_t n = take_id();
  auto w = pointer_widths.find(p);
  const uint8_t width = w == pointer_widths.end() ? uint8_t{8} : w->second;
  Type pointee = pointer.is(ty::ValueType::Kind::Pointer) && pointer.element ? *pointer.element : ty::i64();
  set(n, MirExpr::Deref{p, width}, std::move(pointee));
  // `*c.entry(k).or_insert(0) += u`: the value read is as open as the
  // map's values, so the sum takes u's type.
  if (auto entry = entry_maps_.find(p); entry != entry_maps_.end()) {
    const std::optional<Type> map = part_type(entry->second);
    const auto* named = map ? map->as<Type::Named>() : nullptr;
    if (named && named->args.size() == 2) note_open(n, named->args[1]);
  }
  return n;
}

uint32_t MirGen::scalar_through_pointer(uint32_t value, const Type& declared) {
  const ty::ValueType held = value_type(value);
  if (!ty::is_scalar(declared) || !held.is(ty::ValueType::Kind::Pointer) || !held.element ||
      !ty::is_scalar(*held.element))
    return value;
  return lower_deref(value);
}

bool MirGen::is_array_base(uint32_t b) const {
  if (const Type* t = types.get(b); t && (ty::is_array(*t) || ty::is_dynamic_array(*t))) return true;
  if (auto p = param_types.find(b); p != param_types.end()) {
    std::string_view d = p->second;
    return d.substr(0, 1) == "[" || d.substr(0, 6) == "*mut [";
  }
  return false;
}

void MirGen::emit_bounds_check(uint32_t base, uint32_t index) {
  const ty::ValueType type = value_type(base);
  if (type.is(ty::ValueType::Kind::Vector)) {
    uint32_t length = take_id();
    emit(MirStmt::Call{"kivo_vec_len", {base}, {}, length});
    set_slot(length, ty::i64());
    emit(MirStmt::VoidCall{"array_bounds_check", {index, length}});
    return;
  }
  if (!type.is(ty::ValueType::Kind::Array) || !type.length) return;
  emit(MirStmt::VoidCall{"array_bounds_check", {index, next_id_with_lit(static_cast<int64_t>(*type.length))}});
}

std::optional<std::string> MirGen::declared_integer(const ast::AstNode& node, uint32_t id) const {
  if (node.is<ast::Lit>()) return source_text(node);
  if (auto v = node.get_if<ast::Var>()) {
    auto local = locals.find(v->name);
    if (local == locals.end() || local->second != id || !local_facts_.is_declared_integer(id)) return std::nullopt;
    return v->name;
  }
  auto f = node.get_if<ast::FieldAccess>();
  const MirExpr* e = exprs.get(id);
  const auto* access = e ? e->as<MirExpr::FieldAccess>() : nullptr;
  if (!f || !access) return std::nullopt;
  // Only a struct lowering knows: a field read from an unknown value takes
  // its type from whichever struct declares the name, which is a guess.
  const ty::ValueType owner = value_type(access->base);
  if (!owner.is(ty::ValueType::Kind::Struct)) return std::nullopt;
  const ast::Params* fields = declarations_ ? declarations_->fields_of(owner.name) : nullptr;
  if (!fields) {
    auto local = type_decls.find(owner.name);
    if (local == type_decls.end()) return std::nullopt;
    const auto* s = std::get_if<TypeDecl::Struct>(&local->second.kind);
    if (!s) return std::nullopt;
    fields = &s->fields;
  }
  for (const auto& [name, text] : *fields) {
    if (name != access->field) continue;
    if (ty::is_shared_scalar_borrow(text)) return std::nullopt;
    std::optional<Type> declared = declared_type(text);
    if (!declared || !ty::classify(&*declared).is(ty::ValueType::Kind::Integer)) return std::nullopt;
    return source_text(node);
  }
  return std::nullopt;
}

bool is_float_literal(const ast::AstNode& node) {
  if (node.is<ast::FloatLit>()) return true;
  const auto* negated = node.get_if<ast::UnaryOp>();
  return negated != nullptr && negated->op == "-" && is_float_literal(*negated->expr);
}

bool is_float_literal_tree(const ast::AstNode& node) {
  if (is_float_literal(node)) return true;
  if (const auto* negated = node.get_if<ast::UnaryOp>(); negated && negated->op == "-") {
    return is_float_literal_tree(*negated->expr);
  }
  const auto* op = node.get_if<ast::BinaryOp>();
  static const std::set<std::string> arithmetic = {"+", "-", "*", "/", "%"};
  return op != nullptr && arithmetic.count(op->op) && is_float_literal_tree(*op->left) &&
         is_float_literal_tree(*op->right);
}

// A value given where a float of one width is declared. f32 values are held
// as doubles rounded to single precision: a float literal rounds to it; a
// value of the other width is refused, as Rust refuses it, since either way
// a number would change silently.
uint32_t MirGen::to_declared_float(const ast::AstNode& value, uint32_t id, const Type& declared,
                                   const std::string& where) {
  const Type* given = types.get(id);
  if (!is_float(&declared) || !is_float(given) || given->tag() == declared.tag()) return id;
  if (declared.is(types::TypeTag::F32) && is_float_literal(value)) {
    uint32_t rounded = take_id();
    set(rounded, MirExpr::As{id, declared}, declared);
    return rounded;
  }
  report("E2008", fmt::format("Argument type mismatch: `{}` is {}, but {} is declared `{}`; convert it with `as {}`",
                              source_text(value).value_or("the value"), given->display_name(), where,
                              declared.display_name(), declared.display_name()));
  return id;
}

bool MirGen::refuse_mismatched_struct(const ast::AstNode& value, uint32_t id, const Type& declared,
                                      const std::string& where) {
  using K = ty::ValueType::Kind;
  const Type* given_number = types.get(id);
  if (is_float(&declared) != is_float(given_number) && given_number &&
      (ty::classify(given_number).is(K::Integer) || ty::classify(given_number).is(K::Bool)) &&
      ty::classify(&declared).is(K::Integer)) {
    // An integer's bits read as a double (or the other way round) are
    // another number altogether.
    report("E2008", fmt::format("Argument type mismatch: `{}` is {}, but {} is declared `{}`; convert it with `as`",
                                source_text(value).value_or("the value"),
                                is_float(given_number) ? "a float" : "an integer", where, declared.display_name()));
    return true;
  }
  const ty::ValueType expected = ty::classify(&declared);
  if (!expected.is(K::Struct)) return false;
  const Type* given_type = types.get(id);
  const ty::ValueType given = value_type(id);
  std::optional<std::string> what;
  if (given_type && given_type->as<Type::Tuple>() && !given_type->as<Type::Tuple>()->elements.empty()) {
    what = "a tuple";
  } else if (value.is<ast::Lit>() || value.is<ast::FloatLit>() || given.is(K::Integer) || given.is(K::Bool)) {
    what = "a number";
  } else if (given.is(K::Str)) {
    what = "a str";
  } else if (given.is(K::Array) || given.is(K::Vector)) {
    what = "an array";
  } else if (given.is(K::Struct) && given.name != expected.name) {
    what = fmt::format("a{} {}", enum_named(given.name) ? "n enum" : " struct", given.name);
  }
  if (!what) return false;
  // Its fields would be read from memory that holds something else.
  report("E2008", fmt::format("Argument type mismatch: `{}` is {}, but {} is declared `{}`",
                              source_text(value).value_or("the value"), *what, where, declared.display_name()));
  return true;
}

void MirGen::refuse_function_value(const ast::AstNode& value, const Type& declared, const std::string& where) {
  const auto* name = value.get_if<ast::Var>();
  if (!name || locals.count(name->name) || !declarations_ || !declarations_->definition_of(name->name)) return;
  const ty::ValueType expected = ty::classify(&declared);
  using K = ty::ValueType::Kind;
  if (!expected.is(K::Struct) && !expected.is(K::Array) && !expected.is(K::Vector) && !expected.is(K::Map)) return;
  // Its code's address would be read as the struct's or the array's memory.
  report("E2008", fmt::format("Argument type mismatch: `{}` is a function, but {} is declared `{}`", name->name, where,
                              declared.display_name()));
}

uint32_t MirGen::lower_tuple_field(uint32_t tuple, const std::string& field) {
  const Type* type = types.get(tuple);
  const ty::ValueType seen = value_type(tuple);
  if (seen.is(ty::ValueType::Kind::Pointer) && seen.element) type = seen.element;
  const auto* parts = type ? type->as<Type::Tuple>() : nullptr;
  const size_t k = std::stoul(field);
  if (!parts || k >= parts->elements.size()) {
    report("E2012", fmt::format("Undefined field: `.{}` of a value that is not a tuple of more than {} element{}", field,
                                k, k == 1 ? "" : "s"));
    uint32_t zero = take_id();
    set(zero, MirExpr::Lit{0}, ty::i64());
    return zero;
  }
  return tuple_part(tuple, k, &parts->elements[k]);
}

// `v[a..b]`, `v[a..]`, `v[..b]`, `v[..]`, `text[a..b]`: a vector of those
// elements (what a `&[T]` reads) or a text of those bytes. A range past the
// end or reversed stops the program, as Rust panics. The elements are a
// copy: writing through a range (`&mut v[1..3]`) is refused where the
// borrow is taken.
uint32_t MirGen::lower_slice(uint32_t base, const ast::Range& range, uint32_t id) {
  const ty::ValueType held = value_type(base);
  uint32_t start = range.start->is<ast::Ignore>() ? next_id_with_lit(0) : make_slot(lower_expr(*range.start), ty::i64());
  uint32_t length = take_id();
  if (held.is(ty::ValueType::Kind::Str) || held.is(ty::ValueType::Kind::Vector)) {
    emit(MirStmt::Call{held.is(ty::ValueType::Kind::Str) ? "host_str_len" : "kivo_vec_len", {base}, {}, length});
    set_slot(length, ty::i64());
  } else if (held.is(ty::ValueType::Kind::Array) && held.length) {
    set(length, MirExpr::Lit{static_cast<int64_t>(*held.length)}, ty::i64());
  } else {
    report("E2034", "Array index must be integer: only arrays, vectors and text can be indexed with a range");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  uint32_t end = length;
  if (!range.end->is<ast::Ignore>()) {
    end = make_slot(lower_expr(*range.end), ty::i64());
    if (range.inclusive) end = past_last_index(end);
  }
  if (held.is(ty::ValueType::Kind::Str)) {
    emit(MirStmt::Call{"kivo_str_slice", {base, start, end}, {}, id});
    set_slot(id, ty::str());
    return id;
  }
  // start <= end <= length, each as an index below the next one past it.
  auto at_most = [&](uint32_t low, uint32_t high) {
    uint32_t bound = take_id();
    set(bound, MirExpr::BinaryOp{high, "+", next_id_with_lit(1)}, ty::i64());
    emit(MirStmt::VoidCall{"array_bounds_check", {low, bound}});
  };
  at_most(end, length);
  at_most(start, end);
  uint32_t count = take_id();
  set(count, MirExpr::BinaryOp{end, "-", start}, ty::i64());
  const Type element = held.element ? *held.element : ty::i64();
  emit(MirStmt::Call{"kivo_vec_new", {count}, {}, id});
  set_slot(id, ty::dynamic_array(element));
  count_loop(count, [&](uint32_t k) {
    uint32_t at = take_id();
    set(at, MirExpr::BinaryOp{start, "+", k}, ty::i64());
    uint32_t e = take_id();
    emit(MirStmt::Call{"array_get", {base, at}, {}, e});
    set_slot(e, element);
    push_into(id, e);
  });
  return id;
}

uint32_t MirGen::lower_subscript(const ast::Subscript& sub, uint32_t id) {
  uint32_t b = sequence_through_pointer(see_through_rc(lower_expr(*sub.base)));
  if (const auto* range = sub.index->get_if<ast::Range>()) return lower_slice(b, *range, id);
  uint32_t i = lower_expr(*sub.index);
  if (value_type(i).is(ty::ValueType::Kind::Range)) {
    // There are no slices: the range would be read as an element number and
    // what comes out as an array of unknown shape.
    const auto* var = sub.base->get_if<ast::Var>();
    report("E2034", fmt::format("Array index must be integer: {} is indexed with a range (slices are not supported)",
                                var ? "`" + var->name + "`" : std::string("a value")));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  // `poly[i]` of a struct that implements `Index`: its `index`, whose
  // result (`&Self::Output`) is the element's value or address.
  if (auto indexed = lower_method_operator("index", {b, i})) return *indexed;
  if (refuse_unindexable(*sub.base, b, false)) {
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (value_type(b).is(ty::ValueType::Kind::Map)) {
    // `map[&k]` of a key the map lacks stops the program, as `unwrap` of
    // `get` would: a 0 read in its place would pass for a stored value.
    const uint32_t key = plain_key(i);
    uint32_t present = take_id();
    emit(MirStmt::Call{"kivo_map_contains", {b, key, map_key_kind(b, key)}, {}, present});
    set_slot(present, ty::boolean());
    emit(MirStmt::InvariantCheck{"key not found in map (`map[&key]` of a missing key)", present});
    return map_value(b, i, id);
  }
  if (is_array_base(b)) {
    emit_bounds_check(b, i);
    emit(MirStmt::Call{"array_get", {b, i}, {}, id});
  }
  else
    emit(MirStmt::DictGet{b, i, id});
  // An element keeps its declared type, so `grid[1][0]` indexes the inner
  // array instead of reading it as a map, `!flags[i]` negates a boolean and
  // `people[0].age` reads a field of a known struct.
  ty::ValueType base = value_type(b);
  if (base.element && (base.is(ty::ValueType::Kind::Array) || base.is(ty::ValueType::Kind::Vector))) {
    set_slot(id, *base.element);
  } else {
    set_unknown_slot(id);
  }
  return id;
}

// Neither array, vector nor map: an element would be read from (or written
// into) the value taken as a map handle.
bool MirGen::refuse_unindexable(const ast::AstNode& base_node, uint32_t base, bool written) {
  std::optional<std::string> refused;
  const std::string text = source_text(base_node).value_or("the value");
  const Type* type = types.get(base);
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  const auto* var = base_node.get_if<ast::Var>();
  const ty::ValueType kind = value_type(base);
  if (auto integer = declared_integer(base_node, base)) {
    refused = fmt::format("`{}` is an integer", *integer);
  } else if (var && !locals.count(var->name) && declarations_ && declarations_->definition_of(var->name)) {
    refused = fmt::format("`{}` is a function", text);
  } else if (var && !locals.count(var->name) && is_cell_constructor(var->name)) {
    refused = fmt::format("`{}` is a variant constructor", text);
  } else if (named && (named->name == "Option" || named->name == "Result")) {
    refused = fmt::format("`{}` is {} {}", text, named->name == "Option" ? "an" : "a", named->name);
  } else if (closures_.holds_closure(base) || (type && type->is(types::TypeTag::Function))) {
    refused = fmt::format("`{}` is a closure", text);
  } else if (kind.is(ty::ValueType::Kind::Struct) && !written) {
    // (A struct written through an index is given to its `index_mut`.)
    refused = fmt::format("`{}` is a struct {}", text, kind.name);
  } else if (kind.is(ty::ValueType::Kind::Bool)) {
    refused = fmt::format("`{}` is a bool", text);
  }
  if (!refused) return false;
  report("E2034", fmt::format("Array index must be integer: {}, which cannot be indexed", *refused));
  return true;
}

// `v?`: the payload of an Ok cell, or a return of the cell itself.
uint32_t MirGen::lower_try(const ast::AstNode& operand) {
  // `v.pop()?` tries the option a pop gives, whatever `v` is.
  uint32_t v = lower_scrutinee(operand);
  if (auto integer = declared_integer(operand, v)) {
    // The number would be read as the address of a cell.
    report("E2019", fmt::format("Invalid operator for type: `{}` is an integer, which `?` does not take; `?` takes "
                                "an Option or a Result",
                                *integer));
    return next_id_with_lit(0);
  }
  uint32_t k = take_id();
  emit(MirStmt::Call{"host_result_is_ok", {v}, {}, k});
  set_slot(k, ty::boolean());
  uint32_t o = take_id();
  set_slot(o, ty::cell_payload(types.get(v), false).value_or(ty::i64()));
  MirBody ok;
  ok.push_back(MirStmt::Call{"host_result_get_data", {v}, {}, o});
  MirBody err = collect([&] { emit(MirStmt::Return{error_to_return(v)}); });
  emit(MirStmt::If{std::move(ok), std::move(err), std::nullopt, k});
  // `v.get_mut(i)?` is the element itself, as its `unwrap()` is.
  if (local_facts_.is_borrowed(v)) local_facts_.mark_borrowed(o);
  return o;
}

// What `?` gives back for the failed result in `cell`: the cell itself, or,
// in a function declared `-> Result<T, E>` whose `E` converts the cell's
// error through `impl From<..> for E`, `Err(E::from(e))`. Returning the cell
// as it is would hand the caller an error of another type to read as an E.
uint32_t MirGen::error_to_return(uint32_t cell) {
  if (!declarations_) return cell;
  // A closure written without its result type has the one its use gives.
  const std::optional<Type>& closure_result = closures_.code_result();
  const auto* known =
      context_.declared_result().empty() && closure_result ? closure_result->as<Type::Named>() : nullptr;
  std::optional<Type> declared;
  if (support::trim_white_space(context_.declared_result()).starts_with("Result<")) {
    declared = declared_type(context_.declared_result());
  } else if (known && known->name == "Result") {
    declared = *closure_result;
  }
  const std::optional<Type> want = declared ? ty::cell_payload(&*declared, true) : std::nullopt;
  const std::optional<Type> have = ty::cell_payload(types.get(cell), true);
  const auto* owner = want ? want->as<Type::Named>() : nullptr;
  if (!owner || !have || *want == *have) return cell;
  const std::string from = fmt::format("{}::from", owner->name);
  if (!program_defines(from) && !program_defines(from + "$0")) return cell;
  const std::string name = fmt::format("\x01error{}", cell);
  locals[name] = make_slot(cell_content(cell, true), *have);
  ast::Nodes args;
  args.emplace_back(ast::Var{name});
  const uint32_t converted = lower_expr(ast::AstNode(ast::PathCall{{owner->name}, "from", std::move(args), {}}));
  locals.erase(name);
  return new_cell("Result::Err", converted, declared);
}

uint32_t MirGen::lower_dict(const ast::DictLit& dict) {
  uint32_t m = new_map(false, take_id());
  for (const auto& [key, value] : dict.entries) {
    uint32_t k = lower_expr(key);
    uint32_t w = lower_expr(value);
    learn_map_types(m, nullptr, k, w);
    map_insert(m, k, w);
  }
  return m;
}

}  // namespace kivo::middle::mir::gen
