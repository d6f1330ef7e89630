/*
 * Tests the getifaddrs filter on hand-built chains, the mask and prefix helpers on tables, dotted
 * text, and the real system list. FakeChain builds an ifaddrs list in deques, so entries and their
 * sockaddr storage keep their addresses while the chain grows and the links between them stay
 * valid. Each case builds a fresh chain, runs networks_from_ifaddrs on its head and compares the
 * whole list, order included.
 */
#include "net/local_networks.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <deque>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace tarnwick::net {
namespace {

// A hand-made getifaddrs chain.
class FakeChain {
 public:
  FakeChain() = default;
  FakeChain(const FakeChain&) = delete;  // entries point into their own storage
  FakeChain& operator=(const FakeChain&) = delete;

  // An IPv4 entry; netmask_prefix absent gives an entry without netmask.
  FakeChain& v4(const char* name, const char* address, std::optional<int> netmask_prefix) {
    ifaddrs& entry = add(name);
    // inet_addr gives network order and ntohl makes it host order; v4_address turns it back with
    // htonl. The netmask comes from prefix_mask, so each case also runs through
    // prefix_from_netmask.
    entry.ifa_addr = v4_address(ntohl(inet_addr(address)));
    if (netmask_prefix) entry.ifa_netmask = v4_address(prefix_mask(static_cast<unsigned>(*netmask_prefix)));
    return *this;
  }
  FakeChain& v6(const char* name, const char* address) {
    ifaddrs& entry = add(name);
    // Only the family matters to the filter, which skips every entry that is not AF_INET.
    sockaddr_in6& storage = v6_storage_.emplace_back();
    storage.sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &storage.sin6_addr);
    entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
    return *this;
  }
  // An interface without an address (a link-level entry).
  FakeChain& bare(const char* name) {
    // Leaves ifa_addr null, the case the filter must test before reading a family.
    add(name);
    return *this;
  }
  // An empty chain gives a null head, which the empty-chain case passes on.
  const ifaddrs* head() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  ifaddrs& add(const char* name) {
    // emplace_back value-initializes the entry, so its next, address and netmask pointers start
    // null.
    ifaddrs& entry = entries_.emplace_back();
    entry.ifa_name = const_cast<char*>(name);
    // Links the previous entry to this one. Appending to a deque keeps earlier elements in place,
    // so the pointer stays good.
    if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &entry;
    return entry;
  }
  sockaddr* v4_address(std::uint32_t host_order) {
    sockaddr_in& storage = v4_storage_.emplace_back();
    storage.sin_family = AF_INET;
    storage.sin_addr.s_addr = htonl(host_order);
    return reinterpret_cast<sockaddr*>(&storage);
  }

  std::deque<ifaddrs> entries_;  // deque: addresses stay put as it grows
  std::deque<sockaddr_in> v4_storage_;
  std::deque<sockaddr_in6> v6_storage_;
};

// First octet in the high byte, as LocalNetwork stores it: ip(10, 1, 2, 3) is 0x0A010203.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

struct ChainCase {
  const char* name;
  std::function<void(FakeChain&)> build;
  std::vector<LocalNetwork> expected;
};

TEST(LocalNetworks, ChainsAreFilteredAndKeptInOrder) {
  std::vector<ChainCase> cases;
  cases.push_back({"loopback and link-local only",
                   [](FakeChain& c) { c.v4("lo", "127.0.0.1", 8).v4("eth0", "169.254.10.20", 16); },
                   {}});
  cases.push_back({"two addresses of one adapter, in order",
                   [](FakeChain& c) { c.v4("eth0", "192.168.1.20", 24).v4("eth0", "10.1.2.3", 8); },
                   {{ip(192, 168, 1, 20), 24}, {ip(10, 1, 2, 3), 8}}});
  cases.push_back(
      {"IPv6 only contributes nothing", [](FakeChain& c) { c.v6("eth0", "fe80::1").v6("eth0", "2001:db8::5"); }, {}});
  cases.push_back(
      {"point-to-point /32 kept", [](FakeChain& c) { c.v4("tun0", "10.8.0.6", 32); }, {{ip(10, 8, 0, 6), 32}}});
  cases.push_back({"entries without address skipped, no netmask is /32",
                   [](FakeChain& c) { c.bare("eth0").v4("eth0", "10.0.0.5", std::nullopt).bare("wlan0"); },
                   {{ip(10, 0, 0, 5), 32}}});
  cases.push_back({"interleaved interfaces and duplicates kept as listed",
                   [](FakeChain& c) {
                     c.v4("eth1", "10.77.2.1", 24)
                         .v6("eth1", "fd00::1")
                         .v4("eth0", "10.77.1.1", 24)
                         .v4("eth0", "10.77.1.1", 24)
                         .v4("eth1", "10.77.2.9", 32);
                   },
                   {{ip(10, 77, 2, 1), 24}, {ip(10, 77, 1, 1), 24}, {ip(10, 77, 1, 1), 24}, {ip(10, 77, 2, 9), 32}}});
  cases.push_back(
      {"edges of the dropped ranges",
       [](FakeChain& c) {
         c.v4("a", "126.255.255.255", 8)
             .v4("a", "127.255.255.254", 8)
             .v4("a", "128.0.0.1", 16)
             .v4("a", "169.253.255.255", 16)
             .v4("a", "169.254.0.0", 16)
             .v4("a", "169.255.0.1", 16);
       },
       {{ip(126, 255, 255, 255), 8}, {ip(128, 0, 0, 1), 16}, {ip(169, 253, 255, 255), 16}, {ip(169, 255, 0, 1), 16}}});
  // prefix_mask(0) gives a zero mask, and counting leading ones of 0 gives 0 back.
  cases.push_back({"a prefix of 0 is kept", [](FakeChain& c) { c.v4("a", "10.9.9.9", 0); }, {{ip(10, 9, 9, 9), 0}}});
  cases.push_back({"empty chain", [](FakeChain&) {}, {}});

  for (const ChainCase& c : cases) {
    // A new chain for each case, so no entries carry over.
    FakeChain chain;
    c.build(chain);
    EXPECT_EQ(networks_from_ifaddrs(chain.head()), c.expected) << c.name;
  }
}

TEST(LocalNetworks, PrefixMask) {
  const std::pair<unsigned, std::uint32_t> table[] = {{0, 0},
                                                      {1, 0x80000000u},
                                                      {8, 0xFF000000u},
                                                      {16, 0xFFFF0000u},
                                                      {24, 0xFFFFFF00u},
                                                      {31, 0xFFFFFFFEu},
                                                      {32, 0xFFFFFFFFu},
                                                      {40, 0xFFFFFFFFu}};
  // The entry for 40 shows that a value above 32 gives the full mask.
  for (auto [prefix, mask] : table) EXPECT_EQ(prefix_mask(prefix), mask) << prefix;
}

TEST(LocalNetworks, PrefixFromNetmaskCountsLeadingOnes) {
  const std::pair<std::uint32_t, unsigned> table[] = {
      {0, 0}, {0xFF000000u, 8}, {0xFFFFFF00u, 24}, {0xFFFFFFFCu, 30}, {0xFFFFFFFFu, 32}, {0xFF00FF00u, 8}};
  for (auto [mask, prefix] : table) EXPECT_EQ(prefix_from_netmask(mask), prefix) << mask;
}

TEST(LocalNetworks, DottedText) {
  EXPECT_EQ(dotted(ip(10, 1, 2, 3)), "10.1.2.3");
  EXPECT_EQ(dotted(ip(255, 255, 255, 0)), "255.255.255.0");
  EXPECT_EQ(dotted(0), "0.0.0.0");
}

// Reading this machine's list only reads; whatever it holds, the filter holds.
TEST(LocalNetworks, SystemListHoldsNoLoopbackOrLinkLocal) {
  // Reads the real interfaces, so it checks only what holds for any list. ASSERT stops here, with
  // the error text, if listing fails.
  Result<std::vector<LocalNetwork>> networks = system_network_lister()();
  ASSERT_TRUE(networks) << networks.error();
  for (const LocalNetwork& network : *networks) {
    EXPECT_FALSE(is_loopback(network.address)) << dotted(network.address);
    EXPECT_FALSE(is_link_local(network.address)) << dotted(network.address);
    EXPECT_LE(network.prefix_len, 32);
  }
}

}  // namespace
}  // namespace tarnwick::net
