/*
 * Runs the HTTP file service on Asio coroutines. start_http_server spawns a task that binds,
 * publishes the port once and hands the acceptor to serve_listener, which spawns serve_connection
 * on a fresh strand per socket. Each connection reads a request under deadlines, gets a response
 * from handle_request and streams it, until an error or a reply without keep-alive. A shared
 * Connections table counts open connections and registers the ones waiting for a request, so the
 * oldest waiting one can be closed to make room.
 */
#include "http/server.hpp"

#include <atomic>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include "http/file_service.hpp"
#include "lib/console.hpp"
#include "lib/limits.hpp"
#include "lib/runtime.hpp"

namespace tarnwick::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::redirect_error;
using asio::use_awaitable;

namespace {

// Also the size of each keep-alive read_some. Past either limit the parser fails with a Beast HTTP
// error, and the client gets the 400 reply.
constexpr std::size_t REQUEST_HEADER_LIMIT = 16 * 1024;
constexpr std::size_t REQUEST_BODY_LIMIT = 64 * 1024;
// After a failed accept the loop pauses this long; after one that made room
// by ending a waiting connection, only as long as that takes.
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{100};
constexpr std::chrono::milliseconds ACCEPT_ROOM_PAUSE{2};

constexpr int NO_PORT = -1;
// -1 marks "unset", since every port fits in an int. The release store pairs with the acquire load
// in http_port.
std::atomic<int> port_cell{NO_PORT};

void publish_http_port(std::uint16_t port) {
  int expected = NO_PORT;
  // The compare-exchange from NO_PORT lets only the first publish succeed; any later one throws.
  if (!port_cell.compare_exchange_strong(expected, port, std::memory_order_release)) {
    throw std::logic_error("http_port is set only once");
  }
}

constexpr std::string_view BAD_REQUEST_REPLY =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\n"
    "Connection: close\r\n\r\n";

bool is_malformed_request(const beast::error_code& ec) {
  // All Beast parse errors share one category, which bad_method's code stands in for.
  // end_of_stream and partial_message mean the peer closed, so no 400 is sent for them.
  return ec.category() == beast_http::make_error_code(beast_http::error::bad_method).category() &&
         ec != beast_http::error::end_of_stream && ec != beast_http::error::partial_message;
}

asio::awaitable<void> http_server_task(asio::io_context& io, tcp::endpoint local) {
  Result<tcp::acceptor> listener = bind_listener(io, local);
  if (!listener) {
    write_console_line(std::cerr, "Error binding to port: " + listener.error());
    co_return;
  }
  beast::error_code ec;
  tcp::endpoint bound = listener->local_endpoint(ec);
  // Taken from the bound endpoint, so a requested port of 0 publishes the port the system chose.
  publish_http_port(bound.port());
  write_console_line(std::cout,
                     "HTTP Server listening on " + bound.address().to_string() + ":" + std::to_string(bound.port()));
  co_await serve_listener(std::move(*listener), served_files());
}

}  // namespace

std::optional<std::uint16_t> http_port() {
  int port = port_cell.load(std::memory_order_acquire);
  if (port == NO_PORT) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

void start_http_server(tcp::endpoint local) {
  runtime::Runtime& main = runtime::main_runtime();
  asio::co_spawn(main.executor(), http_server_task(main.context(), local), asio::detached);
}

Result<tcp::acceptor> bind_listener(asio::io_context& io, const tcp::endpoint& local) {
  tcp::acceptor acceptor(io);
  beast::error_code ec;
  acceptor.open(local.protocol(), ec);
  if (!ec) acceptor.bind(local, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // Each step runs only if the one before succeeded, and the first error's system text becomes the
  // failure.
  if (ec) return fail(ec.message());
  return acceptor;
}

namespace {

// Accepting failed for want of descriptors (the process's or the system's)
// or of kernel memory: making room helps.
bool out_of_descriptors(const beast::error_code& ec) {
  // Any other accept error gets the long pause and ends no connection.
  return ec == asio::error::no_descriptors || ec == std::errc::too_many_files_open_in_system ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

// Registers a connection as waiting for a request for as long as it lives,
// and counts it while it is open.
class WaitingMark {
 public:
  WaitingMark(std::shared_ptr<Connections> table, const std::shared_ptr<beast::tcp_stream>& stream)
      : table_(std::move(table)) {
    if (!table_) return;
    // A weak handle, so the registered callback keeps no connection alive. If the stream is
    // already gone, nothing happens.
    std::weak_ptr<beast::tcp_stream> weak = stream;
    auto executor = stream->get_executor();
    id_ = table_->waiting([weak, executor] {
      // On the connection's own strand: its pending read ends, and with it the connection.
      asio::post(executor, [weak] {
        if (auto stream = weak.lock()) stream->close();
      });
    });
  }
  WaitingMark(const WaitingMark&) = delete;
  WaitingMark& operator=(const WaitingMark&) = delete;
  ~WaitingMark() {
    if (table_) table_->done_waiting(id_);
  }

 private:
  std::shared_ptr<Connections> table_;
  Connections::Id id_ = 0;
};

// Counts the connection as open while the mark lives; the table's full() and open() read this
// count.
class OpenMark {
 public:
  explicit OpenMark(std::shared_ptr<Connections> table) : table_(std::move(table)) {
    if (table_) table_->opened();
  }
  OpenMark(const OpenMark&) = delete;
  OpenMark& operator=(const OpenMark&) = delete;
  ~OpenMark() {
    if (table_) table_->closed();
  }

 private:
  std::shared_ptr<Connections> table_;
};

}  // namespace

asio::awaitable<void> serve_listener(tcp::acceptor acceptor, const ServedFiles& files,
                                     std::shared_ptr<Connections> table, std::chrono::seconds header_timeout) {
  if (!table) table = std::make_shared<Connections>(connection_limit(limits::descriptor_limit()));
  for (;;) {
    // Each socket gets a strand of its own, and its connection coroutine is spawned on that
    // strand.
    tcp::socket socket(asio::make_strand(acceptor.get_executor()));
    beast::error_code ec;
    co_await acceptor.async_accept(socket, redirect_error(use_awaitable, ec));
    // Aborted means the acceptor was closed or cancelled, and the loop ends.
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      // The client stays in the listen queue; once a slow connection has
      // made room, the next accept takes it.
      const bool made_room = out_of_descriptors(ec) && table->end_oldest_waiting();
      asio::steady_timer pause(acceptor.get_executor(), made_room ? ACCEPT_ROOM_PAUSE : ACCEPT_RETRY_PAUSE);
      co_await pause.async_wait(redirect_error(use_awaitable, ec));
      continue;
    }
    // Only connections inside a WaitingMark can be chosen, so a reply being written is never cut
    // off here.
    if (table->full()) table->end_oldest_waiting();
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve_connection(std::move(socket), files, table, header_timeout), asio::detached);
  }
}

asio::awaitable<void> serve_connection(tcp::socket socket, const ServedFiles& files, std::shared_ptr<Connections> table,
                                       std::chrono::seconds header_timeout) {
  // Created first, so the count spans the whole coroutine, through the final shutdown.
  OpenMark open(table);
  beast::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
  // Lives across requests, so bytes of a pipelined next request that arrive with this one are kept
  // for it.
  beast::flat_buffer buffer;
  for (bool first = true;; first = false) {
    // A new parser for each request, because a parser reads one message.
    beast_http::request_parser<beast_http::string_body> parser;
    parser.header_limit(REQUEST_HEADER_LIMIT);
    parser.body_limit(REQUEST_BODY_LIMIT);
    {
      // The mark covers only reading and is released before handling and writing.
      WaitingMark waiting(table, stream);
      // Later requests with nothing buffered first wait, under the idle deadline, for a first
      // byte. Pipelined bytes skip this wait and go straight to the header deadline.
      if (!first && buffer.size() == 0) {
        // Kept alive: the next request may take a while to begin.
        stream->expires_after(CONNECTION_IDLE_TIMEOUT);
        std::size_t n =
            co_await stream->async_read_some(buffer.prepare(REQUEST_HEADER_LIMIT), redirect_error(use_awaitable, ec));
        buffer.commit(n);
      }
      if (!ec) {
        // Its header has a short deadline of its own, so that a client
        // trickling bytes cannot hold the connection for long.
        stream->expires_after(header_timeout);
        co_await beast_http::async_read_header(*stream, buffer, parser, redirect_error(use_awaitable, ec));
      }
      // Header complete but body pending: the rest of the body gets the idle deadline.
      if (!ec && !parser.is_done()) {
        stream->expires_after(CONNECTION_IDLE_TIMEOUT);
        co_await beast_http::async_read(*stream, buffer, parser, redirect_error(use_awaitable, ec));
      }
    }
    // A timeout, a closed peer or a parse error all end the connection, but only a parse error
    // gets the 400 reply.
    if (ec) {
      if (is_malformed_request(ec)) {
        stream->expires_after(WRITE_STALL_TIMEOUT);
        co_await asio::async_write(*stream, asio::buffer(BAD_REQUEST_REPLY.data(), BAD_REQUEST_REPLY.size()),
                                   redirect_error(use_awaitable, ec));
      }
      break;
    }
    Request request = parser.release();

    Response response;
    try {
      // A throwing handler is logged and answered with server_error, and the connection carries
      // on.
      response = handle_request(request, files);
    } catch (const std::exception& error) {
      write_console_line(std::cerr, std::string("Error serving file: ") + error.what());
      response = server_error(request);
    }

    beast_http::serializer<false, SharedBytesBody> serializer(response);
    while (!serializer.is_done()) {
      // The deadline is reset before every write_some, so only a stall trips it, not a long
      // download.
      stream->expires_after(WRITE_STALL_TIMEOUT);
      co_await beast_http::async_write_some(*stream, serializer, redirect_error(use_awaitable, ec));
      // A failed write returns at once, without the send shutdown.
      if (ec) co_return;
    }
    if (!response.keep_alive()) break;
  }
  // Shutting down the send side lets the peer read EOF after the last reply. A failure here is
  // ignored.
  stream->socket().shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace tarnwick::http
