/*
 * Checks the failure texts Args produces against the wording of the native command errors, and its
 * handling of null, absent and non-object input and of NUL bytes in paths.
 */
#include "shell/services/args.hpp"

#include <gtest/gtest.h>

namespace tarnwick::shell::services {
namespace {

using nlohmann::json;

TEST(Args, WordsFailuresLikeTheNativeCommands) {
  // "path" holds a number, "flag" a string and "list" mixes types, so each typed reader fails on
  // its own key.
  const json given = {{"path", 7}, {"name", "a"}, {"flag", "yes"}, {"list", {"a", 2}}, {"none", nullptr}};
  Args args(given, "read_file");
  EXPECT_EQ(args.string("path").error(),
            "invalid args `path` for command `read_file`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(args.string("missing").error(),
            "invalid args `missing` for command `read_file`: command read_file missing required key missing");
  EXPECT_EQ(args.boolean_or("flag", false).error(),
            "invalid args `flag` for command `read_file`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(args.strings("list").error(),
            "invalid args `list` for command `read_file`: invalid type: integer `2`, expected a string");
  EXPECT_EQ(*args.string("name"), "a");
  // Null counts as absent for the optional ones.
  EXPECT_EQ(*args.string_or("none", "fallback"), "fallback");
  EXPECT_EQ(*args.boolean_or("none", true), true);
  // The required reader reports a null as missing, while the _or readers above took their fallback
  // for the same key.
  EXPECT_EQ(args.string("none").error(),
            "invalid args `none` for command `read_file`: command read_file missing required key none");
  // value() keeps a null that was given.
  EXPECT_EQ(*args.value("none"), nullptr);
  EXPECT_FALSE(args.value("absent").ok());
  // With an array instead of an object there are no keys, so reading any key fails.
  Args not_an_object(json::array(), "x");
  EXPECT_FALSE(not_an_object.string("a").ok());
}

TEST(Args, PathsWithANulByteAreRefused) {
  // The explicit length of 16 keeps the embedded NUL: 9 characters, the NUL, then 6 more. The
  // char-pointer constructor would stop at the NUL.
  const std::string cut("/tmp/a.tw\0.other", 16);
  const json given = {{"path", cut}, {"good", "/tmp/a.tw"}, {"list", {"/tmp", cut}}, {"none", nullptr}};
  Args args(given, "save");
  const std::string refused = "invalid value: string \"/tmp/a.tw\\u0000.other\", expected a path without NUL bytes";
  EXPECT_EQ(args.path("path").error(), "invalid args `path` for command `save`: " + refused);
  // path_or() falls back only when the key is absent or null, so a present but refused value still
  // fails.
  EXPECT_EQ(args.path_or("path", "/fallback").error(), "invalid args `path` for command `save`: " + refused);
  EXPECT_EQ(args.paths("list").error(), "invalid args `list` for command `save`: " + refused);
  EXPECT_EQ(*args.path("good"), "/tmp/a.tw");
  EXPECT_EQ(*args.path_or("none", "/fallback"), "/fallback");
  // paths() has no fallback form, so a null list counts as missing.
  EXPECT_FALSE(args.paths("none").ok());
}

}  // namespace
}  // namespace tarnwick::shell::services
