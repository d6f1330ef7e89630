// The clipboard service on GTK: writing text to the system clipboard.
// Reading is not offered.

#include <gtk/gtk.h>

#include "shell/services/args.hpp"
#include "shell/services/scripts.hpp"
#include "shell/services/services.hpp"

namespace tarnwick::shell::services {

namespace {

class ClipboardService final : public Service {
 public:
  std::string_view name() const override { return "clipboard"; }
  std::string init_script() const override {
    return scripts::service_script("clipboard", "clipboard", scripts::kClipboard);
  }

  bool handle(std::string_view operation, Call& call) override {
    if (operation != "write_text") return false;
    Args args(call.args, operation);
    auto text = args.string("text");
    if (!text) {
      call.reply.reject(text.error());
      return true;
    }
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(clipboard, text->c_str(), static_cast<gint>(text->size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    written_ = true;
    call.reply.resolve(nullptr);
    return true;
  }

  // Hands the text to a clipboard manager, if one runs, so that it stays
  // after the program ends.
  void on_exit() override {
    if (written_) gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
  }

 private:
  bool written_ = false;
};

}  // namespace

std::unique_ptr<Service> make_clipboard_service() { return std::make_unique<ClipboardService>(); }

}  // namespace tarnwick::shell::services
