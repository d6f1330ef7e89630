/*
 * Table-driven tests of the range reading at three levels: single bound pieces, whole header
 * values read into RangeValue, and header to plan to Content-Range for a file of 4096 bytes. A
 * last test covers a file of zero bytes. Every failure message names the input row, so a broken
 * case shows which piece or header caused it.
 */
#include "http/range.hpp"

#include <gtest/gtest.h>

namespace tarnwick::http {
namespace {

using std::nullopt;
using Kind = RangePlan::Kind;

TEST(Range, Bounds) {
  // The rows around 2^64 - 1 pin the overflow guard: the largest value parses, while one more and
  // a twenty-digit run of nines fail. A second "+", a minus sign, spaces, a unit, an exponent or
  // hex digits all make the piece fail.
  const std::pair<const char*, std::optional<std::uint64_t>> table[] = {
      {"0", 0},
      {"1024", 1024},
      {"+7", 7},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", nullopt},
      {"99999999999999999999", nullopt},
      {"", nullopt},
      {"+", nullopt},
      {"++7", nullopt},
      {"-7", nullopt},
      {" 7", nullopt},
      {"7 ", nullopt},
      {"bytes=0", nullopt},
      {"1e3", nullopt},
      {"0x10", nullopt},
  };
  for (auto [piece, expected] : table) EXPECT_EQ(read_range_bound(piece), expected) << '"' << piece << '"';
}

TEST(Range, HeaderValues) {
  struct Case {
    std::optional<std::string_view> header;
    RangeValue expected;
  };
  // Edge rows: in "0-10\t" the tab passes the byte check but makes the end piece "10\t" not a
  // number. In "0-1023,2000-3000" the end piece is "1023,2000", so the end is absent. The leading
  // space in " 0-10" spoils only the start.
  const Case table[] = {
      {nullopt, {nullopt, nullopt}},
      {"", {nullopt, nullopt}},
      {"0-1024", {0, 1024}},
      {"1024-2048", {1024, 2048}},
      {"100-", {100, nullopt}},
      {"-500", {nullopt, 500}},
      {"bytes=0-1023", {nullopt, 1023}},
      {"bytes=100-", {nullopt, nullopt}},
      {"5-5", {5, 5}},
      {"abc", {nullopt, nullopt}},
      {"1-2-3", {1, 2}},
      {"1--3", {1, nullopt}},
      {"+1-+2", {1, 2}},
      {"0-1023,2000-3000", {0, nullopt}},
      {"bytes=0-1023,2000-3000", {nullopt, nullopt}},
      {" 0-10", {nullopt, 10}},
      {"0-10\t", {0, nullopt}},
      {"10-5", {10, 5}},
      {std::string_view("0-10\x80", 5), {nullopt, nullopt}},
      {std::string_view("0-10\x7f", 5), {nullopt, nullopt}},
      {std::string_view("0-10\x01", 5), {nullopt, nullopt}},
  };
  for (const Case& c : table) {
    // An absent header prints as "<absent>" so its row can be told apart from the empty string.
    EXPECT_EQ(read_range(c.header), c.expected) << (c.header ? std::string(*c.header) : "<absent>");
  }
}

// Every worked reading for a file of 4096 bytes.
TEST(Range, PlansForA4096ByteFile) {
  struct Case {
    std::optional<std::string_view> header;
    RangePlan expected;
    const char* content_range;
  };
  // A null content_range marks a whole or refused plan, for which no Content-Range is compared.
  // "4096-" is an empty slice at the very end, while "4097-" is refused.
  const Case table[] = {
      {"0-1024", {Kind::partial, 0, 1024}, "bytes 0-1024/4096"},
      {"1024-2048", {Kind::partial, 1024, 2048}, "bytes 1024-2048/4096"},
      {"100-", {Kind::partial, 100, 4096}, "bytes 100-4096/4096"},
      {"-500", {Kind::partial, 0, 500}, "bytes 0-500/4096"},
      {"bytes=0-1023", {Kind::partial, 0, 1023}, "bytes 0-1023/4096"},
      {"5-5", {Kind::partial, 5, 5}, "bytes 5-5/4096"},
      {"0-4096", {Kind::partial, 0, 4096}, "bytes 0-4096/4096"},
      {"4096-", {Kind::partial, 4096, 4096}, "bytes 4096-4096/4096"},
      {"abc", {Kind::whole, 0, 4096}, nullptr},
      {nullopt, {Kind::whole, 0, 4096}, nullptr},
      {"10-5", {Kind::refused, 10, 5}, nullptr},
      {"0-5000", {Kind::refused, 0, 5000}, nullptr},
      {"4097-", {Kind::refused, 4097, 4096}, nullptr},
  };
  for (const Case& c : table) {
    std::string name = c.header ? std::string(*c.header) : "<absent>";
    // Feeds read_range into plan_range, so each row tests the whole path from header to plan.
    RangePlan plan = plan_range(read_range(c.header), 4096);
    EXPECT_EQ(plan, c.expected) << name;
    if (c.content_range) {
      EXPECT_EQ(content_range(plan, 4096), c.content_range) << name;
    }
  }
}

TEST(Range, EmptyFile) {
  // With no bounds, an empty file is still sent whole.
  EXPECT_EQ(plan_range({}, 0), (RangePlan{Kind::whole, 0, 0}));
  EXPECT_EQ(plan_range({0, nullopt}, 0), (RangePlan{Kind::partial, 0, 0}));
  // An end of 1 is above the length 0, so the plan is refused.
  EXPECT_EQ(plan_range({nullopt, 1}, 0).kind, Kind::refused);
}

}  // namespace
}  // namespace tarnwick::http
