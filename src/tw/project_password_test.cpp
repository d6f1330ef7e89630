/*
 * Tests the password sources and their order, the byte limit and padding of the key, how broken
 * settings fail, and the once-per-process key. ScopedEnv points XDG_CONFIG_HOME, HOME and
 * TARNWICK_PROJECT_PASSWORD at temporary folders or values. Tests that reach init_project_key all
 * set the same password first, because whichever runs first fixes the key for the rest of the
 * process. The one test that needs a different key runs in a child process.
 */
#include "tw/project_password.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib/temp_dir.hpp"
#include "tw/project_file.hpp"

namespace tarnwick::tw {
namespace {

namespace fs = std::filesystem;
using tarnwick::test_support::TempDir;

// value() requires the password to fit in KEY_SIZE bytes.
Key test_key(std::string_view password = "unit-test-password") { return make_project_key(password).value(); }

// Success maps to "<ok>", which no expected error text equals, so a mismatch still prints
// readably.
std::string error_of(const Status& s) { return s ? "<ok>" : s.error(); }
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? "<ok>" : r.error();
}

// Replaces the whole file on each call; binary mode writes the bytes as given.
void write_raw(const std::string& path, std::string_view content) { std::ofstream(path, std::ios::binary) << content; }

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  // name is kept as a pointer, so it must outlive the object. A nullptr value unsets the variable
  // for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the value seen at construction, or unsets the variable if it had none. Nested
  // ScopedEnvs on one name therefore have to end in reverse order.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// ---- The password -------------------------------------------------------------------

TEST(ProjectPassword, KeyIsPasswordThenZeros) {
  Key key = make_project_key("ruby-kelp-moon-oar").value();
  Key expected{};
  std::string_view pw = "ruby-kelp-moon-oar";
  std::copy(pw.begin(), pw.end(), expected.begin());
  EXPECT_EQ(key, expected);
  EXPECT_EQ(make_project_key("").value(), Key{});
  EXPECT_TRUE(make_project_key(std::string(32, 'p')));
  // 33 bytes is one past KEY_SIZE, and the exact error text is checked.
  EXPECT_EQ(error_of(make_project_key(std::string(33, 'p'))), "project_password is longer than 32 bytes");
  // Bytes, not characters: 11 three-byte characters are 33 bytes.
  std::string wide;
  for (int i = 0; i < 11; ++i) wide += "\xE6\xB0\xB4";
  EXPECT_EQ(error_of(make_project_key(wide)), "project_password is longer than 32 bytes");
}

TEST(ProjectPassword, SourcesInOrder) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
  const std::string settings = dir.file("tarnwick/settings.json");

  {
    // Unset first so that an inherited value cannot hide the settings file.
    ScopedEnv env(PROJECT_PASSWORD_ENV, nullptr);
    EXPECT_EQ(project_password().value(), "ruby-kelp-moon-oar") << "no settings file";
    fs::create_directories(dir.path() / "tarnwick");
    write_raw(settings, R"({"project_password":"from-settings","other":1})");
    EXPECT_EQ(project_password().value(), "from-settings");
    // A valid settings file without the key falls back to the default rather than failing.
    write_raw(settings, R"({"language":"de-DE"})");
    EXPECT_EQ(project_password().value(), "ruby-kelp-moon-oar") << "no key";
  }
  {
    ScopedEnv env(PROJECT_PASSWORD_ENV, "from-env");
    write_raw(settings, R"({"project_password":"from-settings"})");
    EXPECT_EQ(project_password().value(), "from-env");
  }
}

TEST(ProjectPassword, BrokenSettingsFailInsteadOfFallingBack) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
  ScopedEnv env(PROJECT_PASSWORD_ENV, nullptr);
  fs::create_directories(dir.path() / "tarnwick");
  const std::string settings = dir.file("tarnwick/settings.json");
  struct Case {
    const char* content;
    const char* expected;
  };
  // The first text is cut off mid-object and the second is valid JSON but an array; both fail the
  // same check.
  const Case cases[] = {
      {"{\"project_password\":", " is not a JSON object"},
      {"[\"project_password\"]", " is not a JSON object"},
      {"{\"project_password\":12345}", " is not a string"},
  };
  for (const auto& c : cases) {
    write_raw(settings, c.content);
    auto result = project_password();
    ASSERT_FALSE(result) << c.content;
    EXPECT_NE(result.error().find(c.expected), std::string::npos) << result.error();
    // Checked for every case, though only the third text holds 12345.
    EXPECT_EQ(result.error().find("12345"), std::string::npos) << "never shows the value";
  }
}

TEST(ProjectPassword, HomeConfigFolderWithoutXdg) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", dir.path().c_str());
  ScopedEnv env(PROJECT_PASSWORD_ENV, nullptr);
  fs::create_directories(dir.path() / ".config/tarnwick");
  write_raw(dir.file(".config/tarnwick/settings.json"), R"({"project_password":"from-home"})");
  EXPECT_EQ(project_password().value(), "from-home");
  // Declared after xdg, so it is undone first when the scope ends.
  ScopedEnv relative_xdg("XDG_CONFIG_HOME", "relative/path");
  EXPECT_EQ(project_password().value(), "from-home") << "a relative XDG_CONFIG_HOME is ignored";
}

TEST(ProjectPasswordDeathTest, LongPasswordMakesEverySaveAndOpenFail) {
  // Runs in a fresh process so that the process-wide key is built from the
  // long password.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  const std::string path = dir.file("site.tw");
  // This call passes an explicit key, so the parent process does not build the process-wide key
  // here.
  ASSERT_TRUE(save_project(path, "{}", test_key("whatever")));
  // Runs only in the child. Setting the variable before anything reads the key makes the 33-byte
  // password the source of the key. The two saves check that the failure is cached, and new.tw
  // must not appear.
  auto body = [&] {
    setenv(PROJECT_PASSWORD_ENV, std::string(33, 'k').c_str(), 1);
    const std::string refused = "project_password is longer than 32 bytes";
    bool ok = error_of(save_project(dir.file("new.tw"), "{}")) == refused &&
              error_of(save_project(dir.file("new.tw"), "{}")) == refused && error_of(open_project(path)) == refused &&
              error_of(init_project_key()) == refused && error_of(encrypt_project(Bytes{1, 2, 3})) == refused &&
              !fs::exists(dir.file("new.tw"));
    std::error_code ignored;
    fs::remove_all(dir.path(), ignored);  // exit() skips the destructor
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

// ---- The process-wide key ---------------------------------------------------------------

TEST(ProjectKey, ProcessKeyIsThePasswordPaddedWithZeros) {
  // Every test that reaches the process-wide key sets the same password first,
  // so whichever runs first builds it from this value.
  setenv(PROJECT_PASSWORD_ENV, "process-key-pw", 1);
  TempDir dir;
  const std::string path = dir.file("p.tw");
  ASSERT_TRUE(save_project(path, "{\"a\":1}"));
  EXPECT_EQ(open_project(path).value(), "{\"a\":1}");
  EXPECT_EQ(open_project(path, test_key("process-key-pw")).value(), "{\"a\":1}");
  // One letter differs in case, so the key differs and opening fails with the authentication
  // error.
  EXPECT_EQ(error_of(open_project(path, test_key("process-key-pW"))), "Unauthenticated aad.");
}

TEST(ProjectKey, ProcessKeyIsBuiltOnceForAllThreads) {
  setenv(PROJECT_PASSWORD_ENV, "process-key-pw", 1);
  // Each thread stores the address it got; equal addresses show that one shared result was built.
  std::vector<const Result<Key>*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &init_project_key(); });
  for (auto& t : threads) t.join();
  for (auto* key : seen) EXPECT_EQ(key, seen[0]);
  ASSERT_TRUE(*seen[0]);
  EXPECT_EQ(seen[0]->value(), test_key("process-key-pw"));
}

}  // namespace
}  // namespace tarnwick::tw
