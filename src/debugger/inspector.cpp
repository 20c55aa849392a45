// Value text forms and expression evaluation.
// The evaluator splits at the first "+", so a chain nests to the right:
// a + b + c is a + (b + c). It walks that nesting in a loop rather than by
// recursion, so the length of a sum never decides the stack depth.
#include "debugger/inspector.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "support/text.hpp"

namespace kivo::debugger::inspector {

namespace {

using support::trim_white_space;

std::string format_float(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  // Fixed notation of the smallest subnormal takes 327 characters.
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, end);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t count_digits(std::string_view text, std::size_t from) {
  std::size_t n = 0;
  while (from + n < text.size() && is_digit(text[from + n])) ++n;
  return n;
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// int_literal = ( "+" | "-" )? digit+ , within 64 signed bits
std::optional<int64_t> read_int_literal(std::string_view t) {
  std::size_t sign = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  std::size_t digits = count_digits(t, sign);
  if (digits == 0 || sign + digits != t.size()) return std::nullopt;
  // from_chars takes "-" but not "+".
  if (t[0] == '+') t.remove_prefix(1);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

// The decimal exponent of the leading non-zero digit of a checked decimal
// literal, saturated; tells an overflow from an underflow.
int64_t leading_exponent(std::string_view mantissa_and_exponent) {
  std::string_view t = mantissa_and_exponent;
  int64_t exponent = 0;
  if (auto e = t.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view digits = t.substr(e + 1);
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
    t = t.substr(0, e);
  }
  std::size_t point = t.find('.');
  std::size_t int_len = point == std::string_view::npos ? t.size() : point;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '.') continue;
    if (t[i] != '0') {
      // Digits before the point count down to 0, those after it go negative.
      int64_t place = i < int_len ? static_cast<int64_t>(int_len - 1 - i) : -static_cast<int64_t>(i - int_len);
      return place + exponent;
    }
  }
  return 0;
}

// float_literal = ( "+" | "-" )? ( decimal | "inf" | "infinity" | "nan" )   (words in any case)
// decimal       = ( digit+ ( "." digit* )? | "." digit+ ) ( ( "e" | "E" ) ( "+" | "-" )? digit+ )?
std::optional<double> read_float_literal(std::string_view t) {
  const bool negative = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (equals_ignoring_case(t, "inf") || equals_ignoring_case(t, "infinity")) {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(t, "nan")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);
  }
  std::size_t pos = count_digits(t, 0);
  std::size_t mantissa_digits = pos;
  if (pos < t.size() && t[pos] == '.') {
    std::size_t fraction = count_digits(t, pos + 1);
    mantissa_digits += fraction;
    pos += 1 + fraction;
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (pos < t.size() && (t[pos] == 'e' || t[pos] == 'E')) {
    std::size_t sign = pos + 1 < t.size() && (t[pos + 1] == '+' || t[pos + 1] == '-') ? 1 : 0;
    std::size_t exponent = count_digits(t, pos + 1 + sign);
    if (exponent == 0) return std::nullopt;
    pos += 1 + sign + exponent;
  }
  if (pos != t.size()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports these instead of rounding them; the nearest double
    // is infinity above the range and zero below it.
    value = leading_exponent(t) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != t.data() + t.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<VariableValue> add(const VariableValue& left, const VariableValue& right) {
  const auto* li = std::get_if<VariableValue::Int>(&left.value);
  const auto* ri = std::get_if<VariableValue::Int>(&right.value);
  if (li != nullptr && ri != nullptr) {
    // Two's complement wrap-around, done in unsigned arithmetic where it is defined.
    auto sum = static_cast<uint64_t>(li->value) + static_cast<uint64_t>(ri->value);
    return VariableValue{VariableValue::Int{static_cast<int64_t>(sum)}};
  }
  const auto* lf = std::get_if<VariableValue::Float>(&left.value);
  const auto* rf = std::get_if<VariableValue::Float>(&right.value);
  if (lf != nullptr && rf != nullptr) return VariableValue{VariableValue::Float{lf->value + rf->value}};
  return std::nullopt;
}

DebuggerError cannot_evaluate(std::string_view received) {
  return DebuggerError::Inspection(fmt::format("Cannot evaluate expression: {}", received));
}

}  // namespace

std::string VariableValue::format() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Int>) return std::to_string(v.value);
        else if constexpr (std::is_same_v<T, Float>) return format_float(v.value);
        else if constexpr (std::is_same_v<T, Bool>) return v.value ? "true" : "false";
        else if constexpr (std::is_same_v<T, String>) return "\"" + v.value + "\"";
        else if constexpr (std::is_same_v<T, Pointer>) return fmt::format("0x{:x}", v.value);
        else if constexpr (std::is_same_v<T, Array>) {
          return "[" + support::join(v.items, ", ", [](const VariableValue& item) { return item.format(); }) + "]";
        } else if constexpr (std::is_same_v<T, Struct>) {
          return "{" +
                 support::join(v.fields, ", ",
                               [](const auto& field) { return field.first + ": " + field.second.format(); }) +
                 "}";
        } else if constexpr (std::is_same_v<T, Enum>) return v.name + "::" + v.value->format();
        else if constexpr (std::is_same_v<T, Null>) return "null";
        else return "<unknown: " + v.text + ">";
      },
      value);
}

void VariableInspector::clear_cache() { cache.clear(); }

void VariableInspector::update_cache(std::string name, VariableValue value) {
  cache.insert_or_assign(std::move(name), std::move(value));
}

std::vector<std::pair<std::string, std::string>> VariableInspector::get_cached_variables() const {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(cache.size());
  for (const auto& [name, value] : cache) out.emplace_back(name, value.format());
  return out;
}

DebuggerResult<std::string> VariableInspector::inspect(std::string_view name) const {
  if (auto it = cache.find(std::string(name)); it != cache.end()) return it->second.format();
  return fail(DebuggerError::Inspection(fmt::format("Variable '{}' not found", name)));
}

namespace {

// The lengths of the cached names. A text of no such length cannot be a
// cached name; this spares a chain's long right-hand parts a copy and a hash
// at every level, which would make a long sum quadratic.
std::unordered_set<std::size_t> cached_name_lengths(const VariableInspector& inspector) {
  std::unordered_set<std::size_t> lengths;
  for (const auto& [name, value] : inspector.cache) lengths.insert(name.size());
  return lengths;
}

// Every rule but the addition, on an already trimmed text.
std::optional<VariableValue> evaluate_term(const VariableInspector& inspector,
                                           const std::unordered_set<std::size_t>& cached_lengths, std::string_view t) {
  if (auto i = read_int_literal(t)) return VariableValue{VariableValue::Int{*i}};
  if (auto f = read_float_literal(t)) return VariableValue{VariableValue::Float{*f}};
  if (t == "true") return VariableValue{VariableValue::Bool{true}};
  if (t == "false") return VariableValue{VariableValue::Bool{false}};
  if (t == "null") return VariableValue{VariableValue::Null{}};
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
    return VariableValue{VariableValue::String{std::string(t.substr(1, t.size() - 2))}};
  }
  if (!cached_lengths.contains(t.size())) return std::nullopt;
  if (auto it = inspector.cache.find(std::string(t)); it != inspector.cache.end()) return it->second;
  return std::nullopt;
}

}  // namespace

DebuggerResult<VariableValue> VariableInspector::evaluate(std::string_view expression) const {
  // One level of the right-nested chain: the text that level received and
  // the value of its left operand.
  struct Level {
    std::string_view received;
    VariableValue left;
  };
  std::vector<Level> levels;
  const auto cached_lengths = cached_name_lengths(*this);
  std::string_view received = expression;
  VariableValue result{VariableValue::Null{}};
  while (true) {
    std::string_view t = trim_white_space(received);
    if (auto whole = evaluate_term(*this, cached_lengths, t)) {
      result = std::move(*whole);
      break;
    }
    auto plus = t.find('+');
    if (plus == std::string_view::npos) return fail(cannot_evaluate(received));
    // The left part holds no "+", so the terms are all it can be.
    std::string_view left = trim_white_space(t.substr(0, plus));
    auto left_value = evaluate_term(*this, cached_lengths, left);
    if (!left_value) return fail(cannot_evaluate(left));
    levels.push_back({received, std::move(*left_value)});
    received = trim_white_space(t.substr(plus + 1));
  }
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    auto sum = add(level->left, result);
    if (!sum) return fail(cannot_evaluate(level->received));
    result = std::move(*sum);
  }
  return result;
}

}  // namespace kivo::debugger::inspector
