#include "http/served_files.hpp"

#include <mutex>
#include <utility>

namespace tarnwick::http {

void ServedFiles::insert(std::string name, FileBytes bytes) {
  FileBytes previous;  // released after the lock, so a large free never runs under it
  std::unique_lock guard(lock_);
  auto [entry, added] = files_.try_emplace(std::move(name), bytes);
  if (!added) previous = std::exchange(entry->second, std::move(bytes));
  guard.unlock();
}

FileBytes ServedFiles::find(std::string_view name) const {
  std::shared_lock guard(lock_);
  auto entry = files_.find(name);
  return entry == files_.end() ? nullptr : entry->second;
}

ServedFiles& served_files() {
  static auto* table = new ServedFiles();  // lives until the process ends
  return *table;
}

}  // namespace tarnwick::http
