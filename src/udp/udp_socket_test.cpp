#include "udp/udp_socket.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "http/test_support.hpp"
#include "udp/address.hpp"
#include "udp/recording_sink_for_test.hpp"

namespace tarnwick::udp {
namespace {

const udp::endpoint loopback_any(boost::asio::ip::address_v4::loopback(), 0);

// A socket of the test's own on 127.0.0.1 with its receive loop running.
class ReceiveLoop : public ::testing::Test {
 protected:
  // Must run once per test before send. sender_ is bound to loopback so its address can be matched
  // against each event's "addr".
  void start(std::shared_ptr<testing::RecordingSink> sink) {
    Result<std::unique_ptr<UdpSocket>> bound = UdpSocket::bind(runtime_.context(), loopback_any);
    ASSERT_TRUE(bound) << bound.error();
    socket_ = std::move(*bound);
    boost::asio::co_spawn(socket_->strand(), socket_->receive_loop(sink), boost::asio::detached);
    sender_.open(udp::v4());
    sender_.bind(loopback_any);
  }
  // Uses the port the system picked when the socket was bound.
  udp::endpoint target() const { return {boost::asio::ip::address_v4::loopback(), socket_->port()}; }
  std::string sender_text() const { return format_endpoint(sender_.local_endpoint()); }
  void send(const std::vector<std::uint8_t>& data) { sender_.send_to(boost::asio::buffer(data), target()); }

  runtime::Runtime runtime_{2};
  std::unique_ptr<UdpSocket> socket_;
  boost::asio::io_context client_io_;
  // Sends are synchronous, so client_io_ is never run; sender_ only needs it to be constructed.
  udp::socket sender_{client_io_};
};

// Sends three bytes, an empty datagram and a largest 65507-byte one. The largest has a varying
// byte pattern, so any misplaced byte would show in the comparison.
TEST_F(ReceiveLoop, EveryDatagramIsOneEventWithSenderAndBytes) {
  auto sink = std::make_shared<testing::RecordingSink>();
  start(sink);
  send({65, 84, 43});
  send({});
  std::vector<std::uint8_t> largest(65507);
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i % 251);
  send(largest);

  // Waits up to the sink's 5 s limit and returns whatever is kept by then.
  auto events = sink->wait_for(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "udp");
  EXPECT_EQ(events[0].payload.dump(), "{\"addr\":\"" + sender_text() + "\",\"data\":[65,84,43]}");
  EXPECT_EQ(events[1].payload.dump(), "{\"addr\":\"" + sender_text() + "\",\"data\":[]}");
  EXPECT_EQ(events[2].payload["data"].get<std::vector<std::uint8_t>>(), largest);
}

// The sink's first emit throws, so datagram 1 is lost. Datagram 2 arriving shows the loop kept
// running.
TEST_F(ReceiveLoop, AFailingEmitLosesOnlyThatEvent) {
  auto sink = std::make_shared<testing::RecordingSink>(1);
  start(sink);
  send({1});
  send({2});
  auto events = sink->wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["data"], nlohmann::json::array({2}));
}

// Four threads each send 500 three-byte datagrams: the sender number, then i in two bytes. All
// 2000 must become events, so the kernel buffer has to hold the burst while events are emitted.
TEST_F(ReceiveLoop, BurstFromSeveralSendersArrivesWhole) {
  auto sink = std::make_shared<testing::RecordingSink>();
  start(sink);
  constexpr int senders = 4, each = 500;
  std::vector<std::thread> threads;
  for (int s = 0; s < senders; ++s) {
    threads.emplace_back([&, s] {
      boost::asio::io_context io;
      udp::socket socket(io, udp::endpoint(udp::v4(), 0));
      for (int i = 0; i < each; ++i) {
        std::uint8_t data[3] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(i >> 8),
                                static_cast<std::uint8_t>(i)};
        socket.send_to(boost::asio::buffer(data), target());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  auto events = sink->wait_for(senders * each);
  EXPECT_EQ(events.size(), static_cast<std::size_t>(senders * each));
}

// Binding the port the first socket already holds fails, and the error is the system's own text.
TEST(UdpSocketBind, FailureIsTheSystemText) {
  runtime::Runtime runtime(1);
  auto first = UdpSocket::bind(runtime.context(), loopback_any);
  ASSERT_TRUE(first);
  auto second =
      UdpSocket::bind(runtime.context(), udp::endpoint(boost::asio::ip::address_v4::loopback(), (*first)->port()));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Address already in use");
}

// The system's limit for sockets that may not pass it.
int rmem_max() {
  // Stays 0 if the file cannot be read.
  int limit = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
  return limit;
}

// What the kernel grants a socket of its own that asks for `wanted`.
ReceiveBuffer sized(int wanted) {
  // A bare socket of the test's own, so size_receive_buffer is checked apart from UdpSocket::bind.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_GE(fd, 0);
  ReceiveBuffer buffer = size_receive_buffer(fd, wanted);
  ::close(fd);
  return buffer;
}

// got must be either all that was asked or the system limit.
TEST(UdpSocketBind, AsksTheKernelForRoomForABurst) {
  runtime::Runtime runtime(1);
  auto bound = UdpSocket::bind(runtime.context(), loopback_any);
  ASSERT_TRUE(bound) << bound.error();
  const ReceiveBuffer buffer = (*bound)->receive_buffer();
  EXPECT_EQ(buffer.asked, UDP_KERNEL_RECEIVE_BUFFER);
  EXPECT_GE(2LL * buffer.asked, 1LL * RECEIVE_BURST * KERNEL_DATAGRAM_COST)
      << "a burst of " << RECEIVE_BURST << " datagrams does not fit";
  // All of it, or the system's limit when the process may not pass it.
  EXPECT_TRUE(buffer.got == buffer.asked || buffer.got == rmem_max()) << buffer.got;
  EXPECT_EQ(receive_buffer_shortfall(buffer).has_value(), buffer.got < buffer.asked);
}

TEST(UdpReceiveBuffer, TheKernelGrantsWhatIsAskedUpToItsLimit) {
  const int limit = rmem_max();
  ASSERT_GT(limit, 8192);
  // Requests up to the limit are granted in full.
  for (int wanted : {8192, limit / 2, limit}) EXPECT_EQ(sized(wanted).got, wanted) << wanted;
  // Past the limit: all of it with the privilege to pass it, else the limit.
  const ReceiveBuffer beyond = sized(limit * 2);
  EXPECT_EQ(beyond.asked, limit * 2);
  EXPECT_TRUE(beyond.got == limit * 2 || beyond.got == limit) << beyond.got;
}

TEST(UdpReceiveBuffer, ALineOnlyWhenTheSocketGotLess) {
  struct Case {
    ReceiveBuffer buffer;
    std::optional<std::string> line;
  };
  // Getting exactly or more than asked gives no line. Getting 4194304 gives 3640 datagrams, and
  // getting 0 gives 0.
  const Case cases[] = {
      {{.asked = 16777216, .got = 16777216}, std::nullopt},
      {{.asked = 4096, .got = 8192}, std::nullopt},
      {{.asked = 16777216, .got = 4194304},
       "udp receive buffer is 4194304 bytes, not 16777216 (net.core.rmem_max): a burst of more than about 3640 "
       "datagrams may be lost"},
      {{.asked = 16777216, .got = 0},
       "udp receive buffer is 0 bytes, not 16777216 (net.core.rmem_max): a burst of more than about 0 datagrams may "
       "be lost"},
  };
  for (const Case& c : cases) EXPECT_EQ(receive_buffer_shortfall(c.buffer), c.line) << c.buffer.got;
}

// These tests bind their own sockets and never publish one, so the cell stays null.
TEST(UdpSocketCell, EmptyUntilStartUdpBinds) { EXPECT_EQ(udp_socket(), nullptr); }

TEST(UdpMessage, PayloadForm) {
  // 0 and 255 show the byte range's ends written as plain JSON numbers.
  EXPECT_EQ(to_json(UdpMessage{"10.0.0.7:8880", {0, 255}}).dump(), "{\"addr\":\"10.0.0.7:8880\",\"data\":[0,255]}");
}

}  // namespace
}  // namespace tarnwick::udp
