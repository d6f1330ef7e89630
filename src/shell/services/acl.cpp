/*
 * Reads the compiled-in JSON permission table into a map from each service to its grants, refusing
 * any unknown key or ill-typed value. Lookups then answer whether a service's operation is
 * granted, and allows_call first splits a whole call name into service and operation. The embedded
 * table is parsed once and kept for the program's life. main_window_permissions copies it into a
 * shared table that the returned check holds.
 */
#include "shell/services/acl.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::shell::services {

using nlohmann::json;

namespace {

const char kEmbeddedTable[] =
#include "permissions_json.inc"
    ;

// Refuses a non-list and any element that is not a text or is an empty text, with one message
// naming where in the table the list sits.
Result<std::vector<std::string>> string_list(const json& value, const std::string& where) {
  if (!value.is_array()) return fail(where + " must be a list of texts");
  std::vector<std::string> list;
  for (const json& element : value) {
    if (!element.is_string() || element.get<std::string>().empty()) {
      return fail(where + " must be a list of texts");
    }
    list.push_back(element.get<std::string>());
  }
  return list;
}

}  // namespace

Result<AclTable> AclTable::parse(std::string_view text) {
  // With exceptions off, unreadable text such as an empty string gives a discarded value, which is
  // not an object and so fails the next check.
  json root = json::parse(text, nullptr, false);
  if (!root.is_object()) return fail("the permission table is not a JSON object");
  AclTable table;
  for (const auto& [key, value] : root.items()) {
    // Top-level keys are checked before anything is read, so a misspelled key fails the table even
    // when window and services are fine.
    if (key != "window" && key != "services") return fail("the permission table has an unknown key \"" + key + "\"");
  }
  if (!root.contains("window") || !root["window"].is_string()) return fail("the permission table names no window");
  table.window_ = root["window"].get<std::string>();
  if (!root.contains("services") || !root["services"].is_object()) return fail("the permission table has no services");
  for (const auto& [service, entry] : root["services"].items()) {
    const std::string where = "services." + service;
    if (!entry.is_object()) return fail(where + " must be an object");
    ServiceGrants grants;
    for (const auto& [key, value] : entry.items()) {
      if (key == "allow") {
        auto list = string_list(value, where + ".allow");
        if (!list) return list.failure();
        for (std::string& operation : *list) {
          // A bar is refused because allows_call splits at the first bar. For example,
          // "shell:window|close|again" asks for operation "close|again", which then can never be
          // granted.
          if (operation.find('|') != std::string::npos)
            return fail(where + ".allow: \"" + operation + "\" is no operation name");
          grants.operations.insert(std::move(operation));
        }
      } else if (key == "urls") {
        auto list = string_list(value, where + ".urls");
        if (!list) return list.failure();
        grants.urls = std::move(*list);
      } else if (key == "scope") {
        if (!value.is_object()) return fail(where + ".scope must be an object");
        for (const auto& [side, paths] : value.items()) {
          if (side != "allow" && side != "deny") return fail(where + ".scope has an unknown key \"" + side + "\"");
          auto list = string_list(paths, where + ".scope." + side);
          if (!list) return list.failure();
          (side == "allow" ? grants.scope_allow : grants.scope_deny) = std::move(*list);
        }
      } else {
        return fail(where + " has an unknown key \"" + key + "\"");
      }
    }
    // A service with no allow key still gets an entry with no operations, so it grants nothing.
    table.services_.emplace(service, std::move(grants));
  }
  return table;
}

bool AclTable::allows(std::string_view service, std::string_view operation) const {
  auto found = services_.find(service);
  return found != services_.end() && found->second.operations.contains(operation);
}

bool AclTable::allows_call(std::string_view name) const {
  if (!name.starts_with(kServicePrefix)) return true;
  std::string_view rest = name.substr(kServicePrefix.size());
  auto bar = rest.find('|');
  // A shell-prefixed name with no bar, such as "shell:window", is refused rather than passed as a
  // native command.
  if (bar == std::string_view::npos) return false;
  return allows(rest.substr(0, bar), rest.substr(bar + 1));
}

const ServiceGrants& AclTable::grants(std::string_view service) const {
  // A static empty set keeps the returned reference valid for services with no entry.
  static const ServiceGrants kNone;
  auto found = services_.find(service);
  return found == services_.end() ? kNone : found->second;
}

std::string_view embedded_acl_text() { return kEmbeddedTable; }

const Result<AclTable>& embedded_acl() {
  static const Result<AclTable> table = AclTable::parse(kEmbeddedTable);
  return table;
}

Permissions make_permissions(std::shared_ptr<const AclTable> table) {
  return [table = std::move(table)](std::string_view service, std::string_view operation) {
    return table->allows(service, operation);
  };
}

Result<Permissions> main_window_permissions() {
  const Result<AclTable>& table = embedded_acl();
  if (!table) return fail("the permission table cannot be read: " + table.error());
  // The lambda holds the shared_ptr, so the copied table lives as long as the check does.
  return make_permissions(std::make_shared<const AclTable>(*table));
}

}  // namespace tarnwick::shell::services
