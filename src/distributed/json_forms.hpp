// Pieces of the JSON forms that several records of the distributed library
// share: identifiers that wrap one number, maps keyed by such an identifier
// (written with the number as the key's text), and byte strings (arrays of
// numbers 0..255).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "support/json/json.hpp"
#include "support/result.hpp"
#include "support/socket_addr.hpp"

namespace kivo::distributed {

// A number, or an array holding exactly one number; `desc` names the record
// ("tuple struct ActorId") in messages.
support::Result<uint64_t> read_wrapped_u64(const support::json::Value& v, std::string_view desc);

// The members of an object whose keys are decimal numbers, each value read as
// u64; a later repeated key replaces an earlier one.
support::Result<std::vector<std::pair<uint64_t, uint64_t>>> read_u64_map(const support::json::Value& v);

support::Result<std::vector<uint8_t>> read_bytes(const support::json::Value& v);

using TextMap = std::unordered_map<std::string, std::string>;
nlohmann::ordered_json to_json(const TextMap& map);
// An object of texts; a later repeated key replaces an earlier one.
support::Result<TextMap> read_text_map(const support::json::Value& v);

// Socket addresses are their text, "127.0.0.1:7001".
nlohmann::ordered_json to_json(const support::SocketAddr& address);
support::Result<support::SocketAddr> read_socket_addr(const support::json::Value& v);

}  // namespace kivo::distributed
