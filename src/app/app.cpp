/*
 * Brings the program up in two stages. program_main raises the descriptor limit and builds the
 * main runtime, turning an exception from that build into exit code 101, then calls run_app.
 * run_app registers the services, the setup hook and the command dispatcher on a shell::Builder.
 * It then builds the application configuration on a thread with a CONTEXT_STACK_SIZE stack and
 * hands it to the builder; a failure on the way prints to standard error and gives 101.
 */
#include "app/app.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>

#include "app/dispatch.hpp"
#include "app/services.hpp"
#include "config/app_config.hpp"
#include "lib/limits.hpp"

namespace tarnwick {

namespace {

// Runs `job` on a thread of its own with the given stack and waits for it.
Status run_on_thread(std::size_t stack_size, const std::function<void()>& job) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  // The job is copied to the heap because the new thread may outlive this frame's locals; the
  // thread's unique_ptr frees the copy when the job returns.
  auto* task = new std::function<void()>(job);
  int error = pthread_create(
      &thread, &attr,
      +[](void* data) -> void* {
        std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
        (*task)();
        return nullptr;
      },
      task);
  pthread_attr_destroy(&attr);
  // A failed create means the thread never took the copy, so it is freed here.
  if (error != 0) {
    delete task;
    return fail(std::strerror(error));
  }
  // Joining makes the call synchronous, which is what lets run_app's job write its captured local
  // by reference.
  pthread_join(thread, nullptr);
  return ok_status();
}

}  // namespace

int program_main(const shell::RunOptions& options, const runtime::ThreadStarter& start_thread) {
  limits::raise_descriptor_limit();
  try {
    runtime::build_main_runtime(start_thread);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
    return 101;
  }
  return run_app(options);
}

int run_app(const shell::RunOptions& options) {
  shell::Builder builder;
  register_services(builder, &on_setup);
  builder.commands(&dispatch_command);

  std::optional<Result<shell::AppConfig>> config;
  if (auto started = run_on_thread(CONTEXT_STACK_SIZE, [&] { config = config::build_app_config(); }); !started) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", started.error().c_str());
    return 101;
  }
  if (!config || !*config) {
    if (config) std::fprintf(stderr, "%s\n", config->error().c_str());
    std::fprintf(stderr, "the generated application configuration failed while it was being created\n");
    return 101;
  }
  return builder.run(config->value(), options);
}

Status on_setup(shell::AppHandle app) {
  start_network_services(std::move(app));
  return ok_status();
}

}  // namespace tarnwick
