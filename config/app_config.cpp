#include "config/app_config.hpp"

#include <algorithm>
#include <cmath>

#include "config/assets.hpp"
#include "shell/services/services.hpp"

namespace tarnwick::config {

Result<shell::AppConfig> build_app_config() {
  shell::AppConfig config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;

  shell::WindowConfig& window = config.window;
  window.label = "main";
  window.title = kProductName;
  window.page = "index.html";
  window.width = 1200;
  window.height = 700;
  window.create_at_start = true;
  window.decorations = false;  // the page draws its own title bar
  window.resizable = true;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.center = false;
  window.file_drop = false;  // drag and drop inside the page stays the page's own
  window.zoom_hotkeys = false;

  config.assets = embedded_assets();
  config.icon = &default_icon();
  // The permission table of the main window, compiled in from config/.
  auto permissions = shell::services::main_window_permissions();
  if (!permissions) return permissions.failure();
  config.permissions = std::move(*permissions);
  return config;
}

// A teal disc with a white locator mark: drawn once, held for the run.
const shell::IconPixels& default_icon() {
  static const shell::IconPixels pixels = [] {
    shell::IconPixels p{};
    constexpr int n = shell::kIconSide;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const double dx = x + 0.5 - n / 2.0;
        const double dy = y + 0.5 - n / 2.0;
        const double r = std::sqrt(dx * dx + dy * dy);
        unsigned char* px = &p[static_cast<std::size_t>((y * n + x) * 4)];
        const double alpha = std::clamp(15.5 - r, 0.0, 1.0);
        const bool ring = std::abs(r - 8.5) < 1.4 || r < 3.2;
        px[0] = ring ? 255 : 18;
        px[1] = ring ? 255 : 140;
        px[2] = ring ? 255 : 150;
        px[3] = static_cast<unsigned char>(alpha * 255.0);
      }
    }
    return p;
  }();
  return pixels;
}

}  // namespace tarnwick::config
