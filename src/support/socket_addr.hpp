// A socket address as a value: an IPv4 or IPv6 address with a port, written
// "127.0.0.1:7001", "[::1]:7001" or "[fe80::1%2]:7001". The one reader and
// writer of address literals in the tree; the runtime's sockets and the
// distributed library's node records both use it.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo::support {

class SocketAddr {
 public:
  // 0.0.0.0:0.
  SocketAddr() = default;

  // A literal with a numeric address and a port in 0..65535; no name lookup.
  static std::optional<SocketAddr> parse(std::string_view text);
  // An AF_INET or AF_INET6 address; nullopt for other families.
  static std::optional<SocketAddr> from_sockaddr(const sockaddr_storage& storage);

  bool is_ipv6() const { return ipv6_; }
  uint16_t port() const { return port_; }
  uint32_t scope_id() const { return scope_id_; }

  std::string to_string() const;
  // Fills `storage` and gives the length of the filled part.
  socklen_t to_sockaddr(sockaddr_storage& storage) const;

  friend bool operator==(const SocketAddr&, const SocketAddr&) = default;

 private:
  bool ipv6_ = false;
  std::array<uint8_t, 16> octets_{};  // IPv4 uses the first four
  uint16_t port_ = 0;
  uint32_t scope_id_ = 0;
};

}  // namespace kivo::support
