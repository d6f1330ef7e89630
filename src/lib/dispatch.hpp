// The dispatcher of the page's seven native commands.
//
// dispatch_command runs on the main thread. It answers
// generate_coverage_points at once and starts every other command as one
// coroutine on the command runtime, which reads the arguments, runs the body
// and answers through the call's reply channel.
#pragma once

#include "lib/args.hpp"
#include "shell/shell.hpp"

namespace tarnwick {

// True when it took the call over; false when no command has this name.
bool dispatch_command(shell::Call& call);

}  // namespace tarnwick
