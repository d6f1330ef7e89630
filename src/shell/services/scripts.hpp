// The page scripts of the services: together they make the shell's global
// script interface, window.__TARNWICK_SHELL__, one frozen member per
// service (store, dialog, fs, path, clipboard, window, os, opener, app). Each
// is installed at document start, after the bridge and before the page's
// own scripts.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::shell::services::scripts {

// The bodies, from scripts/*.js. Each sees `invoke(operation, args)` bound
// to its service, `bridge` (window.__tarnwick) and returns its member.
extern const std::string_view kApp;
extern const std::string_view kClipboard;
extern const std::string_view kDialog;
extern const std::string_view kFs;
extern const std::string_view kOpener;
extern const std::string_view kOs;
extern const std::string_view kPath;
extern const std::string_view kStore;
extern const std::string_view kWindow;

// One service's script: `body` run once, its result installed as
// window.__TARNWICK_SHELL__[member]. `values` (a JSON text) is readable in
// the body as `values`.
std::string service_script(std::string_view service, std::string_view member, std::string_view body,
                           std::string_view values = "null");

}  // namespace tarnwick::shell::services::scripts
