// Program entry. The command line is ignored.

#include <cstdio>
#include <cstdlib>

#include "app/app.hpp"

int main() {
  const int code = tarnwick::program_main();
  // The run times, sockets and listener end with the process: nothing waits
  // for them, and no destructor races their threads on the way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
