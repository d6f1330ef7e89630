/*
 * Checks that write_console_line hands the stream one piece holding the line and its newline,
 * followed by exactly one flush. It uses a stream buffer that records every call it receives.
 */
#include "lib/console.hpp"

#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Keeps each piece the stream hands it, and counts the flushes.
class PieceBuffer : public std::streambuf {
 public:
  std::vector<std::string> pieces;
  int flushes = 0;

 protected:
  // Bulk writes arrive here, so a line split across two writes would show up as two pieces.
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pieces.emplace_back(text, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) pieces.emplace_back(1, traits_type::to_char_type(c));
    return c;
  }
  // A flush of the stream reaches sync, so flushes counts the flushes.
  int sync() override {
    ++flushes;
    return 0;
  }
};

TEST(ConsoleLine, OnePieceWithItsNewlineThenAFlush) {
  for (const std::string line : {"udp socket bound to port 40001", "", "sending 3 bytes to 10.77.0.255:8880 - [65]"}) {
    PieceBuffer buffer;
    std::ostream out(&buffer);
    write_console_line(out, line);
    EXPECT_EQ(buffer.pieces, std::vector<std::string>{line + "\n"});
    EXPECT_EQ(buffer.flushes, 1);
  }
}

}  // namespace
}  // namespace tarnwick
