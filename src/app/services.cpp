#include "app/services.hpp"

#include "http/http.hpp"
#include "udp/udp.hpp"

#include "shell/services/services.hpp"

namespace tarnwick {

void register_services(shell::Builder& builder, shell::SetupHook setup) {
  namespace services = shell::services;
  // Dialogs grant, the file system checks, the persisted scope keeps.
  auto scope = services::make_fs_scope();
  // The shell's own interface first: the window, the application, paths.
  builder.service(services::make_window_service());
  builder.service(services::make_app_service());
  builder.service(services::make_paths_service());
  // Then, in this order: clipboard, key-value store, the setup hook,
  // dialogs, file system, persisted scope, operating-system information,
  // opener.
  builder.service(services::make_clipboard_service());
  builder.service(services::make_store_service());
  builder.setup(std::move(setup));
  builder.service(services::make_dialog_service(scope));
  builder.service(services::make_fs_service(scope));
  builder.service(services::make_persisted_scope_service(scope));
  builder.service(services::make_os_service());
  builder.service(services::make_opener_service());
}

void start_network_services(shell::AppHandle app) {
  // Both return at once; their tasks run detached on the main runtime.
  udp::start_udp(std::move(app));
  http::start_http_server();
}

}  // namespace tarnwick
