/*
 * Checks that the app service answers its fixed operations from the fake host's configuration and
 * declines an operation it does not know.
 */
#include "shell/services/app_info.hpp"

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

using nlohmann::json;
using testing::call;

TEST(AppInfo, AnswersFromTheConfiguration) {
  AppInfoService service;
  testing::FakeHost host;
  service.init(host);
  EXPECT_EQ(call(service, "name").answer, (json{{"ok", "Tarnwick"}}));
  EXPECT_EQ(call(service, "version").answer, (json{{"ok", "0.1.1"}}));
  EXPECT_EQ(call(service, "identifier").answer, (json{{"ok", "org.example.test"}}));
  EXPECT_EQ(call(service, "shell_version").answer, (json{{"ok", std::string(kShellVersion)}}));
  // bundle_type depends on the APPIMAGE environment variable of the test run, so only that the
  // call was taken is checked, not its value.
  EXPECT_TRUE(call(service, "bundle_type").taken);
  EXPECT_FALSE(call(service, "register_listener").taken);
}

}  // namespace
}  // namespace tarnwick::shell::services
