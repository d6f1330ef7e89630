// The HTTP file service as the rest of the program uses it:
// start_http_server (setup hook), add_file and get_http_info (command bodies).
#pragma once

#include "http/commands.hpp"
#include "http/file_service.hpp"
#include "http/server.hpp"
#include "net/local_networks.hpp"
