/*
 * Typed readers over one operation's argument object, all built on find(), which treats a null
 * value as absent. The required readers turn absence into the reader's missing failure, the _or
 * readers return their fallback instead, and a wrong type becomes a wrap failure naming the key
 * and operation. The path readers run the string readers first and then refuse a NUL byte. Only
 * value() goes straight to the underlying reader, so a given null survives.
 */
#include "shell/services/args.hpp"

#include "lib/json_read.hpp"

namespace tarnwick::shell::services {

using nlohmann::json;

// Folding null into absent lets the _or readers fall back on an explicit null, while the required
// readers report it as missing.
const json* Args::find(std::string_view key) const {
  const json* found = reader_.find(key);
  return found == nullptr || found->is_null() ? nullptr : found;
}

Failure Args::missing(std::string_view key) const { return reader_.missing(key); }

Failure Args::wrap(std::string_view key, const std::string& text) const { return reader_.wrap(key, text); }

Result<std::string> Args::string(std::string_view key) const {
  const json* found = find(key);
  if (found == nullptr) return missing(key);
  if (!found->is_string()) return wrap(key, json_read::invalid_type(*found, "a string").text);
  return found->get<std::string>();
}

// The presence check comes first so that null or absent never reaches string(), which would report
// it missing; a present value still goes through string() for its type check.
Result<std::string> Args::string_or(std::string_view key, std::string fallback) const {
  if (find(key) == nullptr) return fallback;
  return string(key);
}

Result<bool> Args::boolean_or(std::string_view key, bool fallback) const {
  const json* found = find(key);
  if (found == nullptr) return fallback;
  if (!found->is_boolean()) return wrap(key, json_read::invalid_type(*found, "a boolean").text);
  return found->get<bool>();
}

Result<double> Args::number(std::string_view key) const {
  const json* found = find(key);
  if (found == nullptr) return missing(key);
  // Any JSON number, integer or floating, is accepted and read as a double.
  if (!found->is_number()) return wrap(key, json_read::invalid_type(*found, "f64").text);
  return found->get<double>();
}

Result<std::vector<std::string>> Args::strings(std::string_view key) const {
  const json* found = find(key);
  if (found == nullptr) return missing(key);
  if (!found->is_array()) return wrap(key, json_read::invalid_type(*found, "a sequence").text);
  std::vector<std::string> out;
  // Stops at the first non-string element: for ["a", 2] the failure names integer `2`, and nothing
  // collected so far is returned.
  for (const json& element : *found) {
    if (!element.is_string()) return wrap(key, json_read::invalid_type(element, "a string").text);
    out.push_back(element.get<std::string>());
  }
  return out;
}

Result<std::string> Args::path(std::string_view key) const {
  auto text = string(key);
  // Only a successful string is checked, so a failure from string() passes through unchanged;
  // find(key) cannot be null here because string() just found the value.
  if (text && json_read::holds_nul(*text)) {
    return wrap(key, json_read::invalid_value(*find(key), json_read::PATH_EXPECTED).text);
  }
  return text;
}

Result<std::string> Args::path_or(std::string_view key, std::string fallback) const {
  if (find(key) == nullptr) return fallback;
  return path(key);
}

Result<std::vector<std::string>> Args::paths(std::string_view key) const {
  auto list = strings(key);
  // A type or missing failure from strings() is returned before any NUL check.
  if (!list) return list;
  for (const std::string& text : *list) {
    if (json_read::holds_nul(text))
      return wrap(key, json_read::invalid_value(json(text), json_read::PATH_EXPECTED).text);
  }
  return list;
}

Result<json> Args::value(std::string_view key) const {
  // Bypasses find() so that a given null comes back as a null value rather than as missing.
  const json* found = reader_.find(key);
  if (found == nullptr) return missing(key);
  return *found;
}

}  // namespace tarnwick::shell::services
