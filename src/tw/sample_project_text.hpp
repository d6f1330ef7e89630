// A project-like JSON text of roughly a given size, for tests and the
// benchmark: floors with locators, dimensions and pictures, the numbers
// varied by a fixed pseudo-random sequence so that the text compresses like a
// real project rather than like a run of zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tarnwick::tw::sample {

// A xorshift64 generator: a fixed seed gives the same sequence, and so the same text, on every
// run.
class Numbers {
 public:
  // OR-ing in 1 keeps the state nonzero, since a zero state would yield only zeros.
  explicit Numbers(std::uint64_t seed) : state_(seed | 1) {}
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // The top 53 bits scaled by 2^-53 give a fraction in [0, 1), so the result lies in [low, high).
  double real(double low, double high) { return low + (high - low) * (next() >> 11) * 0x1.0p-53; }
  // Takes two draws, the low 32 bits of one and all 64 bits of the next, printed as 24 hex digits.
  std::string hex_id() {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%08x%016llx", static_cast<unsigned>(next()),
                  static_cast<unsigned long long>(next()));
    return buffer;
  }

 private:
  std::uint64_t state_;
};

// The output is fixed for a given size and seed. Several names hold non-ASCII UTF-8 text.
inline std::string project_text(std::size_t approximate_size, std::uint64_t seed = 42) {
  static const char* const models[] = {"LX430-TOP-M2", "LX210-M2", "LX320-M2", "LX320-V", "LX320-K"};
  static const char* const names[] = {"Lobby", "Lager Süd", "倉庫 B", "Atelier été", "Workshop"};
  Numbers rng(seed);
  std::string text;
  text.reserve(approximate_size + 4096);
  text += "{\"id\":\"" + rng.hex_id() + "\",\"name\":\"Site plan – Nord\",\"floors\":[";
  char buffer[512];
  // The size is checked only before a floor starts, and each floor carries 200 locators. The text
  // therefore usually ends past approximate_size by up to one floor, and a size no larger than the
  // header gives no floors at all.
  for (int floor = 0; text.size() < approximate_size; ++floor) {
    if (floor > 0) text += ',';
    std::snprintf(buffer, sizeof buffer,
                  "{\"id\":\"%s\",\"name\":\"%s %d\",\"width\":%.3f,\"height\":%.3f,\"origin\":{\"x\":%.3f,"
                  "\"y\":%.3f},\"default_locator_height\":%.2f,\"default_locator_angles\":{\"yaw\":0,"
                  "\"pitch\":0,\"roll\":0},\"images\":[{\"id\":\"%s\",\"name\":\"plan.png\",\"dataUrl\":"
                  "\"data:image/png;base64,iVBORw0KGgo\",\"locked\":true,\"x\":0,\"y\":0,\"width\":2048,"
                  "\"height\":1536,\"scaleX\":%.6f,\"scaleY\":%.6f,\"rotation\":0}],\"dimensions\":[",
                  rng.hex_id().c_str(), names[floor % 5], floor + 1, rng.real(20, 200), rng.real(20, 200),
                  rng.real(0, 10), rng.real(0, 10), rng.real(2.5, 6), rng.hex_id().c_str(), rng.real(0.01, 0.1),
                  rng.real(0.01, 0.1));
    text += buffer;
    for (int d = 0; d < 3; ++d) {
      std::snprintf(buffer, sizeof buffer,
                    "%s{\"id\":\"%s\",\"name\":\"Dimension %d\",\"points\":[%.3f,%.3f,%.3f,%.3f],\"locked\":%s}",
                    d ? "," : "", rng.hex_id().c_str(), d + 1, rng.real(-50, 50), rng.real(-50, 50), rng.real(-50, 50),
                    rng.real(-50, 50), rng.next() & 1 ? "true" : "false");
      text += buffer;
    }
    text += "],\"locators\":[";
    for (int l = 0; l < 200; ++l) {
      std::snprintf(buffer, sizeof buffer,
                    "%s{\"id\":\"%s\",\"name\":\"L-%03d\",\"model\":\"%s\",\"mac\":\"%s\",\"locked\":%s,"
                    "\"position\":{\"x\":%.3f,\"y\":%.3f,\"z\":%.2f},\"angles\":{\"yaw\":%.1f,\"pitch\":%.1f,"
                    "\"roll\":%.1f}",
                    l ? "," : "", rng.hex_id().c_str(), l + 1, models[rng.next() % 5],
                    rng.next() % 3 ? "" : "C0:FF:EE:12:34:56", rng.next() & 1 ? "true" : "false", rng.real(-80, 80),
                    rng.real(-80, 80), rng.real(2.5, 6), rng.real(-180, 180), rng.real(-90, 0), rng.real(-10, 10));
      text += buffer;
      // About one locator in four gets a constraint of four points.
      if (rng.next() % 4 == 0) {
        text += ",\"constraint\":[";
        for (int p = 0; p < 4; ++p) {
          std::snprintf(buffer, sizeof buffer, "%s{\"x\":%.3f,\"y\":%.3f}", p ? "," : "", rng.real(-8, 8),
                        rng.real(-8, 8));
          text += buffer;
        }
        text += ']';
      }
      text += '}';
    }
    text += "]}";
  }
  // Closes the floors array and the root object.
  text += "]}";
  return text;
}

}  // namespace tarnwick::tw::sample
