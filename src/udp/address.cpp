/*
 * Parses and prints IPv4 socket addresses and resolves host names. parse_socket_address and
 * split_host_port share read_decimal's digits-only rule, so both accept the same port texts.
 * lookup_ipv4 wraps getaddrinfo and keeps only IPv4 answers.
 */
#include "udp/address.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

namespace tarnwick::udp {

namespace {

// A decimal number of 1..max_digits digits, no sign, no leading zero.
std::optional<std::uint32_t> read_decimal(std::string_view text, std::size_t max_digits) {
  // At most five digits keeps the value below 100000, so the uint32 cannot overflow.
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  // A lone "0" passes but "08" does not.
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<udp::endpoint> parse_socket_address(std::string_view text) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = text.substr(0, colon);
  auto port = read_decimal(text.substr(colon + 1), 5);
  if (!port || *port > 65535) return std::nullopt;

  std::uint32_t address = 0;
  for (int group = 0; group < 4; ++group) {
    std::size_t dot = host.find('.');
    // Groups 0 to 2 must end at a dot and group 3 must contain none. "10.0.0:80" fails at group 2
    // and "10.0.0.7.1:80" at group 3.
    if ((group < 3) == (dot == std::string_view::npos)) return std::nullopt;
    auto octet = read_decimal(host.substr(0, dot), 3);
    if (!octet || *octet > 255) return std::nullopt;
    address = (address << 8) | *octet;
    host = group < 3 ? host.substr(dot + 1) : std::string_view();
  }
  return udp::endpoint(boost::asio::ip::address_v4(address), static_cast<unsigned short>(*port));
}

std::optional<HostAndPort> split_host_port(std::string_view text) {
  std::size_t colon = text.rfind(':');
  // A colon at index 0 means an empty host name.
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  auto port = read_decimal(text.substr(colon + 1), 5);
  if (!port || *port > 65535) return std::nullopt;
  return HostAndPort{std::string(text.substr(0, colon)), static_cast<unsigned short>(*port)};
}

Result<std::vector<boost::asio::ip::address_v4>> lookup_ipv4(const std::string& host) {
  struct addrinfo hints {};
  hints.ai_family = AF_INET;
  // SOCK_DGRAM keeps getaddrinfo from returning one entry per socket type for the same address.
  hints.ai_socktype = SOCK_DGRAM;
  struct addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (error != 0) return fail(::gai_strerror(error));
  std::vector<boost::asio::ip::address_v4> addresses;
  for (const struct addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
    const auto* in = reinterpret_cast<const struct sockaddr_in*>(entry->ai_addr);
    // ntohl turns the network-order address into the host-order integer that address_v4 takes. A
    // successful lookup can still give an empty vector.
    addresses.emplace_back(ntohl(in->sin_addr.s_addr));
  }
  ::freeaddrinfo(found);
  return addresses;
}

std::string format_endpoint(const udp::endpoint& endpoint) {
  return endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

}  // namespace tarnwick::udp
