// The UDP channel's two commands, as the command runtime runs them. The
// dispatcher reads the arguments (send_udp: `addr`, then `data`;
// broadcast_udp: `data`) before calling, and sends the answer.
#pragma once

#include <utility>  // before Asio's awaitable.hpp, which needs std::exchange

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "net/local_networks.hpp"
#include "udp/address.hpp"
#include "udp/udp_socket.hpp"

namespace tarnwick::udp {

inline constexpr const char* SOCKET_NOT_BOUND = "UDP socket not bound";
inline constexpr const char* ERROR_SENDING = "Error sending udp data";

// send_udp {addr, data}: one datagram to a literal "a.b.c.d:port", used as
// it is, or to "name:port", whose name is looked up on the blocking pool
// (IPv4 results only; the first is used). Answers null, "UDP socket not
// bound" or "Error sending udp data" (address of neither form, lookup
// failed or without result, send failed, datagram too large).
boost::asio::awaitable<Result<nlohmann::json>> send_udp(std::string addr, std::vector<std::uint8_t> data);

// broadcast_udp {data}: one datagram to the directed broadcast address of
// every local IPv4 network, port BROADCAST_PORT, in the networks' order; a
// console line before each send; a failed send is dropped and the next one
// follows. Answers null, "UDP socket not bound", or the networks listing's
// error text (then nothing is sent).
boost::asio::awaitable<Result<nlohmann::json>> broadcast_udp(std::vector<std::uint8_t> data);

// The same with the socket, the networks and the console handed in.
boost::asio::awaitable<Result<nlohmann::json>> send_udp(UdpSocket* socket, std::string addr,
                                                        std::vector<std::uint8_t> data,
                                                        const HostLookup& lookup = &lookup_ipv4);
boost::asio::awaitable<Result<nlohmann::json>> broadcast_udp(UdpSocket* socket, const net::NetworkLister& lister,
                                                             std::vector<std::uint8_t> data, std::ostream& console);

// For each target in order: the console line, then the send, waited for;
// failures are dropped.
boost::asio::awaitable<void> send_to_each(UdpSocket& socket, const std::vector<udp::endpoint>& targets,
                                          std::span<const std::uint8_t> data, std::ostream& console);

}  // namespace tarnwick::udp
