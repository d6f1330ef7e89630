// What the shell is told about the application when it builds it. Filled in
// once by build_app_config and read only on the main thread afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// One embedded file, stored Brotli-compressed.
struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-XXXX.js"
  std::string_view mime;
  std::span<const std::uint8_t> stored;
  std::size_t size;  // bytes after decompression
};

struct WindowConfig {
  std::string label = "main";
  std::string title;
  std::string page = "index.html";
  int width = 800;
  int height = 600;
  bool create_at_start = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool center = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool file_drop = true;      // native file drops onto the window
  bool zoom_hotkeys = false;  // Ctrl+= / Ctrl+- zoom the web view itself
};

// The default window icon: 32 x 32 RGBA pixels.
inline constexpr int kIconSide = 32;
using IconPixels = std::array<std::uint8_t, kIconSide * kIconSide * 4>;

// Decides whether the page may call a shell operation ("window", "close").
using Permissions = std::function<bool(std::string_view service, std::string_view operation)>;

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain name; names the data folder
  WindowConfig window;
  std::span<const Asset> assets;
  const IconPixels* icon = nullptr;
  // The shell operations the main window's page may call; without it every
  // shell operation is refused.
  Permissions permissions;
};

}  // namespace tarnwick::shell
