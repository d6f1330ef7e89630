/*
 * Resolves the project password from the environment, a JSON settings file or a built-in default,
 * turns it into a fixed-size key by zero padding, and caches that key once per process.
 * init_project_key chains project_password and make_project_key. A failure at either step is
 * stored in place of the key and handed back unchanged on every later call.
 */
#include "tw/project_password.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include <sodium.h>
#include <nlohmann/json.hpp>

#include "lib/files.hpp"

namespace tarnwick::tw {

namespace {

// An absolute XDG_CONFIG_HOME wins and a relative one is skipped. Next comes a non-empty HOME,
// then the home folder of the user's password-database entry. The result is nullopt only when that
// last lookup finds nothing.
std::optional<std::string> settings_file_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/tarnwick/settings.json";
  const char* home = std::getenv("HOME");
  std::string home_dir;
  if (home != nullptr && home[0] != '\0') {
    home_dir = home;
  } else {
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The entry's strings must fit in these 16384 bytes. A larger entry makes getpwuid_r fail, so
    // the function returns nullopt.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
      return std::nullopt;
    }
    home_dir = found->pw_dir;
  }
  return home_dir + "/.config/tarnwick/settings.json";
}

}  // namespace

Result<std::string> project_password() {
  // Any set value is used as it is, the empty string included, and no settings file is consulted.
  if (const char* from_env = std::getenv(PROJECT_PASSWORD_ENV)) return std::string(from_env);

  auto path = settings_file_path();
  if (!path) return std::string(DEFAULT_PROJECT_PASSWORD);
  // No settings file: the default.
  if (::access(path->c_str(), F_OK) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    return std::string(DEFAULT_PROJECT_PASSWORD);
  }
  // Other access failures, such as a permission error, fall through so that read_file reports them
  // instead of the default being used.
  auto content = files::read_file(*path);
  if (!content) return fail("cannot read settings file " + *path + ": " + content.error());
  // The non-throwing parse: invalid JSON yields a discarded value rather than an exception.
  auto settings = nlohmann::json::parse(content->begin(), content->end(), nullptr, false);
  if (settings.is_discarded() || !settings.is_object()) {
    return fail("settings file " + *path + " is not a JSON object");
  }
  auto entry = settings.find("project_password");
  if (entry == settings.end()) return std::string(DEFAULT_PROJECT_PASSWORD);
  // Error texts name the path but never the value found.
  if (!entry->is_string()) return fail("project_password in " + *path + " is not a string");
  return entry->get<std::string>();
}

Result<Key> make_project_key(std::string_view password) {
  // The length is counted in bytes, so exactly 32 bytes pass and a multi-byte character counts
  // once per byte.
  if (password.size() > KEY_SIZE) {
    return fail("project_password is longer than " + std::to_string(KEY_SIZE) + " bytes");
  }
  Key key{};
  // key starts zeroed, so "abc" gives the bytes 'a', 'b', 'c' followed by 29 zero bytes.
  std::copy(password.begin(), password.end(), key.begin());
  return key;
}

const Result<Key>& init_project_key() {
  static std::once_flag once;
  static std::optional<Result<Key>> project_key;
  // Concurrent first callers wait until this lambda finishes, so the password is read and the key
  // built once.
  std::call_once(once, [] {
    auto password = project_password();
    project_key.emplace(password ? make_project_key(*password) : Result<Key>(password.failure()));
    // Wipes the password string once the key holds its bytes. The function-static optional keeps
    // the result for the whole process, so the returned reference stays valid.
    if (password) sodium_memzero(password->data(), password->size());
  });
  return *project_key;
}

}  // namespace tarnwick::tw
