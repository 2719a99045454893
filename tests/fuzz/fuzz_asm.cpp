// Fuzz driver of the line assembler and its expression evaluator: each input
// is a run of assembly lines, assembled one by one as inline-assembly lines
// are (with '$' separators), on one of the two CPUs, into root code; the
// lines form one local label scope.
#include "compcore/asm/asm_tables.h"
#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/addr24.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/origins.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/directives.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/shell_settings.h"
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"

#include <cstring>
#include <functional>

namespace {

constexpr uint16_t kSymbolLimit = 2000;

std::vector<std::string> gDirectiveLines;
size_t gNextDirectiveLine = 0;

const char* directiveLine()
{
    return gNextDirectiveLine < gDirectiveLines.size() ? gDirectiveLines[gNextDirectiveLine++].c_str() : nullptr;
}

void resetCache(EmitCache* cache)
{
    if (!cache)
        return;
    const EmitCache fresh(cache->direction(), cache->capacity(), cache->overflowMessage(), cache->regionKind());
    *cache = fresh;
}

// Every cache and origin back to the state at program start, then root code
// at 0x4000 and xmem code behind it, as the program's origin lines make them.
void resetCodeSpace()
{
    gOriginContainer.clear();
    for (EmitCache* cache : gEmitCacheTable)
        resetCache(cache);
    resetCache(&gNullCache);
    gCacheSelection = CacheSelection{};
    resetEmitCompileState();
    gLastCodeAddress = gNullAddress;
    gXmemCodeFinished = 0;
    gRootCodeFinished = 0;
    gCurrentOriginIndex = -1;
    gMemoryMap = MemoryMap{};
    gTempCompileMode = 0;
    gBiosCompileFlag = 0;
    selectEmitCacheSet(0);
    gDirectiveLines = {"#rcodorg rootcode 0 0x4000 0xA000 apply", "#xcodorg xmemcode 0x10 0xE000 0x2000 apply"};
    gNextDirectiveLine = 0;
    gPhysicalLineSupplier = directiveLine;
    const int cpu = gTargetCpuFlag;
    gTargetCpuFlag = 1;
    resetPreprocessorInput();
    while (gNextDirectiveLine < gDirectiveLines.size()) {
        readLogicalLine();
        processDirectives();
    }
    gTargetCpuFlag = cpu;
    gPhysicalLineSupplier = nullptr;
    gCurrentCodeCache = gCacheSelection.rootCode;
    gSourceMode = 0;
}

class AsmTarget : public FuzzTarget {
public:
    const char* name() const override { return "asm"; }

    void setUp() override
    {
        setUpCompilerServices();
        initPreprocessorStatics();
        gLimitSym = kSymbolLimit;
        gCompileWithBios = 1;
        gMaxSeriousWarnings = 100;
        gMaxTrivialWarnings = 100;
        gDiagnosticsEnabled = 1;
        gXmemWindowBase = 0xE000;
        initCompilerTables();
        gFixupsEnabled = 1;
        clearErrorList();
    }

    std::vector<std::string> corpus() override { return corpusOf("asm", "*.asm"); }
    bool usesFiles() const override { return false; }

    std::vector<std::string> tokens() override
    {
        return {"ld",   "add",  "adc",  "sub",   "sbc",  "and",  "or",   "xor",  "cp",   "inc",  "dec",  "push",
                "pop",  "jp",   "jr",   "djnz",  "call", "ret",  "reti", "rst",  "ex",   "exx",  "halt", "nop",
                "im",   "in0",  "out0", "mlt",   "tst",  "ldir", "lddr", "bit",  "set",  "res",  "rl",   "rr",
                "sla",  "sra",  "srl",  "db",    "dw",   "dd",   "ds",   "equ",  "align", "even", "odd",  "ljp",
                "lcall", "lret", "ipset", "ipres", "altd", "ioi", "ioe", "ld'",  "a",    "b",    "c",    "d",
                "e",    "h",    "l",    "hl",    "de",   "bc",   "sp",   "ix",   "iy",   "af",   "af'",  "(hl)",
                "(ix+", "(iy-", ")",    "(",     ",",    "$",    "$$",   ":",    "::",   "nz",   "z",    "nc",
                "po",   "pe",   "p",    "m",     "+",    "-",    "*",    "/",    "%",    "<<",   ">>",   "&",
                "|",    "^",    "~",    "!",     "<",    ">",    "==",   "!=",   "@",    "\"ab\"", "'a'", "0x",
                "0FFFFh", "1234h", "0b101", "255", "-128", "65535", "65536", "label", "loop:", "start::",
                ";",    "\\",   "@PC",  "@SP",   "@LENGTH", "sizeof", "lo", "hi", "#",   "xpc",  "eir",  "iir"};
    }

    void run(const std::string& input) override
    {
        selectTargetCpu((std::hash<std::string>()(input) & 1) ? kMakerCpu : kZ180Cpu);
        selectAssemblerTables();
        // The compile start: the labels and symbols of the input before are
        // gone, as they are for the next compile in the IDE.
        initCompilerTables();
        resetCodeSpace();
        clearErrorList();
        for (const std::string& text : splitLines(input)) {
            try {
                // Each line stands where an assembly line of a compile does,
                // so that a "c" line's statement is closed in it.
                char* cursor = takeLogicalLine(text);
                while (assembleLine(&cursor, false)) {
                }
            } catch (const xErr&) {
                // A fatal error ends the line; the next line goes on.
                gSuppressErrors = 0;
            }
            clearCurrentLine();
        }
        // The end of the lines' label scope resolves and patches their uses.
        reportUndefinedLabels(1);
    }

    std::string summary() override
    {
        return std::to_string(addr24Diff(gCurrentCodeCache->current(), makeAddr24(0, 0x4000))) +
               " bytes of root code, " + messagesSummary();
    }

    std::string cleanUp() override
    {
        setLineStart(gCurrentLineArea);
        reportUndefinedLabels(7);
        gFunctionFlags[0] = 0;
        clearAssemblerPassFlags();
        return takeMessageListState();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    AsmTarget target;
    return runFuzzDriver(argc, argv, target);
}
