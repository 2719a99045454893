// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/operand.h"

int gFuncblkInitTableCalls = 0;

void emitFuncblkInitTable()
{
    ++gFuncblkInitTableCalls;
}

uint8_t gConditionIsComparison = 0;
int16_t gConditionLabelKey = 0;

