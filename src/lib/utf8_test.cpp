/*
 * Checks the UTF-8 entry points against the shared case table and against tables of their own. It
 * covers check_utf8's exact failure text, whether is_valid_utf8 and valid_utf8 agree with it on
 * every case, what sequence reports at one index, and how valid_utf8 replaces bad bytes.
 */
#include "lib/utf8.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "lib/utf8_cases_for_test.hpp"

namespace tarnwick::utf8 {
namespace {

// Views the same bytes as unsigned without copying, so the span is only good while the text it was
// made from lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Success becomes "<ok>" so that one EXPECT_EQ compares success and every failure text alike.
std::string error_of(const Status& s) { return s ? "<ok>" : s.error(); }

std::string shown(const std::string& bytes) {
  // The two long cases (1001-byte ASCII runs) end in their fault, so only their last 8 bytes go
  // into the trace.
  return ::testing::PrintToString(bytes.size() > 40 ? bytes.substr(bytes.size() - 8) : bytes);
}

TEST(CheckUtf8, InvalidUtf8IsReportedLikeTheStandardLibrary) {
  for (const auto& c : test_support::utf8_cases()) {
    SCOPED_TRACE(shown(c.bytes));
    EXPECT_EQ(error_of(check_utf8(bytes_of(c.bytes))), c.expected ? c.expected : "<ok>");
  }
}

TEST(CheckUtf8, AsciiFastPathAtEveryAlignment) {
  // The first bad byte is found wherever it falls within an 8-byte word.
  for (std::size_t prefix = 0; prefix < 24; ++prefix) {
    std::string text(prefix, 'z');
    text += "\xFF";
    text += std::string(20, 'z');
    EXPECT_EQ(error_of(check_utf8(bytes_of(text))),
              "invalid utf-8 sequence of 1 bytes from index " + std::to_string(prefix));
  }
}

TEST(Utf8, TheThreeChecksAgreeOnEveryCase) {
  for (const auto& c : test_support::utf8_cases()) {
    SCOPED_TRACE(shown(c.bytes));
    const bool valid = c.expected == nullptr;
    // Any replacement changes the bytes, so unchanged output means valid input.
    EXPECT_EQ(is_valid_utf8(c.bytes), valid);
    EXPECT_EQ(valid_utf8(c.bytes) == c.bytes, valid);
  }
}

TEST(Utf8, SequenceTellsLengthRightBytesAndCutShort) {
  struct Case {
    std::string bytes;
    std::size_t at;
    Sequence expected;
  };
  // A wrong lead gives all zeros. A right lead followed by a wrong byte counts the right bytes.
  // Truncated is set only when the input ends after right bytes.
  const Case cases[] = {
      {"a", 0, {.length = 1}},
      {"\xC3\xA9", 0, {.length = 2}},
      {"x\xE2\x82\xAC", 1, {.length = 3}},
      {"\xF0\x9F\x98\x80", 0, {.length = 4}},
      {"\x80", 0, {}},
      {"\xC0\xAF", 0, {}},
      {"\xE0\x80\x80", 0, {.valid_prefix = 1}},
      {"\xE2\x82(", 0, {.valid_prefix = 2}},
      {"\xF0\x90\x80(", 0, {.valid_prefix = 3}},
      {"\xC3", 0, {.valid_prefix = 1, .truncated = true}},
      {"\xF0\x90\x80", 0, {.valid_prefix = 3, .truncated = true}},
  };
  for (const Case& c : cases) {
    const Sequence found = sequence(bytes_of(c.bytes), c.at);
    EXPECT_EQ(found.length, c.expected.length) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(found.valid_prefix, c.expected.valid_prefix) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(found.truncated, c.expected.truncated) << ::testing::PrintToString(c.bytes);
  }
}

TEST(IsValidUtf8, StrictRules) {
  EXPECT_TRUE(is_valid_utf8("plain"));
  EXPECT_TRUE(is_valid_utf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xFF"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));
}

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEachBadByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Each bad byte gets its own U+FFFD, so a three-byte surrogate becomes three. An embedded NUL is
  // well-formed and stays.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                                  // cut short at the end
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tarnwick::utf8
