/*
 * Checks the coverage module end to end: the floor footprint against the ring, tilt and cone-edge
 * formulas, the readers' exact rejection texts for each argument form, the shortest-float writers,
 * and the command's argument order and error wrapping. A replaced global operator new counts heap
 * allocations, so one test can assert that computing allocates nothing and that building the reply
 * text allocates once. Expected values are traced from the geometry: a locator 3 high, tilted 20
 * degrees with a 61 degree cone, reaches 3·tan 81° ≈ 18.94 on its far side and 3·tan 41° ≈ 2.608
 * on its near side.
 */
#include "coverage/coverage_points.hpp"

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Counts heap allocations so that the tests can check which steps allocate.
namespace {
// Atomic so that allocations from any thread are counted; each test reads it before and after a
// step and compares the difference.
std::atomic<long> g_allocations{0};
}  // namespace

// Kept out of line so that the compiler does not pair the inlined free()
// with each new-expression and warn about a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // Each call through this global operator new is counted before memory is taken from malloc.
  ++g_allocations;
  // malloc(0) may return null, which would look like failure, so a zero-byte request asks for one
  // byte; a real null result throws, as operator new must.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both deletes hand memory back to free because the matching new took it from malloc; the sized
// form is replaced too, so sized deallocations also reach free.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tarnwick::coverage {
namespace {

// Radian angles as floats: a quarter pi, and 20, 40 and 61 degrees. The command tests pass the
// texts 0.34906587 and 1.0646508, which read back to the same floats as kDeg20 and kDeg61.
constexpr float kQuarterPi = 0.78539819f;
constexpr float kDeg20 = 0.34906587f;
constexpr float kDeg40 = 0.69813174f;
constexpr float kDeg61 = 1.0646508f;

json parse(const std::string& text) { return json::parse(text); }

// An argument object for the command with the given pieces of JSON text.
json args(const std::string& locator, const std::string& rotate, const std::string& angle) {
  // Builds the text first and then parses it, so each piece may be any JSON value, including forms
  // the readers must reject.
  return parse(R"({"locatorPoint":)" + locator + R"(,"rotate":)" + rotate + R"(,"availableAngle":)" + angle + "}");
}

// Records a failure without stopping the test and returns an empty string, so the caller's
// comparison still runs and shows the mismatch.
std::string reply_text(const json& arguments) {
  Result<std::string> reply = run_coverage_command(arguments);
  EXPECT_TRUE(reply.ok()) << reply.error();
  return reply.ok() ? *reply : std::string();
}

// --- The footprint ---------------------------------------------------------

TEST(CoveragePoints, UntiltedLocatorGivesTheRingItself) {
  // With no tilt the boresight points straight down and the ring is the footprint: R =
  // tanf(pi/4)·3 = 3.
  const CoveragePoints q = generate_coverage_points({0, 0, 3}, {0, 0, 0}, kQuarterPi);
  for (const Point3d& p : q) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 3.0, 1e-5);
    EXPECT_EQ(p.z, 0.0f);
  }
  EXPECT_NEAR(q[0].x, 3.0, 1e-5);
  EXPECT_NEAR(q[0].y, 0.0, 1e-5);
  // a_4 = 4·(2pi/32) = pi/4, so x = y = 3·cos(pi/4) ≈ 2.12132.
  EXPECT_NEAR(q[4].x, 2.12132, 1e-5);
  EXPECT_NEAR(q[4].y, 2.12132, 1e-5);
  EXPECT_NEAR(q[8].x, 0.0, 1e-5);
  EXPECT_NEAR(q[8].y, 3.0, 1e-5);
  EXPECT_NEAR(q[16].x, -3.0, 1e-5);
  EXPECT_NEAR(q[24].y, -3.0, 1e-5);
  // The points run from +x towards +y.
  EXPECT_GT(q[1].y, 0.0f);
}

// index picks a ring point lying in the tilt's vertical plane; along_x chooses whether its x or
// its y is compared with expected, and the other coordinate is checked as near zero.
struct TiltCase {
  float pitch, roll;
  int index;
  bool along_x;  // which coordinate of Q_index is checked
  double expected;
};

TEST(CoveragePoints, TiltedFootprintReachesAsFarAsTheConeEdges) {
  // L = (0, 0, 3), cone half-angle 61 degrees, tilted by 20 degrees.
  const TiltCase cases[] = {
      {kDeg20, 0, 16, true, -18.9413},                                    // pitch tilts towards -x
      {kDeg20, 0, 0, true, 2.6079},    {-kDeg20, 0, 0, true, 18.9413},    // negative pitch towards +x
      {-kDeg20, 0, 16, true, -2.6079}, {0, kDeg20, 24, false, -18.9413},  // roll tilts towards -y
      {0, kDeg20, 8, false, 2.6079},   {0, -kDeg20, 8, false, 18.9413},
  };
  // Pitch 20 degrees leans the boresight towards -x, so Q_16 (a = pi) lies on the edge 20 + 61 =
  // 81 degrees from vertical, 3·tan 81° ≈ 18.9413, while Q_0 lies at 61 - 20 = 41 degrees, 3·tan
  // 41° ≈ 2.6079. Negating pitch swaps the two sides; roll does the same along y with Q_8 and
  // Q_24.
  for (const TiltCase& c : cases) {
    const CoveragePoints q = generate_coverage_points({0, 0, 3}, {0, c.pitch, c.roll}, kDeg61);
    const Point3d& p = q[c.index];
    EXPECT_NEAR(c.along_x ? p.x : p.y, c.expected, 5e-4)
        << "pitch " << c.pitch << " roll " << c.roll << " Q_" << c.index;
    // These ring points start in the vertical plane that contains the tilt, and a rotation about
    // an axis normal to that plane keeps them in it, so the other coordinate must stay near zero.
    EXPECT_NEAR(c.along_x ? p.y : p.x, 0.0, 1e-4) << "Q_" << c.index << " off its axis";
  }
}

// Checks the geometry independently in double precision: seen from the locator, each floor point
// must make exactly the cone half-angle with the boresight.
TEST(CoveragePoints, EveryPointLiesOnTheEdgeOfTheTiltedCone) {
  struct Case {
    float pitch, roll, angle;
  };
  const Case cases[] = {
      {kDeg20, 0, kDeg61}, {0, kDeg20, kDeg61}, {0.3f, -0.2f, 0.9f}, {-0.5f, 0.4f, 0.6f}, {0.1f, 0.1f, 0.2f},
  };
  for (const Case& c : cases) {
    // Boresight: straight down, turned right-handedly by the tilt about the
    // horizontal axis a quarter turn from the tilt's heading.
    const double tilt = std::acos(std::cos(double(c.pitch)) * std::cos(double(c.roll)));
    // The header's psi is the rotation axis; the boresight leans a further quarter turn on, giving
    // atan2(...) + pi. For pitch 20 degrees and roll 0 this is pi, so bx = -sin 20° and the
    // boresight leans towards -x, as in the previous test.
    const double away = std::atan2(std::tan(double(c.roll)), std::tan(double(c.pitch))) + M_PI;
    const double bx = std::sin(tilt) * std::cos(away);
    const double by = std::sin(tilt) * std::sin(away);
    const double bz = -std::cos(tilt);
    const Point3d l{1.5f, -0.5f, 2.5f};
    const CoveragePoints q = generate_coverage_points(l, {0, c.pitch, c.roll}, c.angle);
    for (std::size_t j = 0; j < q.size(); ++j) {
      const double vx = double(q[j].x) - l.x, vy = double(q[j].y) - l.y, vz = double(q[j].z) - l.z;
      // atan2 of the cross-product length and the dot product gives the angle between ray and
      // boresight without the precision loss acos has near zero.
      const double dot = vx * bx + vy * by + vz * bz;
      const double cross = std::hypot(vy * bz - vz * by, vz * bx - vx * bz, vx * by - vy * bx);
      EXPECT_NEAR(std::atan2(cross, dot), c.angle, 1e-4) << "pitch " << c.pitch << " roll " << c.roll << " Q_" << j;
      EXPECT_EQ(q[j].z, 0.0f);
    }
  }
}

// Moving the locator in x and y must carry the footprint along unchanged, including the 40 + 61
// degree case whose rising rays project behind the locator.
TEST(CoveragePoints, ShiftingTheLocatorShiftsTheFootprint) {
  struct Case {
    float pitch, roll, angle;
  };
  const Case cases[] = {
      {0, 0, kQuarterPi},  {kDeg20, 0, kDeg61}, {0.3f, -0.2f, 0.9f},
      {-0.5f, 0.4f, 0.6f}, {kDeg40, 0, kDeg61},  // some rays rise
  };
  for (const Case& c : cases) {
    const CoveragePoints base = generate_coverage_points({0, 0, 3}, {0, c.pitch, c.roll}, c.angle);
    const CoveragePoints moved = generate_coverage_points({5, 2, 3}, {0, c.pitch, c.roll}, c.angle);
    for (std::size_t j = 0; j < base.size(); ++j) {
      // Float error grows with distance from the locator, so the tolerance is scaled by one plus
      // the point's distance in the base footprint.
      const double scale = 1 + std::hypot(base[j].x, base[j].y);
      EXPECT_NEAR(moved[j].x - 5.0, base[j].x, 2e-6 * scale * 16) << "Q_" << j;
      EXPECT_NEAR(moved[j].y - 2.0, base[j].y, 2e-6 * scale * 16) << "Q_" << j;
      EXPECT_EQ(moved[j].z, 0.0f);
    }
  }
}

TEST(CoveragePoints, RaysThatDoNotDescend) {
  // 40 + 61 degrees passes a quarter turn: the edge towards -x rises and its
  // backward extension meets the floor behind the locator.
  const CoveragePoints rising = generate_coverage_points({0, 0, 3}, {0, kDeg40, 0}, kDeg61);
  // Q_16's edge is 40 + 61 = 101 degrees from vertical, so that ray rises; the formula extends it
  // backwards and meets the floor on the +x side, behind the locator.
  EXPECT_TRUE(std::isfinite(rising[16].x));
  EXPECT_GT(rising[16].x, 0.0f);
  EXPECT_LT(rising[0].x, 20.0f);  // the descending +x edge stays in front
  // Q_0 lies at 61 - 40 = 21 degrees, 3·tan 21° ≈ 1.15, well inside these bounds.
  EXPECT_GT(rising[0].x, 0.0f);

  // A locator on the floor has no footprint: nothing is finite, all null.
  const CoveragePoints flat = generate_coverage_points({1, 1, 0}, {0, kDeg20, 0}, kDeg61);
  // Height 0 makes R = 0, so every P_j and every rotated p equal L, and t = -0 / (0 - 0) is NaN,
  // which spreads to every x and y.
  for (const Point3d& p : flat) {
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_TRUE(std::isnan(p.y));
    EXPECT_EQ(p.z, 0.0f);
  }
  // The reply text must still hold 32 entries, each with null for the NaN coordinates and z
  // written as 0.
  const json reply = parse(coverage_reply_json(flat));
  ASSERT_EQ(reply.size(), 32u);
  for (const json& p : reply) EXPECT_EQ(p, parse(R"({"x":null,"y":null,"z":0})"));
}

TEST(CoveragePoints, ComputingDoesNotAllocate) {
  const long before = g_allocations.load();
  // Runs the whole computation with a nonzero yaw; the allocation count must not change.
  const CoveragePoints q = generate_coverage_points({0, 0, 3}, {0.3f, -0.2f, 0.1f}, 0.9f);
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_TRUE(std::isfinite(q[0].x));

  const long before_text = g_allocations.load();
  const std::string text = coverage_reply_json(q);
  // The reply text reserves its full size up front, so exactly one allocation is expected; a
  // string that grew while being written would show more.
  EXPECT_EQ(g_allocations.load() - before_text, 1);
  EXPECT_FALSE(text.empty());
}

// --- Reading arguments -----------------------------------------------------

struct ReadCase {
  const char* input;
  bool ok;
  float a, b, c;      // fields in declaration order when ok
  const char* error;  // when not ok
};

TEST(ReadPoint3d, AcceptsBothFormsAndNamesEveryFault) {
  // Object keys may come in any order and extras are ignored; 16777217 has no float and reads as
  // 16777216; -0.0 must keep its sign. Missing keys are reported in field order, so {"y":"a"}
  // reports x before looking at y. A short array with a bad element reports the element, while
  // four elements report the length even when the fourth is ill-typed.
  const ReadCase cases[] = {
      {R"({"x":1,"y":2,"z":3})", true, 1, 2, 3, ""},
      {R"({"z":3,"extra":"q","y":2,"x":1})", true, 1, 2, 3, ""},
      {R"({"x":1.5,"y":-2,"z":1e3})", true, 1.5f, -2, 1000, ""},
      {R"({"x":0.1,"y":16777217,"z":-0.0})", true, 0.1f, 16777216.0f, -0.0f, ""},
      {R"([1.5,-2,3])", true, 1.5f, -2, 3, ""},
      {R"({"y":2,"z":3})", false, 0, 0, 0, "missing field `x`"},
      {R"({"x":1,"z":3})", false, 0, 0, 0, "missing field `y`"},
      {R"({"x":1,"y":2})", false, 0, 0, 0, "missing field `z`"},
      {R"({"y":"a"})", false, 0, 0, 0, "missing field `x`"},
      {R"({"x":"a","y":2,"z":3})", false, 0, 0, 0, R"(invalid type: string "a", expected f32)"},
      {R"({"x":1,"y":null,"z":3})", false, 0, 0, 0, "invalid type: null, expected f32"},
      {R"({"x":1,"y":2,"z":true})", false, 0, 0, 0, "invalid type: boolean `true`, expected f32"},
      {R"({"x":[1],"y":2,"z":3})", false, 0, 0, 0, "invalid type: sequence, expected f32"},
      {R"({"x":1,"y":{},"z":3})", false, 0, 0, 0, "invalid type: map, expected f32"},
      {R"([])", false, 0, 0, 0, "invalid length 0, expected struct Point3d with 3 elements"},
      {R"([1,2])", false, 0, 0, 0, "invalid length 2, expected struct Point3d with 3 elements"},
      {R"([1,2,3,4])", false, 0, 0, 0, "invalid length 4, expected fewer elements in array"},
      {R"([1,2,3,"a"])", false, 0, 0, 0, "invalid length 4, expected fewer elements in array"},
      {R"([1,"a"])", false, 0, 0, 0, R"(invalid type: string "a", expected f32)"},
      {R"([1,2,null])", false, 0, 0, 0, "invalid type: null, expected f32"},
      {R"("abc")", false, 0, 0, 0, R"(invalid type: string "abc", expected struct Point3d)"},
      {R"(null)", false, 0, 0, 0, "invalid type: null, expected struct Point3d"},
      {R"(5)", false, 0, 0, 0, "invalid type: integer `5`, expected struct Point3d"},
      {R"(1.5)", false, 0, 0, 0, "invalid type: floating point `1.5`, expected struct Point3d"},
      {R"(true)", false, 0, 0, 0, "invalid type: boolean `true`, expected struct Point3d"},
  };
  for (const ReadCase& c : cases) {
    Result<Point3d> read = read_point3d_value(parse(c.input));
    ASSERT_EQ(read.ok(), c.ok) << c.input << (read.ok() ? "" : " -> " + read.error());
    if (c.ok) {
      // Compared as bit patterns so that -0.0 and 0.0, equal under ==, are told apart.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(read->x), std::bit_cast<std::uint32_t>(c.a)) << c.input;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(read->y), std::bit_cast<std::uint32_t>(c.b)) << c.input;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(read->z), std::bit_cast<std::uint32_t>(c.c)) << c.input;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.input;
    }
  }
}

// Rotate follows the same reading rules as Point3d with its own keys and expectation name; yaw is
// required even though the computation ignores it.
TEST(ReadRotate, AcceptsBothFormsAndNamesEveryFault) {
  const ReadCase cases[] = {
      {R"({"yaw":0.5,"pitch":1,"roll":2})", true, 0.5f, 1, 2, ""},
      {R"({"roll":2,"pitch":1,"yaw":0.5,"x":"q"})", true, 0.5f, 1, 2, ""},
      {R"([0.5,1,2])", true, 0.5f, 1, 2, ""},
      {R"({"pitch":1,"roll":2})", false, 0, 0, 0, "missing field `yaw`"},
      {R"({"yaw":0,"roll":2})", false, 0, 0, 0, "missing field `pitch`"},
      {R"({"yaw":0,"pitch":1})", false, 0, 0, 0, "missing field `roll`"},
      {R"({"yaw":"a","pitch":1,"roll":2})", false, 0, 0, 0, R"(invalid type: string "a", expected f32)"},
      {R"({"yaw":0,"pitch":false})", false, 0, 0, 0, "invalid type: boolean `false`, expected f32"},
      {R"([1,2])", false, 0, 0, 0, "invalid length 2, expected struct Rotate with 3 elements"},
      {R"([1,2,3,4])", false, 0, 0, 0, "invalid length 4, expected fewer elements in array"},
      {R"("r")", false, 0, 0, 0, R"(invalid type: string "r", expected struct Rotate)"},
      {R"(null)", false, 0, 0, 0, "invalid type: null, expected struct Rotate"},
  };
  for (const ReadCase& c : cases) {
    Result<Rotate> read = read_rotate_value(parse(c.input));
    ASSERT_EQ(read.ok(), c.ok) << c.input << (read.ok() ? "" : " -> " + read.error());
    if (c.ok) {
      EXPECT_EQ(read->yaw, c.a) << c.input;
      EXPECT_EQ(read->pitch, c.b) << c.input;
      EXPECT_EQ(read->roll, c.c) << c.input;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.input;
    }
  }
}

TEST(ReadForms, EachFormReaderRefusesTheOtherForm) {
  // One object carries both types' keys, so each object reader is shown to ignore the other's
  // keys.
  const json object = parse(R"({"x":1,"y":2,"z":3,"yaw":1,"pitch":2,"roll":3})");
  const json array = parse("[1,2,3]");
  EXPECT_TRUE(read_point3d(object).ok());
  EXPECT_TRUE(read_point3d_array(array).ok());
  EXPECT_TRUE(read_rotate(object).ok());
  EXPECT_TRUE(read_rotate_array(array).ok());
  // Each form reader names the other form by the JSON kind it found: sequence for an array, map
  // for an object.
  EXPECT_EQ(read_point3d(array).error(), "invalid type: sequence, expected struct Point3d");
  EXPECT_EQ(read_point3d_array(object).error(), "invalid type: map, expected struct Point3d");
  EXPECT_EQ(read_rotate(array).error(), "invalid type: sequence, expected struct Rotate");
  EXPECT_EQ(read_rotate_array(object).error(), "invalid type: map, expected struct Rotate");
}

// --- Writing ---------------------------------------------------------------

TEST(WriteFloat, ShortestTextThatReadsBackOrNull) {
  struct Case {
    float value;
    const char* text;
  };
  // Covers both signs of zero, the smallest subnormal, the largest float, the smallest normal,
  // 2^24, and all three non-finite kinds, which become null; very large and very small values
  // switch to exponent form with an explicit sign.
  const Case cases[] = {
      {0.1f, "0.1"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1.0f, "1"},
      {-2.5f, "-2.5"},
      {1e-45f, "1e-45"},
      {3.4028235e38f, "3.4028235e+38"},
      {-3.4028235e38f, "-3.4028235e+38"},
      {1.1754944e-38f, "1.1754944e-38"},
      {16777216.0f, "16777216"},
      {2.6079f, "2.6079"},
      {1e10f, "1e+10"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    // Exactly kMaxFloatTextLength bytes and no terminator: the writer must stay within the limit,
    // and the text is taken by its returned length.
    char buffer[kMaxFloatTextLength];
    const std::size_t length = write_float_text(c.value, buffer);
    EXPECT_EQ(std::string(buffer, length), c.text);
  }
}

TEST(WriteFloat, EveryFloatReadsBackExactlyAsTextAndAsJsonValue) {
  // A deterministic spread over all bit patterns.
  std::uint32_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential step walks through 32-bit patterns; each is reinterpreted as a float
    // and non-finite ones are skipped.
    state = state * 1664525u + 1013904223u;
    const float value = std::bit_cast<float>(state);
    if (!std::isfinite(value)) continue;
    char buffer[kMaxFloatTextLength];
    const std::size_t length = write_float_text(value, buffer);
    ASSERT_LE(length, kMaxFloatTextLength);
    float back = 0;
    auto [end, error] = std::from_chars(buffer, buffer + length, back);
    ASSERT_EQ(error, std::errc{});
    ASSERT_EQ(end, buffer + length);
    // The text must parse fully and give back the same bit pattern, with the sign of zero and
    // subnormals included.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), state) << std::string(buffer, length);

    // The JSON value, dumped and read again as any JSON reader would, gives
    // the same double as the shortest text does.
    const json point = json::parse(write_point3d({value, 0, 0}).dump());
    double from_text = 0;
    std::from_chars(buffer, buffer + length, from_text);
    // Shows that write_point3d stores the double nearest to the shortest text, not the float's
    // exact widened value.
    ASSERT_EQ(point["x"].get<double>(), from_text) << std::string(buffer, length);
  }
}

TEST(WritePoint3d, KeysInFieldOrderAndNullForNonFinite) {
  std::string text;
  write_point3d_text({0.1f, -0.0f, 0.0f}, text);
  // The text writer keeps the shortest forms, so zero is written as 0 and negative zero as -0.
  EXPECT_EQ(text, R"({"x":0.1,"y":-0,"z":0})");

  // dump() uses its own spelling, so zero appears as 0.0 here while the text writer gives 0.
  EXPECT_EQ(write_point3d({0.1f, 2.5f, 0.0f}).dump(), R"({"x":0.1,"y":2.5,"z":0.0})");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(write_point3d({nan, -inf, 0.0f}).dump(), R"({"x":null,"y":null,"z":0.0})");
}

TEST(CoverageReply, ThirtyTwoPointsWrittenCompactly) {
  const CoveragePoints q = generate_coverage_points({0, 0, 3}, {0, kDeg20, 0}, kDeg61);
  const std::string text = coverage_reply_json(q);
  EXPECT_EQ(text.front(), '[');
  EXPECT_EQ(text.back(), ']');
  // No space anywhere in the text shows that it is written compactly.
  EXPECT_EQ(text.find(' '), std::string::npos);
  const json reply = parse(text);
  ASSERT_TRUE(reply.is_array());
  ASSERT_EQ(reply.size(), 32u);
  // Parsing does not keep the order keys had in the text, so the order is checked by searching the
  // raw text, each search starting where the previous point's z was found.
  std::size_t at = 0;
  for (std::size_t j = 0; j < 32; ++j) {
    // Keys appear in the text as x, y, z.
    const std::size_t x = text.find("{\"x\":", at);
    const std::size_t y = text.find(",\"y\":", x);
    const std::size_t z = text.find(",\"z\":0}", y);
    ASSERT_NE(z, std::string::npos) << "point " << j;
    at = z;
    // Reading a written number back as a float must give exactly the computed value.
    EXPECT_EQ(reply[j]["x"].get<float>(), q[j].x);
    EXPECT_EQ(reply[j]["y"].get<float>(), q[j].y);
  }
  // The value form carries the same numbers.
  EXPECT_EQ(parse(coverage_reply_value(q).dump()), reply);
}

// --- The command -------------------------------------------------------------

TEST(CoverageCommand, ReplyMatchesTheComputation) {
  // These argument texts read to kDeg20 and kDeg61, so the command's reply must equal the text
  // built directly from the computation.
  const std::string text =
      reply_text(args(R"({"x":0,"y":0,"z":3})", R"({"yaw":0,"pitch":0.34906587,"roll":0})", "1.0646508"));
  EXPECT_EQ(text, coverage_reply_json(generate_coverage_points({0, 0, 3}, {0, kDeg20, 0}, kDeg61)));
  Result<json> value = run_coverage_command_value(
      args(R"({"x":0,"y":0,"z":3})", R"({"yaw":0,"pitch":0.34906587,"roll":0})", "1.0646508"));
  ASSERT_TRUE(value.ok());
  // Compared after parsing, because dump() spells some numbers differently from the shortest text.
  EXPECT_EQ(parse(value->dump()), parse(text));
}

TEST(CoverageCommand, YawDoesNotChangeTheReply) {
  // Yaw values of any size, given in the array form, must leave the reply text unchanged byte for
  // byte.
  const std::string base = reply_text(args("[1,2,3]", "[0,0.3,-0.2]", "0.9"));
  for (const char* yaw : {"1.234", "-7", "100", "3.14159"}) {
    EXPECT_EQ(reply_text(args("[1,2,3]", std::string("[") + yaw + ",0.3,-0.2]", "0.9")), base) << yaw;
  }
}

TEST(CoverageCommand, ArrayAndObjectFormsGiveTheSameReply) {
  const std::string from_objects =
      reply_text(args(R"({"x":1.5,"y":-2,"z":3})", R"({"yaw":0,"pitch":0.3,"roll":0.1})", "0.9"));
  EXPECT_EQ(reply_text(args("[1.5,-2,3]", R"({"yaw":0,"pitch":0.3,"roll":0.1})", "0.9")), from_objects);
  EXPECT_EQ(reply_text(args("[1.5,-2,3]", "[0,0.3,0.1]", "0.9")), from_objects);
}

TEST(CoverageCommand, AvailableAngleMayBeAnInteger) {
  // An integer JSON number is accepted where a float is expected and gives the same reply as 1.0.
  EXPECT_EQ(reply_text(args("[0,0,3]", "[0,0.2,0]", "1")), reply_text(args("[0,0,3]", "[0,0.2,0]", "1.0")));
}

TEST(CoverageCommand, TheFirstFaultyArgumentInOrderRejectsTheCall) {
  const std::string head = "invalid args `";
  const std::string command = "` for command `generate_coverage_points`: ";
  auto missing = [&](const std::string& key) {
    return head + key + command + "command generate_coverage_points missing required key " + key;
  };
  struct Case {
    const char* args;
    std::string error;
  };
  // Arguments are read in the order locatorPoint, rotate, availableAngle, and the first fault
  // wins: a bad rotate next to a missing or bad locatorPoint is never reported. null arguments
  // have no keys and report locatorPoint missing; key names are case-sensitive. The string "1" is
  // refused for availableAngle even though the integer 1 is accepted.
  const Case cases[] = {
      {R"({})", missing("locatorPoint")},
      {R"(null)", missing("locatorPoint")},
      {R"({"rotate":"bad","availableAngle":"bad"})", missing("locatorPoint")},
      {R"({"locatorpoint":[0,0,3],"rotate":[0,0,0],"availableAngle":1})", missing("locatorPoint")},
      {R"({"locatorPoint":[1,2],"rotate":"bad"})",
       head + "locatorPoint" + command + "invalid length 2, expected struct Point3d with 3 elements"},
      {R"({"locatorPoint":[1,2,3,4]})",
       head + "locatorPoint" + command + "invalid length 4, expected fewer elements in array"},
      {R"({"locatorPoint":null})", head + "locatorPoint" + command + "invalid type: null, expected struct Point3d"},
      {R"({"locatorPoint":{"x":1,"y":2}})", head + "locatorPoint" + command + "missing field `z`"},
      {R"({"locatorPoint":[0,0,3],"availableAngle":"bad"})", missing("rotate")},
      {R"({"locatorPoint":[0,0,3],"rotate":{"pitch":0,"roll":0}})", head + "rotate" + command + "missing field `yaw`"},
      {R"({"locatorPoint":[0,0,3],"rotate":[0,0]})",
       head + "rotate" + command + "invalid length 2, expected struct Rotate with 3 elements"},
      {R"({"locatorPoint":[0,0,3],"rotate":[0,0,0]})", missing("availableAngle")},
      {R"({"locatorPoint":[0,0,3],"rotate":[0,0,0],"availableAngle":"1"})",
       head + "availableAngle" + command + R"(invalid type: string "1", expected f32)"},
      {R"({"locatorPoint":[0,0,3],"rotate":[0,0,0],"availableAngle":null})",
       head + "availableAngle" + command + "invalid type: null, expected f32"},
      {R"({"locatorPoint":[0,0,3],"rotate":[0,0,0],"availableAngle":[1]})",
       head + "availableAngle" + command + "invalid type: sequence, expected f32"},
  };
  for (const Case& c : cases) {
    Result<std::string> reply = run_coverage_command(parse(c.args));
    ASSERT_FALSE(reply.ok()) << c.args;
    EXPECT_EQ(reply.error(), c.error) << c.args;
    // Both command forms share the reading step, so each must give the identical rejection text.
    Result<json> value = run_coverage_command_value(parse(c.args));
    ASSERT_FALSE(value.ok()) << c.args;
    EXPECT_EQ(value.error(), c.error) << c.args;
  }
}

TEST(CoverageCommand, ExtraArgumentsAreIgnored) {
  // An unknown key added to the argument object must not change the reply.
  json with_extra = args("[0,0,3]", "[0,0.2,0]", "1");
  with_extra["other"] = "x";
  EXPECT_EQ(reply_text(with_extra), reply_text(args("[0,0,3]", "[0,0.2,0]", "1")));
}

}  // namespace
}  // namespace tarnwick::coverage
