/*
 * Checks that SocketAddr::parse accepts only complete numeric address and port literals, writes
 * them in normal form, and survives a trip through sockaddr_storage.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/socket_addr.hpp"

namespace {

using kivo::support::SocketAddr;

TEST(SocketAddr, ReadsAndWritesLiterals) {
  struct Case {
    std::string input;
    const char* expected;  // written form, or "" when refused
  };
  // The long IPv6 form comes back shortened, and 65535 is the highest port. The explicit lengths
  // 17 and 13 keep the bytes after the NUL, where a plain literal would end the string.
  const Case cases[] = {
      {"127.0.0.1:7001", "127.0.0.1:7001"},
      {"[::1]:7001", "[::1]:7001"},
      {"[fe80::1%2]:443", "[fe80::1%2]:443"},
      {"[0:0:0:0:0:0:0:1]:80", "[::1]:80"},
      {"0.0.0.0:0", "0.0.0.0:0"},
      {"10.0.0.1:65535", "10.0.0.1:65535"},
      {"10.0.0.1:65536", ""},
      {"10.0.0.1:", ""},
      {"10.0.0.1", ""},
      {"localhost:80", ""},
      {"::1:80", ""},
      {"[::1]80", ""},
      {"[::1]:", ""},
      {"[fe80::1%]:1", ""},
      {"1.2.3.4:+1", ""},
      {"", ""},
      // The system reader stops at a NUL; the literal must not.
      {std::string("127.0.0.1\0junk:80", 17), ""},
      {std::string("[::1\0junk]:80", 13), ""},
  };
  for (const Case& c : cases) {
    auto a = SocketAddr::parse(c.input);
    EXPECT_EQ(a ? a->to_string() : "", c.expected) << "input: " << testing::PrintToString(c.input);
  }
}

TEST(SocketAddr, SurvivesTheSystemForm) {
  // The third address has scope id 3, which must survive along with the port.
  for (const char* text : {"192.168.1.20:8080", "[2001:db8::5]:9", "[fe80::1%3]:1"}) {
    auto a = SocketAddr::parse(text);
    ASSERT_TRUE(a) << text;
    sockaddr_storage storage{};
    a->to_sockaddr(storage);
    auto back = SocketAddr::from_sockaddr(storage);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, *a) << text << " came back as " << back->to_string();
  }
  sockaddr_storage unix_family{};
  // This family has no IP address or port, so the conversion must give nothing.
  unix_family.ss_family = AF_UNIX;
  EXPECT_FALSE(SocketAddr::from_sockaddr(unix_family));
}

}  // namespace
