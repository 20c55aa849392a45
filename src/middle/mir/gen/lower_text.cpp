// Text methods that are more than one call of the runtime's string
// functions: the pieces a text splits into, its characters and bytes, the
// searches that give an option, the trims by a pattern, and `parse`.
//
// Needs: the receiver lowered as text, a `char` argument still a character
// (made the text of that character where a text is wanted).
// Guarantees: a method or argument count without a row gives none, and the
// caller goes on to the one-call methods of support/text_methods.hpp; a
// pattern of a kind a method does not take is refused with E2008.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The values an integer type narrower than 64 bits (or unsigned) holds,
// for `parse`; none for i64, which the runtime's reading checks itself.
std::optional<std::pair<int64_t, int64_t>> parse_bounds(const Type& type) {
  using types::TypeTag;
  struct Bounds {
    TypeTag tag;
    int64_t low;
    int64_t high;
  };
  static constexpr Bounds kBounds[] = {
      {TypeTag::I8, -128, 127}, {TypeTag::I16, -32768, 32767}, {TypeTag::I32, INT32_MIN, INT32_MAX},
      {TypeTag::U8, 0, 255},    {TypeTag::U16, 0, 65535},      {TypeTag::U32, 0, UINT32_MAX},
  };
  for (const Bounds& b : kBounds)
    if (type.is(b.tag)) return std::pair{b.low, b.high};
  return std::nullopt;
}

}  // namespace

// One call of a text method: the receiver and arguments lowered (`ids`,
// the receiver first) and the id the result goes to.
class TextMethods {
 public:
  TextMethods(MirGen& gen, const ast::Call& call, const mir::IdList& ids, uint32_t id)
      : gen_(gen), call_(call), m_(call.method), ids_(ids), id_(id) {}

  std::optional<uint32_t> lower() {
    const Handler* handler = table().find(m_);
    return handler ? (this->*(*handler))() : std::nullopt;
  }

 private:
  using Handler = std::optional<uint32_t> (TextMethods::*)();
  static const MethodTable<Handler>& table();

  std::optional<uint32_t> search() { return gen_.lower_text_search(m_, ids_, id_); }
  std::optional<uint32_t> chars();
  std::optional<uint32_t> is_empty();
  std::optional<uint32_t> bytes();
  std::optional<uint32_t> pieces();
  std::optional<uint32_t> split();
  std::optional<uint32_t> find();
  std::optional<uint32_t> trim_matches();
  std::optional<uint32_t> split_limited();
  std::optional<uint32_t> matches();
  std::optional<uint32_t> parse();

  uint32_t vector_of(std::string_view function, mir::IdList args, Type element);
  std::optional<uint32_t> closure_or_set_pattern();
  std::optional<uint32_t> refuse_unless_text(uint32_t by, const std::string& message, const Type& type);
  std::optional<Type> parse_target() const;
  uint32_t parse_number(const Type& target, bool floating);
  uint32_t parse_error(int64_t kind);
  uint32_t text_constant(std::string_view words);
  uint32_t compare_read(uint32_t read, const char* op, int64_t limit);
  uint32_t within_bounds(uint32_t parsed, uint32_t read, std::pair<int64_t, int64_t> bounds, int64_t kind,
                         std::function<uint32_t()>& bad);

  MirGen& gen_;
  const ast::Call& call_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
};

// The methods that are one runtime call each are rows of
// support/text_methods.hpp, not of this table. `split` and `find` are in
// both: with one pattern argument they are lowered here, else there.
const MethodTable<TextMethods::Handler>& TextMethods::table() {
  static const MethodTable<Handler> kTable{
      {"rfind", &TextMethods::search},
      {"rsplit_once", &TextMethods::search},
      {"replacen", &TextMethods::search},
      {"eq_ignore_ascii_case", &TextMethods::search},
      {"chars", &TextMethods::chars},
      {"is_empty", &TextMethods::is_empty},
      {"bytes", &TextMethods::bytes},
      {"as_bytes", &TextMethods::bytes},
      {"into_bytes", &TextMethods::bytes},
      {"split_whitespace", &TextMethods::pieces},
      {"lines", &TextMethods::pieces},
      {"split", &TextMethods::split},
      {"find", &TextMethods::find},
      {"trim_matches", &TextMethods::trim_matches},
      {"trim_start_matches", &TextMethods::trim_matches},
      {"trim_end_matches", &TextMethods::trim_matches},
      {"rsplit", &TextMethods::split_limited},
      {"splitn", &TextMethods::split_limited},
      {"rsplitn", &TextMethods::split_limited},
      {"matches", &TextMethods::matches},
      {"parse", &TextMethods::parse},
  };
  return kTable;
}

uint32_t TextMethods::vector_of(std::string_view function, mir::IdList args, Type element) {
  gen_.emit(MirStmt::Call{std::string(function), std::move(args), {}, id_});
  gen_.set_slot(id_, ty::dynamic_array(std::move(element)));
  return id_;
}

// A pattern that lowered to something other than text (a closure) is
// refused with `message`; the result is a zero of `type`.
std::optional<uint32_t> TextMethods::refuse_unless_text(uint32_t by, const std::string& message,
                                                        const Type& type) {
  if (ty::classify(gen_.types.get(by)).is(ty::ValueType::Kind::Str)) return std::nullopt;
  gen_.report("E2008", message);
  gen_.set(id_, MirExpr::Lit{0}, type);
  return id_;
}

std::optional<uint32_t> TextMethods::chars() {
  if (ids_.size() != 1) return std::nullopt;
  return vector_of("kivo_str_chars", {ids_[0]}, Type{Type::Char{}});
}

std::optional<uint32_t> TextMethods::is_empty() {
  if (ids_.size() != 1) return std::nullopt;
  uint32_t n = gen_.take_id();
  gen_.emit(MirStmt::Call{"host_str_len", {ids_[0]}, {}, n});
  gen_.set_slot(n, ty::i64());
  gen_.set(id_, MirExpr::BinaryOp{n, "==", gen_.next_id_with_lit(0)}, ty::boolean());
  return id_;
}

// The text's bytes as `u8`s, read one at a time from where it lies.
std::optional<uint32_t> TextMethods::bytes() {
  if (ids_.size() != 1) return std::nullopt;
  const Type byte{Type::U8{}};
  uint32_t n = gen_.take_id();
  gen_.emit(MirStmt::Call{"host_str_len", {ids_[0]}, {}, n});
  gen_.set_slot(n, ty::i64());
  gen_.emit(MirStmt::Call{"kivo_vec_new", {n}, {}, id_});
  gen_.set_slot(id_, ty::dynamic_array(byte));
  const uint32_t text = gen_.make_slot(ids_[0], ty::str());
  gen_.count_loop(n, [&](uint32_t i) {
    uint32_t at = gen_.take_id();
    gen_.set(at, MirExpr::BinaryOp{text, "+", i}, ty::i64());
    uint32_t b = gen_.take_id();
    gen_.set(b, MirExpr::Deref{at, 1}, byte);
    gen_.push_into(id_, gen_.make_slot(b, byte));
  });
  return id_;
}

// `lines` and `split_whitespace`.
std::optional<uint32_t> TextMethods::pieces() {
  if (ids_.size() != 1) return std::nullopt;
  return vector_of(m_ == "lines" ? "kivo_str_lines" : "kivo_str_split_whitespace", {ids_[0]}, ty::str());
}

// `split` and `find` by a closure over the characters; a set of characters
// is refused.
std::optional<uint32_t> TextMethods::closure_or_set_pattern() {
  const MirGen::TextPattern pattern = gen_.text_pattern_kind(ids_[1]);
  if (pattern == MirGen::TextPattern::Closure) return gen_.lower_text_predicate(m_, ids_[0], ids_[1], id_);
  if (pattern == MirGen::TextPattern::CharSet && gen_.refuse_text_pattern(m_, ids_[1])) {
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  return std::nullopt;
}

std::optional<uint32_t> TextMethods::split() {
  if (ids_.size() != 2) return std::nullopt;
  if (auto by_closure = closure_or_set_pattern()) return by_closure;
  return vector_of("kivo_str_split", {ids_[0], gen_.text_of_char(ids_[1])}, ty::str());
}

// Rust's option: Some(byte index of the first match) or None.
std::optional<uint32_t> TextMethods::find() {
  if (ids_.size() != 2) return std::nullopt;
  if (auto by_closure = closure_or_set_pattern()) return by_closure;
  const uint32_t by = gen_.text_of_char(ids_[1]);
  if (auto refused = refuse_unless_text(
          by, "Argument type mismatch: text's `find` takes a `&str` or a `char` here", ty::i64()))
    return refused;
  const auto [at, found] = gen_.searched_position("host_str_find", ids_[0], by);
  return gen_.option_cell(found, Type{Type::Usize{}}, [&] { return at; });
}

// `trim_matches`, `trim_start_matches` and `trim_end_matches` by a text or
// a character.
std::optional<uint32_t> TextMethods::trim_matches() {
  if (ids_.size() != 2) return std::nullopt;
  const uint32_t by = gen_.text_of_char(ids_[1]);
  if (auto refused = refuse_unless_text(
          by,
          fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here, not a closure",
                      m_),
          ty::str()))
    return refused;
  const int64_t sides = m_ == "trim_matches" ? 3 : m_ == "trim_start_matches" ? 1 : 2;
  gen_.emit(MirStmt::Call{"host_str_trim_matches", {ids_[0], by, gen_.next_id_with_lit(sides)}, {}, id_});
  gen_.set_slot(id_, ty::str());
  return id_;
}

// `rsplit(p)`, `splitn(n, p)` and `rsplitn(n, p)`.
std::optional<uint32_t> TextMethods::split_limited() {
  const bool limited = m_ != "rsplit";
  if (ids_.size() != (limited ? 3u : 2u)) return std::nullopt;
  const uint32_t by = gen_.text_of_char(ids_.back());
  if (auto refused = refuse_unless_text(
          by, fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here", m_),
          ty::i64()))
    return refused;
  const uint32_t limit = limited ? ids_[1] : gen_.next_id_with_lit(-1);
  const uint32_t from_end = gen_.next_id_with_lit(m_.starts_with('r') ? 1 : 0);
  return vector_of("kivo_str_splitn", {ids_[0], by, limit, from_end}, ty::str());
}

// The non-overlapping occurrences of a text or character: as many as the
// pieces a split at it makes, less one, each the pattern itself.
std::optional<uint32_t> TextMethods::matches() {
  if (ids_.size() != 2) return std::nullopt;
  const uint32_t by = gen_.text_of_char(ids_[1]);
  if (auto refused = refuse_unless_text(
          by, "Argument type mismatch: `matches` takes a text or a character here, not a closure", ty::i64()))
    return refused;
  const uint32_t pieces = gen_.make_slot_like(vector_of("kivo_str_split", {ids_[0], by}, ty::str()));
  uint32_t found = gen_.take_id();
  gen_.set(found, MirExpr::BinaryOp{gen_.sequence_length(pieces), "-", gen_.next_id_with_lit(1)}, ty::i64());
  uint32_t out = gen_.take_id();
  gen_.emit(MirStmt::Call{"kivo_vec_new", {gen_.next_id_with_lit(0)}, {}, out});
  gen_.set_slot(out, ty::dynamic_array(ty::str()));
  gen_.count_loop(gen_.make_slot(found, ty::i64()), [&](uint32_t) { gen_.push_into(out, by); });
  return out;
}

// The number type `parse` reads: `parse::<T>()`, else what the `let`
// declares.
std::optional<Type> TextMethods::parse_target() const {
  std::optional<Type> target;
  if (!call_.type_args.empty()) target = gen_.declared_type(call_.type_args.front());
  if (!target && gen_.target_.type()) target = *gen_.target_.type();
  // Read where an option or a result of a number is wanted: that number;
  // where a vector of numbers is, its element.
  if (std::optional<Type> held = ty::cell_payload(target ? &*target : nullptr, false)) target = held;
  if (const ty::ValueType shape = ty::classify(target ? &*target : nullptr);
      call_.type_args.empty() && shape.is(ty::ValueType::Kind::Vector) && shape.element) {
    target = *shape.element;
  }
  return target;
}

std::optional<uint32_t> TextMethods::parse() {
  if (ids_.size() != 1) return std::nullopt;
  const std::optional<Type> target = parse_target();
  // A type of the program's own reads itself through its `impl FromStr`.
  if (const auto* named = target ? target->as<Type::Named>() : nullptr;
      named && gen_.program_defines(named->name + "::from_str")) {
    return gen_.call_impl_method(named->name, "from_str", {ids_[0]}, {}, id_);
  }
  const bool floating = target && (target->is(types::TypeTag::F64) || target->is(types::TypeTag::F32));
  if (!target || (!floating && !ty::classify(&*target).is(ty::ValueType::Kind::Integer)) ||
      target->is(types::TypeTag::Char)) {
    gen_.report("E2008",
                "Argument type mismatch: `parse` needs the number type it reads, as `parse::<i64>()` or "
                "`let n: i64 = s.parse().unwrap()`");
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  return parse_number(*target, floating);
}

// The result of reading a number of type `target`: the runtime checks the
// digits and reads them; the error is the text Rust's error displays.
uint32_t TextMethods::parse_number(const Type& target, bool floating) {
  const Type cell_type = Type::named("Result", {target, ty::parse_error(floating)});
  uint32_t ok = gen_.take_id();
  // An unsigned number takes no '-' (not even "-0"), and u64 reads up to
  // its own largest value, past i64's.
  const bool word = target.is(types::TypeTag::U64) || target.is(types::TypeTag::Usize);
  const bool unsigned_int = word || target.is(types::TypeTag::U8) || target.is(types::TypeTag::U16) ||
                            target.is(types::TypeTag::U32);
  gen_.emit(MirStmt::Call{floating       ? "kivo_str_is_f64"
                          : unsigned_int ? "kivo_str_is_u64"
                                         : "kivo_str_is_i64",
                          {ids_[0]},
                          {},
                          ok});
  gen_.set_slot(ok, ty::boolean());
  // Read as an i64 (range checks compare it signed), then typed as the target.
  uint32_t read = gen_.take_id();
  gen_.emit(MirStmt::Call{floating ? "kivo_str_to_f64" : "kivo_str_to_i64", {ids_[0]}, {}, read});
  gen_.set_slot(read, floating ? ty::f64() : ty::i64());
  // An f32 is the double read rounded to single precision, as every f32
  // value is held.
  const bool single = target.is(types::TypeTag::F32);
  uint32_t value = gen_.take_id();
  if (single) {
    gen_.set(value, MirExpr::As{read, target}, target);
  } else {
    gen_.set(value, MirExpr::Var{read}, floating ? ty::f64() : target);
  }
  const int64_t kind = floating ? 1 : unsigned_int ? 2 : 0;
  std::function<uint32_t()> bad = [this, kind] { return parse_error(kind); };
  if (std::optional<std::pair<int64_t, int64_t>> bounds = floating ? std::nullopt : parse_bounds(target)) {
    ok = within_bounds(ok, read, *bounds, kind, bad);
  }
  return gen_.result_cell(
      ok, cell_type, [&] { return value; }, bad);
}

// The runtime's message for text that is no number of the kind read.
uint32_t TextMethods::parse_error(int64_t kind) {
  uint32_t text = gen_.take_id();
  gen_.emit(MirStmt::Call{"kivo_str_parse_error", {ids_[0], gen_.next_id_with_lit(kind)}, {}, text});
  gen_.set_slot(text, ty::str());
  return text;
}

uint32_t TextMethods::text_constant(std::string_view words) {
  uint32_t t = gen_.take_id();
  gen_.set(t, MirExpr::StringLit{std::string(words)}, ty::str());
  return t;
}

uint32_t TextMethods::compare_read(uint32_t read, const char* op, int64_t limit) {
  uint32_t t = gen_.take_id();
  gen_.set(t, MirExpr::BinaryOp{read, op, gen_.next_id_with_lit(limit)}, ty::boolean());
  return t;
}

// A number outside the type's range is an error, as Rust's parse of a
// narrower type gives (a sign on an unsigned type is a bad digit). Gives
// whether the read is good and inside; `bad` becomes the error's text.
uint32_t TextMethods::within_bounds(uint32_t parsed, uint32_t read, std::pair<int64_t, int64_t> bounds,
                                    int64_t kind, std::function<uint32_t()>& bad) {
  MirGen& g = gen_;
  const uint32_t small = g.either(
      parsed, [&] { return compare_read(read, "<", bounds.first); }, [&] { return g.bool_constant(false); },
      ty::boolean());
  const uint32_t large = g.either(
      parsed, [&] { return compare_read(read, ">", bounds.second); }, [&] { return g.bool_constant(false); },
      ty::boolean());
  const uint32_t inside = g.either(
      small, [&] { return g.bool_constant(false); }, [&] { return g.negate_bool(large); }, ty::boolean());
  const uint32_t ok = g.either(
      parsed, [&] { return inside; }, [&] { return g.bool_constant(false); }, ty::boolean());
  const bool unsigned_target = bounds.first == 0;
  // Runs after this function: what it uses is copied.
  bad = [this, small, large, unsigned_target, kind] {
    MirGen& g = gen_;
    auto message = [this, kind] { return parse_error(kind); };
    return g.either(
        large, [&] { return text_constant("number too large to fit in target type"); },
        [&] {
          if (unsigned_target) return message();
          return g.either(
              small, [&] { return text_constant("number too small to fit in target type"); }, message,
              ty::str());
        },
        ty::str());
  };
  return ok;
}

std::optional<uint32_t> MirGen::lower_text_method(const ast::Call& call, const mir::IdList& ids,
                                                  uint32_t id) {
  return TextMethods(*this, call, ids, id).lower();
}

}  // namespace kivo::middle::mir::gen
