/*
 * Path helpers for the page's path service, plus lookup of well-known folders in the XDG layout.
 * Every outside access (variables, files, folder checks, the current folder) goes through
 * PathsEnvironment, so known_folder can run against fakes. init must store the app identifier
 * before app_* folders are requested. Each operation parses its arguments, runs a helper, and
 * either resolves with a valid UTF-8 string or rejects with the error.
 */
#include "shell/services/paths.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "lib/utf8.hpp"
#include "shell/services/args.hpp"
#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

namespace fs = std::filesystem;
using nlohmann::json;

PathsEnvironment PathsEnvironment::system() {
  PathsEnvironment env;
  env.variable = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    // An empty variable counts as unset, so callers only ever see non-empty values.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
  };
  env.read_file = [](const std::string& file) -> std::optional<std::string> {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  env.is_directory = [](const std::string& folder) {
    std::error_code error;
    return fs::is_directory(folder, error);
  };
  env.current_directory = [] {
    std::error_code error;
    fs::path here = fs::current_path(error);
    // If the current folder cannot be found, resolve uses "/" as its base.
    return error ? std::string("/") : here.string();
  };
  return env;
}

namespace paths {

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  // lexically_normal folds "." and ".." without touching the disk: "a/./b/../c" becomes "a/c".
  fs::path normal = fs::path(path).lexically_normal();
  std::string text = normal.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // Trailing slashes are dropped except on a lone "/", so "/a/b/" gives "/a/b".
  return text.empty() ? "." : text;
}

std::string join(const std::vector<std::string>& parts) {
  fs::path joined;
  for (const std::string& part : parts) {
    // Empty parts are skipped. As with path's /=, an absolute part replaces everything before it:
    // join({"a", "/b"}) gives "/b".
    if (!part.empty()) joined /= part;
  }
  return normalize(joined.string());
}

std::string resolve(const std::vector<std::string>& parts, const std::string& current_directory) {
  // The current folder goes first, so relative parts build on it: with "/home/u", {"x", "../y"}
  // gives "/home/u/y".
  std::vector<std::string> all{current_directory};
  all.insert(all.end(), parts.begin(), parts.end());
  return join(all);
}

std::string basename(std::string_view path, std::string_view suffix) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The root has no name, so basename("/") is empty.
  if (path == "/") return "";
  auto slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  // A suffix is removed only if something remains: ("a.txt", ".txt") gives "a", but (".txt",
  // ".txt") stays ".txt".
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return name;
}

std::string dirname(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  // A name without a slash is in the current folder: dirname("a") is ".".
  if (slash == std::string_view::npos) return ".";
  std::string_view folder = path.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  // dirname("/a") is "/", and doubled slashes before the name are trimmed: "/x//a" gives "/x".
  return folder.empty() ? "/" : std::string(folder);
}

std::string extname(std::string_view path) {
  std::string name = basename(path);
  auto dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension: ".bashrc" gives "", and "a.tar.gz" gives
  // "gz", without its dot.
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

namespace {

// XDG_<KEY>_DIR from user-dirs.dirs: "$HOME/..." or an absolute path.
std::optional<std::string> user_dir(std::string_view key, const std::string& home, const PathsEnvironment& env) {
  std::string config = env.variable("XDG_CONFIG_HOME").value_or(home + "/.config");
  auto text = env.read_file(config + "/user-dirs.dirs");
  if (!text) return std::nullopt;
  const std::string wanted = "XDG_" + std::string(key) + "_DIR=";
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (!l.starts_with(wanted)) continue;
    l.remove_prefix(wanted.size());
    // A quoted value is cut to the text between the first two quotes; an unquoted value is the
    // rest of the line.
    if (l.size() >= 2 && l.front() == '"' && l.find('"', 1) != std::string_view::npos) {
      l = l.substr(1, l.find('"', 1) - 1);
    }
    std::string value;
    if (l.starts_with("$HOME")) {
      // Only a leading "$HOME" is expanded: with home "/home/u", "$HOME/Docs" gives
      // "/home/u/Docs".
      value = home + std::string(l.substr(5));
    } else if (l.starts_with("/")) {
      value = std::string(l);
    } else {
      // A value that is neither form is skipped, and a later line for the same key may still
      // match.
      continue;
    }
    return normalize(value);
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> known_folder(std::string_view name, const std::string& identifier, const PathsEnvironment& env) {
  auto home_var = env.variable("HOME");
  // Every folder, temp included, fails when HOME is unset.
  if (!home_var) return fail("the home folder is not known (HOME is not set)");
  const std::string home = normalize(*home_var);
  auto xdg = [&](const char* variable, const char* fallback) {
    auto value = env.variable(variable);
    // An unset or relative XDG variable falls back to a folder under home.
    return value && is_absolute(*value) ? normalize(*value) : home + fallback;
  };
  struct UserFolder {
    std::string_view name;
    std::string_view key;
    std::string_view fallback;
  };
  static constexpr UserFolder kUserFolders[] = {
      {"document", "DOCUMENTS", "Documents"},
      {"desktop", "DESKTOP", "Desktop"},
      {"download", "DOWNLOAD", "Downloads"},
      {"picture", "PICTURES", "Pictures"},
      {"music", "MUSIC", "Music"},
      {"video", "VIDEOS", "Videos"},
      {"public", "PUBLICSHARE", "Public"},
      {"template", "TEMPLATES", "Templates"},
  };
  for (const UserFolder& folder : kUserFolders) {
    if (name != folder.name) continue;
    if (auto dir = user_dir(folder.key, home, env)) return *dir;
    // Without an entry: the usual folder when it exists, else home itself.
    std::string usual = home + "/" + std::string(folder.fallback);
    return env.is_directory(usual) ? usual : home;
  }
  if (name == "home") return home;
  if (name == "data") return xdg("XDG_DATA_HOME", "/.local/share");
  if (name == "config") return xdg("XDG_CONFIG_HOME", "/.config");
  if (name == "cache") return xdg("XDG_CACHE_HOME", "/.cache");
  // app_data and app_local_data give the same folder: the data home followed by the identifier.
  if (name == "app_data" || name == "app_local_data") return xdg("XDG_DATA_HOME", "/.local/share") + "/" + identifier;
  if (name == "app_config") return xdg("XDG_CONFIG_HOME", "/.config") + "/" + identifier;
  if (name == "app_cache") return xdg("XDG_CACHE_HOME", "/.cache") + "/" + identifier;
  if (name == "temp") {
    auto tmp = env.variable("TMPDIR");
    // TMPDIR counts only if it is absolute; otherwise "/tmp" is used.
    return tmp && is_absolute(*tmp) ? normalize(*tmp) : std::string("/tmp");
  }
  return fail("unknown folder \"" + std::string(name) + "\"");
}

}  // namespace paths

PathsService::PathsService(PathsEnvironment env) : env_(std::move(env)) {}

void PathsService::init(ServiceHost& host) { identifier_ = host.config().identifier; }

std::string PathsService::init_script() const { return scripts::service_script("path", "path", scripts::kPath); }

bool PathsService::handle(std::string_view operation, Call& call) {
  const std::string op(operation);
  Args args(call.args, op);
  // Every handled operation ends through answer, which resolves or rejects and reports the call as
  // taken.
  auto answer = [&](Result<json> result) {
    result ? call.reply.resolve(std::move(*result)) : call.reply.reject(result.error());
    return true;
  };
  auto with_path = [&](auto body) -> Result<json> {
    auto path = args.path("path");
    if (!path) return path.failure();
    return json(utf8::valid_utf8(body(*path)));
  };
  if (op == "resolve_directory") {
    auto name = args.string("directory");
    if (!name) return answer(name.failure());
    auto folder = paths::known_folder(*name, identifier_, env_);
    if (!folder) return answer(folder.failure());
    return answer(json(utf8::valid_utf8(*folder)));
  }
  if (op == "join" || op == "resolve") {
    auto parts = args.paths("paths");
    if (!parts) return answer(parts.failure());
    return answer(
        json(utf8::valid_utf8(op == "join" ? paths::join(*parts) : paths::resolve(*parts, env_.current_directory()))));
  }
  if (op == "normalize") return answer(with_path([](const std::string& p) { return paths::normalize(p); }));
  if (op == "dirname") return answer(with_path([](const std::string& p) { return paths::dirname(p); }));
  if (op == "extname") return answer(with_path([](const std::string& p) { return paths::extname(p); }));
  if (op == "basename") {
    // ext is optional, and its empty default removes no suffix.
    auto suffix = args.string_or("ext", "");
    if (!suffix) return answer(suffix.failure());
    return answer(with_path([&](const std::string& p) { return paths::basename(p, *suffix); }));
  }
  if (op == "is_absolute") {
    auto path = args.path("path");
    if (!path) return answer(path.failure());
    return answer(json(paths::is_absolute(*path)));
  }
  // Unknown operations are not taken.
  return false;
}

}  // namespace tarnwick::shell::services
