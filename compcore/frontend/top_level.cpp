// The top-level loop.
#include "compcore/frontend/top_level.h"

#include "compcore/asm/asm_block.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/function_chains.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/program_entry_jump.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/directive_handlers.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <cstdio>
#include <cstring>

ADDR24 gCommonResume = {};

namespace {

constexpr unsigned kCommonBelowReserveText = 407;
constexpr unsigned kUnexpectedItemText = 408;
constexpr unsigned kUnknownAsmWordText = 524;

// Step 6.1: the attributes that belong to one declaration are cleared.
void clearDeclarationAttributes()
{
    uint8_t* const flags = gDefaultFunctionFlags;
    flags[0] = static_cast<uint8_t>(flags[0] & ~(kFunctionTypedBit | kFunctionFirstTimeBit));
    flags[1] = static_cast<uint8_t>(flags[1] & ~(kFunctionInterruptMask | kFunctionAsmBlockBit));
    const uint16_t word = static_cast<uint16_t>((flags[1] | flags[2] << 8) & ~kFunctionInstanceMask);
    flags[1] = static_cast<uint8_t>(word & 0xFF);
    flags[2] = static_cast<uint8_t>((word >> 8) & ~kFunctionSingleUserBit);
}

bool isBlankOrControl(char c)
{
    return c == 0 || static_cast<unsigned char>(c) <= ' ';
}

// A declaration, or error 408 and the offending text skipped.
void compileDeclaration()
{
    const ConstructScope construct;
    // What follows the rest of a broken declaration (an assembly block, a
    // directive) is told apart by the loop again.
    if (construct.readPastRest())
        return;
    if (parseDeclaration(1))
        return;
    reportErrorAtCursor("%s", loadResourceString(kUnexpectedItemText));
    char* const before = gSourceCursor;
    skipWordOrRun();
    // A number is neither a name nor a run of other characters, so nothing
    // was skipped: it goes whole, or the loop would stand on it until the
    // message list is full.
    if (gSourceCursor == before) {
        while (isIdentifierChar(*gSourceCursor))
            nextSourceChar();
        skipBlanks();
    }
}

// The rest of a "#asm" line: its words.
struct AsmWords {
    bool toConstants = false;
    bool xmem = false;
};

AsmWords readAsmWords()
{
    AsmWords words;
    while (skipSpacesInLine()) {
        if (matchToken("const")) {
            words.toConstants = true;
        } else if (matchToken("nodebug")) {
            setFunctionDebugMode(gDeclaredFunctionFlags, false);
        } else if (matchToken("debug")) {
            setFunctionDebugMode(gDeclaredFunctionFlags, true);
        } else if (applyMemoryQualifier()) {
            // "xmem" makes an xmem block, "root" a root one; "anymem" only
            // reads its size.
            if (gDeclaredPlacement != kPlaceAnymem)
                words.xmem = gDeclaredPlacement == kPlaceXmem;
        } else if (isIdentifierChar(*gSourceCursor) && !(*gSourceCursor >= '0' && *gSourceCursor <= '9')) {
            char word[kIdentifierBufferSize];
            readIdentifier(word, 0);
            reportErrorAtCursor(loadResourceString(kUnknownAsmWordText), word);
        } else {
            const char text[2] = {*gSourceCursor, 0};
            ++gSourceCursor;
            reportErrorAtCursor(loadResourceString(kUnknownAsmWordText), text);
        }
    }
    return words;
}

void compileTopLevelAsm(uint16_t line, uint16_t column)
{
    trackBlock(kAsmOpen, line, column);
    gDefaultFunctionFlags[1] = static_cast<uint8_t>(gDefaultFunctionFlags[1] | kFunctionAsmBlockBit);
    std::memcpy(gDeclaredFunctionFlags, gDefaultFunctionFlags, sizeof gDeclaredFunctionFlags);
    // A top-level block is nodebug unless its line says otherwise.
    setFunctionDebugMode(gDeclaredFunctionFlags, false);
    const AsmWords words = readAsmWords();

    setEmitAddress(gCacheSelection.rootCode->current());
    gDeclaredFunctionFlags[0] = static_cast<uint8_t>(gDeclaredFunctionFlags[0] & ~kFunctionXmemBit);
    if (words.xmem && gCacheSelection.xmemCode) {
        setEmitAddress(currentXmemAddress());
        gDeclaredFunctionFlags[0] = static_cast<uint8_t>(gDeclaredFunctionFlags[0] | kFunctionXmemBit);
        gCacheSelection.xmemCode->crossWindow(0, 0);
    }
    std::memcpy(gFunctionFlags, gDeclaredFunctionFlags, sizeof gFunctionFlags);
    const bool debug = (gDeclaredFunctionFlags[0] & kFunctionDebugBit) && gInputState == kInputProgram;
    compileAsmBlock(debug ? 1 : 0, 0, words.toConstants ? 1 : 0);
    emitDeferredFunctionData();
    reportUndefinedLabels(1);
    resetLocalSymbols();
}

void setStepBit(bool on)
{
    readLogicalLine();
    if (on)
        gDefaultFunctionFlags[0] = static_cast<uint8_t>(gDefaultFunctionFlags[0] | kFunctionStepBit);
    else
        gDefaultFunctionFlags[0] = static_cast<uint8_t>(gDefaultFunctionFlags[0] & ~kFunctionStepBit);
}

void beginCommon()
{
    EmitCache& variables = *gCacheSelection.rootVariables;
    gCommonResume = variables.current();
    variables.setAddress(addr24InCodeOrigin(gMemoryMap.ramTop));
}

void endCommon()
{
    EmitCache& variables = *gCacheSelection.rootVariables;
    gCommonBottom = variables.current().offset;
    variables.setAddress(gCommonResume);
    if (gCommonBottom < gMemoryMap.freeStart)
        reportErrorAtCursor("%s", loadResourceString(kCommonBelowReserveText));
}

// "#precompile" and "#flushlib": the deferred data out, the program read
// again from its last line and the library code compiled now.
void flushLibraries()
{
    skipBlanks();
    emitDeferredFunctionData();
    if (gProgramStream)
        std::fseek(gProgramStream, static_cast<long>(gProgramLinePos), SEEK_SET);
    interleaveLibraryCode(true);
}

enum class ItemEnd { Normal, SkipTail };

// Step 6.7: a directive line at the cursor ("#" there).
ItemEnd compileDirective(bool& interleave)
{
    const uint16_t line = currentSourceLine();
    const uint16_t column = currentSourceColumn();
    if (matchToken("#interleave")) {
        interleave = true;
    } else if (matchToken("#nointerleave")) {
        interleave = false;
    } else if (matchToken("#precompile")) {
        flushLibraries();
        parsePrecompileDirective();
    } else if (matchToken("#flushlib")) {
        flushLibraries();
        return ItemEnd::SkipTail;
    } else if (matchToken("#ximport")) {
        compileXimportDirective();
        return ItemEnd::SkipTail;
    } else if (matchToken("#asm")) {
        compileTopLevelAsm(line, column);
    } else if (matchToken("#rst") || matchToken("#step")) {
        setStepBit(true);
    } else if (matchToken("#norst") || matchToken("#nostep")) {
        setStepBit(false);
    } else if (matchToken("#begincommon")) {
        beginCommon();
    } else if (matchToken("#endcommon")) {
        endCommon();
    } else {
        compileDeclaration();
    }
    return ItemEnd::Normal;
}

void endOfInput()
{
    gPrecompileMode = 0;
    if (gTempCompileMode == 0) {
        if (!gMapCurrentFunction.empty()) {
            mapSetFunctionEnd(gMapCurrentFunction.c_str(), currentCodeAddress());
            gMapCurrentFunction.clear();
        }
        generateFunctionChains();
    }
    if (gBiosCompileFlag && isBiosLoaded())
        patchJumpFixup(gProgramEntryJump, currentCodeAddress());
}

// Whether the loop goes on. The program's end stops the input as its real
// end does, so that an item the program leaves unfinished is said in the
// program; text of the program still at the cursor is compiled first (once
// more only while that moves the cursor), then the library bodies follow.
bool topLevelGoesOn(const char*& triedAt)
{
    if (!gEndOfInput)
        return true;
    if (*gSourceCursor != 0 && programEndHeld()) {
        if (gSourceCursor != triedAt) {
            triedAt = gSourceCursor;
            return true;
        }
        clearCurrentLine();
    }
    return continueAfterProgramEnd();
}

}  // namespace

void compileTopLevel()
{
    resetConstructRecovery();
    prepareBoardMacros();
    setFunctionDebugMode(gDefaultFunctionFlags, true);
    bool interleave = true;
    const char* triedAt = nullptr;
    while (topLevelGoesOn(triedAt)) {
        clearDeclarationAttributes();
        std::memcpy(gDeclaredFunctionFlags, gDefaultFunctionFlags, sizeof gDeclaredFunctionFlags);
        applyXmemPlacement(currentDefaultMemmap());
        std::memcpy(gFunctionFlags, gDeclaredFunctionFlags, sizeof gFunctionFlags);
        setFunctionDebugMode(gFunctionFlags, (gFunctionFlags[0] & kFunctionStepBit) != 0);
        placeLocalSymbolArea();
        resetLocalSymbols();
        if (isBlankOrControl(*gSourceCursor))
            skipBlanks();
        if (gEndOfInput && *gSourceCursor == 0)
            continue;

        ItemEnd end = ItemEnd::Normal;
        if (*gSourceCursor != '#')
            compileDeclaration();
        else
            end = compileDirective(interleave);
        if (end == ItemEnd::SkipTail)
            continue;
        emitDeferredFunctionData();
        skipBlanks();
        if (interleave || gEndOfInput)
            interleaveLibraryCode(false);
    }
    endOfInput();
}
