/*
 * Builds located JSON values, reads them back by kind, and words errors about them. The factories
 * fix which variant alternative a value holds, and the typed accessors demand exactly that one: a
 * mismatch ends the process, so callers look at kind() first, as the describing and converting
 * functions here do. Type errors join a description of the value to its location. Conversion to
 * nlohmann::json recurses through arrays and objects and leaves the locations behind.
 */
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/json/json.hpp"

namespace kivo::support::json {

namespace {

[[noreturn]] void wrong_kind(const char* wanted) {
  std::fprintf(stderr, "internal error: JSON value read as %s but holds another kind\n", wanted);
  std::abort();
}

// `V` is deduced as const for a const Value, so one template serves both forms of items() and
// members(). Nothing is converted: asking for int64_t while uint64_t is held aborts.
template <class T, class V>
auto& checked(V& data, const char* wanted) {
  auto* p = std::get_if<T>(&data);
  if (p == nullptr) wrong_kind(wanted);
  return *p;
}

}  // namespace

Value Value::null(Location at) {
  Value v;
  v.at_ = at;
  return v;
}

Value Value::boolean(bool b, Location at) {
  Value v;
  v.data_ = b;
  v.at_ = at;
  return v;
}

Value Value::signed_integer(int64_t n, Location at) {
  Value v;
  v.data_ = n;
  v.at_ = at;
  return v;
}

Value Value::unsigned_integer(uint64_t n, Location at) {
  Value v;
  v.data_ = n;
  v.at_ = at;
  return v;
}

Value Value::floating(double d, Location at) {
  Value v;
  v.data_ = d;
  v.at_ = at;
  return v;
}

Value Value::string(std::string s, Location at) {
  Value v;
  v.data_.emplace<std::string>(std::move(s));
  v.at_ = at;
  return v;
}

Value Value::array(Array items, Location at) {
  Value v;
  v.data_.emplace<Array>(std::move(items));
  v.at_ = at;
  return v;
}

Value Value::object(Object members, Location at) {
  Value v;
  v.data_.emplace<Object>(std::move(members));
  v.at_ = at;
  return v;
}

bool Value::as_bool() const { return checked<bool>(data_, "a boolean"); }
int64_t Value::as_signed() const { return checked<int64_t>(data_, "a signed integer"); }
uint64_t Value::as_unsigned() const { return checked<uint64_t>(data_, "an unsigned integer"); }
double Value::as_float() const { return checked<double>(data_, "a float"); }
const std::string& Value::as_string() const { return checked<std::string>(data_, "a string"); }
const Value::Array& Value::items() const { return checked<Array>(data_, "an array"); }
Value::Array& Value::items() { return checked<Array>(data_, "an array"); }
const Value::Object& Value::members() const { return checked<Object>(data_, "an object"); }
Value::Object& Value::members() { return checked<Object>(data_, "an object"); }

// Scans in member order, so the first of several equal keys wins; a value that is not an object
// gives nullptr.
const Value* Value::find(std::string_view key) const {
  const auto* object = std::get_if<Object>(&data_);
  if (object == nullptr) return nullptr;
  for (const Member& m : *object) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

std::string error_at(std::string_view message, Location at) {
  if (at.line == 0) return std::string(message);
  return fmt::format("{} at line {} column {}", message, at.line, at.column);
}

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return fmt::format("boolean `{}`", v.as_bool());
    case Kind::Signed: return fmt::format("integer `{}`", v.as_signed());
    case Kind::Unsigned: return fmt::format("integer `{}`", v.as_unsigned());
    // Goes through the writer so that 1.0 shows as `1.0` and cannot be mistaken for an integer.
    case Kind::Float: return fmt::format("floating point `{}`", write_compact(v));
    case Kind::String: {
      std::string out = "string ";
      append_quoted(out, v.as_string());
      return out;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "value";
}

std::string invalid_type(const Value& v, std::string_view expected) {
  return error_at(fmt::format("invalid type: {}, expected {}", describe(v), expected), v.location());
}

nlohmann::json to_nlohmann(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return v.as_bool();
    case Kind::Signed: return v.as_signed();
    case Kind::Unsigned: return v.as_unsigned();
    case Kind::Float: return v.as_float();
    case Kind::String: return v.as_string();
    case Kind::Array: {
      nlohmann::json out = nlohmann::json::array();
      for (const Value& item : v.items()) out.push_back(to_nlohmann(item));
      return out;
    }
    case Kind::Object: {
      // Starting from object() keeps an empty object as {}; a default-made json would be null.
      nlohmann::json out = nlohmann::json::object();
      // Assigning by key lets the last of several equal keys win, the opposite of find().
      for (const Member& m : v.members()) out[m.key] = to_nlohmann(m.value);
      return out;
    }
  }
  return nullptr;
}

}  // namespace kivo::support::json
