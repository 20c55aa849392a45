// Strict JSON: one reader that keeps everything a JSON text says (member order,
// repeated keys, integer versus float, where each value stood), record readers
// with exact messages on top of it, and writers with one fixed byte form.
//
// Needs: UTF-8 input. Guarantees: a read either gives the whole tree or one
// message ending " at line L column C"; writing never fails and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "support/result.hpp"

namespace kivo::support::json {

// Where a value starts: 1-based line, and 1-based column counted in bytes.
// Line 0 marks a value built in memory rather than read.
struct Location {
  uint32_t line = 0;
  uint32_t column = 0;
};

// Nesting deeper than this is refused by the reader.
inline constexpr std::size_t kMaxDepth = 128;

// The order matches the alternatives of Value's storage.
enum class Kind : uint8_t { Null, Bool, Signed, Unsigned, Float, String, Array, Object };

struct Member;

// One node of a read JSON text. A number without fraction or exponent is an
// integer: Unsigned when it is not negative, Signed when it is; an integer
// outside 64 bits, or any number with fraction or exponent, is a Float.
class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;  // input order, repeated keys kept

  Value() = default;  // null
  static Value null(Location at = {});
  static Value boolean(bool b, Location at = {});
  static Value signed_integer(int64_t v, Location at = {});
  static Value unsigned_integer(uint64_t v, Location at = {});
  static Value floating(double v, Location at = {});
  static Value string(std::string s, Location at = {});
  static Value array(Array items, Location at = {});
  static Value object(Object members, Location at = {});

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  Location location() const { return at_; }
  bool is_null() const { return kind() == Kind::Null; }

  // Accessors of one kind; asking the wrong kind stops the process.
  bool as_bool() const;
  int64_t as_signed() const;
  uint64_t as_unsigned() const;
  double as_float() const;
  const std::string& as_string() const;
  const Array& items() const;
  Array& items();
  const Object& members() const;
  Object& members();

  // The first member named `key` of an object; null for other kinds.
  const Value* find(std::string_view key) const;

 private:
  std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Array, Object> data_;
  Location at_;
};

struct Member {
  std::string key;
  Value value;
  Location key_at;
};

// ---- reading ----------------------------------------------------------------

// Reads exactly one JSON text: after the value only space, tab, LF and CR.
Result<Value> parse(std::string_view text);

// What one read may hold. A tree costs tens of bytes per value while the text
// may spend two ("0,"), so a reader of untrusted text bounds the count to
// bound its memory.
struct ReadLimits {
  std::size_t max_values = SIZE_MAX;  // every value counts: elements, members, the root
};

// The same with limits; a text past them fails with "more than N values".
Result<Value> parse(std::string_view text, const ReadLimits& limits);

// ---- record readers ---------------------------------------------------------

// "{message} at line L column C" (no suffix for values built in memory).
std::string error_at(std::string_view message, Location at);

// How a value reads in an "invalid type" message: "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe(const Value& v);

// "invalid type: {describe(v)}, expected {expected}" at v.
std::string invalid_type(const Value& v, std::string_view expected);

// Typed getters. Integers must be integers (no fraction, no exponent) within
// the exact range of the target type.
Result<uint32_t> get_u32(const Value& v);
Result<int32_t> get_i32(const Value& v);
Result<uint64_t> get_u64(const Value& v);
Result<int64_t> get_i64(const Value& v);
Result<double> get_f64(const Value& v);  // integers are accepted too
Result<bool> get_bool(const Value& v);
Result<std::string> get_string(const Value& v);

// An enumeration written as one of `names`; gives the index of the name.
Result<std::size_t> get_variant(const Value& v, std::string_view desc,
                                std::span<const std::string_view> names);

// One variant of a tagged union, in declaration order.
struct VariantShape {
  std::string_view name;
  bool has_data = false;
};

// The variant read by get_tagged_variant: its index, and its data (null for a
// variant without data).
struct TaggedVariant {
  std::size_t index = 0;
  const Value* data = nullptr;
};

// A tagged union written as its variant's name (a variant without data, or
// one with `null` as the single member of an object) or as an object whose
// single key names the variant and whose value is its data.
Result<TaggedVariant> get_tagged_variant(const Value& v, std::string_view desc,
                                         std::span<const VariantShape> variants);

// One field of a record, in declaration order. An optional field may be
// absent or null.
struct Field {
  std::string_view name;
  bool optional = false;
};

// Reads a record with the fields `fields` from `v`: an object (any key order,
// unknown keys skipped, a repeated field refused, the first missing required
// field named) or an array of exactly the field values in declaration order.
// `desc` names the record in messages ("struct Position"). Every getter after
// the first failure does nothing, so a reader body needs one check at the end.
class RecordReader {
 public:
  RecordReader(const Value& v, std::string_view desc, std::span<const Field> fields);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  Status status() const;

  // The value of a field; null when the field is optional and absent or null,
  // and after a failure.
  const Value* get(std::string_view name) const;

  // Members of an object that name no field, in input order (empty for the
  // array form); lets a record gather what it does not know.
  std::vector<const Member*> unknown_members() const;

  RecordReader& read(std::string_view name, uint32_t& out) { return read_with(name, out, get_u32); }
  RecordReader& read(std::string_view name, int32_t& out) { return read_with(name, out, get_i32); }
  RecordReader& read(std::string_view name, uint64_t& out) { return read_with(name, out, get_u64); }
  RecordReader& read(std::string_view name, int64_t& out) { return read_with(name, out, get_i64); }
  RecordReader& read(std::string_view name, double& out) { return read_with(name, out, get_f64); }
  RecordReader& read(std::string_view name, bool& out) { return read_with(name, out, get_bool); }
  RecordReader& read(std::string_view name, std::string& out) { return read_with(name, out, get_string); }
  template <class T>
  RecordReader& read(std::string_view name, std::optional<T>& out) {
    if (const Value* v = get(name)) {
      T inner{};
      read(name, inner);
      if (ok()) out = std::move(inner);
    }
    return *this;
  }

  // Reads a field with `reader`, a function from `const Value&` to a
  // Result<T>; absent optional fields leave `out` untouched.
  template <class T, class F>
  RecordReader& read_with(std::string_view name, T& out, F&& reader) {
    if (const Value* v = get(name)) {
      auto r = reader(*v);
      if (r.ok()) out = std::move(r).value();
      else fail_with(r.error());
    }
    return *this;
  }
  template <class T, class F>
  RecordReader& read_with(std::string_view name, std::optional<T>& out, F&& reader) {
    if (const Value* v = get(name)) {
      auto r = reader(*v);
      if (r.ok()) out = std::move(r).value();
      else fail_with(r.error());
    }
    return *this;
  }

  void fail_with(std::string message);

 private:
  const Value& value_;
  std::span<const Field> fields_;
  std::vector<const Value*> bound_;
  std::string error_;
};

// A list: reads every element with `reader`; "a sequence" when not an array.
template <class F>
auto get_list(const Value& v, F&& reader) {
  using T = std::remove_cvref_t<decltype(reader(v).value())>;
  using R = Result<std::vector<T>>;
  if (v.kind() != Kind::Array) return R(fail(invalid_type(v, "a sequence")));
  std::vector<T> out;
  out.reserve(v.items().size());
  for (const Value& item : v.items()) {
    auto r = reader(item);
    if (!r.ok()) return R(fail(r.error()));
    out.push_back(std::move(r).value());
  }
  return R(std::move(out));
}

// Reads one JSON text and then a record from it with `reader`.
template <class F>
auto parse_as(std::string_view text, F&& reader) -> decltype(reader(std::declval<const Value&>())) {
  auto tree = parse(text);
  if (!tree.ok()) return fail(tree.error());
  return reader(*tree);
}

// ---- conversion -------------------------------------------------------------

// A JSON value whose objects order their keys by byte value; of repeated keys
// the last one wins.
nlohmann::json to_nlohmann(const Value& v);

// ---- writing ----------------------------------------------------------------
// One byte form everywhere: escapes \" \\ \b \t \n \f \r, other control
// characters as \u00xx in lower case, other text as raw UTF-8 with each
// maximal ill-formed subsequence written as one U+FFFD; floats in the shortest text that reads back the same,
// with ".0" when that text would look like an integer; NaN and infinities as
// null. Pretty output indents by 2 spaces, separates keys by ": ", writes empty
// containers as {} and [], and ends without a line feed.
//
// nlohmann::json lists keys in ascending byte order; nlohmann::ordered_json in
// insertion order, which is how records keep their declaration order.

std::string write_compact(const nlohmann::json& v);
std::string write_pretty(const nlohmann::json& v);
std::string write_compact(const nlohmann::ordered_json& v);
std::string write_pretty(const nlohmann::ordered_json& v);
std::string write_compact(const Value& v);
std::string write_pretty(const Value& v);

// Appends one JSON string literal for `text`.
void append_quoted(std::string& out, std::string_view text);

}  // namespace kivo::support::json
