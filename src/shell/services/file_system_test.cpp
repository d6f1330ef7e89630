/*
 * Drives FileSystemService through the call helper against a temporary tree. SetUp writes files,
 * adds a link from the granted folder to a file outside it, grants root/granted recursively and
 * runs init, whose route stores the token table in served. The runner runs each job inline, so
 * every answer is ready when call returns and ok/err can read it at once. The cases cover each
 * read form, the one-time URL, refusals outside the scope, listing and making folders, error
 * texts, NUL bytes in paths, and the two pure helpers.
 */
#include "shell/services/file_system.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::call;
using testing::FakeHost;
using testing::TempDir;

// Parent folders are made first. The file is opened in binary mode so that "\r\n" and other bytes
// are written unchanged.
void write_bytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The length is given explicitly because the bytes include a NUL that would end a C string.
    write_bytes(root / "granted/plan.png", std::string("\x89PNG\0\xFF", 6));
    // Mixes "\r\n" and "\n" endings and has an empty line, for both the raw-text and the
    // line-split checks.
    write_bytes(root / "granted/notes.txt", "one\r\ntwo\n\nfour\n");
    // Holds a byte that is not valid UTF-8.
    write_bytes(root / "granted/bad.txt", "caf\xE9");
    // Written so that "folder" exists for read_dir and for the folder-error cases.
    write_bytes(root / "granted/folder/inner.txt", "");
    write_bytes(root / "secret.txt", "secret");
    // link-out sits inside the grant but points outside it. The scope must refuse it, and read_dir
    // must report it as a link.
    fs::create_symlink(root / "secret.txt", root / "granted/link-out");
    scope->allow_directory(root / "granted", true);
    // Runs after the members are built, so the route lambda can store the tokens in served.
    service.init(host);
  }

  // Fails the test unless the service took the call and answered "ok"; returns that value, or null
  // if it is absent.
  json ok(const std::string& operation, json args) {
    auto answered = call(service, operation, std::move(args));
    EXPECT_TRUE(answered.taken);
    EXPECT_TRUE(answered.answer.contains("ok")) << operation << ": " << answered.answer.dump();
    return answered.answer.value("ok", json());
  }
  // Same check for "err"; returns the message, or an empty string.
  std::string err(const std::string& operation, json args) {
    auto answered = call(service, operation, std::move(args));
    EXPECT_TRUE(answered.taken);
    EXPECT_TRUE(answered.answer.contains("err")) << operation << ": " << answered.answer.dump();
    return answered.answer.value("err", std::string());
  }
  std::string in(const std::string& name) const { return (root / name).string(); }

  // Declaration order matters: root comes before host, and service comes last because it captures
  // scope and this.
  TempDir root;
  FakeHost host{root / "data"};
  std::shared_ptr<FsScope> scope = std::make_shared<FsScope>();
  std::shared_ptr<FileTokens> served;
  FileSystemService service{scope,
                            [this](ServiceHost&, std::shared_ptr<FileTokens> tokens) {
                              served = std::move(tokens);
                              return std::string("test://app/__file/");
                            },
                            [](std::function<void()> job) { job(); }};
};

TEST_F(FileSystemTest, ReadsFilesInsideTheScope) {
  // The zero byte and the high byte come back as plain numbers.
  EXPECT_EQ(ok("read_file", {{"path", in("granted/plan.png")}}), json::parse("[137,80,78,71,0,255]"));
  EXPECT_EQ(ok("read_text_file", {{"path", in("granted/notes.txt")}}), "one\r\ntwo\n\nfour\n");
  // The invalid byte comes back as the three bytes of the replacement character.
  EXPECT_EQ(ok("read_text_file", {{"path", in("granted/bad.txt")}}), "caf\xEF\xBF\xBD");
  // The '\r' of the first line is dropped and the inner empty line kept, but the final break adds
  // no line.
  EXPECT_EQ(ok("read_text_file_lines", {{"path", in("granted/notes.txt")}}), json::parse(R"(["one","two","","four"])"));
  EXPECT_EQ(ok("exists", {{"path", in("granted/plan.png")}}), true);
  // A missing file inside the scope answers false rather than failing.
  EXPECT_EQ(ok("exists", {{"path", in("granted/missing.png")}}), false);
}

TEST_F(FileSystemTest, HandsOutAOneTimeAddressForTheUrlForm) {
  json answer = ok("read_file", {{"path", in("granted/plan.png")}, {"form", "url"}});
  // 6 is the byte count written in SetUp.
  EXPECT_EQ(answer["size"], 6);
  const std::string url = answer["url"];
  ASSERT_TRUE(url.starts_with("test://app/__file/")) << url;
  ASSERT_TRUE(served);
  const std::string token = url.substr(std::string("test://app/__file/").size());
  // The first take yields the resolved path; the second finds nothing, so the token works once.
  EXPECT_EQ(served->take(token), root / "granted/plan.png");
  EXPECT_EQ(served->take(token), std::nullopt);
  // A folder in url form is refused in the handler, before any token is issued.
  EXPECT_TRUE(err("read_file", {{"path", in("granted/folder")}, {"form", "url"}}).find("Is a directory") !=
              std::string::npos);
  // Args wraps the message with the argument and command names.
  EXPECT_EQ(err("read_file", {{"path", in("granted/plan.png")}, {"form", "base64"}}),
            "invalid args `form` for command `read_file`: unknown variant `base64`, expected `bytes` or `url`");
}

TEST_F(FileSystemTest, RefusesEveryOperationOutsideTheScope) {
  // The five texts are a file beside the grant, a ".." escape, a link out, a system file and a
  // relative path. Every operation must refuse each of them with "forbidden path: " followed by
  // the text as given.
  const std::string outside[] = {in("secret.txt"), in("granted/../secret.txt"), in("granted/link-out"), "/etc/passwd",
                                 "granted/plan.png"};
  const char* operations[] = {"exists", "read_file", "read_text_file", "read_text_file_lines", "mkdir", "read_dir"};
  for (const std::string& path : outside) {
    for (const char* operation : operations) {
      EXPECT_TRUE(err(operation, {{"path", path}}).starts_with("forbidden path: " + path)) << operation << " " << path;
    }
  }
  EXPECT_TRUE(err("read_file", {{"path", in("secret.txt")}, {"form", "url"}}).starts_with("forbidden path"));
  // A refused url request leaves no live token.
  EXPECT_EQ(served->live(), 0u);
}

TEST_F(FileSystemTest, ListsAndMakesFolders) {
  // link-out shows is_file true because that query follows the link to secret.txt. The entries are
  // sorted by name.
  EXPECT_EQ(ok("read_dir", {{"path", in("granted")}}), json::parse(R"([
      {"name": "bad.txt", "is_directory": false, "is_file": true, "is_symlink": false},
      {"name": "folder", "is_directory": true, "is_file": false, "is_symlink": false},
      {"name": "link-out", "is_directory": false, "is_file": true, "is_symlink": true},
      {"name": "notes.txt", "is_directory": false, "is_file": true, "is_symlink": false},
      {"name": "plan.png", "is_directory": false, "is_file": true, "is_symlink": false}])"));
  EXPECT_EQ(ok("mkdir", {{"path", in("granted/new")}}), nullptr);
  EXPECT_TRUE(fs::is_directory(root / "granted/new"));
  // Without recursive, missing parents give ENOENT.
  EXPECT_TRUE(err("mkdir", {{"path", in("granted/a/b/c")}}).find("No such file or directory (os error 2)") !=
              std::string::npos);
  EXPECT_EQ(ok("mkdir", {{"path", in("granted/a/b/c")}, {"recursive", true}}), nullptr);
  EXPECT_TRUE(fs::is_directory(root / "granted/a/b/c"));
  // An existing regular file makes mkdir fail with EEXIST.
  EXPECT_TRUE(err("mkdir", {{"path", in("granted/plan.png")}}).find("File exists") != std::string::npos);
}

TEST_F(FileSystemTest, ReportsReadFailuresWithThePath) {
  EXPECT_EQ(err("read_file", {{"path", in("granted/missing.png")}}),
            "failed to open file at path: " + in("granted/missing.png") +
                " with error: No such file or directory (os error 2)");
  EXPECT_EQ(err("read_text_file", {{"path", in("granted/folder")}}),
            "failed to read file at path: " + in("granted/folder") + " with error: Is a directory (os error 21)");
  // A path of the wrong type is refused by Args before the scope is consulted.
  EXPECT_EQ(err("read_file", {{"path", 7}}),
            "invalid args `path` for command `read_file`: invalid type: integer `7`, expected a string");
  // An unknown operation is not taken at all.
  EXPECT_FALSE(call(service, "write_file", {{"path", in("granted/x")}}).taken);
}

TEST_F(FileSystemTest, RefusesAPathWithANulByteInsteadOfCuttingIt) {
  // Cut at the NUL, the path would name a granted file.
  const std::string cut = in("granted/notes.txt") + std::string("\0.other", 7);
  for (const char* operation : {"exists", "read_file", "read_text_file", "read_text_file_lines", "mkdir", "read_dir"}) {
    // Refused while parsing the argument, so the scope never sees it. json dump escapes the NUL
    // inside the message.
    EXPECT_EQ(err(operation, {{"path", cut}}), "invalid args `path` for command `" + std::string(operation) +
                                                   "`: invalid value: string " + json(cut).dump() +
                                                   ", expected a path without NUL bytes");
  }
}

TEST(FileSystemBodies, WriteBytesAsJsonNumbers) {
  EXPECT_EQ(bytes_json_text(""), "[]");
  EXPECT_EQ(bytes_json_text(std::string("\0", 1)), "[0]");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Every byte value 0-255 must parse back to itself at its own index.
  json parsed = json::parse(bytes_json_text(all));
  ASSERT_EQ(parsed.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(parsed[static_cast<std::size_t>(i)], i);
}

TEST(FileSystemBodies, SplitLines) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Cases: empty text gives no lines, a final break adds no empty line, two breaks give two empty
  // lines, and a lone '\r' stays inside its line.
  const Case cases[] = {
      {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\r\nb", {"a", "b"}}, {"\n\n", {"", ""}}, {"a\rb\n", {"a\rb"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace tarnwick::shell::services
