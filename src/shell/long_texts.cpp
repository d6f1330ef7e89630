/*
 * Keeps each waiting text's slices in a map keyed by the page's number, with one byte total across
 * all texts. append checks that total against the limit, and take, drop and clear give bytes back.
 * attach_long_text moves a call's slices out of the store, so each text is taken at most once.
 */
#include "shell/long_texts.hpp"

#include <utility>

namespace tarnwick::shell {

Status LongTexts::append(std::uint64_t id, HeldBytes slice) {
  const std::size_t size = slice.view().size();
  // Comparing against limit_ - bytes_ cannot wrap because bytes_ never passes limit_; on refusal
  // the whole text goes, earlier slices included.
  if (size > limit_ - bytes_) {
    drop(id);
    return fail("texts sent ahead of their calls would pass " + std::to_string(limit_ >> 20) + " MiB");
  }
  Text& text = texts_[id];
  text.slices.push_back(std::move(slice));
  text.bytes += size;
  bytes_ += size;
  return ok_status();
}

std::optional<std::vector<HeldBytes>> LongTexts::take(std::uint64_t id) {
  auto found = texts_.find(id);
  if (found == texts_.end()) return std::nullopt;
  std::vector<HeldBytes> slices = std::move(found->second.slices);
  bytes_ -= found->second.bytes;
  texts_.erase(found);
  return slices;
}

void LongTexts::drop(std::uint64_t id) { (void)take(id); }

void LongTexts::clear() {
  texts_.clear();
  bytes_ = 0;
}

bool attach_long_text(Call& call, LongTexts& texts) {
  if (!call.text) return true;
  auto slices = texts.take(call.text->id);
  if (!slices) {
    call.reply.reject("Command " + call.name + " failed: the text sent ahead of it did not arrive");
    return false;
  }
  call.text->slices = std::move(*slices);
  return true;
}

}  // namespace tarnwick::shell
