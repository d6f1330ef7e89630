// Text that may hold anything (file contents, file names) made fit for JSON.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::shell::services {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace tarnwick::shell::services
