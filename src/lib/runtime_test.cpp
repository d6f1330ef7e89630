#include "lib/runtime.hpp"

#include <atomic>
#include <future>
#include <system_error>

#include <gtest/gtest.h>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>

namespace tarnwick::runtime {
namespace {

// Starts threads as std::thread does, except that start number `failing`
// fails as a system out of threads would.
ThreadStarter failing_at(int failing, std::atomic<int>& started, std::atomic<int>& ended) {
  return [failing, &started, &ended](std::function<void()> body) {
    if (++started == failing) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                              "thread could not be started");
    }
    return std::thread([body = std::move(body), &ended] {
      body();
      ++ended;
    });
  };
}

TEST(Runtime, AWorkerThatCannotStartIsAnErrorNotTheEndOfTheProcess) {
  for (int failing : {1, 2, 4}) {
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
    try {
      Runtime runtime(4, failing_at(failing, started, ended));
      ADD_FAILURE() << "no error for start " << failing;
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
    }
    EXPECT_EQ(started.load(), failing);
    // The workers that did start were stopped and joined before the error
    // came out.
    EXPECT_EQ(ended.load(), failing - 1);
  }
}

TEST(Runtime, RunsWorkOnTheThreadsItStarted) {
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  Runtime runtime(2, failing_at(0, started, ended));
  EXPECT_EQ(started.load(), 2);
  std::future<std::thread::id> ran =
      boost::asio::post(runtime.executor(), boost::asio::use_future([] { return std::this_thread::get_id(); }));
  EXPECT_NE(ran.get(), std::this_thread::get_id());
}

}  // namespace
}  // namespace tarnwick::runtime
