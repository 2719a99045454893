// STAND-INS of the compiler foundation for services that later issues build:
// the compile driver's flash staging flag. Everything here goes away once
// that exists.
#pragma once

#include <cstdint>

// The compile driver's staged flash writes (later wave). Stand-in: 0.
extern uint8_t gStageFlashWrites;
