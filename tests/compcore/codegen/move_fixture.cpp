/*
 * Gives move tests a known starting state and a window onto what the code generator emits. SetUp
 * routes generated lines through a hook that records them on their way to the assembler, clears
 * the flags that steer code generation, picks the Z180 and sets the first mark. A test then builds
 * operands, runs a move and reads back the bytes and lines since the last mark. Flags, line list
 * and mark are globals, so order matters: choose the CPU and flags, then mark, then move.
 */
#include "tests/compcore/codegen/move_fixture.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/frontend/function_state.h"

#include <string>

namespace {

Strings gLines;
ADDR24 gMark = gNullAddress;

// Records each generated line and lets the assembler take it.
bool recordAndAssemble(const char* line)
{
    gLines.push_back(line);
    return false;
}

}  // namespace

void MoveTest::SetUp()
{
    AsmTest::SetUp();
    assembleGeneratedLines(true);
    gGeneratedLineHook = recordAndAssemble;
    gSourceMode = 1;
    // With the IX bit clear in gFunctionFlags[1], a test that wants an IX frame has to set it
    // itself.
    gFunctionFlags[0] = gFunctionFlags[1] = gFunctionFlags[2] = 0;
    gErrorSeen = 0;
    gNoBouncers = 0;
    gPendingRootStubs.clear();
    resetCodeGeneratorFlags();
    useCpu(false);
    mark();
}

void MoveTest::TearDown()
{
    resetCodeGeneratorFlags();
    gPendingRootStubs.clear();
    gNoBouncers = 0;
    gErrorSeen = 0;
    gSourceMode = 0;
    AsmTest::TearDown();
}

void MoveTest::useCpu(bool maker)
{
    selectTargetCpu(maker ? kMakerCpu : kZ180Cpu);
}

symbol* MoveTest::define(const char* name, int32_t type, uint32_t modifier, uint16_t flags, uint16_t kind,
                         std::vector<uint16_t> dimensions)
{
    symbol* entry = defineSymbol(name, modifier, static_cast<int16_t>(type), 0, kind, dimensions.data(),
                                 static_cast<int>(dimensions.size()));
    // Adds to the bits defineSymbol has set instead of replacing them.
    entry->flags = static_cast<uint16_t>(entry->flags | flags);
    return entry;
}

object MoveTest::staticVariable(const char* name, int32_t type, uint16_t flags)
{
    symbol* entry = define(name, type, 0, flags);
    place(entry, 0x9234);
    return MakeObject(entry);
}

object MoveTest::frameLocal(int32_t type, int32_t offset)
{
    MakeObject op(type, 0, kLocFrame, true);
    op.value = offset;
    op.addressable = 1;
    // A user's local has its symbol; the compiler's own views of the stack
    // have none.
    static int count = 0;
    // The counter runs on across tests, so two locals do not share a name.
    const std::string name = "frame_local" + std::to_string(++count);
    op.symbol = define(name.c_str(), type);
    return op;
}

object MoveTest::lvalueInHl(int32_t type)
{
    return MakeObject(type, 0, kLocPrimary, true);
}

object MoveTest::inRegister(int32_t type)
{
    return MakeObject(type, 0, kLocPrimary, false);
}

void MoveTest::mark()
{
    gLines.clear();
    // The cache is not emptied; code() reads from this address on.
    gMark = gCurrentCodeCache->current();
}

Bytes MoveTest::code()
{
    return bytesFrom(*gCurrentCodeCache, gMark);
}

Strings MoveTest::lines()
{
    return gLines;
}

Bytes bytes(std::initializer_list<int> values)
{
    Bytes result;
    for (int v : values)
        result.push_back(static_cast<uint8_t>(v));
    return result;
}
