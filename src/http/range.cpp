/*
 * Turns the devices' range header into optional bounds, then into a plan against a file's length,
 * then into Content-Range text. read_range checks the bytes, splits at dashes and passes the first
 * two pieces to read_range_bound. plan_range fills in absent bounds and picks whole, partial or
 * refused. content_range prints the plan's exclusive end unchanged.
 */
#include "http/range.hpp"

#include <limits>

namespace tarnwick::http {

std::optional<std::uint64_t> read_range_bound(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Keeps value * 10 + digit within 2^64 - 1. For "18446744073709551616" the last step has value
    // 1844674407370955161 and digit 6, and (max - 6) / 10 is 1844674407370955160, so the piece is
    // refused. With a last digit of 5 the limit is 1844674407370955161, so that value is accepted.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

RangeValue read_range(std::optional<std::string_view> header) {
  if (!header) return {};
  for (char c : *header) {
    auto byte = static_cast<unsigned char>(c);
    // One bad byte rejects the whole value before any split, so "0-10\x80" gives no bounds at all.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return {};
  }
  std::string_view value = *header;
  std::size_t dash = value.find('-');
  RangeValue range;
  // With no dash, substr(0, npos) takes the whole value as the start piece, so "abc" leaves both
  // bounds absent.
  range.start = read_range_bound(value.substr(0, dash));
  if (dash != std::string_view::npos) {
    std::string_view rest = value.substr(dash + 1);
    // The end piece stops at the next dash, so "1-2-3" gives an end of 2.
    range.end = read_range_bound(rest.substr(0, rest.find('-')));
  }
  return range;
}

RangePlan plan_range(const RangeValue& range, std::uint64_t length) {
  if (!range.start && !range.end) return RangePlan{RangePlan::Kind::whole, 0, length};
  std::uint64_t start = range.start.value_or(0);
  std::uint64_t end = range.end.value_or(length);
  // A refused plan keeps the bounds it computed, e.g. "4097-" on 4096 bytes gives 4097 and 4096.
  // Equal bounds such as "5-5" pass as an empty partial slice.
  if (start > end || end > length) return RangePlan{RangePlan::Kind::refused, start, end};
  return RangePlan{RangePlan::Kind::partial, start, end};
}

std::string content_range(const RangePlan& plan, std::uint64_t length) {
  return "bytes " + std::to_string(plan.start) + "-" + std::to_string(plan.end) + "/" + std::to_string(length);
}

}  // namespace tarnwick::http
