/*
 * Tests locale tag conversion, the order in which locale variables are checked, which queries the
 * os service answers, and the facts reported by the machine running the tests.
 */
#include "shell/services/os_info.hpp"

#include <map>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

using nlohmann::json;

TEST(OsInfo, TurnsPosixLocalesIntoTags) {
  struct Case {
    const char* posix;
    std::optional<std::string> tag;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"zh_CN.GB18030", "zh-CN"}, {"fr", "fr"},
      {"C", std::nullopt},      {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt},  {"", std::nullopt},
      {"en US", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(locale_tag(c.posix), c.tag) << c.posix;
}

TEST(OsInfo, TakesTheFirstLocaleVariableThatIsSet) {
  // Runs user_locale over a fixed map instead of the process environment, so the real variables
  // cannot affect any case.
  auto from = [](std::map<std::string, std::string> vars) {
    return user_locale([vars](std::string_view name) -> std::optional<std::string> {
      auto found = vars.find(std::string(name));
      return found == vars.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
  };
  EXPECT_EQ(from({{"LANG", "de_DE.UTF-8"}}), "de-DE");
  // LC_ALL wins over LANG, and in the next case LC_MESSAGES wins over LANG when LC_ALL is absent.
  EXPECT_EQ(from({{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}), "ja-JP");
  EXPECT_EQ(from({{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}}), "ko-KR");
  // The empty LC_ALL is skipped, so LANG supplies the tag.
  EXPECT_EQ(from({{"LC_ALL", ""}, {"LANG", "it_IT"}}), "it-IT");
  EXPECT_EQ(from({}), std::nullopt);
}

TEST(OsInfo, AnswersTheGrantedQueriesAndNoHostName) {
  OsFacts facts;
  facts.platform = "linux";
  facts.arch = "x86_64";
  facts.family = "unix";
  facts.os_type = "linux";
  facts.version = "6.1.0";
  facts.eol = "\n";
  // exe_extension stays an empty string, which its query then returns.
  OsInfoService service(facts);
  using testing::call;
  EXPECT_EQ(call(service, "platform").answer, (json{{"ok", "linux"}}));
  EXPECT_EQ(call(service, "arch").answer, (json{{"ok", "x86_64"}}));
  EXPECT_EQ(call(service, "family").answer, (json{{"ok", "unix"}}));
  EXPECT_EQ(call(service, "os_type").answer, (json{{"ok", "linux"}}));
  EXPECT_EQ(call(service, "version").answer, (json{{"ok", "6.1.0"}}));
  EXPECT_EQ(call(service, "exe_extension").answer, (json{{"ok", ""}}));
  // Only whether the call is taken is checked, because the answer depends on the environment.
  EXPECT_TRUE(call(service, "locale").taken);
  EXPECT_FALSE(call(service, "hostname").taken);
  EXPECT_FALSE(call(service, "eol").taken);
  // The fixed facts reach the page before its script runs.
  const std::string script = service.init_script();
  EXPECT_NE(script.find(R"("arch":"x86_64")"), std::string::npos);
  EXPECT_NE(script.find("__TARNWICK_SHELL__"), std::string::npos);
}

TEST(OsInfo, KnowsThisSystem) {
  const OsFacts facts = OsFacts::system();
  // This holds only when the tests run on Linux, since the platform is fixed at compile time.
  EXPECT_EQ(facts.platform, "linux");
  EXPECT_EQ(facts.family, "unix");
  EXPECT_FALSE(facts.arch.empty());
  EXPECT_FALSE(facts.version.empty());
}

}  // namespace
}  // namespace tarnwick::shell::services
