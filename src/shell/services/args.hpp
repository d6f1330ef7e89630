// Reading the named arguments of one shell operation, with failures worded
// as the page sees them for its native commands:
//   invalid args `path` for command `read_file`: command read_file missing required key path
//   invalid args `path` for command `read_file`: invalid type: integer `7`, expected a string
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/args.hpp"
#include "lib/result.hpp"

namespace tarnwick::shell::services {

class Args {
 public:
  Args(const nlohmann::json& args, std::string_view operation) : operation_(operation), reader_(args, operation_) {}
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  Result<std::string> string(std::string_view key) const;
  // Absent or null: the fallback.
  Result<std::string> string_or(std::string_view key, std::string fallback) const;
  Result<bool> boolean_or(std::string_view key, bool fallback) const;
  Result<double> number(std::string_view key) const;
  Result<std::vector<std::string>> strings(std::string_view key) const;
  // Strings that name files or folders: as string(), string_or() and
  // strings(), and a NUL byte anywhere refuses the argument.
  Result<std::string> path(std::string_view key) const;
  Result<std::string> path_or(std::string_view key, std::string fallback) const;
  Result<std::vector<std::string>> paths(std::string_view key) const;
  // Any JSON value; absent counts as missing.
  Result<nlohmann::json> value(std::string_view key) const;
  // The value when present and not null.
  const nlohmann::json* find(std::string_view key) const;

  Failure missing(std::string_view key) const;
  Failure wrap(std::string_view key, const std::string& text) const;

 private:
  std::string operation_;
  ArgReader reader_;  // words the failures; refers to operation_
};

}  // namespace tarnwick::shell::services
