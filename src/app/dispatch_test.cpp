/*
 * Tests the dispatcher end to end through a reply channel that captures the one answer envelope.
 * Most tests go through dispatch(), which waits only for calls that were taken. Others call
 * start_async_command with test bodies to see how throws, bad UTF-8 and long texts are answered.
 * The cases cover exact name matching, argument check order, NUL bytes in paths, and a save
 * followed by an open. The last test exercises ArgReader's byte array rules directly.
 */
#include "app/dispatch.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <new>
#include <stdexcept>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include "lib/json_read.hpp"
#include "lib/temp_dir.hpp"

namespace tarnwick {
namespace {

using nlohmann::json;

// Captures the one answer of a call; waits for it when the command runs on
// the command runtime.
class CapturedReply : public shell::Reply::Channel {
 public:
  // A second answer to the same channel would make set_value throw std::future_error, so each
  // CapturedReply serves one call.
  void answer(std::string envelope) override { promise_.set_value(std::move(envelope)); }
  json wait() {
    auto future = promise_.get_future();
    // A missing answer becomes the JSON string "timed out", so the test fails on the comparison
    // instead of hanging.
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

// An untaken call gets no answer, so waiting for one would only run into the timeout; null stands
// for it instead.
Dispatched dispatch(std::string name, json args) {
  auto channel = std::make_shared<CapturedReply>();
  shell::Call call{std::move(name), std::move(args), shell::Reply(channel)};
  bool taken = dispatch_command(call);
  return {taken, taken ? channel->wait() : json()};
}

TEST(Dispatch, NamesMatchWholeAndExactly) {
  for (const char* name :
       {"Save_tw", "save_tw ", "save", "", "open_tw2", "generate_coverage_point", "GET_HTTP_INFO", "save_tw\n"}) {
    EXPECT_FALSE(dispatch(name, json::object()).taken) << name;
  }
}

TEST(Dispatch, ArgumentsAreCheckedInTableOrder) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  };
  // Paths are checked before data, so a call missing both reports the path. A non-object argument
  // is reported as a missing key, and the coverage command checks locatorPoint first.
  const Case cases[] = {
      {"save_tw", json::object(),
       "invalid args `path` for command `save_tw`: command save_tw missing required key path"},
      {"save_tw",
       {{"data", "x"}},
       "invalid args `path` for command `save_tw`: command save_tw missing required key path"},
      {"save_tw",
       {{"path", "/nonexistent/x.tw"}},
       "invalid args `data` for command `save_tw`: command save_tw missing required key data"},
      {"save_tw",
       {{"path", nullptr}, {"data", "x"}},
       "invalid args `path` for command `save_tw`: invalid type: null, expected a string"},
      {"save_tw",
       {{"path", 5}, {"data", "x"}},
       "invalid args `path` for command `save_tw`: invalid type: integer `5`, expected a string"},
      {"open_tw",
       {{"path", json::array()}},
       "invalid args `path` for command `open_tw`: invalid type: sequence, expected a string"},
      {"open_tw", json("not an object"),
       "invalid args `path` for command `open_tw`: command open_tw missing required key path"},
      {"generate_coverage_points",
       {{"rotate", {0, 0, 0}}, {"availableAngle", 1}},
       "invalid args `locatorPoint` for command `generate_coverage_points`: command "
       "generate_coverage_points missing required key locatorPoint"},
  };
  for (const Case& c : cases) {
    Dispatched result = dispatch(c.command, c.args);
    ASSERT_TRUE(result.taken) << c.command;
    EXPECT_EQ(result.answer, json({{"err", c.error}})) << c.command << " " << c.args.dump();
  }
}

// The coverage command is answered inside dispatch_command itself. With rotate all zero and
// locator z = 3, the tilt is 0, so the 32 points form a ring of radius tan(1)*3 ≈ 4.672 at z 0.
TEST(Dispatch, CoveragePointsAreAnsweredAtOnceWithIntegerAngle) {
  auto channel = std::make_shared<CapturedReply>();
  shell::Call call{"generate_coverage_points",
                   {{"locatorPoint", {{"x", 0}, {"y", 0}, {"z", 3}}}, {"rotate", {0, 0, 0}}, {"availableAngle", 1}},
                   shell::Reply(channel)};
  ASSERT_TRUE(dispatch_command(call));
  json answer = channel->wait();  // already set: no runtime involved
  ASSERT_TRUE(answer.contains("ok"));
  ASSERT_EQ(answer["ok"].size(), 32u);
  EXPECT_EQ(answer["ok"][0]["z"], 0);
}

TEST(Dispatch, PathsWithANulByteAreRefusedNotCut) {
  test_support::TempDir dir;
  { std::ofstream(dir / "a.tw") << "not a project"; }
  // The length 7 is needed because a plain literal would stop at the NUL and drop ".other".
  const std::string cut = dir.file("a.tw") + std::string("\0.other", 7);
  const std::string what = "invalid value: string " + json(cut).dump() + ", expected a path without NUL bytes";
  struct Case {
    const char* command;
    json args;
  };
  const Case cases[] = {
      {"save_tw", {{"path", cut}, {"data", "{}"}}},
      {"open_tw", {{"path", cut}}},
      {"add_file", {{"filename", "a.bin"}, {"path", cut}}},
  };
  // Each command that takes a path must refuse it in its argument check, before anything touches
  // the file system.
  for (const Case& c : cases) {
    Dispatched result = dispatch(c.command, c.args);
    ASSERT_TRUE(result.taken) << c.command;
    EXPECT_EQ(result.answer,
              json({{"err", "invalid args `path` for command `" + std::string(c.command) + "`: " + what}}))
        << c.command;
  }
  // Nothing was written over the file the cut path names.
  std::ifstream in(dir / "a.tw");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "not a project");
  // No other file was created in the directory either.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"a.tw"});
}

namespace asio = boost::asio;

// This body throws before its first suspension.
asio::awaitable<Result<commands::Answer>> throws_at_once(json) {
  throw std::runtime_error("broken at once");
  co_return commands::Answer{};
}

asio::awaitable<Result<commands::Answer>> throws_after_a_wait(json) {
  // Posting to its own executor suspends the coroutine, so the throw comes from a resumed body
  // running on the runtime.
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  throw std::bad_alloc();
  co_return commands::Answer{};
}

asio::awaitable<Result<commands::Answer>> throws_something_else(json) {
  co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
  // Throwing a non-std exception reaches run_async's catch-all, whose text is "unknown error".
  throw 42;
  co_return commands::Answer{};
}

asio::awaitable<Result<commands::Answer>> answers_text_that_is_not_utf8(json) {
  // The expected answer carries the bytes of U+FFFD where the lone 0xE9 was, so invalid UTF-8 is
  // answered rather than rejected.
  co_return commands::Answer{json("caf\xE9"), std::nullopt};
}

TEST(Dispatch, ACommandThatThrowsIsAnsweredWithItsName) {
  struct Case {
    commands::AsyncBody body;
    json answer;
  };
  const Case cases[] = {
      {&throws_at_once, {{"err", "Command save_tw failed: broken at once"}}},
      {&throws_after_a_wait, {{"err", "Command save_tw failed: std::bad_alloc"}}},
      {&throws_something_else, {{"err", "Command save_tw failed: unknown error"}}},
      {&answers_text_that_is_not_utf8, {{"ok", "caf\xEF\xBF\xBD"}}},
  };
  for (const Case& c : cases) {
    auto channel = std::make_shared<CapturedReply>();
    // The call is named save_tw but runs the case's body, so each failure text carries the name
    // save_tw.
    shell::Call call{"save_tw", json::object(), shell::Reply(channel)};
    start_async_command(c.body, call);
    EXPECT_EQ(channel->wait(), c.answer);
  }
}

asio::awaitable<Result<commands::Answer>> answers_its_arguments(json args) {
  co_return commands::Answer{std::move(args), std::nullopt};
}

// A slice of a long text that records the thread on which it is let go.
shell::HeldBytes recorded_slice(std::string text, std::shared_ptr<std::promise<std::thread::id>> released) {
  // The custom deleter reports the thread that frees the text, which is the thread that let go of
  // its last owner.
  auto owned = std::shared_ptr<const std::string>(new std::string(std::move(text)), [released](const std::string* s) {
    released->set_value(std::this_thread::get_id());
    delete s;
  });
  return shell::HeldBytes(*owned, owned);
}

TEST(Dispatch, ALongTextBecomesItsArgumentOnTheCommandRuntime) {
  auto released = std::make_shared<std::promise<std::thread::id>>();
  auto channel = std::make_shared<CapturedReply>();
  std::vector<shell::HeldBytes> slices{recorded_slice("{\"a\":", released)};
  auto owned = std::make_shared<const std::string>("\"\xC3\xA9\"}");
  slices.emplace_back(*owned, owned);
  // With this reset the call's slice holds the only owner of the second text.
  owned.reset();
  shell::Call call{
      "save_tw", {{"path", "/tmp/x.tw"}}, shell::Reply(channel), shell::LongText{1, "data", std::move(slices)}};
  start_async_command(&answers_its_arguments, call);
  EXPECT_EQ(channel->wait(), json({{"ok", {{"path", "/tmp/x.tw"}, {"data", "{\"a\":\"\xC3\xA9\"}"}}}}));
  auto thread = released->get_future();
  ASSERT_EQ(thread.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // The slice was let go on a thread other than the test's, that is, where the command ran.
  EXPECT_NE(thread.get(), std::this_thread::get_id());
}

TEST(Dispatch, SaveTwWritesTheLongTextItWasGiven) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "long.tw").string();
  const std::string text = R"({"id":"x","name":"\u00e9 \" \\","floors":[]})";
  auto channel = std::make_shared<CapturedReply>();
  std::vector<shell::HeldBytes> slices;
  for (std::size_t at = 0; at < text.size(); at += 7) {
    auto owned = std::make_shared<const std::string>(text.substr(at, 7));
    slices.emplace_back(*owned, owned);
  }
  shell::Call call{"save_tw", {{"path", path}}, shell::Reply(channel), shell::LongText{1, "data", std::move(slices)}};
  ASSERT_TRUE(dispatch_command(call));
  EXPECT_EQ(channel->wait(), json({{"ok", nullptr}}));
  // Opening the saved file gives back exactly the text that was written.
  EXPECT_EQ(dispatch("open_tw", {{"path", path}}).answer, json({{"ok", text}}));
}

TEST(ArgReader, ByteArraysAreIntegersFrom0To255) {
  const json args = {{"ok", {0, 255}}, {"big", {1, 256}}, {"neg", {-1}},
                     {"float", {1.5}}, {"text", "abc"},   {"nested", {json::array()}}};
  ArgReader reader(args, "send_udp");
  EXPECT_EQ(*reader.read("ok", &json_read::read_bytes), (std::vector<std::uint8_t>{0, 255}));
  // Each refusal names the key and the command and then the reason: out of range, wrong type, or
  // not an array.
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
    EXPECT_EQ(result.error(), std::string("invalid args `") + key + "` for command `send_udp`: " + text);
  }
}

}  // namespace
}  // namespace tarnwick
