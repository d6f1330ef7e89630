// The dispatcher of the page's seven native commands.
//
// dispatch_command runs on the main thread. It answers
// generate_coverage_points at once and starts every other command as one
// coroutine on the command runtime, which reads the arguments, runs the body
// and answers through the call's reply channel.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "shell/shell.hpp"

namespace tarnwick {

// True when it took the call over; false when no command has this name.
bool dispatch_command(shell::Call& call);

// Reads one named argument of one command, wording a failure the way the
// page has always seen it:
//   invalid args `path` for command `save_tw`: command save_tw missing required key path
//   invalid args `data` for command `send_udp`: invalid type: string "x", expected a sequence
class ArgReader {
 public:
  ArgReader(const nlohmann::json& args, std::string_view command) : args_(args), command_(command) {}

  template <class T>
  Result<T> read(std::string_view key, Result<T> (*reader)(const nlohmann::json&)) const {
    const nlohmann::json* value = find(key);
    if (value == nullptr) return missing(key);
    Result<T> result = reader(*value);
    if (!result) return wrap(key, result.error());
    return result;
  }

 private:
  const nlohmann::json* find(std::string_view key) const;
  Failure missing(std::string_view key) const;
  Failure wrap(std::string_view key, const std::string& text) const;

  const nlohmann::json& args_;
  std::string_view command_;
};

}  // namespace tarnwick
