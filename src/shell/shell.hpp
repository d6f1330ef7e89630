// The desktop shell as the rest of the program sees it: a window with the
// embedded page, a bridge on which the page calls named operations and gets
// one answer each, and events from native code to the page.
//
// Nothing outside src/shell includes GTK or WebKit headers; a backend for
// another platform implements the same few functions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnwick::shell {

using nlohmann::json;

// The one answer channel of one call. It may be used from any thread; the
// answer is delivered to the page on the main thread. Answering twice is a
// bug and the second answer is dropped. A Reply dropped without an answer
// leaves the page's promise pending, as a command that never ends would.
class Reply {
 public:
  // Carries one answer, already written as the JSON text {"ok": value} or
  // {"err": text}, to the page.
  class Channel {
   public:
    virtual ~Channel() = default;
    virtual void answer(std::string envelope) = 0;
  };

  Reply() = default;
  explicit Reply(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

  void resolve(json value);
  // Resolves with a value given as JSON text that our own code wrote (for
  // numbers whose shortest form nlohmann would not keep).
  void resolve_json_text(std::string_view json_text);
  // The same, the envelope put around the text in its own buffer (no copy
  // of a large answer when the buffer has a few bytes to spare).
  void resolve_json_text(std::string&& json_text);
  void reject(std::string text);

 private:
  std::shared_ptr<Channel> channel_;
};

// A call from the page: the operation's name, its argument object (an empty
// object when the page gave none) and the channel for its answer.
struct Call {
  std::string name;
  json args = json::object();
  Reply reply;
};

// Takes a call over and returns true, or returns false when no operation has
// this name (the shell then rejects it with "Command <name> not found").
using CommandHandler = std::function<bool(Call&)>;

// Where native events to the page go. emit may be called from any thread;
// events reach every listener of the page in the order they were emitted.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, json payload) = 0;
};

}  // namespace tarnwick::shell
