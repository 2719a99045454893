// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/operand.h"

int gFuncblkInitTableCalls = 0;

void emitFuncblkInitTable()
{
    ++gFuncblkInitTableCalls;
}

uint8_t gWatchScopeOnly = 0;

std::vector<symbol*> gPendingRootStubs;
uint8_t gIxFrame = 0;
uint8_t gNoLongReturn = 0;
uint16_t gRegisterVariableArea = 0;

