// The paths service: the known folders (documents, home, the application's
// data folder, ...) and lexical path helpers: join, base name, folder name,
// extension, is-absolute, normalise, resolve.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace tarnwick::shell::services {

// The environment the known folders are found from; tests give their own.
struct PathsEnvironment {
  std::function<std::optional<std::string>(std::string_view name)> variable;
  std::function<std::optional<std::string>(const std::string& file)> read_file;
  std::function<bool(const std::string& folder)> is_directory;
  std::function<std::string()> current_directory;

  static PathsEnvironment system();
};

namespace paths {

// The lexical helpers, POSIX rules. A later absolute part replaces what came
// before it in join and resolve.
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
std::string resolve(const std::vector<std::string>& parts, const std::string& current_directory);
// The last component; `suffix` is removed from it when it ends with it and
// is not all of it ("plan.tw", ".tw" -> "plan").
std::string basename(std::string_view path, std::string_view suffix = {});
std::string dirname(std::string_view path);
// Without the dot; empty when there is none (".bashrc" has none).
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

// A folder by name: "home", "document", "desktop", "download", "picture",
// "music", "video", "public", "template", "data", "config", "cache", "temp",
// "app_data", "app_config", "app_cache", "app_local_data".
Result<std::string> known_folder(std::string_view name, const std::string& identifier, const PathsEnvironment& env);

}  // namespace paths

class PathsService final : public Service {
 public:
  explicit PathsService(PathsEnvironment env = PathsEnvironment::system());

  std::string_view name() const override { return "path"; }
  void init(ServiceHost& host) override;
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;

 private:
  PathsEnvironment env_;
  std::string identifier_;
};

}  // namespace tarnwick::shell::services
