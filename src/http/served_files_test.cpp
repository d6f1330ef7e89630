/*
 * Tests that lookups match names exactly and that any string, even an empty one, works as a key.
 * They also check that replacing a name leaves handles already taken on the old bytes, and that
 * finds running during repeated inserts each see one complete content.
 */
#include "http/served_files.hpp"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace tarnwick::http {
namespace {

// Wraps a byte list as immutable shared bytes, the type insert takes.
FileBytes bytes(std::initializer_list<std::uint8_t> list) { return std::make_shared<std::vector<std::uint8_t>>(list); }

TEST(ServedFiles, FindsExactNamesOnly) {
  ServedFiles files;
  files.insert("fw.bin", bytes({1, 2, 3}));
  ASSERT_NE(files.find("fw.bin"), nullptr);
  EXPECT_EQ(*files.find("fw.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(files.find("FW.bin"), nullptr);
  EXPECT_EQ(files.find("fw.bin "), nullptr);
  EXPECT_EQ(files.find(""), nullptr);
}

TEST(ServedFiles, ReplacingLeavesEarlierHandlesIntact) {
  ServedFiles files;
  files.insert("fw.bin", bytes({1, 2, 3}));
  FileBytes during_download = files.find("fw.bin");
  files.insert("fw.bin", bytes({9}));
  EXPECT_EQ(*files.find("fw.bin"), (std::vector<std::uint8_t>{9}));
  EXPECT_EQ(*during_download, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(ServedFiles, AnyNameIsStored) {
  ServedFiles files;
  files.insert("", bytes({1}));
  files.insert("a/b", bytes({2}));
  EXPECT_EQ(files.find("")->at(0), 1);
  EXPECT_EQ(files.find("a/b")->at(0), 2);
}

// Readers always see one whole content, never a torn or missing entry.
TEST(ServedFiles, ConcurrentReadersAndWriter) {
  ServedFiles files;
  // Each content is filled with a single byte value, so front() == back() would catch a vector
  // mixing two contents.
  files.insert("fw.bin", std::make_shared<std::vector<std::uint8_t>>(1000, 0));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  readers.reserve(4);
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      while (!stop) {
        FileBytes found = files.find("fw.bin");
        if (!found || found->size() != 1000 || found->front() != found->back()) ++bad;
      }
    });
  }
  for (int i = 1; i <= 500; ++i) {
    // Round i fills with i cast to a byte, so values wrap after 255. Only the size and uniformity
    // are checked, not the value.
    files.insert("fw.bin", std::make_shared<std::vector<std::uint8_t>>(1000, static_cast<std::uint8_t>(i)));
  }
  // Set only after the last insert, so the readers overlap every write.
  stop = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace tarnwick::http
