/*
 * Checks that program_main turns a failed runtime build into exit code 101. The starter throws
 * std::system_error on its second call, and the test expects that error's text on standard error
 * and exactly two calls.
 */
#include "app/app.hpp"

#include <system_error>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ProgramMain, AMainRuntimeThatCannotStartItsThreadsEndsWith101AndItsMessage) {
  int started = 0;
  runtime::ThreadStarter second_fails = [&started](std::function<void()> body) {
    if (++started == 2) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no second worker");
    }
    return std::thread(std::move(body));
  };
  ::testing::internal::CaptureStderr();
  const int code = program_main({}, second_fails);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(printed.starts_with("Failed building the Runtime: no second worker")) << printed;
  EXPECT_EQ(started, 2);
}

}  // namespace
}  // namespace tarnwick
