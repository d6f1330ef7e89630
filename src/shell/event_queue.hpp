// Native events on their way to the page, held until the page asks for them
// and the main thread hands them over in one batch.
//
// Threads: push from any thread; take on the main thread. The page asks for
// one batch at a time, and for the next only after it has run the last one
// (so each take but the first of a round says that the last batch was run);
// events that the page cannot keep up with wait here, where they are
// bounded, and not in the web view's own queues. A push into an idle queue
// tells the caller to wake the page; the page then takes until nothing is
// left, which makes the queue idle again.
//
// A batch holds at most MAX_BATCH_EVENTS events, so that one delivery keeps
// the page busy for a short while only and the page draws between batches
// even while a flood of datagrams arrives.
//
// The bound: at most MAX_PENDING_EVENTS events or MAX_PENDING_BYTES of their
// JSON text wait at once. Beyond it an event is dropped and counted; the
// count comes with the next batch so that the shell can report it in one
// line. Events that the shell itself must deliver (a close request) are
// never dropped.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarnwick::shell {

inline constexpr std::size_t MAX_PENDING_EVENTS = 20000;
inline constexpr std::size_t MAX_PENDING_BYTES = 32 * 1024 * 1024;
inline constexpr std::size_t MAX_BATCH_EVENTS = 256;

struct EventLimits {
  std::size_t events = MAX_PENDING_EVENTS;
  std::size_t bytes = MAX_PENDING_BYTES;
  std::size_t batch = MAX_BATCH_EVENTS;
};

class EventQueue {
 public:
  explicit EventQueue(EventLimits limits = {}) : limits_(limits) {}

  // Queues the event, or drops it when the queue is full and it may be
  // dropped. True when the caller is to wake the page (the queue was idle:
  // the page is neither woken nor taking).
  bool push(std::string_view event, const nlohmann::json& payload, bool may_drop = true);

  struct Batch {
    std::string json_text;  // [[event, payload], ...] in the order pushed
    std::size_t events = 0;
    std::size_t dropped = 0;  // events dropped since the last batch
  };

  // The oldest events queued (at most `batch` of them), as one batch for
  // the page; nothing when the queue is empty, which makes it idle (the next
  // push wakes the page again).
  std::optional<Batch> take();

 private:
  const EventLimits limits_;
  std::mutex mutex_;
  std::deque<std::string> items_;  // each "[event,payload]"
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
  bool busy_ = false;  // the page is woken or taking
};

}  // namespace tarnwick::shell
