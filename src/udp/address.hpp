// Socket addresses as text: the dotted IPv4 address, a colon and the decimal
// port ("10.0.0.7:8880"), the form the page and the "udp" event use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/ip/udp.hpp>

namespace tarnwick::udp {

using boost::asio::ip::udp;

// Reads a literal IPv4 socket address: four decimal groups 0..255 without
// leading zeros, ":", a decimal port 0..65535 of one to five digits. No
// name lookup and nothing else is accepted ("10.0.0.7", "host:80",
// "[::1]:80" and "10.0.0.7:80 " all give nothing).
std::optional<udp::endpoint> parse_socket_address(std::string_view text);

// "a.b.c.d:port" of an IPv4 endpoint.
std::string format_endpoint(const udp::endpoint& endpoint);

}  // namespace tarnwick::udp
