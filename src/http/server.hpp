// The HTTP file service: one TCP listener on the main runtime and one
// coroutine per connection (HTTP/1.0 and 1.1, keep-alive, pipelined requests
// answered in order).
//
// Threads: start_http_server only spawns; binding, the accept loop and every
// connection run on the main runtime's workers, each connection on a strand
// of its own. The connection reads a request, asks handle_request
// (file_service.hpp) for the response and writes it; the body is a view into
// the served file's shared bytes, written in batches of WRITE_BATCH_SIZE.
//
// Shared state: `http_port`, written once before the first accept and read
// without a lock afterwards; `served_files` (served_files.hpp).
#pragma once

#include <utility>  // before Asio's awaitable.hpp, which needs std::exchange

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/connections.hpp"
#include "http/served_files.hpp"
#include "lib/result.hpp"

namespace tarnwick::http {

using boost::asio::ip::tcp;

// A request's header must be complete this long after the connection was
// accepted (first request) or after the request's first byte (later ones on
// a kept-alive connection); otherwise the connection is closed.
inline constexpr std::chrono::seconds REQUEST_HEADER_TIMEOUT{10};
// A kept-alive connection waiting longer than this for its next request, or
// for the rest of a request's body, is closed; so is one whose peer takes no
// byte of the reply for this long.
inline constexpr std::chrono::seconds CONNECTION_IDLE_TIMEOUT{60};
inline constexpr std::chrono::seconds WRITE_STALL_TIMEOUT{60};

// The service's port: empty until the listener is bound, then never changed.
std::optional<std::uint16_t> http_port();

// Spawns the service on the main runtime and returns at once. The task binds
// `local` (every IPv4 interface, a port the system chooses, unless a test
// says otherwise), publishes the port, writes "HTTP Server listening on
// <address>:<port>" to standard output and serves until the process ends. A
// failed bind writes "Error binding to port: <error>" to standard error and
// leaves the service absent for the whole run.
void start_http_server(tcp::endpoint local = tcp::endpoint(tcp::v4(), 0));

// The pieces, for tests that run a server of their own.
Result<tcp::acceptor> bind_listener(boost::asio::io_context& io, const tcp::endpoint& local);
// Accepts and serves connections, as many at once as `table` allows (by
// default as many as the descriptor limit leaves room for, see
// connections.hpp): at the limit, or when accepting fails for want of
// descriptors, the connection that has waited longest for its request is
// ended so that the new client is served. `header_timeout` is there for
// tests that hold trickling clients for longer than the service allows.
boost::asio::awaitable<void> serve_listener(tcp::acceptor acceptor, const ServedFiles& files,
                                            std::shared_ptr<Connections> table = nullptr,
                                            std::chrono::seconds header_timeout = REQUEST_HEADER_TIMEOUT);
// One connection; `table` (may be null) learns when it waits for a request.
boost::asio::awaitable<void> serve_connection(tcp::socket socket, const ServedFiles& files,
                                              std::shared_ptr<Connections> table = nullptr,
                                              std::chrono::seconds header_timeout = REQUEST_HEADER_TIMEOUT);

}  // namespace tarnwick::http
