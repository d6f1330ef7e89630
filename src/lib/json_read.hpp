// Typed reading of JSON values that come from the page, with error texts in
// the wording the page has always seen: "invalid type: string \"a\", expected
// a string", "invalid value: integer `256`, expected u8", "missing field `x`".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace tarnwick::json_read {

using nlohmann::json;

// How a value is named in an error: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"abc\"", "sequence", "map".
std::string describe(const json& value);

// "invalid type: <describe(found)>, expected <expected>"
Failure invalid_type(const json& found, std::string_view expected);
// "invalid value: <describe(found)>, expected <expected>"
Failure invalid_value(const json& found, std::string_view expected);
// "invalid length <n>, expected <expected>"
Failure invalid_length(std::size_t length, std::string_view expected);
// "missing field `<name>`"
Failure missing_field(std::string_view name);

Result<std::string> read_string(const json& value);
// A string naming a file or folder. A NUL byte cannot be part of a path (the
// system would read the path only up to it), so a string holding one is
// refused: "invalid value: string \"a.tw\\u0000.b\", expected a path without NUL bytes".
Result<std::string> read_path(const json& value);
// The same check for a path that came some other way.
bool holds_nul(std::string_view text);
inline constexpr std::string_view PATH_EXPECTED = "a path without NUL bytes";
// A JSON array whose elements are integers 0..255.
Result<std::vector<std::uint8_t>> read_bytes(const json& value);
// Any JSON number, converted to the nearest 32-bit float.
Result<float> read_f32(const json& value);

}  // namespace tarnwick::json_read
