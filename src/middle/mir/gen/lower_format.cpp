// Values shown by the formatting macros. Needs: the value's type (a value
// nothing types shows as an integer). Gives: calls of the runtime's
// printing and text functions for numbers, `bool`, `char` and text, and for
// `{:?}` the pieces a derived `Debug` writes around them: sequences, tuples,
// structs, enum variants, options and results, recursively, in one line or
// (`{:#?}`) one part a line, indented. A type whose values recur (an enum
// holding itself through a `Box`) is shown through its derived `fmt`, a
// function, so the lowering stops.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/types/derive.hpp"

namespace kivo::middle::mir::gen {

namespace {

using support::FormatKind;
using support::FormatStyle;

// The runtime functions that print a value of one kind and give its text
// when the placeholder has no options; floats always go through the
// general pair (`print_value` / `format_value`).
struct Formatter {
  std::string_view print;
  std::string_view text;
};
std::optional<Formatter> plain_formatter(FormatKind kind) {
  switch (kind) {
    case FormatKind::Signed: return Formatter{"print_i64", "to_string_i64"};
    case FormatKind::Unsigned: return Formatter{"print_u64", "to_string_u64"};
    case FormatKind::Bool: return Formatter{"print_bool", "to_string_bool"};
    case FormatKind::Str: return Formatter{"print_str", "to_string_str"};
    case FormatKind::Char: return Formatter{"print_char", "to_string_char"};
    case FormatKind::F64: return Formatter{"print_f64", ""};
    case FormatKind::F32: return std::nullopt;
  }
  return std::nullopt;
}

bool is_radix(FormatStyle style) {
  return style == FormatStyle::LowerHex || style == FormatStyle::UpperHex || style == FormatStyle::Octal ||
         style == FormatStyle::Binary;
}

bool is_exponent(FormatStyle style) { return style == FormatStyle::LowerExp || style == FormatStyle::UpperExp; }

// Why `options` cannot format a value of `kind`, or "" when they can.
std::string_view options_refusal(FormatKind kind, const FormatOptions& options) {
  const support::FormatSpec& spec = options.spec;
  const bool integer = kind == FormatKind::Signed || kind == FormatKind::Unsigned;
  const bool number = integer || kind == FormatKind::F64 || kind == FormatKind::F32;
  if (is_radix(spec.style) && !integer) return "a radix (`x`, `X`, `o`, `b`) formats integers only";
  if (is_exponent(spec.style) && !number) return "an exponent form (`e`, `E`) formats numbers only";
  return "";
}

// The pieces of a value shown by parts: printing writes each piece as it
// comes, making text joins them into one.
class Pieces {
 public:
  Pieces(MirGen& gen, bool print) : gen_(gen), print_(print) {
    if (!print_) joined_ = gen_.make_slot(text(""), ty::str());
  }
  uint32_t text(std::string_view literal) {
    if (literal.find('\0') != std::string_view::npos)
      gen_.report("E4004", "Unsupported feature: a format string holding the character `\\0`");
    uint32_t t = gen_.take_id();
    gen_.set(t, MirExpr::StringLit{std::string(literal)}, ty::str());
    return t;
  }
  void put(uint32_t piece) {
    if (print_) {
      gen_.emit(MirStmt::VoidCall{"print_str", {piece}});
      return;
    }
    uint32_t next = gen_.take_id();
    gen_.emit(MirStmt::Call{"host_str_concat", {joined_, piece}, {}, next});
    gen_.set_slot(next, ty::str());
    gen_.emit(MirStmt::Assign{joined_, next});
  }
  void put(std::string_view literal) { put(text(literal)); }
  // `value` shown by `options` as one piece.
  void show(uint32_t value, const FormatOptions& options) {
    uint32_t shown = gen_.lower_formatted(value, options, print_, gen_.take_id());
    if (!print_) put(shown);
  }
  // `value` shown as one part of a `{:#?}` form: its text with every line
  // after the first indented one level, as the part itself is.
  void show_indented(uint32_t value, const FormatOptions& options) {
    uint32_t shown = gen_.lower_formatted(value, options, false, gen_.take_id());
    uint32_t indented = gen_.take_id();
    gen_.emit(MirStmt::Call{"host_str_replace", {shown, text("\n"), text("\n    ")}, {}, indented});
    gen_.set_slot(indented, ty::str());
    put(indented);
  }
  // The result: unit when printed, else the joined text.
  uint32_t finish(uint32_t id) {
    if (!print_) return joined_;
    gen_.set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }

 private:
  MirGen& gen_;
  bool print_;
  uint32_t joined_ = 0;
};

// One part of a composite value: its label ("x: " in a struct, "" in a
// tuple) and the value, read when the part is shown.
struct Part {
  std::string label;
  std::function<uint32_t()> value;
};

// The brackets of a composite value after its name.
enum class Brackets { Paren, Brace };

// `name(a, b)` / `name { x: a, y: b }`, or with `{:#?}` each part on a line
// of its own, indented, with a comma after each. A name without parts is
// the name alone.
void show_parts(Pieces& pieces, const std::string& name, Brackets brackets, const std::vector<Part>& parts,
                const FormatOptions& options) {
  if (parts.empty()) {
    pieces.put(name);
    return;
  }
  const bool brace = brackets == Brackets::Brace;
  if (options.spec.alternate) {
    pieces.put(name + (brace ? " {\n" : "(\n"));
    for (const Part& part : parts) {
      pieces.put("    " + part.label);
      pieces.show_indented(part.value(), options);
      pieces.put(",\n");
    }
    pieces.put(brace ? "}" : ")");
    return;
  }
  for (size_t k = 0; k < parts.size(); ++k) {
    pieces.put((k == 0 ? name + (brace ? " { " : "(") : std::string(", ")) + parts[k].label);
    pieces.show(parts[k].value(), options);
  }
  // A tuple of one shows its comma: "(1,)".
  pieces.put(brace ? " }" : name.empty() && parts.size() == 1 ? ",)" : ")");
}

}  // namespace

uint32_t MirGen::lower_value_text(uint32_t value, FormatKind kind, const FormatOptions& options, bool print,
                                  uint32_t id) {
  const support::FormatSpec& spec = options.spec;
  const bool known = !options.flags && !options.width && !options.precision;
  const std::optional<Formatter> plain =
      known && spec.plain() && spec.style == FormatStyle::Display ? plain_formatter(kind) : std::nullopt;
  const std::string_view callee = plain ? (print ? plain->print : plain->text) : "";
  mir::IdList args{value};
  if (callee.empty()) {
    // Text and characters under `{:?}` write themselves whole, whatever
    // width or precision the formatter carries.
    const bool whole = spec.style == FormatStyle::Debug && (kind == FormatKind::Str || kind == FormatKind::Char);
    args.push_back(next_id_with_lit(static_cast<int64_t>(kind)));
    args.push_back(options.flags.value_or(next_id_with_lit(spec.pack())));
    args.push_back(whole ? next_id_with_lit(-1) : options.width.value_or(next_id_with_lit(spec.width)));
    args.push_back(whole ? next_id_with_lit(-1) : options.precision.value_or(next_id_with_lit(spec.precision)));
  }
  const std::string function(callee.empty() ? (print ? "print_value" : "format_value") : callee);
  if (print) {
    emit(MirStmt::VoidCall{function, std::move(args)});
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  emit(MirStmt::Call{function, std::move(args), {}, id});
  set_slot(id, ty::str());
  return id;
}

// `{:?}` of an array or a vector: "[a, b, c]", each element as `{:?}`
// shows it (nested sequences too); `{:#?}` puts each on a line of its own.
uint32_t MirGen::lower_sequence_debug(uint32_t sequence, const ty::ValueType& held, const FormatOptions& options,
                                      bool print, uint32_t id) {
  Pieces pieces(*this, print);
  const bool pretty = options.spec.alternate;
  uint32_t n = 0;
  if (held.is(ty::ValueType::Kind::Array) && held.length) {
    n = next_id_with_lit(static_cast<int64_t>(*held.length));
  } else {
    n = take_id();
    emit(MirStmt::Call{"kivo_vec_len", {sequence}, {}, n});
    set_slot(n, ty::i64());
  }
  uint32_t empty = take_id();
  set(empty, MirExpr::BinaryOp{n, "==", next_id_with_lit(0)}, ty::boolean());
  if (pretty) {
    MirBody nothing = collect([&] { pieces.put("[]"); });
    MirBody opening = collect([&] { pieces.put("[\n"); });
    emit(MirStmt::If{std::move(nothing), std::move(opening), std::nullopt, empty});
  } else {
    pieces.put("[");
  }
  count_loop(n, [&](uint32_t i) {
    uint32_t element = take_id();
    emit(MirStmt::Call{"array_get", {sequence, i}, {}, element});
    set_slot(element, *held.element);
    if (pretty) {
      pieces.put("    ");
      pieces.show_indented(element, options);
      pieces.put(",\n");
      return;
    }
    uint32_t later = take_id();
    set(later, MirExpr::BinaryOp{i, ">", next_id_with_lit(0)}, ty::boolean());
    MirBody comma = collect([&] { pieces.put(", "); });
    emit(MirStmt::If{std::move(comma), {}, std::nullopt, later});
    pieces.show(element, options);
  });
  if (pretty) {
    MirBody closing = collect([&] { pieces.put("]"); });
    emit(MirStmt::If{{}, std::move(closing), std::nullopt, empty});
  } else {
    pieces.put("]");
  }
  return pieces.finish(id);
}

// `{:?}` of a map, `{k: v, ..}`, or of a set, `{a, b}`, in the order the
// map is walked (a `BTreeMap`'s key order); `{:#?}` puts each entry on a
// line of its own.
uint32_t MirGen::lower_keyed_debug(uint32_t map, const FormatOptions& options, bool print, uint32_t id) {
  Pieces pieces(*this, print);
  const bool pretty = options.spec.alternate;
  const bool keys_only = ty::is_set_type(types.get(map));
  const uint32_t keys = make_slot_like(map_entries(map, false));
  const std::optional<uint32_t> values =
      keys_only ? std::nullopt : std::optional<uint32_t>(make_slot_like(map_entries(map, true)));
  const uint32_t n = sequence_length(keys);
  uint32_t empty = take_id();
  set(empty, MirExpr::BinaryOp{n, "==", next_id_with_lit(0)}, ty::boolean());
  if (pretty) {
    MirBody nothing = collect([&] { pieces.put("{}"); });
    MirBody opening = collect([&] { pieces.put("{\n"); });
    emit(MirStmt::If{std::move(nothing), std::move(opening), std::nullopt, empty});
  } else {
    pieces.put("{");
  }
  count_loop(n, [&](uint32_t i) {
    if (pretty) {
      pieces.put("    ");
    } else {
      uint32_t later = take_id();
      set(later, MirExpr::BinaryOp{i, ">", next_id_with_lit(0)}, ty::boolean());
      MirBody comma = collect([&] { pieces.put(", "); });
      emit(MirStmt::If{std::move(comma), {}, std::nullopt, later});
    }
    auto show = [&](uint32_t part) {
      if (pretty) {
        pieces.show_indented(part, options);
      } else {
        pieces.show(part, options);
      }
    };
    show(sequence_get(keys, i));
    if (values) {
      pieces.put(": ");
      show(sequence_get(*values, i));
    }
    if (pretty) pieces.put(",\n");
  });
  if (pretty) {
    MirBody closing = collect([&] { pieces.put("}"); });
    emit(MirStmt::If{{}, std::move(closing), std::nullopt, empty});
  } else {
    pieces.put("}");
  }
  return pieces.finish(id);
}

// `ParseIntError { kind: InvalidDigit }`: the error is held as its
// message, which names the kind.
uint32_t MirGen::lower_parse_error_debug(uint32_t value, const Type& type, bool print, uint32_t id) {
  const bool floating = type.as<Type::Named>()->name == ty::kParseFloatError;
  struct Kind {
    std::string_view opening;
    std::string_view name;
  };
  static constexpr Kind kKinds[] = {
      {"cannot parse", "Empty"}, {"number too large", "PosOverflow"}, {"number too small", "NegOverflow"}};
  Pieces pieces(*this, print);
  const uint32_t message = make_slot_like(value);
  std::function<uint32_t()> kind = [&] { return pieces.text(floating ? "Invalid" : "InvalidDigit"); };
  for (const Kind& k : kKinds) {
    kind = [&, k, otherwise = kind] {
      uint32_t opens = take_id();
      emit(MirStmt::Call{"host_str_starts_with", {message, pieces.text(k.opening)}, {}, opens});
      set_slot(opens, ty::boolean());
      return either(opens, [&] { return pieces.text(k.name); }, otherwise, ty::str());
    };
  }
  pieces.put(floating ? "ParseFloatError { kind: " : "ParseIntError { kind: ");
  pieces.put(kind());
  pieces.put(" }");
  return pieces.finish(id);
}

std::optional<uint32_t> MirGen::lower_debug_parts(uint32_t value, const FormatOptions& options, bool print,
                                                  uint32_t id) {
  const Type* type = types.get(value);
  const ty::ValueType held = ty::classify(type);
  if (held.is(ty::ValueType::Kind::Map)) return lower_keyed_debug(value, options, print, id);
  if (held.element && (held.is(ty::ValueType::Kind::Array) || held.is(ty::ValueType::Kind::Vector))) {
    return lower_sequence_debug(value, held, options, print, id);
  }
  if (const auto* tuple = type ? type->as<Type::Tuple>() : nullptr; tuple && !tuple->elements.empty()) {
    Pieces pieces(*this, print);
    const uint32_t source = make_slot_like(value);
    std::vector<Part> parts;
    for (size_t k = 0; k < tuple->elements.size(); ++k) {
      const Type element = tuple->elements[k];
      parts.push_back({"", [this, source, k, element] { return tuple_part(source, k, &element); }});
    }
    show_parts(pieces, "", Brackets::Paren, parts, options);
    return pieces.finish(id);
  }
  // An option of a payload nothing names (a lone `None`) is still shown as one.
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  if (ty::cell_payload(type, false) || (named && named->name == "Option"))
    return lower_cell_debug(value, options, print, id);
  if (const ast::EnumDef* def = enum_of(value)) {
    if (!types::derives(def->attrs, "Debug")) return std::nullopt;
    return lower_enum_debug(value, *def, options, print, id);
  }
  if (held.is(ty::ValueType::Kind::Struct)) {
    const ast::Params* fields = declared_fields(held.name);
    if (!fields) return std::nullopt;
    if (declarations_ && declarations_->has_trait(held.name, "Debug") == false) return std::nullopt;
    // Known by its arguments too: `Wrap<Wrap<i32>>` holds a `Wrap`, not itself.
    const std::string unfolded = type ? type->mangled_name() : held.name;
    if (!unfolding_.start_debugging(unfolded)) {
      report("E4004", fmt::format("Unsupported feature: `{{:?}}` of `{}`, whose fields hold it again, without "
                                  "`#[derive(Debug)]`",
                                  held.name));
      set(id, MirExpr::Lit{0}, print ? ty::unit() : ty::str());
      return id;
    }
    Pieces pieces(*this, print);
    const uint32_t source = make_slot_like(value);
    std::vector<Part> parts;
    // A tuple struct's fields are named by their places: `Wrap(1, "a")`.
    const bool positional =
        !fields->empty() && std::all_of(fields->begin(), fields->end(), [](const auto& field) {
          return !field.first.empty() && std::isdigit(static_cast<unsigned char>(field.first[0]));
        });
    for (const auto& [field, text] : *fields) {
      parts.push_back({positional ? "" : field + ": ", [this, source, field] {
                         uint32_t part = take_id();
                         if (auto t = field_type(source, field)) {
                           set(part, MirExpr::FieldAccess{source, field}, std::move(*t));
                         } else {
                           set_expr(part, MirExpr::FieldAccess{source, field});
                         }
                         return make_slot_like(part);
                       }});
    }
    show_parts(pieces, held.name, positional ? Brackets::Paren : Brackets::Brace, parts, options);
    unfolding_.end_debugging(unfolded);
    return pieces.finish(id);
  }
  return std::nullopt;
}

// `Some(x)` / `None`, `Ok(x)` / `Err(e)`, the held value as `{:?}` shows it.
uint32_t MirGen::lower_cell_debug(uint32_t cell, const FormatOptions& options, bool print, uint32_t id) {
  const Type* type = types.get(cell);
  const bool option = type->as<Type::Named>()->name == "Option";
  Pieces pieces(*this, print);
  const uint32_t source = make_slot_like(cell);
  uint32_t holds = variant_test(option ? "Option::Some" : "Result::Ok", source);
  auto side = [&](bool error, const std::string& name) {
    const std::optional<Type> payload = ty::cell_payload(type, error);
    return collect([&] {
      show_parts(pieces, name, Brackets::Paren,
                 {{"", [&] {
                    uint32_t data = take_id();
                    emit(MirStmt::Call{option ? "option_get_data" : "host_result_get_data", {source}, {}, data});
                    set_slot(data, payload.value_or(ty::i64()));
                    return data;
                  }}},
                 options);
    });
  };
  MirBody held = side(false, option ? "Some" : "Ok");
  MirBody other = option ? collect([&] { pieces.put("None"); }) : side(true, "Err");
  emit(MirStmt::If{std::move(held), std::move(other), std::nullopt, holds});
  return pieces.finish(id);
}

// A variant as a derived `Debug` shows it: `North`, `Num(3.0)`,
// `Move { x: 1, y: 2 }`.
uint32_t MirGen::lower_enum_debug(uint32_t value, const ast::EnumDef& def, const FormatOptions& options, bool print,
                                  uint32_t id) {
  // An enum that holds itself would unfold forever here. Such an enum is
  // shown through its derived `fmt` (a function, see `lower_user_format`)
  // unless it is generic.
  const Type* held = types.get(value);
  const std::string unfolded = held ? held->mangled_name() : def.name;
  if (!unfolding_.start_debugging(unfolded)) {
    report("E4004", fmt::format("Unsupported feature: `{{:?}}` of the generic enum `{}`, whose fields hold it again",
                                def.name));
    set(id, MirExpr::Lit{0}, print ? ty::unit() : ty::str());
    return id;
  }
  Pieces pieces(*this, print);
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  const uint32_t source = make_slot(value, named && named->name == def.name ? *held : ty::named(def.name));
  const uint32_t tag = enum_tag(source, def);
  for (size_t v = 0; v < def.variants.size(); ++v) {
    const VariantRef variant{&def, v};
    const ast::Strings& field_types = variant.field_types();
    const ast::Strings& names = *variant.field_names();
    std::vector<Part> parts;
    for (size_t k = 0; k < field_types.size(); ++k) {
      if (!declared_type(payload_text(source, field_types[k]))) {
        report("E4004", fmt::format("Unsupported feature: `{{:?}}` of `{}::{}`, whose field type `{}` is not known "
                                    "here",
                                    def.name, def.variants[v].first, field_types[k]));
      }
      parts.push_back({k < names.size() ? names[k] + ": " : "",
                       [this, source, k, text = field_types[k]] { return payload_field(source, k, text); }});
    }
    uint32_t is_v = take_id();
    set(is_v, MirExpr::BinaryOp{tag, "==", next_id_with_lit(static_cast<int64_t>(v))}, ty::boolean());
    MirBody shown = collect([&] {
      show_parts(pieces, def.variants[v].first, names.empty() ? Brackets::Paren : Brackets::Brace, parts, options);
    });
    emit(MirStmt::If{std::move(shown), {}, std::nullopt, is_v});
  }
  unfolding_.end_debugging(unfolded);
  return pieces.finish(id);
}

// `Cell { value: 5 }`, `RefCell { value: [1, 2] }`, as Rust shows them.
std::optional<uint32_t> MirGen::lower_shared_debug(uint32_t value, const FormatOptions& options, bool print,
                                                   uint32_t id) {
  const auto* named = types.get(value) ? types.get(value)->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Cell" && named->name != "RefCell") || named->args.size() != 1 ||
      declared_fields(named->name))
    return std::nullopt;
  Pieces pieces(*this, print);
  const uint32_t cell = make_slot_like(value);
  const Type held = named->args[0];
  std::vector<Part> parts{{"value: ", [this, cell, held] {
                             uint32_t read = take_id();
                             set(read, MirExpr::Deref{cell, 8}, held);
                             return make_slot_like(read);
                           }}};
  show_parts(pieces, named->name, Brackets::Brace, parts, options);
  return pieces.finish(id);
}

uint32_t MirGen::lower_formatted(uint32_t value, const FormatOptions& options, bool print, uint32_t id) {
  const support::FormatSpec& spec = options.spec;
  const ty::ValueType seen = value_type(value);
  if (seen.is(ty::ValueType::Kind::Pointer) && seen.element) {
    uint32_t pointee = take_id();
    set(pointee, MirExpr::Deref{value, 8}, *seen.element);
    value = pointee;
  }
  value = see_through_rc(value);
  if (spec.style == FormatStyle::Debug) {
    if (auto shown = lower_shared_debug(value, options, print, id)) return *shown;
  }
  if (auto shown = lower_user_format(value, options, print, id)) return *shown;
  if (auto shown = lower_trait_object_format(value, options, print, id)) return *shown;
  const Type* type = types.get(value);
  if (spec.style == FormatStyle::Debug && ty::classify(type).is(ty::ValueType::Kind::Unit)) {
    // `()`, what `Ok(())` holds, reads as itself.
    uint32_t text = take_id();
    set(text, MirExpr::StringLit{"()"}, ty::str());
    FormatOptions plain = options;
    plain.spec.style = FormatStyle::Display;
    return lower_formatted(text, plain, print, id);
  }
  if (spec.style == FormatStyle::Debug && type && ty::is_parse_error(*type))
    return lower_parse_error_debug(value, *type, print, id);
  if (spec.style == FormatStyle::Debug && type && ty::is_utf8_error(*type)) {
    // Rust's form holds the bytes and the offsets of the fault, which the
    // error, held as its message, no longer has.
    report("E4004", "Unsupported feature: `{:?}` of a UTF-8 error is not shown here; `{}` shows its message");
    FormatOptions plain = options;
    plain.spec.style = FormatStyle::Display;
    return lower_formatted(value, plain, print, id);
  }
  const std::optional<FormatKind> kind = format_kind(type);
  if (!kind && spec.style == FormatStyle::Debug) {
    if (auto shown = lower_debug_parts(value, options, print, id)) return *shown;
  }
  if (!kind) {
    const std::string_view can = spec.style == FormatStyle::Debug
                                     ? "numbers, `bool`, `char`, `str`, arrays, vectors, tuples, options, results and "
                                       "types that derive or implement `Debug`"
                                     : "numbers, `bool`, `char`, `str` and types with an `impl fmt::Display`";
    report("E2008", fmt::format("Argument type mismatch: a value of type `{}` cannot be formatted (only {} can)",
                                ty::display_name(*type), can));
    set(id, MirExpr::Lit{0}, print ? ty::unit() : ty::str());
    return id;
  }
  if (const std::string_view why = options_refusal(*kind, options); !why.empty()) {
    report("E2008", fmt::format("Argument type mismatch: a value of type `{}` cannot be formatted this way: {}",
                                ty::display_name(*type), why));
    set(id, MirExpr::Lit{0}, print ? ty::unit() : ty::str());
    return id;
  }
  // A narrow signed integer shows its own width's two's complement in a
  // radix (-1i8 is ff), not the 64 bits it is held in.
  const int64_t mask = type == nullptr ? 0
                       : type->is(types::TypeTag::I8)  ? 0xFF
                       : type->is(types::TypeTag::I16) ? 0xFFFF
                       : type->is(types::TypeTag::I32) ? 0xFFFFFFFF
                                                       : 0;
  if (is_radix(spec.style) && mask != 0) {
    uint32_t bits = take_id();
    emit(MirStmt::Call{"&", {value, next_id_with_lit(mask)}, {}, bits});
    set_slot(bits, ty::u64());
    return lower_value_text(bits, FormatKind::Unsigned, options, print, id);
  }
  return lower_value_text(value, *kind, options, print, id);
}

}  // namespace kivo::middle::mir::gen
