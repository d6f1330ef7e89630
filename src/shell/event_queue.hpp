// Native events on their way to the page, held until the main thread hands
// them over in one batch.
//
// Threads: push from any thread; take and delivered on the main thread. One
// batch is with the page at a time: the next is taken only after the page has
// run the last one, so events that the page cannot keep up with wait here,
// where they are bounded, and not in the web view's own queues.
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
  // dropped. True when the caller is to schedule a delivery on the main
  // thread (none is scheduled or under way).
  bool push(std::string_view event, const nlohmann::json& payload, bool may_drop = true);

  struct Batch {
    std::string json_text;  // [[event, payload], ...] in the order pushed
    std::size_t events = 0;
    std::size_t dropped = 0;  // events dropped since the last batch
  };

  // The oldest events queued (at most `batch` of them), as one batch that is
  // then under way; nothing
  // when the queue is empty (then no delivery is under way any more).
  std::optional<Batch> take();

  // The batch under way has been run by the page. True when more events
  // wait, so that the caller schedules the next delivery.
  bool delivered();

 private:
  const EventLimits limits_;
  std::mutex mutex_;
  std::deque<std::string> items_;  // each "[event,payload]"
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
  bool busy_ = false;  // a delivery is scheduled or under way
};

}  // namespace tarnwick::shell
