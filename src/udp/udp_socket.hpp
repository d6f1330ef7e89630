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
#include <optional>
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
// waits in the kernel instead of being dropped while events are emitted: room
// for RECEIVE_BURST datagrams of up to about 1,400 bytes. Linux books each
// such datagram at KERNEL_DATAGRAM_COST bytes (data and bookkeeping; Linux 6)
// against twice the size a socket asks for. Without the privilege to pass
// net.core.rmem_max the socket gets that limit instead, and says so.
inline constexpr int RECEIVE_BURST = 10000;
inline constexpr int KERNEL_DATAGRAM_COST = 2304;
inline constexpr int UDP_KERNEL_RECEIVE_BUFFER = 16 * 1024 * 1024;
static_assert(2LL * UDP_KERNEL_RECEIVE_BUFFER >= 1LL * RECEIVE_BURST * KERNEL_DATAGRAM_COST);

// What a socket asked the kernel for and what it got, both as sizes asked
// for (the kernel reports twice what it granted; `got` is half of that).
struct ReceiveBuffer {
  int asked = 0;
  int got = 0;
};

// Asks for `wanted` bytes: SO_RCVBUFFORCE, which passes net.core.rmem_max
// when the process may (CAP_NET_ADMIN), else SO_RCVBUF, which the kernel cuts
// to that limit. Failures are ignored; answers what the socket then has.
ReceiveBuffer size_receive_buffer(int fd, int wanted);

// The line for standard error when the socket got less than it asked for:
// "udp receive buffer is <got> bytes, not <asked> (net.core.rmem_max): a
// burst of more than about <n> datagrams may be lost"; nothing otherwise.
std::optional<std::string> receive_buffer_shortfall(const ReceiveBuffer& buffer);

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
  // sending to broadcast addresses and sizes the kernel receive buffer
  // (size_receive_buffer), both failures ignored. Fails with the system
  // error's text.
  static Result<std::unique_ptr<UdpSocket>> bind(asio::io_context& io, const udp::endpoint& local);

  std::uint16_t port() const;
  // The kernel receive buffer as bind sized it.
  ReceiveBuffer receive_buffer() const { return receive_buffer_; }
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
  ReceiveBuffer receive_buffer_;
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
// output (and receive_buffer_shortfall's line, if any, to standard error),
// publishes the socket and starts udp_receive_loop. A failed bind
// writes "error binding udp socket: <error>" to standard error and leaves the
// cell empty for the whole run.
void start_udp(std::shared_ptr<shell::EventSink> app, udp::endpoint local = udp::endpoint(udp::v4(), 0));

}  // namespace tarnwick::udp
