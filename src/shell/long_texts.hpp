// Long texts on their way to a call. The page sends a long text argument
// (the project text of `save_tw`) ahead of its call, one slice per message,
// each converted to UTF-8 by the web view as it arrives; the call then names
// the text by the page's number for it and takes it along (bridge.js). So
// the main thread converts and holds slices only, never the whole text, and
// the text is joined where the call runs.
//
// Bounded: the texts waiting together hold at most MAX_WAITING_TEXT_BYTES; a
// slice beyond it is refused and its text dropped. A new page drops every
// text the last one left. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.hpp"
#include "shell/shell.hpp"

namespace tarnwick::shell {

inline constexpr std::size_t MAX_WAITING_TEXT_BYTES = std::size_t{1} << 30;

class LongTexts {
 public:
  explicit LongTexts(std::size_t limit = MAX_WAITING_TEXT_BYTES) : limit_(limit) {}

  // Appends a slice to text `id` (a new text for a new id). Refused, and the
  // text dropped, when the waiting texts would pass the bound.
  Status append(std::uint64_t id, HeldBytes slice);
  // The slices of text `id`, in order; the text no longer waits.
  std::optional<std::vector<HeldBytes>> take(std::uint64_t id);
  void drop(std::uint64_t id);
  void clear();

  std::size_t waiting_bytes() const { return bytes_; }

 private:
  struct Text {
    std::vector<HeldBytes> slices;
    std::size_t bytes = 0;
  };

  std::size_t limit_;
  std::size_t bytes_ = 0;
  std::map<std::uint64_t, Text> texts_;
};

// Gives the call its long text's slices (see read_call). False when the
// call names a text that did not arrive: the call is then answered
// "Command <name> failed: ..." and must not run.
bool attach_long_text(Call& call, LongTexts& texts);

}  // namespace tarnwick::shell
