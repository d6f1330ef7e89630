// Coverage footprint of a locator: the 32 points where the edge of its tilted
// coverage cone meets the floor plane z = 0, answered to the page's
// `generate_coverage_points` command.
//
// Geometry (all in 32-bit floats, single-precision C library functions):
//   R = tanf(A) * L.z                       ring radius on the floor
//   theta = acosf(cosf(pitch) * cosf(roll)) tilt of the boresight
//   psi = atan2f(tanf(roll), tanf(pitch)) + pi/2   heading of the tilt axis
//   a_j = ((float)j * 0.03125f * 3.1415927f) * 2,  P_j = (L.x + R cos a_j, L.y + R sin a_j, 0)
//   p = M * (P_j - L) + L, M the right-handed rotation by theta about the
//   horizontal axis through L with direction (cos psi, sin psi, 0)
//   Q_j = p + t * (p - L), t = -p.z / (p.z - L.z)
// Yaw is read and checked but does not enter: the axis always lies a quarter
// turn from the tilt direction. No reach limit is applied.
//
// Rays that do not descend (tilt plus availableAngle reaching a quarter turn)
// get the same projection formula, unchanged: a rising ray gives the point
// where its backward extension meets the floor, i.e. a point behind the
// locator; a level ray divides by zero and gives coordinates that are not
// finite (written as null). A locator at height 0 gives NaN for every x and y
// (all written as null). Every reply still has 32 points in ring order and
// every z is 0.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace tarnwick::coverage {

using nlohmann::json;

struct Point3d {
  float x, y, z;
};

// Radians. `yaw` must be present and well formed but is not used.
struct Rotate {
  float yaw, pitch, roll;
};

inline constexpr std::size_t kCoveragePointCount = 32;
using CoveragePoints = std::array<Point3d, kCoveragePointCount>;

// --- Reading ---------------------------------------------------------------
// Object form: {"x":..,"y":..,"z":..}; keys are looked at in field order, other
// keys are ignored, each value is any JSON number converted to float.
//   missing key       -> "missing field `x`"
//   not a number      -> "invalid type: string \"a\", expected f32"
//   not an object     -> "invalid type: <found>, expected struct Point3d"
Result<Point3d> read_point3d(const json& value);
// Array form: [x, y, z]. Elements are read in order, so an ill-typed element
// is reported before a wrong length.
//   too short         -> "invalid length 2, expected struct Point3d with 3 elements"
//   too long          -> "invalid length 4, expected fewer elements in array"
//   not an array      -> "invalid type: <found>, expected struct Point3d"
Result<Point3d> read_point3d_array(const json& value);
// Either form; anything else -> "invalid type: <found>, expected struct Point3d".
Result<Point3d> read_point3d_value(const json& value);

// The same for Rotate, keys yaw, pitch, roll, expectation "struct Rotate"
// ("struct Rotate with 3 elements" for a short array).
Result<Rotate> read_rotate(const json& value);
Result<Rotate> read_rotate_array(const json& value);
Result<Rotate> read_rotate_value(const json& value);

// --- Computing -------------------------------------------------------------
// The 32 floor points Q_0..Q_31 for locator position `locator` (z = mounting
// height), orientation `rotate` and cone half-angle `available_angle`.
// Never fails and never allocates.
CoveragePoints generate_coverage_points(Point3d locator, Rotate rotate, float available_angle);

// --- Writing ---------------------------------------------------------------
// Shortest decimal text that reads back to the same float ("0.1", "1e-45",
// "3.4028235e+38", "16777216", "-0"), or "null" when `value` is not finite.
// Writes at most kMaxFloatTextLength characters to `out` and returns the
// number written. No allocation.
inline constexpr std::size_t kMaxFloatTextLength = 16;
std::size_t write_float_text(float value, char* out);

// Appends {"x":<x>,"y":<y>,"z":<z>} to `out`, numbers as write_float_text.
void write_point3d_text(const Point3d& point, std::string& out);

// The reply as JSON text: [{"x":..,"y":..,"z":..}, ... 32 points], compact,
// shortest float texts. One allocation (the text is reserved up front).
std::string coverage_reply_json(const CoveragePoints& points);

// One reply point as a JSON value {"x","y","z"} (nlohmann::json keeps object
// keys sorted, which for x, y, z is the field order). Each finite coordinate
// is stored as the double nearest to the float's shortest decimal text, so the
// value a JSON reader gets from dump() equals the one it gets from the
// shortest text (0.1f is dumped as 0.1, not 0.10000000149011612); dump()
// still spells some numbers its own way ("16777216.0", "-0.0"). Non-finite
// coordinates are null. Use coverage_reply_json where the text itself must be
// the shortest form.
json write_point3d(const Point3d& point);
// The 32 points as a JSON array of write_point3d values.
json coverage_reply_value(const CoveragePoints& points);

// --- The command -------------------------------------------------------------
// Reads `locatorPoint`, `rotate` and `availableAngle` from the argument object
// in that order, computes the points and returns the reply JSON text. The first
// faulty argument gives the rejection text
//   "invalid args `<key>` for command `generate_coverage_points`: <reader text>"
// or, for an absent key (an argument value that is not an object has no keys),
//   "invalid args `<key>` for command `generate_coverage_points`: command
//    generate_coverage_points missing required key <key>"
Result<std::string> run_coverage_command(const json& args);
// The same, with the reply as a JSON value (see write_point3d).
Result<json> run_coverage_command_value(const json& args);

}  // namespace tarnwick::coverage
