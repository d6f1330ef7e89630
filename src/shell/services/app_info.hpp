// The application service: the product's name, version and identifier, the
// shell's version and the kind of package the program came in.
#pragma once

#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace tarnwick::shell::services {

// The shell's own version, reported as the application's shell version.
inline constexpr std::string_view kShellVersion = "1.0.0";

class AppInfoService final : public Service {
 public:
  std::string_view name() const override { return "app"; }
  void init(ServiceHost& host) override;
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;

 private:
  std::string name_;
  std::string version_;
  std::string identifier_;
};

}  // namespace tarnwick::shell::services
