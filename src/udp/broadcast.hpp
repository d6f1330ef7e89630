// Where broadcast_udp sends, and the text of the console line before each send.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "net/local_networks.hpp"

namespace tarnwick::udp {

using boost::asio::ip::udp;

// Destination port of every broadcast datagram.
inline constexpr std::uint16_t BROADCAST_PORT = 8880;

// The directed broadcast address of a network: its address with every host
// bit set (192.168.1.20/24 gives 192.168.1.255, a /32 gives the address
// itself, a /0 gives 255.255.255.255). Nothing for an address, or a target,
// in loopback or link-local space: those are never sent to.
std::optional<std::uint32_t> directed_broadcast(const net::LocalNetwork& network);

// One target per network, in the list's order, on BROADCAST_PORT; duplicates
// are kept (two addresses of one network give its target twice).
std::vector<udp::endpoint> broadcast_targets(const std::vector<net::LocalNetwork>& networks);

// "[65, 84, 43]"; "[]" for no bytes.
std::string byte_list(std::span<const std::uint8_t> data);

// "sending 3 bytes to 192.168.1.255:8880 - [65, 84, 43]"
std::string broadcast_line(const udp::endpoint& target, std::span<const std::uint8_t> data);

}  // namespace tarnwick::udp
