// Entry of the test build: the product's start-up, with WebDriver allowed in
// when started with --automation, or ends once the page has loaded with
// --exit-on-load (start-up benchmark).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.hpp"

int main(int argc, char** argv) {
  tarnwick::shell::RunOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    if (std::strcmp(argv[i], "--exit-on-load") == 0) options.exit_on_load = true;
  }
  const int code = tarnwick::program_main(options);
  std::fflush(nullptr);
  std::_Exit(code);
}
