// STAND-INS of the code generator for what later issues build (none at
// present). Everything here goes away once those exist. (The function's own state,
// which the code generator reads, is in compcore/frontend/function_state.h.)
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/frontend/function_state.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class EmitCache;

