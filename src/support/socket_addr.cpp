/*
 * Converts socket addresses between text, the kernel's sockaddr structures and one value type.
 * Address octets stay in network order throughout, so they are copied unswapped, while the port is
 * held in host order and swapped at the sockaddr boundary. Both readers fill a default address and
 * give nullopt for input they cannot represent.
 */
#include "support/socket_addr.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

#include <fmt/format.h>

namespace kivo::support {

namespace {

// The whole text must be decimal digits: "80x", "+80" and "65536" all fail, the last because
// from_chars reports overflow of the 16-bit type.
std::optional<uint16_t> parse_port(std::string_view text) {
  uint16_t port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

}  // namespace

// '127.0.0.1:80' or '[::1]:80' (with '%scope' inside the brackets).
std::optional<SocketAddr> SocketAddr::parse(std::string_view text) {
  // inet_pton reads up to a NUL, which would accept "1.2.3.4\0junk".
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  SocketAddr out;
  if (text.starts_with('[')) {
    size_t close = text.find(']');
    // Once the colon is found, close + 2 is at most the text's size, so the substr below cannot
    // throw.
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return std::nullopt;
    auto port = parse_port(text.substr(close + 2));
    std::string_view inside = text.substr(1, close - 1);
    if (size_t percent = inside.find('%'); percent != std::string_view::npos) {
      // The scope must be a number; an interface name such as "eth0" fails here.
      std::string_view digits = inside.substr(percent + 1);
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out.scope_id_);
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
      }
      inside = inside.substr(0, percent);
    }
    in6_addr address{};
    if (!port || inet_pton(AF_INET6, std::string(inside).c_str(), &address) != 1) return std::nullopt;
    std::memcpy(out.octets_.data(), &address, 16);
    out.ipv6_ = true;
    out.port_ = *port;
    return out;
  }
  // An IPv6 literal without brackets also gets here, but "::1:80" leaves "::1", which inet_pton
  // refuses for AF_INET.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto port = parse_port(text.substr(colon + 1));
  in_addr address{};
  if (!port || inet_pton(AF_INET, std::string(text.substr(0, colon)).c_str(), &address) != 1) {
    return std::nullopt;
  }
  // The other twelve octets stay zero, which the defaulted comparison relies on, since it compares
  // all sixteen.
  std::memcpy(out.octets_.data(), &address, 4);
  out.port_ = *port;
  return out;
}

std::optional<SocketAddr> SocketAddr::from_sockaddr(const sockaddr_storage& storage) {
  SocketAddr out;
  if (storage.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(storage);
    std::memcpy(out.octets_.data(), &v4.sin_addr, 4);
    out.port_ = ntohs(v4.sin_port);
    return out;
  }
  if (storage.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(storage);
    std::memcpy(out.octets_.data(), &v6.sin6_addr, 16);
    out.ipv6_ = true;
    out.port_ = ntohs(v6.sin6_port);
    out.scope_id_ = v6.sin6_scope_id;
    return out;
  }
  return std::nullopt;
}

socklen_t SocketAddr::to_sockaddr(sockaddr_storage& storage) const {
  // Clears the fields not set below, such as the IPv6 flow label, which this type does not keep.
  storage = sockaddr_storage{};
  if (ipv6_) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port_);
    v6.sin6_scope_id = scope_id_;
    std::memcpy(&v6.sin6_addr, octets_.data(), 16);
    return sizeof(sockaddr_in6);
  }
  auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port_);
  std::memcpy(&v4.sin_addr, octets_.data(), 4);
  return sizeof(sockaddr_in);
}

// '10.0.0.1:443', '[::1]:443', '[fe80::1%2]:443'.
std::string SocketAddr::to_string() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (!ipv6_) {
    inet_ntop(AF_INET, octets_.data(), text, sizeof text);
    return fmt::format("{}:{}", text, port_);
  }
  inet_ntop(AF_INET6, octets_.data(), text, sizeof text);
  // Scope 0 means none and is left out; parsing the shorter form gives 0 again.
  if (scope_id_ != 0) return fmt::format("[{}%{}]:{}", text, scope_id_, port_);
  return fmt::format("[{}]:{}", text, port_);
}

}  // namespace kivo::support
