/*
 * Holds each event as its finished "[event,payload]" JSON text in a mutex-guarded deque. push
 * reports only the idle-to-busy change, so the caller knows when to wake the page; take joins the
 * oldest texts into one array and returns to idle once empty.
 */
#include "shell/event_queue.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick::shell {

using nlohmann::json;

bool EventQueue::push(std::string_view event, const json& payload, bool may_drop) {
  // Written out here, on the emitting thread, and never as markup or script.
  std::string item = json::array({std::string(event), payload}).dump(-1, ' ', false, json::error_handler_t::replace);
  std::lock_guard lock(mutex_);
  // With limits {3, ...}, a fourth droppable push is only counted; a push with may_drop false
  // ignores both bounds.
  if (may_drop && (items_.size() >= limits_.events || bytes_ + item.size() > limits_.bytes)) {
    ++dropped_;
    return false;
  }
  bytes_ += item.size();
  items_.push_back(std::move(item));
  // Only the first push after idle returns true, so many threads pushing schedule one wake.
  if (busy_) return false;
  busy_ = true;
  return true;
}

std::optional<EventQueue::Batch> EventQueue::take() {
  std::vector<std::string> items;
  Batch batch;
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) {
      busy_ = false;
      return std::nullopt;
    }
    // A batch limit of 0 acts as 1.
    const std::size_t count = std::min(items_.size(), std::max<std::size_t>(limits_.batch, 1));
    items.reserve(count);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
      bytes += items_.front().size();
      items.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    bytes_ -= bytes;
    batch.json_text.reserve(bytes + count + 2);
    batch.dropped = std::exchange(dropped_, 0);
  }
  // Joining runs outside the lock, so pushes from other threads are not held up by it.
  batch.events = items.size();
  batch.json_text += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) batch.json_text += ',';
    batch.json_text += items[i];
  }
  batch.json_text += ']';
  return batch;
}

}  // namespace tarnwick::shell
