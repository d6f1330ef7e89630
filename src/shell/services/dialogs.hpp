// The dialog service: open and save file choosers, and ask / confirm /
// message boxes. A file chooser's choice is granted to the file-access
// scope before the page gets it. The backend shows the dialogs; the test
// build (automation on) can instead take queued answers from a JSON list in
// the file named by TARNWICK_TEST_DIALOGS, first entry first, so that tests
// never click dialogs. TARNWICK_TEST_DIALOG_LOG then records each request.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/services/fs_scope.hpp"

namespace tarnwick::shell::services {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "tw", "png"
};

struct FileDialog {
  bool save = false;
  std::string title;
  std::string default_path;  // a folder, or a file (its folder and name are proposed)
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
  bool recursive = false;
};

struct MessageDialog {
  enum class Buttons { yes_no, ok_cancel, ok };
  Buttons buttons = Buttons::ok;
  std::string message;
  std::string title;
  std::string level = "info";  // "info", "warning", "error"
  std::string ok_label;        // empty: the usual label
  std::string cancel_label;
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows the chooser; `done` is called once, later, with the chosen paths
  // or nothing when the user cancelled.
  virtual void choose(ServiceHost& host, const FileDialog& dialog,
                      std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  // Shows the box; `done` gets true for Yes/OK.
  virtual void show(ServiceHost& host, const MessageDialog& dialog, std::function<void(bool)> done) = 0;
};

Result<FileDialog> read_file_dialog(std::string_view operation, const nlohmann::json& args);
Result<MessageDialog> read_message_dialog(std::string_view operation, const nlohmann::json& args);
nlohmann::json describe_dialog(std::string_view operation, const nlohmann::json& args);

// The answers queued for the test build.
class QueuedAnswers {
 public:
  explicit QueuedAnswers(std::filesystem::path file) : file_(std::move(file)) {}
  // Takes the first answer out of the file.
  Result<nlohmann::json> next();

 private:
  std::filesystem::path file_;
};

// A queued answer checked against the dialog it answers: paths for
// choosers (absolute; null for cancel), a boolean for boxes.
Result<std::optional<std::vector<std::string>>> queued_choice(const FileDialog& dialog, const nlohmann::json& answer);

class DialogService final : public Service {
 public:
  DialogService(std::shared_ptr<FsScope> scope, std::unique_ptr<DialogBackend> backend);

  std::string_view name() const override { return "dialog"; }
  void init(ServiceHost& host) override;
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;

  // Tests: take answers from this file as the test build does.
  void use_queued_answers(std::filesystem::path file, std::filesystem::path log = {});

 private:
  void answer_choice(const FileDialog& dialog, std::optional<std::vector<std::string>> chosen, Reply reply);
  void log_request(std::string_view operation, const nlohmann::json& args);

  std::shared_ptr<FsScope> scope_;
  std::unique_ptr<DialogBackend> backend_;
  ServiceHost* host_ = nullptr;
  std::optional<QueuedAnswers> queued_;
  std::filesystem::path log_;
};

}  // namespace tarnwick::shell::services
