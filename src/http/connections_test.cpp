#include "http/connections.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace tarnwick::http {
namespace {

TEST(Connections, TheOneThatWaitedLongestIsEndedFirstAndOnlyOnce) {
  Connections table(3);
  std::vector<int> ended;
  for (int i = 0; i < 3; ++i) table.opened();
  EXPECT_TRUE(table.full());
  auto first = table.waiting([&] { ended.push_back(1); });
  auto second = table.waiting([&] { ended.push_back(2); });
  table.waiting([&] { ended.push_back(3); });
  // The first got its request: it is sending a reply now and stays.
  table.done_waiting(first);
  EXPECT_TRUE(table.end_oldest_waiting());
  EXPECT_EQ(ended, (std::vector<int>{2}));
  table.done_waiting(second);  // its own end comes later: no effect
  EXPECT_TRUE(table.end_oldest_waiting());
  EXPECT_FALSE(table.end_oldest_waiting());
  EXPECT_EQ(ended, (std::vector<int>{2, 3}));
  table.closed();
  EXPECT_FALSE(table.full());
  EXPECT_EQ(table.open(), 2u);
}

TEST(Connections, TheLimitLeavesDescriptorsForTheRestOfTheProcess) {
  EXPECT_EQ(connection_limit(1024), 1024u - DESCRIPTOR_RESERVE);
  EXPECT_EQ(connection_limit(524288), 524288u - DESCRIPTOR_RESERVE);
  EXPECT_EQ(connection_limit(64), 16u);
  EXPECT_EQ(connection_limit(0), 16u);
}

}  // namespace
}  // namespace tarnwick::http
