/*
 * Tests FsScope against a temporary tree built in SetUp. The tree has a recursively granted folder
 * holding links that lead out of it or up to the root. It also has a link from outside leading
 * into it, a folder granted without recursion, and a folder whose name starts with the granted
 * folder's name. Last comes a single granted file with a link to it. A table of path texts and
 * expected answers covers normalization, links, the depth limit, name-prefix lookalikes and
 * malformed input. Further tests check the refusal messages, that check returns the resolved path,
 * which grants reach the listener, and that an empty scope refuses everything.
 */
#include "shell/services/fs_scope.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Parent folders are made first so the tree can be built in any order.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    touch(root / "granted/a.txt");
    touch(root / "granted/sub/b.txt");
    touch(root / "flat/c.txt");
    touch(root / "flat/deep/d.txt");
    touch(root / "granted-evil/x.txt");
    touch(root / "secret.txt");
    touch(root / "chosen.tw");
    // out and relative-out reach secret.txt from inside the grant. up points at the root, so paths
    // through it leave and can come back in.
    fs::create_symlink(root / "secret.txt", root / "granted/out");
    fs::create_symlink(root.path(), root / "granted/up");
    // A relative target is read from the link's own folder, so it names root/secret.txt.
    fs::create_symlink("../secret.txt", root / "granted/relative-out");
    fs::create_symlink(root / "granted", root / "way-in");
    fs::create_symlink(root / "chosen.tw", root / "chosen-link.tw");
    scope.allow_directory(root / "granted", true);
    scope.allow_directory(root / "flat", false);
    scope.allow_file(root / "chosen.tw");
  }

  // Only whether check succeeded; the message is ignored here.
  bool allowed(const std::string& path) { return scope.check(path).ok(); }

  TempDir root;
  FsScope scope;
};

TEST_F(FsScopeTest, AdmitsOnlyWhatWasGranted) {
  const std::string r = root.path().string();
  struct Case {
    std::string path;
    bool allowed;
  };
  // Cases range from plain members, trailing separators, files not yet made and "." or ".." forms,
  // to links in both directions. They also cover the non-recursive depth limit, file grants with a
  // suffix, the root and "/", relative and empty text, and a NUL kept by an explicit length of 15.
  const Case cases[] = {
      {r + "/granted/a.txt", true},
      {r + "/granted/sub/b.txt", true},
      {r + "/granted", true},
      {r + "/granted/", true},
      {r + "/granted/not-yet.txt", true},  // a file to be made there
      {r + "/granted/./sub//b.txt", true},
      {r + "/granted/sub/../a.txt", true},
      {r + "/way-in/a.txt", true},  // a link from outside that leads inside
      {r + "/flat/c.txt", true},
      {r + "/flat", true},
      {r + "/flat/deep/d.txt", false},  // not recursive
      {r + "/flat/deep", true},         // a direct child is
      {r + "/chosen.tw", true},
      {r + "/chosen-link.tw", true},  // a link to the granted file
      {r + "/secret.txt", false},
      {r + "/granted/../secret.txt", false},
      {r + "/granted/sub/../../secret.txt", false},
      {r + "/granted/out", false},  // a link out of the grant
      {r + "/granted/relative-out", false},
      {r + "/granted/up/secret.txt", false},
      {r + "/granted/up/granted/a.txt", true},  // out and back in
      {r + "/granted-evil/x.txt", false},       // same prefix, other folder
      {r + "/chosen.tw/x", false},
      {r + "/chosen.tw2", false},
      {r, false},
      {"/", false},
      {"granted/a.txt", false},  // relative
      {"", false},
      {std::string("/granted\0/a.txt", 15), false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(c.path), c.allowed) << c.path;
}

TEST_F(FsScopeTest, ExplainsARefusal) {
  auto outside = scope.check((root / "secret.txt").string());
  ASSERT_FALSE(outside.ok());
  EXPECT_EQ(outside.error(), "forbidden path: " + (root / "secret.txt").string() + " is outside the file-access scope");
  // A relative text gets the "only absolute paths" message rather than the scope message.
  auto relative = scope.check("a.txt");
  ASSERT_FALSE(relative.ok());
  EXPECT_EQ(relative.error(), "forbidden path: a.txt (only absolute paths are accepted)");
}

TEST_F(FsScopeTest, AnswersTheResolvedPath) {
  // What is opened afterwards is what was checked, not the text as given.
  auto resolved = scope.check((root / "granted/sub/../a.txt").string());
  ASSERT_TRUE(resolved.ok());
  EXPECT_EQ(*resolved, root / "granted/a.txt");
  // A link from outside resolves to the target inside the grant.
  auto through_link = scope.check((root / "way-in/a.txt").string());
  ASSERT_TRUE(through_link.ok());
  EXPECT_EQ(*through_link, root / "granted/a.txt");
}

TEST(FsScope, TellsTheListenerOfNewGrantsOnly) {
  TempDir root;
  touch(root / "a.txt");
  FsScope scope;
  std::vector<Grant> told;
  scope.on_grant([&](const Grant& grant) { told.push_back(grant); });
  scope.allow_file(root / "a.txt");
  // This duplicate is not told. restore adds without telling, so two are told and three are kept;
  // the restored path need not exist.
  scope.allow_file(root / "a.txt");  // the same again
  scope.allow_directory(root.path(), true);
  scope.restore(Grant{root / "kept", true, false});
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], (Grant{root / "a.txt", false, false}));
  EXPECT_EQ(told[1], (Grant{root.path(), true, true}));
  EXPECT_EQ(scope.grants().size(), 3u);
}

TEST(FsScope, StartsEmpty) {
  FsScope scope;
  // Nothing is granted, so even "/" is refused.
  EXPECT_FALSE(scope.check("/etc/passwd").ok());
  EXPECT_FALSE(scope.check("/").ok());
}

}  // namespace
}  // namespace tarnwick::shell::services
