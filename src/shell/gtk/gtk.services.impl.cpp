// The file system's route on the GTK backend: one-time file addresses
// "<origin>/__file/<token>" served from the file itself, streamed by WebKit.

#include <cstring>
#include <string>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/scheme_routes.hpp"
#include "shell/services/file_system.hpp"
#include "shell/services/services.hpp"

namespace tarnwick::shell::services {

namespace {

using gtk::GErrorPtr;
using gtk::GObjectPtr;

// Matched against incoming scheme requests and appended to the origin to form the addresses handed
// out.
constexpr std::string_view kFileRoute = "/__file/";

void finish_error(WebKitURISchemeRequest* request, GQuark domain, int code, const std::string& text) {
  GErrorPtr error(g_error_new_literal(domain, code, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// The token is the rest of the path after the prefix ("/__file/abc" gives "abc"); path must be at
// least as long as kFileRoute, or substr throws std::out_of_range.
bool serve_token(FileTokens& tokens, WebKitURISchemeRequest* request, std::string_view path) {
  auto file = tokens.take(path.substr(kFileRoute.size()));
  if (!file) {
    finish_error(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file address");
    return true;
  }
  GObjectPtr<GFile> source(g_file_new_for_path(file->c_str()));
  GError* raw = nullptr;
  GObjectPtr<GFileInputStream> stream(g_file_read(source.get(), nullptr, &raw));
  GErrorPtr error(raw);
  if (!stream) {
    // An open failure (missing file, no permission) passes GIO's own error on to WebKit.
    webkit_uri_scheme_request_finish_error(request, error.get());
    return true;
  }
  // If the size query fails, -1 tells WebKit the length is unknown and the stream is still served.
  gint64 size = -1;
  GObjectPtr<GFileInfo> info(
      g_file_input_stream_query_info(stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
  if (info) size = g_file_info_get_size(info.get());
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(G_INPUT_STREAM(stream.get()), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  // The content type is always application/octet-stream, whatever the file holds.
  webkit_uri_scheme_response_set_content_type(response.get(), "application/octet-stream");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
  return true;
}

// "tarnwick://localhost/index.html" -> "tarnwick://localhost"
std::string origin_of(const char* uri) {
  if (uri == nullptr) return {};
  std::string_view text(uri);
  auto authority = text.find("://");
  if (authority == std::string_view::npos) return {};
  auto end = text.find('/', authority + 3);
  return std::string(text.substr(0, end));
}

std::string install_file_route(ServiceHost& host, std::shared_ptr<FileTokens> tokens) {
  auto* view = static_cast<WebKitWebView*>(host.native_view());
  if (view == nullptr) return {};
  // The page's own origin; before the page has one, a path that the page
  // resolves against its own address.
  std::string origin = origin_of(webkit_web_view_get_uri(view));
  // The handler captures the shared pointer, so the tokens live as long as the route does.
  gtk::add_scheme_route(std::string(kFileRoute), [tokens](WebKitURISchemeRequest* request, std::string_view path) {
    return serve_token(*tokens, request, path);
  });
  return origin + std::string(kFileRoute);
}

}  // namespace

std::unique_ptr<Service> make_fs_service(std::shared_ptr<FsScope> scope) {
  return std::make_unique<FileSystemService>(std::move(scope), &install_file_route);
}

}  // namespace tarnwick::shell::services
