/*
 * Checks and dispatches the page's opener calls. Each call passes three gates in order: its
 * arguments, then the UrlRule for URLs or an existing absolute path for reveals, then the current
 * Launcher. A failure at any gate becomes a rejection. Under automation, init swaps in a
 * RecordingLauncher, so init has to run before handle.
 */
#include "shell/services/opener.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "lib/utf8.hpp"
#include "shell/services/args.hpp"
#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

using nlohmann::json;

// Only '*' is special, and every other character must match exactly, case included. After a
// mismatch the last star takes one more text character and matching restarts behind it. For
// example, "a*b*c" against "a--b--c": the first star takes "--" and the second takes "--".
bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy matching with backtracking to the last star: linear in practice.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool UrlRule::allows(std::string_view url) const {
  // Control characters and spaces never belong in a URL handed on.
  for (char c : url) {
    // Any byte at or below 0x20 (space and controls), or DEL, fails the URL before any pattern is
    // tried. Bytes above 0x7F are not refused here.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  for (const std::string& pattern : allow_) {
    if (glob_match(pattern, url)) return true;
  }
  return false;
}

void RecordingLauncher::record(std::string_view kind, const std::string& value) {
  // The value is made valid UTF-8 first, because nlohmann's dump throws on invalid UTF-8 by
  // default.
  const std::string line = json{{std::string(kind), utf8::valid_utf8(value)}}.dump();
  std::fprintf(stderr, "opener (recorded, not launched): %s\n", line.c_str());
  if (log_file_.empty()) return;
  std::ofstream out(log_file_, std::ios::app);
  out << line << '\n';
}

Status RecordingLauncher::open_url(const std::string& url) {
  record("open_url", url);
  return ok_status();
}

Status RecordingLauncher::reveal(const std::string& path) {
  record("reveal", path);
  return ok_status();
}

OpenerService::OpenerService(UrlRule rule, std::unique_ptr<Launcher> system_launcher)
    : rule_(std::move(rule)), launcher_(std::move(system_launcher)) {}

void OpenerService::init(ServiceHost& host) {
  if (host.automation()) {
    const char* log = std::getenv("TARNWICK_TEST_OPENER_LOG");
    // If the variable is unset, the log name is empty and requests go only to standard error. The
    // launcher given to the constructor is destroyed by this assignment.
    launcher_ = std::make_unique<RecordingLauncher>(log != nullptr ? log : "");
  }
}

std::string OpenerService::init_script() const { return scripts::service_script("opener", "opener", scripts::kOpener); }

bool OpenerService::handle(std::string_view operation, Call& call) {
  const std::string op(operation);
  Args args(call.args, op);
  if (op == "open_url") {
    auto url = args.string("url");
    if (!url) {
      call.reply.reject(url.error());
    } else if (!rule_.allows(*url)) {
      call.reply.reject("Not allowed to open url " + utf8::valid_utf8(*url));
    } else if (auto opened = launcher_->open_url(*url); !opened) {
      call.reply.reject(opened.error());
    } else {
      call.reply.resolve(nullptr);
    }
    return true;
  }
  if (op == "reveal_item_in_dir") {
    auto path = args.path("path");
    struct stat info {};
    if (!path) {
      call.reply.reject(path.error());
    } else if (path->empty() || path->front() != '/' || ::stat(path->c_str(), &info) != 0) {
      call.reply.reject("cannot reveal " + utf8::valid_utf8(*path) + ": no such item");
    } else if (auto shown = launcher_->reveal(*path); !shown) {
      call.reply.reject(shown.error());
    } else {
      call.reply.resolve(nullptr);
    }
    return true;
  }
  // Both handled operations return true whether they resolve or reject; any other name is left
  // untaken.
  return false;
}

}  // namespace tarnwick::shell::services
