// The operating-system information service: platform, architecture,
// family, type, version, executable extension and the user's locale. The
// fixed facts are also given to the page at document start so that it can
// read them synchronously. The host name is not offered.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/app.hpp"

namespace tarnwick::shell::services {

struct OsFacts {
  std::string platform;       // "linux", "macos", "windows"
  std::string arch;           // "x86_64", "aarch64", ...
  std::string family;         // "unix" or "windows"
  std::string os_type;        // "linux", ...
  std::string version;        // the kernel's release
  std::string exe_extension;  // "" or "exe"
  std::string eol;            // "\n" or "\r\n"

  static OsFacts system();
  nlohmann::json to_json() const;
};

// "en_US.UTF-8" -> "en-US", "de_DE@euro" -> "de-DE", "C"/"POSIX"/"" -> none.
std::optional<std::string> locale_tag(std::string_view posix_locale);
// From LC_ALL, LC_MESSAGES, LANG, the first that is set.
std::optional<std::string> user_locale(const std::function<std::optional<std::string>(std::string_view)>& variable);

class OsInfoService final : public Service {
 public:
  explicit OsInfoService(OsFacts facts = OsFacts::system());

  std::string_view name() const override { return "os"; }
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;

 private:
  OsFacts facts_;
};

}  // namespace tarnwick::shell::services
