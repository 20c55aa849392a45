// Type syntax: every type annotation becomes its canonical type string, the
// spelling the type model reads back. The order of the base alternatives is
// part of that contract: primitive and string words come before paths, so
// "String<T>" is "String" with "<T>" left over, and SIMD short forms come
// before primitive words, so "i64x2" is a vector.
#include <algorithm>
#include <array>
#include <charconv>

#include "frontend/parser/identity_type.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/parse_session.hpp"
#include "support/text.hpp"

namespace kivo::frontend::parser::parser {

namespace {

using Str = ParseResult<std::string>;

std::string_view skip(std::string_view input) { return skip_blanks(input); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One or more ASCII digits, as written.
ParseResult<std::string_view> digits(std::string_view input) {
  size_t n = 0;
  while (n < input.size() && is_digit(input[n])) ++n;
  if (n == 0) return error(input, ErrorKind::Digit);
  return success(input.substr(n), input.substr(0, n));
}

// A SIMD lane count: non-zero and within 64 bits, else no count at all.
std::optional<uint64_t> lane_count(std::string_view text) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// type_list = [ type { "," type } ]   (a trailing "," is left to the caller)
ParseResult<std::vector<std::string>> type_list(std::string_view input) {
  return separated_list0(input, ",", parse_type);
}

// type_or_binding = type [ "=" type ]
// `Iterator<Item = T>` keeps what the item is: a function returning one
// gives elements of that type.
Str type_or_binding(std::string_view input) {
  auto t = parse_type(input);
  if (!t.ok()) return t;
  std::string_view at = skip(t.rest());
  if (!starts_with(at, "=") || starts_with(at, "==") || starts_with(at, "=>")) return t;
  auto bound = parse_type(skip(at.substr(1)));
  if (!bound.ok()) return t;
  return success(bound.rest(), t.value() + " = " + bound.value());
}

// [ "," ] with blanks on both sides; never fails.
std::string_view optional_comma(std::string_view input) {
  std::string_view at = skip(input);
  if (starts_with(at, ",")) at = skip(at.substr(1));
  return at;
}

Str word_value(std::string_view input, std::string_view word) {
  auto r = literal_token(input, word);
  if (!r.ok()) return r.failure();
  return success(r.rest(), std::string(word));
}

constexpr std::array<std::string_view, 14> kPrimitiveWords = {
    "i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64", "usize", "f32", "f64", "v4i64", "bool", "char"};
constexpr std::array<std::string_view, 3> kStringWords = {"string", "str", "String"};
constexpr std::array<std::string_view, 10> kSimdElementWords = {
    "i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64", "f32", "f64"};

Str number_type(std::string_view input) {
  auto r = digits(input);
  if (!r.ok()) return r.failure();
  return success(r.rest(), std::string(r.value()));
}

Str placeholder_type(std::string_view input) { return word_value(input, "_"); }

Str fn_signature(std::string_view at, std::string prefix);

// callable_type = ( "impl" | "dyn" ) ( "Fn" | "FnMut" | "FnOnce" ) "(" types ")" [ "->" type ]
//                 { "+" ( lifetime | type_path ) }
// Every callable value is a closure, so these read as the plain function
// type with the same parameters and result. The bounds after the first
// (`+ 'static`, `+ Send`) change nothing a call does, so they go.
Str callable_type(std::string_view input) {
  std::string_view at = skip(input);
  auto kw = literal_token(at, "impl");
  if (!kw.ok()) kw = literal_token(at, "dyn");
  if (!kw.ok()) return kw.failure();
  auto callable = parse_callable_bound(skip(kw.rest()));
  if (!callable.ok()) return callable;
  std::string_view rest = callable.rest();
  for (;;) {
    auto plus = literal_token(skip(rest), "+");
    if (!plus.ok()) break;
    std::string_view after = skip(plus.rest());
    auto lt = parse_lifetime_param(after);
    auto bound = lt.ok() ? Str(success(lt.rest(), lt.value())) : parse_type_path(after);
    if (!bound.ok()) break;
    rest = bound.rest();
  }
  return success(rest, callable.value());
}

// dyn_type = ( "dyn" | "impl" ) type_path { "+" ( type_path | lifetime ) }
// The bounds after the first are kept in the text; the first names the
// trait whose methods a call runs.
Str dyn_type(std::string_view input) {
  std::string_view at = skip(input);
  auto kw = literal_token(at, "dyn");
  std::string word = "dyn ";
  if (!kw.ok()) {
    kw = literal_token(at, "impl");
    word = "impl ";
  }
  if (!kw.ok()) return kw.failure();
  auto path = parse_type_path(skip(kw.rest()));
  if (!path.ok()) return path;
  std::string text = word + path.value();
  std::string_view rest = skip(path.rest());
  for (;;) {
    auto plus = literal_token(rest, "+");
    if (!plus.ok()) break;
    std::string_view after = skip(plus.rest());
    if (auto lt = parse_lifetime_param(after); lt.ok()) {
      text += " + " + lt.value();
      rest = skip(lt.rest());
      continue;
    }
    auto bound = parse_type_path(after);
    if (!bound.ok()) break;
    text += " + " + bound.value();
    rest = skip(bound.rest());
  }
  return success(rest, std::move(text));
}

Str word_list_type(std::string_view input, const auto& words) {
  // Every word that does not match fails the same way, at `input`; only
  // those that start the text are worth reading.
  for (std::string_view w : words) {
    if (!starts_with(input, w)) continue;
    Str r = word_value(input, w);
    if (r.ok()) return r;
  }
  return error(input, ErrorKind::Tag);
}

Str primitive_type(std::string_view input) { return word_list_type(input, kPrimitiveWords); }
Str string_word_type(std::string_view input) { return word_list_type(input, kStringWords); }

Str string_with_identity(std::string_view input) {
  return identity_type::parse_string_with_identity(input);
}

// The reference prefixes of a type, then its base: one loop shared by the full
// rule and the array-element rule, which differ only in their bases.
template <size_t N>
Str type_with_bases(std::string_view input, const std::array<Str (*)(std::string_view), N>& bases) {
  NestingGuard guard(input);
  if (!guard) return guard.failure();

  std::string prefix;
  std::string_view cur = input;
  for (;;) {
    std::string_view at = skip(cur);
    if (auto mut_ref = literal_token(at, "&mut"); mut_ref.ok()) {
      prefix += "&mut ";
      cur = skip(mut_ref.rest());
      continue;
    }
    if (!starts_with(at, "&")) break;
    std::string_view after_amp = skip(at.substr(1));
    std::string_view after_lifetime = after_amp;
    prefix += '&';
    if (auto lt = parse_lifetime_param(after_amp); lt.ok()) {
      prefix += lt.value() + ' ';
      after_lifetime = lt.rest();
    }
    // Without "mut", blanks after a lifetime stay in front of the base, which
    // turns the word-level bases off ("&'a i32x4" stays a path).
    if (auto mut_kw = literal_token(skip(after_lifetime), "mut"); mut_kw.ok()) {
      prefix += "mut ";
      cur = skip(mut_kw.rest());
    } else {
      cur = after_lifetime;
    }
  }

  Str last = error(cur, ErrorKind::Tag);
  for (auto base : bases) {
    last = base(cur);
    if (last.ok()) return success(last.rest(), prefix + last.value());
    if (!last.failure().recoverable()) return last;
  }
  return last;
}

constexpr std::array<Str (*)(std::string_view), 14> kTypeBases = {
    number_type,   placeholder_type, parse_tuple_type, parse_fn_type,   parse_array_type,
    parse_pointer_type, callable_type, dyn_type,    parse_simd_type,  parse_lt_type,   primitive_type,
    string_with_identity, string_word_type, parse_type_path};

constexpr std::array<Str (*)(std::string_view), 11> kNonArrayBases = {
    placeholder_type, parse_fn_type,        parse_pointer_type, callable_type, dyn_type,       parse_simd_type,
    parse_lt_type,    primitive_type,       string_with_identity, string_word_type, parse_type_path};

// length = digits | ident
Str array_length(std::string_view input) {
  if (auto d = digits(input); d.ok()) return success(d.rest(), std::string(d.value()));
  return parse_ident(input);
}

// Expects `text` after blanks and returns the rest after it and its blanks.
ParseResult<Unit> punct(std::string_view input, std::string_view text) {
  auto r = tag(skip(input), text);
  if (!r.ok()) return r.failure();
  return success(skip(r.rest()));
}

// "[" "dynamic" "]" non_array_type
Str dynamic_array(std::string_view input) {
  auto open = punct(input, "[");
  if (!open.ok()) return open.failure();
  auto kw = literal_token(open.rest(), "dynamic");
  if (!kw.ok()) return kw.failure();
  auto close = punct(kw.rest(), "]");
  if (!close.ok()) return close.failure();
  auto elem = parse_non_array_type(close.rest());
  if (!elem.ok()) return elem;
  return success(skip(elem.rest()), "[dynamic]" + elem.value());
}

// "[" length "]" non_array_type
Str length_first_array(std::string_view input) {
  auto open = punct(input, "[");
  if (!open.ok()) return open.failure();
  auto len = array_length(open.rest());
  if (!len.ok()) return len;
  auto close = punct(len.rest(), "]");
  if (!close.ok()) return close.failure();
  auto elem = parse_non_array_type(close.rest());
  if (!elem.ok()) return elem;
  return success(skip(elem.rest()), "[" + elem.value() + "; " + len.value() + "]");
}

// "[" non_array_type [ ";" length ] "]"
Str element_first_array(std::string_view input) {
  auto open = punct(input, "[");
  if (!open.ok()) return open.failure();
  auto elem = parse_non_array_type(open.rest());
  // Elements may be tuples, arrays or borrowed slices themselves:
  // `&[(i32, i32)]`, `[[u8; 3]; 3]`, `&[&[u8]]`.
  if (!elem.ok() && elem.failure().recoverable()) elem = parse_type(open.rest());
  if (!elem.ok()) return elem;
  std::string_view at = skip(elem.rest());
  std::optional<std::string> length;
  if (auto semi = punct(at, ";"); semi.ok()) {
    if (auto len = array_length(semi.rest()); len.ok()) {
      length = len.value();
      at = skip(len.rest());
    } else if (!len.failure().recoverable()) {
      return len;
    }
  }
  auto close = punct(at, "]");
  if (!close.ok()) return close.failure();
  if (length) return success(close.rest(), "[" + elem.value() + "; " + *length + "]");
  return success(close.rest(), "[" + elem.value() + "]");
}

// The look-ahead for the foreign prefix skips Unicode white space only, so a
// comment before "extern" sends the rule down the plain branch.
bool starts_with_extern(std::string_view input) {
  return starts_with(support::trim_white_space_front(input), "extern");
}

Str simd_short_form(std::string_view input) {
  for (std::string_view elem : kSimdElementWords) {
    if (!starts_with(input, elem)) continue;
    std::string_view at = input.substr(elem.size());
    if (!starts_with(at, "x")) return error(at, ErrorKind::Tag);
    auto lanes = digits(at.substr(1));
    if (!lanes.ok()) return lanes.failure();
    auto count = lane_count(lanes.value());
    if (!count) return error(at.substr(1), ErrorKind::Verify);
    return success(lanes.rest(), "Vector<" + std::string(elem) + ", " + std::to_string(*count) + ">");
  }
  return error(input, ErrorKind::Tag);
}

Str simd_long_form(std::string_view input) {
  auto kw = literal_token(skip(input), "Vector");
  if (!kw.ok()) return kw.failure();
  auto open = punct(kw.rest(), "<");
  if (!open.ok()) return open.failure();
  auto elem = parse_type(open.rest());
  if (!elem.ok()) return elem;
  auto comma = punct(elem.rest(), ",");
  if (!comma.ok()) return comma.failure();
  auto lanes = digits(comma.rest());
  if (!lanes.ok()) return lanes.failure();
  auto count = lane_count(lanes.value());
  if (!count) return error(comma.rest(), ErrorKind::Verify);
  auto close = punct(lanes.rest(), ">");
  if (!close.ok()) return close.failure();
  return success(close.rest(), "Vector<" + elem.value() + ", " + std::to_string(*count) + ">");
}

}  // namespace

Str parse_type(std::string_view input) { return type_with_bases(input, kTypeBases); }

Str parse_non_array_type(std::string_view input) { return type_with_bases(input, kNonArrayBases); }

Str parse_type_path(std::string_view input) {
  auto path = parse_path(input);
  if (!path.ok()) return path.failure();
  std::string text = support::join(path.value(), "::");
  auto args = parse_type_args(path.rest());
  if (!args.ok()) {
    if (!args.failure().recoverable()) return args.failure();
    return success(path.rest(), std::move(text));
  }
  if (!args.value().empty()) text += "<" + support::join(args.value(), ", ") + ">";
  return success(args.rest(), std::move(text));
}

ParseResult<std::vector<std::string>> parse_type_args(std::string_view input) {
  auto open = punct(input, "<");
  if (!open.ok()) return open.failure();
  std::string_view body = open.rest();
  // The first ">" that balances the "<" closes the list, whatever it belongs
  // to ("->" included): the grammar keeps no other bracket state here. The
  // parse's angle index finds it without scanning the rest of the file.
  size_t close = angle_close(skip(input).substr(1), body);
  if (close == std::string_view::npos) return error(body, ErrorKind::TakeUntil);
  std::string_view rest = skip(body.substr(close + 1));
  auto list = separated_list0(body.substr(0, close), ",", type_or_binding);
  if (!list.ok()) {
    if (!list.failure().recoverable()) return widen_to(list.failure(), input);
    return success(rest, std::vector<std::string>{});
  }
  return success(rest, std::move(list).value());
}

bool is_type_word(std::string_view word) {
  return std::ranges::find(kPrimitiveWords, word) != kPrimitiveWords.end() ||
         std::ranges::find(kStringWords, word) != kStringWords.end();
}

std::optional<std::vector<std::string>> parse_whole_type_list(std::string_view text) {
  auto list = separated_list0(text, ",", type_or_binding);
  if (!list.ok()) return std::nullopt;
  if (!skip(optional_comma(list.rest())).empty()) return std::nullopt;
  return std::move(list).value();
}

Str parse_tuple_type(std::string_view input) {
  auto open = punct(input, "(");
  if (!open.ok()) return open.failure();
  auto members = type_list(open.rest());
  if (!members.ok()) return members.failure();
  const std::string_view after = optional_comma(members.rest());
  auto close = punct(after, ")");
  if (!close.ok()) return close.failure();
  const auto& m = members.value();
  if (m.empty()) return success(close.rest(), std::string("()"));
  // `(T)` is T itself; `(T,)` a tuple of one.
  const bool comma = starts_with(skip(members.rest()), ",");
  if (m.size() == 1 && !comma) return success(close.rest(), m[0]);
  if (m.size() == 1) return success(close.rest(), "(" + m[0] + ",)");
  return success(close.rest(), "(" + support::join(m, ", ") + ")");
}

Str parse_pointer_type(std::string_view input) {
  std::string_view at = skip(input);
  auto kw = word_value(at, "*const");
  if (!kw.ok()) kw = word_value(at, "*mut");
  if (!kw.ok()) return kw;
  auto pointee = parse_type(skip(kw.rest()));
  if (!pointee.ok()) return pointee;
  return success(skip(pointee.rest()), kw.value() + " " + pointee.value());
}

Str parse_array_type(std::string_view input) {
  // A slice followed by something that reads as a type is taken length
  // first ("[u8] i64" is "[i64; u8]"): the branch order decides.
  auto r = dynamic_array(input);
  if (r.ok() || !r.failure().recoverable()) return r;
  r = length_first_array(input);
  if (r.ok() || !r.failure().recoverable()) return r;
  return element_first_array(input);
}

Str parse_fn_type(std::string_view input) {
  std::string prefix;
  std::string_view at;
  if (starts_with_extern(input)) {
    auto kw = literal_token(skip(input), "extern");
    if (!kw.ok()) return kw.failure();
    auto abi = tag(skip(kw.rest()), "\"C\"");
    if (!abi.ok()) return abi.failure();
    auto fn = literal_token(skip(abi.rest()), "fn");
    if (!fn.ok()) return fn.failure();
    prefix = "extern \"C\" ";
    at = skip(fn.rest());
  } else {
    auto fn = literal_token(skip(input), "fn");
    if (!fn.ok()) return fn.failure();
    at = skip(fn.rest());
  }
  return fn_signature(at, std::move(prefix));
}

namespace {

// "(" types ")" [ "->" type ]: a missing result is the unit type.
Str fn_signature(std::string_view at, std::string prefix) {
  auto open = punct(at, "(");
  if (!open.ok()) return open.failure();
  auto params = type_list(open.rest());
  if (!params.ok()) return params.failure();
  auto close = punct(optional_comma(params.rest()), ")");
  if (!close.ok()) return close.failure();
  std::string result = "()";
  std::string_view rest = close.rest();
  // A "-" with no ">" after it is an arrow cut short (a generic argument
  // list ends at its ">"): no function type can be read here.
  if (starts_with(skip(rest), "-") && !starts_with(skip(rest), "->")) return punct(rest, "->").failure();
  if (auto arrow = punct(close.rest(), "->"); arrow.ok()) {
    auto ret = parse_type(arrow.rest());
    if (!ret.ok()) return ret;
    result = ret.value();
    rest = ret.rest();
  }
  return success(skip(rest), prefix + "fn(" + support::join(params.value(), ", ") + ") -> " + result);
}

}  // namespace

Str parse_callable_bound(std::string_view input) {
  std::string_view at = skip(input);
  for (std::string_view trait : {"FnMut", "FnOnce", "Fn"}) {
    if (auto word = literal_token(at, trait); word.ok()) return fn_signature(skip(word.rest()), "");
  }
  return error(at, ErrorKind::Tag);
}

Str parse_lt_type(std::string_view input) {
  auto kw = literal_token(skip(input), "lt");
  if (!kw.ok()) return kw.failure();
  auto open = punct(kw.rest(), "(");
  if (!open.ok()) return open.failure();
  auto name = parse_ident(open.rest());
  if (!name.ok()) return name;
  auto comma = punct(name.rest(), ",");
  if (!comma.ok()) return comma.failure();
  auto args = type_list(comma.rest());
  if (!args.ok()) return args.failure();
  auto close = punct(optional_comma(args.rest()), ")");
  if (!close.ok()) return close.failure();
  if (args.value().empty()) return success(close.rest(), name.value());
  return success(close.rest(), name.value() + "<" + support::join(args.value(), ", ") + ">");
}

Str parse_simd_type(std::string_view input) {
  auto short_form = simd_short_form(input);
  if (short_form.ok()) return short_form;
  return simd_long_form(input);
}

}  // namespace kivo::frontend::parser::parser
