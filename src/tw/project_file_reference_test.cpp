// Checks the project file format against an independent implementation
// (tests/tools/tw_reference.py: Python "cryptography" for the seal, the zstd
// command-line tool for the frame), in both directions.
#include "tw/project_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "lib/temp_dir.hpp"
#include "tw/sample_project_text.hpp"

namespace tarnwick::tw {
namespace {

namespace fs = std::filesystem;

// Single-quoted for /bin/sh.
std::string quoted(const std::string& s) {
  // Each embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so for
  // example it's becomes 'it'\''s' and the shell passes any path or password through as one word.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

class ReferenceTool : public testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir_.file(name); }

  // Runs the reference tool; its own password source is cleared so that only
  // --password (or the built-in default) decides.
  int reference(const std::string& command, const std::string& from, const std::string& to,
                const std::string* password) const {
    // The password variable is unset for the child, so the key the tool uses depends only on the
    // --password flag, or on its built-in default when none is passed.
    std::string line = "env -u TARNWICK_PROJECT_PASSWORD " + quoted(TW_REFERENCE_PYTHON) + " " +
                       quoted(TW_REFERENCE_SCRIPT) + " " + command + " " + quoted(from) + " " + quoted(to);
    if (password) line += " --password " + quoted(*password);
    // The tool's stderr goes to a file in the temporary folder so that a failing assertion can
    // print it through reference_stderr().
    line += " 2>" + quoted(file("stderr.txt"));
    int status = std::system(line.c_str());
    // std::system returns a wait status; a normal exit yields the tool's own exit code, and
    // anything else (such as death by a signal) yields -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string reference_stderr() const { return read(file("stderr.txt")); }

  static void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a missing file gives an empty string rather than an
    // error.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::TempDir dir_{"tw-reference"};
};

// The cases are an empty text, a minimal object, a line with two-, three- and four-byte UTF-8
// sequences, and a 3 MiB sample project.
std::vector<std::string> sample_texts() {
  return {
      "",
      "{}",
      "{\"id\":\"65a1b2c3d4e5f60718293a4b\",\"name\":\"Größe – 倉庫 – \xF0\x9F\x93\xA1\",\"floors\":[]}",
      sample::project_text(3 << 20, 23),
  };
}

const std::string kPassword = "reference-check-pw";

// For every sample text, our save must open with the reference, and the reference's report must
// show exactly one frame with no checksum and no dictionary.
TEST_F(ReferenceTool, OurFilesOpenWithTheReference) {
  const Key key = make_project_key(kPassword).value();
  for (const auto& text : sample_texts()) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
    ASSERT_TRUE(save_project(file("ours.tw"), text, key));
    ASSERT_EQ(reference("open", file("ours.tw"), file("opened.txt"), &kPassword), 0) << reference_stderr();
    EXPECT_TRUE(read(file("opened.txt")) == text) << "texts differ";

    ASSERT_EQ(reference("inspect", file("ours.tw"), file("report.json"), &kPassword), 0) << reference_stderr();
    const std::string report = read(file("report.json"));
    // The report is searched as plain text, so these checks rely on the reference writing its JSON
    // with this exact spacing and key order.
    EXPECT_NE(report.find("\"frames\": 1,"), std::string::npos) << report;
    EXPECT_NE(report.find("\"checksum\": false"), std::string::npos) << report;
    EXPECT_NE(report.find("\"dictionary\": false"), std::string::npos) << report;
  }
}

TEST_F(ReferenceTool, ReferenceFilesOpenWithOurs) {
  const Key key = make_project_key(kPassword).value();
  for (const auto& text : sample_texts()) {
    SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
    write(file("text.txt"), text);
    ASSERT_EQ(reference("seal", file("text.txt"), file("theirs.tw"), &kPassword), 0) << reference_stderr();
    auto opened = open_project(file("theirs.tw"), key);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(*opened == text) << "texts differ";
  }
}

// Passing nullptr leaves the reference on its built-in default password, which has to derive the
// same key as DEFAULT_PROJECT_PASSWORD in both directions.
TEST_F(ReferenceTool, DefaultPasswordAgreesBothWays) {
  const Key key = make_project_key(DEFAULT_PROJECT_PASSWORD).value();
  const std::string text = "{\"name\":\"default\"}";
  write(file("text.txt"), text);
  ASSERT_EQ(reference("seal", file("text.txt"), file("theirs.tw"), nullptr), 0) << reference_stderr();
  EXPECT_EQ(open_project(file("theirs.tw"), key).value(), text);

  ASSERT_TRUE(save_project(file("ours.tw"), text, key));
  ASSERT_EQ(reference("open", file("ours.tw"), file("opened.txt"), nullptr), 0) << reference_stderr();
  EXPECT_EQ(read(file("opened.txt")), text);
}

TEST_F(ReferenceTool, WrongPasswordFailsOnBothSides) {
  const std::string other = "not-the-password";
  write(file("text.txt"), "{}");
  ASSERT_EQ(reference("seal", file("text.txt"), file("theirs.tw"), &other), 0) << reference_stderr();
  // A key from a different password fails at tag verification, before any decompression, with the
  // seal's own message.
  EXPECT_EQ(open_project(file("theirs.tw"), make_project_key(kPassword).value()).error(), "Unauthenticated aad.");

  ASSERT_TRUE(save_project(file("ours.tw"), "{}", make_project_key(kPassword).value()));
  EXPECT_NE(reference("open", file("ours.tw"), file("opened.txt"), &other), 0);
  // The reference must refuse our file with a nonzero exit and report a tag mismatch on stderr.
  EXPECT_NE(reference_stderr().find("tag mismatch"), std::string::npos) << reference_stderr();
}

TEST_F(ReferenceTool, Utf8VerdictsMatchPythonsStrictDecoder) {
  // Random short byte strings drawn mostly from the bytes that matter at
  // sequence boundaries.
  static const std::uint8_t interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                             0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                             0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
  // A fixed seed makes the 4000 cases the same on every run. Each case is 0 to 6 bytes long, and
  // about one byte in four is fully random rather than taken from the table.
  sample::Numbers rng(99);
  std::vector<Bytes> cases;
  for (int i = 0; i < 4000; ++i) {
    Bytes b(rng.next() % 7);
    for (auto& byte : b) {
      byte = rng.next() % 4 == 0 ? static_cast<std::uint8_t>(rng.next())
                                 : interesting[rng.next() % std::size(interesting)];
    }
    // Now and then behind a run of ASCII, to cross the fast path.
    if (i % 5 == 0) b.insert(b.begin(), rng.next() % 20, 'a');
    cases.push_back(std::move(b));
  }
  // Each case becomes one line of lowercase hex, so an empty case is an empty line and the
  // verdicts file lines up with the cases by line number.
  std::ostringstream hex;
  for (const auto& b : cases) {
    for (auto byte : b) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", byte);
      hex << two;
    }
    hex << '\n';
  }
  write(file("cases.txt"), hex.str());
  ASSERT_EQ(reference("utf8", file("cases.txt"), file("verdicts.txt"), nullptr), 0) << reference_stderr();
  std::istringstream verdicts(read(file("verdicts.txt")));
  std::size_t checked = 0;
  for (const auto& b : cases) {
    std::string verdict;
    // Exactly one verdict line is needed per case; running out of lines stops the test.
    ASSERT_TRUE(std::getline(verdicts, verdict));
    std::string expected = "<ok>";
    std::istringstream parts(verdict);
    std::string kind;
    parts >> kind;
    if (kind == "invalid") {
      std::size_t length = 0, index = 0;
      parts >> length >> index;
      // The reference's kind, length and index are rebuilt into our error wording, so both the
      // verdict and the reported position must match.
      expected = "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(index);
    } else if (kind == "incomplete") {
      std::size_t index = 0;
      parts >> index;
      expected = "incomplete utf-8 byte sequence from index " + std::to_string(index);
    }
    Status ours = check_utf8(b);
    // On failure the printed bytes show which case differed.
    EXPECT_EQ(ours ? "<ok>" : ours.error(), expected) << testing::PrintToString(b);
    ++checked;
  }
  EXPECT_EQ(checked, cases.size());
}

}  // namespace
}  // namespace tarnwick::tw
