/*
 * Serves generate_coverage_points: it reads a locator point, a rotation and an angle, and computes
 * kCoveragePointCount points on the ground plane z = 0. A ring of radius tan(angle)*z around the
 * locator's foot is tilted about a horizontal axis through the locator, and each tilted point is
 * projected from the locator onto z = 0. Points and rotations are read either as keyed objects or
 * as three-element arrays. Results are written either as JSON text from the shortest float text,
 * or as json values that hold the nearest double to that text.
 */
#include "coverage/coverage_points.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "lib/json_read.hpp"

// This file is compiled with -ffp-contract=off and without fast-math: every
// float operation below is rounded exactly where it is written.

namespace tarnwick::coverage {

namespace {

constexpr std::string_view kCommandName = "generate_coverage_points";

using Triple = std::array<float, 3>;
using Keys = std::array<std::string_view, 3>;

constexpr Keys kPointKeys{"x", "y", "z"};
constexpr Keys kRotateKeys{"yaw", "pitch", "roll"};
constexpr std::string_view kPointName = "struct Point3d";
constexpr std::string_view kRotateName = "struct Rotate";

// Keys are read in x, y, z (or yaw, pitch, roll) order, so the first missing or bad key is the one
// reported; keys other than these are not looked at.
Result<Triple> read_object_form(const json& value, std::string_view struct_name, const Keys& keys) {
  if (!value.is_object()) return json_read::invalid_type(value, struct_name);
  Triple fields{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    auto found = value.find(keys[i]);
    if (found == value.end()) return json_read::missing_field(keys[i]);
    Result<float> field = json_read::read_f32(*found);
    if (!field) return field.failure();
    fields[i] = *field;
  }
  return fields;
}

Result<Triple> read_array_form(const json& value, std::string_view struct_name) {
  if (!value.is_array()) return json_read::invalid_type(value, struct_name);
  const std::size_t length = value.size();
  Triple fields{};
  // Elements are taken in order; the length is judged after the elements
  // that fit have been read.
  for (std::size_t i = 0; i < length && i < fields.size(); ++i) {
    Result<float> field = json_read::read_f32(value[i]);
    if (!field) return field.failure();
    fields[i] = *field;
  }
  if (length < fields.size()) {
    return json_read::invalid_length(length, std::string(struct_name) + " with 3 elements");
  }
  if (length > fields.size()) return json_read::invalid_length(length, "fewer elements in array");
  return fields;
}

Result<Triple> read_either_form(const json& value, std::string_view struct_name, const Keys& keys) {
  if (value.is_object()) return read_object_form(value, struct_name, keys);
  if (value.is_array()) return read_array_form(value, struct_name);
  return json_read::invalid_type(value, struct_name);
}

Result<Point3d> to_point(Result<Triple> fields) {
  if (!fields) return fields.failure();
  return Point3d{(*fields)[0], (*fields)[1], (*fields)[2]};
}

Result<Rotate> to_rotate(Result<Triple> fields) {
  if (!fields) return fields.failure();
  return Rotate{(*fields)[0], (*fields)[1], (*fields)[2]};
}

// One named argument of the command, with the dispatcher's rejection texts.
template <class T, class Reader>
Result<T> read_argument(const json& args, std::string_view key, Reader reader) {
  std::string head = "invalid args `";
  head.append(key).append("` for command `").append(kCommandName).append("`: ");
  // A non-object argument set is reported as a missing key, the same as an absent one.
  auto found = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || found == args.end()) {
    head.append("command ").append(kCommandName).append(" missing required key ").append(key);
    return fail(std::move(head));
  }
  Result<T> read = reader(*found);
  if (!read) return fail(head + read.error());
  return read;
}

// Arguments are checked in the order locatorPoint, rotate, availableAngle, and the first failure
// is the answer.
Result<CoveragePoints> points_from_arguments(const json& args) {
  Result<Point3d> locator = read_argument<Point3d>(args, "locatorPoint", read_point3d_value);
  if (!locator) return locator.failure();
  Result<Rotate> rotate = read_argument<Rotate>(args, "rotate", read_rotate_value);
  if (!rotate) return rotate.failure();
  Result<float> angle = read_argument<float>(args, "availableAngle", json_read::read_f32);
  if (!angle) return angle.failure();
  return generate_coverage_points(*locator, *rotate, *angle);
}

// {"x":,"y":,"z":} plus three numbers.
constexpr std::size_t kMaxPointTextLength = 16 + 3 * kMaxFloatTextLength;
// It counts one comma per point plus the brackets, one comma more than is written, so the reserve
// is always enough.
constexpr std::size_t kMaxReplyTextLength = 2 + kCoveragePointCount * (kMaxPointTextLength + 1);

// Reading back the shortest text means 0.1f becomes the double 0.1 instead of the widened
// 0.100000001490116.
json coordinate_value(float value) {
  if (!std::isfinite(value)) return nullptr;
  char text[kMaxFloatTextLength];
  const std::size_t length = write_float_text(value, text);
  double nearest = 0;
  auto [end, error] = std::from_chars(text, text + length, nearest);
  if (error != std::errc{} || end != text + length) {
    throw std::logic_error("float text does not read back: " + std::string(text, length));
  }
  return nearest;
}

}  // namespace

Result<Point3d> read_point3d(const json& value) { return to_point(read_object_form(value, kPointName, kPointKeys)); }

Result<Point3d> read_point3d_array(const json& value) { return to_point(read_array_form(value, kPointName)); }

Result<Point3d> read_point3d_value(const json& value) {
  return to_point(read_either_form(value, kPointName, kPointKeys));
}

Result<Rotate> read_rotate(const json& value) { return to_rotate(read_object_form(value, kRotateName, kRotateKeys)); }

Result<Rotate> read_rotate_array(const json& value) { return to_rotate(read_array_form(value, kRotateName)); }

Result<Rotate> read_rotate_value(const json& value) {
  return to_rotate(read_either_form(value, kRotateName, kRotateKeys));
}

CoveragePoints generate_coverage_points(Point3d locator, Rotate rotate, float available_angle) {
  const Point3d& l = locator;

  // With z = 3 and an angle of 1 radian, the radius is 1.5574 * 3 ≈ 4.672.
  const float radius = ::tanf(available_angle) * l.z;
  // Zero pitch and roll give acos(1) = 0, so the ring is not tilted. atan2f(0, 0) is 0, so the
  // heading is then pi/2.
  const float tilt = ::acosf(::cosf(rotate.pitch) * ::cosf(rotate.roll));
  const float heading = ::atan2f(::tanf(rotate.roll), ::tanf(rotate.pitch)) + 1.5707964f;

  // Unit axis u of the tilt, horizontal, through the locator.
  const float dx = ::cosf(heading);
  const float dy = ::sinf(heading);
  const float dz = 0.0f;
  // Since dz is 0 the norm is 1 up to rounding; dividing keeps u a unit vector for the rotation
  // matrix.
  const float norm = ::sqrtf(dx * dx + dy * dy + dz * dz);
  const float ux = dx / norm;
  const float uy = dy / norm;
  const float uz = dz / norm;

  // Right-handed rotation by the tilt about u.
  const float c = ::cosf(tilt);
  const float s = ::sinf(tilt);
  const float m = 1.0f - c;
  // The axis-angle (Rodrigues) rotation matrix; the uz terms are zero here but are kept as
  // written, since the file's rounding follows each written operation.
  const float m00 = m * (ux * ux) + c;
  const float m01 = m * ux * uy - s * uz;
  const float m02 = m * ux * uz + s * uy;
  const float m10 = m * ux * uy + s * uz;
  const float m11 = m * (uy * uy) + c;
  const float m12 = m * uy * uz - s * ux;
  const float m20 = m * ux * uz - s * uy;
  const float m21 = m * uy * uz + s * ux;
  const float m22 = m * (uz * uz) + c;

  CoveragePoints points;
  for (std::size_t j = 0; j < kCoveragePointCount; ++j) {
    // This is j * 2pi/32: for j = 8 it is pi/2, which puts the untilted point at (l.x, l.y +
    // radius, 0).
    const float a = (static_cast<float>(j) * 0.03125f * 3.1415927f) * 2;
    const float ring_x = l.x + radius * ::cosf(a);
    const float ring_y = l.y + radius * ::sinf(a);
    const float ring_z = 0.0f;

    const float vx = ring_x - l.x;
    const float vy = ring_y - l.y;
    const float vz = ring_z - l.z;
    const float px = m00 * vx + m01 * vy + m02 * vz + l.x;
    const float py = m10 * vx + m11 * vy + m12 * vz + l.y;
    const float pz = m20 * vx + m21 * vy + m22 * vz + l.z;

    // Where the line through L and p meets z = 0; for a ray that does not
    // descend this is applied unchanged (see the header).
    const float t = -pz / (pz - l.z);
    points[j] = Point3d{px + t * (px - l.x), py + t * (py - l.y), 0.0f};
  }
  return points;
}

std::size_t write_float_text(float value, char* out) {
  if (!std::isfinite(value)) {
    // Non-finite coordinates are written as JSON null.
    std::memcpy(out, "null", 4);  // NOLINT(bugprone-not-null-terminated-result): the text's length is returned
    return 4;
  }
  // to_chars with no format gives the shortest text that reads back to the same float.
  auto [end, error] = std::to_chars(out, out + kMaxFloatTextLength, value);
  if (error != std::errc{}) throw std::logic_error("float text does not fit");
  return static_cast<std::size_t>(end - out);
}

void write_point3d_text(const Point3d& point, std::string& out) {
  char number[kMaxFloatTextLength];
  out.append("{\"x\":");
  out.append(number, write_float_text(point.x, number));
  out.append(",\"y\":");
  out.append(number, write_float_text(point.y, number));
  out.append(",\"z\":");
  out.append(number, write_float_text(point.z, number));
  out.push_back('}');
}

std::string coverage_reply_json(const CoveragePoints& points) {
  std::string text;
  // Reserving the upper bound means the appends below do not grow the string again.
  text.reserve(kMaxReplyTextLength);
  text.push_back('[');
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i != 0) text.push_back(',');
    write_point3d_text(points[i], text);
  }
  text.push_back(']');
  return text;
}

json write_point3d(const Point3d& point) {
  json value = json::object();
  value["x"] = coordinate_value(point.x);
  value["y"] = coordinate_value(point.y);
  value["z"] = coordinate_value(point.z);
  return value;
}

json coverage_reply_value(const CoveragePoints& points) {
  json reply = json::array();
  for (const Point3d& point : points) reply.push_back(write_point3d(point));
  return reply;
}

Result<std::string> run_coverage_command(const json& args) {
  Result<CoveragePoints> points = points_from_arguments(args);
  if (!points) return points.failure();
  return coverage_reply_json(*points);
}

Result<json> run_coverage_command_value(const json& args) {
  Result<CoveragePoints> points = points_from_arguments(args);
  if (!points) return points.failure();
  return coverage_reply_value(*points);
}

}  // namespace tarnwick::coverage
