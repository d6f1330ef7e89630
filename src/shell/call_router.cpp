/*
 * Turns the page's message text into a Call and dispatches it. mend_json_text rewrites lone
 * surrogate escapes and bad UTF-8 first, so the JSON parse does not refuse the whole message.
 * read_call picks out the name, arguments and long-text reference. route_call splits "shell:"
 * names into service and operation, checks permissions and hands the call on, rejecting what
 * nobody takes and what throws.
 */
#include "shell/call_router.hpp"

#include <exception>
#include <optional>

#include "lib/utf8.hpp"

namespace tarnwick::shell {

namespace {

// The code unit of "\uXXXX" starting at text[i] (the backslash), if it is one.
std::optional<unsigned> unicode_escape(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const char c = text[k];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // For "d83d": ((13*16+8)*16+3)*16+13 is 0xD83D.
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high_surrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string failure_text(std::string_view name, std::string_view what) {
  return "Command " + std::string(name) + " failed: " + std::string(what);
}

}  // namespace

std::string mend_json_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    std::optional<unsigned> unit = unicode_escape(text, i);
    if (!unit) {
      // Any other escape is two characters ("\\" among them), copied whole
      // so that its second character is never read as the start of one.
      out.append(text.substr(i, 2));
      // A backslash as the last character: substr copies just it, and i passes the end, ending the
      // loop.
      i += 2;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      std::optional<unsigned> next = unicode_escape(text, i + 6);
      if (next && is_low_surrogate(*next)) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
      out += "\\ufffd";
    } else if (is_low_surrogate(*unit)) {
      out += "\\ufffd";
    } else {
      out.append(text.substr(i, 6));
    }
    i += 6;
  }
  return utf8::valid_utf8(out);
}

Call read_call(std::string_view json_text) {
  // With exceptions off, bad text parses to a value that is not an object, and the call comes back
  // empty.
  json parsed = json::parse(mend_json_text(json_text), nullptr, false);
  Call call;
  if (!parsed.is_object()) return call;
  if (auto name = parsed.find("name"); name != parsed.end() && name->is_string()) {
    call.name = name->get<std::string>();
  }
  if (auto args = parsed.find("args"); args != parsed.end()) call.args = std::move(*args);
  if (auto text = parsed.find("text"); text != parsed.end() && text->is_object()) {
    auto id = text->find("id");
    auto key = text->find("key");
    // Only an unsigned number id with a string key counts, so -1 and "1" name no text. The slices
    // start empty.
    if (id != text->end() && id->is_number_unsigned() && key != text->end() && key->is_string()) {
      call.text = LongText{id->get<std::uint64_t>(), key->get<std::string>(), {}};
    }
  }
  return call;
}

std::string unreadable_call_text(std::string_view name, std::string_view why) {
  std::string text = failure_text(name, "the web view could not write the call as JSON");
  // An empty reason adds no parentheses.
  if (!why.empty()) text += " (" + std::string(why) + ")";
  return text;
}

void route_call(Call& call, const CallRoutes& routes) {
  // A copy, so every reject text below still names the call whatever the handler does to the call.
  const std::string name = call.name;
  try {
    if (name.starts_with(kServicePrefix)) {
      std::string_view rest = std::string_view(name).substr(kServicePrefix.size());
      auto bar = rest.find('|');
      std::string_view service_name = rest.substr(0, bar);
      // "shell:test|echo" gives service "test" and operation "echo". Without a bar, the whole rest
      // is the service and the operation is empty.
      std::string_view operation = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
      // Checked before the service lookup, so a refused operation never reaches a service and is
      // answered "not allowed by ACL" rather than "not found".
      if (!routes.permissions || !routes.permissions(service_name, operation)) {
        call.reply.reject("Command " + name + " not allowed by ACL");
        return;
      }
      Service* service = routes.service ? routes.service(service_name) : nullptr;
      // Only shell operations that passed the check get the long text joined. The command branch
      // leaves it untouched.
      join_long_text(call);
      if (service != nullptr && service->handle(operation, call)) return;
    } else if (routes.commands && routes.commands(call)) {
      return;
    }
    // Reached when the service is unknown or declines the operation, or when the command handler
    // is absent or returns false.
    call.reply.reject("Command " + name + " not found");
  } catch (const std::exception& error) {
    // Answers unless the handler answered, or took the reply along, first.
    call.reply.reject(failure_text(name, error.what()));
  } catch (...) {
    call.reply.reject(failure_text(name, "unknown error"));
  }
}

}  // namespace tarnwick::shell
