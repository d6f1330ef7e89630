/*
 * Checks the directed broadcast table, the order of targets and their kept duplicates, and the
 * exact console text.
 */
#include "udp/broadcast.hpp"

#include <gtest/gtest.h>

#include "udp/address.hpp"

namespace tarnwick::udp {
namespace {

// Packs four octets, most significant first, into one integer, the form LocalNetwork addresses
// take here.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

TEST(Broadcast, DirectedBroadcastAddresses) {
  struct Case {
    net::LocalNetwork network;
    std::optional<std::uint32_t> target;
  };
  const Case table[] = {
      {{ip(192, 168, 1, 20), 24}, ip(192, 168, 1, 255)},
      {{ip(10, 1, 2, 3), 8}, ip(10, 255, 255, 255)},
      {{ip(10, 77, 1, 1), 23}, ip(10, 77, 1, 255)},
      {{ip(10, 77, 2, 1), 23}, ip(10, 77, 3, 255)},
      {{ip(10, 8, 0, 6), 32}, ip(10, 8, 0, 6)},
      {{ip(10, 8, 0, 6), 31}, ip(10, 8, 0, 7)},
      {{ip(10, 8, 0, 6), 0}, ip(255, 255, 255, 255)},  // every bit a host bit
      {{ip(200, 1, 2, 3), 1}, ip(255, 255, 255, 255)},
      {{ip(127, 0, 0, 1), 8}, std::nullopt},               // loopback
      {{ip(169, 254, 10, 20), 16}, std::nullopt},          // link-local
      {{ip(126, 1, 2, 3), 7}, std::nullopt},               // lands in 127/8
      {{ip(169, 252, 1, 1), 14}, ip(169, 255, 255, 255)},  // spans 169.254/16, target outside it
  };
  for (const Case& c : table) {
    EXPECT_EQ(directed_broadcast(c.network), c.target)
        << net::dotted(c.network.address) << "/" << int(c.network.prefix_len);
  }
}

TEST(Broadcast, TargetsFollowTheListAndKeepDuplicates) {
  std::vector<net::LocalNetwork> networks = {
      {ip(192, 168, 1, 20), 24}, {ip(10, 1, 2, 3), 8}, {ip(10, 9, 0, 1), 0}, {ip(192, 168, 1, 21), 24}};
  std::vector<std::string> targets;
  for (const auto& target : broadcast_targets(networks)) targets.push_back(format_endpoint(target));
  EXPECT_EQ(targets, (std::vector<std::string>{"192.168.1.255:8880", "10.255.255.255:8880", "255.255.255.255:8880",
                                               "192.168.1.255:8880"}));
  EXPECT_TRUE(broadcast_targets({}).empty());
  EXPECT_EQ(BROADCAST_PORT, 8880);
}

TEST(Broadcast, ConsoleLine) {
  udp::endpoint target(boost::asio::ip::make_address_v4("192.168.1.255"), 8880);
  const std::uint8_t at[] = {65, 84, 43};
  EXPECT_EQ(broadcast_line(target, at), "sending 3 bytes to 192.168.1.255:8880 - [65, 84, 43]");
  // An empty span still produces a line, ending in "[]".
  EXPECT_EQ(broadcast_line(target, {}), "sending 0 bytes to 192.168.1.255:8880 - []");
  const std::uint8_t edge[] = {0, 255};
  EXPECT_EQ(byte_list(edge), "[0, 255]");
}

}  // namespace
}  // namespace tarnwick::udp
