/*
 * Reads JSON values from the page into typed results (string, path, byte list, f32). Each reader
 * checks the JSON type first, then the range or content. On a mismatch it returns a Failure whose
 * text names the offending value through describe. describe uses float_text so that floating point
 * values keep a decimal form.
 */
#include "lib/json_read.hpp"

#include <cmath>
#include <limits>

namespace tarnwick::json_read {

namespace {

// Shortest text that reads back to the same double, as "1.5" or "1e300"; a
// whole double keeps a trailing ".0" so that it reads as floating point.
std::string float_text(double d) {
  // Non-finite values are named here because nlohmann's dump writes them as null.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  json j = d;
  std::string text = j.dump();
  // A text such as "1e300" already holds an "e", so nothing is appended to it.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case json::value_t::string:
      // Dumping the string as JSON adds quotes and escapes, so a"b shows as "a\"b".
      return "string " + json(value.get<std::string>()).dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    // Discarded values, and any type not listed, fall through to "unit value".
    case json::value_t::discarded:
      break;
  }
  return "unit value";
}

Failure invalid_type(const json& found, std::string_view expected) {
  return fail("invalid type: " + describe(found) + ", expected " + std::string(expected));
}

Failure invalid_value(const json& found, std::string_view expected) {
  return fail("invalid value: " + describe(found) + ", expected " + std::string(expected));
}

Failure invalid_length(std::size_t length, std::string_view expected) {
  return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Failure missing_field(std::string_view name) { return fail("missing field `" + std::string(name) + "`"); }

Result<std::string> read_string(const json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Result<std::string> read_path(const json& value) {
  Result<std::string> text = read_string(value);
  // The NUL check runs only after a successful read, so a non-string keeps its "expected a string"
  // error.
  if (text && holds_nul(*text)) return invalid_value(value, PATH_EXPECTED);
  return text;
}

Result<std::vector<std::uint8_t>> read_bytes(const json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const json& element : value) {
    // Non-negative integers may be stored as unsigned and negative ones as signed, so both kinds
    // are range-checked. For example, 256 fails as "integer `256`" and -1 as "integer `-1`".
    if (element.is_number_unsigned()) {
      if (element.get<std::uint64_t>() > 255) return invalid_value(element, "u8");
    } else if (element.is_number_integer()) {
      auto n = element.get<std::int64_t>();
      if (n < 0 || n > 255) return invalid_value(element, "u8");
    } else {
      return invalid_type(element, "u8");
    }
    // The range checks above ensure 0..255 here, so reading the value as int64 and narrowing it is
    // exact.
    bytes.push_back(static_cast<std::uint8_t>(element.get<std::int64_t>()));
  }
  return bytes;
}

Result<float> read_f32(const json& value) {
  if (!value.is_number()) return invalid_type(value, "f32");
  // Integers are read as double first, so 3 becomes 3.0f.
  return static_cast<float>(value.get<double>());
}

}  // namespace tarnwick::json_read
