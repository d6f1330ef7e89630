/*
 * Checks valid_utf8 against pairs of input and expected output, covering empty, ASCII, multi-byte,
 * truncated and rejected forms.
 */
#include "shell/services/utf8.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell::services {
namespace {

TEST(ValidUtf8, KeepsWellFormedTextAndReplacesEachBadByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A rejected lead makes each continuation byte after it fail on its own, so the bad three-byte
  // and four-byte inputs give one replacement per byte; an embedded NUL is valid and is kept.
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
}  // namespace tarnwick::shell::services
