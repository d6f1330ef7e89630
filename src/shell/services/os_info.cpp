/*
 * Gathers fixed facts about the running system, turns POSIX locale variables into tags, and
 * answers the page's os queries. The facts go to the page once through init_script and are
 * answered again on each call from the same to_json object. Only the locale is read from the
 * environment at call time.
 */
#include "shell/services/os_info.hpp"

#include <sys/utsname.h>

#include <cstdlib>

#include "lib/utf8.hpp"
#include "shell/services/scripts.hpp"

namespace tarnwick::shell::services {

using nlohmann::json;

OsFacts OsFacts::system() {
  OsFacts facts;
#if defined(__linux__)
  facts.platform = "linux";
  facts.os_type = "linux";
#elif defined(__APPLE__)
  facts.platform = "macos";
  facts.os_type = "macos";
#else
  facts.platform = "unknown";
  facts.os_type = "unknown";
#endif
  facts.family = "unix";
  facts.exe_extension = "";
  facts.eol = "\n";
  struct utsname names {};
  // If uname fails, arch and version stay empty, while the compile-time fields are still set.
  if (::uname(&names) == 0) {
    std::string machine = names.machine;
    // Machine names are folded into a few spellings: "i686" becomes "x86", "arm64" becomes
    // "aarch64", and "armv7l" becomes "arm". Others, such as "x86_64", pass through unchanged.
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") machine = "x86";
    if (machine == "arm64") machine = "aarch64";
    if (machine.starts_with("armv")) machine = "arm";
    facts.arch = utf8::valid_utf8(machine);
    facts.version = utf8::valid_utf8(names.release);
  }
  return facts;
}

json OsFacts::to_json() const {
  return json{
      {"platform", platform},           {"arch", arch}, {"family", family}, {"os_type", os_type}, {"version", version},
      {"exe_extension", exe_extension}, {"eol", eol}};
}

std::optional<std::string> locale_tag(std::string_view posix) {
  // The codeset and modifier are cut off: "de_DE@euro" keeps "de_DE", and "C.UTF-8" keeps "C",
  // which then gives no tag.
  posix = posix.substr(0, posix.find_first_of(".@"));
  if (posix.empty() || posix == "C" || posix == "POSIX") return std::nullopt;
  std::string tag;
  for (char c : posix) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c == '_' || c == '-') {
      tag += '-';
    } else if (letter) {
      tag += c;
    } else {
      // Any other character, such as the space in "en US", gives no tag at all rather than a
      // partial one.
      return std::nullopt;
    }
  }
  return tag;
}

std::optional<std::string> user_locale(const std::function<std::optional<std::string>(std::string_view)>& variable) {
  for (std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // An empty value is skipped. The first non-empty value decides, even when it yields no tag, as
    // LC_ALL=C does.
    if (auto value = variable(name); value && !value->empty()) return locale_tag(*value);
  }
  return std::nullopt;
}

OsInfoService::OsInfoService(OsFacts facts) : facts_(std::move(facts)) {}

std::string OsInfoService::init_script() const {
  return scripts::service_script("os", "os", scripts::kOs, facts_.to_json().dump());
}

bool OsInfoService::handle(std::string_view operation, Call& call) {
  if (operation == "locale") {
    auto locale = user_locale([](std::string_view name) -> std::optional<std::string> {
      const char* value = std::getenv(std::string(name).c_str());
      return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
    call.reply.resolve(locale ? json(*locale) : json());
    return true;
  }
  const json facts = facts_.to_json();
  // "eol" is in the facts but is not answered. Names that are not facts, such as "hostname", are
  // not taken.
  if (operation == "eol" || !facts.contains(operation)) return false;
  call.reply.resolve(facts[std::string(operation)]);
  return true;
}

}  // namespace tarnwick::shell::services
