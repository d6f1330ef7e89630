/*
 * Reads and writes JSON files for the shell. read_json_file has three outcomes: a missing file
 * gives a default JsonFileRead, a usable value is returned, and an unusable file is renamed aside.
 * A file is unusable when it cannot be read, is not JSON, or is refused by accept; its renamed
 * copy gets ".corrupt-" and a UTC stamp, and the result reports the new name and the reason.
 * write_json_file creates missing parent folders and writes two-space-indented text through
 * files::replace_file.
 */
#include "shell/services/json_file.hpp"

#include "lib/files.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarnwick::shell::services {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The format is year, month, day, 'T', hours, minutes, seconds, 'Z' in UTC. gmtime_r keeps the
// result in a local struct.
std::string utc_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Tries the base name, then "-2", "-3" up to "-999", so an earlier copy from the same second is
// never overwritten. A name that exists, or that cannot be checked, is skipped. The first failed
// rename ends the search with nullopt and leaves the file in place.
std::optional<fs::path> move_aside(const fs::path& file) {
  const std::string base = file.string() + ".corrupt-" + utc_stamp();
  for (int n = 1; n < 1000; ++n) {
    fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    std::error_code error;
    if (fs::exists(target, error) || error) continue;
    fs::rename(file, target, error);
    if (!error) return target;
    return std::nullopt;
  }
  return std::nullopt;
}

// found is true even though the content is unusable; kept_as is empty if the move failed.
JsonFileRead unusable(const fs::path& file, std::string why) {
  JsonFileRead read;
  read.found = true;
  read.kept_as = move_aside(file);
  read.problem = std::move(why);
  return read;
}

}  // namespace

JsonFileRead read_json_file(const fs::path& file, const std::function<bool(const json&)>& accept) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // errno is saved right after the failed open, before other calls can change it.
    const int error = errno;
    std::error_code code;
    // symlink_status makes a dangling link count as present, so it is treated as unusable rather
    // than missing.
    if (!fs::exists(fs::symlink_status(file, code))) return {};
    return unusable(file, std::string("cannot be read: ") + std::strerror(error));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return unusable(file, "cannot be read");
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  json value = json::parse(text.str(), nullptr, false);
  if (value.is_discarded()) return unusable(file, "is not JSON");
  // A null accept takes any JSON value.
  if (accept && !accept(value)) return unusable(file, "does not hold what was expected");
  JsonFileRead read;
  read.found = true;
  read.value = std::move(value);
  return read;
}

// With the replace handler, invalid UTF-8 inside strings is written as U+FFFD instead of making
// dump throw.
std::string json_file_text(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

Status write_json_file(const fs::path& file, const json& value) {
  std::error_code error;
  // A bare file name has no parent path, so nothing is created for it.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) return fail(file.parent_path().string() + ": " + error.message());
  const std::string text = json_file_text(value);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (auto written = files::replace_file(file.string(), {bytes, text.size()}); !written) {
    return fail(file.string() + ": " + written.error());
  }
  return ok_status();
}

}  // namespace tarnwick::shell::services
