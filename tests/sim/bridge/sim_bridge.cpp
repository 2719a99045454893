// The bridge between a compile and the simulator.
#include "tests/sim/bridge/sim_bridge.h"

#include "compcore/asm/asm_block.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/addr24.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/directives.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/source_cursor.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace sim {

namespace {

// The lines the preprocessor reads while a kit module is assembled.
std::vector<std::string> gKitLines;
size_t gNextKitLine = 0;

const char* kitLineSupplier()
{
    if (gNextKitLine >= gKitLines.size())
        return nullptr;
    currentLineCounter() = static_cast<uint16_t>(gNextKitLine + 1);
    return gKitLines[gNextKitLine++].c_str();
}

// Restores a global character buffer when it goes out of scope.
template <size_t N> class SavedText {
public:
    explicit SavedText(char (&text)[N]) : text_(text) { std::memcpy(saved_, text, N); }
    ~SavedText() { std::memcpy(text_, saved_, N); }
    SavedText(const SavedText&) = delete;
    SavedText& operator=(const SavedText&) = delete;

private:
    char (&text_)[N];
    char saved_[N];
};

void setLines(std::vector<std::string> lines)
{
    gKitLines = std::move(lines);
    gNextKitLine = 0;
    gPhysicalLineSupplier = kitLineSupplier;
    resetPreprocessorInput();
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool readBody(const QModEntry& module, std::string& body)
{
    std::ifstream in(module.library->path.text(), std::ios::binary);
    if (!in)
        return false;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (module.bodyEnd > text.size() || module.bodyStart > module.bodyEnd)
        return false;
    body = text.substr(module.bodyStart, module.bodyEnd - module.bodyStart);
    return true;
}

bool startsWithWord(const char* text, const char* word)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    const size_t length = std::strlen(word);
    return std::strncmp(text, word, length) == 0 &&
           (text[length] == 0 || text[length] == ' ' || text[length] == '\t');
}

// The bit module's C functions BIT, RES and SET only jump to their rt_
// entries, and this loader defines those names at the entries itself
// (defineInstructionNamedEntry): a C definition is passed over up to its
// closing "}" line.
void skipCFunction()
{
    for (;;) {
        readLogicalLine();
        if (gEndOfInput && *gSourceCursor == 0)
            return;
        const char* text = gSourceCursor;
        while (*text == ' ' || *text == '\t')
            ++text;
        if (startsWithWord(text, "}"))
            return;
    }
}

// Runs the module's lines through the preprocessor; each "#asm" block goes
// to the block assembler. Answers "" or what is wrong.
std::string assembleModule(const std::string& name, const std::string& body)
{
    // The lines are library bodies, as when the linker pulls a module.
    const uint16_t inputState = gInputState;
    gInputState = kInputBodies;
    struct Restore {
        uint16_t state;
        ~Restore() { gInputState = state; }
    } restore{inputState};
    setLines(splitLines(body));
    for (;;) {
        readLogicalLine();
        processDirectives();
        if (gEndOfInput && *gSourceCursor == 0)
            return "";
        if (startsWithWord(gSourceCursor, "#asm")) {
            trackBlock(kAsmOpen, 1, 1);
            compileAsmBlock(0, 0, 0);
            continue;
        }
        const char* text = gSourceCursor;
        while (*text == ' ' || *text == '\t')
            ++text;
        if (startsWithWord(text, "nodebug")) {
            skipCFunction();
            continue;
        }
        if (*text != 0)
            return "the kit module of " + name + " has text outside #asm: " + text;
    }
}

// The newest entry of the message list (empty when there is none).
std::string lastListedText()
{
    const sError* last = gErrorState.head;
    while (last && last->next)
        last = last->next;
    return last ? last->text : "";
}

// The pending global labels that are still undefined, in the list's order.
std::vector<std::string> pendingNames()
{
    // Ending the local scope moves its uses of global labels to the global
    // scope, as the end of a function or top-level block does.
    reportUndefinedLabels(1);
    pruneGlobalFixupList();
    std::vector<std::string> names;
    gPendingGlobalLabels.forEach(
        [](FixupAssoc* assoc, std::vector<std::string>* out) { out->push_back(assoc->key().text()); }, &names);
    return names;
}

// A routine spelled like an instruction (BIT, RES, SET) cannot be an assembly
// label: its module defines rt_NAME, and the name is defined at that entry.
bool defineInstructionNamedEntry(const std::string& name)
{
    const symbol* entry = lookupSymbol(("rt_" + name).c_str(), 0, gGlobalSymbols);
    if (!entry || entry->address.offset == 0)
        return false;
    defineAsmLabel(name.c_str(), entry->address, true);
    return true;
}

// Copies the kit's files (not its index files) into the folder: a fresh
// installation is always scanned, so an index left from an older kit can
// never point into changed text.
bool copyKit(const std::string& kitFolder, const TempFolder& copy)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((kitFolder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        const std::string name = found.cFileName;
        const size_t dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || lstrcmpiA(extension.c_str(), ".MD1") == 0 ||
            lstrcmpiA(extension.c_str(), ".HX1") == 0)
            continue;
        copy.copyIn(kitFolder + name, name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

} // namespace

void loadWrittenBytes(Simulator& simulator)
{
    for (EmitCache* cache : gEmitCacheTable)
        if (cache)
            cache->flush();
    forEachWrittenRange([&simulator](uint32_t physical, uint32_t count, const uint8_t* bytes) {
        simulator.memory().load(physical, bytes, count);
    });
}

std::string targetKitFolder()
{
    return testProgramDir() + "..\\fixtures\\target\\";
}

std::string loadTargetKit(Simulator& simulator, const std::string& kitFolder, uint16_t origin)
{
    const SavedText<sizeof gExeDir> exeDir(gExeDir);
    const SavedText<sizeof gLibDirFile> libDirFile(gLibDirFile);
    const SavedText<sizeof gLibFolder> libFolder(gLibFolder);
    const PhysicalLineSupplier supplier = gPhysicalLineSupplier;
    const TempFolder copy;
    if (!copyKit(kitFolder, copy))
        return "cannot read the kit folder " + kitFolder;
    lstrcpynA(gExeDir, copy.path().c_str(), sizeof gExeDir);
    lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
    gLibFolder[0] = 0;
    gLibDirTime = 0;
    if (loadLibraryDirectory(copy.path().c_str(), false) != 0)
        return "cannot read " + kitFolder + "Lib.dir";
    // The CPU names every compile predefines, so that modules can test
    // "#if TARGETCPU == KX5".
    for (const auto& cpu : {std::make_pair("Z180", "0"), std::make_pair("KX5", "1")})
        if (!findMacro(gMacroTable, cpu.first))
            defineMacro(cpu.first, cpu.second);
    // Every kit library counts as used: its module names enter the master.
    for (auto* node = gModuleMaster->libraries.head(); node; node = node->next)
        if (!(node->item->flags & kLibraryRegistered))
            registerLibraryModules(node->item, gModuleMaster, false, true);

    // The kit's own root origin, which the code cache then writes at.
    char directive[96];
    std::snprintf(directive, sizeof directive, "#rcodorg targetkit 0 0x%X 0x%X apply", origin,
                  0xE000u - origin);
    setLines({directive});
    readLogicalLine();
    processDirectives();
    setEmitAddress(makeAddr24(0, origin));

    std::string failure;
    const uint16_t errorsBefore = gErrorCount;
    for (std::vector<std::string> names = pendingNames(); failure.empty() && !names.empty();
         names = pendingNames()) {
        const std::string& name = names.front();
        QModEntry* module = gModuleMaster->contains(ModName{QnString(name.c_str()), nullptr});
        if (!module) {
            failure = "no kit module defines " + name;
            break;
        }
        if (module->flags & kModuleLinked) {
            if (defineInstructionNamedEntry(name))
                continue;
            failure = "the kit module listing " + name + " does not define it";
            break;
        }
        module->flags |= kModuleLinked;
        std::string body;
        if (!readBody(*module, body)) {
            failure = "cannot read the kit module of " + name;
            break;
        }
        failure = assembleModule(name, body);
        if (failure.empty() && gErrorCount != errorsBefore)
            failure = "the kit module of " + name + " does not assemble: " + lastListedText();
    }
    gPhysicalLineSupplier = supplier;
    if (failure.empty())
        loadWrittenBytes(simulator);
    return failure;
}

} // namespace sim
