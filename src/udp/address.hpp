// Socket addresses as text: the dotted IPv4 address, a colon and the decimal
// port ("10.0.0.7:8880"), the form the page and the "udp" event use.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/udp.hpp>

#include "lib/result.hpp"

namespace tarnwick::udp {

using boost::asio::ip::udp;

// Reads a literal IPv4 socket address: four decimal groups 0..255 without
// leading zeros, ":", a decimal port 0..65535 of one to five digits. No
// name lookup and nothing else is accepted ("10.0.0.7", "host:80",
// "[::1]:80" and "10.0.0.7:80 " all give nothing).
std::optional<udp::endpoint> parse_socket_address(std::string_view text);

// A destination given by name: the text before the last colon is the host
// name, the text after it a decimal port 0..65535 as above. Nothing when
// there is no colon, the name is empty or the port is not such a number.
struct HostAndPort {
  std::string host;
  unsigned short port = 0;
};
std::optional<HostAndPort> split_host_port(std::string_view text);

// The system's name lookup of a host name, IPv4 results only, in the order
// the system gives them; a failure is the lookup's error text. Blocks.
using HostLookup = std::function<Result<std::vector<boost::asio::ip::address_v4>>(const std::string& host)>;
Result<std::vector<boost::asio::ip::address_v4>> lookup_ipv4(const std::string& host);

// "a.b.c.d:port" of an IPv4 endpoint.
std::string format_endpoint(const udp::endpoint& endpoint);

}  // namespace tarnwick::udp
