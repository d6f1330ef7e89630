/*
 * Binds the program's one UDP socket, publishes it in a process-wide atomic cell and runs the
 * receive loop that turns each datagram into a "udp" event. start_udp spawns start_udp_task on the
 * main runtime. The task binds, reports the port and any receive buffer shortfall, publishes the
 * socket, and only then spawns udp_receive_loop, which reads the socket back from the cell.
 * send_to starts each send on the socket's strand, the same strand the receive loop runs on.
 */
#include "udp/udp_socket.hpp"

#include <sys/socket.h>

#include <atomic>
#include <iostream>
#include <stdexcept>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "lib/console.hpp"
#include "lib/runtime.hpp"
#include "udp/address.hpp"

namespace tarnwick::udp {

using asio::redirect_error;
using asio::use_awaitable;
using boost::system::error_code;

namespace {

// The acquire load in udp_socket pairs with the release exchange in publish_udp_socket, so a
// reader on any thread sees a fully built socket or null.
std::atomic<UdpSocket*> socket_cell{nullptr};

// A failed bind returns without publishing, so the cell stays null.
asio::awaitable<void> start_udp_task(asio::io_context& io, std::shared_ptr<shell::EventSink> app, udp::endpoint local) {
  Result<std::unique_ptr<UdpSocket>> bound = UdpSocket::bind(io, local);
  if (!bound) {
    write_console_line(std::cerr, "error binding udp socket: " + bound.error());
    co_return;
  }
  write_console_line(std::cout, "udp socket bound to port " + std::to_string((*bound)->port()));
  if (auto shortfall = receive_buffer_shortfall((*bound)->receive_buffer())) {
    write_console_line(std::cerr, std::move(*shortfall));
  }
  UdpSocket& socket = publish_udp_socket(std::move(*bound));
  asio::co_spawn(socket.strand(), udp_receive_loop(std::move(app)), asio::detached);
}

}  // namespace

// SO_RCVBUFFORCE is tried first; if it fails, SO_RCVBUF is used instead. The kernel reports twice
// what it granted, so asking 16777216 and getting it all reads back as 33554432 and is halved to
// 16777216. If getsockopt fails, got is 0.
ReceiveBuffer size_receive_buffer(int fd, int wanted) {
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0) {
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted);
  }
  int booked = 0;
  socklen_t length = sizeof booked;
  if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &booked, &length) != 0) booked = 0;
  return {.asked = wanted, .got = booked / 2};
}

std::optional<std::string> receive_buffer_shortfall(const ReceiveBuffer& buffer) {
  if (buffer.got >= buffer.asked) return std::nullopt;
  // The kernel books 2 × got bytes, each datagram costing KERNEL_DATAGRAM_COST. For example, got
  // 4194304 gives 8388608 / 2304 = 3640 by integer division. long long keeps 2 × got from
  // overflowing int.
  const long long datagrams = 2LL * buffer.got / KERNEL_DATAGRAM_COST;
  return "udp receive buffer is " + std::to_string(buffer.got) + " bytes, not " + std::to_string(buffer.asked) +
         " (net.core.rmem_max): a burst of more than about " + std::to_string(datagrams) + " datagrams may be lost";
}

// Fills the JSON array's own vector in place after one reserve, so the bytes are copied once and
// each becomes a JSON number.
nlohmann::json udp_payload(const std::string& addr, std::span<const std::uint8_t> data) {
  nlohmann::json bytes = nlohmann::json::array();
  auto& list = bytes.get_ref<nlohmann::json::array_t&>();
  list.reserve(data.size());
  for (std::uint8_t byte : data) list.emplace_back(byte);
  return nlohmann::json{{"addr", addr}, {"data", std::move(bytes)}};
}

nlohmann::json to_json(const UdpMessage& message) { return udp_payload(message.addr, message.data); }

// socket_ is built on strand_, so strand_ must be initialized first; it is declared first in the
// class.
UdpSocket::UdpSocket(asio::io_context& io) : strand_(asio::make_strand(io)), socket_(strand_) {}

// Only open and bind errors fail, with ec.message(). The broadcast and non-blocking options are
// set with their errors ignored. The constructor is private, so plain new is used.
Result<std::unique_ptr<UdpSocket>> UdpSocket::bind(asio::io_context& io, const udp::endpoint& local) {
  std::unique_ptr<UdpSocket> socket(new UdpSocket(io));
  error_code ec;
  socket->socket_.open(udp::v4(), ec);
  if (!ec) socket->socket_.bind(local, ec);
  if (ec) return fail(ec.message());
  error_code ignored;
  socket->socket_.set_option(asio::socket_base::broadcast(true), ignored);
  socket->socket_.non_blocking(true, ignored);  // the receive loop's batch never waits
  socket->receive_buffer_ = size_receive_buffer(socket->socket_.native_handle(), UDP_KERNEL_RECEIVE_BUFFER);
  return socket;
}

std::uint16_t UdpSocket::port() const {
  error_code ec;
  return socket_.local_endpoint(ec).port();
}

// Spawning onto strand_ starts async_send_to on the strand, so it never starts at the same moment
// as a receive there. The caller's bytes are only referenced, not copied.
asio::awaitable<error_code> UdpSocket::send_to(std::span<const std::uint8_t> data, udp::endpoint to) {
  // Started on the strand; named rather than a temporary of the co_await,
  // which GCC 12 can destroy twice.
  auto send = [this, data, to]() -> asio::awaitable<error_code> {
    error_code ec;
    co_await socket_.async_send_to(asio::buffer(data.data(), data.size()), to, redirect_error(use_awaitable, ec));
    co_return ec;
  };
  co_return co_await asio::co_spawn(strand_, std::move(send), use_awaitable);
}

// Catching everything keeps an exception from emit from ending the receive loop.
void UdpSocket::deliver(shell::EventSink& app, std::span<const std::uint8_t> datagram, const udp::endpoint& sender) {
  try {
    app.emit("udp", udp_payload(format_endpoint(sender), datagram));
  } catch (...) {
    // A failed emit loses this event only.
  }
}

// One buffer is reused for every datagram. That works because udp_payload copies the bytes before
// the next receive overwrites them.
asio::awaitable<void> UdpSocket::receive_loop(std::shared_ptr<shell::EventSink> app) {
  std::vector<std::uint8_t> buffer(UDP_BUFFER_SIZE);
  udp::endpoint sender;
  for (;;) {
    error_code ec;
    std::size_t n =
        co_await socket_.async_receive_from(asio::buffer(buffer), sender, redirect_error(use_awaitable, ec));
    // Other errors just start the next receive.
    if (ec == asio::error::operation_aborted) co_return;  // the socket went away (tests only)
    if (ec) continue;
    deliver(*app, std::span(buffer.data(), n), sender);
    // Whatever else a burst has queued is taken without waiting again, up to
    // a limit, so a burst costs one wake-up instead of one per datagram.
    for (int taken = 0; taken < RECEIVE_BATCH; ++taken) {
      // This call works without waiting only because bind made the socket non-blocking.
      // would_block or try_again means the queue is empty. After RECEIVE_BATCH tries the loop goes
      // back to the asynchronous wait, even if datagrams remain.
      n = socket_.receive_from(asio::buffer(buffer), sender, 0, ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) break;
      if (ec) continue;
      deliver(*app, std::span(buffer.data(), n), sender);
    }
  }
}

UdpSocket* udp_socket() { return socket_cell.load(std::memory_order_acquire); }

// Only the first exchange from null succeeds. On a second call the exception leaves the unique_ptr
// owning its socket, which is then destroyed. After success the cell holds a raw pointer, so
// ownership is released.
UdpSocket& publish_udp_socket(std::unique_ptr<UdpSocket> socket) {
  UdpSocket* expected = nullptr;
  if (!socket_cell.compare_exchange_strong(expected, socket.get(), std::memory_order_release)) {
    throw std::logic_error("udp_socket is set only once");
  }
  return *socket.release();  // lives until the process ends
}

// Expects the cell to be set already; start_udp_task publishes before spawning this.
asio::awaitable<void> udp_receive_loop(std::shared_ptr<shell::EventSink> app) {
  co_await udp_socket()->receive_loop(std::move(app));
}

// Returns at once; binding and its console lines happen later on the main runtime.
void start_udp(std::shared_ptr<shell::EventSink> app, udp::endpoint local) {
  runtime::Runtime& main = runtime::main_runtime();
  asio::co_spawn(main.executor(), start_udp_task(main.context(), std::move(app), local), asio::detached);
}

}  // namespace tarnwick::udp
