/*
 * Keeps the file-access scope's grants across runs in one JSON file in the data folder. At init
 * the file is read, each well-formed grant is restored into the shared FsScope, and a listener is
 * then registered so that each later grant rewrites the whole file from the scope's current list.
 * grants_to_json and grants_from_json convert between the grant list and the file's JSON form.
 */
#include "shell/services/persisted_scope.hpp"

#include <cstdio>

#include "lib/utf8.hpp"
#include "shell/services/json_file.hpp"

namespace tarnwick::shell::services {

namespace fs = std::filesystem;
using nlohmann::json;

json grants_to_json(const std::vector<Grant>& grants) {
  json list = json::array();
  for (const Grant& grant : grants) {
    // The path text goes through utf8::valid_utf8 before it becomes a JSON string.
    list.push_back({{"path", utf8::valid_utf8(grant.path.string())},
                    {"directory", grant.directory},
                    {"recursive", grant.recursive}});
  }
  return json{{"grants", std::move(list)}};
}

std::vector<Grant> grants_from_json(const json& value) {
  std::vector<Grant> grants;
  // Anything other than an object holding a "grants" array gives an empty list and no error.
  if (!value.is_object() || !value.contains("grants") || !value["grants"].is_array()) return grants;
  for (const json& entry : value["grants"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
    Grant grant;
    grant.path = entry["path"].get<std::string>();
    // Relative paths are dropped, so only absolute grants are restored.
    if (!grant.path.is_absolute()) continue;
    // A flag is true only for a JSON true. A missing key, "yes" or 1 all read as false.
    auto flag = [&](const char* key) {
      return entry.contains(key) && entry[key].is_boolean() && entry[key].get<bool>();
    };
    grant.directory = flag("directory");
    grant.recursive = flag("recursive");
    grants.push_back(std::move(grant));
  }
  return grants;
}

PersistedScopeService::PersistedScopeService(std::shared_ptr<FsScope> scope, std::optional<fs::path> data_dir)
    : scope_(std::move(scope)), data_dir_(data_dir.value_or(fs::path())) {}

void PersistedScopeService::init(ServiceHost& host) {
  // The host's data folder is used only when none was given to the constructor.
  if (data_dir_.empty()) data_dir_ = host.data_dir();
  file_ = data_dir_ / kPersistedScopeFile;
  // A problem is printed and init goes on. grants_from_json accepts whatever value was read and
  // keeps only well-formed entries.
  JsonFileRead read = read_json_file(file_, [](const json& value) { return value.is_object(); });
  if (read.problem) std::fprintf(stderr, "persisted scope: %s %s\n", file_.c_str(), read.problem->c_str());
  for (const Grant& grant : grants_from_json(read.value)) scope_->restore(grant);
  // The listener is added after the restore loop and captures this, so each later grant calls
  // write on this service.
  scope_->on_grant([this](const Grant&) { write(); });
}

void PersistedScopeService::write() {
  // The whole current grant list is written each time, not just the new grant. A failure is only
  // printed.
  if (auto written = write_json_file(file_, grants_to_json(scope_->grants())); !written) {
    std::fprintf(stderr, "persisted scope: %s\n", written.error().c_str());
  }
}

}  // namespace tarnwick::shell::services
