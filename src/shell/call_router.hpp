// The platform-neutral half of the command bridge: reading a call from the
// JSON text the page's script engine wrote, and routing it to a shell
// service or to the command handler. Main thread only.
//
// Every call is answered: a name that nothing handles is rejected with
// "Command <name> not found", an operation outside the permission set with
// "Command <name> not allowed by ACL", and a handler that throws with
// "Command <name> failed: <what>".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace tarnwick::shell {

// The JSON text with every lone UTF-16 surrogate escape ("\ud800" not
// followed by a low half, or a low half alone) written as "\ufffd", and every
// ill-formed UTF-8 sequence replaced by U+FFFD. A script engine writes lone
// surrogates of a string that way; a JSON reader that wants Unicode text
// refuses the whole document for one of them.
std::string mend_json_text(std::string_view text);

// The page's message {"name": ..., "args": ...} as a call without its reply:
// the name empty when the text holds none, the arguments an empty object
// when absent. Lone surrogates in any text are read as U+FFFD. A message
// naming a long text sent ahead of it ({"text": {"id": n, "key": k}}) gives
// the call a `text` of that id and key; its slices are the shell's to add.
Call read_call(std::string_view json_text);

// The answer to a call whose message the web view could not write as JSON
// (a text argument longer than its JSON writer takes, about 341 M
// characters): "Command <name> failed: ...", with the engine's reason.
std::string unreadable_call_text(std::string_view name, std::string_view why);

struct CallRoutes {
  // Decides about shell operations; without it every one is refused.
  Permissions permissions;
  // The service of that name, or null.
  std::function<Service*(std::string_view name)> service;
  CommandHandler commands;
};

// Hands the call to its service or to the command handler, and answers it
// itself when neither takes it over or when the one that does throws. A
// service gets a call's long text joined into its arguments (here, on the
// main thread); the command handler gets it as it is.
void route_call(Call& call, const CallRoutes& routes);

}  // namespace tarnwick::shell
