// The one UTF-8 check of the native half, with the strict rules: no overlong
// forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF. Three entry
// points over one reading of a sequence:
//   check_utf8      the project text that open_tw answers: the first fault
//                   as a text, worded as the standard library words it;
//   is_valid_utf8   a yes or no (the file name of an HTTP request);
//   valid_utf8      text that may hold anything (file contents, file names,
//                   system facts) made fit for JSON, each bad byte replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tarnwick::utf8 {

// What starts at one index of the input.
struct Sequence {
  // Bytes of the well-formed sequence there; 0 when it is ill-formed.
  std::size_t length = 0;
  // When ill-formed: how many of its bytes are right (the lead counts as
  // right when it may begin a sequence); 0 when the lead itself is wrong.
  std::size_t valid_prefix = 0;
  // When ill-formed: every byte there was right, but the input ends first.
  bool truncated = false;
};

// The sequence at bytes[i]; i must be an index of the input.
Sequence sequence(std::span<const std::uint8_t> bytes, std::size_t i);

// Ok for well-formed input. Failures:
//   "invalid utf-8 sequence of N bytes from index I"   (N: the sequence's
//       right bytes, at least 1; I: where it starts)
//   "incomplete utf-8 byte sequence from index I"      the input ends inside
//       a sequence that was right so far
// Runs of ASCII are skipped eight bytes at a time.
Status check_utf8(std::span<const std::uint8_t> bytes);

bool is_valid_utf8(std::string_view text);

// The text with every byte that does not belong to a well-formed sequence
// replaced by U+FFFD (one replacement a byte).
std::string valid_utf8(std::string_view text);

}  // namespace tarnwick::utf8
