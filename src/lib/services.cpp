#include "lib/services.hpp"

namespace tarnwick {

void register_services(shell::Builder& builder, shell::SetupHook setup) {
  // The services themselves are added in this order as they come: clipboard,
  // key-value store, [setup hook], dialogs, file system, persisted scope,
  // operating-system information, opener.
  builder.setup(std::move(setup));
}

void start_network_services(shell::AppHandle app) { (void)app; }

}  // namespace tarnwick
