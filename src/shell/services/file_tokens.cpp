/*
 * Keeps a mutex-guarded map from random hexadecimal tokens to file paths, each with an expiry
 * time. issue adds an entry and take removes and returns one. Both first purge entries expired at
 * the clock's current time, so tokens never fetched are dropped on the next call. The clock can be
 * injected; the default, steady_clock::now, ignores changes to wall time.
 */
#include "shell/services/file_tokens.hpp"

#include <array>
#include <random>

namespace tarnwick::shell::services {

FileTokens::FileTokens(std::chrono::seconds lifetime, Clock clock)
    : lifetime_(lifetime), clock_(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

std::string FileTokens::issue(std::filesystem::path file) {
  // std::random_device reads the system's random source on Linux.
  static thread_local std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  // Four 32-bit draws, each written as eight hexadecimal digits lowest nibble first, make 32
  // digits.
  for (int word = 0; word < 4; ++word) {
    std::uint32_t bits = device();
    for (int k = 0; k < 8; ++k, bits >>= 4) token += kHex[bits & 0xF];
  }
  // The clock is read before locking, so a slow clock never holds the mutex.
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  drop_expired(now);
  entries_[token] = Entry{std::move(file), now + lifetime_};
  return token;
}

std::optional<std::filesystem::path> FileTokens::take(std::string_view token) {
  const auto now = clock_();
  std::lock_guard lock(mutex_);
  drop_expired(now);
  auto found = entries_.find(token);
  if (found == entries_.end()) return std::nullopt;
  // The path is moved out before erase destroys the entry.
  std::filesystem::path file = std::move(found->second.file);
  entries_.erase(found);
  return file;
}

std::size_t FileTokens::live() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void FileTokens::drop_expired(std::chrono::steady_clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // With <=, a token issued at t with a 10 s lifetime is already gone at exactly t + 10 s.
    it = it->second.expires <= now ? entries_.erase(it) : std::next(it);
  }
}

}  // namespace tarnwick::shell::services
