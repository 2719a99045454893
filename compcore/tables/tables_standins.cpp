// STAND-INS of the compile tables and symbol tables (see tables_standins.h).
#include "compcore/tables/tables_standins.h"

#include "compcore/base/exceptions.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/cursor_diagnostics.h"
#include "platform/services/resource_strings.h"


void recreateScopeRecord() {}
void resetStatementCompilerFlags() {}
void clearStatementPendingFlags() {}

uint16_t currentStatementWord()
{
    return 0;
}

uint8_t currentStatementByte()
{
    return 0;
}
