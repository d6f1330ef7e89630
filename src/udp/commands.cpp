/*
 * Runs send_udp and broadcast_udp as coroutines on a UdpSocket. send_udp tries a literal address
 * first and falls back to a name lookup on the blocking pool. broadcast_udp lists the networks,
 * turns them into targets and sends to each in turn. The two short overloads supply the process
 * socket, the system network lister and std::cout to the versions that take them.
 */
#include "udp/commands.hpp"

#include <iostream>

#include "lib/console.hpp"
#include "lib/runtime.hpp"
#include "udp/address.hpp"
#include "udp/broadcast.hpp"

namespace tarnwick::udp {

namespace asio = boost::asio;
using nlohmann::json;

asio::awaitable<Result<json>> send_udp(UdpSocket* socket, std::string addr, std::vector<std::uint8_t> data,
                                       const HostLookup& lookup) {
  // Checked before the address, so a null socket reports "not bound" even when the address is also
  // bad.
  if (socket == nullptr) co_return fail(SOCKET_NOT_BOUND);
  std::optional<udp::endpoint> destination = parse_socket_address(addr);
  if (!destination) {
    // A host name: looked up on the blocking pool, the first IPv4 result used.
    std::optional<HostAndPort> named = split_host_port(addr);
    if (!named) co_return fail(ERROR_SENDING);
    // host is copied into the job but lookup is held by reference, so lookup must outlive the
    // co_await below.
    auto job = [&lookup, host = named->host]() -> std::optional<asio::ip::address_v4> {
      auto found = lookup(host);
      if (!found || found->empty()) return std::nullopt;
      return found->front();
    };
    // The lookup blocks, so it runs on the blocking pool instead of in the coroutine.
    std::optional<asio::ip::address_v4> first = co_await runtime::run_blocking(std::move(job));
    if (!first) co_return fail(ERROR_SENDING);
    destination = udp::endpoint(*first, named->port);
  }
  boost::system::error_code ec = co_await socket->send_to(data, *destination);
  // Every failure gives the same text; the error code itself is not passed on.
  if (ec) co_return fail(ERROR_SENDING);
  co_return json(nullptr);
}

asio::awaitable<void> send_to_each(UdpSocket& socket, const std::vector<udp::endpoint>& targets,
                                   std::span<const std::uint8_t> data, std::ostream& console) {
  for (const udp::endpoint& target : targets) {
    // The line is written before each send, so it appears even when that send fails.
    write_console_line(console, broadcast_line(target, data));
    (void)co_await socket.send_to(data, target);
  }
}

asio::awaitable<Result<json>> broadcast_udp(UdpSocket* socket, const net::NetworkLister& lister,
                                            std::vector<std::uint8_t> data, std::ostream& console) {
  if (socket == nullptr) co_return fail(SOCKET_NOT_BOUND);
  Result<std::vector<net::LocalNetwork>> networks = lister();
  // A listing failure is returned as it is, before any send.
  if (!networks) co_return networks.failure();
  std::vector<udp::endpoint> targets = broadcast_targets(*networks);
  co_await send_to_each(*socket, targets, data, console);
  co_return json(nullptr);
}

asio::awaitable<Result<json>> send_udp(std::string addr, std::vector<std::uint8_t> data) {
  co_return co_await send_udp(udp_socket(), std::move(addr), std::move(data));
}

asio::awaitable<Result<json>> broadcast_udp(std::vector<std::uint8_t> data) {
  // Named: GCC 12 may destroy a class temporary of a co_await expression twice.
  net::NetworkLister lister = net::system_network_lister();
  co_return co_await broadcast_udp(udp_socket(), lister, std::move(data), std::cout);
}

}  // namespace tarnwick::udp
