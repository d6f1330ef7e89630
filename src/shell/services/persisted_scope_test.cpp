/*
 * Tests for the persisted scope, using real files in a temporary folder. One run grants and a
 * second run restores; a corrupt file is set aside; and malformed entries are skipped by
 * grants_from_json.
 */
#include "shell/services/persisted_scope.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FakeHost;
using testing::TempDir;

TEST(PersistedScope, KeepsGrantsAcrossRuns) {
  TempDir root;
  const fs::path data = root / "data";
  std::ofstream(root / "plan.tw") << "x";
  fs::create_directories(root / "pictures");
  {
    auto scope = std::make_shared<FsScope>();
    PersistedScopeService kept(scope);
    FakeHost host(data);
    kept.init(host);
    scope->allow_file(root / "plan.tw");
    scope->allow_directory(root / "pictures", true);
    // The file exists right after granting, because each grant triggers a write.
    EXPECT_TRUE(fs::exists(data / kPersistedScopeFile));
  }
  // The next run starts with what the last one granted, and nothing more.
  auto scope = std::make_shared<FsScope>();
  PersistedScopeService kept(scope);
  FakeHost host(data);
  kept.init(host);
  EXPECT_TRUE(scope->check((root / "plan.tw").string()).ok());
  // The directory was granted recursively, so a file under it is allowed even though that file was
  // never created.
  EXPECT_TRUE(scope->check((root / "pictures/floor.png").string()).ok());
  // A sibling that was never granted stays denied after the restore.
  EXPECT_FALSE(scope->check((root / "other.tw").string()).ok());
}

TEST(PersistedScope, ACorruptFileIsKeptAsideAndTheScopeStartsEmpty) {
  TempDir root;
  fs::create_directories(root / "data");
  // Text that is not valid JSON is written here, so the read must fail.
  std::ofstream(root / "data" / kPersistedScopeFile) << "{ broken";
  auto scope = std::make_shared<FsScope>();
  PersistedScopeService kept(scope);
  FakeHost host(root / "data");
  kept.init(host);
  EXPECT_TRUE(scope->grants().empty());
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(root / "data")) {
    // Counts the files named with the ".corrupt-" prefix. The test expects exactly one copy, with
    // the scope left empty.
    copies += entry.path().filename().string().starts_with(std::string(kPersistedScopeFile) + ".corrupt-");
  }
  EXPECT_EQ(copies, 1);
}

TEST(PersistedScope, ReadsWellFormedEntriesOnly) {
  // Covers each kind of skipped entry: a relative path, a non-string path, a missing path, and an
  // entry that is not an object.
  const json file = json::parse(R"({"grants": [
      {"path": "/home/a/plan.tw"},
      {"path": "/home/a/pictures", "directory": true, "recursive": true},
      {"path": "relative/plan.tw"},
      {"path": 7},
      {"directory": true},
      "not an object",
      {"path": "/home/a/flat", "directory": "yes", "recursive": 1}
  ]})");
  const std::vector<Grant> expected = {
      {"/home/a/plan.tw", false, false}, {"/home/a/pictures", true, true}, {"/home/a/flat", false, false}};
  EXPECT_EQ(grants_from_json(file), expected);
  // Writing the list and reading it back must give the same grants.
  EXPECT_EQ(grants_from_json(grants_to_json(expected)), expected);
  EXPECT_TRUE(grants_from_json(json::array()).empty());
  EXPECT_TRUE(grants_from_json(json{{"grants", "x"}}).empty());
}

}  // namespace
}  // namespace tarnwick::shell::services
