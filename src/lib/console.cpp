/*
 * Appends the newline to its own copy of the line, then writes it once and flushes.
 */
#include "lib/console.hpp"

namespace tarnwick {

void write_console_line(std::ostream& out, std::string line) {
  line += '\n';
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.flush();
}

}  // namespace tarnwick
