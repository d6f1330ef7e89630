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
// damages what was there and never leaves a half-written file behind. The
// bytes go to an unnamed file in the target's folder (O_TMPFILE), are synced,
// and only then get a hidden name (".NAME.tmp-XXXXXX") that is at once
// renamed over the target. Where the folder's file system has no unnamed
// files, the hidden name is made first. Every save holds a lock on its
// temporary until it has been renamed; a temporary of the same target that
// nobody holds (its save was killed) is removed by the next save.
//
// An existing file keeps its permission bits; a symbolic link is followed and
// its target replaced; a FIFO or device is written in place. A file the
// caller may not write is refused as writing it in place would be
// ("Permission denied (os error 13)"), and stays as it was.
Status replace_file(std::string_view path, std::span<const std::uint8_t> bytes);

// How the new content is held before it is renamed over the target.
enum class TempFile {
  unnamed,  // O_TMPFILE where the file system has it, else `named`
  named,    // a hidden sibling from the start
};
Status replace_file(std::string_view path, std::span<const std::uint8_t> bytes, TempFile temp);

}  // namespace tarnwick::files
