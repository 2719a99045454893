// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/emit_cache_instances.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ADDR24 gProgramEntry = {};
uint8_t gProgramParameterBlock[96] = {};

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


uint8_t gIxFrame = 0;
uint8_t gNoLongReturn = 0;
uint16_t gRegisterVariableArea = 0;
uint8_t gConditionIsComparison = 0;
int16_t gConditionLabelKey = 0;

// --- The void check.
#include "compcore/codegen/codegen_messages.h"

void checkNotVoid(const object& op)
{
    if (op.type == kTypeVoid && firstLevel(op.modifier) == kLevelPlain)
        reportCodegenError(kMsgVoidCondition);
}
