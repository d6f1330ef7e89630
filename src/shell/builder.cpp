/*
 * Collects what run later uses: services and setup hooks go into one list in the order given, and
 * the command handler is kept apart, a later call replacing an earlier one.
 */
#include "shell/app.hpp"

namespace tarnwick::shell {

Builder& Builder::service(std::unique_ptr<Service> service) {
  entries_.emplace_back(std::move(service));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  entries_.emplace_back(std::move(hook));
  return *this;
}

Builder& Builder::commands(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

}  // namespace tarnwick::shell
