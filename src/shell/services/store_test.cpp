/*
 * Exercises StoreService through the helper `call`, which runs one operation inline and keeps its
 * single reply; `ok` and `err` unwrap that reply and flag a reply of the wrong kind. Each test
 * works in its own TempDir and loads a store by a relative path before any other operation on it.
 * The tests check both the answers and the bytes on disk. The file helpers read and write raw
 * bytes, and `corrupt_copies` finds the files that a load set aside, matched by the
 * "<name>.corrupt-" prefix.
 */
#include "shell/services/store.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::call;
using testing::TempDir;

// Returns the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// nothing is read from the unopened buffer.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& file, const std::string& text) {
  // Missing parent folders are created first so that a test can plant a file anywhere under its
  // TempDir; the temporary ofstream is flushed and closed at the end of the statement.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Only the top level of the folder is scanned, and any name that begins with the prefix counts,
// whatever follows it.
std::vector<fs::path> corrupt_copies(const fs::path& folder, const std::string& name) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(name + ".corrupt-")) found.push_back(entry.path());
  }
  return found;
}

// EXPECT rather than ASSERT lets the test go on; when "ok" is missing the result is null, so the
// caller's comparison fails too, with the reply already printed.
json ok(const testing::Answered& answered) {
  EXPECT_TRUE(answered.taken);
  EXPECT_TRUE(answered.answer.contains("ok")) << answered.answer.dump();
  return answered.answer.value("ok", json());
}

// Like `ok`, but for a rejection, giving an empty string when the reply holds no "err".
std::string err(const testing::Answered& answered) {
  EXPECT_TRUE(answered.taken);
  EXPECT_TRUE(answered.answer.contains("err")) << answered.answer.dump();
  return answered.answer.value("err", std::string());
}

// The values include a non-ASCII path, a fraction, a bool and a null, so the comparisons after the
// round trip show that each kind survives exactly.
TEST(StoreService, RoundTripsValuesThroughTheFile) {
  TempDir data;
  const json values = {{"recentProjects", {"/home/a/Plan 1.tw", "/home/a/東京.tw"}},
                       {"nested", {{"n", 1.5}, {"flag", true}, {"none", nullptr}}}};
  {
    StoreService store(data.path());
    // load answers with the store's name as it was given.
    EXPECT_EQ(ok(call(store, "load", {{"path", "store.json"}, {"defaults", {{"recentProjects", json::array()}}}})),
              "store.json");
    for (const auto& [key, value] : values.items())
      ok(call(store, "set", {{"path", "store.json"}, {"key", key}, {"value", value}}));
    ok(call(store, "save", {{"path", "store.json"}}));
  }
  // The first service is destroyed at the end of the block above, so this one can only get the
  // values from the file.
  StoreService again(data.path());
  ok(call(again, "load", {{"path", "store.json"}}));
  for (const auto& [key, value] : values.items()) {
    EXPECT_EQ(ok(call(again, "get", {{"path", "store.json"}, {"key", key}})),
              (json{{"exists", true}, {"value", value}}));
  }
  // The file parses back to exactly the values that were set.
  EXPECT_EQ(json::parse(read_text(data / "store.json")), values);
}

TEST(StoreService, WritesJsonIndentedByTwoSpaces) {
  TempDir data;
  StoreService store(data.path());
  ok(call(store, "load", {{"path", "store.json"}}));
  ok(call(store, "set", {{"path", "store.json"}, {"key", "b"}, {"value", {{"c", "\xC3\xA9"}}}}));
  ok(call(store, "set", {{"path", "store.json"}, {"key", "a"}, {"value", {1, 2}}}));
  ok(call(store, "save", {{"path", "store.json"}}));
  EXPECT_EQ(read_text(data / "store.json"),
            "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {\n    \"c\": \"\xC3\xA9\"\n  }\n}");
}

// The file's y of 3 replaces the default 2, x comes only from the defaults and z only from the
// file; entries answers [key, value] pairs in key order.
TEST(StoreService, FileEntriesOverlayTheDefaults) {
  TempDir data;
  write_text(data / "store.json", R"({"y": 3, "z": [true]})");
  StoreService store(data.path());
  ok(call(store, "load", {{"path", "store.json"}, {"defaults", {{"x", 1}, {"y", 2}}}}));
  EXPECT_EQ(ok(call(store, "entries", {{"path", "store.json"}})), json::parse(R"([["x",1],["y",3],["z",[true]]])"));
  // Reset goes back to the defaults, clear to nothing.
  ok(call(store, "reset", {{"path", "store.json"}}));
  EXPECT_EQ(ok(call(store, "keys", {{"path", "store.json"}})), json::parse(R"(["x","y"])"));
  EXPECT_EQ(ok(call(store, "values", {{"path", "store.json"}})), json::parse("[1,2]"));
  ok(call(store, "clear", {{"path", "store.json"}}));
  EXPECT_EQ(ok(call(store, "length", {{"path", "store.json"}})), 0);
}

// Each content is unusable as a store: it is not JSON, it is a top-level array or string, it is
// empty, it is cut off, or it holds an invalid byte inside a string.
TEST(StoreService, KeepsACorruptFileAsideAndStartsFromTheDefaults) {
  const std::string bad_contents[] = {
      "not json", "[1, 2]", "", "{\"recentProjects\": [", "\"text\"", std::string("{\"a\": \"\xFF\"}")};
  for (const std::string& bad : bad_contents) {
    TempDir data;
    write_text(data / "store.json", bad);
    StoreService store(data.path());
    ok(call(store, "load", {{"path", "store.json"}, {"defaults", {{"recentProjects", json::array()}}}}));
    EXPECT_EQ(ok(call(store, "get", {{"path", "store.json"}, {"key", "recentProjects"}})),
              (json{{"exists", true}, {"value", json::array()}}))
        << bad;
    auto copies = corrupt_copies(data.path(), "store.json");
    // Exactly one copy is kept per bad file, holding its original bytes.
    ASSERT_EQ(copies.size(), 1u) << bad;
    EXPECT_EQ(read_text(copies[0]), bad);
    // The next write starts afresh and leaves the kept copy alone.
    ok(call(store, "set", {{"path", "store.json"}, {"key", "recentProjects"}, {"value", {"/p.tw"}}}));
    ok(call(store, "save", {{"path", "store.json"}}));
    EXPECT_EQ(json::parse(read_text(data / "store.json")), (json{{"recentProjects", {"/p.tw"}}}));
    EXPECT_EQ(read_text(copies[0]), bad);
  }
}

// A second load over other broken contents in the same folder must not overwrite the copy kept by
// the first.
TEST(StoreService, ASecondCorruptFileGetsItsOwnName) {
  TempDir data;
  for (int round = 0; round < 2; ++round) {
    write_text(data / "store.json", "broken " + std::to_string(round));
    StoreService store(data.path());
    ok(call(store, "load", {{"path", "store.json"}}));
  }
  EXPECT_EQ(corrupt_copies(data.path(), "store.json").size(), 2u);
}

TEST(StoreService, AStoreThatCannotBeReadIsMovedAsideToo) {
  TempDir data;
  // A directory at the store's path cannot be read as a file. The load still succeeds with the
  // defaults, so length is 1, and the save then replaces the folder with a regular file.
  fs::create_directories(data / "store.json");  // a folder where the file should be
  StoreService store(data.path());
  ok(call(store, "load", {{"path", "store.json"}, {"defaults", {{"k", 1}}}}));
  EXPECT_EQ(ok(call(store, "length", {{"path", "store.json"}})), 1);
  EXPECT_EQ(corrupt_copies(data.path(), "store.json").size(), 1u);
  ok(call(store, "save", {{"path", "store.json"}}));
  EXPECT_TRUE(fs::is_regular_file(data / "store.json"));
}

TEST(StoreService, WritesEveryLoadedStoreAtExitEvenWithoutASave) {
  TempDir data;
  fs::create_directories(data.path());
  // With "blocked" a regular file, "blocked/a.json" can never be created, so that store's save
  // always fails.
  write_text(data / "blocked", "a file where a folder would have to be");
  StoreService store(data.path());
  ok(call(store, "load", {{"path", "blocked/a.json"}}));
  ok(call(store, "load", {{"path", "store.json"}, {"defaults", {{"recentProjects", json::array()}}}}));
  ok(call(store, "set", {{"path", "blocked/a.json"}, {"key", "k"}, {"value", 1}}));
  ok(call(store, "set", {{"path", "store.json"}, {"key", "recentProjects"}, {"value", {"/last.tw"}}}));
  EXPECT_EQ(err(call(store, "save", {{"path", "blocked/a.json"}})).empty(), false);
  // set alone does not write without auto_save, so only on_exit can produce this file.
  EXPECT_FALSE(fs::exists(data / "store.json"));
  store.on_exit();  // the failing store does not stop the others
  EXPECT_EQ(json::parse(read_text(data / "store.json")), (json{{"recentProjects", {"/last.tw"}}}));
}

// With auto_save, every set or delete writes the file at once. delete answers whether the key was
// there, so the second delete answers false.
TEST(StoreService, AutoSaveWritesAfterEachChange) {
  TempDir data;
  StoreService store(data.path());
  ok(call(store, "load", {{"path", "auto.json"}, {"auto_save", true}}));
  ok(call(store, "set", {{"path", "auto.json"}, {"key", "a"}, {"value", 1}}));
  EXPECT_EQ(json::parse(read_text(data / "auto.json")), (json{{"a", 1}}));
  EXPECT_EQ(ok(call(store, "delete", {{"path", "auto.json"}, {"key", "a"}})), true);
  EXPECT_EQ(json::parse(read_text(data / "auto.json")), json::object());
  EXPECT_EQ(ok(call(store, "delete", {{"path", "auto.json"}, {"key", "a"}})), false);
}

TEST(StoreService, AnswersTheSmallQueries) {
  TempDir data;
  StoreService store(data.path());
  // get_store answers null for a name that is not loaded, and once loaded it answers the
  // normalized name: "./store.json" and "store.json" are the same store.
  EXPECT_EQ(ok(call(store, "get_store", {{"path", "store.json"}})), nullptr);
  ok(call(store, "load", {{"path", "./store.json"}, {"defaults", {{"a", 1}}}}));
  EXPECT_EQ(ok(call(store, "get_store", {{"path", "store.json"}})), "store.json");
  EXPECT_EQ(ok(call(store, "has", {{"path", "store.json"}, {"key", "a"}})), true);
  EXPECT_EQ(ok(call(store, "has", {{"path", "store.json"}, {"key", "b"}})), false);
  EXPECT_EQ(ok(call(store, "get", {{"path", "store.json"}, {"key", "b"}})),
            (json{{"exists", false}, {"value", nullptr}}));
  // A second load keeps the store as it is.
  ok(call(store, "set", {{"path", "store.json"}, {"key", "a"}, {"value", 2}}));
  ok(call(store, "load", {{"path", "store.json"}, {"defaults", {{"a", 3}}}}));
  EXPECT_EQ(ok(call(store, "get", {{"path", "store.json"}, {"key", "a"}}))["value"], 2);
  // Reload reads the file again (there is none: the defaults).
  ok(call(store, "reload", {{"path", "store.json"}}));
  EXPECT_EQ(ok(call(store, "get", {{"path", "store.json"}, {"key", "a"}}))["value"], 1);
  // close is not an operation of this service: handle returns false and leaves the rejection to
  // the shell.
  EXPECT_FALSE(call(store, "close", {{"path", "store.json"}}).taken);
}

TEST(StoreService, RefusesBadNamesAndUnloadedStores) {
  TempDir data;
  StoreService store(data.path());
  // An empty path, an absolute path, one that climbs above the data folder at any depth, and one
  // that names a folder are all refused.
  const char* bad_names[] = {"", "/etc/store.json", "../store.json", "a/../../store.json", ".", "sub/.."};
  for (const char* name : bad_names) {
    EXPECT_TRUE(err(call(store, "load", {{"path", name}})).starts_with("invalid store path")) << name;
  }
  EXPECT_EQ(err(call(store, "load", {{"path", std::string("store.json\0x", 12)}})),
            "invalid args `path` for command `load`: invalid value: string \"store.json\\u0000x\", expected a path "
            "without NUL bytes");
  EXPECT_EQ(err(call(store, "get", {{"path", "store.json"}, {"key", "a"}})), "store \"store.json\" is not loaded");
  EXPECT_EQ(err(call(store, "load", {})),
            "invalid args `path` for command `load`: command load missing required key path");
  ok(call(store, "load", {{"path", "store.json"}}));
  EXPECT_EQ(err(call(store, "set", {{"path", "store.json"}, {"key", "a"}})),
            "invalid args `value` for command `set`: command set missing required key value");
  // A relative path into a subfolder is allowed, and save creates the missing subfolder.
  ok(call(store, "load", {{"path", "sub/inner.json"}}));
  ok(call(store, "save", {{"path", "sub/inner.json"}}));
  EXPECT_TRUE(fs::exists(data / "sub/inner.json"));
}

}  // namespace
}  // namespace tarnwick::shell::services
