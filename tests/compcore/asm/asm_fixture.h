// Test support of the line assembler: compile tables and emit caches set up
// as a compile has them, root code at 0x4000, lines assembled one by one or
// read as a block through the preprocessor from lines the test can rewind.
#pragma once

#include "tests/compcore/codegen/emit_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

class AsmTest : public EmitTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Assembles each line at the current code address (as an "asm" line
    // does, '$' separators included); answers the bytes they added to the
    // current code cache.
    static Bytes assemble(const Strings& lines, bool debug = false);
    // The bytes of the cache from the address to its current address.
    static Bytes bytesFrom(EmitCache& cache, ADDR24 start);

    // The lines a block reads: the preprocessor takes them from here, and a
    // measuring pass rewinds here. throwAt: the line index whose reading
    // throws xUserCancel (-1 none).
    static void setBlockLines(Strings lines, int throwAt = -1);
    // The block lines come from the program stream instead, which the
    // measuring pass rewinds as in a compile.
    static void readBlockLinesFromProgramStream();
    // Runs directive lines through the preprocessor (the block lines' way).
    static void directives(Strings lines);
    // How many times a block captured the input to measure.
    static int measurements();
    // Runs "#asm" ... "#endasm" from the block lines (the caller's "#asm"
    // line already read).
    static void compileBlock(uint8_t debug = 0, uint8_t toConstants = 0);

    // The generated lines go to the assembler (true) or are only recorded
    // into emittedAsmLines() (false, the emit fixture's default).
    static void assembleGeneratedLines(bool on);
};
