/*
 * Routes a call by name. The six names in the table are each spawned, detached, as a coroutine on
 * the command runtime, which replies when the body finishes. generate_coverage_points is answered
 * at once on the caller's thread. Any other name is left untaken.
 */
#include "lib/dispatch.hpp"

#include <array>
#include <utility>

#include <boost/asio/detached.hpp>

#include "lib/commands.hpp"
#include "lib/runtime.hpp"

namespace tarnwick {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

struct AsyncCommand {
  std::string_view name;
  commands::AsyncBody body;
};

// The commands that run as coroutines on the command runtime.
constexpr std::array kAsyncCommands = {
    AsyncCommand{"save_tw", &commands::save_tw},
    AsyncCommand{"open_tw", &commands::open_tw},
    AsyncCommand{"send_udp", &commands::send_udp},
    AsyncCommand{"add_file", &commands::add_file},
    AsyncCommand{"broadcast_udp", &commands::broadcast_udp},
    AsyncCommand{"get_http_info", &commands::get_http_info},
};

// Takes the call by value, so its reply stays usable after dispatch_command has returned. The
// answer is one of three: a rejection with the failure text, raw JSON text when the body supplied
// it, or the JSON value.
asio::awaitable<void> run_async(commands::AsyncBody body, shell::Call call) {
  Result<commands::Answer> result = co_await body(std::move(call.args));
  if (!result) {
    call.reply.reject(result.error());
  } else if (result->json_text) {
    call.reply.resolve_json_text(*result->json_text);
  } else {
    call.reply.resolve(std::move(result->value));
  }
}

}  // namespace

bool dispatch_command(shell::Call& call) {
  // Names are compared whole and exactly: no prefix, no case folding.
  for (const AsyncCommand& command : kAsyncCommands) {
    if (call.name == command.name) {
      // The call is moved into the coroutine; returning true tells the caller that the call is no
      // longer its own.
      asio::co_spawn(runtime::command_runtime().executor(), run_async(command.body, std::move(call)),
                     asio::detached);
      return true;
    }
  }
  if (call.name == "generate_coverage_points") {
    Result<std::string> reply = commands::generate_coverage_points(call.args);
    if (reply) {
      call.reply.resolve_json_text(*reply);
    } else {
      call.reply.reject(reply.error());
    }
    return true;
  }
  return false;
}

}  // namespace tarnwick
