/*
 * Tests for the paths service. One table checks normalize, basename, dirname, extname and
 * is_absolute on the same inputs, and separate cases cover join and resolve. known_folder runs
 * against a fake environment built from plain maps, so no real home, file or folder is touched.
 * The last test drives PathsService through FakeHost and the call helper as the page would,
 * including its error answers.
 */
#include "shell/services/paths.hpp"

#include <map>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

using nlohmann::json;

TEST(Paths, LexicalHelpers) {
  // One row per input path, holding what each of the five helpers must answer for it.
  struct Case {
    std::string path, normal, base, folder, extension;
    bool absolute;
  };
  const Case cases[] = {
      {"/home/a/Plan.tw", "/home/a/Plan.tw", "Plan.tw", "/home/a", "tw", true},
      {"/home/a/docs/", "/home/a/docs", "docs", "/home/a", "", true},
      {"/home//a/./b/../c.png", "/home/a/c.png", "c.png", "/home//a/./b/..", "png", true},
      {"a/b.tar.gz", "a/b.tar.gz", "b.tar.gz", "a", "gz", false},
      {"plan", "plan", "plan", ".", "", false},
      {".bashrc", ".bashrc", ".bashrc", ".", "", false},
      {"/", "/", "", "/", "", true},
      {"/file", "/file", "file", "/", "", true},
      {"", ".", "", ".", "", false},
      {"../x", "../x", "x", "..", "", false},
      {"/../x", "/x", "x", "/..", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paths::normalize(c.path), c.normal) << c.path;
    EXPECT_EQ(paths::basename(c.path), c.base) << c.path;
    EXPECT_EQ(paths::dirname(c.path), c.folder) << c.path;
    EXPECT_EQ(paths::extname(c.path), c.extension) << c.path;
    EXPECT_EQ(paths::is_absolute(c.path), c.absolute) << c.path;
  }
  // The suffix is removed only on an exact, case-sensitive match that leaves something behind, so
  // ".tw" and "Plan.TW" stay whole.
  EXPECT_EQ(paths::basename("/home/a/Plan.tw", ".tw"), "Plan");
  EXPECT_EQ(paths::basename("/home/a/.tw", ".tw"), ".tw");
  EXPECT_EQ(paths::basename("/home/a/Plan.TW", ".tw"), "Plan.TW");
}

TEST(Paths, JoinAndResolve) {
  EXPECT_EQ(paths::join({"/home/a/Documents", "Untitled Project.tw"}), "/home/a/Documents/Untitled Project.tw");
  // The parts are joined first and then normalised: "/home/a//b/../c" becomes "/home/a/c".
  EXPECT_EQ(paths::join({"/home/a/", "b", "../c"}), "/home/a/c");
  // Empty parts add no separator.
  EXPECT_EQ(paths::join({"a", "", "b"}), "a/b");
  EXPECT_EQ(paths::join({"a", "/etc"}), "/etc");  // an absolute part starts over
  // With no parts at all, join answers "." instead of an empty string.
  EXPECT_EQ(paths::join({}), ".");
  EXPECT_EQ(paths::resolve({"b", "c.tw"}, "/work"), "/work/b/c.tw");
  // "/x" replaces the current directory "/work", and ".." then climbs to "/", so the result is
  // "/y".
  EXPECT_EQ(paths::resolve({"/x", "..", "y"}, "/work"), "/y");
  // With no parts, resolve answers the current directory itself.
  EXPECT_EQ(paths::resolve({}, "/work"), "/work");
}

// The maps are captured by value, so the returned environment keeps working after the arguments
// are gone. The current directory is always "/work".
PathsEnvironment fake(std::map<std::string, std::string> variables, std::map<std::string, std::string> files,
                      std::vector<std::string> folders = {}) {
  PathsEnvironment env;
  env.variable = [variables](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  env.read_file = [files](const std::string& file) -> std::optional<std::string> {
    auto found = files.find(file);
    return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  env.is_directory = [folders](const std::string& folder) {
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
  };
  env.current_directory = [] { return std::string("/work"); };
  return env;
}

TEST(Paths, FindsTheDocumentsFolder) {
  // A user-dirs.dirs text: $HOME is expanded, an absolute value is kept as written, and a relative
  // value is not used.
  const std::string dirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
      "XDG_PICTURES_DIR=\"/srv/pictures\"\n"
      "XDG_MUSIC_DIR=\"relative/ignored\"\n";
  auto env = fake({{"HOME", "/home/a"}}, {{"/home/a/.config/user-dirs.dirs", dirs}}, {"/home/a/Music"});
  EXPECT_EQ(*paths::known_folder("document", "id", env), "/home/a/Dokumente");
  EXPECT_EQ(*paths::known_folder("desktop", "id", env), "/home/a/Schreibtisch");
  EXPECT_EQ(*paths::known_folder("picture", "id", env), "/srv/pictures");
  // The relative music entry is not used, so the usual folder under home is taken because
  // is_directory reports it.
  EXPECT_EQ(*paths::known_folder("music", "id", env), "/home/a/Music");  // the usual folder exists
  // There is no entry and no usual folder, so the answer falls back to home.
  EXPECT_EQ(*paths::known_folder("video", "id", env), "/home/a");        // nothing: home itself

  // XDG_CONFIG_HOME moves both the user-dirs.dirs file that is read and the base of app_config.
  auto custom = fake({{"HOME", "/home/a"}, {"XDG_CONFIG_HOME", "/cfg"}},
                     {{"/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"}});
  EXPECT_EQ(*paths::known_folder("document", "id", custom), "/home/a/Papers");
  EXPECT_EQ(*paths::known_folder("app_config", "org.x", custom), "/cfg/org.x");

  auto bare = fake({{"HOME", "/home/a"}}, {}, {"/home/a/Documents"});
  EXPECT_EQ(*paths::known_folder("document", "id", bare), "/home/a/Documents");
  // The trailing slash of HOME is dropped: "/home/a/" gives "/home/a".
  auto none = fake({{"HOME", "/home/a/"}}, {});
  EXPECT_EQ(*paths::known_folder("document", "id", none), "/home/a");
  // Without HOME there is nothing to fall back to, so the lookup fails.
  EXPECT_FALSE(paths::known_folder("document", "id", fake({}, {})).ok());
}

TEST(Paths, FindsTheApplicationsFolders) {
  // XDG_DATA_HOME is set but XDG_CACHE_HOME is not, so app_data goes under "/d" and app_cache goes
  // under "$HOME/.cache". TMPDIR supplies temp.
  auto env = fake({{"HOME", "/home/a"}, {"XDG_DATA_HOME", "/d"}, {"TMPDIR", "/scratch"}}, {});
  EXPECT_EQ(*paths::known_folder("app_data", "org.tarnwick.planner", env), "/d/org.tarnwick.planner");
  EXPECT_EQ(*paths::known_folder("app_cache", "org.tarnwick.planner", env), "/home/a/.cache/org.tarnwick.planner");
  EXPECT_EQ(*paths::known_folder("home", "x", env), "/home/a");
  EXPECT_EQ(*paths::known_folder("temp", "x", env), "/scratch");
  auto unknown = paths::known_folder("secrets", "x", env);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "unknown folder \"secrets\"");
}

TEST(PathsService, AnswersThePage) {
  // Only "/home/a/Documents" exists in this fake, so "document" resolves there.
  PathsService service(fake({{"HOME", "/home/a"}}, {}, {"/home/a/Documents"}));
  testing::FakeHost host;
  service.init(host);
  using testing::call;
  EXPECT_EQ(call(service, "resolve_directory", {{"directory", "document"}}).answer,
            (json{{"ok", "/home/a/Documents"}}));
  EXPECT_EQ(call(service, "join", {{"paths", {"/home/a/Documents", "Untitled Project.tw"}}}).answer,
            (json{{"ok", "/home/a/Documents/Untitled Project.tw"}}));
  EXPECT_EQ(call(service, "resolve", {{"paths", {"x"}}}).answer, (json{{"ok", "/work/x"}}));
  EXPECT_EQ(call(service, "basename", {{"path", "/a/b.tw"}, {"ext", ".tw"}}).answer, (json{{"ok", "b"}}));
  EXPECT_EQ(call(service, "is_absolute", {{"path", "a"}}).answer, (json{{"ok", false}}));
  // An element of `paths` that is not a string rejects the whole call, and the message names the
  // argument and the command.
  EXPECT_EQ(call(service, "join", {{"paths", {"a", 1}}}).answer,
            (json{{"err", "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"}}));
  // An operation the service does not know is not taken, which leaves it for another handler.
  EXPECT_FALSE(call(service, "home_dir_of", {{"user", "root"}}).taken);
  // The length is given so that the embedded NUL stays in the string; built from a plain C string,
  // it would end at the NUL.
  const std::string cut("/a\0b", 4);
  // Every operation that takes one path must reject a path with a NUL byte.
  for (const char* operation : {"normalize", "dirname", "extname", "basename", "is_absolute"}) {
    EXPECT_TRUE(call(service, operation, {{"path", cut}})
                    .answer.value("err", "")
                    .ends_with("expected a path without NUL bytes"))
        << operation;
  }
  // The operations that take a list reject a NUL byte in any element, not just the first.
  for (const char* operation : {"join", "resolve"}) {
    EXPECT_TRUE(call(service, operation, {{"paths", {"/x", cut}}})
                    .answer.value("err", "")
                    .ends_with("expected a path without NUL bytes"))
        << operation;
  }
}

}  // namespace
}  // namespace tarnwick::shell::services
