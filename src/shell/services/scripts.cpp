/*
 * Holds the nine page-script bodies as string constants and wraps a body into one self-contained
 * script. service_script JSON-encodes the service prefix and the member name, binds invoke to that
 * prefix, pastes `values` as code, and creates the non-enumerable global window.__TARNWICK_SHELL__
 * if it is missing. It then installs the body's result there as a frozen member.
 */
#include "shell/services/scripts.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::shell::services::scripts {

namespace {
// The included file stands between "=" and ";", so its contents must be a string literal
// expression that initialises this array.
const char kAppText[] =
#include "app_js.inc"
    ;
const char kClipboardText[] =
#include "clipboard_js.inc"
    ;
const char kDialogText[] =
#include "dialog_js.inc"
    ;
const char kFsText[] =
#include "fs_js.inc"
    ;
const char kOpenerText[] =
#include "opener_js.inc"
    ;
const char kOsText[] =
#include "os_js.inc"
    ;
const char kPathText[] =
#include "path_js.inc"
    ;
const char kStoreText[] =
#include "store_js.inc"
    ;
const char kWindowText[] =
#include "window_js.inc"
    ;
}  // namespace

// Each view is built from the array as a C string, so it ends at the first NUL.
const std::string_view kApp = kAppText;
const std::string_view kClipboard = kClipboardText;
const std::string_view kDialog = kDialogText;
const std::string_view kFs = kFsText;
const std::string_view kOpener = kOpenerText;
const std::string_view kOs = kOsText;
const std::string_view kPath = kPathText;
const std::string_view kStore = kStoreText;
const std::string_view kWindow = kWindowText;

std::string service_script(std::string_view service, std::string_view member, std::string_view body,
                           std::string_view values) {
  // JSON encoding turns the service name into a quoted, escaped script string; "store" gives
  // "\"shell:store|\"".
  const std::string prefix = nlohmann::json("shell:" + std::string(service) + "|").dump();
  std::string script;
  script += "(() => {\n\"use strict\";\nconst bridge = window.__tarnwick;\n";
  script += "const invoke = (operation, args) => bridge.invoke(" + prefix + " + operation, args);\n";
  script += "const values = ";
  // `values` is pasted in as script code without checks, so the caller must pass valid JSON text.
  script += values;
  script += ";\nlet root = window.__TARNWICK_SHELL__;\n";
  // The global is created once and is not enumerable. Each later service script finds it and adds
  // to it.
  script +=
      "if (!root) { root = {}; Object.defineProperty(window, \"__TARNWICK_SHELL__\", { value: root, enumerable: false "
      "}); }\n";
  script += "const member = (() => {\n";
  script += body;
  // defineProperty leaves the member non-writable and non-configurable, so a second script that
  // installs the same member name throws.
  script += "\n})();\nObject.defineProperty(root, " + nlohmann::json(std::string(member)).dump() +
            ", { value: Object.freeze(member), enumerable: true });\n})();\n";
  return script;
}

}  // namespace tarnwick::shell::services::scripts
