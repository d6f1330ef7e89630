// The opener: opens URLs with the system's handler, limited by the URL rule
// of the permission table, and (through its page script) sends link clicks
// of the kind a browser would open elsewhere to the same place.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace tarnwick::shell::services {

// Glob patterns over the whole URL, "*" standing for any run of characters
// ("https://*"). No pattern, no URL.
class UrlRule {
 public:
  explicit UrlRule(std::vector<std::string> allow) : allow_(std::move(allow)) {}
  bool allows(std::string_view url) const;
  const std::vector<std::string>& patterns() const { return allow_; }

 private:
  std::vector<std::string> allow_;
};

bool glob_match(std::string_view pattern, std::string_view text);

// What actually opens things. The system's launcher is the backend's; under
// automation a recorder takes its place so that tests never start a browser.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual Status open_url(const std::string& url) = 0;
  // Shows the item selected in its folder (or at least the folder).
  virtual Status reveal(const std::string& path) = 0;
};

// Writes each request as a JSON line {"open_url": url} / {"reveal": path} to
// the file named by TARNWICK_TEST_OPENER_LOG (if set) and to standard error.
class RecordingLauncher final : public Launcher {
 public:
  explicit RecordingLauncher(std::string log_file) : log_file_(std::move(log_file)) {}
  Status open_url(const std::string& url) override;
  Status reveal(const std::string& path) override;

 private:
  void record(std::string_view kind, const std::string& value);
  std::string log_file_;
};

class OpenerService final : public Service {
 public:
  OpenerService(UrlRule rule, std::unique_ptr<Launcher> system_launcher);

  std::string_view name() const override { return "opener"; }
  // Under automation the recorder replaces the system's launcher.
  void init(ServiceHost& host) override;
  // The link-click handler.
  std::string init_script() const override;
  bool handle(std::string_view operation, Call& call) override;

 private:
  UrlRule rule_;
  std::unique_ptr<Launcher> launcher_;
};

}  // namespace tarnwick::shell::services
