/*
 * Finds an argument by key and words the failures that ArgReader::read returns, which wraps a
 * reader's own error with the key and the command.
 */
#include "lib/args.hpp"

namespace tarnwick {

using nlohmann::json;

const json* ArgReader::find(std::string_view key) const {
  // Any argument list that is not an object, such as a plain string, reads as every key absent, so
  // it fails as a missing key rather than as a wrong type.
  if (!args_.is_object()) return nullptr;
  auto found = args_.find(key);
  return found == args_.end() ? nullptr : &*found;
}

Failure ArgReader::missing(std::string_view key) const {
  return wrap(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

Failure ArgReader::wrap(std::string_view key, const std::string& text) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + text);
}

}  // namespace tarnwick
