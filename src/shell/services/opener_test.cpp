/*
 * Tests glob matching, the URL rule built from the embedded permission table, and the opener
 * service. KeptLauncher appends every request it receives to a vector the test owns, so a test can
 * check which calls got past the rule. The automation test instead expects the recorder to replace
 * that launcher and reads back the log file the recorder writes.
 */
#include "shell/services/opener.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/services/acl.hpp"
#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

using nlohmann::json;
using testing::call;
using testing::FakeHost;
using testing::TempDir;

class KeptLauncher final : public Launcher {
 public:
  // Only a reference is held, so the vector must outlive the launcher; each test declares the
  // vector before the service.
  explicit KeptLauncher(std::vector<std::string>& opened) : opened_(opened) {}
  Status open_url(const std::string& url) override {
    opened_.push_back(url);
    return ok_status();
  }
  Status reveal(const std::string& path) override {
    // Reveals are stored with a "reveal " prefix so they can be told apart from URLs in the same
    // list.
    opened_.push_back("reveal " + path);
    return ok_status();
  }

 private:
  std::vector<std::string>& opened_;
};

UrlRule table_rule() {
  const Result<AclTable>& table = embedded_acl();
  // If the table fails to load, the test fails, but a rule with no patterns is still returned, and
  // that rule allows nothing.
  EXPECT_TRUE(table.ok()) << (table.ok() ? "" : table.error());
  return UrlRule(table ? table->grants("opener").urls : std::vector<std::string>{});
}

TEST(GlobMatch, MatchesStarsAnywhere) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"https://*", "https://example.com/a?b#c", true},
      {"https://*", "https://", true},
      {"https://*", "http://example.com", false},
      {"https://*", "xhttps://example.com", false},
      {"*.tw", "plan.tw", true},
      {"*.tw", "plan.tw.bak", false},
      {"a*b*c", "a--b--c", true},
      {"a*b*c", "a--c--b", false},
      {"*", "", true},
      {"", "", true},
      {"", "x", false},
      {"mailto:*", "MAILTO:a@b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(UrlRule, LetsThroughTheFourSchemesOfThePermissionTable) {
  const UrlRule rule = table_rule();
  struct Case {
    const char* url;
    bool allowed;
  };
  // These cases expect the patterns the table grants to "opener" to let through exactly https,
  // http, mailto and tel, in lower case.
  const Case cases[] = {
      {"https://example.com/", true},
      {"http://192.168.1.20:8080/status", true},
      {"mailto:support@example.com", true},
      {"tel:+4930123456", true},
      {"file:///etc/passwd", false},
      {"file://localhost/home/a/plan.tw", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>x</b>", false},
      {"ftp://example.com/", false},
      {"tarnwick://localhost/index.html", false},
      {"smb://server/share", false},
      {"HTTPS://example.com", false},   // schemes as the page writes them: lower case
      {"https://exa mple.com", false},  // no spaces or control characters
      {"https://example.com/\n--flag", false},
      {"", false},
      {"https:", false},
  };
  for (const Case& c : cases) EXPECT_EQ(rule.allows(c.url), c.allowed) << c.url;
}

TEST(OpenerService, OpensAllowedUrlsAndRefusesTheRest) {
  std::vector<std::string> opened;
  OpenerService opener(table_rule(), std::make_unique<KeptLauncher>(opened));
  FakeHost host;
  // Without automation, init keeps KeptLauncher, so successful opens land in `opened`.
  opener.init(host);
  EXPECT_EQ(call(opener, "open_url", {{"url", "https://example.com"}}).answer, (json{{"ok", nullptr}}));
  EXPECT_EQ(call(opener, "open_url", {{"url", "file:///etc/passwd"}}).answer,
            (json{{"err", "Not allowed to open url file:///etc/passwd"}}));
  EXPECT_EQ(call(opener, "open_url", {{"url", "mailto:a@example.com"}}).answer, (json{{"ok", nullptr}}));
  // The refused file URL never reaches the launcher, so only two entries are kept.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com", "mailto:a@example.com"}));
  EXPECT_TRUE(call(opener, "reveal_item_in_dir", {{"path", "/no/such/item"}}).answer.contains("err"));
  // The root folder exists, and KeptLauncher's reveal always returns success, so this call
  // resolves.
  EXPECT_EQ(call(opener, "reveal_item_in_dir", {{"path", "/"}}).answer, (json{{"ok", nullptr}}));
  // handle returns false for operation names it does not know.
  EXPECT_FALSE(call(opener, "open_path", {{"path", "/"}}).taken);
  // Cut at the NUL, the path would be "/", which exists.
  EXPECT_EQ(call(opener, "reveal_item_in_dir", {{"path", std::string("/\0/no/such", 10)}}).answer,
            (json{{"err",
                   "invalid args `path` for command `reveal_item_in_dir`: invalid value: string "
                   "\"/\\u0000/no/such\", expected a path without NUL bytes"}}));
}

TEST(OpenerService, OnlyRecordsUnderAutomation) {
  TempDir dir;
  const std::string log = (dir / "opened.jsonl").string();
  ::setenv("TARNWICK_TEST_OPENER_LOG", log.c_str(), 1);
  std::vector<std::string> opened;
  OpenerService opener(table_rule(), std::make_unique<KeptLauncher>(opened));
  FakeHost host({}, /*automation=*/true);
  opener.init(host);
  EXPECT_EQ(call(opener, "open_url", {{"url", "https://example.com/a"}}).answer, (json{{"ok", nullptr}}));
  // The rule rejects this URL before the recorder sees it, so the log ends up with a single line.
  EXPECT_EQ(call(opener, "open_url", {{"url", "file:///x"}}).answer.contains("err"), true);
  ::unsetenv("TARNWICK_TEST_OPENER_LOG");
  EXPECT_TRUE(opened.empty());  // the system's launcher never ran
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  // The log holds one JSON object per request, each followed by a newline.
  EXPECT_EQ(text.str(), "{\"open_url\":\"https://example.com/a\"}\n");
}

TEST(OpenerService, ItsScriptHandlesLinkClicks) {
  // A null launcher is enough here, because init_script never uses the launcher.
  OpenerService opener(table_rule(), nullptr);
  const std::string script = opener.init_script();
  EXPECT_NE(script.find("addEventListener(\"click\""), std::string::npos);
  EXPECT_NE(script.find("\"shell:opener|\""), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::shell::services
