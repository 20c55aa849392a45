// Declared types: what lowering knows of a value because the program wrote
// it down (a signature, a struct field, a parameter, a `let` annotation),
// and the one classification every typed lowering choice reads.
//
// Needs: the program's declarations (`with_declarations`) for calls and
// fields; without them only the item's own texts are read. Guarantees:
// never fails; a text it cannot tell apart gives no type, and lowering
// then does what it does for any value of unknown type.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "frontend/parser/expr.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// `[T; N]` split into its element text and its length text; empty for any
// other text. The type reader keeps only literal lengths, so lowering reads
// the length itself.
std::optional<std::pair<std::string_view, std::string_view>> array_parts(std::string_view t) {
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  std::string_view inner = t.substr(1, t.size() - 2);
  int depth = 0;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '[' || inner[i] == '(' || inner[i] == '<') ++depth;
    // The arrow of `[fn(i32) -> i32; 2]` closes nothing.
    if (inner[i] == ']' || inner[i] == ')' || (inner[i] == '>' && (i == 0 || inner[i - 1] != '-'))) --depth;
    if (inner[i] == ';' && depth == 0) {
      return std::pair{support::trim_white_space(inner.substr(0, i)), support::trim_white_space(inner.substr(i + 1))};
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_slice_text(std::string_view t) {
  t = support::trim_white_space(t);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']' && !array_parts(t) && !t.starts_with("[dynamic]");
}

namespace {

bool is_text_type(std::string_view t) { return t == "str" || t == "String" || t == "&str" || t == "&'static str"; }

// The name before a generic argument list: "Vec<i64>" -> "Vec".
std::string_view generic_head(std::string_view t) {
  size_t open = t.find('<');
  return open == std::string_view::npos ? t : support::trim_white_space(t.substr(0, open));
}

// The element's text of `[E]`, `Vec<E>`, `[dynamic]E` or `[E; N]`; empty
// for any other type.
std::string_view element_text(std::string_view t) {
  if (t.starts_with("[dynamic]")) return t.substr(9);
  if (t.starts_with("Vec<") && t.ends_with('>')) return t.substr(4, t.size() - 5);
  if (!t.starts_with('[') || !t.ends_with(']')) return {};
  const std::string_view inner = t.substr(1, t.size() - 2);
  return inner.substr(0, inner.find(';'));
}

}  // namespace

std::string_view without_borrow(std::string_view type_text) {
  const std::optional<ty::BorrowText> borrow = ty::read_borrow(type_text);
  return borrow ? borrow->referent : support::trim_white_space(type_text);
}

bool MirGen::program_defines(const std::string& function) const {
  return declarations_ && declarations_->definition_of(function);
}

ty::ValueType MirGen::value_type(uint32_t id) const { return ty::classify(types.get(id)); }

std::optional<int64_t> MirGen::constant_text_value(std::string_view text) const {
  text = support::trim_white_space(text);
  if (text.empty()) return std::nullopt;
  auto parsed = frontend::parser::expr::parse_expr(text);
  if (!parsed.ok() || !support::trim_white_space(parsed.rest()).empty()) return std::nullopt;
  ctfe::ConstEvaluator evaluator(constant_context());
  auto value = evaluator.eval_const_expr(parsed.value());
  if (!value || !value->is_i64()) return std::nullopt;
  return value->as_i64();
}

// Reads a written type. The kinds of text are tried in order: borrows and
// text, the library's types read by their form, tuples and sequences, the
// library's generic types by name (`by_head`), then the program's own
// types and plain numbers. A step that decides gives its type, or none
// when the text names nothing lowering can hold.
class DeclaredTypeReader {
 public:
  DeclaredTypeReader(const MirGen& gen, std::string_view t) : gen_(gen), t_(t), head_(generic_head(t)) {}

  std::optional<Type> read() const {
    if (t_.empty()) return std::nullopt;
    if (t_.starts_with('&') && !is_text_type(t_)) return borrowed();
    if (is_text_type(t_)) return ty::str();
    // `-> impl Iterator<Item = T>`: the elements, gathered as the function
    // returns (`lower_returned_iterator`).
    if (std::optional<std::string> item = ty::iterator_item_text(t_))
      return ty::dynamic_array(of(*item).value_or(ty::i64()));
    // A future is the call it runs when awaited (`lower_future`).
    if (std::optional<std::string> output = ty::future_output_text(t_))
      return Type{Type::AsyncFunction{{}, of(*output).value_or(ty::unit())}};
    if (std::optional<Type> library = library_type()) return library;
    // A box holds its value where the value would be: `Box<T>` is a `T`.
    if (head_ == "Box" && t_.size() > 5 && t_.ends_with('>')) return of(t_.substr(4, t_.size() - 5));
    if (auto callable = gen_.callable_type(t_)) return callable;
    if (auto object = gen_.trait_object_text(t_)) return object;
    if (Type read = ty::from_string(t_); read.is(types::TypeTag::Tuple) && !read.as<Type::Tuple>()->elements.empty())
      return tuple_type();
    if (t_.starts_with("*mut [") || t_.starts_with("*const [")) return of(t_.substr(t_.find('[')));
    if (auto parts = array_parts(t_)) return array_type(parts->first, parts->second);
    // A slice, `&[T]`: vectors are given as they are, arrays as a vector
    // of their elements (see `lower_arguments`).
    if (is_slice_text(t_)) return ty::dynamic_array(of(t_.substr(1, t_.size() - 2)).value_or(ty::i64()));
    if (t_.starts_with("[dynamic]")) return ty::dynamic_array(of(t_.substr(9)).value_or(ty::i64()));
    if (const Handler* handler = by_head().find(head_)) {
      if (std::optional<Type> known = (this->*(*handler))()) return known;
    }
    if (t_ == "Self") {
      if (gen_.context_.self_type().empty()) return std::nullopt;
      return of(gen_.context_.self_type());
    }
    return program_type();
  }

 private:
  using Handler = std::optional<Type> (DeclaredTypeReader::*)() const;

  // The library's generic types by the name before their arguments. A
  // handler gives none when the program's own type of the name is meant.
  static const MethodTable<Handler>& by_head() {
    static const MethodTable<Handler> rows{
        {"Vec", &DeclaredTypeReader::vector},
        {"HashSet", &DeclaredTypeReader::set},
        {"BTreeSet", &DeclaredTypeReader::set},
        {"Peekable", &DeclaredTypeReader::peekable},
        {"std::iter::Peekable", &DeclaredTypeReader::peekable},
        {"VecDeque", &DeclaredTypeReader::deque},
        {"HashMap", &DeclaredTypeReader::map},
        {"Map", &DeclaredTypeReader::map},
        {"BTreeMap", &DeclaredTypeReader::map},
        {"Reverse", &DeclaredTypeReader::reverse},
        {"cmp::Reverse", &DeclaredTypeReader::reverse},
        {"std::cmp::Reverse", &DeclaredTypeReader::reverse},
        {"Option", &DeclaredTypeReader::cell},
        {"Result", &DeclaredTypeReader::cell},
        {"Formatter", &DeclaredTypeReader::formatter},
        {"fmt::Formatter", &DeclaredTypeReader::formatter},
        {"std::fmt::Formatter", &DeclaredTypeReader::formatter},
    };
    return rows;
  }

  std::optional<Type> of(std::string_view text) const { return gen_.declared_type(text); }

  // A borrow: of an address type it is that type. A shared borrow of a
  // number, `bool` or `char` is the value itself, as an iterator's element
  // is; a `&mut` one is the address writes go through.
  std::optional<Type> borrowed() const {
    const std::optional<ty::BorrowText> borrow = ty::read_borrow(t_);
    if (!borrow) return std::nullopt;
    const bool unique = borrow->unique;
    std::optional<Type> referent = of(borrow->referent);
    if (!referent) return std::nullopt;
    // A closure value is the address of its block already: `&dyn Fn(i32)`
    // is the callable itself.
    if (ty::classify(&*referent).is_address() || referent->is(types::TypeTag::Function)) return referent;
    if (!unique && ty::is_scalar(*referent)) return referent;
    return ty::pointer_to(std::move(*referent));
  }

  // The library's error types and shared cells; none for any other text.
  std::optional<Type> library_type() const {
    // The error of a failed `parse` is its message.
    for (std::string_view error : {"ParseIntError", "ParseFloatError"}) {
      if ((t_ == error || (t_.ends_with(error) && t_.substr(0, t_.size() - error.size()).ends_with("::"))) &&
          !gen_.declared_fields(std::string(t_))) {
        return ty::parse_error(error == "ParseFloatError");
      }
    }
    for (std::string_view error : {ty::kFromUtf8Error, ty::kUtf8Error}) {
      const std::string_view bare = error.substr(error.rfind("::") + 2);
      if ((t_ == error || t_ == bare || t_ == error.substr(5)) && !gen_.declared_fields(std::string(t_)))
        return Type::named(std::string(error));
    }
    // `Rc<T>`, `Cell<T>`, `RefCell<T>`: a block holding a T (lower_shared.cpp).
    for (std::string_view kind : {"Rc", "Cell", "RefCell"}) {
      std::string_view bare = head_;
      for (std::string_view module : {"std::rc::", "std::cell::", "rc::", "cell::"})
        if (bare.starts_with(module)) bare.remove_prefix(module.size());
      if (bare != kind || gen_.declared_fields(std::string(kind)) || gen_.enum_named(std::string(kind))) continue;
      const std::vector<std::string> args = ty::argument_texts(t_);
      if (args.size() != 1) break;
      return Type::named(std::string(kind), {of(args[0]).value_or(ty::i64())});
    }
    return std::nullopt;
  }

  // A tuple: its elements' declared types (a word where none is known).
  std::optional<Type> tuple_type() const {
    std::vector<Type> parts;
    for (std::string_view part : ty::split_type_list(t_.substr(1, t_.size() - 2)))
      parts.push_back(of(part).value_or(ty::i64()));
    return Type::tuple(std::move(parts));
  }

  std::optional<Type> array_type(std::string_view element_text, std::string_view length_text) const {
    Type element = of(element_text).value_or(ty::i64());
    std::optional<int64_t> n = gen_.constant_text_value(length_text);
    if (!n || *n < 0) return std::nullopt;
    return ty::array(std::move(element), static_cast<uint64_t>(*n));
  }

  std::optional<Type> vector() const {
    std::string_view inner = t_.substr(head_.size());
    Type element = ty::i64();
    if (inner.size() >= 2) {
      const std::string_view written = support::trim_white_space(inner.substr(1, inner.size() - 2));
      // `Vec<_>`: the elements pushed or collected say what they are.
      if (written == "_") return ty::dynamic_array(ty::named(std::string(kUntypedElement)));
      if (auto e = of(written)) element = std::move(*e);
    }
    return ty::dynamic_array(std::move(element));
  }

  std::optional<Type> set() const {
    std::vector<std::string> args = ty::argument_texts(t_);
    const std::string name = ty::keyed_name(head_ == "BTreeSet", true);
    if (args.size() != 1) return ty::named(name);
    return Type::named(name, {of(args[0]).value_or(ty::i64())});
  }

  std::optional<Type> peekable() const {
    // `Peekable<Chars>` walks characters, `Peekable<Iter<'_, T>>` elements of T.
    std::vector<std::string> args = ty::argument_texts(t_);
    std::optional<Type> element;
    if (args.size() == 1 && args[0].find("Chars") != std::string::npos) element = Type{Type::Char{}};
    if (args.size() == 1 && !element) {
      std::vector<std::string> inner = ty::argument_texts(args[0]);
      if (!inner.empty()) element = of(inner.back());
    }
    return Type::named(std::string(kCursorType), {element.value_or(ty::i64())});
  }

  std::optional<Type> deque() const {
    std::vector<std::string> args = ty::argument_texts(t_);
    return ty::deque(args.size() == 1 ? of(args[0]).value_or(ty::i64()) : ty::i64());
  }

  std::optional<Type> map() const {
    // `Map` is a map only when the program declares no struct of the name
    // (`struct Map` of a game level): read as a map, its methods would be a
    // map's and its fields would be read from a map's block.
    if (head_ == "Map" && gen_.declared_fields("Map") != nullptr) return std::nullopt;
    // The key and value types, when written.
    std::vector<Type> args;
    if (t_.size() > head_.size() + 1) {
      for (std::string_view a : ty::split_type_list(t_.substr(head_.size() + 1, t_.size() - head_.size() - 2)))
        args.push_back(of(a).value_or(ty::i64()));
    }
    const std::string name = ty::keyed_name(head_ == "BTreeMap", false);
    if (args.size() != 2) return ty::named(name);
    return Type::named(name, std::move(args));
  }

  // `Option<T>` and `Result<T, E>` with their arguments written.
  std::optional<Type> cell() const {
    if (t_.size() <= head_.size() + 1) return std::nullopt;
    // An option of a shared reference holds the value referred to
    // (`v.get(i)` is `Some(v[i])`), so `Option<&i32>` holds an i32; one of
    // `&mut i32` holds its address (`as_mut`), which writes go through.
    std::vector<Type> args;
    for (std::string_view a : ty::split_type_list(t_.substr(head_.size() + 1, t_.size() - head_.size() - 2))) {
      // `Result<u32, _>`: the value given decides (see `lower_let_pattern`).
      if (support::trim_white_space(a) == "_") {
        args.push_back(ty::named(std::string(kUntypedElement)));
        continue;
      }
      const std::string_view arg = support::trim_white_space(a);
      const std::optional<ty::BorrowText> borrow = ty::read_borrow(arg);
      args.push_back(of(borrow && borrow->unique ? arg : without_borrow(arg)).value_or(ty::i64()));
    }
    return Type::named(std::string(head_), std::move(args));
  }

  // `Reverse<T>` holds its T in place; the type is what makes it order the
  // other way round, so a vector, field, tuple or result of one keeps it.
  std::optional<Type> reverse() const {
    if (gen_.program_defines("Reverse") || gen_.declared_fields("Reverse") || gen_.enum_named("Reverse"))
      return std::nullopt;
    const std::vector<std::string> args = ty::argument_texts(t_);
    if (args.size() != 1) return std::nullopt;
    return Type::named("Reverse", {of(args[0]).value_or(ty::i64())});
  }

  // `fmt::Formatter<'_>`, unless the program declares a `Formatter` itself.
  std::optional<Type> formatter() const {
    if (gen_.declared_fields("Formatter")) return std::nullopt;
    return ty::named(std::string(kFormatterType));
  }

  // The program's structs and enums, else a number, `bool` or `()`.
  std::optional<Type> program_type() const {
    // A generic struct with its arguments written: `Pair<f64>`.
    const auto* declarations = gen_.declarations_;
    if (const std::vector<std::string>* params =
            declarations && head_ != t_ ? declarations->type_params_of(std::string(head_)) : nullptr) {
      const std::vector<std::string> written = ty::argument_texts(t_);
      if (written.size() == params->size()) return with_arguments(written);
    }
    const bool is_struct = (declarations && declarations->fields_of(std::string(t_))) ||
                           (gen_.type_decls.count(std::string(t_)) &&
                            std::holds_alternative<TypeDecl::Struct>(gen_.type_decls.at(std::string(t_)).kind));
    if (is_struct) return ty::named(std::string(t_));
    // `module::Type` of a loaded module, registered under its own name.
    if (size_t at = t_.rfind("::"); at != std::string_view::npos && !gen_.enum_named(std::string(head_))) {
      if (auto own = of(t_.substr(at + 2)); own && ty::classify(&*own).is(ty::ValueType::Kind::Struct)) return own;
    }
    // An enum value is a tag or the address of its variant's block.
    if (const ast::EnumDef* def = gen_.enum_named(std::string(head_))) {
      // A generic enum keeps its written arguments (`One<f64>`), which type
      // what its variants hold and which instance its methods run.
      const std::vector<std::string> written = ty::argument_texts(t_);
      if (written.empty() || written.size() != def->generics.size()) return ty::named(std::string(head_));
      return with_arguments(written);
    }
    Type read = ty::from_string(t_);
    // A raw pointer is an address, never the number it points at.
    if (read.is(types::TypeTag::Ptr)) return read;
    switch (ty::classify(&read).kind) {
      case ty::ValueType::Kind::Integer:
      case ty::ValueType::Kind::Bool:
      case ty::ValueType::Kind::Unit:
        return read;
      default:
        return std::nullopt;
    }
  }

  // The head type with its written arguments' types.
  Type with_arguments(const std::vector<std::string>& written) const {
    std::vector<Type> args;
    for (const std::string& arg : written) args.push_back(of(arg).value_or(ty::i64()));
    return Type::named(std::string(head_), std::move(args));
  }

  const MirGen& gen_;
  const std::string_view t_;
  const std::string_view head_;
};

std::optional<Type> MirGen::declared_type(std::string_view text) const {
  return DeclaredTypeReader(*this, support::trim_white_space(text)).read();
}

// An option, result or non-empty tuple whose parts are all known.
bool is_written_compound(const Type& type) {
  if (const auto* tuple = type.as<Type::Tuple>()) {
    if (tuple->elements.empty()) return false;
    for (const Type& e : tuple->elements)
      if (ty::classify(&e).is(ty::ValueType::Kind::Unknown) && !is_written_compound(e)) return false;
    return true;
  }
  const auto* named = type.as<Type::Named>();
  if (!named || (named->name != "Option" && named->name != "Result") || named->args.empty()) return false;
  for (const Type& a : named->args)
    if (is_untyped(a) || (ty::classify(&a).is(ty::ValueType::Kind::Unknown) && !is_written_compound(a))) return false;
  return true;
}

bool is_untyped(const Type& type) {
  const auto* named = type.as<Type::Named>();
  return named && named->name == kUntypedElement;
}

bool holds_part(const Type& type, const std::function<bool(const Type&)>& test, std::optional<size_t> kept_in) {
  if (test(type)) return true;
  const auto walk = [&](const Type& part) { return holds_part(part, test, kept_in); };
  const auto any_of = [&](const std::vector<Type>& parts) { return std::any_of(parts.begin(), parts.end(), walk); };
  const auto boxed = [&](const types::Box<Type>& part) { return kept_in ? part.fact(walk, *kept_in) : walk(*part); };
  return std::visit(
      [&](const auto& payload) {
        using P = std::decay_t<decltype(payload)>;
        if constexpr (std::is_same_v<P, Type::Named> || std::is_same_v<P, Type::Constructor>) {
          return any_of(payload.args);
        } else if constexpr (std::is_same_v<P, Type::Tuple>) {
          return any_of(payload.elements);
        } else if constexpr (std::is_same_v<P, Type::Array> || std::is_same_v<P, Type::Slice> ||
                             std::is_same_v<P, Type::DynamicArray> || std::is_same_v<P, Type::Vector>) {
          return boxed(payload.element);
        } else if constexpr (std::is_same_v<P, Type::Ref>) {
          return boxed(payload.referent);
        } else if constexpr (std::is_same_v<P, Type::Ptr>) {
          return boxed(payload.pointee);
        } else {
          return false;
        }
      },
      type.v);
}

bool holds_untyped_part(const Type& type) { return holds_part(type, is_untyped); }

std::optional<Type> bound_by(std::string_view declared, std::string_view name, const Type* given) {
  if (!given) return std::nullopt;
  const std::string_view t = without_borrow(declared);
  const ty::ValueType kind = ty::classify(given);
  auto known = [](const Type& type) -> std::optional<Type> {
    const ty::ValueType k = ty::classify(&type);
    if (k.is(ty::ValueType::Kind::Pointer) || is_untyped(type)) return std::nullopt;
    // Options, results and tuples classify as Unknown, yet their type is
    // written out: the instance must know it, or `{:?}` of a `T` holding one
    // shows the word that points at it.
    if (k.is(ty::ValueType::Kind::Unknown) && !is_written_compound(type)) return std::nullopt;
    return type;
  };
  if (t == name) {
    // A borrowed scalar argument arrives as its address.
    if (kind.is(ty::ValueType::Kind::Pointer)) return kind.element ? known(*kind.element) : std::nullopt;
    return known(*given);
  }
  // `[T]`, `Vec<T>`, `[T; N]` bind from the element; `&[&T]` given a slice
  // of references (`&[&dyn Shape]`, `[&Circle; 2]`) from what each element
  // refers to.
  // A `&mut` of a vector arrives as the address of the vector's word.
  const ty::ValueType sequence =
      kind.is(ty::ValueType::Kind::Pointer) && kind.element ? ty::classify(kind.element) : kind;
  const std::string_view element = element_text(t);
  if (!element.empty() && without_borrow(element) == name &&
      (sequence.is(ty::ValueType::Kind::Array) || sequence.is(ty::ValueType::Kind::Vector)) && sequence.element) {
    if (element == name) return known(*sequence.element);
    const ty::ValueType referred = ty::classify(&*sequence.element);
    if (referred.is(ty::ValueType::Kind::Pointer)) return referred.element ? known(*referred.element) : std::nullopt;
    return known(*sequence.element);
  }
  // `Vec<(K, V)>`, `[Option<T>; 2]`: the element's own text binds from the
  // element's type.
  if (!element.empty() && (sequence.is(ty::ValueType::Kind::Array) || sequence.is(ty::ValueType::Kind::Vector)) &&
      sequence.element) {
    if (std::optional<Type> found = bound_by(element, name, &*sequence.element)) return found;
  }
  if (t == fmt::format("Option<{}>", name)) {
    if (auto payload = ty::cell_payload(given, false)) return known(*payload);
  }
  // `impl Fn(A) -> B` binds from the closure handed in: its parameters and
  // its result. A boxed closure is the closure.
  if (const auto* fn = given->as<Type::Function>()) {
    if (t.starts_with("Box<") && t.ends_with('>')) return bound_by(t.substr(4, t.size() - 5), name, given);
    const std::optional<ty::CallableTexts> parts = ty::callable_texts(t);
    if (!parts || parts->params.size() != fn->params.size()) return std::nullopt;
    for (size_t k = 0; k < fn->params.size(); ++k)
      if (auto found = bound_by(parts->params[k], name, &fn->params[k])) return found;
    return bound_by(parts->result, name, &*fn->result);
  }
  // `Result<T, E>` binds from the side the value's type names: a side left
  // a word (the other side of an `Ok(x)` or `Err(e)`) binds nothing.
  if (t.starts_with("Result<")) {
    const auto* named = given->as<Type::Named>();
    const std::vector<std::string> sides = ty::argument_texts(t);
    if (named && named->name == "Result" && named->args.size() == 2 && sides.size() == 2) {
      for (size_t k = 0; k < 2; ++k) {
        if (named->args[k].is(types::TypeTag::I64)) continue;
        if (auto found = bound_by(sides[k], name, &named->args[k])) return found;
      }
    }
    return std::nullopt;
  }
  // A generic type of the program (`P<T>`, `Pair<A, Wrap<B>>`) binds from
  // the type argument in the same place, and a tuple from its part.
  if (const auto* named = given->as<Type::Named>()) {
    const std::vector<std::string> written = ty::argument_texts(t);
    if (generic_head(t) != named->name || written.size() != named->args.size()) return std::nullopt;
    for (size_t k = 0; k < written.size(); ++k)
      if (auto found = bound_by(written[k], name, &named->args[k])) return found;
  }
  if (const auto* tuple = given->as<Type::Tuple>(); tuple && t.starts_with('(') && t.ends_with(')')) {
    const std::vector<std::string_view> parts = ty::split_type_list(t.substr(1, t.size() - 2));
    if (parts.size() != tuple->elements.size()) return std::nullopt;
    for (size_t k = 0; k < parts.size(); ++k)
      if (auto found = bound_by(parts[k], name, &tuple->elements[k])) return found;
  }
  return std::nullopt;
}

std::string_view callable_bound(const ast::FuncDef& def, std::string_view declared) {
  const std::string_view t = without_borrow(declared);
  auto callable = [](const ast::Strings& bounds) -> std::optional<std::string_view> {
    for (const std::string& b : bounds)
      if (b.starts_with("fn(")) return b;
    return std::nullopt;
  };
  for (const ast::GenericParam& g : def.generics) {
    const auto* param = std::get_if<ast::GenericParam::Type>(&g);
    if (param && param->name == t)
      if (auto found = callable(param->bounds)) return *found;
  }
  for (const auto& [bounded, bounds] : def.where_clauses)
    if (bounded == t)
      if (auto found = callable(bounds)) return *found;
  return declared;
}

std::map<std::string, std::string, std::less<>> type_texts(const std::map<std::string, Type, std::less<>>& bound) {
  std::map<std::string, std::string, std::less<>> texts;
  for (const auto& [name, type] : bound) {
    // A deque is written as one, so the text read back is a deque again
    // (`fn first<T>(v: Vec<T>) -> T` given deques gives a deque).
    const auto* deque = type.as<Type::DynamicArray>();
    texts.emplace(name, deque && deque->deque ? fmt::format("VecDeque<{}>", ty::display_name(*deque->element))
                                              : ty::display_name(type));
  }
  return texts;
}

namespace {

}  // namespace


std::optional<Type> MirGen::result_type(const std::string& callee, const mir::IdList& args,
                                        const std::vector<Type>& given) const {
  if (!declarations_) return std::nullopt;
  const std::string* text = declarations_->result_of(callee);
  if (!text) return std::nullopt;
  const std::map<std::string, Type, std::less<>> bound = type_bindings(callee, args, given);
  const std::string* owner = declarations_->self_type_of(callee);
  if (owner && (*text == "Self" || *text == *owner)) {
    // `Self` of the callee's own impl, not of the function being lowered. A
    // parameter nothing binds yet (`Stack::new()`) is typed by the first
    // call that does (`push(x)`).
    const std::vector<std::string> params = ty::argument_texts(*owner);
    if (params.empty()) return declared_type(*owner);
    std::vector<Type> args;
    for (const std::string& param : params) {
      auto found = bound.find(param);
      args.push_back(found != bound.end() ? found->second : ty::named(std::string(kUntypedElement)));
    }
    const std::string_view head = generic_head(*owner);
    return Type::named(std::string(head), std::move(args));
  }
  // `Result<Self, String>` of `from_str`: `Self` is the callee's own type.
  if (owner && ty::argument_texts(*owner).empty() && *text != "Self") {
    const std::string own = support::replace_words(*text, std::map<std::string, std::string, std::less<>>{{"Self", *owner}});
    if (own != *text) return declared_type(own);
  }
  // `fn first<T>(a: T, b: T) -> T`: the result is whatever the argument
  // given for `a` is, so `first(xs, ys)[1]` indexes an array and
  // `first("a", "b")` prints text; `-> Vec<T>` or `-> Option<T>` alike.
  if (!bound.empty()) return declared_type(support::replace_words(*text, type_texts(bound)));
  return declared_type(*text);
}

std::map<std::string, Type, std::less<>> MirGen::type_bindings(const std::string& callee, const mir::IdList& args,
                                                               const std::vector<Type>& given) const {
  std::map<std::string, Type, std::less<>> bound;
  const ast::FuncDef* def = declarations_ ? declarations_->definition_of(callee) : nullptr;
  if (!def) return bound;
  // Every argument declared with the parameter names the same type; one
  // that reads a plain word (the element of an empty `&[]`) may only lack
  // a type, so another argument's fuller answer wins.
  auto bind = [&](const std::string& name) {
    for (size_t k = 0; k < def->params.size() && k < args.size(); ++k) {
      if (auto found = bound_by(callable_bound(*def, def->params[k].second), name, types.get(args[k]))) {
        const bool plain = found->is(types::TypeTag::I64);
        if (!plain || !bound.contains(name)) bound.insert_or_assign(name, std::move(*found));
        if (!plain) return;
      }
    }
  };
  if (const std::string* owner = declarations_->self_type_of(callee)) {
    const std::vector<std::string> params = ty::argument_texts(*owner);
    const Type* receiver = !def->params.empty() && def->params.front().second == "Self" && !args.empty()
                               ? types.get(args.front())
                               : nullptr;
    const auto* named = receiver ? receiver->as<Type::Named>() : nullptr;
    for (size_t k = 0; k < params.size(); ++k) {
      if (named && named->args.size() == params.size() && !is_untyped(named->args[k])) {
        bound.insert_or_assign(params[k], named->args[k]);
      } else {
        bind(params[k]);
      }
    }
  }
  size_t written = 0;
  for (const ast::GenericParam& g : def->generics) {
    if (!std::holds_alternative<ast::GenericParam::Type>(g)) continue;
    if (written < given.size()) {
      bound.insert_or_assign(g.name(), given[written++]);
    } else {
      bind(g.name());
    }
  }
  return bound;
}

std::vector<Type> MirGen::type_args_from_target(const std::string& callee, const mir::IdList& args) const {
  const ast::FuncDef* def = declarations_ ? declarations_->definition_of(callee) : nullptr;
  if (!def || !target_.type() || declarations_->self_type_of(callee)) return {};
  const std::map<std::string, Type, std::less<>> bound = type_bindings(callee, args);
  std::vector<Type> out;
  bool from_target = false;
  for (const ast::GenericParam& g : def->generics) {
    if (!std::holds_alternative<ast::GenericParam::Type>(g)) continue;
    if (auto found = bound.find(g.name()); found != bound.end()) {
      out.push_back(found->second);
    } else if (auto wanted = bound_by(def->ret, g.name(), &*target_.type())) {
      out.push_back(std::move(*wanted));
      from_target = true;
    } else {
      return {};
    }
  }
  return from_target ? out : std::vector<Type>{};
}

namespace {

// Whether `node` reaches through one of `params` as a path (`T::default()`,
// `T::LIMIT`): only an instance knows what that names.
bool reads_through_parameter(const ast::AstNode& node, const std::vector<std::string>& params) {
  auto named = [&](std::string_view head) { return std::ranges::find(params, head) != params.end(); };
  if (const auto* call = node.get_if<ast::PathCall>(); call && call->path.size() == 1 && named(call->path.front()))
    return true;
  if (const auto* var = node.get_if<ast::Var>(); var && var->name.find("::") != std::string::npos &&
                                                  named(std::string_view(var->name).substr(0, var->name.find("::"))))
    return true;
  bool found = false;
  ctfe::visitor::for_each_child(node, [&](const ast::AstNode& child) {
    if (!found) found = reads_through_parameter(child, params);
  });
  return found;
}

}  // namespace

std::vector<Type> MirGen::instance_type_args(const std::string& callee, const mir::IdList& args) const {
  const ast::FuncDef* def = declarations_ ? declarations_->definition_of(callee) : nullptr;
  if (!def) return {};
  std::vector<std::string> params;
  if (const std::string* owner = declarations_->self_type_of(callee)) params = ty::argument_texts(*owner);
  for (const ast::GenericParam& g : def->generics)
    if (std::holds_alternative<ast::GenericParam::Type>(g)) params.push_back(g.name());
  const std::map<std::string, Type, std::less<>> bound = type_bindings(callee, args);
  std::vector<Type> out;
  for (const std::string& param : params) {
    auto found = bound.find(param);
    if (found == bound.end()) return {};
    out.push_back(found->second);
  }
  return serves_every_i64_call(*def, params, out) ? std::vector<Type>{} : out;
}

// The generic itself serves every all-`i64` call, unless its body names a
// type parameter's own function or constant.
bool MirGen::serves_every_i64_call(const ast::FuncDef& def, const std::vector<std::string>& params,
                                   const std::vector<Type>& args) const {
  if (!std::ranges::all_of(args, [](const Type& t) { return t.is(types::TypeTag::I64); })) return false;
  // `Self::new()` or `Grid::new()` in a method of `impl<T> Grid<T>` runs
  // the same instance, which may read through `T` in turn.
  std::vector<std::string> heads = params;
  if (const std::string* owner = declarations_->self_type_of(def.name)) {
    heads.push_back("Self");
    heads.emplace_back(generic_head(*owner));
  }
  if (args.empty()) return true;
  if (def.ret_expr && reads_through_parameter(**def.ret_expr, heads)) return false;
  return std::ranges::none_of(def.body, [&](const ast::AstNode& n) { return reads_through_parameter(n, heads); });
}

// A function of `impl<T> Grid<T>` with no type parameters of its own.
bool MirGen::is_plain_generic_impl_method(const std::string& callee) const {
  const ast::FuncDef* def = declarations_ ? declarations_->definition_of(callee) : nullptr;
  const std::string* owner = def ? declarations_->self_type_of(callee) : nullptr;
  return owner && !ty::argument_texts(*owner).empty() &&
         std::ranges::none_of(def->generics, [](const ast::GenericParam& g) {
           return std::holds_alternative<ast::GenericParam::Type>(g);
         });
}

// `Grid::new(3)` of `impl<T> Grid<T>`: the type arguments of the instance
// it runs, from the place it is written for (`let g: Grid<f64> = ..`) or,
// inside a method of an instance, the same ones (`Self::new`). A method
// with type parameters of its own is left to its arguments.
std::vector<Type> MirGen::impl_args_of_path_call(const std::string& callee, const ast::PathCall& call) const {
  if (!call.type_args.empty() || call.path.size() != 1 || !is_plain_generic_impl_method(callee)) return {};
  const ast::FuncDef* def = declarations_->definition_of(callee);
  const std::string* owner = declarations_->self_type_of(callee);
  const std::vector<std::string> params = ty::argument_texts(*owner);
  const std::string_view head = generic_head(*owner);
  auto args_of = [&](const Type* t) -> std::vector<Type> {
    const auto* named = t ? t->as<Type::Named>() : nullptr;
    if (!named || named->name != head || named->args.size() != params.size() ||
        std::ranges::any_of(named->args, is_untyped))
      return {};
    return named->args;
  };
  std::vector<Type> out = args_of(target_.type() ? &*target_.type() : nullptr);
  if (out.empty() && *owner == context_.self_type() &&
      (call.path.front() == "Self" || call.path.front() == head))
    out = args_of(context_.instance_self());
  return serves_every_i64_call(*def, params, out) ? std::vector<Type>{} : out;
}

const ast::Params* MirGen::declared_fields(const std::string& name) const {
  if (const ast::Params* fields = declarations_ ? declarations_->fields_of(name) : nullptr) return fields;
  auto local = type_decls.find(name);
  if (local == type_decls.end()) return nullptr;
  const auto* s = std::get_if<TypeDecl::Struct>(&local->second.kind);
  return s ? &s->fields : nullptr;
}

std::optional<Type> MirGen::field_type(uint32_t base, const std::string& field) const {
  return field_type_of(types.get(base), field);
}

std::optional<Type> MirGen::field_type_of(const Type* base_type, const std::string& field) const {
  ty::ValueType owner = ty::classify(base_type);
  const ast::Params* fields = nullptr;
  if (owner.is(ty::ValueType::Kind::Struct)) {
    if (declarations_) fields = declarations_->fields_of(owner.name);
    auto local = type_decls.find(owner.name);
    if (!fields && local != type_decls.end()) {
      if (auto s = std::get_if<TypeDecl::Struct>(&local->second.kind)) fields = &s->fields;
    }
  }
  if (fields) {
    for (const auto& [name, text] : *fields) {
      if (name != field) continue;
      // A field declared with a type parameter has the type the value's
      // own type argument gives it.
      const std::vector<std::string>* params = declarations_ ? declarations_->type_params_of(owner.name) : nullptr;
      const auto* named = base_type ? base_type->as<Type::Named>() : nullptr;
      if (params && named && named->args.size() == params->size()) {
        for (size_t k = 0; k < params->size(); ++k)
          if ((*params)[k] == support::trim_white_space(text)) return named->args[k];
        // `items: Vec<T>` of a `Stack<f64>` is a `Vec<f64>`.
        std::map<std::string, Type, std::less<>> bound;
        for (size_t k = 0; k < params->size(); ++k)
          if (!is_untyped(named->args[k])) bound.emplace((*params)[k], named->args[k]);
        return declared_type(support::replace_words(text, type_texts(bound)));
      }
      if (std::optional<Type> cursor = iterator_field_type(text)) return cursor;
      return declared_type(text);
    }
    return std::nullopt;
  }
  if (!declarations_) return std::nullopt;
  const std::string* text = declarations_->field_by_name(field);
  return text ? declared_type(*text) : std::nullopt;
}

std::optional<Type> MirGen::iterator_field_type(std::string_view text) const {
  const std::string_view t = support::trim_white_space(text);
  std::string_view head = generic_head(t);
  if (const size_t colons = head.rfind("::"); colons != std::string_view::npos) head = head.substr(colons + 2);
  if (declared_fields(std::string(head)) != nullptr) return std::nullopt;
  std::optional<std::string> last;
  if (t.ends_with('>'))
    for (const std::string& arg : ty::argument_texts(t))
      if (!support::trim_white_space(arg).starts_with('\'')) last = arg;
  std::optional<Type> element;
  if (head == "Chars") {
    element = Type{Type::Char{}};
  } else if (head == "Bytes") {
    element = declared_type("u8");
  } else if (head == "SplitWhitespace" || head == "Lines") {
    element = ty::str();
  } else if ((head == "Range" || head == "RangeInclusive" || head == "IntoIter" || head == "Iter") && last) {
    element = declared_type(*last);
  }
  if (!element) return std::nullopt;
  return Type::named(std::string(kCursorType), {*element});
}

namespace {

// Whether `word` stands in `type_text` as a whole word.
bool names_word(std::string_view type_text, std::string_view word) {
  for (size_t at = type_text.find(word); at != std::string_view::npos; at = type_text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !support::is_word_char(type_text[at - 1])) &&
        (end == type_text.size() || !support::is_word_char(type_text[end])))
      return true;
  }
  return false;
}

}  // namespace

// Types no value here can be: a 128-bit integer does not fit in the 64-bit
// value, and a binary heap is not built (`pop` would hand back the last
// element pushed, not the greatest). Any type text naming one, alone or
// inside another type, stops the compile, once per function. True when the
// text is a 128-bit integer alone: the caller then reads it as i64, so the
// one message is not followed by others about the same value.
bool MirGen::refuse_unheld_type(std::string_view type_text) {
  struct Unheld {
    std::string_view word;
    std::string_view code;
    std::string_view why;
  };
  static constexpr Unheld kUnheld[] = {
      {"u128", "E4005", "Unsupported type in codegen: `u128` is a 128-bit integer, and every value here is 64 bits"},
      {"i128", "E4005", "Unsupported type in codegen: `i128` is a 128-bit integer, and every value here is 64 bits"},
      {"BinaryHeap", "E4004",
       "Unsupported feature: `BinaryHeap` is not built; keep a sorted `Vec` or a `BTreeMap` of counts instead"},
  };
  const std::string_view alone = support::trim_white_space(type_text);
  const bool whole = alone == "u128" || alone == "i128";
  for (const Unheld& unheld : kUnheld) {
    if (!names_word(type_text, unheld.word)) continue;
    if (context_.reported(unheld.why)) return whole;
    report(unheld.code, std::string(unheld.why));
    return whole;
  }
  return false;
}

void MirGen::refuse_range_value(std::string_view type_text, std::string_view where) {
  if (!names_word(type_text, "Range") && !names_word(type_text, "RangeInclusive")) return;
  report("E4004", fmt::format("Unsupported feature: `{}` as {}: a range is held only by a variable it is bound to; "
                              "write the range where it is used (`&v[a..b]`, `for i in a..b`)",
                              support::trim_white_space(type_text), where));
}

// No value is dropped where its owner ends (the value model tracks no
// owners), so a `Drop` impl's `drop` would never run and what it prints or
// releases would silently go missing.
void MirGen::refuse_drop_impls() {
  if (!declarations_) return;
  for (const std::string& type : declarations_->implementors("Drop")) {
    report("E4004", fmt::format("Unsupported feature: `impl Drop for {}`: values are not dropped where their owner "
                                "ends here, so its `drop` would never run",
                                type));
  }
}

void MirGen::report(std::string_view code, std::string message) { context_.report(code, std::move(message)); }

namespace {

// `let m = ...collect();` with neither annotation nor turbofish.
const std::string* collected_name(const ast::AstNode& node) {
  const auto* let = node.get_if<ast::Let>();
  if (!let || let->ty) return nullptr;
  const auto* call = let->expr->get_if<ast::Call>();
  const auto* var = let->pattern->get_if<ast::Var>();
  if (!call || !var || call->method != "collect" || !call->type_args.empty()) return nullptr;
  return &var->name;
}

void walk_all(const ast::AstNode& node, const std::function<void(const ast::AstNode&)>& visit) {
  visit(node);
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { walk_all(child, visit); };
  ast::for_each_child_mut(const_cast<ast::AstNode&>(node), walk);
}

}  // namespace

// Rust types `let m = pairs.collect();` by where `m` goes: a struct field or
// the function's result. Left to itself the collect builds a vector, which
// a map field or a `String` result would then read as something else; so
// a map, set or text that place declares is taken as the `let`'s annotation.
void MirGen::learn_collect_targets(const ast::FuncDef& f) {
  lets_.clear_collect_targets();
  std::unordered_map<std::string, const ast::AstNode*> lets;
  auto visit_lets = [&](const ast::AstNode& n) {
    if (const std::string* name = collected_name(n)) lets.emplace(*name, &*n.as<ast::Let>().expr);
  };
  for (const auto& s : f.body) walk_all(s, visit_lets);
  if (lets.empty()) return;
  auto learn = [&](const std::string& name, const std::string& written) {
    auto let = lets.find(name);
    if (let == lets.end() || lets_.has_collect_target(let->second) || written.empty()) return;
    const std::optional<Type> target = declared_type(written);
    if (!target) return;
    if (ty::classify(&*target).is(ty::ValueType::Kind::Map) || target->is(types::TypeTag::Str))
      lets_.set_collect_target(let->second, *target);
  };
  auto visit_uses = [&](const ast::AstNode& n) {
    if (const auto* lit = n.get_if<ast::StructLit>()) {
      const std::string owner = lit->variant == "Self" ? context_.self_type() : lit->variant;
      const ast::Params* fields = declared_fields(owner);
      for (const auto& [field, value] : lit->fields) {
        const auto* var = value.get_if<ast::Var>();
        if (!var || !fields) continue;
        for (const auto& [declared, text] : *fields)
          if (declared == field) learn(var->name, text);
      }
    } else if (const auto* call = n.get_if<ast::Call>(); call && !call->receiver) {
      // A function's argument, given or lent: its parameter's type.
      const ast::FuncDef* callee = declarations_ ? declarations_->definition_of(call->method) : nullptr;
      for (size_t k = 0; callee && k < call->args.size() && k < callee->params.size(); ++k) {
        const ast::AstNode* arg = &call->args[k];
        if (const auto* lent = arg->get_if<ast::UnaryOp>(); lent && (lent->op == "&" || lent->op == "&mut"))
          arg = &*lent->expr;
        std::string_view written = support::trim_white_space(callee->params[k].second);
        if (written.starts_with("&")) written = support::trim_white_space(written.substr(1));
        if (written.starts_with("mut ")) written = support::trim_white_space(written.substr(4));
        if (const auto* var = arg->get_if<ast::Var>()) learn(var->name, std::string(written));
      }
    } else if (const auto* ret = n.get_if<ast::Return>(); ret && ret->value->is<ast::Var>()) {
      learn(ret->value->as<ast::Var>().name, f.ret);
    }
  };
  for (const auto& s : f.body) walk_all(s, visit_uses);
  const ast::AstNode* tail = f.ret_expr ? &**f.ret_expr : nullptr;
  if (!tail && !f.body.empty())
    if (const auto* last = f.body.back().get_if<ast::ExprStmt>()) tail = &*last->expr;
  if (tail) walk_all(*tail, visit_uses);
  if (const auto* var = tail ? tail->get_if<ast::Var>() : nullptr) learn(var->name, f.ret);
}

}  // namespace kivo::middle::mir::gen
