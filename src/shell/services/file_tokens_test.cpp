/*
 * Tests FileTokens: the format and single use of a token, uniqueness over many issues, and expiry
 * driven by a fake clock the test advances by hand.
 */
#include "shell/services/file_tokens.hpp"

#include <set>

#include <gtest/gtest.h>

namespace tarnwick::shell::services {
namespace {

using namespace std::chrono_literals;

TEST(FileTokens, ServeEachFileOnce) {
  FileTokens tokens;
  const std::string token = tokens.issue("/data/plan.png");
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(tokens.take(token), std::filesystem::path("/data/plan.png"));
  EXPECT_EQ(tokens.take(token), std::nullopt);
  // Strings never issued, empty or short, find nothing.
  EXPECT_EQ(tokens.take(""), std::nullopt);
  EXPECT_EQ(tokens.take("0123"), std::nullopt);
}

TEST(FileTokens, AreNeverTheSame) {
  FileTokens tokens;
  std::set<std::string> seen;
  // 1000 issues give 1000 distinct tokens.
  for (int i = 0; i < 1000; ++i) seen.insert(tokens.issue("/f"));
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(FileTokens, ExpireWhenNotFetched) {
  auto now = std::chrono::steady_clock::time_point{};
  FileTokens tokens(10s, [&] { return now; });
  const std::string early = tokens.issue("/a");
  now += 5s;
  const std::string late = tokens.issue("/b");
  now += 6s;
  // early expires at 10 s and now is 11 s, so it is gone. late, issued at 5 s, lives until 15 s.
  EXPECT_EQ(tokens.take(early), std::nullopt);
  EXPECT_EQ(tokens.take(late), std::filesystem::path("/b"));
  now += 60s;
  // At 71 s, early was purged and late was taken, so only /c remains.
  tokens.issue("/c");
  EXPECT_EQ(tokens.live(), 1u);  // expired ones do not pile up
}

}  // namespace
}  // namespace tarnwick::shell::services
