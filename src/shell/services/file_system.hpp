// The file-system service: exists, read a file (as bytes, text or lines),
// create and list a folder, each limited to the file-access scope.
//
// A file's bytes reach the page in one of two forms: a JSON array of numbers
// (form "bytes", the bridge's usual form for byte strings) or, for large
// files, a one-time URL that the page fetches as an ArrayBuffer (form "url").
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"
#include "shell/app.hpp"
#include "shell/services/file_tokens.hpp"
#include "shell/services/fs_scope.hpp"

namespace tarnwick::shell::services {

// Installs the serving of file tokens in the host's web view and returns the
// URL a token is appended to ("tarnwick://localhost/__file/").
using FileRoute = std::function<std::string(ServiceHost&, std::shared_ptr<FileTokens>)>;
// Runs a job off the main thread (the blocking pool); tests run it inline.
using Runner = std::function<void(std::function<void()>)>;

class FileSystemService final : public Service {
 public:
  FileSystemService(std::shared_ptr<FsScope> scope, FileRoute route, Runner runner = nullptr);

  std::string_view name() const override { return "fs"; }
  void init(ServiceHost& host) override;
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;

  FileTokens& tokens() { return *tokens_; }

 private:
  std::shared_ptr<FsScope> scope_;
  FileRoute route_;
  Runner runner_;
  std::shared_ptr<FileTokens> tokens_;
  std::string url_prefix_;
};

// The bodies of the operations, on paths already checked against the scope.
Result<std::string> read_whole_file(const std::filesystem::path& file);
// The bytes as the JSON text of an array of numbers 0-255.
std::string bytes_json_text(std::string_view bytes);
// Lines without their "\n" or "\r\n"; no empty last line for a final break.
std::vector<std::string> split_lines(std::string_view text);
// [{"name", "is_directory", "is_file", "is_symlink"}], sorted by name.
Result<nlohmann::json> list_folder(const std::filesystem::path& folder);
Status make_folder(const std::filesystem::path& folder, bool recursive);

}  // namespace tarnwick::shell::services
