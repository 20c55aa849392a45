/*
 * Builds and tests the types lowering records, and reads facts out of type text that has not been
 * turned into a `Type`. `classify` is the centre of the first half: it folds a type's tag into a
 * coarse kind, and `is_scalar` and `changed_in_place` decide from that kind. Maps, sets, options,
 * results and the library errors are plain `Named` types told apart by name, so the builders, the
 * predicates and `classify` must agree on the spelling. In the text half, `read_borrow` serves the
 * borrow and deque tests, while `split_type_list` feeds `argument_texts` and `callable_texts`, and
 * `bound_argument` reads iterators and futures through them.
 */
#include "middle/mir/gen/gen_types.hpp"
#include <set>

#include "support/text.hpp"

namespace kivo::middle::mir::gen::ty {

Type i64() { return Type{Type::I64{}}; }
Type u64() { return Type{Type::U64{}}; }
Type usize() { return Type{Type::Usize{}}; }
Type f64() { return Type{Type::F64{}}; }
Type boolean() { return Type{Type::Bool{}}; }
Type str() { return Type{Type::Str{}}; }
Type range() { return Type{Type::Range{}}; }
Type unit() { return Type::unit(); }
Type tuple_of_i64(size_t n) { return Type::tuple(std::vector<Type>(n, i64())); }
Type array(Type element, uint64_t n) { return Type::array(std::move(element), types::ArraySize::literal(n)); }
Type dynamic_array(Type element) { return Type::dynamic_array(std::move(element)); }
// Shares `DynamicArray` with vectors, so `is_dynamic_array` and `classify` treat it as one; only
// the flag set here, which `is_deque` reads, tells them apart.
Type deque(Type element) { return Type{Type::DynamicArray{std::move(element), true}}; }
Type named(std::string name) { return Type::named(std::move(name)); }
Type trait_result(std::string name) { return Type{Type::TraitResult{std::move(name)}}; }
Type trait_object(std::string trait) { return Type{Type::TraitObject{std::move(trait)}}; }

// For `Result<i64, String>`, `error` false picks argument 0 (`i64`) and true picks argument 1
// (`String`). An `Option` has no error side, and a cell recorded without its arguments yields none
// rather than an index past the end.
std::optional<Type> cell_payload(const Type* cell, bool error) {
  const auto* named = cell ? cell->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Option" && named->name != "Result")) return std::nullopt;
  const size_t k = error ? 1 : 0;
  if (k >= named->args.size() || (error && named->name == "Option")) return std::nullopt;
  return named->args[k];
}

bool is_bool(const Type& t) { return t.is(types::TypeTag::Bool); }

// Compares the whole text, so the caller passes it trimmed and without a borrow: `&i64` is no
// match.
bool declared_scalar(std::string_view text) {
  static constexpr std::string_view kScalars[] = {"i8",  "i16",  "i32",   "i64",   "i128", "u8",  "u16",  "u32",
                                                  "u64", "u128", "isize", "usize", "f32",  "f64", "bool", "char"};
  for (std::string_view scalar : kScalars)
    if (text == scalar) return true;
  return false;
}
// Floats and `char` pass too, since `classify` files them under Integer.
bool is_scalar(const Type& t) {
  const ValueType held = classify(&t);
  return held.is(ValueType::Kind::Integer) || held.is(ValueType::Kind::Bool);
}
// Takes off one `&` only: `&'a mut i64` gives `i64`, unique, and `&&f64` gives `&f64`, not unique.
// The referent is a view into the caller's text and must not outlive it.
std::optional<BorrowText> read_borrow(std::string_view text) {
  text = support::trim_white_space(text);
  if (!text.starts_with('&')) return std::nullopt;
  text = support::trim_white_space(text.substr(1));
  if (text.starts_with('\'')) {
    // The lifetime ends at the first blank; with no blank after it there is no referent, so the
    // text is refused.
    const size_t end = text.find_first_of(" \t");
    if (end == std::string_view::npos) return std::nullopt;
    text = support::trim_white_space(text.substr(end));
  }
  // The space belongs to the test: without it a type whose name merely begins with `mut` would
  // read as a unique borrow.
  const bool unique = text.starts_with("mut ");
  if (unique) text = support::trim_white_space(text.substr(4));
  return BorrowText{text, unique};
}

// Recurses one borrow at a time: `&&f64` leaves `&f64`, then `f64`, which is a scalar. A `mut` at
// any level makes the answer false, and so does a bare `i64`, which is no borrow.
bool is_shared_scalar_borrow(std::string_view text) {
  const std::optional<BorrowText> borrow = read_borrow(text);
  if (!borrow || borrow->unique) return false;
  return declared_scalar(borrow->referent) || is_shared_scalar_borrow(borrow->referent);
}
bool is_deque_text(std::string_view text) {
  if (const std::optional<BorrowText> borrow = read_borrow(text)) text = borrow->referent;
  text = support::trim_white_space(text);
  // The longer path comes first. `&mut std::collections::VecDeque<u8>` loses its borrow above and
  // its path here, leaving `VecDeque<u8>`.
  for (std::string_view path : {"std::collections::", "collections::"}) {
    if (text.starts_with(path)) text.remove_prefix(path.size());
  }
  return text.starts_with("VecDeque<") || text == "VecDeque";
}
bool is_deque(const Type* t) {
  // Follows references and pointers to any depth, where `is_deque_text` looks through a single
  // borrow; a null type ends the walk as false.
  while (t) {
    if (const auto* held = t->as<Type::DynamicArray>()) return held->deque;
    if (const auto* borrow = t->as<Type::Ref>()) {
      t = &*borrow->referent;
    } else if (const auto* pointer = t->as<Type::Ptr>()) {
      t = &*pointer->pointee;
    } else {
      return false;
    }
  }
  return false;
}
bool is_array(const Type& t) { return t.is(types::TypeTag::Array); }
bool is_dynamic_array(const Type& t) { return t.is(types::TypeTag::DynamicArray); }
bool changed_in_place(const Type& t) {
  // Tuples are settled before `classify`, which leaves a non-empty one Unknown and so would answer
  // false. The empty tuple has nothing to change.
  if (const auto* tuple = t.as<Type::Tuple>()) return !tuple->elements.empty();
  const ValueType held = classify(&t);
  // What remains true is arrays, structs, maps and trait objects.
  return held.is_address() && !held.is(ValueType::Kind::Vector) && !held.is(ValueType::Kind::Str);
}

Type from_string(std::string_view text) { return Type::from_string(text); }
std::string display_name(const Type& t) { return t.display_name(); }

Type pointer_to(Type pointee) {
  return Type::ref(std::move(pointee), types::lifetime::Lifetime::static_(), types::Mutability::Mutable);
}

Type map() { return named("map"); }

// Yields exactly the four names `is_keyed_name` accepts, such as `btree_map` for sorted and not a
// set; `is_sorted_keyed` relies on the `btree_` prefix.
std::string keyed_name(bool sorted, bool set) {
  return std::string(sorted ? "btree_" : "") + (set ? "set" : "map");
}

bool is_keyed_name(std::string_view name) {
  return name == "map" || name == "set" || name == "btree_map" || name == "btree_set";
}

bool is_set_type(const Type* t) {
  const auto* n = t ? t->as<Type::Named>() : nullptr;
  return n && (n->name == "set" || n->name == "btree_set");
}

// `classify` reports a cell as Unknown, so code that must treat cells apart has to ask here.
bool is_cell(const Type* t) {
  const auto* n = t ? t->as<Type::Named>() : nullptr;
  return n && (n->name == "Option" || n->name == "Result");
}

bool is_sorted_keyed(const Type* t) {
  const auto* n = t ? t->as<Type::Named>() : nullptr;
  return n && n->name.starts_with("btree_");
}

bool ValueType::is_address() const {
  return kind == Kind::Array || kind == Kind::Vector || kind == Kind::Struct || kind == Kind::Map ||
         kind == Kind::Str || kind == Kind::Dyn;
}

// `element` in the answer points into `*t`, so the answer may be used only while that type lives;
// `name` is a copy.
ValueType classify(const Type* t) {
  using K = ValueType::Kind;
  using types::TypeTag;
  ValueType out;
  if (t == nullptr) return out;
  switch (t->tag()) {
    case TypeTag::I8: case TypeTag::I16: case TypeTag::I32: case TypeTag::I64:
    case TypeTag::U8: case TypeTag::U16: case TypeTag::U32: case TypeTag::U64:
    case TypeTag::Usize: case TypeTag::F32: case TypeTag::F64: case TypeTag::Char:
      out.kind = K::Integer;
      break;
    case TypeTag::Bool: out.kind = K::Bool; break;
    case TypeTag::Str: out.kind = K::Str; break;
    case TypeTag::Range: out.kind = K::Range; break;
    case TypeTag::TraitObject:
      out.kind = K::Dyn;
      out.name = t->as<Type::TraitObject>()->name;
      break;
    case TypeTag::Array: {
      const auto* a = t->as<Type::Array>();
      out.kind = K::Array;
      out.element = &*a->element;
      // An array whose size is not a literal keeps its kind and element but has no length, so
      // callers must check before using it.
      if (auto n = std::get_if<types::ArraySize::Literal>(&a->size.v)) out.length = n->count;
      break;
    }
    case TypeTag::DynamicArray:
      out.kind = K::Vector;
      out.element = &*t->as<Type::DynamicArray>()->element;
      break;
    case TypeTag::Ref:
      out.kind = K::Pointer;
      out.element = &*t->as<Type::Ref>()->referent;
      break;
    case TypeTag::Tuple:
      // Only the empty tuple gets a kind; one with elements stays Unknown.
      if (t->as<Type::Tuple>()->elements.empty()) out.kind = K::Unit;
      break;
    case TypeTag::Named: {
      const auto* n = t->as<Type::Named>();
      // The reserved names are tested before the struct case, which takes every name left over; a
      // map or a parse error reaching it would be handled as a struct.
      if (is_keyed_name(n->name)) {
        out.kind = K::Map;
      } else if (is_parse_error(*t) || is_utf8_error(*t)) {
        out.kind = K::Str;
      } else if (n->name == "Option" || n->name == "Result") {
        // The runtime's cells; their type arguments type what they hold.
      } else {
        out.kind = K::Struct;
        out.name = n->name;
      }
      break;
    }
    default: break;
  }
  return out;
}

Type parse_error(bool floating) { return Type::named(std::string(floating ? kParseFloatError : kParseIntError)); }

bool is_parse_error(const Type& t) {
  const auto* named = t.as<Type::Named>();
  return named && (named->name == kParseIntError || named->name == kParseFloatError);
}

bool is_utf8_error(const Type& t) {
  const auto* named = t.as<Type::Named>();
  return named && (named->name == kFromUtf8Error || named->name == kUtf8Error);
}

// Commas inside brackets do not split: `A, fn(B, C) -> D, (E, F)` gives three parts. A trailing
// comma adds no part and empty text gives an empty list. The parts are views into `text`.
std::vector<std::string_view> split_type_list(std::string_view text) {
  std::vector<std::string_view> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '[' || c == '<') ++depth;
    // The `>` of `->` closes nothing. Counted, it would take the depth to -1 in `fn(A) -> B, C`,
    // and the comma after `B` would no longer split.
    if (c == ')' || c == ']' || (c == '>' && (i == 0 || text[i - 1] != '-'))) --depth;
    if (c == ',' && depth == 0) {
      out.push_back(support::trim_white_space(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  std::string_view last = support::trim_white_space(text.substr(start));
  if (!last.empty()) out.push_back(last);
  return out;
}

std::vector<std::string> argument_texts(std::string_view text) {
  text = support::trim_white_space(text);
  const size_t open = text.find('<');
  if (open == std::string_view::npos || !text.ends_with(">")) return {};
  std::vector<std::string> out;
  // Cuts between the first `<` and the final `>`: in `Pair<T, U>` the bracket is at 4 of 10
  // characters, so 4 are taken from 5, `T, U`.
  for (std::string_view arg : split_type_list(text.substr(open + 1, text.size() - open - 2))) out.emplace_back(arg);
  return out;
}

std::optional<CallableTexts> callable_texts(std::string_view text) {
  text = support::trim_white_space(text);
  if (!text.starts_with("fn(")) return std::nullopt;
  int depth = 0;
  size_t close = std::string_view::npos;
  // Starts on the opening parenthesis at index 2, so depth is 1 before any parameter. In `fn(A,
  // (B, C)) -> D` the inner `)` brings it back to 1 and the one at index 12 to 0, leaving `A, (B,
  // C)` as the list.
  for (size_t i = 2; i < text.size() && close == std::string_view::npos; ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) close = i;
  }
  if (close == std::string_view::npos) return std::nullopt;
  CallableTexts out{split_type_list(text.substr(3, close - 3)), "()"};
  std::string_view rest = support::trim_white_space(text.substr(close + 1));
  if (rest.starts_with("->")) out.result = support::trim_white_space(rest.substr(2));
  return out;
}

namespace {

// The text of `name = T` in `impl Trait<name = T>` (also `dyn`, boxed or
// pinned) where `traits` holds the trait; none for any other text.
std::optional<std::string> bound_argument(std::string_view text, const std::set<std::string_view>& traits,
                                          std::string_view name) {
  // Each wrapper comes off at most once, `Pin` before `Box`, so `Pin<Box<dyn Future<Output = T>>>`
  // is reduced to `dyn Future<Output = T>`.
  text = support::trim_white_space(text);
  for (std::string_view wrapper : {"Pin<", "Box<"}) {
    if (text.starts_with(wrapper) && text.ends_with(">"))
      text = support::trim_white_space(text.substr(wrapper.size(), text.size() - wrapper.size() - 1));
  }
  if (text.starts_with("impl ") || text.starts_with("dyn ")) {
    text = text.substr(text.find(' ') + 1);
  } else {
    return std::nullopt;
  }
  // `+ '_`, `+ Send`: bounds that change nothing of the elements.
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') ++depth;
    if (text[i] == '>' && (i == 0 || text[i - 1] != '-')) --depth;
    // Only a `+` outside the angle brackets ends the trait; one within the argument belongs to the
    // element's own type.
    if (text[i] == '+' && depth == 0) {
      text = support::trim_white_space(text.substr(0, i));
      break;
    }
  }
  const size_t open = text.find('<');
  // A trait written without arguments passes this test as a whole, then fails the count below.
  if (!traits.contains(text.substr(0, open))) return std::nullopt;
  const std::vector<std::string> args = argument_texts(text);
  if (args.size() != 1) return std::nullopt;
  const std::string_view item = args[0];
  // Splitting at the first `=` keeps later ones in the value: `Item = impl Iterator<Item = T>`
  // gives `impl Iterator<Item = T>`.
  const size_t equals = item.find('=');
  if (equals == std::string_view::npos || support::trim_white_space(item.substr(0, equals)) != name) return std::nullopt;
  return std::string(support::trim_white_space(item.substr(equals + 1)));
}

}  // namespace

std::optional<std::string> iterator_item_text(std::string_view text) {
  static const std::set<std::string_view> kIterators = {"Iterator", "DoubleEndedIterator", "ExactSizeIterator"};
  // A pinned iterator is no form a program writes.
  if (support::trim_white_space(text).starts_with("Pin<")) return std::nullopt;
  // `bound_argument` would strip a `Pin`, which is why that form is turned away beforehand.
  return bound_argument(text, kIterators, "Item");
}

std::optional<std::string> future_output_text(std::string_view text) {
  // The trait's text is matched as written, so each accepted path needs its own entry.
  static const std::set<std::string_view> kFutures = {"Future", "std::future::Future", "core::future::Future"};
  return bound_argument(text, kFutures, "Output");
}

}  // namespace kivo::middle::mir::gen::ty
