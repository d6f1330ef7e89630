// Whole-file reading and replacing, with errors worded as the operating
// system words them: "No such file or directory (os error 2)".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace tarnwick::files {

// "<strerror text> (os error <code>)"
Failure os_failure(int code);

// Reads the whole file.
Result<std::vector<std::uint8_t>> read_file(std::string_view path);

// Replaces the file with `bytes` so that a failed or interrupted write never
// damages what was there: the bytes go to a temporary sibling, are synced,
// and the sibling is renamed over the target. An existing file keeps its
// permission bits; a symbolic link is followed and its target replaced; a
// FIFO or device is written in place. No temporary file is left on failure.
Status replace_file(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::files
