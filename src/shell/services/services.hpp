// The shell's services, one factory each, for run_app's registration list.
//
// The platform-neutral ones are defined beside this header; the ones that
// need the desktop (window, clipboard, dialogs, the file route of the file
// system, the opener's launcher) by the backend under src/shell/gtk/.
// Dialogs, file system and persisted scope share one file-access scope.
#pragma once

#include <memory>

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace tarnwick::shell::services {

class FsScope;
std::shared_ptr<FsScope> make_fs_scope();

// Platform-neutral.
std::unique_ptr<Service> make_app_service();
std::unique_ptr<Service> make_paths_service();
std::unique_ptr<Service> make_store_service();
std::unique_ptr<Service> make_persisted_scope_service(std::shared_ptr<FsScope> scope);
std::unique_ptr<Service> make_os_service();

// The backend's.
std::unique_ptr<Service> make_window_service();
std::unique_ptr<Service> make_clipboard_service();
std::unique_ptr<Service> make_dialog_service(std::shared_ptr<FsScope> scope);
std::unique_ptr<Service> make_fs_service(std::shared_ptr<FsScope> scope);
// Limited to the URL patterns of the opener's entry in the permission table.
std::unique_ptr<Service> make_opener_service();

// The permission check of the main window (config/permissions.json).
Result<Permissions> main_window_permissions();

}  // namespace tarnwick::shell::services
