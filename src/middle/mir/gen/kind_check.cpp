// A value of one kind stored, passed or returned where another kind is
// declared. Every value is one word: text, a collection, an option or a
// result read as a number is its address, and a number read as one of them
// is an address that holds nothing. Lowering judges only where it knows both
// kinds: a declared type, and a value whose type is written or built by the
// library; a number it typed only for want of knowing better is never
// judged.
#include <optional>
#include <string>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/gen/type_join.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

enum class Kind { Unknown, Number, Bool, Text, Sequence, Map, Option, Result, Struct };

using VK = ty::ValueType::Kind;

// A struct or enum counts only when the program declares it (`own`): a
// generic parameter's name is not a struct.
template <typename Own>
Kind kind_of(const Type& t, const Own& own, bool struct_trusted = true) {
  if (is_open_integer(t)) return Kind::Number;
  if (const auto* named = t.as<Type::Named>()) {
    if (named->name == "String") return Kind::Text;
    if (named->name == "Option") return Kind::Option;
    if (named->name == "Result") return Kind::Result;
  }
  // Parse and decoding errors classify as text but are values of their own.
  if (is_untyped(t) || ty::is_parse_error(t) || ty::is_utf8_error(t)) return Kind::Unknown;
  const ty::ValueType seen = ty::classify(&t);
  switch (seen.kind) {
    case VK::Integer: return Kind::Number;
    case VK::Bool: return Kind::Bool;
    case VK::Str: return Kind::Text;
    case VK::Array: case VK::Vector: return Kind::Sequence;
    case VK::Map: return Kind::Map;
    case VK::Struct: return struct_trusted && own(seen.name) ? Kind::Struct : Kind::Unknown;
    default: return Kind::Unknown;
  }
}

std::string kind_word(Kind kind) {
  switch (kind) {
    case Kind::Number: return "a number";
    case Kind::Bool: return "a `bool`";
    case Kind::Text: return "text";
    case Kind::Sequence: return "an array or vector";
    case Kind::Map: return "a map or set";
    case Kind::Option: return "an `Option`";
    case Kind::Result: return "a `Result`";
    case Kind::Struct: return "a struct or enum";
    case Kind::Unknown: break;
  }
  return "a value";
}

// A value's struct type counts only where the value names it (a variable,
// a struct literal): the struct type of a library call's result may be one
// lowering guessed.
bool names_its_struct(const ast::AstNode& value) { return value.is<ast::Var>() || value.is<ast::StructLit>(); }

std::string shown(const ast::AstNode& node, std::string_view otherwise) {
  std::optional<std::string> text = source_text(node);
  return text ? "`" + *text + "`" : std::string(otherwise);
}

// Which meetings are certain faults: anything held by address where a
// scalar is declared, a scalar where something held by address is, and two
// different things held by address. A number and a `bool` share a word
// (`if 1 {}` reads one as the other on purpose); arrays and vectors meet
// where slices are taken.
bool kinds_clash(Kind declared, Kind given) {
  if (declared == Kind::Unknown || given == Kind::Unknown || declared == given) return false;
  const auto scalar = [](Kind k) { return k == Kind::Number || k == Kind::Bool; };
  return !(scalar(declared) && scalar(given));
}

}  // namespace

// A number whose type lowering may have filled in itself: only an i64
// can be that, and a literal, a declared integer or a value the library or
// the program's own signature types is not.
bool MirGen::number_known(const ast::AstNode& value, uint32_t id, const Type& given) const {
  if (!given.is(types::TypeTag::I64) || is_open_integer(given)) return true;
  if (value.is<ast::Lit>() || declared_integer(value, id)) return true;
  if (std::optional<Type> open = part_type(id); open && is_open_integer(*open)) return true;
  const auto* call = value.get_if<ast::Call>();
  const ast::FuncDef* def = call && !call->receiver && declarations_ ? declarations_->definition_of(call->method) : nullptr;
  if (def == nullptr) return false;
  // `id(5)` of `fn id<T>(x: T) -> T`: the result is what the argument
  // declared with the result's type parameter is.
  const std::string_view ret = support::trim_white_space(def->ret);
  for (const ast::GenericParam& g : def->generics) {
    if (g.name() != ret) continue;
    for (size_t k = 0; k < def->params.size() && k < call->args.size(); ++k) {
      if (support::trim_white_space(def->params[k].second) != ret) continue;
      const ast::AstNode& arg = call->args[k];
      const auto* var = arg.get_if<ast::Var>();
      const auto local = var ? locals.find(var->name) : locals.end();
      return arg.is<ast::Lit>() || (local != locals.end() && local_facts_.is_declared_integer(local->second));
    }
    return false;
  }
  if (!def->generics.empty()) return false;
  const std::optional<Type> result = declared_type(def->ret);
  return result && result->is(types::TypeTag::I64);
}

// What the value holds where a cell's payload is compared: the argument
// of `Some(..)`, `Ok(..)` or `Err(..)` written in place.
namespace {
const ast::AstNode* payload_node(const ast::AstNode& value, bool error) {
  const auto* call = value.get_if<ast::Call>();
  if (!call || call->receiver || call->args.size() != 1) return nullptr;
  const bool named = error ? call->method == "Err" : (call->method == "Some" || call->method == "Ok");
  return named ? &call->args.front() : nullptr;
}
}  // namespace

// `[1, 2, 3]` or `[0; 3]` where `[i32; 4]` is declared: the block it makes
// is shorter or longer than every reader of the declared type takes it to be.
void MirGen::refuse_array_length(const ast::AstNode& value, const Type& declared, const std::string& where) {
  const ty::ValueType array = ty::classify(&declared);
  if (!array.is(ty::ValueType::Kind::Array) || !array.length) return;
  // The branches of an `if`, `if let` or `match`, and a block's last value,
  // each meet the declared type.
  auto each_tail = [&](const ast::Nodes& body) {
    if (!body.empty()) refuse_array_length(body.back(), declared, where);
  };
  if (const auto* stmt = value.get_if<ast::ExprStmt>(); stmt && !stmt->closed)
    return refuse_array_length(*stmt->expr, declared, where);
  if (const auto* block = value.get_if<ast::Block>()) return each_tail(block->body);
  if (const auto* branches = value.get_if<ast::If>()) {
    each_tail(branches->then);
    return each_tail(branches->else_);
  }
  if (const auto* branches = value.get_if<ast::IfLet>()) {
    each_tail(branches->then);
    return each_tail(branches->else_);
  }
  if (const auto* match = value.get_if<ast::Match>()) {
    for (const ast::MatchArm& arm : match->arms) refuse_array_length(*arm.body, declared, where);
    return;
  }
  std::optional<size_t> written;
  if (const auto* literal = value.get_if<ast::ArrayLit>()) written = literal->elements.size();
  if (const auto* repeat = value.get_if<ast::ArrayRepeat>(); repeat && repeat->size->is<ast::Lit>() &&
                                                            repeat->size->as<ast::Lit>().value >= 0) {
    written = static_cast<size_t>(repeat->size->as<ast::Lit>().value);
  }
  if (!written || *written == *array.length) return;
  report("E2002", fmt::format("Type mismatch: {} is declared `{}`, an array of {} elements, but its literal has {}",
                              where, ty::display_name(declared), *array.length, *written));
}

void MirGen::refuse_other_kind(const ast::AstNode& value, uint32_t id, const Type& declared, const std::string& where,
                               bool literal_checked) {
  refuse_array_length(value, declared, where);
  // A literal the type check meets there is its to judge: it shows each
  // such finding with the others of the program. A number written where a
  // struct or a float is declared stays the struct check's.
  const bool literal =
      value.is<ast::Lit>() || value.is<ast::StringLit>() || value.is<ast::FloatLit>() || value.is<ast::Bool>();
  if (value.is<ast::Bool>() && literal_checked) return;
  // An element nothing has fixed yet takes the first value's type.
  if (is_untyped(declared) || refuse_mismatched_struct(value, id, declared, where)) return;
  const Type* recorded = types.get(id);
  if (!recorded || (literal && literal_checked)) return;
  const Type given = part_type(id).value_or(*recorded);
  const auto own = [this](const std::string& name) { return declares_type(name); };
  const Kind want = kind_of(declared, own);
  const Kind got = kind_of(given, own, names_its_struct(value));
  // A struct declared is judged above, where its own names are known.
  if (want == Kind::Struct) return;
  std::optional<std::string> clash;
  if (kinds_clash(want, got) && (got != Kind::Number || number_known(value, id, given))) {
    clash = fmt::format("{} is {}", shown(value, "the value"), kind_word(got));
  } else if (want == got && (want == Kind::Option || want == Kind::Result)) {
    clash = payload_clash(value, declared, given);
  }
  if (!clash) return;
  // Its word would be read as what it is not: an address printed, or
  // memory read at a number.
  report("E2008", fmt::format("Argument type mismatch: {}, but {} is declared `{}`", *clash, where,
                              ty::display_name(declared)));
}

// `Some(5)` where an `Option<String>` is declared: the cell's payload
// clashes. Only a payload written in place is judged, for its kind is known.
std::optional<std::string> MirGen::payload_clash(const ast::AstNode& value, const Type& declared,
                                                 const Type& given) const {
  for (bool error : {false, true}) {
    const ast::AstNode* inner = payload_node(value, error);
    const std::optional<Type> want = ty::cell_payload(&declared, error);
    const std::optional<Type> got = ty::cell_payload(&given, error);
    if (!inner || !want || !got) continue;
    const auto own = [this](const std::string& name) { return declares_type(name); };
    const Kind got_kind = kind_of(*got, own, names_its_struct(*inner));
    if (!kinds_clash(kind_of(*want, own), got_kind)) continue;
    if (got_kind == Kind::Number && got->is(types::TypeTag::I64) && !inner->is<ast::Lit>()) continue;
    return fmt::format("{} is {}", shown(*inner, "the value inside"), kind_word(got_kind));
  }
  return std::nullopt;
}

bool MirGen::held_by_address(const Type& type) const {
  const auto own = [this](const std::string& name) { return declares_type(name); };
  switch (kind_of(type, own)) {
    case Kind::Text: case Kind::Sequence: case Kind::Map: case Kind::Option: case Kind::Result: return true;
    default: return false;
  }
}

bool MirGen::declares_type(const std::string& name) const {
  return enum_named(name) != nullptr || declared_fields(name) != nullptr;
}

}  // namespace kivo::middle::mir::gen
