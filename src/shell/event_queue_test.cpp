#include "shell/event_queue.hpp"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

using nlohmann::json;

json udp(int n) { return {{"addr", "10.77.1.2:8880"}, {"data", {n}}}; }

TEST(EventQueue, OneWakeUntilThePageHasTakenEverythingInTheOrderPushed) {
  EventQueue queue;
  EXPECT_TRUE(queue.push("udp", udp(1)));   // wakes the page
  EXPECT_FALSE(queue.push("udp", udp(2)));  // already woken
  auto batch = queue.take();
  ASSERT_TRUE(batch);
  EXPECT_EQ(json::parse(batch->json_text), json::array({json::array({"udp", udp(1)}), json::array({"udp", udp(2)})}));
  EXPECT_EQ(batch->events, 2u);
  EXPECT_EQ(batch->dropped, 0u);

  // While the page runs that batch, new events wait and wake nothing; the
  // page's next request takes them.
  EXPECT_FALSE(queue.push("udp", udp(3)));
  batch = queue.take();
  ASSERT_TRUE(batch);
  EXPECT_EQ(json::parse(batch->json_text), json::array({json::array({"udp", udp(3)})}));
  EXPECT_FALSE(queue.push("udp", udp(4)));  // the page has not yet been told "nothing"
  ASSERT_TRUE(queue.take());
  EXPECT_FALSE(queue.take());              // nothing waits: idle again
  EXPECT_TRUE(queue.push("udp", udp(5)));  // so the next event wakes the page
  ASSERT_TRUE(queue.take());
  EXPECT_FALSE(queue.take());
  EXPECT_FALSE(queue.take());  // asking an idle queue changes nothing
  EXPECT_TRUE(queue.push("udp", udp(6)));
}

TEST(EventQueue, DropsBeyondTheBoundAndCountsTheDrops) {
  struct Case {
    EventLimits limits;
    int pushed;
    std::size_t kept;
  };
  const std::size_t one = json::array({"udp", udp(0)}).dump().size();
  const Case cases[] = {
      {{3, 1 << 20}, 10, 3},        // by count
      {{100, one * 4}, 10, 4},      // by bytes
      {{100, one * 4 - 1}, 10, 3},  // an event that would pass the byte bound is dropped
  };
  for (const Case& c : cases) {
    EventQueue queue(c.limits);
    for (int i = 0; i < c.pushed; ++i) queue.push("udp", udp(i));
    // The shell's own events pass the bound.
    queue.push("close-requested", nullptr, false);
    auto batch = queue.take();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->events, c.kept + 1);
    EXPECT_EQ(batch->dropped, static_cast<std::size_t>(c.pushed) - c.kept);
    json list = json::parse(batch->json_text);
    EXPECT_EQ(list.back(), json::array({"close-requested", nullptr}));
    EXPECT_EQ(list.front(), json::array({"udp", udp(0)}));
    // Room again after the take; the count starts afresh.
    EXPECT_FALSE(queue.push("udp", udp(99)));
    batch = queue.take();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->events, 1u);
    EXPECT_EQ(batch->dropped, 0u);
  }
}

// Takes batches until the queue is idle, as the page does; gives the events
// of each batch.
std::vector<json> drain(EventQueue& queue) {
  std::vector<json> batches;
  while (auto batch = queue.take()) {
    batches.push_back(json::parse(batch->json_text));
    EXPECT_EQ(batch->dropped, 0u);
  }
  return batches;
}

TEST(EventQueue, ABurstOf2000DatagramsArrivesWholeInBatchesOfTheBound) {
  EventQueue queue;
  for (int i = 0; i < 2000; ++i) {
    json payload = {{"addr", "10.77.1.2:8880"}, {"data", json::array()}};
    for (char c : "b3-" + std::to_string(i)) payload["data"].push_back(static_cast<int>(c));
    queue.push("udp", payload);
  }
  std::vector<json> batches = drain(queue);
  ASSERT_EQ(batches.size(), (2000 + MAX_BATCH_EVENTS - 1) / MAX_BATCH_EVENTS);
  int next = 0;
  for (const json& batch : batches) {
    EXPECT_LE(batch.size(), MAX_BATCH_EVENTS);
    for (const json& event : batch) {
      std::string text;
      for (int c : event[1]["data"]) text += static_cast<char>(c);
      EXPECT_EQ(text, "b3-" + std::to_string(next++));
    }
  }
  EXPECT_EQ(next, 2000);
}

TEST(EventQueue, ABatchTakesTheOldestEventsUpToItsSize) {
  EventQueue queue({100, 1 << 20, 3});
  for (int i = 0; i < 7; ++i) queue.push("udp", udp(i));
  std::vector<json> batches = drain(queue);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0],
            json::array({json::array({"udp", udp(0)}), json::array({"udp", udp(1)}), json::array({"udp", udp(2)})}));
  EXPECT_EQ(batches[2], json::array({json::array({"udp", udp(6)})}));
  // The byte count follows what was taken: the bound is free again.
  for (int i = 0; i < 100; ++i) queue.push("udp", udp(i));
  auto batch = queue.take();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->dropped, 0u);
}

TEST(EventQueue, PushesFromManyThreadsWakeThePageOnce) {
  EventQueue queue;
  std::atomic<int> scheduled{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) scheduled += queue.push("udp", udp(i)) ? 1 : 0;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(scheduled.load(), 1);
  std::size_t events = 0;
  for (const json& batch : drain(queue)) events += batch.size();
  EXPECT_EQ(events, 2000u);
}

TEST(EventQueue, TextThatIsNotUtf8IsDeliveredWithReplacementCharacters) {
  EventQueue queue;
  queue.push("udp", json("\xFF"));
  auto batch = queue.take();
  ASSERT_TRUE(batch);
  EXPECT_EQ(json::parse(batch->json_text), json::array({json::array({"udp", "\xEF\xBF\xBD"})}));
}

}  // namespace
}  // namespace tarnwick::shell
