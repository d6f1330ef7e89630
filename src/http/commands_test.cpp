/*
 * Tests the two commands: http_info turns a lister's networks and an optional port into HttpInfo
 * and its JSON, and add_file reads a file from disk into a ServedFiles table. Fake listers return
 * fixed vectors, so the expected numbers can be worked out by hand. File tests write into a
 * per-process temporary directory, await the command on a one-thread runtime, then inspect the
 * table directly.
 */
#include "http/commands.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "http/test_support.hpp"

namespace tarnwick::http {
namespace {

// Packs four octets with the first in the high byte, the layout LocalAddr uses: ip(10, 1, 2, 3) is
// 167772160 + 65536 + 512 + 3 = 167838211.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

net::NetworkLister lister_of(std::vector<net::LocalNetwork> networks) {
  // The lambda captures the vector by copy, so every call of the lister returns the same networks.
  return [networks] { return Result<std::vector<net::LocalNetwork>>(networks); };
}

TEST(HttpInfo, NumbersHaveTheFirstOctetHigh) {
  Result<HttpInfo> info = http_info(
      lister_of({{ip(10, 1, 2, 3), 8}, {ip(192, 168, 1, 20), 24}, {ip(10, 9, 9, 9), 0}, {ip(10, 8, 0, 6), 32}}), 8080);
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(info->port, 8080);
  ASSERT_EQ(info->local_addrs.size(), 4u);
  // A /8 prefix becomes the mask with the top eight bits set, 0xFF000000 = 4278190080; /24 gives
  // 0xFFFFFF00 = 4294967040.
  EXPECT_EQ(info->local_addrs[0], (LocalAddr{167838211u, 4278190080u}));
  EXPECT_EQ(info->local_addrs[1], (LocalAddr{3232235796u, 4294967040u}));
  // Prefix 0 gives mask 0 and prefix 32 gives all ones, the two ends of the prefix range.
  EXPECT_EQ(info->local_addrs[2], (LocalAddr{ip(10, 9, 9, 9), 0u}));
  EXPECT_EQ(info->local_addrs[3], (LocalAddr{ip(10, 8, 0, 6), 4294967295u}));
  EXPECT_EQ(http_info_json_text(*info),
            "{\"port\":8080,\"local_addrs\":[{\"ip\":167838211,\"subnet_mask\":4278190080},"
            "{\"ip\":3232235796,\"subnet_mask\":4294967040},{\"ip\":168364297,\"subnet_mask\":0},"
            "{\"ip\":168296454,\"subnet_mask\":4294967295}]}");
  // Parsing the text back must equal to_json even though to_json keeps its keys sorted, since JSON
  // object comparison ignores key order.
  EXPECT_EQ(nlohmann::json::parse(http_info_json_text(*info)), to_json(*info));
}

TEST(HttpInfo, NoNetworksGivesAnEmptyList) {
  Result<HttpInfo> info = http_info(lister_of({}), 1);
  ASSERT_TRUE(info);
  EXPECT_EQ(http_info_json_text(*info), "{\"port\":1,\"local_addrs\":[]}");
}

// A listing failure wins over a missing port: the lister's error comes back whether or not a port
// is given.
TEST(HttpInfo, Failures) {
  net::NetworkLister broken = [] {
    return Result<std::vector<net::LocalNetwork>>(fail("Error listing local networks: x"));
  };
  EXPECT_EQ(http_info(broken, 80).error(), "Error listing local networks: x");
  EXPECT_EQ(http_info(broken, std::nullopt).error(), "Error listing local networks: x");
  EXPECT_EQ(http_info(lister_of({{ip(10, 0, 0, 1), 8}}), std::nullopt).error(), "HTTP server is not listening");
}

TEST(HttpInfo, CommandRejectsWhileTheServerHasNoPort) {
  runtime::Runtime runtime(1);
  Result<HttpInfo> info = testing::await_on(runtime, get_http_info());
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error(), ERROR_NOT_LISTENING);
}

class AddFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of the test binary out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() / ("tarnwick-add-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  Result<nlohmann::json> add(const std::string& name, const std::string& path) {
    return testing::await_on(runtime_, add_file(files_, name, path));
  }
  static std::string text(const FileBytes& bytes) { return {bytes->begin(), bytes->end()}; }

  runtime::Runtime runtime_{1};
  ServedFiles files_;
  std::filesystem::path dir_;
};

TEST_F(AddFile, StoresTheBytesAsReadAndReplacesByName) {
  // The length argument keeps the leading NUL bytes, which converting the plain literal would cut
  // off.
  std::string path = write("fw.bin", std::string("\0\1\2firmware", 11));
  Result<nlohmann::json> added = add("abc.bin", path);
  ASSERT_TRUE(added) << added.error();
  EXPECT_TRUE(added->is_null());
  FileBytes first = files_.find("abc.bin");
  EXPECT_EQ(text(first), std::string("\0\1\2firmware", 11));

  // Changing the file on disk leaves the stored copy alone; only a new add_file under the same
  // name picks up the new content.
  write("fw.bin", "changed on disk");
  EXPECT_EQ(text(files_.find("abc.bin")), std::string("\0\1\2firmware", 11));

  ASSERT_TRUE(add("abc.bin", path));
  EXPECT_EQ(text(files_.find("abc.bin")), "changed on disk");
  // A FileBytes taken before the replacement still holds the old bytes, so replacement installs a
  // new buffer rather than overwriting the shared one.
  EXPECT_EQ(text(first), std::string("\0\1\2firmware", 11));
}

TEST_F(AddFile, UnreadablePathsChangeNothing) {
  ASSERT_TRUE(add("keep.bin", write("keep", "old")));
  // A missing file, a directory and an empty path must each fail without touching the existing
  // entry.
  for (const std::string& path : {(dir_ / "missing.bin").string(), dir_.string(), std::string()}) {
    Result<nlohmann::json> added = add("keep.bin", path);
    ASSERT_FALSE(added) << path;
    EXPECT_EQ(added.error(), "Error reading file");
    EXPECT_EQ(text(files_.find("keep.bin")), "old");
  }
  EXPECT_FALSE(add("new.bin", (dir_ / "missing.bin").string()));
  EXPECT_EQ(files_.find("new.bin"), nullptr);
}

TEST_F(AddFile, EmptyFileAndAnyName) {
  ASSERT_TRUE(add("", write("empty", "")));
  EXPECT_EQ(files_.find("")->size(), 0u);
  ASSERT_TRUE(add("a/b", write("x", "x")));
  EXPECT_EQ(text(files_.find("a/b")), "x");
}

TEST_F(AddFile, CommandUsesTheProcessTable) {
  Result<nlohmann::json> added = testing::await_on(runtime_, add_file("global.bin", write("g", "global")));
  ASSERT_TRUE(added);
  EXPECT_EQ(text(served_files().find("global.bin")), "global");
}

}  // namespace
}  // namespace tarnwick::http
