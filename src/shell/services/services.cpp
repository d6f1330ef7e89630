/*
 * Factories for the platform-neutral services, each returning its concrete type as a Service. The
 * file-access scope is created separately as a shared_ptr, so the same FsScope can be passed to
 * every service that takes one.
 */
#include "shell/services/services.hpp"

#include "shell/services/app_info.hpp"
#include "shell/services/fs_scope.hpp"
#include "shell/services/os_info.hpp"
#include "shell/services/paths.hpp"
#include "shell/services/persisted_scope.hpp"
#include "shell/services/store.hpp"

namespace tarnwick::shell::services {

std::shared_ptr<FsScope> make_fs_scope() { return std::make_shared<FsScope>(); }

std::unique_ptr<Service> make_app_service() { return std::make_unique<AppInfoService>(); }

// PathsService is built with its default, the system environment.
std::unique_ptr<Service> make_paths_service() { return std::make_unique<PathsService>(); }

std::unique_ptr<Service> make_store_service() { return std::make_unique<StoreService>(); }

// Ownership of the scope is shared with the service, which keeps the scope alive as long as the
// service holds it.
std::unique_ptr<Service> make_persisted_scope_service(std::shared_ptr<FsScope> scope) {
  return std::make_unique<PersistedScopeService>(std::move(scope));
}

std::unique_ptr<Service> make_os_service() { return std::make_unique<OsInfoService>(); }

}  // namespace tarnwick::shell::services
