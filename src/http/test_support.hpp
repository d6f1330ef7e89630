// Test helpers shared by the UDP and HTTP unit tests: a small run time of
// their own and a way to wait for a coroutine's result from the test thread.
#pragma once

#include <utility>  // before Asio's awaitable.hpp, which needs std::exchange

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "lib/runtime.hpp"

namespace tarnwick::testing {

// Runs `work` on `runtime` and blocks the calling thread until it ends.
template <class T>
T await_on(runtime::Runtime& runtime, boost::asio::awaitable<T> work) {
  return boost::asio::co_spawn(runtime.executor(), std::move(work), boost::asio::use_future).get();
}

}  // namespace tarnwick::testing
