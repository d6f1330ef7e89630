/*
 * Checks the compiled-in table against the operations the page uses and ones it must not get. It
 * also tests how whole call names are split, that the check built from the embedded table agrees,
 * and that the parser refuses malformed tables while reading a small valid one.
 */
#include "shell/services/acl.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell::services {
namespace {

// When the embedded table does not read, the failure is recorded and an empty table is used
// instead, so each test fails on its expectations instead of dereferencing a failed result.
const AclTable& table() {
  const Result<AclTable>& embedded = embedded_acl();
  if (!embedded) ADD_FAILURE() << embedded.error();
  static const AclTable empty = *AclTable::parse(R"({"window": "main", "services": {}})");
  return embedded ? *embedded : empty;
}

TEST(EmbeddedAcl, IsTheMainWindowsTable) {
  EXPECT_EQ(table().window(), "main");
  // The opener's patterns must match in this order, and the file system's static scope is empty on
  // both sides.
  EXPECT_EQ(table().grants("opener").urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(table().grants("fs").scope_allow.empty());
  EXPECT_TRUE(table().grants("fs").scope_deny.empty());
}

TEST(EmbeddedAcl, GrantsWhatThePageUses) {
  const char* granted[][2] = {
      {"window", "close"},
      {"window", "minimize"},
      {"window", "maximize"},
      {"window", "unmaximize"},
      {"window", "toggle_maximize"},
      {"window", "is_maximized"},
      {"window", "start_dragging"},
      {"window", "title"},
      {"window", "inner_size"},
      {"clipboard", "write_text"},
      {"dialog", "open"},
      {"dialog", "save"},
      {"dialog", "ask"},
      {"fs", "read_file"},
      {"fs", "exists"},
      {"path", "join"},
      {"path", "resolve_directory"},
      {"store", "load"},
      {"store", "get"},
      {"store", "set"},
      {"store", "save"},
      {"os", "platform"},
      {"os", "locale"},
      {"opener", "open_url"},
      {"event", "listen"},
      {"app", "version"},
  };
  for (auto& [service, operation] : granted)
    EXPECT_TRUE(table().allows(service, operation)) << service << "|" << operation;
}

TEST(EmbeddedAcl, RefusesWhatIsNotGranted) {
  // Names match exactly, so "Close" differs from "close", and empty service or operation names are
  // refused like unlisted ones.
  const char* refused[][2] = {
      {"window", "set_size"},
      {"window", "set_title"},
      {"window", "set_position"},
      {"window", "set_decorations"},
      {"window", "set_always_on_top"},
      {"window", "set_fullscreen"},
      {"window", "destroy"},
      {"window", "Close"},
      {"window", ""},
      {"clipboard", "read_text"},
      {"clipboard", "write_image"},
      {"clipboard", "write_html"},
      {"os", "hostname"},
      {"fs", "write_file"},
      {"fs", "remove"},
      {"fs", "rename"},
      {"shell", "execute"},
      {"process", "exit"},
      {"http", "fetch"},
      {"", "close"},
  };
  for (auto& [service, operation] : refused)
    EXPECT_FALSE(table().allows(service, operation)) << service << "|" << operation;
}

TEST(EmbeddedAcl, LeavesTheSevenNativeCommandsAlone) {
  const char* commands[] = {"save_tw",       "open_tw",      "generate_coverage_points", "send_udp", "add_file",
                            "broadcast_udp", "get_http_info"};
  // Names without the shell prefix pass with no table entry; the shell names below test the split
  // at the first bar, a missing bar and an empty service.
  for (const char* command : commands) EXPECT_TRUE(table().allows_call(command)) << command;
  EXPECT_TRUE(table().allows_call("shell:window|close"));
  EXPECT_FALSE(table().allows_call("shell:window|set_size"));
  EXPECT_FALSE(table().allows_call("shell:window"));
  EXPECT_FALSE(table().allows_call("shell:window|close|again"));
  EXPECT_FALSE(table().allows_call("shell:|close"));
}

TEST(EmbeddedAcl, DrivesTheShellsPermissionCheck) {
  auto permissions = main_window_permissions();
  // The check answers through the same table, so granted and refused operations agree with the
  // lookups above.
  ASSERT_TRUE(permissions.ok());
  EXPECT_TRUE((*permissions)("window", "close"));
  EXPECT_FALSE((*permissions)("window", "set_size"));
  EXPECT_FALSE((*permissions)("clipboard", "read_text"));
}

TEST(AclTable, RefusesMalformedTables) {
  // Each text breaks one rule: unreadable or not an object, missing window or services, an extra
  // top-level key, a service that is no object, allow not a list, a non-text or empty operation, a
  // bar in a name, deny at the service level, scope allow not a list, and an unknown scope key.
  const char* tables[] = {
      "",
      "[]",
      R"({"services": {}})",
      R"({"window": "main"})",
      R"({"window": "main", "services": {}, "extra": 1})",
      R"({"window": "main", "services": {"window": ["close"]}})",
      R"({"window": "main", "services": {"window": {"allow": "close"}}})",
      R"({"window": "main", "services": {"window": {"allow": [1]}}})",
      R"({"window": "main", "services": {"window": {"allow": [""]}}})",
      R"({"window": "main", "services": {"window": {"allow": ["close|x"]}}})",
      R"({"window": "main", "services": {"window": {"allow": [], "deny": []}}})",
      R"({"window": "main", "services": {"fs": {"allow": [], "scope": {"allow": "/"}}}})",
      R"({"window": "main", "services": {"fs": {"allow": [], "scope": {"read": []}}}})",
  };
  for (const char* text : tables) EXPECT_FALSE(AclTable::parse(text).ok()) << text;
  // A one-service table shows that allows grants the listed operation and refuses another under
  // the same service.
  auto small = AclTable::parse(R"({"window": "w", "services": {"a": {"allow": ["b"]}}})");
  ASSERT_TRUE(small.ok());
  EXPECT_TRUE(small->allows("a", "b"));
  EXPECT_FALSE(small->allows("a", "c"));
}

}  // namespace
}  // namespace tarnwick::shell::services
