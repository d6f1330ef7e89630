// The files the service hands out, by name.
//
// Each file is held once, whole, as immutable shared bytes. The lock is held
// only to copy a handle out or to put one in, never across I/O: a download
// keeps the handle it took, so replacing a name while a download runs does
// not disturb it, and its bytes stay alive until the last download of them
// ends. Names compare exactly (case-sensitive). Nothing removes an entry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::http {

using FileBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

class ServedFiles {
 public:
  // Adds `name`, or replaces the content stored under it.
  void insert(std::string name, FileBytes bytes);
  // The content stored under `name`, or null.
  FileBytes find(std::string_view name) const;

 private:
  mutable std::shared_mutex lock_;
  std::map<std::string, FileBytes, std::less<>> files_;
};

// The process-wide table (`served_files`): created empty on first use; add_file
// writes it, the connections read it.
ServedFiles& served_files();

}  // namespace tarnwick::http
