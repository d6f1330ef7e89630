// How the file service reads a request's "range" header.
//
// This is the devices' own reading, kept exactly because their downloads rely
// on it; it is not the usual HTTP reading:
// - the value is split at every "-"; the first piece is the start, the
//   second the end, each an unsigned 64-bit decimal number with at most one
//   leading "+"; a piece that is not such a number leaves that bound absent;
//   pieces after the second are ignored;
// - no unit is removed, so "bytes=0-1023" has no start (its first piece is
//   "bytes=0") and an end of 1023;
// - the end is exclusive: the slice is [start, end), and Content-Range names
//   the same exclusive end ("bytes 0-1024/4096" for "0-1024");
// - an absent start is 0, an absent end is the content's length; with both
//   absent the whole file is sent with 200.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::http {

struct RangeValue {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;

  bool operator==(const RangeValue&) const = default;
};

// One piece of the value: unsigned decimal, one optional leading "+", no
// other character, at most 2^64 - 1.
std::optional<std::uint64_t> read_range_bound(std::string_view piece);

// The header's value as the devices mean it. `header` is absent when the
// request has no range header. A value holding any byte other than a tab or
// a visible ASCII character (0x20..0x7E) counts as no range at all.
RangeValue read_range(std::optional<std::string_view> header);

// What a request gets from a file of `length` bytes.
struct RangePlan {
  enum class Kind {
    whole,    // 200 with every byte
    partial,  // 206 with [start, end)
    refused,  // start above end, or end above the length: nothing of the file
  };
  Kind kind = Kind::whole;
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // exclusive

  bool operator==(const RangePlan&) const = default;
};

RangePlan plan_range(const RangeValue& range, std::uint64_t length);

// "bytes <start>-<end>/<length>", end exclusive as above.
std::string content_range(const RangePlan& plan, std::uint64_t length);

}  // namespace tarnwick::http
