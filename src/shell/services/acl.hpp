// The permission table: which shell operations the main window's page may
// call, by service, with the limits some operations carry (the opener's URL
// patterns, the file system's static scope). It is data, kept in
// config/permissions.json and compiled into the program.
//
// The page's own native commands (names without the shell prefix) never
// pass through the table; every shell operation does, and one that is not
// listed is refused.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace tarnwick::shell::services {

struct ServiceGrants {
  std::set<std::string, std::less<>> operations;
  std::vector<std::string> urls;         // "urls": glob patterns (opener)
  std::vector<std::string> scope_allow;  // "scope": {"allow", "deny"} (file system)
  std::vector<std::string> scope_deny;
};

class AclTable {
 public:
  // Reads the table's JSON text; unknown keys and ill-typed entries are
  // refused so that a mistake in the table cannot pass unnoticed.
  static Result<AclTable> parse(std::string_view json_text);

  const std::string& window() const { return window_; }
  bool allows(std::string_view service, std::string_view operation) const;
  // A whole call name as the page sends it: "shell:<service>|<operation>"
  // is looked up; any other name is a native command and passes.
  bool allows_call(std::string_view name) const;
  // Empty when the service has no entry.
  const ServiceGrants& grants(std::string_view service) const;
  const std::map<std::string, ServiceGrants, std::less<>>& services() const { return services_; }

 private:
  std::string window_;
  std::map<std::string, ServiceGrants, std::less<>> services_;
};

// The table of config/permissions.json as compiled in, read once.
const Result<AclTable>& embedded_acl();
std::string_view embedded_acl_text();

// The shell's permission check over a table.
Permissions make_permissions(std::shared_ptr<const AclTable> table);
// make_permissions over the embedded table; fails when it does not read.
Result<Permissions> main_window_permissions();

}  // namespace tarnwick::shell::services
