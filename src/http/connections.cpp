/*
 * Keeps a count of open connections and a map of waiting connections keyed by increasing ids, both
 * behind one mutex, and derives the connection limit from the descriptor limit.
 */
#include "http/connections.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick::http {

std::size_t connection_limit(std::uint64_t descriptor_limit) {
  // Limits up to DESCRIPTOR_RESERVE + 16 (80) give the floor of 16, which also keeps the
  // subtraction from wrapping; 1024 gives 960.
  if (descriptor_limit <= DESCRIPTOR_RESERVE + 16) return 16;
  return static_cast<std::size_t>(std::min<std::uint64_t>(descriptor_limit - DESCRIPTOR_RESERVE, SIZE_MAX));
}

void Connections::opened() {
  std::lock_guard lock(mutex_);
  ++open_;
}

void Connections::closed() {
  std::lock_guard lock(mutex_);
  if (open_ > 0) --open_;
}

std::size_t Connections::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::size_t Connections::waiting_count() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

Connections::Id Connections::waiting(std::function<void()> close) {
  std::lock_guard lock(mutex_);
  // Ids only grow, so the map's first entry is the one that started waiting earliest.
  Id id = ++next_;
  waiting_.emplace(id, std::move(close));
  return id;
}

void Connections::done_waiting(Id id) {
  std::lock_guard lock(mutex_);
  waiting_.erase(id);
}

bool Connections::end_oldest_waiting() {
  std::function<void()> close;
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return false;
    auto oldest = waiting_.begin();
    close = std::move(oldest->second);
    waiting_.erase(oldest);
  }
  // The close runs after the lock is released, so it may call back into this table without
  // deadlocking on the mutex.
  if (close) close();
  return true;
}

}  // namespace tarnwick::http
