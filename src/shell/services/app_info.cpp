/*
 * Answers the "app" service's operations from values copied out of the host's configuration in
 * init(), so init() has to run before handle() or the three configured answers are empty strings.
 * The shell version is a fixed constant, and the bundle type is read from the environment at each
 * call. handle() returns false for any operation it does not know, so the call stays untaken.
 */
#include "shell/services/app_info.hpp"

#include <cstdlib>

#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

// The values are copied once, so later changes to the host's configuration are not seen by
// handle().
void AppInfoService::init(ServiceHost& host) {
  name_ = host.config().product_name;
  version_ = host.config().version;
  identifier_ = host.config().identifier;
}

std::string AppInfoService::init_script() const { return scripts::service_script("app", "app", scripts::kApp); }

// Returns true only after resolving the reply; an unknown name returns false without touching the
// reply.
bool AppInfoService::handle(std::string_view operation, Call& call) {
  if (operation == "name") {
    call.reply.resolve(name_);
  } else if (operation == "version") {
    call.reply.resolve(version_);
  } else if (operation == "identifier") {
    call.reply.resolve(identifier_);
  } else if (operation == "shell_version") {
    call.reply.resolve(std::string(kShellVersion));
  } else if (operation == "bundle_type") {
    // Only an AppImage announces itself; anything else is not known.
    call.reply.resolve(std::getenv("APPIMAGE") != nullptr ? nlohmann::json("appimage") : nlohmann::json());
  } else {
    return false;
  }
  return true;
}

}  // namespace tarnwick::shell::services
