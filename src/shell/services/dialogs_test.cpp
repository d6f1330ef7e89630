/*
 * Tests DialogService against a scripted backend that answers at once with values the test sets
 * and records each dialog it was handed. This lets the tests check both the parsed settings and
 * the grants the service makes in a shared FsScope. Each fixture test gets a fresh temporary
 * folder with one real file, plan.tw. Later tests drive the queued-answer file and its log, and
 * the environment switch that enables queued mode only under automation.
 */
#include "shell/services/dialogs.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/services/test_support.hpp"

namespace tarnwick::shell::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::call;
using testing::FakeHost;
using testing::TempDir;

// Answers every dialog with what the test set, and keeps what was asked.
class ScriptedBackend final : public DialogBackend {
 public:
  // done runs inside choose(), so the service's callback, and with it the reply, completes before
  // handle() returns.
  void choose(ServiceHost&, const FileDialog& dialog,
              std::function<void(std::optional<std::vector<std::string>>)> done) override {
    asked.push_back(dialog);
    done(choice);
  }
  // Records the box and answers with accept, which the service turns into true, false or null
  // depending on the buttons.
  void show(ServiceHost&, const MessageDialog& dialog, std::function<void(bool)> done) override {
    shown.push_back(dialog);
    done(accept);
  }
  std::optional<std::vector<std::string>> choice;
  bool accept = false;
  std::vector<FileDialog> asked;
  std::vector<MessageDialog> shown;
};

std::string read_text(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<ScriptedBackend>();
    // The raw pointer stays valid because the service owns the backend for as long as the fixture
    // lives.
    backend = owned.get();
    service = std::make_unique<DialogService>(scope, std::move(owned));
    service->init(host);
    // Creates the real file that the grant tests choose and check.
    std::ofstream(root / "plan.tw") << "x";
  }

  TempDir root;
  FakeHost host;
  // The scope is shared with the service so that the tests can inspect the grants it makes.
  std::shared_ptr<FsScope> scope = std::make_shared<FsScope>();
  ScriptedBackend* backend = nullptr;
  std::unique_ptr<DialogService> service;
};

TEST_F(DialogsTest, ReadsTheChooserSettings) {
  // nullopt makes the backend report a cancel.
  backend->choice = std::nullopt;
  auto answered = call(*service, "open",
                       {{"title", "Select picture"},
                        {"default_path", "/home/a/Documents"},
                        {"filters", {{{"name", "Images"}, {"extensions", {"png", ".JPG"}}}}},
                        {"multiple", true}});
  EXPECT_EQ(answered.answer, (json{{"ok", nullptr}}));  // cancelled
  ASSERT_EQ(backend->asked.size(), 1u);
  const FileDialog& asked = backend->asked[0];
  EXPECT_EQ(asked.title, "Select picture");
  EXPECT_EQ(asked.default_path, "/home/a/Documents");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].name, "Images");
  // The leading dot of ".JPG" is stripped and its case kept.
  EXPECT_EQ(asked.filters[0].extensions, (std::vector<std::string>{"png", "JPG"}));
  EXPECT_TRUE(asked.multiple);
  EXPECT_FALSE(asked.save);
  // A cancel grants nothing.
  EXPECT_TRUE(scope->grants().empty());
}

TEST_F(DialogsTest, GrantsWhatTheUserChose) {
  const std::string plan = (root / "plan.tw").string();
  backend->choice = std::vector<std::string>{plan};
  EXPECT_EQ(call(*service, "open", {{"filters", {{{"name", "TW files"}, {"extensions", {"tw"}}}}}}).answer,
            (json{{"ok", plan}}));
  EXPECT_TRUE(scope->check(plan).ok());
  // Only the chosen file is granted, not another file in the same folder.
  EXPECT_FALSE(scope->check((root / "other.tw").string()).ok());

  const std::string target = (root / "Untitled Project.tw").string();
  backend->choice = std::vector<std::string>{target};
  EXPECT_EQ(call(*service, "save", {{"default_path", target}}).answer, (json{{"ok", target}}));
  EXPECT_TRUE(backend->asked.back().save);
  // A save target is granted even though the file does not exist yet.
  EXPECT_TRUE(scope->check(target).ok());

  backend->choice = std::vector<std::string>{root.path().string()};
  EXPECT_EQ(call(*service, "open", {{"directory", true}, {"recursive", true}}).answer,
            (json{{"ok", root.path().string()}}));
  // A recursive directory grant covers paths several levels below the folder.
  EXPECT_TRUE(scope->check((root / "deep/inside/x.png").string()).ok());

  backend->choice = std::vector<std::string>{plan, target};
  // With multiple set the reply is a list of every chosen path.
  EXPECT_EQ(call(*service, "open", {{"multiple", true}}).answer, (json{{"ok", {plan, target}}}));
}

TEST_F(DialogsTest, RefusesADefaultPathWithANulByte) {
  backend->choice = std::vector<std::string>{(root / "plan.tw").string()};
  const std::string cut = (root / "plan.tw").string() + std::string("\0x", 2);
  for (const char* operation : {"open", "save"}) {
    EXPECT_EQ(
        call(*service, operation, {{"default_path", cut}}).answer,
        (json{{"err", "invalid args `default_path` for command `" + std::string(operation) +
                          "`: invalid value: string " + json(cut).dump() + ", expected a path without NUL bytes"}}));
  }
  // Both dialogs are refused while parsing, before the backend is asked.
  EXPECT_TRUE(backend->asked.empty());
}

TEST_F(DialogsTest, MessageBoxesAnswerWithTheButton) {
  backend->accept = true;
  EXPECT_EQ(call(*service, "ask", {{"message", "Sure?"}, {"title", "Tarnwick"}, {"kind", "warning"}}).answer,
            (json{{"ok", true}}));
  EXPECT_EQ(backend->shown.back().buttons, MessageDialog::Buttons::yes_no);
  EXPECT_EQ(backend->shown.back().level, "warning");
  backend->accept = false;
  EXPECT_EQ(call(*service, "confirm", {{"message", "Sure?"}}).answer, (json{{"ok", false}}));
  EXPECT_EQ(backend->shown.back().buttons, MessageDialog::Buttons::ok_cancel);
  // The plain message resolves to null even though accept is false.
  EXPECT_EQ(call(*service, "message", {{"message", "Done"}}).answer, (json{{"ok", nullptr}}));
  EXPECT_EQ(call(*service, "message", {{"message", "x"}, {"kind", "fatal"}}).answer,
            (json{{"err",
                   "invalid args `kind` for command `message`: unknown variant `fatal`, expected one of "
                   "`info`, `warning`, `error`"}}));
  EXPECT_EQ(call(*service, "ask", json::object()).answer,
            (json{{"err", "invalid args `message` for command `ask`: command ask missing required key message"}}));
}

TEST_F(DialogsTest, RefusesIllFormedSettings) {
  // Each entry breaks one rule: a title that is not a string, filters that are not a list, a
  // filter without extensions, a filter without a name, and multiple that is not a boolean.
  const json bad[] = {
      {{"title", 5}},
      {{"filters", "png"}},
      {{"filters", {{{"name", "x"}}}}},
      {{"filters", {{{"extensions", {"png"}}}}}},
      {{"multiple", "yes"}},
  };
  for (const json& args : bad) {
    EXPECT_TRUE(call(*service, "open", args).answer.contains("err")) << args.dump();
  }
  EXPECT_TRUE(backend->asked.empty());
  // An operation the service does not know is left untaken.
  EXPECT_FALSE(call(*service, "pick_color", json::object()).taken);
}

TEST_F(DialogsTest, TakesQueuedAnswersInOrderAndLogsTheRequests) {
  const std::string plan = (root / "plan.tw").string();
  const fs::path answers = root / "answers.json";
  const fs::path log = root / "dialogs.jsonl";
  // Six answers consumed in order: a path for open, null (cancel) for save, true for confirm, a
  // one-path list for a multiple open, a relative path that is refused, and a number that no box
  // accepts.
  std::ofstream(answers) << json::array({plan, nullptr, true, json::array({plan}), "relative.tw", 3}).dump();
  service->use_queued_answers(answers, log);

  EXPECT_EQ(call(*service, "open", {{"title", "Open"}}).answer, (json{{"ok", plan}}));
  EXPECT_TRUE(scope->check(plan).ok());
  EXPECT_EQ(call(*service, "save", json::object()).answer, (json{{"ok", nullptr}}));
  EXPECT_EQ(call(*service, "confirm", {{"message", "m"}}).answer, (json{{"ok", true}}));
  EXPECT_EQ(call(*service, "open", {{"multiple", true}}).answer, (json{{"ok", {plan}}}));
  EXPECT_EQ(call(*service, "open", json::object()).answer,
            (json{{"err", "queued dialog answer \"relative.tw\" is not an absolute path"}}));
  EXPECT_EQ(call(*service, "ask", {{"message", "m"}}).answer,
            (json{{"err", "queued dialog answer 3 does not fit a message box"}}));
  EXPECT_EQ(call(*service, "open", json::object()).answer,
            (json{{"err", "no dialog answer left in " + answers.string()}}));
  // Queued mode never reaches the backend.
  EXPECT_TRUE(backend->asked.empty());
  EXPECT_TRUE(backend->shown.empty());
  // Every consumed answer is gone from the file, the refused ones included.
  EXPECT_EQ(read_text(answers), "[]");
  std::istringstream lines(read_text(log));
  std::string first;
  std::getline(lines, first);
  // The first log line is the first request's arguments with its operation name added.
  EXPECT_EQ(json::parse(first), (json{{"operation", "open"}, {"title", "Open"}}));
}

TEST(DialogService, QueuedAnswersNeedAutomation) {
  TempDir root;
  const fs::path answers = root / "answers.json";
  std::ofstream(answers) << "[null]";
  ::setenv("TARNWICK_TEST_DIALOGS", answers.c_str(), 1);
  for (bool automation : {false, true}) {
    auto owned = std::make_unique<ScriptedBackend>();
    ScriptedBackend* backend = owned.get();
    backend->choice = std::vector<std::string>{"/from/the/backend"};
    DialogService service(std::make_shared<FsScope>(), std::move(owned));
    FakeHost host({}, automation);
    service.init(host);
    auto answer = call(service, "open", json::object()).answer;
    // With automation the queued null answers as a cancel; without it the variable is ignored and
    // the backend answers.
    const json expected = automation ? json{{"ok", nullptr}} : json{{"ok", "/from/the/backend"}};
    EXPECT_EQ(answer, expected) << automation;
    // The queued answer replaces the backend call entirely, so under automation the backend is
    // never asked.
    EXPECT_EQ(backend->asked.size(), automation ? 0u : 1u);
  }
  ::unsetenv("TARNWICK_TEST_DIALOGS");
}

}  // namespace
}  // namespace tarnwick::shell::services
