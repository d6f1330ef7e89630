// Reading the named arguments of a call from the page.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace tarnwick {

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

  // The argument's value, or null when it is absent (a JSON null is a value).
  const nlohmann::json* find(std::string_view key) const;
  // "invalid args `key` for command `name`: command name missing required key key"
  Failure missing(std::string_view key) const;
  // "invalid args `key` for command `name`: <text>"
  Failure wrap(std::string_view key, const std::string& text) const;

 private:
  const nlohmann::json& args_;
  std::string_view command_;
};

}  // namespace tarnwick
