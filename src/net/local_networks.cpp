/*
 * Reads this machine's IPv4 addresses through getifaddrs and turns the chain into LocalNetwork
 * values in host byte order. Small helpers build masks, test the dropped ranges and write dotted
 * text. The chain is released through a unique_ptr holding freeifaddrs, on both the return and any
 * exception from the conversion.
 */
#include "net/local_networks.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tarnwick::net {

namespace {

// Reads the sockaddr as IPv4, so callers check the family first.
std::uint32_t host_order(const sockaddr* address) {
  return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

std::uint32_t prefix_mask(unsigned prefix_len) {
  if (prefix_len == 0) return 0;
  if (prefix_len >= 32) return 0xFFFFFFFFu;
  // For 24: 1 shifted by 8 is 0x100, minus one is 0xFF, inverted is 0xFFFFFF00. The early returns
  // keep the shift below 32, which would be undefined for a 32-bit value.
  return ~((std::uint32_t{1} << (32 - prefix_len)) - 1);
}

// Counts only the leading run: 0xFF00FF00 gives 8.
std::uint8_t prefix_from_netmask(std::uint32_t netmask) { return static_cast<std::uint8_t>(std::countl_one(netmask)); }

bool is_loopback(std::uint32_t address) { return (address >> 24) == 127; }

bool is_link_local(std::uint32_t address) { return (address >> 16) == 0xA9FE; }

std::string dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

std::vector<LocalNetwork> networks_from_ifaddrs(const ifaddrs* chain) {
  std::vector<LocalNetwork> networks;
  networks.reserve(4);
  for (const ifaddrs* entry = chain; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    std::uint32_t address = host_order(entry->ifa_addr);
    if (is_loopback(address) || is_link_local(address)) continue;
    // Stays 32 unless an IPv4 netmask is present.
    std::uint8_t prefix = 32;
    if (entry->ifa_netmask != nullptr && entry->ifa_netmask->sa_family == AF_INET) {
      prefix = prefix_from_netmask(host_order(entry->ifa_netmask));
    }
    networks.push_back(LocalNetwork{address, prefix});
  }
  return networks;
}

Result<std::vector<LocalNetwork>> list_ipv4_networks() {
  ifaddrs* chain = nullptr;
  if (getifaddrs(&chain) != 0) {
    return fail("Error listing local networks: " + std::string(std::strerror(errno)));
  }
  std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> owner(chain, &freeifaddrs);
  return networks_from_ifaddrs(chain);
}

NetworkLister system_network_lister() { return &list_ipv4_networks; }

}  // namespace tarnwick::net
