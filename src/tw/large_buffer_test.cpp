/*
 * Tests LargeBuffer capacities on both sides of the threshold, growing and moving, and
 * prefer_huge_pages on heap memory. The huge-page checks read the kernel's flags for each mapping
 * from /proc/self/smaps and are skipped where transparent huge pages are absent.
 */
#include "tw/large_buffer.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace tarnwick::tw {
namespace {

// The VmFlags of the mapping that holds `address` (from /proc/self/smaps).
std::string flags_of_mapping(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    // A line that parses as "start-end" opens a new mapping and sets `inside` for it. The dash
    // test keeps field lines that begin with a hex letter from counting, so the first VmFlags line
    // seen while inside belongs to the mapping holding the address.
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

bool transparent_huge_pages() { return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"); }

TEST(LargeBuffer, HoldsItsCapacityWholeAndLargeOnesAreAlignedForHugePages) {
  // The capacities are zero, one, either side of the threshold, and 9 MiB, which is not a multiple
  // of the huge-page size.
  for (std::size_t capacity : {std::size_t{0}, std::size_t{1}, LARGE_BUFFER_THRESHOLD - 1, LARGE_BUFFER_THRESHOLD,
                               LARGE_BUFFER_THRESHOLD + 1, std::size_t{9} << 20}) {
    SCOPED_TRACE(capacity);
    LargeBuffer buffer(capacity);
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.size(), 0u);
    ASSERT_NE(buffer.data(), nullptr);
    // Writing every byte shows that the whole capacity is addressable.
    std::memset(buffer.data(), 0x5A, capacity);
    buffer.set_size(capacity);
    EXPECT_EQ(buffer.bytes().size(), capacity);
    if (capacity >= LARGE_BUFFER_THRESHOLD) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % HUGE_PAGE_SIZE, 0u);
      if (transparent_huge_pages()) {
        // " hg" is the VmFlags mark of memory advised with MADV_HUGEPAGE; the last byte is checked
        // to show that the trimmed mapping covers the whole capacity.
        EXPECT_NE(flags_of_mapping(buffer.data() + capacity - 1).find(" hg"), std::string::npos)
            << flags_of_mapping(buffer.data());
      }
    }
  }
}

TEST(LargeBuffer, GrowingKeepsTheBytesInUseAndMovingLeavesNothingBehind) {
  LargeBuffer buffer(1000);
  for (std::size_t i = 0; i < 1000; ++i) buffer.data()[i] = static_cast<std::uint8_t>(i * 7);
  buffer.set_size(1000);
  // 500 is below the capacity and changes nothing. 1 MiB stays on the heap, 6 MiB crosses into a
  // mapping, and 13 MiB goes from one mapping to a bigger one.
  for (std::size_t capacity : {std::size_t{500}, std::size_t{1} << 20, std::size_t{6} << 20, std::size_t{13} << 20}) {
    buffer.grow(capacity);
    EXPECT_GE(buffer.capacity(), capacity);
    ASSERT_EQ(buffer.size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(buffer.data()[i], static_cast<std::uint8_t>(i * 7)) << i;
  }
  LargeBuffer moved(std::move(buffer));
  EXPECT_EQ(moved.size(), 1000u);
  // A move leaves the source with null data and zero capacity.
  EXPECT_EQ(buffer.data(), nullptr);  // NOLINT(bugprone-use-after-move): what a move leaves is the point
  EXPECT_EQ(buffer.capacity(), 0u);
  buffer = std::move(moved);
  EXPECT_EQ(buffer.size(), 1000u);
  EXPECT_THROW(buffer.set_size(buffer.capacity() + 1), std::logic_error);
}

TEST(LargeBuffer, HeapMemoryCanAskForHugePagesToo) {
  if (!transparent_huge_pages()) GTEST_SKIP() << "no transparent huge pages on this system";
  constexpr std::size_t size = std::size_t{12} << 20;
  void* block = std::malloc(size);
  ASSERT_NE(block, nullptr);
  prefer_huge_pages(block, size);
  const auto begin = reinterpret_cast<std::uintptr_t>(block);
  // This is the first huge-page boundary at or after block; the outer modulo keeps an already
  // aligned block at offset zero, and 12 MiB leaves whole pages beyond it.
  const char* inside = static_cast<const char*>(block) + (HUGE_PAGE_SIZE - begin % HUGE_PAGE_SIZE) % HUGE_PAGE_SIZE;
  EXPECT_NE(flags_of_mapping(inside).find(" hg"), std::string::npos) << flags_of_mapping(inside);
  std::free(block);
}

}  // namespace
}  // namespace tarnwick::tw
