/*
 * Tests dispatch_command end to end through a reply channel that captures the single envelope. It
 * covers exact name matching, the order and wording of argument failures, the immediate coverage
 * answer, and ArgReader's rules for byte arrays. dispatch wraps a CapturedReply in a Call,
 * dispatches it, and waits for the answer only when the call was taken.
 */
#include "lib/dispatch.hpp"

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "lib/json_read.hpp"

namespace tarnwick {
namespace {

using nlohmann::json;

// Captures the one answer of a call; waits for it when the command runs on
// the command runtime.
class CapturedReply : public shell::Reply::Channel {
 public:
  // A second answer would make set_value throw, so a command that replied twice would fail the
  // test.
  void answer(std::string envelope) override { promise_.set_value(std::move(envelope)); }
  json wait() {
    auto future = promise_.get_future();
    // The ten-second wait covers commands running on the command runtime. A missing answer shows
    // up as the JSON string "timed out" in the comparison instead of hanging the test.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "timed out";
    return json::parse(future.get());
  }

 private:
  std::promise<std::string> promise_;
};

struct Dispatched {
  bool taken;
  json answer;  // {"ok": ...} or {"err": ...}; null when not taken
};

Dispatched dispatch(std::string name, json args) {
  auto channel = std::make_shared<CapturedReply>();
  shell::Call call{std::move(name), std::move(args), shell::Reply(channel)};
  bool taken = dispatch_command(call);
  // Untaken calls leave answer null and are never waited on, since no reply would ever come.
  return {taken, taken ? channel->wait() : json()};
}

TEST(Dispatch, NamesMatchWholeAndExactly) {
  // Near misses: wrong case, a trailing space or newline, a prefix, a longer name, a shorter name
  // and the empty name.
  for (const char* name : {"Save_tw", "save_tw ", "save", "", "open_tw2", "generate_coverage_point",
                           "GET_HTTP_INFO", "save_tw\n"}) {
    EXPECT_FALSE(dispatch(name, json::object()).taken) << name;
  }
}

TEST(Dispatch, ArgumentsAreCheckedInTableOrder) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  };
  // Each case gives the first failure expected. path is read before data, a JSON null counts as a
  // wrong type rather than as missing, and an argument list that is not an object reports its
  // first key as missing.
  const Case cases[] = {
      {"save_tw", json::object(),
       "invalid args `path` for command `save_tw`: command save_tw missing required key path"},
      {"save_tw", {{"data", "x"}},
       "invalid args `path` for command `save_tw`: command save_tw missing required key path"},
      {"save_tw", {{"path", "/nonexistent/x.tw"}},
       "invalid args `data` for command `save_tw`: command save_tw missing required key data"},
      {"save_tw", {{"path", nullptr}, {"data", "x"}},
       "invalid args `path` for command `save_tw`: invalid type: null, expected a string"},
      {"save_tw", {{"path", 5}, {"data", "x"}},
       "invalid args `path` for command `save_tw`: invalid type: integer `5`, expected a string"},
      {"open_tw", {{"path", json::array()}},
       "invalid args `path` for command `open_tw`: invalid type: sequence, expected a string"},
      {"open_tw", json("not an object"),
       "invalid args `path` for command `open_tw`: command open_tw missing required key path"},
      {"generate_coverage_points", {{"rotate", {0, 0, 0}}, {"availableAngle", 1}},
       "invalid args `locatorPoint` for command `generate_coverage_points`: command "
       "generate_coverage_points missing required key locatorPoint"},
  };
  for (const Case& c : cases) {
    Dispatched result = dispatch(c.command, c.args);
    ASSERT_TRUE(result.taken) << c.command;
    EXPECT_EQ(result.answer, json({{"err", c.error}})) << c.command << " " << c.args.dump();
  }
}

TEST(Dispatch, CoveragePointsAreAnsweredAtOnceWithIntegerAngle) {
  auto channel = std::make_shared<CapturedReply>();
  shell::Call call{"generate_coverage_points",
                   {{"locatorPoint", {{"x", 0}, {"y", 0}, {"z", 3}}},
                    {"rotate", {0, 0, 0}},
                    {"availableAngle", 1}},
                   shell::Reply(channel)};
  ASSERT_TRUE(dispatch_command(call));
  json answer = channel->wait();  // already set: no runtime involved
  ASSERT_TRUE(answer.contains("ok"));
  ASSERT_EQ(answer["ok"].size(), 32u);
  EXPECT_EQ(answer["ok"][0]["z"], 0);
}

TEST(ArgReader, ByteArraysAreIntegersFrom0To255) {
  // Each key tests one rule. 0 and 255 are the bounds, 256 and -1 lie just outside them, 1.5 is
  // not an integer, a string is not a sequence, and an inner array is not a byte.
  const json args = {{"ok", {0, 255}},      {"big", {1, 256}},   {"neg", {-1}},
                     {"float", {1.5}},      {"text", "abc"},     {"nested", {json::array()}}};
  ArgReader reader(args, "send_udp");
  EXPECT_EQ(*reader.read("ok", &json_read::read_bytes), (std::vector<std::uint8_t>{0, 255}));
  const std::pair<const char*, const char*> refused[] = {
      {"big", "invalid value: integer `256`, expected u8"},
      {"neg", "invalid value: integer `-1`, expected u8"},
      {"float", "invalid type: floating point `1.5`, expected u8"},
      {"text", "invalid type: string \"abc\", expected a sequence"},
      {"nested", "invalid type: sequence, expected u8"},
  };
  for (const auto& [key, text] : refused) {
    auto result = reader.read(key, &json_read::read_bytes);
    ASSERT_FALSE(result) << key;
    // Each refusal comes back wrapped with the key and the command, as ArgReader::wrap words it.
    EXPECT_EQ(result.error(), std::string("invalid args `") + key + "` for command `send_udp`: " + text);
  }
}

}  // namespace
}  // namespace tarnwick
