/*
 * Checks the embedded script bodies and the wrapper that turns a body into one member of the
 * global script interface.
 */
#include "shell/services/scripts.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell::services {
namespace {

TEST(Scripts, EveryServiceHasItsBody) {
  for (std::string_view body : {scripts::kApp, scripts::kClipboard, scripts::kDialog, scripts::kFs, scripts::kOpener,
                                scripts::kOs, scripts::kPath, scripts::kStore, scripts::kWindow}) {
    // Each body must return its member, since the wrapper installs what the body returns.
    EXPECT_NE(body.find("return"), std::string_view::npos);
    // No body may contain the text "__embedded".
    EXPECT_EQ(body.find("__embedded"), std::string_view::npos);
  }
}

TEST(Scripts, WrapABodyAsOneMemberOfTheGlobalInterface) {
  const std::string script = scripts::service_script("store", "store", "return { a: 1 };", R"({"v":2})");
  EXPECT_TRUE(script.starts_with("(() => {"));
  // The prefix appears JSON-quoted, with the operation name added in the script.
  EXPECT_NE(script.find(R"(bridge.invoke("shell:store|" + operation, args))"), std::string::npos);
  EXPECT_NE(script.find(R"(const values = {"v":2};)"), std::string::npos);
  EXPECT_NE(script.find(R"(Object.defineProperty(root, "store", { value: Object.freeze(member))"), std::string::npos);
  // Names are written as JSON strings, never pasted into the script as code.
  const std::string odd = scripts::service_script("a\"b", "c\"d", "return {};");
  EXPECT_NE(odd.find(R"("shell:a\"b|")"), std::string::npos);
  EXPECT_NE(odd.find(R"("c\"d")"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::shell::services
