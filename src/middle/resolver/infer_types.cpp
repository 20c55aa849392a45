// Inference's own reader of type strings. Unlike the type model's reader and
// the resolver's signature reader, it refuses malformed texts with a message,
// maps a capital letter to a fresh variable only for a declared generic
// parameter, and looks other names up among the context's type constructors.
// The rules are tried in order and the first that applies decides; nested
// pieces are read by the same rules and their first failure is the result.
#include <fmt/format.h>

#include "middle/resolver/new_resolver.hpp"
#include "middle/types/text_util.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

using support::fail;
using types::ArraySize;
using types::Mutability;
using types::Type;
using types::TypeTag;

namespace {

using TypeResult = support::Result<Type>;

// Cuts `inner` at commas outside every kind of bracket (a tuple may hold
// generic types, a generic type tuples); each piece is trimmed later by the
// rule that reads it. A piece empty before trimming is dropped.
std::vector<std::string_view> cut_pieces(std::string_view inner) {
  std::vector<std::string_view> pieces;
  long depth = 0;
  size_t start = 0;
  auto flush = [&](size_t end) {
    if (end > start) pieces.push_back(inner.substr(start, end - start));
  };
  for (size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    // The arrow of a function type closes nothing.
    if (c == '>' && i > 0 && inner[i - 1] == '-') continue;
    if (std::string_view("(<[").find(c) != std::string_view::npos) {
      ++depth;
    } else if (std::string_view(")>]").find(c) != std::string_view::npos) {
      --depth;
    } else if (c == ',' && depth == 0) {
      flush(i);
      start = i + 1;
    }
  }
  flush(inner.size());
  return pieces;
}

class TypeStringReader {
 public:
  explicit TypeStringReader(const InferContext& ctx) : ctx_(ctx) {}

  TypeResult read(std::string_view text) const {
    return support::with_stack_headroom([&] { return read_here(support::trim_white_space(text)); });
  }

 private:
  support::Result<std::vector<Type>> read_all(const std::vector<std::string_view>& pieces) const {
    std::vector<Type> out;
    for (std::string_view piece : pieces) {
      auto t = read(piece);
      if (!t) return fail(t.error());
      out.push_back(std::move(*t));
    }
    return out;
  }

  TypeResult read_here(std::string_view t) const {
    if (t.starts_with("*const ")) return pointer(t.substr(7), Mutability::Immutable);
    if (t.starts_with("*mut ")) return pointer(t.substr(5), Mutability::Mutable);
    if (t.starts_with("&mut ")) return reference(t.substr(5), Mutability::Mutable);
    if (t.starts_with("&")) return reference(t.substr(1), Mutability::Immutable);
    if (t.starts_with("dyn ")) return Type{Type::TraitObject{std::string(support::trim_white_space(t.substr(4)))}};
    // Any type with the trait: nothing is known of it here.
    if (t.starts_with("impl ")) return Type::variable(types::TypeVar::fresh());
    if (t == "Self" && !ctx_.self_type().empty() && ctx_.self_type() != "Self") return read(ctx_.self_type());
    if (t.starts_with("(")) return tuple(t);
    if (t.starts_with("[")) return array_or_slice(t);
    if (t.starts_with("lt(") && t.ends_with(")")) return lifetime_form(t);
    if (t.starts_with("Vector<") && t.ends_with(">")) return vector(t);
    size_t first_open = t.find('<');
    size_t last_close = t.rfind('>');
    if (first_open != std::string_view::npos && last_close != std::string_view::npos && last_close > first_open) {
      return generic_path(t, first_open, last_close);
    }
    if (t.starts_with("fn(")) return function(t);
    if (t.starts_with("string[identity:") && t.ends_with("]")) return identity(t);
    if (auto word = primitive(t)) return *word;
    // Each occurrence of a declared parameter is a variable of its own; so is
    // a placeholder the program leaves to inference.
    if (t == "_" || ctx_.generic_context.find_type_param(t) != nullptr) return Type::variable(types::TypeVar::fresh());
    if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z') return Type::named(std::string(t));
    if (auto it = ctx_.type_constructors.find(std::string(t)); it != ctx_.type_constructors.end()) {
      return ctx_.instantiate(it->second);
    }
    return Type::named(std::string(t));
  }

  TypeResult reference(std::string_view referent, Mutability m) const {
    referent = support::trim_white_space(referent);
    if (referent.starts_with("'")) {
      // A named lifetime says nothing about the type.
      size_t space = referent.find(' ');
      referent = space == std::string_view::npos ? std::string_view() : referent.substr(space + 1);
    }
    if (referent.starts_with("mut ")) return reference(referent.substr(4), Mutability::Mutable);
    auto inner = read(referent);
    if (!inner) return inner;
    return Type::ref(std::move(*inner), types::lifetime::Lifetime::static_(), m);
  }

  TypeResult pointer(std::string_view pointee, Mutability m) const {
    auto inner = read(pointee);
    if (!inner) return inner;
    return Type::ptr(std::move(*inner), m);
  }

  TypeResult tuple(std::string_view t) const {
    if (!t.ends_with(")") || t.size() < 2) return fail("Tuple type missing closing ')'");
    auto elements = read_all(cut_pieces(t.substr(1, t.size() - 2)));
    if (!elements) return fail(elements.error());
    return Type::tuple(std::move(*elements));
  }

  TypeResult array_or_slice(std::string_view t) const {
    constexpr std::string_view kDynamic = "[dynamic]";
    if (t.starts_with(kDynamic)) {
      auto element = read(t.substr(kDynamic.size()));
      if (!element) return element;
      return Type::dynamic_array(std::move(*element));
    }
    if (!t.ends_with("]") || t.size() < 2) return fail("Array/slice type missing closing ']'");
    std::string_view inner = t.substr(1, t.size() - 2);
    size_t semicolon = inner.find(';');
    if (semicolon == std::string_view::npos) {
      auto element = read(inner);
      if (!element) return element;
      return Type::slice(std::move(*element));
    }
    auto element = read(inner.substr(0, semicolon));
    if (!element) return element;
    std::string_view size_text = support::trim_white_space(inner.substr(semicolon + 1));
    auto count = types::detail::parse_u64(size_text);
    ArraySize size = count ? ArraySize::literal(*count) : ArraySize{ArraySize::ConstParam{std::string(size_text)}};
    return Type::array(std::move(*element), std::move(size));
  }

  // "lt(Name, A, B)": commas cut without regard to nesting.
  TypeResult lifetime_form(std::string_view t) const {
    std::string_view inner = t.substr(3, t.size() - 4);
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
      size_t at = inner.find(',', start);
      pieces.push_back(support::trim_white_space(inner.substr(start, at - start)));
      if (at == std::string_view::npos) break;
      start = at + 1;
    }
    auto args = read_all({pieces.begin() + 1, pieces.end()});
    if (!args) return fail(args.error());
    return Type::named(std::string(pieces.front()), std::move(*args));
  }

  TypeResult vector(std::string_view t) const {
    constexpr std::string_view kVector = "Vector<";
    std::vector<std::string_view> pieces = cut_pieces(t.substr(kVector.size(), t.size() - kVector.size() - 1));
    if (pieces.size() != 2) {
      return fail(fmt::format("Vector type expects 2 arguments (element type and size), got {}", pieces.size()));
    }
    auto element = read(pieces[0]);
    if (!element) return element;
    std::string_view lanes_text = support::trim_white_space(pieces[1]);
    auto lanes = types::detail::parse_u64(lanes_text);
    if (!lanes) return fail(fmt::format("Invalid vector size '{}': {}", lanes_text, lanes.error()));
    return Type{Type::Vector{std::move(*element), ArraySize::literal(*lanes)}};
  }

  TypeResult generic_path(std::string_view t, size_t first_open, size_t last_close) const {
    auto args = read_all(cut_pieces(t.substr(first_open + 1, last_close - first_open - 1)));
    if (!args) return fail(args.error());
    std::string_view name = support::trim_white_space(t.substr(0, first_open));
    // A growable vector is one type whichever way it is written.
    if (name == "Vec" && args->size() == 1) return Type::dynamic_array(std::move(args->front()));
    return Type::named(std::string(name), std::move(*args));
  }

  TypeResult function(std::string_view t) const {
    std::string_view rest = t.substr(2);  // without the leading "fn"
    size_t arrow = rest.find("->");
    if (arrow == std::string_view::npos) return fail("Function type missing '->'");
    std::string_view params_text = support::trim_white_space(rest.substr(0, arrow));
    if (params_text.size() >= 2 && params_text.starts_with("(") && params_text.ends_with(")")) {
      params_text = params_text.substr(1, params_text.size() - 2);
    }
    // The return type is read first, so its failure wins.
    auto result = read(rest.substr(arrow + 2));
    if (!result) return result;
    auto params = read_all(cut_pieces(params_text));
    if (!params) return fail(params.error());
    return Type::function(std::move(*params), std::move(*result));
  }

  TypeResult identity(std::string_view t) const {
    constexpr std::string_view kPrefix = "string[identity:";
    auto levels = InferContext::read_capability_words(t.substr(kPrefix.size(), t.size() - kPrefix.size() - 1));
    if (!levels) return fail(levels.error());
    types::identity::IdentityType id;
    id.capabilities = std::move(*levels);
    return Type::identity(std::move(id));
  }

  static std::optional<Type> primitive(std::string_view t) {
    struct Word {
      std::string_view text;
      TypeTag tag;
    };
    static constexpr Word kWords[] = {
        {"u8", TypeTag::U8},   {"u16", TypeTag::U16}, {"u32", TypeTag::U32},     {"u64", TypeTag::U64},
        {"usize", TypeTag::Usize}, {"i8", TypeTag::I8}, {"i16", TypeTag::I16}, {"i32", TypeTag::I32},
        {"i64", TypeTag::I64}, {"isize", TypeTag::I64}, {"f32", TypeTag::F32}, {"f64", TypeTag::F64},
        {"bool", TypeTag::Bool}, {"char", TypeTag::Char}, {"str", TypeTag::Str},
    };
    for (const Word& w : kWords) {
      if (t == w.text) return Type::from_tag(w.tag);
    }
    // Owned and borrowed text share one representation.
    if (t == "String") return Type::from_tag(TypeTag::Str);
    return std::nullopt;
  }

  const InferContext& ctx_;
};

}  // namespace

support::Result<Type> InferContext::parse_type_string(std::string_view text) const {
  return TypeStringReader(*this).read(text);
}

}  // namespace kivo::middle::resolver
