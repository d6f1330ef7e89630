// The strict UTF-8 cases with the text check_utf8 answers for each (nullptr:
// valid), shared by the check's own test and the project-file test, which
// opens each case sealed in a file and expects the same answer.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::test_support {

struct Utf8Case {
  std::string bytes;
  const char* expected;  // nullptr: valid
};

inline std::vector<Utf8Case> utf8_cases() {
  const std::string ascii_run(1001, 'a');
  return {
      {"", nullptr},
      {"plain", nullptr},
      {"\xC2\x80\xDF\xBF", nullptr},                      // U+0080, U+07FF
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80", nullptr},  // U+0800, U+D7FF, U+E000
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", nullptr},      // U+10000, U+10FFFF
      {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"ab\xBF", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong NUL
      {"\xC1\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xC3", "incomplete utf-8 byte sequence from index 0"},
      {"a\xC3(", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xE0\x9F\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xE0\xA0", "incomplete utf-8 byte sequence from index 0"},
      {"\xE0", "incomplete utf-8 byte sequence from index 0"},
      {"\xE0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xE2\x82(", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate U+D800
      {"x\xED\xBF\xBF", "invalid utf-8 sequence of 1 bytes from index 1"},     // surrogate U+DFFF
      {"\xF0\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xF0\x8F\xBF\xBF", "invalid utf-8 sequence of 1 bytes from index 0"},  // overlong
      {"\xF0\x90(", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xF0\x90\x80(", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF0\x90\x80", "incomplete utf-8 byte sequence from index 0"},
      {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
      {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xFE", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"h\xC3\xA9llo\xE2\x82", "incomplete utf-8 byte sequence from index 6"},
      {"\xC3\xA9\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xE2\x82\xAC\xE2\x82\xAC\xF0", "incomplete utf-8 byte sequence from index 6"},
      {ascii_run + "\x80", "invalid utf-8 sequence of 1 bytes from index 1001"},
      {ascii_run + "\xC3\xA9" + ascii_run + "\xC3", "incomplete utf-8 byte sequence from index 2004"},
      {std::string("a\0b", 3), nullptr},
  };
}

}  // namespace tarnwick::test_support
