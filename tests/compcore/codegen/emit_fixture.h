// Test support of the emit caches: fresh caches, origins and switches for
// each test, origin directives read through the preprocessor, and a record
// of every block the caches hand to the image writer.
#pragma once

#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/origins.h"
#include "tests/compcore/codegen/write_recorder.h"

#include <cstdarg>
#include <string>
#include <vector>

// A line the code under test emitted through emitAsmLine, with the cache and
// address it was emitted at. The fixture takes the lines in place of the
// assembler; "ljp N" puts 0xC7 and the three bytes of N into the cache.
struct EmittedLine {
    std::string text;
    EmitCache* cache;
    ADDR24 address;
};
std::vector<EmittedLine>& emittedAsmLines();

class EmitTest : public InputTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the lines through the preprocessor (the directives act); answers
    // the ordinary lines.
    static std::vector<std::string> run(std::vector<std::string> lines);
    // From now on every block written reaches the recorder whole (a watch
    // function's compile with every page below "rome"): for tests that
    // expect no diagnostic.
    static void recordWrites();
    static const std::vector<LogicalWrite>& writes() { return recordedLogicalWrites(); }

    static EmitCache& rootCode() { return *gEmitCacheTable[kRootCodeCache]; }
    static EmitCache& xmemCode() { return *gEmitCacheTable[kXmemCodeCache]; }
    static EmitCache& rootVariables() { return *gEmitCacheTable[kRootVariablesCache]; }
    static OriginDirective& origin(const char* name);
    // A numbered text formatted with the arguments.
    static std::string numbered(unsigned number, ...);
};

ADDR24 at(uint8_t page, uint16_t offset);
// An address as "pp:oooo" for readable failures.
std::string show(ADDR24 address);
