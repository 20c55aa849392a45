// Hand-written `Display` and `Debug`: `{}` (or `{:?}`, `to_string`) of a
// value whose type the program gives an `fmt` runs that `fmt` with a
// formatter and shows the text it wrote; `write!`, `writeln!` and the
// formatter's own methods write into it.
//
// A formatter is the address of four cells in the frame of the function
// that shows the value: the text written so far, then the placeholder's
// packed options, width and precision. As in Rust, `write!` ignores the
// options (`{:>8}` of such a value pads nothing); `f.pad(s)` and a number's
// `x.fmt(f)` apply them.
#include <fmt/format.h>

#include "frontend/macro_expand.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/format_spec.hpp"

namespace kivo::middle::mir::gen {

namespace {

enum FormatterCell : int64_t { kText = 0, kFlags = 1, kWidth = 2, kPrecision = 3, kCells = 4 };

// The style bits of packed options: `f.pad` writes text as `{}` does,
// whatever style the placeholder asked for.
constexpr int64_t kStyleBits = int64_t{7} << 26;

}  // namespace

std::optional<support::FormatKind> format_kind(const Type* type) {
  using K = ty::ValueType::Kind;
  using support::FormatKind;
  using types::TypeTag;
  // Closures, tuples, options and results have no text here.
  if (type != nullptr && (type->is(TypeTag::Function) || ty::cell_payload(type, false))) return std::nullopt;
  // A lone `None`: an option whose payload nothing names.
  if (const auto* named = type ? type->as<Type::Named>() : nullptr; named && named->name == "Option")
    return std::nullopt;
  if (const auto* tuple = type ? type->as<Type::Tuple>() : nullptr; tuple && !tuple->elements.empty()) return std::nullopt;
  if (type != nullptr) {
    if (type->is(TypeTag::Char)) return FormatKind::Char;
    if (type->is(TypeTag::F64)) return FormatKind::F64;
    if (type->is(TypeTag::F32)) return FormatKind::F32;
    if (type->is(TypeTag::U64) || type->is(TypeTag::Usize) || type->is(TypeTag::U32) || type->is(TypeTag::U16) ||
        type->is(TypeTag::U8)) {
      return FormatKind::Unsigned;
    }
  }
  switch (ty::classify(type).kind) {
    case K::Unknown:
    case K::Integer: return FormatKind::Signed;
    case K::Bool: return FormatKind::Bool;
    case K::Str: return FormatKind::Str;
    default: return std::nullopt;
  }
}


bool MirGen::is_formatter(uint32_t value) const {
  const ty::ValueType held = value_type(value);
  return held.is(ty::ValueType::Kind::Struct) && held.name == kFormatterType;
}

uint32_t MirGen::formatter_cell(uint32_t formatter, int64_t cell) {
  uint32_t address = formatter;
  if (cell != kText) {
    address = take_id();
    set(address, MirExpr::BinaryOp{formatter, "+", next_id_with_lit(cell * 8)}, ty::i64());
  }
  uint32_t value = take_id();
  set(value, MirExpr::Deref{address, 8}, cell == kText ? ty::str() : ty::i64());
  // Read now: a later write into the formatter must not change it.
  return make_slot_like(value);
}

void MirGen::append_to_formatter(uint32_t formatter, uint32_t text) {
  uint32_t joined = take_id();
  emit(MirStmt::Call{"host_str_concat", {formatter_cell(formatter, kText), text}, {}, joined});
  set_slot(joined, ty::str());
  emit(MirStmt::PtrStore{formatter, joined, 8});
}

uint32_t MirGen::ok_unit(uint32_t id) {
  emit(MirStmt::Call{"host_result_make_ok", {next_id_with_lit(0)}, {}, id});
  set_slot(id, Type::named("Result", {ty::unit(), ty::i64()}));
  return id;
}

std::optional<std::string> MirGen::user_format_function(uint32_t value, support::FormatStyle style) const {
  const ty::ValueType held = value_type(value);
  if (!held.is(ty::ValueType::Kind::Struct) || held.name == kFormatterType) return std::nullopt;
  std::string function;
  if (style == support::FormatStyle::Display) function = held.name + "::fmt";
  if (style == support::FormatStyle::Debug) function = held.name + "::" + std::string(ast::kDebugFmt);
  if (function.empty() || !declarations_) return std::nullopt;
  // `impl<T: Display> Display for Pair<T>` defines `Pair<T>::fmt`.
  if (!declarations_->definition_of(function)) {
    const std::string m = function.substr(function.rfind("::") + 2);
    if (std::optional<std::string> owner = generic_impl_owner(function, m)) function = *owner + "::" + m;
  }
  const ast::FuncDef* def = declarations_->definition_of(function);
  // An inherent `fmt` of another shape (`fn fmt(&self) -> String`) is no
  // Display: only one that takes a formatter is called.
  if (!def || def->params.size() != 2) return std::nullopt;
  const std::optional<Type> second = declared_type(def->params[1].second);
  if (!second || ty::classify(&*second).name != kFormatterType) return std::nullopt;
  return function;
}

std::optional<uint32_t> MirGen::lower_user_format(uint32_t value, const FormatOptions& options, bool print,
                                                  uint32_t id) {
  const support::FormatSpec& spec = options.spec;
  const std::optional<std::string> function = user_format_function(value, spec.style);
  if (!function) return std::nullopt;
  uint32_t empty = take_id();
  set(empty, MirExpr::StringLit{""}, ty::str());
  mir::IdList cells{empty, options.flags.value_or(next_id_with_lit(spec.pack())),
                    options.width.value_or(next_id_with_lit(spec.width)),
                    options.precision.value_or(next_id_with_lit(spec.precision))};
  uint32_t formatter = take_id();
  set(formatter, MirExpr::StackArray{kCells, std::move(cells)}, ty::named(std::string(kFormatterType)));
  formatter = make_slot_like(formatter);
  uint32_t written = take_id();
  emit(MirStmt::Call{*function, {value, formatter}, instance_type_args(*function, {value, formatter}), written, true});
  set_unknown_slot(written);
  uint32_t text = formatter_cell(formatter, kText);
  if (!print) return text;
  emit(MirStmt::VoidCall{"print_str", {text}});
  set(id, MirExpr::Lit{0}, ty::unit());
  return id;
}

uint32_t MirGen::lower_derived_debug(const ast::Call& call, uint32_t id) {
  const uint32_t value = lower_expr(call.args[0]);
  const uint32_t formatter = lower_expr(call.args[1]);
  FormatOptions options;
  options.spec.style = support::FormatStyle::Debug;
  options.flags = formatter_cell(formatter, kFlags);
  options.width = formatter_cell(formatter, kWidth);
  options.precision = formatter_cell(formatter, kPrecision);
  uint32_t shifted = take_id();
  set(shifted, MirExpr::BinaryOp{*options.flags, ">>", next_id_with_lit(24)}, ty::i64());
  uint32_t alternate = take_id();
  set(alternate, MirExpr::BinaryOp{shifted, "&", next_id_with_lit(1)}, ty::boolean());
  // The one-line and the `{:#?}` form differ in their pieces, which are
  // fixed while lowering: both are lowered, the flag picks one.
  auto form = [&](bool pretty) {
    return collect([&] {
      options.spec.alternate = pretty;
      std::optional<uint32_t> text = lower_debug_parts(value, options, false, take_id());
      if (text) append_to_formatter(formatter, *text);
    });
  };
  MirBody pretty = form(true);
  MirBody plain = form(false);
  emit(MirStmt::If{std::move(pretty), std::move(plain), std::nullopt, alternate});
  return ok_unit(id);
}

uint32_t MirGen::lower_write_text(const ast::Call& call, uint32_t id) {
  // `write!(&mut s, ..)` writes into `s` itself.
  const ast::AstNode* place = &call.args[0];
  if (const auto* borrow = place->get_if<ast::UnaryOp>(); borrow && borrow->op == "&mut" && borrow->expr->is<ast::Var>())
    place = &*borrow->expr;
  uint32_t destination = lower_expr(*place);
  uint32_t text = lower_expr(call.args[1]);
  if (is_formatter(destination)) {
    append_to_formatter(destination, text);
  } else if (const auto* var = place->get_if<ast::Var>();
             var && value_type(destination).is(ty::ValueType::Kind::Str) && locals.count(var->name) &&
             !param_types.count(locals.at(var->name))) {
    // A `String` variable, or a `&mut String` parameter, which holds the
    // address of the caller's (`use std::fmt::Write`).
    if (grows_in_place(*place, destination)) {
      lower_assign_id(*place, appended_text(destination, text));
    } else {
      uint32_t joined = take_id();
      emit(MirStmt::Call{"host_str_concat", {destination, text}, {}, joined});
      set_slot(joined, ty::str());
      lower_assign_id(*place, joined);
    }
  } else {
    report("E2008", "Argument type mismatch: `write!` and `writeln!` write into a `fmt::Formatter` or a `String` "
                    "variable");
  }
  return ok_unit(id);
}

std::optional<uint32_t> MirGen::lower_formatter_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const bool on_formatter = !ids.empty() && is_formatter(ids[0]);
  // `x.fmt(f)` of a number, `bool`, `char` or text: `x` shown with the
  // formatter's options, as `{}` (or `{:?}`) with them would show it.
  if (m == "fmt" && ids.size() == 2 && is_formatter(ids[1]) && !on_formatter) {
    const std::optional<support::FormatKind> kind = format_kind(types.get(ids[0]));
    if (!kind) return std::nullopt;
    const uint32_t formatter = ids[1];
    uint32_t shown = take_id();
    emit(MirStmt::Call{"format_value",
                       {ids[0], next_id_with_lit(static_cast<int64_t>(*kind)), formatter_cell(formatter, kFlags),
                        formatter_cell(formatter, kWidth), formatter_cell(formatter, kPrecision)},
                       {},
                       shown});
    set_slot(shown, ty::str());
    append_to_formatter(formatter, shown);
    return ok_unit(id);
  }
  if (!on_formatter) return std::nullopt;
  const uint32_t formatter = ids[0];
  if ((m == "write_str" || m == "write_char") && ids.size() == 2) {
    uint32_t text = ids[1];
    if (m == "write_char") {
      text = take_id();
      emit(MirStmt::Call{"to_string_char", {ids[1]}, {}, text});
      set_slot(text, ty::str());
    }
    append_to_formatter(formatter, text);
    return ok_unit(id);
  }
  if (m == "pad" && ids.size() == 2) {
    uint32_t flags = take_id();
    set(flags, MirExpr::BinaryOp{formatter_cell(formatter, kFlags), "&", next_id_with_lit(~kStyleBits)},
        ty::i64());
    uint32_t padded = take_id();
    emit(MirStmt::Call{"format_value",
                       {ids[1], next_id_with_lit(static_cast<int64_t>(support::FormatKind::Str)), flags,
                        formatter_cell(formatter, kWidth), formatter_cell(formatter, kPrecision)},
                       {},
                       padded});
    set_slot(padded, ty::str());
    append_to_formatter(formatter, padded);
    return ok_unit(id);
  }
  if (m == "alternate" && ids.size() == 1) {
    uint32_t shifted = take_id();
    set(shifted, MirExpr::BinaryOp{formatter_cell(formatter, kFlags), ">>", next_id_with_lit(24)}, ty::i64());
    set(id, MirExpr::BinaryOp{shifted, "&", next_id_with_lit(1)}, ty::boolean());
    return id;
  }
  report("E4004", fmt::format("Unsupported feature: `fmt::Formatter::{}` (a formatter offers `write!`, `writeln!`, "
                              "`write_str`, `write_char`, `pad` and `alternate`)",
                              m));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
}

}  // namespace kivo::middle::mir::gen
