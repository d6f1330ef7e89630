/*
 * Tests the command bridge's reading and routing. It covers mend_json_text on escape text, how
 * read_call reads names, arguments and long-text references, unreadable_call_text's wording,
 * route_call's answer for each kind of route, and how Reply words its answers. Routed calls answer
 * into a KeptReply channel that keeps every answer, so each test can count answers as well as
 * compare them. RawReply keeps where each envelope's characters lay, to show whether a handed-over
 * text was copied.
 */
#include "shell/call_router.hpp"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell {
namespace {

using nlohmann::json;
using services::testing::KeptReply;

TEST(MendJsonText, LoneSurrogatesBecomeTheReplacementCharacter) {
  const std::pair<std::string, std::string> table[] = {
      {R"("a\ud800b")", R"("a\ufffdb")"},                      // lone high half
      {R"("a\uDC00b")", R"("a\ufffdb")"},                      // lone low half
      {R"("\ud800")", R"("\ufffd")"},                          // high half at the end of a string
      {R"("\ud800\u0041")", R"("\ufffd\u0041")"},              // high half before a plain escape
      {R"("\ud800\ud800\udc00")", R"("\ufffd\ud800\udc00")"},  // lone, then a pair
      {R"("\udc00\ud800")", R"("\ufffd\ufffd")"},              // halves in the wrong order
      {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},              // a pair stays
      {R"("\\ud800")", R"("\\ud800")"},                        // an escaped backslash, then text
      {R"("\\\ud800")", R"("\\\ufffd")"},
      {R"("\n\"\u00e9")", R"("\n\"\u00e9")"},
      {"\"\xED\xA0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate as UTF-8 bytes
      {"\"\xFF\"", "\"\xEF\xBF\xBD\""},
      {R"("\u12")", R"("\u12")"},  // too short: left for the reader to refuse
  };
  for (const auto& [given, mended] : table) EXPECT_EQ(mend_json_text(given), mended) << given;
}

TEST(ReadCall, KeepsTheNameWhenAnArgumentHoldsALoneSurrogate) {
  // Unmended, one lone surrogate would make the parser refuse the message and lose the name as
  // well.
  Call call = read_call(R"({"name":"save_tw","args":{"path":"/tmp/a\ud800.tw","data":"x\udfff"}})");
  EXPECT_EQ(call.name, "save_tw");
  EXPECT_EQ(call.args, json({{"path", "/tmp/a\xEF\xBF\xBD.tw"}, {"data", "x\xEF\xBF\xBD"}}));

  // A proper pair reads as one four-byte character.
  Call paired = read_call(R"({"name":"open_tw","args":{"path":"\ud83d\ude00"}})");
  EXPECT_EQ(paired.args["path"], "\xF0\x9F\x98\x80");

  // Text that does not parse gives an empty name and arguments as an empty object.
  Call unnamed = read_call("not json");
  EXPECT_EQ(unnamed.name, "");
  EXPECT_EQ(unnamed.args, json::object());
  EXPECT_EQ(read_call(R"({"name":"get_http_info"})").args, json::object());
}

TEST(ReadCall, TakesTheLongTextAMessageNames) {
  Call call = read_call(R"({"name":"save_tw","args":{"path":"/tmp/a.tw"},"text":{"id":3,"key":"data"}})");
  ASSERT_TRUE(call.text);
  EXPECT_EQ(call.text->id, 3u);
  EXPECT_EQ(call.text->key, "data");
  EXPECT_TRUE(call.text->slices.empty());
  // A reference that is not one names no text.
  for (const char* message :
       {R"({"name":"x","text":{"id":-1,"key":"data"}})", R"({"name":"x","text":{"id":1}})",
        R"({"name":"x","text":{"id":"1","key":"data"}})", R"({"name":"x","text":5})", R"({"name":"x"})"}) {
    EXPECT_FALSE(read_call(message).text) << message;
  }
}

TEST(UnreadableCall, NamesTheCallAndTheEnginesReason) {
  EXPECT_EQ(unreadable_call_text("save_tw", "RangeError: Out of memory"),
            "Command save_tw failed: the web view could not write the call as JSON (RangeError: Out of memory)");
  EXPECT_EQ(unreadable_call_text("x", ""), "Command x failed: the web view could not write the call as JSON");
}

// A service with operations that answer, throw, or take the reply along.
class TestService final : public Service {
 public:
  std::string_view name() const override { return "test"; }
  // Each operation covers one outcome: an answer, a standard exception, std::bad_alloc, an answer
  // followed by a throw, and no such operation.
  bool handle(std::string_view operation, Call& call) override {
    if (operation == "echo") {
      call.reply.resolve(call.args);
      return true;
    }
    if (operation == "throw") throw std::runtime_error("broken");
    if (operation == "oom") throw std::bad_alloc();
    if (operation == "answer-then-throw") {
      call.reply.resolve(1);
      throw std::runtime_error("after the answer");
    }
    return false;
  }
};

struct Routed {
  std::vector<json> answers;
};

// Wraps the call around a new KeptReply and returns every answer it got, so a second answer would
// show.
Routed route(std::string name, CallRoutes& routes, json args = json::object()) {
  auto channel = std::make_shared<KeptReply>();
  Call call{std::move(name), std::move(args), Reply(channel)};
  route_call(call, routes);
  return {channel->answers};
}

TEST(RouteCall, EveryCallIsAnsweredOnce) {
  TestService service;
  CallRoutes routes;
  // Only service "test" is allowed, minus "forbidden", so "shell:other|x" is refused before any
  // lookup.
  routes.permissions = [](std::string_view service_name, std::string_view operation) {
    return service_name == "test" && operation != "forbidden";
  };
  routes.service = [&](std::string_view name) -> Service* { return name == "test" ? &service : nullptr; };
  routes.commands = [](Call& call) {
    if (call.name == "boom") throw std::bad_alloc();
    if (call.name == "fine") {
      call.reply.resolve(nullptr);
      return true;
    }
    return false;
  };

  struct Case {
    const char* name;
    json answer;
  };
  const Case cases[] = {
      {"shell:test|echo", {{"ok", {{"a", 1}}}}},
      {"shell:test|throw", {{"err", "Command shell:test|throw failed: broken"}}},
      {"shell:test|oom", {{"err", "Command shell:test|oom failed: std::bad_alloc"}}},
      {"shell:test|answer-then-throw", {{"ok", 1}}},
      {"shell:test|missing", {{"err", "Command shell:test|missing not found"}}},
      {"shell:test|forbidden", {{"err", "Command shell:test|forbidden not allowed by ACL"}}},
      {"shell:other|x", {{"err", "Command shell:other|x not allowed by ACL"}}},
      {"boom", {{"err", "Command boom failed: std::bad_alloc"}}},
      {"fine", {{"ok", nullptr}}},
      {"nothing", {{"err", "Command nothing not found"}}},
      {"", {{"err", "Command  not found"}}},
  };
  for (const Case& c : cases) {
    Routed routed = route(c.name, routes, {{"a", 1}});
    // Exactly one answer, whichever path the call took.
    ASSERT_EQ(routed.answers.size(), 1u) << c.name;
    EXPECT_EQ(routed.answers[0], c.answer) << c.name;
  }
}

TEST(RouteCall, AServiceGetsTheLongTextInItsArgumentsAndTheCommandsGetItAsItIs) {
  TestService service;
  CallRoutes routes;
  routes.permissions = [](std::string_view, std::string_view) { return true; };
  routes.service = [&](std::string_view) -> Service* { return &service; };
  std::optional<std::size_t> slices_seen;
  routes.commands = [&](Call& call) {
    slices_seen = call.text ? call.text->slices.size() : 0;
    call.reply.resolve(nullptr);
    return true;
  };
  auto owned = std::make_shared<const std::string>("long");
  auto with_text = [&](std::string name) {
    auto channel = std::make_shared<KeptReply>();
    // One slice under the key "text", built from the string and the shared pointer that owns it.
    Call call{std::move(name), {{"a", 1}}, Reply(channel), LongText{1, "text", {HeldBytes(*owned, owned)}}};
    route_call(call, routes);
    return channel->answers;
  };
  // The echo service sees the text joined into its arguments under "text". The command handler
  // below sees the single slice as sent.
  EXPECT_EQ(with_text("shell:test|echo"), std::vector<json>{json({{"ok", {{"a", 1}, {"text", "long"}}}})});
  EXPECT_EQ(with_text("command"), std::vector<json>{json({{"ok", nullptr}})});
  EXPECT_EQ(slices_seen, 1u);
}

TEST(RouteCall, WithoutPermissionsEveryShellOperationIsRefused) {
  TestService service;
  CallRoutes routes;
  // No permissions set, so the call is refused even though a service is there.
  routes.service = [&](std::string_view) -> Service* { return &service; };
  Routed routed = route("shell:test|echo", routes);
  ASSERT_EQ(routed.answers.size(), 1u);
  EXPECT_EQ(routed.answers[0], json({{"err", "Command shell:test|echo not allowed by ACL"}}));
}

TEST(Reply, TextThatIsNotUtf8IsAnsweredWithReplacementCharacters) {
  auto channel = std::make_shared<KeptReply>();
  // Both Replies share one channel. The bad byte in the reject text and the one in the resolved
  // value are both replaced.
  Reply(channel).reject("bad \xFF byte");
  Reply(channel).resolve(json("x\xC3"));
  ASSERT_EQ(channel->answers.size(), 2u);
  EXPECT_EQ(channel->answers[0], json({{"err", "bad \xEF\xBF\xBD byte"}}));
  EXPECT_EQ(channel->answers[1], json({{"ok", "x\xEF\xBF\xBD"}}));
}

// Keeps each envelope as it came, with where its text lay.
class RawReply final : public Reply::Channel {
 public:
  void answer(std::string envelope) override {
    // Noted before the move, so a test can tell whether the envelope was built in the buffer it
    // was handed.
    at.push_back(envelope.data());
    envelopes.push_back(std::move(envelope));
  }
  std::vector<std::string> envelopes;
  std::vector<const char*> at;
};

TEST(Reply, JsonTextHandedOverIsWrappedInItsOwnBuffer) {
  auto channel = std::make_shared<RawReply>();
  std::string text = "\"" + std::string(100000, 'a') + "\"";
  // 16 spare bytes, room for the envelope around the text, so it can be written in place. The
  // saved pointer checks that it was.
  text.reserve(text.size() + 16);
  const char* buffer = text.data();
  Reply(channel).resolve_json_text(std::move(text));
  Reply(channel).resolve_json_text(std::string_view("[1,2]"));
  // A string_view, and a string without spare room, still give whole envelopes.
  Reply(channel).resolve_json_text(std::string("null"));  // no room to spare: still whole
  ASSERT_EQ(channel->envelopes.size(), 3u);
  EXPECT_EQ(channel->envelopes[0], "{\"ok\":\"" + std::string(100000, 'a') + "\"}");
  EXPECT_EQ(channel->at[0], buffer) << "the large answer was copied";
  EXPECT_EQ(channel->envelopes[1], "{\"ok\":[1,2]}");
  EXPECT_EQ(channel->envelopes[2], "{\"ok\":null}");
}

}  // namespace
}  // namespace tarnwick::shell
