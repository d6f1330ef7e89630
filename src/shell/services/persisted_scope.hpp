// The persisted scope: keeps the grants of the file-access scope across
// runs, in a file of its own in the application's data folder. At start the
// kept grants are put back; every new grant rewrites the file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/services/fs_scope.hpp"

namespace tarnwick::shell::services {

inline constexpr const char* kPersistedScopeFile = "file-access-scope.json";

// The file's form: {"grants": [{"path": "/home/a/plan.tw", "directory": false,
// "recursive": false}, ...]}.
nlohmann::json grants_to_json(const std::vector<Grant>& grants);
// Entries that are not well-formed are skipped.
std::vector<Grant> grants_from_json(const nlohmann::json& value);

class PersistedScopeService final : public Service {
 public:
  explicit PersistedScopeService(std::shared_ptr<FsScope> scope,
                                 std::optional<std::filesystem::path> data_dir = std::nullopt);

  std::string_view name() const override { return "persisted-scope"; }
  void init(ServiceHost& host) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  void write();

  std::shared_ptr<FsScope> scope_;
  std::filesystem::path data_dir_;
  std::filesystem::path file_;
};

}  // namespace tarnwick::shell::services
