// Start-up of the application: the shell's services in their fixed order,
// the setup hook that starts the network services, and the dispatcher.
#pragma once

#include <cstddef>

#include "lib/result.hpp"
#include "lib/runtime.hpp"
#include "shell/app.hpp"

namespace tarnwick {

// The stack of the thread that builds the configuration.
inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;

// The program entry's body, on the main thread: raises the descriptor limit,
// builds the main runtime and runs the application. Answers the process's
// exit code; a main runtime that cannot be built gives 101 after "Failed
// building the Runtime: <error>" on standard error. `start_thread` starts the
// runtime's workers (tests give one that fails).
int program_main(const shell::RunOptions& options = {}, const runtime::ThreadStarter& start_thread = {});

// Runs the application on the main thread until its window closes and
// returns the process's exit code (0, or 101 after a fatal start-up failure
// whose message is already on standard error). The product never passes
// options; the test build lets WebDriver in.
int run_app(const shell::RunOptions& options = {});

// The setup hook: starts the UDP channel, then the HTTP file service, as
// detached tasks on the main runtime, and returns at once.
Status on_setup(shell::AppHandle app);

}  // namespace tarnwick
