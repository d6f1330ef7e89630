#include "lib/utf8.hpp"

#include <cstring>

namespace tarnwick::utf8 {

namespace {

constexpr bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Inlined into the loops below: the checks of long texts spend their time
// here.
[[gnu::always_inline]] inline Sequence read_sequence(std::span<const std::uint8_t> bytes, std::size_t i) {
  const std::uint8_t lead = bytes[i];
  if (lead < 0x80) return {.length = 1};
  std::size_t length = 0;
  // The range of the second byte; later ones are any continuation byte.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    // A continuation byte, C0/C1 (overlong) or F5..FF (no such code point).
    return {};
  }
  const std::size_t left = bytes.size() - i;
  if (left < 2) return {.valid_prefix = 1, .truncated = true};
  if (bytes[i + 1] < low || bytes[i + 1] > high) return {.valid_prefix = 1};
  for (std::size_t k = 2; k < length; ++k) {
    if (k >= left) return {.valid_prefix = k, .truncated = true};
    if (!is_continuation(bytes[i + k])) return {.valid_prefix = k};
  }
  return {.length = length};
}

// Index of the first ill-formed sequence, or the input's size.
std::size_t first_fault(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* b = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (b[i] < 0x80) {
      // Skip runs of ASCII eight bytes at a time.
      while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, b + i, sizeof word);
        if (word & 0x8080808080808080ull) break;
        i += 8;
      }
      while (i < n && b[i] < 0x80) ++i;
      continue;
    }
    const std::size_t length = read_sequence(bytes, i).length;
    if (length == 0) return i;
    i += length;
  }
  return n;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Sequence sequence(std::span<const std::uint8_t> bytes, std::size_t i) { return read_sequence(bytes, i); }

Status check_utf8(std::span<const std::uint8_t> bytes) {
  const std::size_t at = first_fault(bytes);
  if (at == bytes.size()) return ok_status();
  const Sequence fault = read_sequence(bytes, at);
  if (fault.truncated) return fail("incomplete utf-8 byte sequence from index " + std::to_string(at));
  const std::size_t length = fault.valid_prefix == 0 ? 1 : fault.valid_prefix;
  return fail("invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(at));
}

bool is_valid_utf8(std::string_view text) { return first_fault(bytes_of(text)) == text.size(); }

std::string valid_utf8(std::string_view text) {
  const std::span<const std::uint8_t> bytes = bytes_of(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = read_sequence(bytes, i).length;
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace tarnwick::utf8
