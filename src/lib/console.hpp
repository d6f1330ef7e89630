// Console lines of the native half (the services' start-up lines, the
// broadcast lines, serving errors): diagnostics only, whose writing never
// changes the outcome of an operation.
#pragma once

#include <ostream>
#include <string>

namespace tarnwick {

// Writes `line` and a newline in one piece and flushes, so that console lines
// of several threads never mix.
void write_console_line(std::ostream& out, std::string line);

}  // namespace tarnwick
