#include "shell/shell.hpp"

namespace tarnwick::shell {

namespace {

// JSON text that is always well-formed UTF-8: text that is not is written
// with U+FFFD in place of each ill-formed sequence instead of throwing.
std::string json_text_of(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

void Reply::resolve(json value) { resolve_json_text(json_text_of(value)); }

void Reply::resolve_json_text(std::string_view json_text) {
  if (auto channel = std::exchange(channel_, nullptr)) {
    std::string envelope = "{\"ok\":";
    envelope += json_text;
    envelope += '}';
    channel->answer(std::move(envelope));
  }
}

void Reply::resolve_json_text(std::string&& json_text) {
  if (auto channel = std::exchange(channel_, nullptr)) {
    json_text.insert(0, "{\"ok\":");
    json_text += '}';
    channel->answer(std::move(json_text));
  }
}

void Reply::reject(std::string text) {
  if (auto channel = std::exchange(channel_, nullptr)) channel->answer(json_text_of(json{{"err", std::move(text)}}));
}

}  // namespace tarnwick::shell
