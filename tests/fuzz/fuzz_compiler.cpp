/*
 * Surrounds a fuzz input with the compiler state it needs, then brings that state back for the
 * next input. Everything works on the compiler's globals, so one program is read at a time and
 * what one step leaves behind is seen by the next. Services come first, then the installed
 * libraries, whose folder the loading of the masters relies on. A reading pulls physical lines
 * through a counting supplier into the preprocessor, and has to be ended before another begins.
 * Summaries read the message list, so they must be taken before the check that empties it.
 */
#include "tests/fuzz/fuzz_compiler.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/map_file.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/directives.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "tests/compcore/support/reading_head_start.h"
#include "tests/fuzz/fuzz_support.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

int gShownBoxes = 0;

// The longest input a driver makes (its forced messages can all be listed).
constexpr int kMaxForcedEntries = 256 * 1024;

int answerBox(HWND, const char*, const char*, UINT)
{
    ++gShownBoxes;
    return IDOK;
}

void dropLine(const char*) {}

// Kept here because the supplier takes no arguments; a new reading replaces the names and restarts
// the line count.
std::vector<std::string> gLibraryNames;
uint32_t gDeliveredLines = 0;

// Stands between the preprocessor and nextSourceLine during a reading. Lines pass through
// unchanged, and the null at the end of the source is passed on but not counted.
const char* pendingNamesSupplier()
{
    const char* line = nextSourceLine();
    if (line)
        ++gDeliveredLines;
    // Names match as bare substrings: "abs" is also referenced by a line holding "fabs(x)" or by a
    // comment. An empty name would match every line.
    if (line)
        for (const std::string& name : gLibraryNames)
            if (std::strstr(line, name.c_str()))
                referenceLabel(name.c_str(), gNullAddress, kFixupGlobal | kFixupNoPatch, 0, 0, nullptr);
    return line;
}

std::string fixtureFolder()
{
    return fuzzProgramFolder() + "..\\fixtures\\";
}

}  // namespace

void setUpCompilerServices()
{
    setModalBoxFunction(answerBox);
    setBusyLineSink(dropLine);
    gResourceModuleHandle = LoadLibraryA((fuzzProgramFolder() + "ENGLISH.DLL").c_str());
    if (!gResourceModuleHandle)
        throw std::runtime_error("ENGLISH.DLL is not beside the driver");
    buildCharClassTable();
    // A table that already exists is kept, so strings interned earlier stay valid.
    if (!gStringTable)
        initQnStrings();
}

int takeShownBoxCount()
{
    const int count = gShownBoxes;
    gShownBoxes = 0;
    return count;
}

// The walk stops at the first fault, and only that one is reported. The list is emptied whatever
// the walk found, so a fault is not reported again for the next input.
std::string takeMessageListState()
{
    std::string wrong;
    int entries = 0;
    for (const sError* entry = gErrorState.head; entry && wrong.empty(); entry = entry->next) {
        ++entries;
        // A text of exactly kErrorTextLimit characters still passes; lines and columns count from
        // 1.
        if (!entry->text || std::strlen(entry->text) > static_cast<size_t>(kErrorTextLimit))
            wrong = "a listed message text is missing or too long";
        else if (entry->line < 1 || entry->column < 1)
            wrong = "a listed message has no position";
        // Past the stop only the forced bracket messages are listed, at most
        // one per character of an input; more than that means a cycle.
        else if (entries > kErrorListStop + kMaxForcedEntries)
            wrong = "the message list does not end";
    }
    // Compared only after a complete walk, since one cut short by a fault has counted just part of
    // the list.
    if (wrong.empty() && entries != gErrorState.count)
        wrong = "the message list holds " + std::to_string(entries) + " entries but counts " +
                std::to_string(gErrorState.count);
    // A fatal error leaves the list closed until the next compile opens it.
    clearErrorList();
    gErrorCount = 0;
    gSuppressErrors = 0;
    if (wrong.empty() && (gErrorState.head || gErrorState.count))
        wrong = "the message list is not empty after clearing";
    return wrong;
}

void installFixtureLibraries()
{
    const std::string from = fixtureFolder() + "libs\\";
    // FALSE lets the copy replace files that an earlier run left in the current folder.
    for (const char* name : {"Lib.dir", "DEFAULT.H", "MATHX.LIB", "SECRET.SRC"})
        CopyFileA((from + name).c_str(), name, FALSE);
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string path = folder;
    // A drive root such as "C:\" already ends in a backslash, while "C:\work" does not; file names
    // are appended directly below.
    if (path.back() != '\\')
        path += '\\';
    // Reads the copy made above, so the copying has to come first.
    encipherLibraryFile((path + "SECRET.SRC").c_str(), (path + "SECRET.LIB").c_str(), 0x5EC12E7);
    lstrcpynA(gExeDir, path.c_str(), sizeof gExeDir);
    lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
}

std::string corpusFolder(const char* name)
{
    return fixtureFolder() + "fuzz\\" + name + "\\";
}

std::vector<std::string> corpusOf(const char* name, const char* pattern)
{
    std::vector<std::string> inputs;
    const std::string folder = corpusFolder(name);
    for (const std::string& file : filesUnder(folder, pattern))
        inputs.push_back(readFuzzFile(folder + file));
    return inputs;
}

std::vector<std::string> libraryFixtureCorpus()
{
    std::vector<std::string> inputs;
    for (const char* name : {"DEFAULT.H", "MATHX.LIB", "SECRET.SRC"})
        inputs.push_back(readFuzzFile(fixtureFolder() + "libs\\" + name));
    return inputs;
}

// Starts from new masters with the remembered folder and time cleared, so nothing of an earlier
// load carries over. Needs gExeDir and gLibDirFile set beforehand.
void loadLibraries()
{
    gCompileWithBios = 0;
    gCompileOutputFlags = 0x31;
    gLibFolder[0] = 0;
    gLibDirTime = 0;
    destroyLibraryMasters();
    createLibraryMasters();
    clearBreakpointTable();
    loadLibraryDirectory(gExeDir, false);
}

// Leaves the stream open and its own supplier installed, on return as well as after an exception;
// endProgram undoes both.
void readProgram(const std::string& path, const std::vector<std::string>& libraryNames)
{
    gLibraryNames = libraryNames;
    gDeliveredLines = 0;
    // Each compile brings the masters up to date: the names a "#use" of the
    // last one entered are taken out again.
    loadLibraryDirectory(gExeDir, false);
    startReadingHead();
    lstrcpynA(gCompileFileName, path.c_str(), sizeof gCompileFileName);
    // Binary mode hands carriage returns and Ctrl-Z bytes to the reader as they stand in the
    // input.
    gProgramStream = std::fopen(gCompileFileName, "rb");
    clearLinkedFlags(gModuleMaster);
    clearPendingLibraryNames();
    resetPreprocessorInput();
    resetSourceInput(1, 1);
    gPhysicalLineSupplier = pendingNamesSupplier;
    for (;;) {
        readLogicalLine();
        processDirectives();
        // The reading ends only when the input is exhausted, the current line is used up to its
        // terminating zero, and continueAfterProgramEnd finds nothing more to read. That call
        // comes last, so it is not made while text is still waiting.
        if (gEndOfInput && *gSourceCursor == 0 && !continueAfterProgramEnd())
            break;
    }
}

std::string messagesSummary()
{
    std::string text = std::to_string(gErrorState.count) + " messages listed";
    if (gErrorState.head)
        text += std::string(", the first: ") + gErrorState.head->text;
    return text;
}

std::string programSummary()
{
    return std::to_string(gDeliveredLines) + " lines delivered, " + messagesSummary();
}

void endProgram()
{
    endSourceInput();
    // The test covers a file that could not be opened, and the null set afterwards keeps a second
    // call from closing the stream twice.
    if (gProgramStream) {
        std::fclose(gProgramStream);
        gProgramStream = nullptr;
    }
    releaseSourceInput();
    gPhysicalLineSupplier = nextSourceLine;
    resetPreprocessorInput();
    releasePreprocessorStatics();
    gBlockStack.clear();
    gMacroTable.clear();
    resetMacroNesting();
    reportUndefinedLabels(7);
    // The map's entries of every definition and function: a compile drops
    // them when it opens its map, which a driver that writes none never does.
    clearMapEntries();
}
