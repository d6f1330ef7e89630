/*
 * Tests for the JSON file helpers: writing into a folder that does not exist yet and reading the
 * value back, the written text, a missing file, a refused file moved aside, and a write whose
 * folder path runs through a plain file.
 */
#include "shell/services/json_file.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TempDir;

TEST(JsonFile, WritesThroughATemporaryFileAndReadsBack) {
  TempDir root;
  const fs::path file = root / "deeper/folder/data.json";
  ASSERT_TRUE(write_json_file(file, json{{"k", {1, "two"}}}).ok());
  // A null `accept` must take any parsed value, since this read is expected to report no problem.
  JsonFileRead read = read_json_file(file, nullptr);
  EXPECT_TRUE(read.found);
  EXPECT_FALSE(read.problem);
  EXPECT_EQ(read.value, (json{{"k", {1, "two"}}}));
  std::size_t files = 0;
  // Only regular files are counted, so a temporary file left beside data.json would make the count
  // 2.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary left behind
}

TEST(JsonFile, TextIsIndentedByTwoSpaces) {
  EXPECT_EQ(json_file_text(json::object()), "{}");
  EXPECT_EQ(json_file_text(json{{"a", {{"b", json::array()}}}}), "{\n  \"a\": {\n    \"b\": []\n  }\n}");
  EXPECT_EQ(json_file_text(json("\xFF")), "\"\xEF\xBF\xBD\"");
}

TEST(JsonFile, AMissingFileIsNoProblem) {
  TempDir root;
  JsonFileRead read = read_json_file(root / "none.json", nullptr);
  EXPECT_FALSE(read.found);
  EXPECT_FALSE(read.problem);
  EXPECT_TRUE(read.value.is_null());
}

TEST(JsonFile, AnUnacceptedFileIsMovedAside) {
  TempDir root;
  // The file holds valid JSON, an array, so the move aside here comes from `accept` refusing it,
  // not from a parse error.
  std::ofstream(root / "list.json") << "[1]";
  JsonFileRead read = read_json_file(root / "list.json", [](const json& v) { return v.is_object(); });
  EXPECT_TRUE(read.found);
  ASSERT_TRUE(read.problem);
  ASSERT_TRUE(read.kept_as);
  EXPECT_TRUE(read.kept_as->filename().string().starts_with("list.json.corrupt-"));
  EXPECT_FALSE(fs::exists(root / "list.json"));
  EXPECT_TRUE(fs::exists(*read.kept_as));
}

TEST(JsonFile, WritingIntoAFileFails) {
  TempDir root;
  // `plain` is a regular file, so no folder can be created under it and the write has to fail.
  std::ofstream(root / "plain") << "x";
  EXPECT_FALSE(write_json_file(root / "plain/data.json", json::object()).ok());
}

}  // namespace
}  // namespace tarnwick::shell::services
