// The key-value store: JSON files of named values in the application's data
// folder, loaded by name with defaults, changed in memory, written on request
// (or after every change when loaded with auto_save) and once more when the
// application exits.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace tarnwick::shell::services {

// One store file held in memory. Its entries are a JSON object.
class Store {
 public:
  Store(std::filesystem::path file, nlohmann::json defaults, bool auto_save);

  const std::filesystem::path& file() const { return file_; }
  bool auto_save() const { return auto_save_; }
  const nlohmann::json& entries() const { return entries_; }

  // The defaults overlaid with the file's entries. A file that cannot be
  // read or is not a JSON object is moved aside and the defaults are used;
  // the answer then says what happened.
  std::optional<std::string> reload();
  Status save() const;

  const nlohmann::json* get(const std::string& key) const;
  void set(const std::string& key, nlohmann::json value);
  bool erase(const std::string& key);
  void clear();
  void reset();

 private:
  std::filesystem::path file_;
  nlohmann::json defaults_;
  nlohmann::json entries_;
  bool auto_save_;
};

// A store's name as the page gives it ("store.json", "settings/ui.json"),
// checked and normalised: relative, inside the data folder, not empty.
Result<std::string> store_name(std::string_view path);

class StoreService final : public Service {
 public:
  // The data folder comes from the host at init unless given here.
  explicit StoreService(std::optional<std::filesystem::path> data_dir = std::nullopt);

  std::string_view name() const override { return "store"; }
  void init(ServiceHost& host) override;
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;
  // Writes every loaded store once more; failures are reported on standard
  // error and otherwise ignored.
  void on_exit() override;

  Store* find(const std::string& name);

 private:
  Result<nlohmann::json> run(std::string_view operation, const nlohmann::json& args);
  Result<Store*> loaded(std::string_view operation, const nlohmann::json& args);

  std::filesystem::path data_dir_;
  std::map<std::string, std::unique_ptr<Store>, std::less<>> stores_;
};

}  // namespace tarnwick::shell::services
