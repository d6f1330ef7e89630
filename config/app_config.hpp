// The application's configuration: identity, the main window, the embedded
// page and the default window icon. Built once at start and never changed.
#pragma once

#include "lib/result.hpp"
#include "shell/config.hpp"

namespace tarnwick::config {

inline constexpr const char* kProductName = "Tarnwick";
inline constexpr const char* kVersion = "0.1.1";
inline constexpr const char* kIdentifier = "org.tarnwick.planner";

Result<shell::AppConfig> build_app_config();

// The 32 x 32 RGBA default window icon.
const shell::IconPixels& default_icon();

}  // namespace tarnwick::config
