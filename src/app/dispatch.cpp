#include "app/dispatch.hpp"

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/detached.hpp>

#include "app/commands.hpp"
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

void answer(shell::Reply& reply, Result<commands::Answer> result) {
  if (!result) {
    reply.reject(result.error());
  } else if (result->json_text) {
    reply.resolve_json_text(std::move(*result->json_text));
  } else {
    reply.resolve(std::move(result->value));
  }
}

std::string failure_text(std::string_view name, std::string_view what) {
  return "Command " + std::string(name) + " failed: " + std::string(what);
}

asio::awaitable<void> run_async(commands::AsyncBody body, shell::Call call) {
  // A body that throws (memory exhausted, a bug) still answers its call.
  std::optional<std::string> failure;
  try {
    // Here, on the command runtime: the one copy of a long text.
    shell::join_long_text(call);
    Result<commands::Answer> result = co_await body(std::move(call.args));
    answer(call.reply, std::move(result));
  } catch (const std::exception& error) {
    failure = failure_text(call.name, error.what());
  } catch (...) {
    failure = failure_text(call.name, "unknown error");
  }
  if (failure) call.reply.reject(std::move(*failure));
}

}  // namespace

void start_async_command(commands::AsyncBody body, shell::Call& call) {
  // The task gets a copy of the reply; this one answers when the run time
  // or the task cannot be made, before anything ran.
  shell::Reply reply = std::move(call.reply);
  try {
    runtime::Runtime& commands = runtime::command_runtime();
    asio::co_spawn(commands.executor(),
                   run_async(body, shell::Call{call.name, std::move(call.args), reply, std::move(call.text)}),
                   asio::detached);
  } catch (const std::exception& error) {
    reply.reject(failure_text(call.name, error.what()));
  }
}

bool dispatch_command(shell::Call& call) {
  // Names are compared whole and exactly: no prefix, no case folding.
  for (const AsyncCommand& command : kAsyncCommands) {
    if (call.name == command.name) {
      start_async_command(command.body, call);
      return true;
    }
  }
  if (call.name == "generate_coverage_points") {
    try {
      shell::join_long_text(call);
      Result<std::string> reply = commands::generate_coverage_points(call.args);
      if (reply) {
        call.reply.resolve_json_text(*reply);
      } else {
        call.reply.reject(reply.error());
      }
    } catch (const std::exception& error) {
      call.reply.reject(failure_text(call.name, error.what()));
    }
    return true;
  }
  return false;
}

}  // namespace tarnwick
