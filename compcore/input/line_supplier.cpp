// The line supplier (see line_supplier.h).
#include "compcore/input/line_supplier.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/version.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/library_yield.h"
#include "compcore/frontend/missing_brace.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/source_editors.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/directives.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/saved_line_rest.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/breakpoints.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

// Supplies the physical lines of a compile one per nextSourceLine call, with gInputState selecting
// the source. A normal compile starts with a few made-up prologue lines, goes on to the program,
// stops once at its end, and reads the needed library bodies after continueAfterProgramEnd. Two
// detours interrupt that path: useLibrary stacks the current state and reads a library's headers
// until popUseSource restores it, and interleaveLibraryCode compiles pending bodies between two
// program items. Each switch must leave state, line, column and current file in agreement, because
// spans, messages and the line counter are taken from them.
uint16_t gInputState = kInputProgram;
uint16_t gInputLine = 0;
// Characters to skip in the next program line. nextSourceLine uses it once and sets it back to 0,
// so only the first line after a reposition is cut.
uint8_t gInputColumn = 0;
uint16_t gPrologueCountdown = 0;
uint16_t gProgressLines = 0;
// Program lines still to pass before the next progress message; it counts only while
// gProgressLines is nonzero.
uint16_t gProgressCountdown = 0;
char gInputFileName[kInputFileNameSize + 1] = {};
int16_t gInputIsProgram = 0;
char gSupplierLine[kSupplierLineSize] = {};
const char* gLineArray[kLineArraySize] = {};
uint32_t gProgramLinePos = 0;
// Counts passes of the loop in nextSourceLine, so the end of a header source and the end of input
// add to it as well as the lines delivered.
uint32_t gSuppliedLineCount = 0;
uint8_t gSavedFunctionFlags[3] = {};
// Owned here: releaseSourceInput deletes it and clears gModuleReaderPath along with it.
TQnEncrypt* gModuleReader = nullptr;
char gModuleReaderPath[260] = {};
uint16_t gPendingReferenceCount = 0;

namespace {

constexpr unsigned kModifiedInEditorText = 810;

// Where the program goes on after library bodies compiled between two of its
// items. A forced switch has set the program's stream back to the start of
// its last line, which is read again; an automatic one comes with the cursor
// at the next item, the stream already past the line it stands in, so the
// rest of that line is kept and the cursor goes on from it.
struct ProgramResume {
    // The member initializers take the snapshot at construction, so the object must be built
    // before the body source overwrites the cursor and gInputLine.
    SavedLineRest rest;
    uint16_t line = gInputLine;
    uint8_t column = gInputColumn;
};
std::optional<ProgramResume> gProgramResume;

}  // namespace

_glineStkItem* gUseStackTop = nullptr;

namespace {

constexpr unsigned kProgressText = 750;
constexpr uint8_t kOutputFlagRomToRam = 0x20;

ProgThread gProgramSource;
LbRegLnkThread gBodySource;
// The program has ended and the library bodies wait for the front end.
bool gProgramEndHeld = false;

// The prologue line for a countdown of 5 to 2.
const char* prologueLine(uint16_t countdown)
{
    const unsigned version = getVersionCode();
    if (gCompileWithBios) {
        switch (countdown) {
        case 5:
            std::snprintf(gSupplierLine, sizeof gSupplierLine, "#define ROM %d",
                          (gCompileOutputFlags & kOutputFlagRomToRam) ? 0 : 1);
            return gSupplierLine;
        case 4:
            std::snprintf(gSupplierLine, sizeof gSupplierLine, "#define CC_VER 0x%x", version);
            return gSupplierLine;
        case 2:
            std::snprintf(gSupplierLine, sizeof gSupplierLine, "#define __Vireon__ 0x%x", version);
            return gSupplierLine;
        default:
            return "";
        }
    }
    if (countdown == 3) {
        std::snprintf(gSupplierLine, sizeof gSupplierLine, "#use %s", gDefaultHeader);
        return gSupplierLine;
    }
    return "";
}

// The state passed in decides what follows the last body: kInputBodies ends the input, while
// kInputInterleavedBodies lets interleaveLibraryCode return to the program.
void bindBodySource(uint16_t state)
{
    gInputState = state;
    gBodyThread->setMaster(gModuleMaster);
    gBodyThread->restart();
}

QLibEntry* libraryOfName(const char* name)
{
    if (!gModuleMaster)
        return nullptr;
    // A library of an earlier load that no line lists now is not offered.
    for (auto* node = gModuleMaster->libraries.head(); node; node = node->next)
        if (samePath(fileNamePart(node->item->path.text()), name) && isListedLibrary(node->item->path.text()))
            return node->item;
    return nullptr;
}

}  // namespace

ProgThread* gProgramThread = &gProgramSource;
uint32_t gProgramEndCount = 0;
LbRegLnkThread* gBodyThread = &gBodySource;

void setCurrentInputFile(const char* name, int16_t isProgram)
{
    // The name is copied, cut to 259 characters if longer, so the caller may free its own;
    // popUseSource deletes the item holding it right afterwards. Null becomes an empty name.
    lstrcpynA(gInputFileName, name ? name : "", sizeof gInputFileName);
    gInputIsProgram = isProgram;
    setErrorFile(gInputFileName, static_cast<uint8_t>(isProgram));
}

const char* nextSourceLine()
{
    // Loops only when a header source runs out: the source below it then supplies the line within
    // the same call.
    for (;;) {
        ++gSuppliedLineCount;
        const char* result = nullptr;
        if (gInputState == kInputPrologue) {
            // The countdown drops before the line is handed out. At 3 the "#use" line goes out
            // with 2 left, so when the headers it pulls in are popped, the prologue resumes at
            // step 2.
            if (gPrologueCountdown >= 2 && gPrologueCountdown <= 5)
                return prologueLine(gPrologueCountdown--);
            if (gPrologueCountdown != 0)
                --gPrologueCountdown;
            // With the countdown at 1 or 0 the prologue is over, and the same call falls through
            // to read the program's first line.
            gProgramThread->restart();
            gInputState = kInputProgram;
            gInputColumn = 0;
        }
        if (gInputState == kInputProgram) {
            if (gProgramThread->hasMore()) {
                gProgramThread->applyPosition();
                // The result of getLine is not tested here; clearing the buffer first makes a read
                // that delivers nothing an empty line instead of the previous text.
                gSupplierLine[0] = 0;
                gProgramThread->getLine(gSupplierLine, kSupplierLineSize);
                // The column is limited to the line's length, so a position beyond the end of a
                // shorter line gives its terminator, an empty line.
                const size_t column = std::min<size_t>(gInputColumn, std::strlen(gSupplierLine));
                gInputColumn = 0;
                // The counter gets the number before this line's, since physicalInputRemains adds
                // one after the supplier returns: 11 stored here makes the line number 12.
                currentLineCounter() = gInputLine;
                result = gSupplierLine + column;
            } else if (!gProgramEndHeld) {
                // What the program left open is the program's fault, said
                // at its file before the libraries are read. The end of the
                // program ends the input until the front end goes on to the
                // library bodies, so that an item the program leaves
                // unfinished is said in the program, not completed by a
                // library's text. A function body still open lacks its
                // '}': that is the one message.
                if (gInFunctionBody)
                    missingBraceAtEnd();
                // Reported while the position and current file are still the program's. Setting
                // gProgramEndHeld below keeps later calls from repeating these messages; they just
                // return null.
                reportOpenBlocks();
                reportOpenConditionals();
                checkCallsAboveOwnDeclarations();
                // A block comment being skipped compares this count before and after each read,
                // and stops when it changes.
                ++gProgramEndCount;
                closeStatementSpan(currentSourceLine(), currentSourceColumn(), currentCodeAddress());
                gProgressLines = 0;
                gProgramEndHeld = true;
            }
        }
        if (gInputState == kInputBodies || gInputState == kInputInterleavedBodies) {
            // A body source takes its position before the read, a header source after it; swapping
            // either order would shift the line numbers.
            gBodyThread->applyPosition();
            const int got = gBodyThread->getLine(gSupplierLine, kSupplierLineSize);
            if (got) {
                // After a change of module the line is the new body's first.
                if (got == 2)
                    gInputLine = gBodyThread->startLine();
                currentLineCounter() = gInputLine;
                result = gSupplierLine;
            } else {
                gBodyThread->close();
            }
        } else if (gInputState == kInputHeaders) {
            if (!gUseStackTop)
                return nullptr;
            OneLbHdrThread& source = gUseStackTop->source;
            if (!(source.hasMore() && source.getLine(gSupplierLine, kSupplierLineSize))) {
                // Must come before the pop, which makes the including file current again and would
                // put the blame for an open block there.
                reportOpenBlocks();
                popUseSource();
                continue;
            }
            source.applyPosition();
            currentLineCounter() = gInputLine;
            result = gSupplierLine;
        } else if (gInputState == kInputLineArray) {
            // A null entry ends the array early; otherwise the input ends after all 16 entries.
            result = gInputLine < kLineArraySize ? gLineArray[gInputLine] : nullptr;
            if (result)
                ++gInputLine;
            gInputColumn = 0;
        }
        if (gProgressLines && gInputState == kInputProgram) {
            // One program line in ten shows the message: the countdown goes from 0 to 9, and the
            // next nine lines only lower it.
            if (gProgressCountdown == 0) {
                gProgressCountdown = 9;
                showMessage(0, loadResourceString(kProgressText), static_cast<int>(gInputLine));
            } else {
                --gProgressCountdown;
            }
        }
        return result;
    }
}

void resetSourceInput(int line, int column)
{
    gProgramResume.reset();
    gFunctionFlags[0] &= static_cast<uint8_t>(~kFunctionStepBit);
    if (gWatchCompileMode) {
        SourceEditorView* editor = findExecutionEditor();
        gInputState = kInputProgram;
        gInputLine = static_cast<uint16_t>(line - 1);
        gInputColumn = static_cast<uint8_t>(column - 1);
        beginSourceSpans(QnString(editor ? editor->fileName() : ""), gInputLine, gInputColumn,
                         currentCodeAddress());
        gProgramThread->savePosition();
        gPrologueCountdown = 0;
        return;
    }
    gProgramEndHeld = false;
    // Items left by an ended compile go first: popping restores their states.
    popAllUseSources();
    gInputState = kInputPrologue;
    gInputLine = 0;
    gInputColumn = 0;
    gPrologueCountdown = 5;
}

bool programEndHeld()
{
    return gProgramEndHeld;
}

bool continueAfterProgramEnd()
{
    // Answers true once per program end. At the end of the bodies the flag is already clear, so
    // the front end gets false and the input is really over.
    if (!gProgramEndHeld)
        return false;
    gProgramEndHeld = false;
    gEndOfInput = 0;
    bindBodySource(kInputBodies);
    return true;
}

void endSourceInput()
{
    popAllUseSources();
    gBodyThread->close();
}

void useLibrary(const char* name)
{
    char upper[kInputFileNameSize + 1];
    lstrcpynA(upper, name ? name : "", sizeof upper);
    CharUpperBuffA(upper, static_cast<DWORD>(std::strlen(upper)));
    QLibEntry* library = libraryOfName(fileNamePart(upper));
    if (!library) {
        reportErrorAtCursor("%s", unlistedLibraryText(upper).c_str());
        return;
    }
    // A library already taken in is passed over silently, with no state pushed, so repeated "#use"
    // lines and headers that use each other do not read it again.
    if (library->flags & (kLibraryUsed | kLibraryRegistered | kLibraryEnteredWithBios))
        return;
    // Takes the place to return to before anything changes. The item joins the stack only at the
    // end, so if registration throws it must be deleted here.
    auto* item = new _glineStkItem{};
    item->programFlag = gInputIsProgram;
    item->state = gInputState;
    item->line = gInputLine;
    item->column = gInputColumn;
    lstrcpynA(item->fileName, gInputFileName, sizeof item->fileName);
    rememberFile(library->path.text());
    try {
        registerLibraryModules(library, gModuleMaster, false, false);
    } catch (...) {
        delete item;
        throw;
    }
    library->flags |= kLibraryUsed;
    // Told once a compile, and only of a library the program uses: its
    // unsaved text in an editor is not what the compile reads.
    if (isModifiedInEditor(library->path.text()))
        showMessage(1, loadResourceString(kModifiedInEditorText), library->path.text());
    if (gCompileWithBios)
        library->flags |= kLibraryEnteredWithBios;
    item->source.setLibrary(library);
    item->next = gUseStackTop;
    gUseStackTop = item;
    gInputState = kInputHeaders;
}

void popUseSource()
{
    _glineStkItem* item = gUseStackTop;
    if (!item)
        return;
    // The header's span closes before the saved position is restored, and the new span opens at
    // the same code address in the including file.
    closeStatementSpan(currentSourceLine(), currentSourceColumn(), currentCodeAddress());
    gInputState = static_cast<uint16_t>(item->state);
    gInputLine = static_cast<uint16_t>(item->line);
    gInputColumn = static_cast<uint8_t>(item->column);
    beginSourceSpans(QnString(item->fileName), gInputLine, gInputColumn, currentCodeAddress());
    setCurrentInputFile(item->fileName, item->programFlag);
    gUseStackTop = item->next;
    delete item;
}

void popAllUseSources()
{
    while (gUseStackTop)
        popUseSource();
}

void useLineArray()
{
    // The replaced source is not saved; a caller that needs it again must keep the state, line and
    // column itself.
    gInputState = kInputLineArray;
    gInputLine = 0;
    gInputColumn = 0;
}

void interleaveLibraryCode(bool force)
{
    // Without force, 64 pending names do not switch yet and the 65th does. After the program's end
    // this path is closed, as the bodies then come through continueAfterProgramEnd.
    if (gInputState == kInputProgram && !gProgramEndHeld &&
        (force || gPendingReferenceCount > kInterleaveThreshold)) {
        // Library code is compiled with the step bit cleared from the default flags; the program's
        // own flags come back on return.
        std::memcpy(gSavedFunctionFlags, gDefaultFunctionFlags, sizeof gSavedFunctionFlags);
        if (force) {
            gProgramThread->savePosition();
            gProgramResume.reset();
        } else {
            gProgramResume.emplace();
        }
        gDefaultFunctionFlags[0] &= static_cast<uint8_t>(~kFunctionStepBit);
        gProgressLines = 0;
        bindBodySource(kInputInterleavedBodies);
        readLogicalLine();
        if (!gEndOfInput)
            processDirectives();
    }
    // Not an else: if the body source has nothing more after the switch above, the same call goes
    // straight back to the program.
    if (gInputState == kInputInterleavedBodies && !gBodyThread->hasMore()) {
        gBodyThread->close();
        if (gProgramResume) {
            gInputLine = gProgramResume->line;
            gInputColumn = gProgramResume->column;
        } else {
            gProgramThread->applyPosition();
        }
        beginSourceSpans(QnString(gCompileFileName), gInputLine, gInputColumn, currentCodeAddress());
        setCurrentInputFile(gCompileFileName, 1);
        gInputState = kInputProgram;
        currentLineCounter() = gInputLine;
        std::memcpy(gDefaultFunctionFlags, gSavedFunctionFlags, sizeof gSavedFunctionFlags);
        gProgressLines = 1;
        // Reading to the end of the bodies may have set this, and the program still has lines to
        // give.
        gEndOfInput = 0;
        gPendingReferenceCount = 0;
        if (gProgramResume) {
            // The kept rest already holds the next item, so no new line is read; readLogicalLine
            // here would discard it. A forced switch has no rest and reads its line again below.
            gProgramResume->rest.restore();
            gProgramResume.reset();
            return;
        }
        readLogicalLine();
        if (!gEndOfInput)
            processDirectives();
    }
}

void notePendingGlobalName()
{
    // Stops at 65535, since wrapping to 0 would hide that the threshold had been passed.
    if (gPendingReferenceCount < 0xFFFF)
        ++gPendingReferenceCount;
}

void clearPendingLibraryNames()
{
    gPendingReferenceCount = 0;
}

void releaseSourceInput()
{
    // Items are freed without popUseSource, so no spans are opened or closed and no input state is
    // restored.
    while (_glineStkItem* item = gUseStackTop) {
        gUseStackTop = item->next;
        delete item;
    }
    gBodyThread->releaseStream();
    delete gModuleReader;
    gModuleReader = nullptr;
    gModuleReaderPath[0] = 0;
}

int32_t definitionSourceLine()
{
    // Headers pulled in by the prologue's "#use" are read in the kInputHeaders state, so their
    // names still get real line numbers.
    return gInputState == kInputPrologue ? 0 : currentSourceLine();
}
