// asmlines: a test tool that assembles a file of assembly lines for one CPU
// from a given origin and prints one line per source line: the address, a
// colon and the bytes ("4000: 78 4A"), or "error NNN: text" for a line that
// fails. Forward references are resolved before anything is printed.
//   asmlines --cpu kx5|z180 [--org 0x4000] file
// From the shell, after ./run-tests has built it and made the Wine prefix:
//   WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
//   wine build/bin/asmlines.exe --cpu kx5 --org 0x4000 lines.asm
#include "compcore/asm/line_assembler.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "tests/compcore/asm/tool_options.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/directives.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kSymbolLimit = 2000;
// Where xmem code goes when the origin is a root address (align pads
// through generated lines, which check the xmem cache's room).
constexpr uint32_t kXmemStart = 0x10E000;

// The numbered texts an assembly line can end in.
constexpr unsigned kMessageNumbers[] = {
    400,  408,  427,  432,  433,  452,  460,  461,  491,  531,  540,  541,  542,  547,  664,  665,  666,  667,
    756,  757,  758,  759,  760,  761,  762,  763,  764,  765,  766,  767,  768,  769,  770,  771,
    772,  773,  774,  775,  776,  777,  784,  785,  786,  787,  2023, 2047, 2052, 3032, 3033, 3034,
    3035, 3040, 2070, 2071, 2072, 2167, 2168,
};

std::string programDirectory()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, length);
    const size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

int answerOk(HWND, const char*, const char*, UINT)
{
    return IDOK;
}

// "error NNN: text" (or "error: text" for the assembler's literal texts).
std::string errorLine(const sError& entry)
{
    static const char kMarker[] = ": ERROR: ";
    std::string text = entry.text;
    const size_t marker = text.find(kMarker);
    if (marker != std::string::npos)
        text = text.substr(marker + std::strlen(kMarker));
    std::vector<char> message(kSplitLimit + 1);
    splitMessageText(text.c_str(), message.data(), nullptr);
    text = message.data();
    for (unsigned number : kMessageNumbers) {
        std::vector<char> pattern(kSplitLimit + 1);
        splitMessageText(loadResourceString(number), pattern.data(), nullptr);
        if (matchesMessagePattern(text.c_str(), pattern.data()))
            return "error " + std::to_string(number) + ": " + text;
    }
    return "error: " + text;
}

std::string addressText(ADDR24 address)
{
    char text[16];
    if (addr24InXmemWindow(address))
        std::snprintf(text, sizeof text, "%02X:%04X", address.page, address.offset);
    else
        std::snprintf(text, sizeof text, "%04X", address.offset);
    return text;
}

// " 4A": a blank and the byte in two capital hex digits.
void appendHexByte(std::string& text, uint8_t byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
}

struct AssembledLine {
    ADDR24 address;
    int32_t length;
    std::string error;
};

// The origin directives the tool's code lands in, read by the preprocessor
// like a program's.
std::vector<std::string> gDirectiveLines;
size_t gNextDirectiveLine = 0;

const char* directiveLine()
{
    return gNextDirectiveLine < gDirectiveLines.size() ? gDirectiveLines[gNextDirectiveLine++].c_str() : nullptr;
}

void defineOrigins(ADDR24 origin, bool inXmem)
{
    char root[96];
    char xmem[96];
    const ADDR24 rootStart = inXmem ? makeAddr24(0, 0) : origin;
    const ADDR24 xmemStart = inXmem ? origin : toAddr24(kXmemStart);
    std::snprintf(root, sizeof root, "#rcodorg rootcode 0 0x%X 0x%X apply", rootStart.offset,
                  0xE000u - rootStart.offset);
    std::snprintf(xmem, sizeof xmem, "#xcodorg xmemcode 0x%X 0x%X 0x%X apply", xmemStart.page, xmemStart.offset,
                  0x10000u - xmemStart.offset);
    gDirectiveLines = {root, xmem};
    gPhysicalLineSupplier = directiveLine;
    // Origin directives exist on the maker's CPU only; the code of either
    // CPU lands in them the same way.
    const int cpu = gTargetCpuFlag;
    gTargetCpuFlag = 1;
    while (gNextDirectiveLine < gDirectiveLines.size()) {
        readLogicalLine();
        processDirectives();
    }
    gTargetCpuFlag = cpu;
    gPhysicalLineSupplier = nullptr;
}

void setUpCompiler(const ToolOptions& options)
{
    setModalBoxFunction(answerOk);
    gResourceModuleHandle = LoadLibraryA((programDirectory() + "ENGLISH.DLL").c_str());
    buildCharClassTable();
    initQnStrings();
    initPreprocessorStatics();
    gLimitSym = kSymbolLimit;
    gCompileWithBios = 1;
    gMaxSeriousWarnings = 100;
    gMaxTrivialWarnings = 100;
    gDiagnosticsEnabled = 1;
    gXmemWindowBase = 0xE000;
    selectTargetCpu(options.cpu);
    initCompilerTables();
    gFixupsEnabled = 1;
    clearErrorList();
    selectEmitCacheSet(0);
    const ADDR24 origin = toAddr24(options.origin);
    const bool inXmem = addr24InXmemWindow(origin);
    defineOrigins(origin, inXmem);
    gCurrentCodeCache = inXmem ? gCacheSelection.xmemCode : gCacheSelection.rootCode;
    gSourceMode = 0;
}

int assembleFile(const ToolOptions& options)
{
    std::ifstream in;
    if (!openToolInput("asmlines", options.file, in))
        return 1;
    std::vector<std::string> source;
    source.reserve(4096);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        source.push_back(line);
    }

    setUpCompiler(options);

    std::vector<AssembledLine> results;
    results.reserve(source.size());
    for (const std::string& text : source) {
        clearErrorList();
        const ADDR24 start = gCurrentCodeCache->current();
        try {
            // Each line stands where an assembly line of a compile does, so
            // that a "c" line's statement is closed in it.
            char* cursor = takeLogicalLine(text);
            while (assembleLine(&cursor, false)) {
            }
        } catch (const xErr&) {
            // A fatal error is listed like any other; the next line goes on.
            gSuppressErrors = 0;
        }
        AssembledLine result{start, addr24Diff(gCurrentCodeCache->current(), start), ""};
        for (const sError* entry = gErrorState.head; entry; entry = entry->next)
            if (entry->kind == kErrorKind) {
                result.error = errorLine(*entry);
                break;
            }
        results.push_back(std::move(result));
        clearCurrentLine();
    }
    // The lines form one local label scope: its end moves the uses of labels
    // defined as global ones ("x::") to them, which patches them.
    clearErrorList();
    reportUndefinedLabels(1);
    clearErrorList();
    setLineStart(gCurrentLineArea);

    for (const AssembledLine& result : results) {
        if (!result.error.empty()) {
            toolPrintf("%s\n", result.error.c_str());
            continue;
        }
        std::string bytes;
        for (int32_t i = 0; i < result.length; ++i)
            appendHexByte(bytes, gCurrentCodeCache->readByteAt(addr24Add(result.address, i)));
        toolPrintf("%s:%s\n", addressText(result.address).c_str(), bytes.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ToolOptions options;
    if (!parseToolOptions(argc, argv, options))
        return toolUsage("asmlines");
    bufferToolOutput();
    return runToolGuarded("asmlines", [&] { return assembleFile(options); });
}
