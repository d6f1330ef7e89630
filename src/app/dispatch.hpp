// The dispatcher of the page's seven native commands.
//
// dispatch_command runs on the main thread. It answers
// generate_coverage_points at once and starts every other command as one
// coroutine on the command runtime, which reads the arguments, runs the body
// and answers through the call's reply channel. A call's long text (see
// shell::LongText) is joined into its arguments where the command runs: on
// the command runtime for the asynchronous ones.
#pragma once

#include "app/commands.hpp"
#include "lib/args.hpp"
#include "shell/shell.hpp"

namespace tarnwick {

// True when it took the call over; false when no command has this name.
// Every call taken over is answered: a body that throws is answered with
// "Command <name> failed: <what>".
bool dispatch_command(shell::Call& call);

// Starts one asynchronous command body for the call on the command runtime
// (what dispatch_command does for the six asynchronous commands).
void start_async_command(commands::AsyncBody body, shell::Call& call);

}  // namespace tarnwick
