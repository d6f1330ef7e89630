#include "udp/commands.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "http/test_support.hpp"
#include "udp/address.hpp"
#include "udp/broadcast.hpp"

namespace tarnwick::udp {
namespace {

namespace asio = boost::asio;
// Port 0 lets the system pick a free port, so sockets from different tests never need the same
// port.
const udp::endpoint loopback_any(asio::ip::address_v4::loopback(), 0);

// Packs four octets with `a` highest, e.g. ip(127, 0, 0, 1) is 0x7F000000 | 1 = 0x7F000001.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

// A receiver on 127.0.0.1 that takes datagrams with a time limit.
class Receiver {
 public:
  Receiver() : socket_(io_, loopback_any) {}
  udp::endpoint endpoint() const { return socket_.local_endpoint(); }
  std::string text() const { return format_endpoint(endpoint()); }
  // Polls a non-blocking socket every 5 ms instead of blocking, so a datagram that never comes
  // ends the wait rather than hanging the test. The default 2000 gives 401 tries, and nullopt
  // means nothing arrived.
  std::optional<std::vector<std::uint8_t>> take(int wait_ms = 2000) {
    socket_.non_blocking(true);
    // 65536 bytes hold any datagram whole, so the returned vector has the datagram's full size.
    std::vector<std::uint8_t> buffer(65536);
    for (int waited = 0; waited <= wait_ms; waited += 5) {
      boost::system::error_code ec;
      std::size_t n = socket_.receive(asio::buffer(buffer), 0, ec);
      // A zero-length datagram gives n == 0 with no error, so it comes back as an empty vector,
      // not nullopt.
      if (!ec) return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

 private:
  // io_ must be declared before socket_, because members are built in declaration order and
  // socket_ is constructed on io_.
  asio::io_context io_;
  udp::socket socket_;
};

class UdpCommands : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test when binding fails and shows the bind error text.
  void SetUp() override {
    auto bound = UdpSocket::bind(runtime_.context(), loopback_any);
    ASSERT_TRUE(bound) << bound.error();
    socket_ = std::move(*bound);
  }
  Result<nlohmann::json> send(UdpSocket* socket, std::string addr, std::vector<std::uint8_t> data) {
    return testing::await_on(runtime_, send_udp(socket, std::move(addr), std::move(data)));
  }
  Result<nlohmann::json> broadcast(UdpSocket* socket, net::NetworkLister lister, std::vector<std::uint8_t> data) {
    return testing::await_on(runtime_, broadcast_udp(socket, lister, std::move(data), console_));
  }

  runtime::Runtime runtime_{2};
  std::unique_ptr<UdpSocket> socket_;
  std::ostringstream console_;
};

TEST_F(UdpCommands, SendUdpToALiteralAddress) {
  Receiver receiver;
  // On success the command answers JSON null, and the receiver gets exactly the bytes given.
  Result<nlohmann::json> sent = send(socket_.get(), receiver.text(), {65, 84});
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_TRUE(sent->is_null());
  EXPECT_EQ(receiver.take(), (std::vector<std::uint8_t>{65, 84}));

  // An empty payload still goes out, as a zero-length datagram.
  ASSERT_TRUE(send(socket_.get(), receiver.text(), {}));
  EXPECT_EQ(receiver.take(), std::vector<std::uint8_t>{});
}

TEST_F(UdpCommands, SendUdpFailures) {
  Receiver receiver;
  std::string host = receiver.endpoint().address().to_string();
  // Every case must fail with the same generic message. 65508 is one byte more than the largest
  // IPv4 UDP payload (65535 − 20 − 8 = 65507).
  const std::pair<std::string, std::vector<std::uint8_t>> failing[] = {
      {host, {1}},                                          // no port
      {host + ":", {1}},                                    // empty port
      {"127.0.0.1:0", {1}},                                 // the system refuses port 0
      {receiver.text(), std::vector<std::uint8_t>(65508)},  // larger than any IPv4 datagram
  };
  for (const auto& [addr, data] : failing) {
    Result<nlohmann::json> sent = send(socket_.get(), addr, data);
    ASSERT_FALSE(sent) << addr;
    EXPECT_EQ(sent.error(), "Error sending udp data") << addr;
  }
  // A short 100 ms wait shows that none of the failing cases reached the receiver. The next send
  // shows that 65507 bytes, the limit, still goes through.
  EXPECT_EQ(receiver.take(100), std::nullopt);
  ASSERT_TRUE(send(socket_.get(), receiver.text(), std::vector<std::uint8_t>(65507, 7)));
  EXPECT_EQ(receiver.take()->size(), 65507u);
}

TEST_F(UdpCommands, SendUdpLooksUpAHostName) {
  Receiver receiver;
  const std::string port = std::to_string(receiver.endpoint().port());
  // The system's own lookup, with a loopback name only.
  Result<nlohmann::json> sent = send(socket_.get(), "localhost:" + port, {7});
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(receiver.take(), std::vector<std::uint8_t>{7});

  // A lookup of our own: what is asked, and which result is used.
  using Addresses = std::vector<asio::ip::address_v4>;
  std::vector<std::string> asked;
  // Each HostLookup built here records the host it is asked for and returns a copy of the fixed
  // answer.
  auto lookup_giving = [&asked](Result<Addresses> answer) -> HostLookup {
    return [&asked, answer](const std::string& host) {
      asked.push_back(host);
      return answer;
    };
  };
  auto send_with = [&](std::string addr, const HostLookup& lookup) {
    return testing::await_on(runtime_, send_udp(socket_.get(), std::move(addr), {9}, lookup));
  };
  // The datagram reaching the loopback receiver shows that the first address of the answer is the
  // one sent to.
  const Addresses first_is_ours = {asio::ip::address_v4::loopback(), asio::ip::make_address_v4("10.77.250.1")};
  EXPECT_TRUE(send_with("locator-7.site:" + port, lookup_giving(first_is_ours)));
  EXPECT_EQ(receiver.take(), std::vector<std::uint8_t>{9});
  EXPECT_EQ(send_with("nowhere:" + port, lookup_giving(fail("Name or service not known"))).error(),
            "Error sending udp data");
  // An empty list of addresses fails like a failed lookup.
  EXPECT_EQ(send_with("nothing:" + port, lookup_giving(Addresses{})).error(), "Error sending udp data");
  // No lookup for a literal address, nor for text without a usable port.
  EXPECT_TRUE(send_with(receiver.text(), lookup_giving(fail("not asked"))));
  EXPECT_EQ(receiver.take(), std::vector<std::uint8_t>{9});
  // The cases are a missing port, an empty port, a port past 65535, trailing space, an empty host
  // and empty text. All fail before any lookup.
  for (std::string addr : {"localhost", "localhost:", "localhost:65536", "localhost:80 ", ":80", ""}) {
    EXPECT_EQ(send_with(addr, lookup_giving(first_is_ours)).error(), "Error sending udp data") << addr;
  }
  // Only the three names reach the lookup, in order and without their ports.
  EXPECT_EQ(asked, (std::vector<std::string>{"locator-7.site", "nowhere", "nothing"}));
  EXPECT_EQ(receiver.take(100), std::nullopt);
}

// A null socket answers "UDP socket not bound" before the address is parsed or networks are
// listed. Otherwise "not an address" and the broken lister would give other errors, and nothing
// may reach the console.
TEST_F(UdpCommands, WithoutSocketBothCommandsAnswerNotBound) {
  net::NetworkLister broken = [] { return Result<std::vector<net::LocalNetwork>>(fail("listing failed")); };
  EXPECT_EQ(send(nullptr, "127.0.0.1:9", {1}).error(), "UDP socket not bound");
  EXPECT_EQ(send(nullptr, "not an address", {1}).error(), "UDP socket not bound");
  EXPECT_EQ(broadcast(nullptr, broken, {1}).error(), "UDP socket not bound");
  EXPECT_EQ(testing::await_on(runtime_, send_udp("127.0.0.1:9", {1})).error(), "UDP socket not bound");
  EXPECT_EQ(testing::await_on(runtime_, broadcast_udp({1})).error(), "UDP socket not bound");
  EXPECT_EQ(console_.str(), "");
}

TEST_F(UdpCommands, BroadcastWithOnlyLoopbackAndLinkLocalSendsNothing) {
  net::NetworkLister none = [] { return Result<std::vector<net::LocalNetwork>>(std::vector<net::LocalNetwork>{}); };
  net::NetworkLister filtered_out = [] {
    return Result<std::vector<net::LocalNetwork>>(
        std::vector<net::LocalNetwork>{{ip(127, 0, 0, 1), 8}, {ip(169, 254, 10, 20), 16}});
  };
  for (const auto& lister : {none, filtered_out}) {
    Result<nlohmann::json> result = broadcast(socket_.get(), lister, {65});
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->is_null());
  }
  EXPECT_EQ(console_.str(), "");
}

// The lister's error text is passed on unchanged, and no console line comes before it.
TEST_F(UdpCommands, BroadcastListingFailureIsRejectedBeforeAnyLine) {
  net::NetworkLister broken = [] {
    return Result<std::vector<net::LocalNetwork>>(fail("Error listing local networks: Too many open files"));
  };
  EXPECT_EQ(broadcast(socket_.get(), broken, {65}).error(), "Error listing local networks: Too many open files");
  EXPECT_EQ(console_.str(), "");
}

// The sending half of broadcast_udp, on loopback targets only.
TEST_F(UdpCommands, EachTargetGetsALineThenTheDatagramAndFailuresAreSkipped) {
  // The port-0 target is refused by the system but still gets its line, and sending goes on to the
  // next target. first is listed twice, so it must receive two datagrams.
  Receiver first, second;
  udp::endpoint refused(asio::ip::address_v4::loopback(), 0);
  std::vector<udp::endpoint> targets = {first.endpoint(), refused, second.endpoint(), first.endpoint()};
  std::vector<std::uint8_t> data = {65, 84, 43};
  testing::await_on(runtime_, send_to_each(*socket_, targets, data, console_));
  EXPECT_EQ(console_.str(), "sending 3 bytes to " + first.text() + " - [65, 84, 43]\n" +
                                "sending 3 bytes to 127.0.0.1:0 - [65, 84, 43]\n" + "sending 3 bytes to " +
                                second.text() + " - [65, 84, 43]\n" + "sending 3 bytes to " + first.text() +
                                " - [65, 84, 43]\n");
  EXPECT_EQ(first.take(), data);
  EXPECT_EQ(first.take(), data);
  EXPECT_EQ(second.take(), data);
}

// 200 sends are started together on the runtime; the byte i tells them apart. All 200 distinct
// values must arrive, and the loop ends once 200 ms pass with no datagram.
TEST_F(UdpCommands, ConcurrentSendsAllArrive) {
  Receiver receiver;
  std::vector<std::future<Result<nlohmann::json>>> sends;
  for (int i = 0; i < 200; ++i) {
    sends.push_back(asio::co_spawn(runtime_.executor(),
                                   send_udp(socket_.get(), receiver.text(), {static_cast<std::uint8_t>(i)}),
                                   asio::use_future));
  }
  for (auto& sent : sends) EXPECT_TRUE(sent.get());
  std::set<int> seen;
  while (auto datagram = receiver.take(200)) seen.insert((*datagram)[0]);
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace tarnwick::udp
