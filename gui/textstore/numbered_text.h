// Numbered texts of the language library used as formats for values we supply.
#pragma once

#include <cstdint>
#include <string>

// The text of a message number with its conversions filled from the arguments.
std::string formatNumberedText(uint32_t number, ...);
