// The program's one UDP socket and its receive loop.
//
// Threads: start_udp only spawns; binding and the receive loop run on the
// main runtime, the receive loop on the socket's strand. Sends come from
// command coroutines on the command runtime: each send is started on the
// same strand (so no two operations are ever started on the socket at once)
// and then runs alongside the pending receive; nothing waits for another
// send.
//
// Shared state: `udp_socket`, a cell set once by start_udp before the receive
// loop starts and read without a lock afterwards. The socket is never closed.
#pragma once

#include <utility>  // before Asio's awaitable.hpp, which needs std::exchange

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/strand.hpp>
#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "shell/shell.hpp"

namespace tarnwick::udp {

namespace asio = boost::asio;
using boost::asio::ip::udp;

// The receive buffer: every IPv4 datagram (at most 65,507 bytes) fits whole.
inline constexpr std::size_t UDP_BUFFER_SIZE = 65535;
// The kernel receive buffer the socket asks for, so that a burst of replies
// waits in the kernel instead of being dropped while events are emitted.
// Without the privilege to exceed the system limit the socket gets that limit.
inline constexpr int UDP_KERNEL_RECEIVE_BUFFER = 8 * 1024 * 1024;
// After a wake-up the receive loop takes up to this many further queued
// datagrams before it waits again.
inline constexpr int RECEIVE_BATCH = 64;

// Payload of the event "udp": {"addr":"a.b.c.d:port","data":[...]}.
struct UdpMessage {
  std::string addr;
  std::vector<std::uint8_t> data;
};

nlohmann::json to_json(const UdpMessage& message);
// The same payload built straight from received bytes (one copy).
nlohmann::json udp_payload(const std::string& addr, std::span<const std::uint8_t> data);

class UdpSocket {
 public:
  // Opens an IPv4 socket on `io` and binds it to `local`; then switches on
  // sending to broadcast addresses and raises the kernel receive buffer, both
  // failures ignored. Fails with the system error's text.
  static Result<std::unique_ptr<UdpSocket>> bind(asio::io_context& io, const udp::endpoint& local);

  std::uint16_t port() const;
  asio::strand<asio::io_context::executor_type> strand() const { return strand_; }

  // Sends one datagram to `to` and answers the send's error (none: success).
  // `data` must stay alive until the send has finished.
  asio::awaitable<boost::system::error_code> send_to(std::span<const std::uint8_t> data, udp::endpoint to);

  // Emits "udp" for every datagram that reaches the socket, one event each,
  // until the process ends. Must run on strand(). Receive and emit failures
  // are dropped and the next receive starts at once.
  asio::awaitable<void> receive_loop(std::shared_ptr<shell::EventSink> app);

 private:
  explicit UdpSocket(asio::io_context& io);
  static void deliver(shell::EventSink& app, std::span<const std::uint8_t> datagram, const udp::endpoint& sender);

  asio::strand<asio::io_context::executor_type> strand_;
  udp::socket socket_;
};

// The process-wide cell: null until start_udp has bound the socket.
UdpSocket* udp_socket();
// Sets the cell; setting it twice is a bug (std::logic_error).
UdpSocket& publish_udp_socket(std::unique_ptr<UdpSocket> socket);

// The receive loop of the socket in the cell, run on its strand.
asio::awaitable<void> udp_receive_loop(std::shared_ptr<shell::EventSink> app);

// Spawns the start-up task on the main runtime and returns at once. The task
// binds `local` (every IPv4 interface, a port the system chooses, unless a
// test says otherwise), writes "udp socket bound to port <port>" to standard
// output, publishes the socket and starts udp_receive_loop. A failed bind
// writes "error binding udp socket: <error>" to standard error and leaves the
// cell empty for the whole run.
void start_udp(std::shared_ptr<shell::EventSink> app, udp::endpoint local = udp::endpoint(udp::v4(), 0));

}  // namespace tarnwick::udp
