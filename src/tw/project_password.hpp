// The project_password setting and the project_key built from it: the key
// of every project file (.tw) that save_tw writes and open_tw reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tarnwick::tw {

inline constexpr std::size_t KEY_SIZE = 32;
inline constexpr std::string_view DEFAULT_PROJECT_PASSWORD = "ruby-kelp-moon-oar";
// Environment variable that overrides the settings file.
inline constexpr const char* PROJECT_PASSWORD_ENV = "TARNWICK_PROJECT_PASSWORD";

using Key = std::array<std::uint8_t, KEY_SIZE>;

// The project_password setting: the environment variable
// TARNWICK_PROJECT_PASSWORD if set, else "project_password" in
// $XDG_CONFIG_HOME/tarnwick/settings.json (~/.config/... without it) if that
// file exists and has the key, else DEFAULT_PROJECT_PASSWORD. Read anew on
// every call. Fails when the settings file exists but cannot be read, is not
// JSON, or holds a non-string value.
Result<std::string> project_password();

// Password bytes followed by zero bytes up to KEY_SIZE. A password longer
// than KEY_SIZE bytes fails with "project_password is longer than 32 bytes".
Result<Key> make_project_key(std::string_view password);

// The process-wide project_key, built from project_password() once (under a
// once-only initialisation) on first use and fixed afterwards. If building it
// failed, every later call returns the same failure.
const Result<Key>& init_project_key();

}  // namespace tarnwick::tw
