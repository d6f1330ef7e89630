// The IPv4 networks this machine is attached to, as broadcast_udp and
// get_http_info need them.
//
// list_ipv4_networks asks the system afresh on every call (getifaddrs) and
// keeps no state: interfaces in the order the system lists them, and within
// an interface its addresses in order; IPv4 only; loopback (127/8) and
// link-local (169.254/16) addresses dropped; interfaces taken whatever their
// type or state; nothing sorted, merged or de-duplicated. It is a plain call
// that runs on the calling thread.
//
// Code that needs the list takes a NetworkLister, so tests inject a list
// instead of reading this machine's interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/result.hpp"

struct ifaddrs;

namespace tarnwick::net {

// One local IPv4 address with its on-link prefix length.
//   address: host byte order, first octet in the high byte (10.1.2.3 is
//            0x0A010203), the same numbering get_http_info sends;
//   prefix_len: 0..32.
struct LocalNetwork {
  std::uint32_t address = 0;
  std::uint8_t prefix_len = 0;

  bool operator==(const LocalNetwork&) const = default;
};

using NetworkLister = std::function<Result<std::vector<LocalNetwork>>()>;

// This machine's networks, read from getifaddrs. Fails with
// "Error listing local networks: <system error>".
Result<std::vector<LocalNetwork>> list_ipv4_networks();

// The lister production code uses: list_ipv4_networks.
NetworkLister system_network_lister();

// The filter and conversion applied to a getifaddrs chain, apart from the
// system call so that tests can hand in a chain of their own. An IPv4 entry
// without a netmask counts as a host address (prefix 32).
std::vector<LocalNetwork> networks_from_ifaddrs(const ifaddrs* chain);

// Mask of `prefix_len` leading one bits (0 gives 0, 32 gives 0xFFFFFFFF);
// values above 32 count as 32.
std::uint32_t prefix_mask(unsigned prefix_len);

// Number of leading one bits of a netmask (host order).
std::uint8_t prefix_from_netmask(std::uint32_t netmask);

bool is_loopback(std::uint32_t address);    // 127.0.0.0/8
bool is_link_local(std::uint32_t address);  // 169.254.0.0/16

// Dotted text of a host-order address: 0x0A010203 gives "10.1.2.3".
std::string dotted(std::uint32_t address);

}  // namespace tarnwick::net
