// The opener's system launcher on GTK: the desktop's default handler of a
// URL (GIO), and the folder of an item for "reveal".

#include <gio/gio.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/services/acl.hpp"
#include "shell/services/opener.hpp"
#include "shell/services/services.hpp"

namespace tarnwick::shell::services {

namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;

// Opens uri with the desktop's default handler for its scheme, with no launch context; the failure
// text uses GIO's message, or "no handler" when GIO set no error.
Status launch(const char* uri) {
  GError* raw = nullptr;
  gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &raw);
  GErrorPtr error(raw);
  if (!launched) return fail(std::string("cannot open ") + uri + ": " + (error ? error->message : "no handler"));
  return ok_status();
}

class GioLauncher final : public Launcher {
 public:
  Status open_url(const std::string& url) override { return launch(url.c_str()); }

  Status reveal(const std::string& path) override {
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    if (!uri) return fail("cannot reveal " + path);
    return launch(uri.get());
  }
};

}  // namespace

std::unique_ptr<Service> make_opener_service() {
  const Result<AclTable>& table = embedded_acl();
  // URL patterns come from the embedded ACL's grants for "opener"; when that table failed to load
  // the rule gets an empty list.
  std::vector<std::string> patterns = table ? table->grants("opener").urls : std::vector<std::string>{};
  return std::make_unique<OpenerService>(UrlRule(std::move(patterns)), std::make_unique<GioLauncher>());
}

}  // namespace tarnwick::shell::services
