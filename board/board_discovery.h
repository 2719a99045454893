// The board's network loader answering discovery: a UDP responder on port
// 4242 that records each request and answers the sender on port 4243 with
// an 86-byte reply whose fields the tests set.
#pragma once

#include <string>

namespace board {

// "udp start" binds port 4242; "udp set name|status|ip|mac|port|silent|short
// VALUE" sets a knob (short N: a datagram of N bytes is sent before the
// reply); "udp count" gives the requests received; "udp request I" gives
// request I as "SIZE HEX".
std::string discoveryCommand(const std::string& line);

} // namespace board
