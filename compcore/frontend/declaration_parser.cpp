// The declaration parser (see declaration_parser.h).
#include "compcore/frontend/declaration_parser.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/declare_list.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/missing_library.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/type_specifier.h"
#include "compcore/frontend/xdata_tables.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kAutoAtFileLevelText = 525;
constexpr unsigned kRegisterAtFileLevelText = 526;
constexpr unsigned kConstTwiceText = 560;
constexpr unsigned kNoStorageWordText = 561;
constexpr unsigned kConstWithoutTypeText = 564;
constexpr unsigned kNoBatteryBackedAreaText = 578;
constexpr unsigned kBbramAfterAutoText = 2140;
constexpr unsigned kNouseixOnCofunctionText = 3000;

constexpr int kZ180CpuFlag = 0;

// Interrupt kinds of the second attribute byte.
constexpr uint8_t kInterruptReti = 1;
constexpr uint8_t kInterruptRet = 2;
constexpr uint8_t kInterruptRetn = 3;

// The storage class of the declaration being read and where it stands.
struct Declaration {
    bool topLevel;
    // The last storage word read wins: each one overwrites this code, so "static extern" ends as
    // kStorageExtern.
    int16_t storage;
};

// Writes through this pointer change gDeclaredFunctionFlags itself, the same bytes that the
// declarator parser and applyXmemPlacement work on.
uint8_t* const declared = gDeclaredFunctionFlags;

void setBits(uint8_t& byte, uint8_t bits, bool on)
{
    byte = static_cast<uint8_t>(on ? byte | bits : byte & ~bits);
}

// The field straddles two bytes and comes back unshifted: an instance count of 1 reads as 0x40,
// since setDeclaredInstanceCount shifts it by 6. Callers here compare it with 0 only, where
// nonzero means a cofunction.
uint16_t instanceField(const uint8_t* flags)
{
    return static_cast<uint16_t>((flags[1] | flags[2] << 8) & kFunctionInstanceMask);
}

uint8_t interruptKind(const uint8_t* flags)
{
    return flags[1] & kFunctionInterruptMask;
}

bool constBitSet()
{
    return (gDeclarator.modifier & kDerivationConstBit) != 0;
}

void warn(unsigned number)
{
    reportTrivialWarning("%s", loadResourceString(number));
}

// "interrupt" [reti | ret | retn]: "retn" only where the CPU has that return.
void readInterruptKind(Declaration&)
{
    // A bare "interrupt" keeps this default, and so does an explicit "ret", which is matched below
    // just to move past it.
    uint8_t kind = kInterruptRet;
    skipBlanks();
    if (matchToken("reti")) {
        kind = kInterruptReti;
    } else {
        skipBlanks();
        if (!matchToken("ret") && gTargetCpuFlag == kZ180CpuFlag) {
            skipBlanks();
            if (matchToken("retn"))
                kind = kInterruptRetn;
        }
    }
    // The old kind must be cleared first because the codes share bits: "reti" (1) merged with a
    // later "ret" (2) would give 3, the code of "retn".
    declared[1] = static_cast<uint8_t>((declared[1] & ~kFunctionInterruptMask) | kind);
}

// A cofunction's instance count is pending (all six bits) until its
// declarator gives it; cofunctions keep their frame in IX.
void markCofunction(bool singleUser)
{
    // Filling the whole field gives 63, the pending mark. parseDeclaratorLevels looks for it and
    // then takes the first "[n]" as the instance count, or 1 when there are no brackets, instead
    // of as an array dimension.
    const uint16_t word = static_cast<uint16_t>(declared[1] | declared[2] << 8 | kFunctionInstanceMask);
    declared[1] = static_cast<uint8_t>((word & 0xFF) | kFunctionUseIxBit);
    declared[2] = static_cast<uint8_t>(word >> 8);
    if (singleUser)
        declared[2] = static_cast<uint8_t>(declared[2] | kFunctionSingleUserBit);
}

void readBbram(Declaration& d)
{
    // When both selections are the same cache there is no separate battery-backed area: the word
    // is warned about and changes neither the storage class nor the flag.
    if (gCacheSelection.batteryBacked == gCacheSelection.rootVariables) {
        warn(kNoBatteryBackedAreaText);
    } else if (d.storage == kStorageAuto) {
        reportNumberedError(kBbramAfterAutoText);
    } else {
        // Battery-backed variables become static, whatever class other than auto was read before.
        // An earlier "auto" is refused above and stays in force.
        d.storage = d.topLevel ? kStorageFileStatic : kStorageLocalStatic;
        gDeclaredBatteryBacked = 1;
    }
}

// Whether the text after a qualifier word goes on with a declaration: a
// word, a '*', a '(' or an interrupt's vector number. After anything else
// ("speed = 2;", "size++;") the word was taken as a name.
bool qualifiesWhatFollows()
{
    const char* p = gSourceCursor;
    while (isBlankChar(*p))
        ++p;
    // A zero ends the current line, not the declaration, which may go on with the next line, so it
    // counts as a continuation. The scan uses its own pointer and leaves the cursor alone.
    return *p == 0 || isIdentifierChar(*p) || *p == '*' || *p == '(';
}

struct Qualifier {
    const char* word;
    void (*apply)(Declaration&);
};

// One row for each word, tried in order until one matches. Words that contradict each other write
// the same bit or code, so the later one in the source decides. "volatile" is accepted and has no
// effect.
const Qualifier kQualifiers[] = {
    {"Typed", [](Declaration&) { setBits(declared[0], kFunctionTypedBit, true); }},
    {"firsttime", [](Declaration&) { setBits(declared[0], kFunctionFirstTimeBit, true); }},
    {"debug", [](Declaration&) { setFunctionDebugMode(declared, true); }},
    {"nodebug", [](Declaration&) { setFunctionDebugMode(declared, false); }},
    {"step", [](Declaration&) { setBits(declared[0], kFunctionStepBit, true); }},
    {"rst", [](Declaration&) { setBits(declared[0], kFunctionStepBit, true); }},
    {"nostep", [](Declaration&) { setBits(declared[0], kFunctionStepBit, false); }},
    {"norst", [](Declaration&) { setBits(declared[0], kFunctionStepBit, false); }},
    {"useix", [](Declaration&) { setBits(declared[1], kFunctionUseIxBit, true); }},
    {"nouseix",
     [](Declaration&) {
         // A cofunction must keep its frame in IX, so the bit is left set with a warning. In the
         // other order, "nouseix cofunc", markCofunction sets the bit again.
         if (instanceField(declared) != 0)
             warn(kNouseixOnCofunctionText);
         else
             setBits(declared[1], kFunctionUseIxBit, false);
     }},
    {"interrupt", readInterruptKind},
    {"cofunc", [](Declaration&) { markCofunction(false); }},
    {"scofunc", [](Declaration&) { markCofunction(true); }},
    {"speed", [](Declaration&) { setBits(declared[1], kFunctionSizeOptBit, false); }},
    {"size", [](Declaration&) { setBits(declared[1], kFunctionSizeOptBit, true); }},
    {"volatile", [](Declaration&) {}},
    {"shared", [](Declaration&) { gDeclaredSharing = 1; }},
    {"protected",
     [](Declaration&) {
         // "protected" also moves the variables to the battery-backed area but, unlike "bbram",
         // leaves the storage class as it was.
         gDeclaredSharing = 2;
         gDeclaredBatteryBacked = 1;
     }},
    {"extern", [](Declaration& d) { d.storage = kStorageExtern; }},
    {"typedef", [](Declaration& d) { d.storage = d.topLevel ? kStorageTypedef : kStorageLocalTypedef; }},
    {"static", [](Declaration& d) { d.storage = d.topLevel ? kStorageFileStatic : kStorageLocalStatic; }},
    {"const", [](Declaration&) { gDeclarator.modifier |= kDerivationConstBit; }},
    {"register",
     [](Declaration& d) {
         // After the error the storage class stays what it was, so the declaration is still read
         // on as a file-level one. "auto" below does the same.
         if (d.topLevel)
             reportNumberedError(kRegisterAtFileLevelText);
         else
             d.storage = kStorageRegister;
     }},
    {"auto",
     [](Declaration& d) {
         if (d.topLevel)
             reportNumberedError(kAutoAtFileLevelText);
         else
             d.storage = kStorageAuto;
     }},
    {"bbram", readBbram},
};

// Applies the words before the type until one is none of them.
void readQualifiers(Declaration& d)
{
    for (;;) {
        skipBlanks();
        bool matched = false;
        for (const Qualifier& q : kQualifiers) {
            // Kept from before the match so that a word that turns out to be a name can be handed
            // back whole.
            char* const at = gSourceCursor;
            if (!matchToken(q.word))
                continue;
            if (!qualifiesWhatFollows()) {
                // The word is a name the program gave an object
                // ("speed = 2;"): the statements begin with it.
                gSourceCursor = at;
                return;
            }
            q.apply(d);
            matched = true;
            break;
        }
        // The placement words are tried once the table has no match. For "static root const int"
        // the loop runs four times: three words are applied, and the fourth pass finds neither
        // kind at "int" and ends.
        if (!matched && !applyMemoryQualifier())
            return;
    }
}

// No type word: a typedef name gives the type, else only an interrupt
// function has a type (int).
int16_t readTypedefName()
{
    if (const int16_t type = readTypedefType())
        return type;
    return interruptKind(declared) ? int16_t{kTypeInt} : int16_t{0};
}

bool readingLibrary()
{
    return gInputState == kInputBodies || gInputState == kInputInterleavedBodies || gInputState == kInputHeaders;
}

// A local with a type and no storage word, in library code or a compile that
// includes the BIOS, outside cofunctions: its class comes from "#class",
// which the library's author may not expect.
void warnMissingStorageWord(const Declaration& d, int16_t type)
{
    // The checks run from the declaration itself out to the compile: a local with a type and no
    // storage word, then library or BIOS code, then the enclosing function (gFunctionFlags, not
    // the flags being declared) and the warning switch.
    if (d.topLevel || type == 0 || d.storage != kStorageLocalDefault)
        return;
    if (!readingLibrary() && !gCompileWithBios)
        return;
    if (instanceField(gFunctionFlags) != 0 || !gStorageClassWarning || gTempCompileMode != 0)
        return;
    warn(kNoStorageWordText);
}

// The declaration's own type when it named none; 0 when it is no declaration.
int16_t defaultType(Declaration& d)
{
    // Decides whether text without a type is a declaration at all. In a body, "x = 1;" has no
    // storage word, so it gives 0 and is left to the statements, while "static x;" has one and
    // becomes int. At file level a bare name is taken as int and marked implicit for declareList.
    switch (d.storage) {
    case kStorageLocalDefault:
        if (!(declared[0] & kFunctionTypedBit) && !interruptKind(declared))
            return 0;
        break;
    case kStorageFileDefault:
        gDeclaredImplicitInt = 1;
        break;
    case kStorageAuto:
        if (constBitSet())
            reportNumberedError(kConstWithoutTypeText);
        break;
    default:
        break;
    }
    return kTypeInt;
}

bool atInputEndOrDirective()
{
    // A zero alone may be just the end of a line, so it counts only together with gEndOfInput.
    return (*gSourceCursor == 0 && gEndOfInput) || *gSourceCursor == '#';
}

}  // namespace

int16_t readTypedefType()
{
    char* const start = gSourceCursor;
    char name[kIdentifierBufferSize];
    if (readIdentifier(name, 0)) {
        // The local table comes first, so a local object hides a file-level typedef of the same
        // name: the global table is not consulted, and the kind test below then fails.
        symbol* entry = lookupSymbol(name, 0, gLocalSymbols);
        if (!entry)
            entry = lookupSymbol(name, 0, gGlobalSymbols);
        if (entry && (entry->kind == kStorageTypedef || entry->kind == kStorageLocalTypedef)) {
            // Merged, not assigned, so that a "const" read before the typedef name survives.
            gDeclarator.modifier |= entry->modifier;
            gDeclarator.typedefSymbol = entry;
            return static_cast<int16_t>(entry->typeCode);
        }
    }
    gSourceCursor = start;
    gDeclarator.typedefSymbol = nullptr;
    return 0;
}

// Each pass resets the state of one declaration, reads qualifiers, then the type, then a trailing
// "const", and hands the result to declareList. Inside a function the passes go on until the text
// is no declaration; at file level the result of declareList usually ends the loop.
int16_t parseDeclaration(int16_t topLevel)
{
    const bool top = topLevel != 0;
    gDeclaredPlacement = kPlaceAnymem;
    gLocalFrameSize = 0;
    gDeclarator.typedefSymbol = nullptr;
    gDeclarator.modifier = 0;
    bool processed = false;
    for (;;) {
        const ConstructScope construct;
        gDeclaredBatteryBacked = 0;
        skipBlanks();
        if (compileXdataDeclaration())
            return 1;
        gDeclaredImplicitInt = 0;
        if (top) {
            gDeclarationLine = currentSourceLine();
            gDeclarationColumn = currentSourceColumn();
        } else {
            // Local declarations start from the default flags on each pass. At file level the
            // flags are used as they stand on entry.
            std::memcpy(gDeclaredFunctionFlags, gDefaultFunctionFlags, sizeof gDeclaredFunctionFlags);
        }
        // Must follow the copy above, which would otherwise overwrite the IX bit taken from the
        // watch scope.
        if (gTempCompileMode != 0)
            setBits(declared[1], kFunctionUseIxBit, gWatchScopeUseix != 0);
        gDeclaredSharing = 0;
        Declaration d{top, top ? int16_t{kStorageFileDefault} : int16_t{kStorageLocalDefault}};
        // Without this, the "const" of one local declaration would carry over to the next.
        gDeclarator.modifier &= ~kDerivationConstBit;

        markDeclarationStart();
        passTodaysWords();
        readQualifiers(d);
        passTodaysWords();
        // Three sources are asked in turn, each only while the type is still 0. A result of -1
        // therefore ends the search too, and skips declareList below.
        int16_t type = parseTypeSpecifier();
        if (type == 0)
            type = readTypedefName();
        if (type == 0)
            type = readMissingLibraryType();
        warnMissingStorageWord(d, type);
        if (type > 0)
            skipRefusedWords(WordPlace::AfterType);
        skipBlanks();
        if (matchToken("const")) {
            if (constBitSet())
                reportNumberedError(kConstTwiceText);
            gDeclarator.modifier |= kDerivationConstBit;
            if (type > 0)
                skipRefusedWords(WordPlace::AfterType);
        }

        if (type != -1) {
            if (type == 0) {
                type = defaultType(d);
                // For "int a; a = 1;" the first pass declares a and the second ends here with 1.
                // If the body starts with the statement, the answer is 0.
                if (type == 0)
                    return processed ? 1 : 0;
            }
            const int16_t result = declareList(type, d.storage, top ? 1 : 0, gDeclaredImplicitInt,
                                               gDeclaredBatteryBacked);
            gDeclarator.typedefSymbol = nullptr;
            if (!top) {
                // The magnitude is added, so a negative result also enlarges the frame: -2 and 4
                // add up to 6.
                gLocalFrameSize = static_cast<int16_t>(gLocalFrameSize + std::abs(result));
            } else if (result == 1) {
                // At file level 1 means done with no ';' to read, 2 means the text was no
                // declaration, and 0 means done once the ';' is read. Other results fall through
                // to the ';' and another pass.
                return 1;
            } else if (result == 2) {
                return 0;
            } else if (result == 0) {
                expectSemicolon();
                return 1;
            }
        }
        processed = true;
        expectSemicolon();
        skipBlanks();
        if (atInputEndOrDirective())
            return 1;
    }
}
