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

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;
