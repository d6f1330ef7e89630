/*
 * Computes one directed broadcast endpoint per local network and builds the console line logged
 * before each send. broadcast_targets applies directed_broadcast to each network in turn and drops
 * the ones it refuses.
 */
#include "udp/broadcast.hpp"

#include "udp/address.hpp"

namespace tarnwick::udp {

std::optional<std::uint32_t> directed_broadcast(const net::LocalNetwork& network) {
  std::uint32_t target = network.address | ~net::prefix_mask(network.prefix_len);
  if (net::is_loopback(network.address) || net::is_link_local(network.address)) return std::nullopt;
  if (net::is_loopback(target) || net::is_link_local(target)) return std::nullopt;
  return target;
}

std::vector<udp::endpoint> broadcast_targets(const std::vector<net::LocalNetwork>& networks) {
  std::vector<udp::endpoint> targets;
  targets.reserve(networks.size());
  for (const net::LocalNetwork& network : networks) {
    if (auto target = directed_broadcast(network)) {
      targets.emplace_back(boost::asio::ip::address_v4(*target), BROADCAST_PORT);
    }
  }
  return targets;
}

std::string byte_list(std::span<const std::uint8_t> data) {
  std::string text = "[";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i > 0) text += ", ";
    // to_string prints the byte as decimal digits rather than as a character.
    text += std::to_string(data[i]);
  }
  text += ']';
  return text;
}

std::string broadcast_line(const udp::endpoint& target, std::span<const std::uint8_t> data) {
  return "sending " + std::to_string(data.size()) + " bytes to " + format_endpoint(target) + " - " + byte_list(data);
}

}  // namespace tarnwick::udp
