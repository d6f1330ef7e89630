// The file-access scope: the files and folders the page may reach through
// the file-system service. It starts empty; the dialogs add what the user
// chose, the persisted scope adds what earlier runs granted. Paths are
// compared after "." and ".." are removed and symbolic links are resolved,
// so neither can lead out of a grant. Any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace tarnwick::shell::services {

struct Grant {
  std::filesystem::path path;  // as resolved when granted
  bool directory = false;
  bool recursive = false;  // directories: the whole tree, else direct children only
  bool operator==(const Grant&) const = default;
};

class FsScope {
 public:
  using Listener = std::function<void(const Grant&)>;

  // Grants one file (which need not exist yet: a save dialog's choice).
  void allow_file(const std::filesystem::path& path);
  // Grants a folder and what lies in it.
  void allow_directory(const std::filesystem::path& path, bool recursive);
  // Adds a grant kept from an earlier run, without telling the listener.
  void restore(const Grant& grant);

  // The resolved path when `path` lies inside the scope; otherwise a
  // failure "forbidden path: <path> ...".
  Result<std::filesystem::path> check(std::string_view path) const;

  std::vector<Grant> grants() const;
  // Told of every new grant made by allow_file / allow_directory.
  void on_grant(Listener listener);

 private:
  void add(Grant grant, bool notify);

  mutable std::mutex mutex_;
  std::vector<Grant> grants_;
  Listener listener_;
};

// `path` made absolute-and-normal with every symbolic link of its existing
// part resolved; the part that does not exist yet is kept as written.
std::filesystem::path resolve_path(const std::filesystem::path& path);

}  // namespace tarnwick::shell::services
