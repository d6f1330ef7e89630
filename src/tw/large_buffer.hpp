// Memory for the large byte runs on a project file's way to the page: the
// file's bytes, the opened frame and the decoded text.
//
// Writing into fresh memory costs a page fault per 4 KiB page, and on a
// virtual machine those faults can cost more than the decoding that fills
// the pages. A LargeBuffer of LARGE_BUFFER_THRESHOLD or more is therefore a
// mapping of its own, aligned to 2 MiB and marked for transparent huge pages
// (where the system offers them on request), so that its first touch costs a
// fault per 2 MiB. Smaller buffers come from the heap. Either way the bytes
// are not filled with zeros first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick::tw {

inline constexpr std::size_t HUGE_PAGE_SIZE = std::size_t{2} << 20;
inline constexpr std::size_t LARGE_BUFFER_THRESHOLD = std::size_t{4} << 20;

class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Room for `capacity` bytes, none of them in use yet. Throws
  // std::bad_alloc when the memory cannot be had.
  explicit LargeBuffer(std::size_t capacity);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  // The bytes in use: the first size() of capacity().
  std::size_t size() const { return size_; }
  void set_size(std::size_t size);  // at most capacity()
  std::span<std::uint8_t> bytes() { return {data_, size_}; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

  // Room for at least `capacity` bytes, keeping the ones in use.
  void grow(std::size_t capacity);

 private:
  void release();

  std::uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  // The mapping (from its unaligned start) when the buffer has one of its
  // own; otherwise the bytes are heap memory.
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
};

// Marks the whole 2 MiB pages inside [data, data + size) of memory that
// another allocator handed out (a large std::string's) for transparent huge
// pages, before they are first touched. Nothing below LARGE_BUFFER_THRESHOLD;
// a refusal changes nothing.
void prefer_huge_pages(void* data, std::size_t size);

}  // namespace tarnwick::tw
