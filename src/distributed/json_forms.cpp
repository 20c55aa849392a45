/*
 * Converts shared JSON shapes to plain values and back, checking the kind of a value before its
 * contents are used. Failures travel as Result errors, with positions taken from the offending
 * value or key. The readers stop at the first bad entry and return no partial container.
 */
#include "distributed/json_forms.hpp"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kivo::distributed {

namespace json = support::json;
using support::fail;
using support::Result;

Result<uint64_t> read_wrapped_u64(const json::Value& v, std::string_view desc) {
  const json::Value* number = &v;
  if (v.kind() == json::Kind::Array) {
    if (v.items().size() != 1) {
      return fail(json::error_at(
          fmt::format("invalid length {}, expected {} with 1 element", v.items().size(), desc), v.location()));
    }
    // From here the element is what gets read and reported, so [7] reads as 7 and a wrong element
    // is blamed at its own position.
    number = &v.items().front();
    if (number->kind() != json::Kind::Unsigned && number->kind() != json::Kind::Signed) {
      return fail(json::invalid_type(*number, "u64"));
    }
  } else if (v.kind() != json::Kind::Unsigned && v.kind() != json::Kind::Signed) {
    return fail(json::invalid_type(v, desc));
  }
  return json::get_u64(*number);
}

Result<std::vector<std::pair<uint64_t, uint64_t>>> read_u64_map(const json::Value& v) {
  if (v.kind() != json::Kind::Object) return fail(json::invalid_type(v, "a map"));
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const json::Member& m : v.members()) {
    uint64_t key = 0;
    const char* end = m.key.data() + m.key.size();
    auto [stop, error] = std::from_chars(m.key.data(), end, key);
    // from_chars stops at the first non-digit, so the end check is what refuses "12a"; "-1" and
    // numbers beyond 64 bits fail too. The error points at the key, not at its value.
    if (m.key.empty() || error != std::errc() || stop != end) {
      return fail(json::error_at(fmt::format("invalid value: string \"{}\", expected u64", m.key), m.key_at));
    }
    auto value = json::get_u64(m.value);
    if (!value.ok()) return fail(value.error());
    // Repeated keys are all kept, in document order; the replacement happens when a caller assigns
    // the pairs into a map in that order.
    out.emplace_back(key, *value);
  }
  return out;
}

Result<std::vector<uint8_t>> read_bytes(const json::Value& v) {
  return json::get_list(v, [](const json::Value& item) -> Result<uint8_t> {
    // Read at a wider width and narrowed only after the range check, so 256 is refused instead of
    // wrapping to 0.
    auto n = json::get_u32(item);
    if (!n.ok()) return fail(n.error());
    if (*n > 255) {
      return fail(json::error_at(fmt::format("invalid value: integer `{}`, expected u8", *n), item.location()));
    }
    return static_cast<uint8_t>(*n);
  });
}

nlohmann::ordered_json to_json(const TextMap& map) {
  auto out = nlohmann::ordered_json::object();
  for (const auto& [key, value] : map) out[key] = value;
  return out;
}

Result<TextMap> read_text_map(const json::Value& v) {
  if (v.kind() != json::Kind::Object) return fail(json::invalid_type(v, "a map"));
  TextMap out;
  for (const json::Member& m : v.members()) {
    auto value = json::get_string(m.value);
    if (!value.ok()) return fail(value.error());
    // insert_or_assign rather than emplace, which would keep the first of two equal keys.
    out.insert_or_assign(m.key, std::move(value).value());
  }
  return out;
}

nlohmann::ordered_json to_json(const support::SocketAddr& address) { return address.to_string(); }

Result<support::SocketAddr> read_socket_addr(const json::Value& v) {
  // The kind is checked first because as_string is meant for string values; text that does not
  // parse gets a separate syntax error below.
  if (v.kind() != json::Kind::String) return fail(json::invalid_type(v, "socket address"));
  auto address = support::SocketAddr::parse(v.as_string());
  if (!address) return fail(json::error_at("invalid socket address syntax", v.location()));
  return *address;
}

}  // namespace kivo::distributed
