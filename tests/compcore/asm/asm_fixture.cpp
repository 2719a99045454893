/*
 * Feeds the assembler tests from memory or from a file and keeps the compiler's global state apart
 * between them. Lines go through the physical line supplier, so the real preprocessor and block
 * driver read them as they would read source. A replacement for the position capture counts the
 * measuring passes and rewinds the in-memory lines. SetUp builds the tables, installs the capture
 * and opens a root code origin at 0x4000, in that order; TearDown undoes this. Results are read
 * back from the emit cache between a saved start and its current address.
 */
#include "tests/compcore/asm/asm_fixture.h"

#include "compcore/asm/asm_block.h"
#include "compcore/asm/generated_lines.h"
#include "compcore/asm/input_rewind.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/asm/asm_tables.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/compile_info.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kSymbolLimit = 2000;

Strings gBlockLines;
size_t gNextBlockLine = 0;
// Index of the line whose reading throws a cancel; -1 means none.
int gThrowAt = -1;
int gMeasurements = 0;
GeneratedLineHook gFixtureHook = nullptr;
const InputPositionCapture gDefaultCapture = gInputPositionCapture;

const char* blockLineSupplier()
{
    if (gNextBlockLine >= gBlockLines.size())
        return nullptr;
    if (static_cast<int>(gNextBlockLine) == gThrowAt) {
        // Cleared before the throw, so the cancel comes once and the supplier can be used again.
        gThrowAt = -1;
        throw xUserCancel(__FILE__, __LINE__);
    }
    currentLineCounter() = static_cast<uint16_t>(gNextBlockLine + 1);
    // The pointer refers to the stored string, so it holds only until setBlockLines replaces the
    // lines.
    return gBlockLines[gNextBlockLine++].c_str();
}

// The program's lines as the line supplier delivers them (without the line end).
const char* programStreamLine()
{
    // Shared by all calls: the next line overwrites the previous one.
    static char line[256];
    if (!std::fgets(line, sizeof line, gProgramStream))
        return nullptr;
    line[std::strcspn(line, "\r\n")] = 0;
    return line;
}

InputRewind captureBlockPosition()
{
    ++gMeasurements;
    const size_t next = gNextBlockLine;
    const uint16_t counter = currentLineCounter();
    // The position is captured by value, and running the result puts both the line index and the
    // line counter back to it.
    return [=]() {
        gNextBlockLine = next;
        currentLineCounter() = counter;
    };
}

}  // namespace

void AsmTest::SetUp()
{
    releaseCompileTables();
    gLimitSym = kSymbolLimit;
    gCompileWithBios = 1;
    initCompilerTables();
    EmitTest::SetUp();
    // Saved after the base SetUp so that assembleGeneratedLines(false) can return to the hook in
    // force then.
    gFixtureHook = gGeneratedLineHook;
    selectAssemblerTables();
    gFixupsEnabled = 1;
    gMapCurrentFunction.clear();
    gInputPositionCapture = captureBlockPosition;
    directives({"#rcodorg main 0 0x4000 0x1000 apply"});
    // This has to follow the directive above, which sets up the root code origin that the tests
    // emit into.
    gCurrentCodeCache = gCacheSelection.rootCode;
    gSourceMode = 0;
    gMeasurements = 0;
    setBlockLines({});
}

void AsmTest::TearDown()
{
    gInputPositionCapture = gDefaultCapture;
    gFunctionFlags[0] = 0;
    clearAssemblerPassFlags();
    EmitTest::TearDown();
    selectAssemblerTables();
    releaseCompileTables();
}

Bytes AsmTest::bytesFrom(EmitCache& cache, ADDR24 start)
{
    Bytes bytes;
    // If nothing was emitted since start, the length is 0 and the result is empty.
    const int32_t length = addr24Diff(cache.current(), start);
    for (int32_t i = 0; i < length; ++i)
        bytes.push_back(cache.readByteAt(addr24Add(start, i)));
    return bytes;
}

Bytes AsmTest::assemble(const Strings& lines, bool debug)
{
    EmitCache& cache = *gCurrentCodeCache;
    const ADDR24 start = cache.current();
    for (const std::string& text : lines) {
        // assembleLine takes a writable buffer, so each line is copied first. The loop goes on
        // until no statement is left, because "$" can put several on one line.
        std::string line = text;
        char* cursor = &line[0];
        while (assembleLine(&cursor, debug)) {
        }
    }
    return bytesFrom(cache, start);
}

void AsmTest::setBlockLines(Strings lines, int throwAt)
{
    gBlockLines = std::move(lines);
    gNextBlockLine = 0;
    gThrowAt = throwAt;
    gPhysicalLineSupplier = blockLineSupplier;
    resetPreprocessorInput();
}

void AsmTest::readBlockLinesFromProgramStream()
{
    gPhysicalLineSupplier = programStreamLine;
    // The counting capture knows only the in-memory lines and could not rewind a file.
    gInputPositionCapture = gDefaultCapture;
    gInputState = kInputProgram;
    currentLineCounter() = 0;
    resetPreprocessorInput();
}

void AsmTest::directives(Strings lines)
{
    setBlockLines(std::move(lines));
    readAll();
}

int AsmTest::measurements()
{
    return gMeasurements;
}

void AsmTest::compileBlock(uint8_t debug, uint8_t toConstants)
{
    // The caller opened the block at its "#asm".
    trackBlock(kAsmOpen, 1, 1);
    compileAsmBlock(debug, 0, toConstants);
}

void AsmTest::assembleGeneratedLines(bool on)
{
    // Without a hook the generated lines are assembled; with the fixture's hook back in place it
    // receives them instead.
    gGeneratedLineHook = on ? nullptr : gFixtureHook;
}
