/*
 * Tests the literal parser against accepted and refused texts, the host/port split at the last
 * colon, and a live lookup of localhost.
 */
#include "udp/address.hpp"

#include <gtest/gtest.h>

namespace tarnwick::udp {
namespace {

TEST(Address, LiteralSocketAddresses) {
  const std::pair<const char*, const char*> accepted[] = {
      {"10.0.0.7:8880", "10.0.0.7:8880"},
      {"0.0.0.0:0", "0.0.0.0:0"},
      {"255.255.255.255:65535", "255.255.255.255:65535"},
      {"192.168.1.20:1", "192.168.1.20:1"},
  };
  // Each accepted text must also print back identically through format_endpoint.
  for (auto [text, formatted] : accepted) {
    auto endpoint = parse_socket_address(text);
    ASSERT_TRUE(endpoint) << text;
    EXPECT_EQ(format_endpoint(*endpoint), formatted);
  }
}

TEST(Address, EverythingElseIsRefused) {
  // Covers missing and extra parts, out-of-range numbers, signs, leading zeros, names, IPv6 forms
  // and stray whitespace.
  const char* refused[] = {
      "10.0.0.7",        "10.0.0.7:",
      ":8880",           "10.0.0.7:65536",
      "10.0.0.7:123456", "10.0.0.7:-1",
      "10.0.0.7:+80",    "10.0.0.7:08",
      "10.0.0:80",       "10.0.0.7.1:80",
      "256.0.0.1:80",    "010.0.0.1:80",
      "1..2.3:80",       "a.b.c.d:80",
      "localhost:8880",  "device.local:80",
      "[::1]:80",        "::1:80",
      " 10.0.0.7:80",    "10.0.0.7:80 ",
      "10.0.0.7:80\n",   "",
      "10.0.0.7:8880:1", "1234.0.0.1:80",
      "10.0.0.7 :80",
  };
  for (const char* text : refused) EXPECT_FALSE(parse_socket_address(text)) << '"' << text << '"';
}

TEST(Address, HostNameAndPortSplitAtTheLastColon) {
  struct Case {
    const char* text;
    std::optional<std::pair<std::string, unsigned short>> split;
  };
  const Case cases[] = {
      {"localhost:8880", std::pair<std::string, unsigned short>{"localhost", 8880}},
      {"device.local:0", std::pair<std::string, unsigned short>{"device.local", 0}},
      {"a:b:65535", std::pair<std::string, unsigned short>{"a:b", 65535}},
      {"localhost", std::nullopt},
      {"localhost:", std::nullopt},
      {":8880", std::nullopt},
      {"localhost:65536", std::nullopt},
      {"localhost:08", std::nullopt},
      {"localhost:+8", std::nullopt},
      {"localhost:80 ", std::nullopt},
      {"", std::nullopt},
  };
  // "a:b:65535" shows that the host keeps any earlier colons.
  for (const Case& c : cases) {
    auto split = split_host_port(c.text);
    ASSERT_EQ(split.has_value(), c.split.has_value()) << c.text;
    if (split) {
      EXPECT_EQ(std::make_pair(split->host, split->port), *c.split) << c.text;
    }
  }
}

TEST(Address, LookupGivesIpv4AddressesOnly) {
  // Depends on the machine's resolver mapping localhost to an IPv4 loopback address.
  auto found = lookup_ipv4("localhost");
  ASSERT_TRUE(found) << found.error();
  ASSERT_FALSE(found->empty());
  EXPECT_TRUE(found->front().is_loopback());
}

}  // namespace
}  // namespace tarnwick::udp
