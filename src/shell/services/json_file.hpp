// JSON files the shell keeps in the application's data folder: written
// whole through a temporary file, indented by two spaces; a file that cannot
// be read or parsed is moved aside, never silently overwritten.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/result.hpp"

namespace tarnwick::shell::services {

struct JsonFileRead {
  // The parsed file; null when there was none or it was moved aside.
  nlohmann::json value;
  bool found = false;
  // Set when the file was there but unusable: why, and where it went.
  std::optional<std::string> problem;
  std::optional<std::filesystem::path> kept_as;
};

// Reads `file`. A missing file is no problem. A file that cannot be read, is
// not JSON or is refused by `accept` is renamed to "<name>.corrupt-<UTC
// time>" (with "-2", "-3"... when that name is taken) so that the next write
// starts afresh without destroying it.
JsonFileRead read_json_file(const std::filesystem::path& file,
                            const std::function<bool(const nlohmann::json&)>& accept);

// The text written for `value`: two spaces per level, invalid UTF-8 replaced.
std::string json_file_text(const nlohmann::json& value);

// Writes `value` to `file` through a temporary file in the same folder that
// then replaces it; creates the folder when needed.
Status write_json_file(const std::filesystem::path& file, const nlohmann::json& value);

}  // namespace tarnwick::shell::services
