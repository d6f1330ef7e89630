// Program entry. The command line is ignored.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "lib/app.hpp"
#include "lib/runtime.hpp"

int main() {
  try {
    tarnwick::runtime::build_main_runtime();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
    return 101;
  }
  const int code = tarnwick::run_app();
  // The run times, sockets and listener end with the process: nothing waits
  // for them, and no destructor races their threads on the way out.
  std::fflush(nullptr);
  std::_Exit(code);
}
