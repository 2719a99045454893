// Test helper: registers the request slots of the loader's and the debug
// kernel's messages on the current connection, as the session start does,
// with recording handlers for the messages that go to one.
#pragma once

#include "compcore/link/connection.h"

#include <cstdint>
#include <string>
#include <vector>

// What the handlers saw, in order: "name:HEX" per call.
extern std::vector<std::string> gHandlerCalls;

void registerRequestSlots();

// The board's answer to a command, without its leading "ok ".
std::string okValue(const std::string& answer);
// Bytes from hex ("-" for none).
std::vector<std::uint8_t> bytesOfHex(const std::string& hex);
std::string hexOf(const std::uint8_t* bytes, std::size_t count);
