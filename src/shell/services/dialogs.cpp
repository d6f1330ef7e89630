/*
 * Turns the dialog operations into chooser or message-box requests and answers them. handle()
 * sorts the operation into a chooser (open, save) or a box (ask, confirm, message) and parses its
 * arguments with read_file_dialog() or read_message_dialog(). It then takes the next answer from
 * the queued-answer file when queued_ is set; otherwise it hands the request to the backend with a
 * callback that owns the reply. Chosen paths are granted to the shared FsScope in answer_choice()
 * before they are resolved to the page. init() must run before a backend call, because that call
 * dereferences host_.
 */
#include "shell/services/dialogs.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lib/json_read.hpp"
#include "lib/utf8.hpp"
#include "shell/services/args.hpp"
#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An absent or null "filters" gives an empty list. Each entry must be an object with a string name
// and a list of string extensions, and every fault is reported under the "filters" key.
Result<std::vector<FileFilter>> read_filters(const Args& args) {
  std::vector<FileFilter> filters;
  const json* list = args.find("filters");
  if (list == nullptr) return filters;
  if (!list->is_array()) return args.wrap("filters", json_read::invalid_type(*list, "a sequence").text);
  for (const json& entry : *list) {
    if (!entry.is_object()) return args.wrap("filters", json_read::invalid_type(entry, "a map").text);
    // The nested reader only checks types; any failure from it, a wrong type included, is reported
    // below as a missing field.
    Args fields(entry, "filters");
    auto name = fields.string("name");
    if (!name) return args.wrap("filters", "missing field `name`");
    auto extensions = fields.strings("extensions");
    if (!extensions) return args.wrap("filters", "missing field `extensions`");
    FileFilter filter{*name, {}};
    for (std::string extension : *extensions) {
      while (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
      if (!extension.empty()) filter.extensions.push_back(std::move(extension));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

Result<FileDialog> read_file_dialog(std::string_view operation, const json& args) {
  Args read(args, operation);
  FileDialog dialog;
  // Any operation other than "save" reads as an open dialog.
  dialog.save = operation == "save";
  auto title = read.string_or("title", "");
  if (!title) return title.failure();
  auto default_path = read.path_or("default_path", "");
  if (!default_path) return default_path.failure();
  auto filters = read_filters(read);
  if (!filters) return filters.failure();
  dialog.title = *title;
  dialog.default_path = *default_path;
  dialog.filters = std::move(*filters);
  // multiple, directory and recursive are read only for an open dialog; a save dialog keeps them
  // false whatever was sent.
  if (!dialog.save) {
    auto multiple = read.boolean_or("multiple", false);
    if (!multiple) return multiple.failure();
    auto directory = read.boolean_or("directory", false);
    if (!directory) return directory.failure();
    auto recursive = read.boolean_or("recursive", false);
    if (!recursive) return recursive.failure();
    dialog.multiple = *multiple;
    dialog.directory = *directory;
    dialog.recursive = *recursive;
  }
  return dialog;
}

Result<MessageDialog> read_message_dialog(std::string_view operation, const json& args) {
  Args read(args, operation);
  MessageDialog dialog;
  // "message", and any other name, falls to the plain OK box.
  dialog.buttons = operation == "ask"       ? MessageDialog::Buttons::yes_no
                   : operation == "confirm" ? MessageDialog::Buttons::ok_cancel
                                            : MessageDialog::Buttons::ok;
  auto message = read.string("message");
  if (!message) return message.failure();
  auto title = read.string_or("title", "");
  if (!title) return title.failure();
  auto level = read.string_or("kind", "info");
  if (!level) return level.failure();
  // The comparison is case-sensitive, so "Warning" is refused with the unknown-variant text.
  if (*level != "info" && *level != "warning" && *level != "error") {
    return read.wrap("kind", "unknown variant `" + *level + "`, expected one of `info`, `warning`, `error`");
  }
  auto ok_label = read.string_or("ok_label", "");
  if (!ok_label) return ok_label.failure();
  auto cancel_label = read.string_or("cancel_label", "");
  if (!cancel_label) return cancel_label.failure();
  dialog.message = *message;
  dialog.title = *title;
  dialog.level = *level;
  dialog.ok_label = *ok_label;
  dialog.cancel_label = *cancel_label;
  return dialog;
}

json describe_dialog(std::string_view operation, const json& args) {
  // A non-object argument is replaced by an empty object so that the operation name can still be
  // added; an "operation" key in the arguments is overwritten.
  json entry = args.is_object() ? args : json::object();
  entry["operation"] = std::string(operation);
  return entry;
}

// Reads the whole file, takes its first element and writes the rest back, so the file itself holds
// the queue's state and each call consumes one answer: [a, b] returns a and leaves [b].
Result<json> QueuedAnswers::next() {
  std::ifstream in(file_);
  if (!in) return fail("no dialog answers: " + file_.string() + " cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  // Parsing with exceptions off gives a discarded value on bad JSON, which is not an array and so
  // is reported as holding no list.
  json list = json::parse(text.str(), nullptr, false);
  if (!list.is_array()) return fail("no dialog answers: " + file_.string() + " holds no JSON list");
  if (list.empty()) return fail("no dialog answer left in " + file_.string());
  json answer = list.front();
  list.erase(list.begin());
  // The file is truncated and rewritten with the remaining list, so the answer is gone from the
  // file before it is returned.
  std::ofstream out(file_, std::ios::trunc);
  out << list.dump();
  if (!out) return fail("no dialog answers: " + file_.string() + " cannot be written");
  return answer;
}

Result<std::optional<std::vector<std::string>>> queued_choice(const FileDialog& dialog, const json& answer) {
  using Choice = std::optional<std::vector<std::string>>;
  // A null answer means the user cancelled.
  if (answer.is_null()) return Choice();
  std::vector<std::string> paths;
  // A single string answers any chooser; a list is accepted only for an open dialog with multiple
  // set.
  if (answer.is_string()) {
    paths.push_back(answer.get<std::string>());
  } else if (answer.is_array() && dialog.multiple && !dialog.save) {
    for (const json& element : answer) {
      if (!element.is_string()) return fail("queued dialog answer " + answer.dump() + " is not a list of paths");
      paths.push_back(element.get<std::string>());
    }
  } else {
    return fail("queued dialog answer " + answer.dump() + " does not fit a file dialog");
  }
  for (const std::string& path : paths) {
    // Only a leading slash counts as absolute, so an empty or relative path such as "relative.tw"
    // fails the whole answer.
    if (path.empty() || path.front() != '/')
      return fail("queued dialog answer " + json(path).dump() + " is not an absolute path");
  }
  return Choice(std::move(paths));
}

DialogService::DialogService(std::shared_ptr<FsScope> scope, std::unique_ptr<DialogBackend> backend)
    : scope_(std::move(scope)), backend_(std::move(backend)) {}

// host_ is kept for the backend calls. Queued answers are taken from the environment only when the
// host reports automation, and an empty variable leaves the backend in use.
void DialogService::init(ServiceHost& host) {
  host_ = &host;
  if (!host.automation()) return;
  if (const char* answers = std::getenv("TARNWICK_TEST_DIALOGS"); answers != nullptr && *answers != '\0') {
    const char* log = std::getenv("TARNWICK_TEST_DIALOG_LOG");
    // Without the log variable the log path is empty, which makes log_request() do nothing.
    use_queued_answers(answers, log != nullptr ? fs::path(log) : fs::path());
  }
}

void DialogService::use_queued_answers(fs::path file, fs::path log) {
  // Replaces any earlier queue and log.
  queued_.emplace(std::move(file));
  log_ = std::move(log);
}

std::string DialogService::init_script() const { return scripts::service_script("dialog", "dialog", scripts::kDialog); }

void DialogService::log_request(std::string_view operation, const json& args) {
  if (log_.empty()) return;
  std::ofstream out(log_, std::ios::app);
  out << describe_dialog(operation, args).dump() << '\n';
}

void DialogService::answer_choice(const FileDialog& dialog, std::optional<std::vector<std::string>> chosen,
                                  Reply reply) {
  // A cancel and an empty choice both resolve to null, and nothing is granted.
  if (!chosen || chosen->empty()) {
    reply.resolve(nullptr);
    return;
  }
  json paths = json::array();
  for (const std::string& path : *chosen) {
    // A directory choice grants the folder, with everything below it when recursive was asked;
    // otherwise each path is granted as a single file.
    if (dialog.directory) {
      scope_->allow_directory(path, dialog.recursive);
    } else {
      scope_->allow_file(path);
    }
    paths.push_back(utf8::valid_utf8(path));
  }
  // A multiple dialog answers with a list even for one path; any other dialog sends only the first
  // path.
  reply.resolve(dialog.multiple ? paths : paths.front());
}

bool DialogService::handle(std::string_view operation, Call& call) {
  const bool chooser = operation == "open" || operation == "save";
  const bool box = operation == "ask" || operation == "confirm" || operation == "message";
  if (!chooser && !box) return false;
  // Requests are logged only in queued mode, and before parsing, so a request with bad arguments
  // is logged too.
  if (queued_) log_request(operation, call.args);

  if (chooser) {
    auto dialog = read_file_dialog(operation, call.args);
    if (!dialog) {
      call.reply.reject(dialog.error());
      return true;
    }
    if (queued_) {
      auto answer = queued_->next();
      // A failure to read the queue is carried into the choice's Result type, so both kinds of
      // failure reject the call the same way.
      auto choice =
          answer ? queued_choice(*dialog, *answer) : Result<std::optional<std::vector<std::string>>>(answer.failure());
      if (!choice) {
        call.reply.reject(choice.error());
      } else {
        answer_choice(*dialog, std::move(*choice), std::move(call.reply));
      }
      return true;
    }
    // The lambda copies the dialog and takes over the reply because the backend calls done later,
    // possibly after handle() has returned; the captured this must still be alive then.
    backend_->choose(*host_, *dialog,
                     [this, request = *dialog,
                      reply = std::move(call.reply)](std::optional<std::vector<std::string>> chosen) mutable {
                       answer_choice(request, std::move(chosen), std::move(reply));
                     });
    return true;
  }

  auto dialog = read_message_dialog(operation, call.args);
  if (!dialog) {
    call.reply.reject(dialog.error());
    return true;
  }
  // A plain message resolves to null whatever the user pressed, while ask and confirm resolve to
  // the boolean.
  const bool plain_message = dialog->buttons == MessageDialog::Buttons::ok;
  if (queued_) {
    auto answer = queued_->next();
    if (!answer) {
      call.reply.reject(answer.error());
    } else if (!answer->is_boolean() && !(plain_message && answer->is_null())) {
      call.reply.reject("queued dialog answer " + answer->dump() + " does not fit a message box");
    } else {
      call.reply.resolve(plain_message ? json() : json(answer->get<bool>()));
    }
    return true;
  }
  backend_->show(*host_, *dialog, [plain_message, reply = std::move(call.reply)](bool accepted) mutable {
    plain_message ? reply.resolve(nullptr) : reply.resolve(accepted);
  });
  return true;
}

}  // namespace tarnwick::shell::services
