#include "http/server.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "http/file_service.hpp"
#include "lib/runtime.hpp"

namespace tarnwick::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using beast_http::field;
using beast_http::verb;

// A server of the test's own on 127.0.0.1, on a small run time.
class LoopbackServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(3 * WRITE_BATCH_SIZE + 77);
    for (std::size_t i = 0; i < bytes->size(); ++i) (*bytes)[i] = static_cast<std::uint8_t>(i ^ (i >> 9));
    big_ = bytes;
    files_.insert("big.bin", big_);
    files_.insert("small.bin", std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'a', 'b', 'c'}));
    Result<tcp::acceptor> listener =
        bind_listener(runtime_.context(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    ASSERT_TRUE(listener) << listener.error();
    port_ = listener->local_endpoint().port();
    asio::co_spawn(runtime_.executor(), serve_listener(std::move(*listener), files_), asio::detached);
  }

  tcp::socket connect() {
    tcp::socket socket(client_io_);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port_));
    return socket;
  }

  // Everything the server sends until it ends the connection; `ec` tells how
  // it ended.
  static std::string read_until_closed(tcp::socket& socket, beast::error_code& ec) {
    std::string all;
    char block[4096];
    for (;;) {
      std::size_t n = socket.read_some(asio::buffer(block), ec);
      all.append(block, n);
      if (ec) return all;
    }
  }

  static beast_http::request<beast_http::empty_body> get(const std::string& target, verb method = verb::get) {
    beast_http::request<beast_http::empty_body> req{method, target, 11};
    req.set(field::host, "127.0.0.1");
    return req;
  }

  runtime::Runtime runtime_{2};
  asio::io_context client_io_;
  ServedFiles files_;
  FileBytes big_;
  std::uint16_t port_ = 0;
};

TEST_F(LoopbackServer, KeepAliveServesSeveralRequestsOnOneConnection) {
  tcp::socket socket = connect();
  beast::flat_buffer buffer;
  for (const char* range : {"0-1024", "1024-2048", "bytes=0-1023"}) {
    auto req = get("/big.bin");
    req.set(field::range, range);
    beast_http::write(socket, req);
    beast_http::response<beast_http::string_body> res;
    beast_http::read(socket, buffer, res);
    EXPECT_EQ(res.result_int(), 206) << range;
    EXPECT_TRUE(res.keep_alive());
  }
  auto req = get("/big.bin");
  beast_http::write(socket, req);
  beast_http::response_parser<beast_http::string_body> parser;
  parser.body_limit(big_->size() + 1);
  beast_http::read(socket, buffer, parser);
  const std::string& body = parser.get().body();
  ASSERT_EQ(body.size(), big_->size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), big_->begin(),
                         [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; }));
}

TEST_F(LoopbackServer, PipelinedRequestsAreAnsweredInOrderAndHeadHasNoBody) {
  tcp::socket socket = connect();
  std::string pipelined =
      "HEAD /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"
      "GET /small.bin HTTP/1.1\r\nHost: x\r\nRange: 1-\r\n\r\n"
      "GET /missing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  asio::write(socket, asio::buffer(pipelined));
  beast::error_code ec;
  std::string all = read_until_closed(socket, ec);
  EXPECT_EQ(ec, asio::error::eof);
  std::string expected_head =
      "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Length: " + std::to_string(big_->size()) +
      "\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
  std::string expected_small =
      "HTTP/1.1 206 Partial Content\r\nAccept-Ranges: bytes\r\nContent-Length: 2\r\nContent-Range: bytes 1-3/3\r\n"
      "Access-Control-Allow-Origin: *\r\n\r\nbc";
  std::string expected_missing =
      "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(all, expected_head + expected_small + expected_missing);
}

TEST_F(LoopbackServer, MalformedRequestGets400AndTheConnectionCloses) {
  tcp::socket socket = connect();
  asio::write(socket, asio::buffer(std::string("NOT HTTP AT ALL\r\n\r\n")));
  beast::error_code ec;
  std::string all = read_until_closed(socket, ec);
  EXPECT_TRUE(all.starts_with("HTTP/1.1 400 Bad Request\r\n")) << all;
  EXPECT_NE(all.find("Access-Control-Allow-Origin: *"), std::string::npos);
}

TEST_F(LoopbackServer, Http10WithoutKeepAliveIsClosedAfterTheReply) {
  tcp::socket socket = connect();
  asio::write(socket, asio::buffer(std::string("GET /small.bin HTTP/1.0\r\n\r\n")));
  beast::error_code ec;
  std::string all = read_until_closed(socket, ec);
  EXPECT_EQ(ec, asio::error::eof);
  EXPECT_TRUE(all.starts_with("HTTP/1.0 200 OK\r\n")) << all;
  EXPECT_TRUE(all.ends_with("\r\n\r\nabc")) << all;
}

// A client that stops reading does not hold up another one.
TEST_F(LoopbackServer, StalledClientDoesNotBlockOthers) {
  tcp::socket stalled = connect();
  stalled.set_option(asio::socket_base::receive_buffer_size(4096));
  beast_http::write(stalled, get("/big.bin"));
  for (int i = 0; i < 3; ++i) {
    tcp::socket socket = connect();
    beast_http::write(socket, get("/big.bin"));
    beast::flat_buffer buffer;
    beast_http::response_parser<beast_http::string_body> parser;
    parser.body_limit(big_->size() + 1);
    beast_http::read(socket, buffer, parser);
    EXPECT_EQ(parser.get().body().size(), big_->size());
  }
}

// At its connection limit the service ends the connection that has waited
// longest for its request, so that a new client is served; a download under
// way is never ended this way.
TEST(HttpServerLimit, ANewClientIsServedWhileSlowOnesHoldEveryConnection) {
  runtime::Runtime runtime{2};
  ServedFiles files;
  files.insert("small.bin", std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'a', 'b', 'c'}));
  // More than the sockets' buffers hold, so that its reply is still being
  // written while the client does not read.
  auto big = std::make_shared<std::vector<std::uint8_t>>(64 << 20);
  files.insert("big.bin", big);
  Result<tcp::acceptor> listener = bind_listener(runtime.context(), tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  ASSERT_TRUE(listener) << listener.error();
  const tcp::endpoint server(asio::ip::address_v4::loopback(), listener->local_endpoint().port());
  auto table = std::make_shared<Connections>(4);
  // The trickling clients must outlive the test, however slow the machine:
  // the header deadline would otherwise end them on its own.
  asio::co_spawn(runtime.executor(), serve_listener(std::move(*listener), files, table, std::chrono::hours(1)),
                 asio::detached);
  // The server takes connections in on its own threads: wait for it to have
  // seen what the client did.
  auto settled = [&](std::size_t open, std::size_t waiting) {
    for (int i = 0; i < 2000 && (table->open() != open || table->waiting_count() != waiting); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return table->open() == open && table->waiting_count() == waiting;
  };

  asio::io_context io;
  auto connect = [&] {
    tcp::socket socket(io);
    socket.connect(server);
    return socket;
  };
  // A download that the client does not read for now, then three clients trickling
  // their requests: the limit of four is reached.
  tcp::socket download = connect();
  asio::write(download, asio::buffer(std::string("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n")));
  char first_bytes[16];
  asio::read(download, asio::buffer(first_bytes));
  std::vector<tcp::socket> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(connect());
    asio::write(slow.back(), asio::buffer(std::string("GET /small.bin HTTP/1.1\r\nHo")));
  }
  ASSERT_TRUE(settled(4, 3));
  // Each new client gets in, ending the oldest trickling one.
  for (int round = 0; round < 3; ++round) {
    tcp::socket fresh = connect();
    asio::write(fresh, asio::buffer(std::string("GET /small.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")));
    beast::error_code ec;
    std::string answer;
    char block[512];
    for (;;) {
      std::size_t n = fresh.read_some(asio::buffer(block), ec);
      answer.append(block, n);
      if (ec) break;
    }
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << round << ": " << answer;
    EXPECT_TRUE(answer.ends_with("abc")) << round;
    // The slow client that had waited longest was ended.
    std::size_t n = slow[static_cast<std::size_t>(round)].read_some(asio::buffer(block), ec);
    EXPECT_EQ(n, 0u) << round;
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << round << ": " << ec.message();
    // The ended one is gone, the fresh one too (it asked to close); a new
    // slow one takes the place.
    ASSERT_TRUE(settled(3, 2)) << round;
    slow.push_back(connect());
    asio::write(slow.back(), asio::buffer(std::string("GET /small.bin HTTP/1.1\r\nHo")));
    ASSERT_TRUE(settled(4, 3)) << round;
  }
  // The download still runs to its end.
  std::size_t got = sizeof first_bytes;
  beast::error_code ec;
  std::vector<char> block(1 << 16);
  while (got < big->size()) {
    std::size_t n = download.read_some(asio::buffer(block), ec);
    if (ec) break;
    got += n;
  }
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_GE(got, big->size());
}

TEST(HttpServer, BindFailureIsTheSystemText) {
  asio::io_context io;
  Result<tcp::acceptor> first = bind_listener(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  ASSERT_TRUE(first);
  Result<tcp::acceptor> second = bind_listener(io, first->local_endpoint());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Address already in use");
}

TEST(HttpServer, PortIsEmptyUntilTheServiceBinds) { EXPECT_EQ(http_port(), std::nullopt); }

}  // namespace
}  // namespace tarnwick::http
