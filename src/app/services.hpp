// The shell's services, registered in one fixed order, and the network
// services that the setup hook starts.
#pragma once

#include "shell/app.hpp"

namespace tarnwick {

// Registers, in this order: clipboard, key-value store, the setup hook,
// dialogs, file system, persisted scope, operating-system information, opener.
void register_services(shell::Builder& builder, shell::SetupHook setup);

// Starts the UDP channel, then the HTTP file service, on the main runtime.
void start_network_services(shell::AppHandle app);

}  // namespace tarnwick
