// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/frontend/costatement.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct object;

// --- The debugger's watch compiler: the function that holds the stop
// address uses an IX frame (1), and its "#class" default (2 or 3).
// Stand-ins: plain globals.
extern uint8_t gWatchScopeUseix;
extern uint8_t gWatchScopeClass;
