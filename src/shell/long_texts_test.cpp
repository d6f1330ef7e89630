/*
 * Tests the waiting-text store and attach_long_text with small slices, checking byte totals after
 * each append, take and drop, the refusal at a tiny bound, and how a call gets, misses or skips
 * its text.
 */
#include "shell/long_texts.hpp"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell {
namespace {

using nlohmann::json;
using services::testing::KeptReply;

// A slice owning a copy of `text`, as the shell's would own the web view's.
HeldBytes slice(std::string text) {
  // The shared_ptr owns the string, so the view into *owned stays valid after this function
  // returns.
  auto owned = std::make_shared<const std::string>(std::move(text));
  return HeldBytes(*owned, owned);
}

std::string joined(const std::vector<HeldBytes>& slices) {
  std::string text;
  for (const HeldBytes& s : slices) text.append(s.view());
  return text;
}

TEST(LongTexts, KeepsEachTextsSlicesInOrderUntilTaken) {
  LongTexts texts;
  ASSERT_TRUE(texts.append(1, slice("{\"a\":")));
  ASSERT_TRUE(texts.append(2, slice("other")));
  ASSERT_TRUE(texts.append(1, slice("\"\xC3\xA9\"}")));
  // The three slices are 5 bytes each, so 15 in all; after text 1 is taken, only text 2's 5 bytes
  // remain.
  EXPECT_EQ(texts.waiting_bytes(), 15u);
  auto first = texts.take(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(joined(*first), "{\"a\":\"\xC3\xA9\"}");
  EXPECT_FALSE(texts.take(1));
  EXPECT_EQ(texts.waiting_bytes(), 5u);
  texts.drop(2);
  EXPECT_FALSE(texts.take(2));
  EXPECT_EQ(texts.waiting_bytes(), 0u);
}

TEST(LongTexts, RefusesASliceBeyondTheBoundAndDropsItsText) {
  LongTexts texts(10);
  ASSERT_TRUE(texts.append(1, slice("12345")));
  ASSERT_TRUE(texts.append(2, slice("123")));
  // With 8 bytes waiting under a bound of 10, a 3-byte slice exceeds the 2 left, so it is refused
  // and text 1's earlier 5 bytes go with it, leaving 3.
  auto refused = texts.append(1, slice("123"));
  ASSERT_FALSE(refused);
  // The bound of 10 shifted right by 20 is 0, hence "0 MiB".
  EXPECT_EQ(refused.error(), "texts sent ahead of their calls would pass 0 MiB");
  EXPECT_FALSE(texts.take(1));
  EXPECT_EQ(texts.waiting_bytes(), 3u);
  // What the dropped text held is free again.
  EXPECT_TRUE(texts.append(3, slice("1234567")));
  texts.clear();
  EXPECT_EQ(texts.waiting_bytes(), 0u);
  EXPECT_FALSE(texts.take(2));
}

TEST(AttachLongText, GivesTheCallItsTextOrAnswersWhenItDidNotArrive) {
  LongTexts texts;
  ASSERT_TRUE(texts.append(7, slice("ab")));
  ASSERT_TRUE(texts.append(7, slice("c")));

  auto channel = std::make_shared<KeptReply>();
  Call call{"save_tw", {{"path", "/tmp/x.tw"}}, Reply(channel), LongText{7, "data", {}}};
  // The slices leave the store here, and join_long_text puts their joined text into args under
  // "data". Afterwards the call holds no text and nothing has been answered.
  ASSERT_TRUE(attach_long_text(call, texts));
  join_long_text(call);
  EXPECT_EQ(call.args, json({{"path", "/tmp/x.tw"}, {"data", "abc"}}));
  EXPECT_FALSE(call.text);
  EXPECT_TRUE(channel->answers.empty());

  Call missing{"save_tw", json::object(), Reply(channel), LongText{8, "data", {}}};
  EXPECT_FALSE(attach_long_text(missing, texts));
  ASSERT_EQ(channel->answers.size(), 1u);
  EXPECT_EQ(channel->answers[0], json({{"err", "Command save_tw failed: the text sent ahead of it did not arrive"}}));

  // A call without a long text is left as it is.
  Call plain{"open_tw", {{"path", "/tmp/x.tw"}}, Reply(channel)};
  EXPECT_TRUE(attach_long_text(plain, texts));
  join_long_text(plain);
  EXPECT_EQ(plain.args, json({{"path", "/tmp/x.tw"}}));
}

}  // namespace
}  // namespace tarnwick::shell
