// Building and running the desktop application.
//
// run_app registers services, the setup hook and the command handler on a
// Builder in a fixed order, then hands it the configuration. Everything here
// runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/result.hpp"
#include "shell/config.hpp"
#include "shell/shell.hpp"

namespace tarnwick::shell {

// Handle on the running application, passed to the setup hook. Copies share
// one application; emit may be called from any thread.
using AppHandle = std::shared_ptr<EventSink>;

// What a service may ask of the running shell. Main thread only.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  // The application's data folder ($XDG_DATA_HOME/<identifier>); may not exist yet.
  virtual std::string data_dir() const = 0;
  virtual const AppConfig& config() const = 0;
  // The backend's native window (a GtkWindow* on GTK), for platform services.
  virtual void* native_window() const = 0;
  // The main window's web view (a WebKitWebView* on GTK).
  virtual void* native_view() const = 0;
  // True in the test build's automated runs (RunOptions::automation):
  // dialogs take queued answers and the opener only records.
  virtual bool automation() const { return false; }
};

// A shell service: operations the page reaches as "<prefix><service>|<op>",
// a script the page gets before its own, and work when the app exits.
class Service {
 public:
  virtual ~Service() = default;
  virtual std::string_view name() const = 0;
  // Called once on the main thread when the window exists, before the page
  // can call anything.
  virtual void init(ServiceHost& host) { (void)host; }
  // Script run in the page at document start, before the page's own scripts.
  virtual std::string init_script() const { return {}; }
  // Answers one operation of this service; false when it has no such
  // operation (the shell then answers "not found").
  virtual bool handle(std::string_view operation, Call& call) {
    (void)operation;
    (void)call;
    return false;
  }
  // Called once on the main thread after the event loop has ended.
  virtual void on_exit() {}
};

using SetupHook = std::function<Status(AppHandle)>;

// Names of shell operations start with this; every other name is a command.
inline constexpr std::string_view kServicePrefix = "shell:";

struct RunOptions {
  // Lets WebKitWebDriver drive the window. Only the test build sets it.
  bool automation = false;
  // Ends the process as soon as the page has loaded (start-up benchmark).
  bool exit_on_load = false;
};

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  Builder& setup(SetupHook hook);
  Builder& commands(CommandHandler handler);

  // Builds the application and runs its event loop until the main window
  // closes. Returns the process exit code: 0 after the window closed, 101
  // when the application could not be built (the message is already on
  // standard error).
  int run(const AppConfig& config, const RunOptions& options = {});

  // Registration order, kept as one list: services and the setup hook.
  using Entry = std::variant<std::unique_ptr<Service>, SetupHook>;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  CommandHandler commands_;
};

}  // namespace tarnwick::shell
