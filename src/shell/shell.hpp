// The desktop shell as the rest of the program sees it: a window with the
// embedded page, a bridge on which the page calls named operations and gets
// one answer each, and events from native code to the page.
//
// Nothing outside src/shell includes GTK or WebKit headers; a backend for
// another platform implements the same few functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Bytes that another owner keeps (the web view's copy of one slice of a
// text), released when the last copy of this goes, on any thread.
class HeldBytes {
 public:
  HeldBytes(std::string_view bytes, std::shared_ptr<const void> owner) : bytes_(bytes), owner_(std::move(owner)) {}
  std::string_view view() const { return bytes_; }

 private:
  std::string_view bytes_;
  std::shared_ptr<const void> owner_;
};

// A text argument that the page sent ahead of its call, in slices of UTF-8
// as the web view converted them one by one, so that no step on the main
// thread converts or copies the whole text (the project text of `save_tw`).
// `join_long_text` makes it the argument `key`.
struct LongText {
  std::uint64_t id = 0;  // the page's number for it
  std::string key;
  std::vector<HeldBytes> slices;
};

// A call from the page: the operation's name, its argument object (an empty
// object when the page gave none), its long text if it has one, and the
// channel for its answer.
struct Call {
  std::string name;
  json args = json::object();
  Reply reply;
  std::optional<LongText> text = std::nullopt;
};

// Puts the call's long text, joined, into its arguments under its key (a
// copy of the whole text: done where the call runs, off the main thread for
// the commands on the command runtime). Does nothing for a call without one.
inline void join_long_text(Call& call) {
  if (!call.text) return;
  LongText text = std::move(*call.text);
  call.text.reset();
  std::size_t size = 0;
  for (const HeldBytes& slice : text.slices) size += slice.view().size();
  std::string joined;
  joined.reserve(size);
  for (const HeldBytes& slice : text.slices) joined.append(slice.view());
  text.slices.clear();
  if (!call.args.is_object()) call.args = json::object();
  call.args[text.key] = std::move(joined);
}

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
