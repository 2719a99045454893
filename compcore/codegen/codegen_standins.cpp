// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/emit_cache_instances.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int gFuncblkInitTableCalls = 0;

void emitFuncblkInitTable()
{
    ++gFuncblkInitTableCalls;
}

// --- Emission interface's neighbours: the watch scope.

uint8_t gWatchScopeOnly = 0;

// --- Function definitions and type conversions.
#include "compcore/codegen/operand.h"

std::vector<symbol*> gPendingRootStubs;

void convertOperand(object& op, int32_t type, int, int)
{
    op.type = type;
}

uint8_t gIxFrame = 0;
uint8_t gNoLongReturn = 0;
uint16_t gRegisterVariableArea = 0;
uint8_t gConditionIsComparison = 0;
int16_t gConditionLabelKey = 0;
