// One-time addresses for file contents: the file-system service hands the
// page a URL with a random token instead of the bytes, and the shell's
// scheme handler serves the file once when the page fetches it. Tokens that
// are never fetched expire. Any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell::services {

class FileTokens {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit FileTokens(std::chrono::seconds lifetime = std::chrono::seconds(120), Clock clock = nullptr);

  // A fresh token of 32 lower-case hexadecimal digits (128 random bits).
  std::string issue(std::filesystem::path file);
  // The file of a live token, which is used up by this.
  std::optional<std::filesystem::path> take(std::string_view token);
  std::size_t live() const;

 private:
  struct Entry {
    std::filesystem::path file;
    std::chrono::steady_clock::time_point expires;
  };
  void drop_expired(std::chrono::steady_clock::time_point now);

  std::chrono::seconds lifetime_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tarnwick::shell::services
