// The UDP channel as the rest of the program uses it: start_udp (setup hook),
// send_udp and broadcast_udp (command bodies), the event "udp".
#pragma once

#include "udp/address.hpp"
#include "udp/broadcast.hpp"
#include "udp/commands.hpp"
#include "udp/udp_socket.hpp"
