// The page, its script, style sheet and fonts, compressed into the program at
// build time (see tools/embed_assets.cpp).
#pragma once

#include <span>

#include "shell/config.hpp"

namespace tarnwick::config {

std::span<const shell::Asset> embedded_assets();

}  // namespace tarnwick::config
