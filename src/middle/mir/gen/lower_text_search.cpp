// Text methods that search from the end or stop after some matches:
// `rfind`, `rsplit_once`, `replacen` and `eq_ignore_ascii_case`; and the
// trims whose pattern is a closure over the characters; and the uses of a
// character's case mapping.
//
// Needs: the receiver lowered as text, a `char` argument still a character
// (it is made the text of that character here).
// Guarantees: byte indices and pieces as Rust's gives them; a set of
// characters as the pattern is refused, never read as text.
#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

std::optional<uint32_t> MirGen::lower_text_search(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const bool rfind = m == "rfind" && ids.size() == 2;
  const bool rsplit_once = m == "rsplit_once" && ids.size() == 2;
  const bool replacen = m == "replacen" && ids.size() == 4;
  const bool same_text = m == "eq_ignore_ascii_case" && ids.size() == 2;
  if (!rfind && !rsplit_once && !replacen && !same_text) return std::nullopt;
  const uint32_t pattern = text_of_char(ids[1]);
  if (!ty::classify(types.get(pattern)).is(ty::ValueType::Kind::Str)) {
    report("E2008", fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here", m));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (same_text) {
    emit(MirStmt::Call{"kivo_str_eq_ignore_ascii_case", {ids[0], pattern}, {}, id});
    set_slot(id, ty::boolean());
    return id;
  }
  if (replacen) {
    emit(MirStmt::Call{"kivo_str_replacen", {ids[0], pattern, text_of_char(ids[2]), ids[3]}, {}, id});
    set_slot(id, ty::str());
    return id;
  }
  const auto [at, found] = searched_position("kivo_str_rfind", ids[0], pattern);
  if (rfind) return option_cell(found, Type{Type::Usize{}}, [&] { return at; });
  // `rsplit_once`: the text before the last match and the text after it.
  auto slice = [&](uint32_t from, uint32_t to) {
    uint32_t s = take_id();
    emit(MirStmt::Call{"kivo_str_slice", {ids[0], from, to}, {}, s});
    set_slot(s, ty::str());
    return s;
  };
  auto length = [&](uint32_t of) {
    uint32_t n = take_id();
    emit(MirStmt::Call{"host_str_len", {of}, {}, n});
    set_slot(n, ty::i64());
    return n;
  };
  const Type pair = Type::tuple({ty::str(), ty::str()});
  return option_cell(found, pair, [&] {
    uint32_t after = take_id();
    set(after, MirExpr::BinaryOp{at, "+", length(pattern)}, ty::i64());
    mir::IdList parts{slice(next_id_with_lit(0), at), slice(after, length(ids[0]))};
    uint32_t tuple = take_id();
    set(tuple, MirExpr::StackArray{2, std::move(parts)}, pair);
    return make_slot(tuple, pair);
  });
}

// A host search gives the byte index of the match, or -1 where there is none:
// that index, and whether there was a match.
std::pair<uint32_t, uint32_t> MirGen::searched_position(std::string_view host_search, uint32_t text,
                                                        uint32_t pattern) {
  uint32_t at = take_id();
  emit(MirStmt::Call{std::string(host_search), {text, pattern}, {}, at});
  set_slot(at, ty::i64());
  uint32_t found = take_id();
  set(found, MirExpr::BinaryOp{at, ">=", next_id_with_lit(0)}, ty::boolean());
  return {at, found};
}

// `s.trim_matches(f)` (and the `_start_`/`_end_` forms) of a closure `f`
// over the characters: the front ends at the first character `f` refuses,
// the back after the last one it refuses; text `f` takes whole trims to "".
uint32_t MirGen::lower_text_trim_predicate(const std::string& m, uint32_t text, uint32_t test, uint32_t id) {
  const bool front = m != "trim_end_matches";
  const bool back = m != "trim_start_matches";
  uint32_t bytes = take_id();
  emit(MirStmt::Call{"host_str_len", {text}, {}, bytes});
  set_slot(bytes, ty::i64());
  const uint32_t at = make_slot(next_id_with_lit(0), ty::i64());
  const uint32_t start = make_slot(front ? bytes : next_id_with_lit(0), ty::i64());
  const uint32_t end = make_slot(back ? next_id_with_lit(0) : bytes, ty::i64());
  walk_text_chars(text, at, [&](uint32_t c, uint32_t width) {
    const uint32_t hit = make_slot(call_closure(test, m, {c}, take_id()), ty::boolean());
    MirBody kept = collect([&] {
      if (front) {
        uint32_t earlier = take_id();
        set(earlier, MirExpr::BinaryOp{at, "<", start}, ty::boolean());
        emit(MirStmt::If{collect([&] { emit(MirStmt::Assign{start, at}); }), {}, std::nullopt, earlier});
      }
      if (!back) return;
      uint32_t after = take_id();
      set(after, MirExpr::BinaryOp{at, "+", width}, ty::i64());
      emit(MirStmt::Assign{end, after});
    });
    emit(MirStmt::If{{}, std::move(kept), std::nullopt, hit});
  });
  // Nothing kept: the front passed the back, and the text is empty.
  uint32_t crossed = take_id();
  set(crossed, MirExpr::BinaryOp{end, "<", start}, ty::boolean());
  emit(MirStmt::If{collect([&] { emit(MirStmt::Assign{end, start}); }), {}, std::nullopt, crossed});
  emit(MirStmt::Call{"kivo_str_slice", {text, start, end}, {}, id});
  set_slot(id, ty::str());
  return id;
}

void MirGen::walk_text_chars(uint32_t text, uint32_t at, const std::function<void(uint32_t, uint32_t)>& visit) {
  const uint32_t chars = take_id();
  emit(MirStmt::Call{"kivo_str_chars", {text}, {}, chars});
  set_slot(chars, ty::dynamic_array(Type{Type::Char{}}));
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_vec_len", {chars}, {}, n});
  set_slot(n, ty::i64());
  count_loop(n, [&](uint32_t i) {
    uint32_t c = take_id();
    emit(MirStmt::Call{"kivo_vec_get", {chars, i}, {}, c});
    set_slot(c, Type{Type::Char{}});
    const uint32_t width = utf8_width(c);
    visit(c, width);
    uint32_t next = take_id();
    set(next, MirExpr::BinaryOp{at, "+", width}, ty::i64());
    emit(MirStmt::Assign{at, next});
  });
}

// What a character's `to_uppercase()` / `to_lowercase()` is used as: the
// mapped text stands for the iterator of its characters, so `collect`
// gives the text, `next` its first character and `count` their number.
std::optional<uint32_t> MirGen::lower_case_mapping_use(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const auto* mapping = call.receiver ? (*call.receiver)->get_if<ast::Call>() : nullptr;
  if (!mapping || !mapping->args.empty() || (mapping->method != "to_uppercase" && mapping->method != "to_lowercase") ||
      ids.size() != 1) {
    return std::nullopt;
  }
  const std::string& m = call.method;
  auto characters = [&] {
    const uint32_t chars = take_id();
    emit(MirStmt::Call{"kivo_str_chars", {ids[0]}, {}, chars});
    set_slot(chars, ty::dynamic_array(Type{Type::Char{}}));
    return chars;
  };
  if (m == "collect") {
    // Collected into a vector (`Vec<char>`, `Vec<_>`): the characters.
    const std::optional<Type> into =
        call.type_args.empty() ? target_.type() : declared_type(call.type_args.front());
    const ty::ValueType shape = ty::classify(into ? &*into : nullptr);
    if (shape.is(ty::ValueType::Kind::Vector) &&
        (!shape.element || shape.element->is(types::TypeTag::Char) || is_untyped(*shape.element))) {
      return characters();
    }
    set(id, value_of(ids[0]), ty::str());
    return id;
  }
  if (m != "next" && m != "count") return std::nullopt;
  const uint32_t chars = characters();
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_vec_len", {chars}, {}, n});
  set_slot(n, Type{Type::Usize{}});
  if (m == "count") return n;
  uint32_t present = take_id();
  set(present, MirExpr::BinaryOp{n, ">", next_id_with_lit(0)}, ty::boolean());
  return option_cell(present, Type{Type::Char{}}, [&] {
    uint32_t first = take_id();
    emit(MirStmt::Call{"kivo_vec_get", {chars, next_id_with_lit(0)}, {}, first});
    set_slot(first, Type{Type::Char{}});
    return first;
  });
}

// `s.extend(items)`: each character or text the items give is appended,
// and the variable holds the joined text, as `push_str` leaves it.
uint32_t MirGen::lower_text_extend(const ast::AstNode& receiver, const mir::IdList& ids, uint32_t id) {
  const uint32_t joined = make_slot(ids[0], ty::str());
  auto append = [&](uint32_t piece) {
    uint32_t longer = take_id();
    emit(MirStmt::Call{"host_str_concat", {joined, text_of_char(piece)}, {}, longer});
    set_slot(longer, ty::str());
    emit(MirStmt::Assign{joined, longer});
  };
  const ty::ValueType items = value_type(ids[1]);
  auto is_text = [](const Type* t) {
    return t && (t->is(types::TypeTag::Char) || ty::classify(t).is(ty::ValueType::Kind::Str));
  };
  const bool array = items.is(ty::ValueType::Kind::Array) && items.length;
  if (items.is(ty::ValueType::Kind::Str)) {
    append(ids[1]);
  } else if ((items.is(ty::ValueType::Kind::Vector) || array) && items.element && is_text(&*items.element)) {
    const Type element = *items.element;
    const uint32_t vector = array ? array_to_vector(ids[1], *items.length, element) : ids[1];
    uint32_t n = take_id();
    emit(MirStmt::Call{"kivo_vec_len", {vector}, {}, n});
    set_slot(n, ty::i64());
    count_loop(n, [&](uint32_t i) {
      uint32_t item = take_id();
      emit(MirStmt::Call{"kivo_vec_get", {vector, i}, {}, item});
      set_slot(item, element);
      append(item);
    });
  } else {
    report("E2008", "Argument type mismatch: a text's `extend` takes characters or texts here; push each with "
                    "`push` or `push_str`");
  }
  lower_assign_id(receiver, joined);
  set(id, MirExpr::Lit{0}, ty::unit());
  return id;
}

// `String::from_utf8(bytes)`, `std::str::from_utf8(&bytes)` and
// `String::from_utf8_lossy(&bytes)`: text made of a sequence of `u8`s. The
// error of the first two is its message, as Rust's `Display` shows it.
std::optional<uint32_t> MirGen::lower_text_from_bytes(const std::string& name, const ast::PathCall& call,
                                                      uint32_t id) {
  const bool owned = name == "String::from_utf8";
  const bool lossy = name == "String::from_utf8_lossy";
  const bool borrowed = name == "std::str::from_utf8" || name == "str::from_utf8" || name == "core::str::from_utf8";
  if ((!owned && !lossy && !borrowed) || call.args.size() != 1 || program_defines(name)) return std::nullopt;
  uint32_t given = lower_typed_by(call.args[0], owned ? "Vec<u8>" : "&[u8]");
  if (const ty::ValueType seen = value_type(given); seen.is(ty::ValueType::Kind::Pointer) && seen.element) {
    uint32_t pointee = take_id();
    set(pointee, MirExpr::Deref{given, 8}, *seen.element);
    given = pointee;
  }
  const ty::ValueType held = value_type(given);
  const bool sequence = held.is(ty::ValueType::Kind::Vector) || held.is(ty::ValueType::Kind::Array);
  // `&[0x68, 0x69]` may still hold its literals as i64; the host stops the
  // program on a value that is no byte.
  const auto tag = held.element ? held.element->tag() : types::TypeTag::Str;
  const bool integers = tag >= types::TypeTag::I8 && tag <= types::TypeTag::Usize;
  if (!sequence || !integers) {
    report("E2008", fmt::format("Argument type mismatch: `{}` takes the bytes of the text, a `Vec<u8>` or a "
                                "`&[u8]`",
                                name));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  // The host reads a vector; an array's bytes are copied into one.
  const uint32_t source = make_slot_like(given);
  const uint32_t bytes = take_id();
  const uint32_t n = sequence_length(source);
  emit(MirStmt::Call{"kivo_vec_new", {n}, {}, bytes});
  set_slot(bytes, ty::dynamic_array(Type{Type::U8{}}));
  count_loop(n, [&](uint32_t i) { push_into(bytes, sequence_get(source, i)); });
  auto text = [&] {
    uint32_t made = take_id();
    emit(MirStmt::Call{"kivo_bytes_to_str", {bytes}, {}, made});
    set_slot(made, ty::str());
    return made;
  };
  if (lossy) {
    set(id, MirExpr::Var{text()}, ty::str());
    return id;
  }
  // The message's address, or 0 for bytes that are UTF-8.
  const uint32_t error = take_id();
  emit(MirStmt::Call{"kivo_bytes_utf8_error", {bytes}, {}, error});
  set_slot(error, ty::i64());
  uint32_t valid = take_id();
  set(valid, MirExpr::BinaryOp{error, "==", next_id_with_lit(0)}, ty::boolean());
  const Type error_type = Type::named(std::string(owned ? ty::kFromUtf8Error : ty::kUtf8Error));
  const Type cell_type = Type::named("Result", {ty::str(), error_type});
  const uint32_t cell = result_cell(valid, cell_type, text, [&] { return make_slot(error, error_type); });
  set(id, MirExpr::Var{cell}, cell_type);
  return id;
}

}  // namespace kivo::middle::mir::gen
