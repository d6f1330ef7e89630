// The GTK 3 + WebKitGTK backend of the shell: the main window, its web view,
// the custom scheme that serves the embedded page, the command bridge and the
// events to the page. Runs on the main thread except where a comment says.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <brotli/decode.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app.hpp"
#include "shell/call_router.hpp"
#include "shell/event_queue.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/scheme_routes.hpp"
#include "shell/long_texts.hpp"

namespace tarnwick::shell {

namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

constexpr const char* kScheme = "tarnwick";
constexpr const char* kOrigin = "tarnwick://localhost";
constexpr const char* kHandlerName = "tarnwick";
// The page asks on this one for the next batch of events (bridge.js).
constexpr const char* kEventsHandlerName = "tarnwickEvents";
// The page sends long texts ahead of their calls on this one, a slice a
// message (bridge.js).
constexpr const char* kTextHandlerName = "tarnwickText";

const char kBridgeScript[] =
#include "bridge_js.inc"
    ;

// Test build only: the page's console errors and uncaught failures are kept
// where WebDriver can read them (window.__tarnwickConsoleErrors).
const char kConsoleRecorder[] = R"js(
(() => {
  const errors = [];
  Object.defineProperty(window, "__tarnwickConsoleErrors", { value: errors });
  const original = console.error.bind(console);
  console.error = (...args) => {
    errors.push(args.map((a) => (a instanceof Error ? a.stack ?? a.message : String(a))).join(" "));
    original(...args);
  };
  window.addEventListener("error", (event) => errors.push(String(event.message)));
  window.addEventListener("unhandledrejection", (event) => errors.push("unhandled: " + String(event.reason)));
})();
)js";

std::string page_url(const std::string& page) { return std::string(kOrigin) + "/" + page; }

// The string property `key` of a script value, or "" when it is none.
std::string string_property(JSCValue* object, const char* key) {
  if (!jsc_value_is_object(object)) return {};
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, key));
  if (!jsc_value_is_string(value.get())) return {};
  GCharPtr text(jsc_value_to_string(value.get()));
  return text ? std::string(text.get()) : std::string();
}

// The message of the exception the engine raised last, cleared; "" when none.
std::string take_exception(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  if (exception == nullptr) return {};
  const char* message = jsc_exception_get_message(exception);
  std::string text = message != nullptr ? message : "";
  jsc_context_clear_exception(context);
  return text;
}

bool is_own_page(const char* uri) {
  return uri != nullptr && std::strncmp(uri, kOrigin, std::strlen(kOrigin)) == 0 &&
         (uri[std::strlen(kOrigin)] == '/' || uri[std::strlen(kOrigin)] == '\0');
}

// Answers of one page call, carried back to the main thread. A call whose
// last Reply goes away unanswered (a task dropped on the way) is answered
// then, so that the page's promise never stays pending for it.
class ScriptReply final : public Reply::Channel {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string name)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(static_cast<JSCContext*>(g_object_ref(context))),
        name_(std::move(name)) {}

  ~ScriptReply() override {
    if (!answered_.load()) {
      answer(json{{"err", "Command " + name_ + " ended without an answer"}}.dump(-1, ' ', false,
                                                                                 json::error_handler_t::replace));
    }
    // Both references belong to the main thread's objects: drop them there.
    auto* reply = reply_;
    auto* context = context_;
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          auto* pair = static_cast<std::pair<WebKitScriptMessageReply*, JSCContext*>*>(data);
          webkit_script_message_reply_unref(pair->first);
          g_object_unref(pair->second);
          delete pair;
          return G_SOURCE_REMOVE;
        },
        new std::pair<WebKitScriptMessageReply*, JSCContext*>(reply, context), nullptr);
  }

  // Any thread. The answer is one JSON text turned into a value by the
  // script engine's own JSON reader: no script is ever built from data.
  void answer(std::string text) override {
    if (answered_.exchange(true)) return;  // a second answer is dropped
    auto* answer = new Answer{webkit_script_message_reply_ref(reply_), static_cast<JSCContext*>(g_object_ref(context_)),
                              std::move(text)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          auto* answer = static_cast<Answer*>(data);
          GObjectPtr<JSCValue> value(jsc_value_new_from_json(answer->context, answer->text.c_str()));
          webkit_script_message_reply_return_value(answer->reply, value.get());
          webkit_script_message_reply_unref(answer->reply);
          g_object_unref(answer->context);
          delete answer;
          return G_SOURCE_REMOVE;
        },
        answer, nullptr);
  }

 private:
  struct Answer {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string text;
  };

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string name_;
  std::atomic<bool> answered_{false};
};

// The page's listening, as far as the shell needs to know it: how many
// listeners each event has ("event|listen", "event|unlisten").
class EventService final : public Service {
 public:
  std::string_view name() const override { return "event"; }
  bool handle(std::string_view operation, Call& call) override {
    if (operation != "listen" && operation != "unlisten") return false;
    const json& event = call.args.is_object() ? call.args.value("event", json()) : json();
    if (!event.is_string()) {
      call.reply.reject("event name missing");
      return true;
    }
    int& count = listeners_[event.get<std::string>()];
    count = std::max(0, count + (operation == "listen" ? 1 : -1));
    call.reply.resolve(nullptr);
    return true;
  }
  bool listened(std::string_view event) const {
    auto found = listeners_.find(event);
    return found != listeners_.end() && found->second > 0;
  }

 private:
  std::map<std::string, int, std::less<>> listeners_;
};

class GtkApp final : public EventSink, public ServiceHost, public std::enable_shared_from_this<GtkApp> {
 public:
  GtkApp(const AppConfig& config, const RunOptions& options, std::vector<Builder::Entry>& entries,
         CommandHandler& commands)
      : config_(config), options_(options), entries_(entries), commands_(commands) {
    routes_.permissions = config_.permissions;
    routes_.service = [this](std::string_view name) { return find_service(name); };
    routes_.commands = commands_;
  }

  // ServiceHost
  std::string data_dir() const override {
    GCharPtr dir(g_build_filename(g_get_user_data_dir(), config_.identifier.c_str(), nullptr));
    return dir.get();
  }
  const AppConfig& config() const override { return config_; }
  void* native_window() const override { return window_; }
  void* native_view() const override { return view_; }
  bool automation() const override { return options_.automation; }

  Status build();
  void run() { gtk_main(); }
  void exit_services();

  // Any thread.
  void emit(std::string_view event, json payload) override;

 private:
  Status build_context();
  Status build_window();
  std::string init_scripts() const;

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_events_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_text_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);

  void serve(WebKitURISchemeRequest* request);
  void handle_call(JSCValue* message, WebKitScriptMessageReply* reply);
  void take_text_slice(JSCValue* message, WebKitScriptMessageReply* reply);
  void queue_event(std::string_view event, const json& payload, bool may_drop);
  void schedule_wake();
  void wake_page();
  void hand_events(JSCValue* message, WebKitScriptMessageReply* reply);
  Service* find_service(std::string_view name);

  const AppConfig& config_;
  const RunOptions& options_;
  std::vector<Builder::Entry>& entries_;
  CommandHandler& commands_;

  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;

  std::map<std::string, GBytes*, std::less<>> decoded_;  // asset path -> bytes, kept for the run

  EventService event_service_;

  EventQueue events_;
  LongTexts long_texts_;
  CallRoutes routes_;
};

Status GtkApp::build_context() {
  const char* data_home = g_get_user_data_dir();
  const char* cache_home = g_get_user_cache_dir();
  GCharPtr data_dir(g_build_filename(data_home, config_.identifier.c_str(), "webview", nullptr));
  GCharPtr cache_dir(g_build_filename(cache_home, config_.identifier.c_str(), "webview", nullptr));
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
  context_ = webkit_web_context_new_with_website_data_manager(data.get());
  if (context_ == nullptr) return fail("the web view's context could not be created");

  webkit_web_context_register_uri_scheme(context_, kScheme, &GtkApp::on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&GtkApp::on_automation_started), this);
  }

  content_ = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, kHandlerName, nullptr)) {
    return fail("the command bridge could not be registered");
  }
  g_signal_connect(content_, "script-message-with-reply-received::tarnwick", G_CALLBACK(&GtkApp::on_script_message),
                   this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, kEventsHandlerName, nullptr)) {
    return fail("the event bridge could not be registered");
  }
  g_signal_connect(content_, "script-message-with-reply-received::tarnwickEvents",
                   G_CALLBACK(&GtkApp::on_events_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, kTextHandlerName, nullptr)) {
    return fail("the text bridge could not be registered");
  }
  g_signal_connect(content_, "script-message-with-reply-received::tarnwickText", G_CALLBACK(&GtkApp::on_text_message),
                   this);
  std::string scripts = init_scripts();
  WebKitUserScript* script = webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);
  return ok_status();
}

std::string GtkApp::init_scripts() const {
  std::string bridge = kBridgeScript;
  const std::string marker = "__PLATFORM__";
  bridge.replace(bridge.find(marker), marker.size(), json("linux").dump());
  std::string scripts = bridge;
  if (options_.automation) scripts += kConsoleRecorder;
  for (const auto& entry : entries_) {
    if (const auto* service = std::get_if<std::unique_ptr<Service>>(&entry)) {
      std::string extra = (*service)->init_script();
      if (!extra.empty()) scripts += "\n;" + extra;
    }
  }
  return scripts;
}

Status GtkApp::build_window() {
  const WindowConfig& w = config_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window_ == nullptr) return fail("the window \"" + w.label + "\" could not be created");
  gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
  gtk_window_set_decorated(GTK_WINDOW(window_), w.decorations);
  gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
  gtk_window_set_deletable(GTK_WINDOW(window_), w.closable);
  gtk_window_set_keep_above(GTK_WINDOW(window_), w.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), w.skip_taskbar);
  gtk_window_set_accept_focus(GTK_WINDOW(window_), w.focus);
  gtk_window_set_position(GTK_WINDOW(window_), w.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  if (config_.icon != nullptr) {
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(config_.icon->data(), GDK_COLORSPACE_RGB, TRUE, 8, kIconSide,
                                                        kIconSide, kIconSide * 4, nullptr, nullptr));
    gtk_window_set_icon(GTK_WINDOW(window_), icon.get());
  }
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkApp::on_delete_event), this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
                                       "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  if (view_ == nullptr) return fail("the web view could not be created");
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkApp::on_decide_policy), this);
  // A new document starts its texts afresh: what the last one sent ahead of
  // calls it never made is dropped.
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkApp*>(self)->long_texts_.clear();
                   }),
                   this);
  // A page's window.close() and the end of an automation session close the window.
  g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);

  if (options_.exit_on_load) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                       if (event == WEBKIT_LOAD_FINISHED) std::_Exit(0);
                     }),
                     nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, page_url(w.page).c_str());
  if (w.maximized) gtk_window_maximize(GTK_WINDOW(window_));
  if (w.visible) gtk_widget_show_all(window_);
  return ok_status();
}

Status GtkApp::build() {
  if (auto status = build_context(); !status) {
    return fail("error while running the application: " + status.error());
  }
  // Order at start: the window "main" (its page begins to load), then the
  // serving of the embedded assets, then the setup hook.
  if (auto status = build_window(); !status) return fail("Failed to setup app: " + status.error());
  for (auto& entry : entries_) {
    if (auto* service = std::get_if<std::unique_ptr<Service>>(&entry)) (*service)->init(*this);
  }
  auto self = shared_from_this();
  for (auto& entry : entries_) {
    if (auto* hook = std::get_if<SetupHook>(&entry)) {
      if (auto status = (*hook)(self); !status) return fail("Failed to setup app: " + status.error());
    }
  }
  return ok_status();
}

void GtkApp::exit_services() {
  for (auto& entry : entries_) {
    if (auto* service = std::get_if<std::unique_ptr<Service>>(&entry)) (*service)->on_exit();
  }
}

void GtkApp::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkApp*>(self)->serve(request);
}

void GtkApp::serve(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/" + config_.window.page;
  const bool from_main_view = webkit_uri_scheme_request_get_web_view(request) == view_;
  // Routes the services added (one-time file addresses), for the main view only.
  if (from_main_view && gtk::route_scheme_request(request, path)) return;
  const Asset* found = nullptr;
  for (const Asset& asset : config_.assets) {
    if (asset.path == path) found = &asset;
  }
  if (found == nullptr || !from_main_view) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s not found", path.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  GBytes*& bytes = decoded_[path];
  if (bytes == nullptr) {
    auto* out = static_cast<std::uint8_t*>(g_malloc(found->size == 0 ? 1 : found->size));
    std::size_t decoded_size = found->size;
    BrotliDecoderResult result =
        BrotliDecoderDecompress(found->stored.size(), found->stored.data(), &decoded_size, out);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != found->size) {
      g_free(out);
      GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s is damaged", path.c_str()));
      webkit_uri_scheme_request_finish_error(request, error.get());
      return;
    }
    bytes = g_bytes_new_take(out, decoded_size);
  }
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  std::string mime(found->mime);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean GtkApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // The window shows the embedded page and nothing else: no remote content,
  // no dropped files, no new windows.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_page(uri) || g_strcmp0(uri, "about:blank") == 0)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean GtkApp::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<GtkApp*>(self)->handle_call(message, reply);
  return TRUE;
}

// A close requested by the system (window manager, task bar) goes to the
// page, which asks about unsaved changes and closes the window itself. Only
// while the page listens for it and answers at all: a broken page never
// keeps the window open.
gboolean GtkApp::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  if (!app->event_service_.listened("close-requested") || !webkit_web_view_get_is_web_process_responsive(app->view_)) {
    return FALSE;
  }
  app->queue_event("close-requested", nullptr, false);
  return TRUE;
}

Service* GtkApp::find_service(std::string_view name) {
  if (name == event_service_.name()) return &event_service_;
  for (auto& entry : entries_) {
    if (auto* service = std::get_if<std::unique_ptr<Service>>(&entry)) {
      if ((*service)->name() == name) return service->get();
    }
  }
  return nullptr;
}

void GtkApp::handle_call(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  // Calls count only from the embedded page in the main window.
  if (!is_own_page(webkit_web_view_get_uri(view_))) {
    Reply(std::make_shared<ScriptReply>(reply, context, ""))
        .reject("calls are accepted only from the application's own page");
    return;
  }
  GCharPtr text(jsc_value_to_json(message, 0));
  if (!text) {
    // The engine's JSON writer takes no string of more than about 341 M
    // characters: say so, under the call's own name.
    std::string name = string_property(message, "name");
    Reply(std::make_shared<ScriptReply>(reply, context, name))
        .reject(unreadable_call_text(name, take_exception(context)));
    return;
  }
  Call call = read_call(text.get());
  call.reply = Reply(std::make_shared<ScriptReply>(reply, context, call.name));
  if (!attach_long_text(call, long_texts_)) return;
  route_call(call, routes_);
}

gboolean GtkApp::on_text_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                 gpointer self) {
  static_cast<GtkApp*>(self)->take_text_slice(message, reply);
  return TRUE;
}

// Main thread: one slice of a long text, {id, slice}, or {id, slice: null}
// to drop the text. Only the slice is converted (to UTF-8, by the engine),
// never the message as a whole. Answered null, or with the reason as text.
void GtkApp::take_text_slice(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  auto answer = [&](const char* refusal) {
    GObjectPtr<JSCValue> value(refusal == nullptr ? jsc_value_new_null(context)
                                                  : jsc_value_new_string(context, refusal));
    webkit_script_message_reply_return_value(reply, value.get());
  };
  if (!is_own_page(webkit_web_view_get_uri(view_)) || !jsc_value_is_object(message)) {
    answer("texts are accepted only from the application's own page");
    return;
  }
  GObjectPtr<JSCValue> id_value(jsc_value_object_get_property(message, "id"));
  const double number = jsc_value_is_number(id_value.get()) ? jsc_value_to_double(id_value.get()) : 0;
  if (!(number >= 1 && number <= 9007199254740992.0) ||
      number != static_cast<double>(static_cast<std::uint64_t>(number))) {
    answer("a text's number must be a whole number from 1");
    return;
  }
  const auto id = static_cast<std::uint64_t>(number);
  GObjectPtr<JSCValue> slice(jsc_value_object_get_property(message, "slice"));
  if (jsc_value_is_null(slice.get())) {
    long_texts_.drop(id);
    answer(nullptr);
    return;
  }
  if (!jsc_value_is_string(slice.get())) {
    long_texts_.drop(id);
    answer("a text's slice must be a string");
    return;
  }
  GBytes* bytes = jsc_value_to_string_as_bytes(slice.get());
  if (bytes == nullptr) {
    long_texts_.drop(id);
    answer("a text's slice could not be read");
    return;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::shared_ptr<const void> owner(
      bytes, [](const void* held) { g_bytes_unref(static_cast<GBytes*>(const_cast<void*>(held))); });
  if (auto status = long_texts_.append(id, HeldBytes(std::string_view(data, size), std::move(owner))); !status) {
    answer(status.error().c_str());
    return;
  }
  answer(nullptr);
}

void GtkApp::emit(std::string_view event, json payload) { queue_event(event, payload, true); }

void GtkApp::queue_event(std::string_view event, const json& payload, bool may_drop) {
  if (!events_.push(event, payload, may_drop)) return;
  schedule_wake();
}

// Always queued on the main loop, never run in place: an emit from the main
// thread itself (a close request) must not call into the page inside its
// caller.
void GtkApp::schedule_wake() {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<GtkApp>*>(data))->wake_page();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<GtkApp>(shared_from_this()),
      +[](gpointer data) { delete static_cast<std::shared_ptr<GtkApp>*>(data); });
}

// Main thread: events wait; the page is told to come for them. The script
// is fixed text and carries nothing: the events go to the page only as the
// answers to its own requests (hand_events), which WebKit releases once
// delivered. (Arguments of webkit_web_view_call_async_javascript_function
// are not released by WebKitGTK 2.50: every batch handed over that way
// stayed in this process.) A page that is not there to hear it (one being
// replaced) asks by itself as soon as its bridge starts.
void GtkApp::wake_page() {
  if (view_ == nullptr) return;
  webkit_web_view_evaluate_javascript(view_, "window.__tarnwickWake?.();", -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

gboolean GtkApp::on_events_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  static_cast<GtkApp*>(self)->hand_events(message, reply);
  return TRUE;
}

// Main thread: the page asks for the next batch, which also says that it has
// run the last one. The answer is the batch's JSON text as one string (the
// page reads it with JSON.parse), or null when nothing waits; from then on
// the next event wakes the page again. Only the application's own page gets
// events: another document is answered null and takes nothing.
void GtkApp::hand_events(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  std::optional<EventQueue::Batch> batch;
  if (is_own_page(webkit_web_view_get_uri(view_))) batch = events_.take();
  if (batch && batch->dropped > 0) {
    std::fprintf(stderr, "%zu events for the page dropped: more than %zu events or %zu MiB were waiting\n",
                 batch->dropped, MAX_PENDING_EVENTS, MAX_PENDING_BYTES >> 20);
  }
  GObjectPtr<JSCValue> value(batch ? jsc_value_new_string(context, batch->json_text.c_str())
                                   : jsc_value_new_null(context));
  webkit_script_message_reply_return_value(reply, value.get());
}

void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* app = static_cast<GtkApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkApp::on_automation_create_view), self);
}

WebKitWebView* GtkApp::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<GtkApp*>(self)->view_;
}

}  // namespace

int Builder::run(const AppConfig& config, const RunOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "error while running the application: cannot open the display\n");
    return 101;
  }
  auto app = std::make_shared<GtkApp>(config, options, entries_, commands_);
  if (auto status = app->build(); !status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 101;
  }
  app->run();
  app->exit_services();
  return 0;
}

}  // namespace tarnwick::shell
