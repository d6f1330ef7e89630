/*
 * Implements LargeBuffer's two kinds of storage: heap memory from malloc below
 * LARGE_BUFFER_THRESHOLD, and above it an anonymous mapping trimmed to start on a HUGE_PAGE_SIZE
 * boundary. mapping_ tells release which of the two to give back. Moves hand over both pointers
 * and leave the source empty, and grow copies the bytes in use into a new buffer before moving it
 * in. prefer_huge_pages applies the same huge-page advice to memory from another allocator.
 */
#include "tw/large_buffer.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace tarnwick::tw {

namespace {

constexpr std::uintptr_t round_up(std::uintptr_t value, std::uintptr_t step) {
  // For example, round_up(5, 4) is 8 and round_up(8, 4) stays 8.
  return (value + step - 1) / step * step;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t capacity) : capacity_(capacity) {
  if (capacity < LARGE_BUFFER_THRESHOLD) {
    // One byte is asked for instead of zero so that data() is not null for an empty buffer.
    data_ = static_cast<std::uint8_t*>(std::malloc(capacity == 0 ? 1 : capacity));
    if (data_ == nullptr) throw std::bad_alloc();
    return;
  }
  // One huge page more than needed, so that an aligned start lies inside;
  // the unaligned ends are given back at once.
  const std::size_t length = round_up(capacity, HUGE_PAGE_SIZE);
  // For a capacity of 5 MiB, length is 6 MiB and mapped is 8 MiB. If the mapping starts 0.5 MiB
  // past a 2 MiB boundary, the 1.5 MiB head and the 0.5 MiB tail are unmapped again.
  const std::size_t mapped = length + HUGE_PAGE_SIZE;
  void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = round_up(begin, HUGE_PAGE_SIZE) - begin;
  char* aligned = static_cast<char*>(start) + head;
  if (head > 0) ::munmap(start, head);
  if (const std::size_t tail = mapped - head - length; tail > 0) ::munmap(aligned + length, tail);
  mapping_ = aligned;
  mapping_size_ = length;
  (void)::madvise(mapping_, length, MADV_HUGEPAGE);
  data_ = static_cast<std::uint8_t*>(mapping_);
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapping_size_(std::exchange(other.mapping_size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapping_size_ = std::exchange(other.mapping_size_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { release(); }

void LargeBuffer::release() {
  if (mapping_ != nullptr) {
    ::munmap(mapping_, mapping_size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  mapping_ = nullptr;
}

void LargeBuffer::set_size(std::size_t size) {
  if (size > capacity_) throw std::logic_error("LargeBuffer size past its capacity");
  size_ = size;
}

void LargeBuffer::grow(std::size_t capacity) {
  if (capacity <= capacity_) return;
  LargeBuffer bigger(capacity);
  if (size_ > 0) std::memcpy(bigger.data_, data_, size_);
  // The size is set on the new buffer so that it survives the move assignment, which releases the
  // old memory.
  bigger.size_ = size_;
  *this = std::move(bigger);
}

void prefer_huge_pages(void* data, std::size_t size) {
  if (size < LARGE_BUFFER_THRESHOLD) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::size_t head = round_up(begin, HUGE_PAGE_SIZE) - begin;
  // head and tail are the partial huge pages at either end; only the whole pages between them are
  // advised, and none when the two cover the whole range.
  const std::size_t tail = (begin + size) % HUGE_PAGE_SIZE;
  if (head + tail < size) (void)::madvise(static_cast<char*>(data) + head, size - head - tail, MADV_HUGEPAGE);
}

}  // namespace tarnwick::tw
