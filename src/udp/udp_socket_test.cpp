#include "udp/udp_socket.hpp"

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
  void start(std::shared_ptr<testing::RecordingSink> sink) {
    Result<std::unique_ptr<UdpSocket>> bound = UdpSocket::bind(runtime_.context(), loopback_any);
    ASSERT_TRUE(bound) << bound.error();
    socket_ = std::move(*bound);
    boost::asio::co_spawn(socket_->strand(), socket_->receive_loop(sink), boost::asio::detached);
    sender_.open(udp::v4());
    sender_.bind(loopback_any);
  }
  udp::endpoint target() const { return {boost::asio::ip::address_v4::loopback(), socket_->port()}; }
  std::string sender_text() const { return format_endpoint(sender_.local_endpoint()); }
  void send(const std::vector<std::uint8_t>& data) { sender_.send_to(boost::asio::buffer(data), target()); }

  runtime::Runtime runtime_{2};
  std::unique_ptr<UdpSocket> socket_;
  boost::asio::io_context client_io_;
  udp::socket sender_{client_io_};
};

TEST_F(ReceiveLoop, EveryDatagramIsOneEventWithSenderAndBytes) {
  auto sink = std::make_shared<testing::RecordingSink>();
  start(sink);
  send({65, 84, 43});
  send({});
  std::vector<std::uint8_t> largest(65507);
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<std::uint8_t>(i % 251);
  send(largest);

  auto events = sink->wait_for(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "udp");
  EXPECT_EQ(events[0].payload.dump(), "{\"addr\":\"" + sender_text() + "\",\"data\":[65,84,43]}");
  EXPECT_EQ(events[1].payload.dump(), "{\"addr\":\"" + sender_text() + "\",\"data\":[]}");
  EXPECT_EQ(events[2].payload["data"].get<std::vector<std::uint8_t>>(), largest);
}

TEST_F(ReceiveLoop, AFailingEmitLosesOnlyThatEvent) {
  auto sink = std::make_shared<testing::RecordingSink>(1);
  start(sink);
  send({1});
  send({2});
  auto events = sink->wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload["data"], nlohmann::json::array({2}));
}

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

TEST(UdpSocketBind, FailureIsTheSystemText) {
  runtime::Runtime runtime(1);
  auto first = UdpSocket::bind(runtime.context(), loopback_any);
  ASSERT_TRUE(first);
  auto second =
      UdpSocket::bind(runtime.context(), udp::endpoint(boost::asio::ip::address_v4::loopback(), (*first)->port()));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Address already in use");
}

TEST(UdpSocketCell, EmptyUntilStartUdpBinds) { EXPECT_EQ(udp_socket(), nullptr); }

TEST(UdpMessage, PayloadForm) {
  EXPECT_EQ(to_json(UdpMessage{"10.0.0.7:8880", {0, 255}}).dump(), "{\"addr\":\"10.0.0.7:8880\",\"data\":[0,255]}");
}

}  // namespace
}  // namespace tarnwick::udp
