// STAND-INS of the front end for what later issues build. Each group names
// the issue whose work replaces it; delete the group then.
#pragma once

#include "compcore/link/board_info.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- "Loader discovery, target requests, unsolicited messages and the link
// trace log": the board requests of a BIOS compile for a target. Stand-in: a
// board the test scripts; every call is recorded and any can be made to
// throw.
struct BoardRequestResult {
    IdBlock idBlock;
    uint16_t boardId;
    int8_t ramUnits;
    uint16_t flashId;
    uint16_t cpuId;
    uint8_t clockUnits;
};
void tcReadBoardInfo(IdBlock& block, uint16_t& boardId, int8_t& ramUnits, uint16_t& flashId, uint16_t& cpuId,
                     uint8_t& clockUnits);
// True when the block is a valid identification block.
bool tcCheckIdBlock(const IdBlock& block);
void tcSendFlashParameters(uint16_t flashSize, uint16_t sectorSize, int16_t sectorCount, uint16_t writeMode);

// Tests: the scripted board, its validity answer, the recorded calls
// ("read", "check", "send 64 4096 16 1") and a call that throws.
struct ScriptedBoard {
    BoardRequestResult reply{};
    bool validIdBlock = true;
    std::vector<std::string> calls;
    std::function<void(const std::string&)> beforeCall;   // may throw
};
ScriptedBoard& scriptedBoard();

// --- "Main frame, ..." / the compile commands: opens the compile busy box
// again with the board known. Stand-in: counts its calls.
void showCompileBusyBox();
extern int gShowCompileBusyBoxCalls;

// --- "Top-level loop, statement utilities and declaration specifiers"
// (the declaration specifiers, not built yet) and "Declarators,
// initialisers, structures, unions and enumerations": one top-level
// declaration. Stand-in: 0 when no identifier starts at the cursor; else
// skips to the ";" at bracket depth 0, or over a balanced "{...}", and
// answers 1. Each skipped declaration is recorded (tests).
int parseDeclaration(int topLevel);
extern int gSkippedDeclarations;

// --- "Function definitions, prototype records and the statement
// dispatcher": the data a function left for later. Stand-in: nothing.
void emitDeferredFunctionData();

// --- "Directive handlers, memory directives, xstring and xdata": the rest
// of a "#ximport" or "#precompile" line. Stand-ins: the line is dropped.
void compileXimportDirective();
void parsePrecompileDirective();
