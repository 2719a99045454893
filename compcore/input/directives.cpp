/*
 * Runs consecutive directive lines and stops at the first line that is left to other readers.
 * processDirectives finds the line's keyword in a table and calls the function stored there, whose
 * result says whether to go on to the next logical line or return at once. The handlers share the
 * source cursor and the line buffer, and several expand the macros in the line before they parse
 * it. Their results stay in global settings, such as the default function flags and the line and
 * function counters. A '#' word known to neither keyword table is reported and skipped.
 */
#include "compcore/input/directives.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/program_entry_jump.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/directive_handlers.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/define_directive.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/origin_rows.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/function_map.h"
#include "platform/services/resource_strings.h"

#include "compcore/input/char_class.h"

#include <cstring>
#include <string>

uint8_t gDataWaitsUsed = 0;
uint8_t gProgramCompileFlag = 0;

namespace {

constexpr unsigned kNotConstantText = 427;
constexpr unsigned kUnknownDirectiveText = 2193;
constexpr unsigned kDataWaitsArgumentText = 3008;
constexpr unsigned kDataOriginText = 2109;
constexpr unsigned kCodeOriginText = 2110;
// At most 256 - 33 characters of an unknown pragma word are shown.
constexpr int kUnknownPragmaShown = 223;

// What the dispatcher does after a directive.
enum class After { NextLine, ReturnAtOnce };

void expandRest()
{
    expandMacros(gLineBuffer);
}

void pragmaCompileProgram()
{
    if (!gCompileWithBios)
        return;
    emitProgramEntryJump();
    // The error count is read after the entry jump has been emitted, so an error reported there
    // already counts. With gCompileToFile set the block runs whatever the count is; otherwise a
    // single error leaves the loaded and stale states as they were.
    if (gCompileToFile || gErrorCount == 0) {
        if (gCompileToFile)
            locateExitFunction();
        else
            gBiosLoadFailed = 0;
        setBiosLoaded(1);
        setBiosStale(0);
    }
    // Tested again because a compile to file passes the block above even with errors; the end is
    // recorded only when there are none.
    if (gErrorCount == 0)
        recordBiosEnd();
}

void pragmaDataWaits()
{
    // A word other than "on" or "off", or none at all, leaves the flag at its earlier value and
    // gives a trivial warning.
    skipSpacesInLine();
    if (matchToken("on"))
        gDataWaitsUsed = 1;
    else if (matchToken("off"))
        gDataWaitsUsed = 0;
    else
        reportTrivialWarning("%s", loadResourceString(kDataWaitsArgumentText));
}

// "#pragma": each word of the expanded rest of the line in turn.
void handlePragma()
{
    expandRest();
    while (skipSpacesInLine()) {
        if (matchToken("Zilog180")) {
            selectTargetCpu(1);
        } else if (matchToken("Pallex")) {
            selectTargetCpu(0);
        } else if (matchToken("CompileBIOS")) {
            gProgramCompileFlag = 0;
            beginBiosCompile(&gBiosCompileFlag);
        } else if (matchToken("CompileProgram")) {
            pragmaCompileProgram();
        } else if (matchToken("DATAWAITSUSED")) {
            pragmaDataWaits();
        } else {
            // The precision of %.*s has to be an int, hence the cast. With 300 characters left 223
            // are shown, with 10 all 10. The return gives up the whole rest of the line, so words
            // after an unknown one have no effect.
            const size_t rest = std::strlen(gSourceCursor);
            const int shown = rest < kUnknownPragmaShown ? static_cast<int>(rest) : kUnknownPragmaShown;
            reportTrivialWarning("unrecognized token '%.*s' ignored", shown, gSourceCursor);
            return;
        }
    }
}

After handleUndef()
{
    // The line is deliberately not expanded here: expansion would replace the name by the macro's
    // body, and there would be no name left to look up.
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0))
        reportUnknownWord(gSourceCursor);
    else
        removeMacroEntry(gMacroTable, name);
    // Keeps processDirectives from moving on, so its caller finds the cursor still in this line.
    return After::ReturnAtOnce;
}

void handleLinenum()
{
    expandRest();
    const int16_t value = evalDirectiveConstant(0);
    // The counter is set one above the number given: "#linenum 10" stores 11. The constant passes
    // through 16 bits, so larger values wrap.
    gSourceLineCounters[0] = static_cast<uint16_t>(value + 1);
}

void handleFunctnum()
{
    expandRest();
    const int16_t value = evalDirectiveConstant(0);
    // Stores one less than the number given: "#functnum 10" leaves 9 in the counter.
    gFunctionCounter = static_cast<uint16_t>(value - 1);
}

void handleCorg()
{
    // The warning does not replace the directive; the origin is still expanded and applied after
    // it.
    reportSeriousWarning("%s", loadResourceString(kCodeOriginText));
    expandRest();
    applyCodeOrigin();
    gPassOriginFlag = 0;
}

void handleDorg()
{
    reportSeriousWarning("%s", loadResourceString(kDataOriginText));
    expandRest();
    applyDataOrigin();
}

// The choice is held twice, as a bit in the second flag byte and inverted in gDefaultNoUseIx. Both
// must change together, or readers of one would disagree with readers of the other.
void setUseIx(bool use)
{
    if (use)
        gDefaultFunctionFlags[1] = static_cast<uint8_t>(gDefaultFunctionFlags[1] | kFunctionUseIxBit);
    else
        gDefaultFunctionFlags[1] = static_cast<uint8_t>(gDefaultFunctionFlags[1] & ~kFunctionUseIxBit);
    gDefaultNoUseIx = use ? 0 : 1;
}

void setStep(bool on)
{
    if (on)
        gDefaultFunctionFlags[0] = static_cast<uint8_t>(gDefaultFunctionFlags[0] | kFunctionStepBit);
    else
        gDefaultFunctionFlags[0] = static_cast<uint8_t>(gDefaultFunctionFlags[0] & ~kFunctionStepBit);
}

// One row of the dispatch table: the keyword with its '#', a condition on the target, and the
// function to call when it matches.
struct Directive {
    const char* keyword;
    bool makerCpuOnly;   // the origin directives: only while gTargetCpuFlag is 1
    After (*run)();
};

// Turns a handler without a result into the function type the table needs. The handler is a
// template argument, so each one gets its own plain function and the table needs no captured
// state.
template <void (*Action)()>
After nextLine()
{
    Action();
    return After::NextLine;
}

// The table uses the kinds 0 for #error, 1 for #warns, 2 for #warnt and 3 for #fatal.
template <int Kind>
void messageDirective()
{
    parseMessageDirective(Kind);
}

template <OriginDirectiveKind Kind>
void originDirective()
{
    runOriginDirective(Kind);
}

// Joins two steps because nextLine takes a single function. Expansion comes first so that the
// parser sees macro values instead of their names.
void expandThenMemmap()
{
    expandRest();
    parseMemmapDirective();
}
void expandThenClass()
{
    expandRest();
    parseClassDirective();
}
void useIx()
{
    setUseIx(true);
}
void noUseIx()
{
    setUseIx(false);
}
void debugOn()
{
    setFunctionDebugMode(gDefaultFunctionFlags, true);
}
void debugOff()
{
    setFunctionDebugMode(gDefaultFunctionFlags, false);
}
void stepOn()
{
    setStep(true);
}
void stepOff()
{
    setStep(false);
}

// Compared in this order; the first match runs.
const Directive kDirectives[] = {
    {"#undef", false, handleUndef},
    {"#pragma", false, nextLine<handlePragma>},
    {"#include", false, nextLine<rejectIncludeDirective>},
    {"#use", false, nextLine<parseUseDirective>},
    {"#define", false, nextLine<parseDefineDirective>},
    {"#error", false, nextLine<messageDirective<0>>},
    {"#warns", false, nextLine<messageDirective<1>>},
    {"#warnt", false, nextLine<messageDirective<2>>},
    {"#fatal", false, nextLine<messageDirective<3>>},
    {"#useix", false, nextLine<useIx>},
    {"#nouseix", false, nextLine<noUseIx>},
    {"#linenum", false, nextLine<handleLinenum>},
    {"#functnum", false, nextLine<handleFunctnum>},
    {"#funcchain", false, nextLine<parseFuncchainDirective>},
    {"#makechain", false, nextLine<parseMakechainDirective>},
    {"#debug", false, nextLine<debugOn>},
    {"#nodebug", false, nextLine<debugOff>},
    {"#step", false, nextLine<stepOn>},
    {"#nostep", false, nextLine<stepOff>},
    {"#memmap", false, nextLine<expandThenMemmap>},
    {"#class", false, nextLine<expandThenClass>},
    {"#corg", false, nextLine<handleCorg>},
    {"#dorg", false, nextLine<handleDorg>},
    {"#rcodorg", true, nextLine<originDirective<OriginDirectiveKind::RootCode>>},
    {"#xcodorg", true, nextLine<originDirective<OriginDirectiveKind::XmemCode>>},
    {"#wcodorg", true, nextLine<originDirective<OriginDirectiveKind::WatchCode>>},
    {"#rconorg", true, nextLine<originDirective<OriginDirectiveKind::RootConstants>>},
    {"#rvarorg", true, nextLine<originDirective<OriginDirectiveKind::RootVariables>>},
    {"#wvarorg", true, nextLine<originDirective<OriginDirectiveKind::WatchVariables>>},
};

// The directives that the front end, the assembler and the conditional
// compilation read: they pass on from here as the line they are.
const char* const kDirectivesReadElsewhere[] = {
    "#asm",      "#endasm",   "#interleave", "#nointerleave", "#precompile", "#flushlib", "#ximport",
    "#rst",      "#norst",    "#begincommon", "#endcommon",   "#GLOBAL_INIT", "#if",      "#ifdef",
    "#ifndef",   "#else",     "#elif",        "#endif",
};

// The word of a directive line that no reader knows ("#line"), or empty.
std::string unknownDirective()
{
    // Collects the word through a separate pointer, so gSourceCursor still stands on the '#' when
    // the caller reports the error or expands the line.
    std::string word = "#";
    for (const char* p = gSourceCursor + 1; isIdentifierChar(*p); ++p)
        word += *p;
    // A '#' with no identifier character behind it is not called unknown; the caller passes the
    // line on like an ordinary one.
    if (word.size() == 1)
        return std::string();
    // The target condition is ignored here. "#rcodorg" with gTargetCpuFlag at 0 is skipped by
    // matchDirective but found in this loop, so it is passed on without an error.
    for (const Directive& directive : kDirectives)
        if (word == directive.keyword)
            return std::string();
    for (const char* known : kDirectivesReadElsewhere)
        if (word == known)
            return std::string();
    return word;
}

const Directive* matchDirective()
{
    // On a match the token has been consumed, and the handler starts with the cursor behind the
    // keyword. Null means that no row applied.
    for (const Directive& directive : kDirectives) {
        if (directive.makerCpuOnly && gTargetCpuFlag != 1)
            continue;
        if (matchToken(directive.keyword))
            return &directive;
    }
    return nullptr;
}

}  // namespace

void processDirectives()
{
    for (;;) {
        // An ordinary line ends the run: it is expanded, and the cursor is left for the parser.
        if (*gSourceCursor != '#') {
            expandRest();
            return;
        }
        const OutsideConstructs directiveLine;
        const Directive* directive = matchDirective();
        if (!directive) {
            const std::string unknown = unknownDirective();
            // Empty covers a lone '#', a directive read elsewhere and an origin directive not
            // valid for this target; the line goes on to its reader after expansion.
            if (unknown.empty()) {
                expandRest();
                return;
            }
            // Said once and passed over, so that the lines after it read
            // as if it were not there.
            reportErrorAtCursor(loadResourceString(kUnknownDirectiveText), unknown.c_str());
            nextLogicalLine();
            continue;
        }
        // Only #undef asks for the immediate return; the other rows are wrapped in nextLine and
        // let the loop continue.
        if (directive->run() == After::ReturnAtOnce)
            return;
        nextLogicalLine();
    }
}

int32_t parseConstantArgument(int mode)
{
    // A name at this point means the argument is no plain constant. Modes other than 0 and 1 share
    // the trivial warning, and the result is then 0, which a caller cannot tell from a written 0.
    if (skipIdentifier(gSourceCursor)) {
        const char* text = loadResourceString(kNotConstantText);
        if (mode == 0)
            reportFatalAtCursor("%s", text);
        else if (mode == 1)
            reportErrorAtCursor("%s", text);
        else
            reportTrivialWarning("%s", text);
        return 0;
    }
    return evalDirectiveConstantLong(0);
}
