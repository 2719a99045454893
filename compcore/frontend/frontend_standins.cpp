// STAND-INS of the front end (see frontend_standins.h).
#include "compcore/frontend/frontend_standins.h"

#include <cstdio>

int gShowCompileBusyBoxCalls = 0;

namespace {

void record(const std::string& call)
{
    ScriptedBoard& board = scriptedBoard();
    if (board.beforeCall)
        board.beforeCall(call);
    board.calls.push_back(call);
}

}  // namespace

ScriptedBoard& scriptedBoard()
{
    static ScriptedBoard board;
    return board;
}

void tcReadBoardInfo(IdBlock& block, uint16_t& boardId, int8_t& ramUnits, uint16_t& flashId, uint16_t& cpuId,
                     uint8_t& clockUnits)
{
    record("read");
    const BoardRequestResult& reply = scriptedBoard().reply;
    block = reply.idBlock;
    boardId = reply.boardId;
    ramUnits = reply.ramUnits;
    flashId = reply.flashId;
    cpuId = reply.cpuId;
    clockUnits = reply.clockUnits;
}

bool tcCheckIdBlock(const IdBlock&)
{
    record("check");
    return scriptedBoard().validIdBlock;
}

void tcSendFlashParameters(uint16_t flashSize, uint16_t sectorSize, int16_t sectorCount, uint16_t writeMode)
{
    char text[64];
    std::snprintf(text, sizeof text, "send %u %u %d %u", flashSize, sectorSize, sectorCount, writeMode);
    record(text);
}

void showCompileBusyBox()
{
    ++gShowCompileBusyBoxCalls;
}

// --- Declarations and the directive handlers.
#include "compcore/input/char_class.h"
#include "compcore/input/source_cursor.h"

#include <cstring>

int gSkippedDeclarations = 0;

int parseDeclaration(int)
{
    const char first = *gSourceCursor;
    if (!isIdentifierChar(first) || (first >= '0' && first <= '9'))
        return 0;
    int depth = 0;
    for (;;) {
        const char c = nextSourceChar();
        if (c == 0)
            break;
        if (c == '{' || c == '(' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ')' || c == ']') {
            --depth;
            if (depth == 0 && c == '}')
                break;
        } else if (c == ';' && depth == 0) {
            break;
        }
    }
    ++gSkippedDeclarations;
    return 1;
}

void emitDeferredFunctionData() {}

void compileXimportDirective()
{
    gSourceCursor += std::strlen(gSourceCursor);
}

void parsePrecompileDirective()
{
    gSourceCursor += std::strlen(gSourceCursor);
}
