// An event sink for the UDP tests that keeps every event and lets the test
// wait for a number of them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace tarnwick::testing {

class RecordingSink : public shell::EventSink {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };

  // The first `failures` emits throw, as a broken page bridge would.
  explicit RecordingSink(int failures = 0) : failures_(failures) {}

  void emit(std::string_view event, nlohmann::json payload) override {
    std::lock_guard guard(lock_);
    if (failures_ > 0) {
      --failures_;
      throw std::runtime_error("emit failed");
    }
    events_.push_back({std::string(event), std::move(payload)});
    changed_.notify_all();
  }

  // Waits until `count` events are kept (or 5 s pass) and returns them all.
  std::vector<Event> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock guard(lock_);
    changed_.wait_for(guard, limit, [&] { return events_.size() >= count; });
    return events_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  int failures_;
};

}  // namespace tarnwick::testing
