// STAND-INS of the compiler foundation for services that later issues build:
// the target-link options and the compile driver's flash staging flag.
// Everything here goes away once those exist.
#pragma once

#include <cstdint>

// "Project object, project file and option records": the use-TCP switch of the
// current target-link options (getTargetOptions). Stand-in: TCP off.
bool targetLinkUsesTcp();

// The compile driver's staged flash writes (later wave). Stand-in: 0.
extern uint8_t gStageFlashWrites;
