// Bodies of the native commands, as the dispatcher runs them. Each reads its
// own arguments (in the order the page has always had them checked) with an
// ArgReader, so that a faulty argument rejects the call before anything runs.
#pragma once

#include <optional>
#include <string>
#include <utility>  // before Asio 1.74, whose awaitable.hpp needs std::exchange

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace tarnwick::commands {

// A command's value: JSON, or JSON text written by our own code.
struct Answer {
  nlohmann::json value;
  std::optional<std::string> json_text;
};

using AsyncBody = boost::asio::awaitable<Result<Answer>> (*)(nlohmann::json args);

boost::asio::awaitable<Result<Answer>> save_tw(nlohmann::json args);
boost::asio::awaitable<Result<Answer>> open_tw(nlohmann::json args);
boost::asio::awaitable<Result<Answer>> send_udp(nlohmann::json args);
boost::asio::awaitable<Result<Answer>> broadcast_udp(nlohmann::json args);
boost::asio::awaitable<Result<Answer>> add_file(nlohmann::json args);
boost::asio::awaitable<Result<Answer>> get_http_info(nlohmann::json args);

// Runs on the main thread; answers with the reply's JSON text.
Result<std::string> generate_coverage_points(const nlohmann::json& args);

}  // namespace tarnwick::commands
