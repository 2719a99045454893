// The state of the function being compiled (see function_state.h), and the
// statement compiler's per-compile reset.
#include "compcore/frontend/function_state.h"

#include "compcore/codegen/codegen_messages.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

uint8_t gIxFrame = 0;
int16_t gParameterBytes = 0;
uint8_t gNoLongReturn = 0;
uint16_t gRegisterVariableArea = 0;
int16_t gFunctionReturnType = 0;
uint32_t gFunctionReturnModifier = 0;
int16_t gStructReturnOffset = 0;
ADDR24 gEpilogAddress = gNullAddress;
int16_t gEpilogEmitted = 0;
int16_t gInFunctionBody = 0;
ADDR24 gEverytimeAddress = gNullAddress;
ADDR24 gAbandonAddress = gNullAddress;
int16_t gInEverytimeBlock = 0;
uint32_t gCofunctionCounter = 0;
uint8_t gWatchScopeOnly = 0;
uint8_t gWatchScopeUseix = 0;
uint8_t gWatchScopeClass = 2;
std::vector<ADDR24> gFunctionStartTable;
std::vector<symbol*> gPendingRootStubs;
uint8_t gBouncerReferenced = 0;
int16_t gStatementEnd = kStatementNormal;
uint16_t gLastMarkLine = 0;
uint16_t gLastMarkColumn = 0;
ADDR24 gLastMarkEnd = gNullAddress;
ADDR24 gLastMarkRst = gNullAddress;

uint16_t functionInstanceCount()
{
    // gFunctionFlags[1] is the low byte and gFunctionFlags[2] the high byte, so the count can
    // straddle the two. With bytes 0x40 and 0x01 the word is 0x0140, which gives 5 after the shift
    // if the mask keeps both bits.
    const uint16_t word = static_cast<uint16_t>(gFunctionFlags[1] | (gFunctionFlags[2] << 8));
    return static_cast<uint16_t>((word & kFunctionInstanceMask) >> 6);
}

bool functionIsCofunction()
{
    // A count of zero marks an ordinary function, so no separate cofunction flag is read here.
    return functionInstanceCount() != 0;
}

bool functionIsSingleUser()
{
    return (gFunctionFlags[2] & kFunctionSingleUserBit) != 0;
}

bool functionIsXmem()
{
    return (gFunctionFlags[0] & kFunctionXmemBit) != 0;
}

bool functionHasStep()
{
    return (gFunctionFlags[0] & kFunctionStepBit) != 0;
}

// Returns the per-function state to its start values, so a compile that stopped early leaves
// nothing for the next. gFrameWithoutIxSaid and gPendingStrings are not touched here; they have
// their own clearing functions.
void resetStatementCompilerTables()
{
    gStatementEnd = kStatementNormal;
    gLastMarkLine = 0;
    gLastMarkColumn = 0;
    gLastMarkEnd = gNullAddress;
    gLastMarkRst = gNullAddress;
    gFunctionReturnType = 0;
    gFunctionReturnModifier = 0;
    gStructReturnOffset = 0;
    gEpilogAddress = gNullAddress;
    gEpilogEmitted = 0;
    gInFunctionBody = 0;
    // A compile that ended inside a function body (at the error limit) left
    // the tag scope there: the next compile's file-level tags would be local.
    gFunctionDepth = 0;
    gBlockDepth = 0;
    gCofunctionCounter = 0;
    gFunctionStartTable.clear();
    // Drops only the pointers; the symbols themselves are not freed.
    gPendingRootStubs.clear();
    gBouncerReferenced = 0;
}

void clearStringPairMap()
{
    gPendingStrings.clear();
}

namespace {

bool gFrameWithoutIxSaid = false;

}  // namespace

// Inside a body only the first call reports, so three uses there give one error, while three
// outside give three.
void reportFrameWithoutIx()
{
    const char* const text = loadResourceString(kMsgZ180FrameWithoutIx);
    // Outside a function body (code generated on its own) the use says it.
    if (!gInFunctionBody) {
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        reportErrorAtCursor("%s", text);
        return;
    }
    if (gFrameWithoutIxSaid)
        return;
    gFrameWithoutIxSaid = true;
    // Placed at the declaration, since this one error stands for the whole function.
    reportErrorAt(gDeclarationLine, gDeclarationColumn, "%s", text);
}

// Must run between functions, or an error in one body silences the same error in the next.
void clearFrameWithoutIxSaid()
{
    gFrameWithoutIxSaid = false;
}
