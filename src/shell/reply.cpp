#include "shell/shell.hpp"

namespace tarnwick::shell {

void Reply::resolve(json value) { resolve_json_text(value.dump()); }

void Reply::resolve_json_text(std::string_view json_text) {
  if (auto channel = std::exchange(channel_, nullptr)) {
    std::string envelope = "{\"ok\":";
    envelope += json_text;
    envelope += '}';
    channel->answer(std::move(envelope));
  }
}

void Reply::reject(std::string text) {
  if (auto channel = std::exchange(channel_, nullptr)) channel->answer(json{{"err", std::move(text)}}.dump());
}

}  // namespace tarnwick::shell
