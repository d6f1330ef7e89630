// The dialog service's backend on GTK: native file choosers and message
// boxes, modal to the main window, answered when the user responds.

#include <sys/stat.h>

#include <cctype>
#include <string>

#include <gtk/gtk.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/services/dialogs.hpp"
#include "shell/services/services.hpp"

namespace tarnwick::shell::services {

namespace {

using gtk::GCharPtr;

// "tw" -> "*.[tT][wW]": GTK 3 patterns are case-sensitive, extensions are not.
std::string extension_pattern(const std::string& extension) {
  // A lone "*" means any file and stays "*", where "*.*" would only match names that contain a
  // dot.
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Each letter becomes a bracket class holding both cases, so "Tw" gives "*.[tT][wW]"; the cast
    // to unsigned char keeps bytes above 127 from reaching isalpha and tolower as negative values.
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      // Digits, dots and every other byte are copied unchanged, so "tar.gz" gives
      // "*.[tT][aA][rR].[gG][zZ]".
      pattern += c;
    }
  }
  return pattern;
}

// stat follows symbolic links, and a failing stat (missing path, no permission) makes both
// is_folder and is_file false, so such a path is neither.
bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Preselects from dialog.default_path: an existing folder is opened as is; otherwise its parent
// folder is opened if it exists, and the base name becomes the proposed save name or, for an open
// dialog, the selection when it names an existing non-folder. Example: a save dialog with
// "/tmp/new.tw" opens /tmp and proposes "new.tw" although no such file exists.
void propose(GtkFileChooser* chooser, const FileDialog& dialog) {
  const std::string& path = dialog.default_path;
  if (path.empty()) return;
  if (is_folder(path)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  GCharPtr name(g_path_get_basename(path.c_str()));
  // When the parent folder is missing the chooser keeps its own starting folder, yet a save name
  // is still filled in below.
  if (is_folder(folder.get())) gtk_file_chooser_set_current_folder(chooser, folder.get());
  if (dialog.save) {
    gtk_file_chooser_set_current_name(chooser, name.get());
  } else if (is_file(path)) {
    gtk_file_chooser_select_filename(chooser, path.c_str());
  }
}

// Heap record carried through the "response" signal: the chooser reference to drop and the
// callback to answer; on_choice deletes it.
struct PendingChoice {
  GtkFileChooserNative* chooser;
  std::function<void(std::optional<std::vector<std::string>>)> done;
};

// Any response other than accept (cancel, closing the dialog) gives an empty optional; accept
// gives the chosen local file names in the order GTK lists them.
void on_choice(GtkNativeDialog* native, gint response, gpointer data) {
  auto* pending = static_cast<PendingChoice*>(data);
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* item = names; item != nullptr; item = item->next) {
      chosen->emplace_back(static_cast<char*>(item->data));
    }
    g_slist_free_full(names, g_free);
  }
  // The callback is moved out first, so the chooser and this record are already released when done
  // runs, and done may open another dialog.
  auto done = std::move(pending->done);
  // Drops the reference gtk_file_chooser_native_new returned in choose; a native dialog is a plain
  // GObject with no parent widget holding it.
  g_object_unref(pending->chooser);
  delete pending;
  done(std::move(chosen));
}

class GtkDialogBackend final : public DialogBackend {
 public:
  void choose(ServiceHost& host, const FileDialog& dialog,
              std::function<void(std::optional<std::vector<std::string>>)> done) override {
    auto* parent = GTK_WINDOW(host.native_window());
    // Save takes precedence over directory: a dialog with both flags set becomes a save chooser.
    const GtkFileChooserAction action = dialog.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = !dialog.title.empty() ? dialog.title.c_str()
                        : dialog.save         ? "Save File"
                        : dialog.directory    ? "Open Folder"
                                              : "Open File";
    // Null button labels let GTK use its default accept and cancel labels.
    GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    auto* chooser = GTK_FILE_CHOOSER(native);
    // Only local files are offered, which is what reading file names rather than URIs in on_choice
    // relies on.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // Several files can never be picked in a save dialog, whatever dialog.multiple says.
    gtk_file_chooser_set_select_multiple(chooser, dialog.multiple && !dialog.save);
    if (dialog.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    for (const FileFilter& filter : dialog.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
      }
      gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    propose(chooser, dialog);
    // The record outlives this call and is freed only in on_choice, so a chooser that never
    // answers keeps it alive.
    auto* pending = new PendingChoice{native, std::move(done)};
    g_signal_connect(native, "response", G_CALLBACK(on_choice), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  }

  void show(ServiceHost& host, const MessageDialog& dialog, std::function<void(bool)> done) override {
    auto* parent = GTK_WINDOW(host.native_window());
    // Error and warning levels choose the icon first; any other level gets the question icon with
    // yes/no buttons and the info icon otherwise.
    const GtkMessageType type = dialog.level == "error"                            ? GTK_MESSAGE_ERROR
                                : dialog.level == "warning"                        ? GTK_MESSAGE_WARNING
                                : dialog.buttons == MessageDialog::Buttons::yes_no ? GTK_MESSAGE_QUESTION
                                                                                   : GTK_MESSAGE_INFO;
    // The message goes through "%s" so any percent signs in it are shown rather than read as
    // format directives.
    GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            type, GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
    // An empty title falls back to the configured product name.
    const std::string& title = dialog.title.empty() ? host.config().product_name : dialog.title;
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // Returns the caller's label when given, else the mnemonic default; given.c_str() points into
    // dialog, which lives until add_button has taken the text.
    auto label = [](const std::string& given, const char* usual) { return given.empty() ? usual : given.c_str(); };
    switch (dialog.buttons) {
      case MessageDialog::Buttons::yes_no:
        // The negative button is added first so the affirmative one comes last, and the default
        // response makes Enter answer yes.
        gtk_dialog_add_button(GTK_DIALOG(box), label(dialog.cancel_label, "_No"), GTK_RESPONSE_NO);
        gtk_dialog_add_button(GTK_DIALOG(box), label(dialog.ok_label, "_Yes"), GTK_RESPONSE_YES);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
        break;
      case MessageDialog::Buttons::ok_cancel:
        gtk_dialog_add_button(GTK_DIALOG(box), label(dialog.cancel_label, "_Cancel"), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(box), label(dialog.ok_label, "_OK"), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        break;
      // A single button gets no default response; closing the box still answers false.
      case MessageDialog::Buttons::ok:
        gtk_dialog_add_button(GTK_DIALOG(box), label(dialog.ok_label, "_OK"), GTK_RESPONSE_OK);
        break;
    }
    // The callback lives on the heap and is deleted by the destroy notifier when the handler goes
    // away with the widget, not inside the handler.
    auto* pending = new std::function<void(bool)>(std::move(done));
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
          auto* callback = static_cast<std::function<void(bool)>*>(data);
          // exchange leaves an empty function behind, so any later response calls nothing; the box
          // is destroyed before the answer is delivered.
          auto answer = std::exchange(*callback, nullptr);
          gtk_widget_destroy(GTK_WIDGET(self));
          // Only yes and ok count as true; no, cancel, Escape and closing the window all give
          // false.
          if (answer) answer(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK);
        }),
        pending, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
        GConnectFlags(0));
    gtk_widget_show(box);
  }
};

}  // namespace

std::unique_ptr<Service> make_dialog_service(std::shared_ptr<FsScope> scope) {
  return std::make_unique<DialogService>(std::move(scope), std::make_unique<GtkDialogBackend>());
}

}  // namespace tarnwick::shell::services
