// The declarator list of a declaration (see declare_list.h).
#include "compcore/frontend/declare_list.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/constant_statics.h"
#include "compcore/frontend/declaration_parser.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/function_definition.h"
#include "compcore/frontend/library_yield.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/dialect_names.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>
#include <cstring>
#include <string>

int16_t gRegisterLocalBytes = 0;
uint8_t gVariadicParameters = 0;
uint16_t gUnnamedParameter = 0;

namespace {

constexpr unsigned kVoidObjectText = 410;
constexpr unsigned kRegisterSizeText = 411;
constexpr unsigned kAutoInitialiserText = 412;
constexpr unsigned kSharingNotAllowedText = 413;
constexpr unsigned kNotAParameterText = 414;
constexpr unsigned kSizeZeroText = 415;
constexpr unsigned kNoTypeText = 517;
constexpr unsigned kSharingDiffersText = 532;
constexpr unsigned kNotConstText = 548;
constexpr unsigned kLocalParameterTypesText = 2219;
constexpr unsigned kConstWithoutValueText = 549;
constexpr unsigned kConstAutoText = 564;
constexpr unsigned kPointerNotConstText = 565;
constexpr unsigned kBatteryBackedValueText = 2161;
constexpr unsigned kDialectNameText = 3050;

constexpr int16_t kVoidType = 12;
// Second byte of the declaration's attributes: a function declarator was read.
constexpr uint8_t kFunctionDeclaratorSeen = 0x20;
constexpr uint32_t kGlobalLabel = 2;
constexpr int16_t kRegisterSize = 2;

bool inCofunction()
{
    const uint16_t word = static_cast<uint16_t>(gFunctionFlags[1] | gFunctionFlags[2] << 8);
    return (word & kFunctionInstanceMask) != 0;
}

bool isPlainVoid()
{
    return gDeclarator.type == kVoidType && hasNoLevels(gDeclarator.modifier);
}

// The state of one declarator.
// The initial value of the static object last placed, as written.
std::string gInitialiserText;

struct Declared {
    int16_t storage = 0;
    int16_t value = 0;
    ADDR24 address = gNullAddress;
    bool definedHere = false;
    bool initialised = false;
    int16_t size = 0;
    symbol* existing = nullptr;
};

uint16_t* dimensionWords(uint16_t (&words)[kMaxArrayDimensions])
{
    for (int i = 0; i < kMaxArrayDimensions; ++i)
        words[i] = static_cast<uint16_t>(gDeclarator.dims[i]);
    return words;
}

// Defines the declarator's symbol with the attributes of the declaration.
symbol* define(Declared& d)
{
    uint16_t dims[kMaxArrayDimensions];
    symbol* entry = defineSymbol(gDeclarator.name, gDeclarator.modifier, static_cast<int16_t>(gDeclarator.type),
                                 d.value, static_cast<uint16_t>(d.storage), dimensionWords(dims),
                                 gDeclarator.dimCount);
    if (!entry)
        return nullptr;
    if (gDeclarator.levelsRefused)
        entry->refFlags |= kSymbolDeclarationRefused;
    const uint32_t lowest = lowestLevel(gDeclarator.modifier);
    entry->flags = static_cast<uint16_t>(d.initialised ? entry->flags & ~kAttrNoInitialiser
                                                       : entry->flags | kAttrNoInitialiser);
    if (d.storage == kStorageFileDefault || d.storage == kStorageExtern || lowest == kDerivationPointer) {
        entry->flags = static_cast<uint16_t>(d.definedHere ? entry->flags | kAttrDefinedHere
                                                           : entry->flags & ~kAttrDefinedHere);
        if (d.existing && sharingOf(d.existing->flags) != gDeclaredSharing)
            reportErrorAtCursor(loadResourceString(kSharingDiffersText), gDeclarator.name);
        else
            entry->flags = withSharing(entry->flags, gDeclaredSharing);
    } else if (gDeclaredSharing != 0) {
        reportNumberedError(kSharingNotAllowedText);
    }
    entry->flags = static_cast<uint16_t>((gDeclaredFunctionFlags[0] & kFunctionTypedBit) ? entry->flags | kAttrTyped
                                                                                        : entry->flags & ~kAttrTyped);
    const bool externDefinedNow = d.storage == kStorageFileDefault && entry->kind == kStorageExtern;
    if ((entry->address.offset == 0 || externDefinedNow) && lowest != kDerivationFunction) {
        if (externDefinedNow) {
            defineLabel(entry->name, d.address, kGlobalLabel);
            entry->kind = kStorageFileDefault;
        }
        entry->address = d.address;
    }
    return entry;
}

// A file-level function or variable of the program named like a routine or
// symbol that generated code, the start-up code or the BIOS names would
// capture the compiler's own calls (or collide with the library's definition
// in a library file). One error here; the declaration goes on under a name of
// its own, so that nothing else is said of it.
bool endsWithoutBody(int16_t kind);

void refuseDialectName(int16_t kind, int16_t storage)
{
    if (gInputState != kInputProgram || gBiosCompileFlag || storage == kStorageTypedef || storage == kStorageExtern)
        return;
    // A prototype without a body declares the implementation's own routine
    // (a program may call the "_GLOBAL_INIT" chain itself): nothing is
    // captured until the program gives it a body.
    if (kind != kNoFunctionDeclarator && endsWithoutBody(kind))
        return;
    const DialectName* entry = dialectRoutine(gDeclarator.name);
    if (!entry)
        return;
    const char* what = kind != kNoFunctionDeclarator || lowestLevel(gDeclarator.modifier) == kDerivationFunction
                           ? "function"
                           : "variable";
    reportErrorAtCursor(loadResourceString(kDialectNameText), entry->name, entry->role, what);
    noteRefusedDialectName(entry->name);
    std::strncpy(gDeclarator.name, makeUniqueLabel(entry->name), kDeclaratorNameSize - 1);
}

// A function declared in a function body with parameter types: said once,
// the list passed over, so that it reads as "int twice();".
void refuseLocalParameterTypes()
{
    std::string written = writtenWithout(nullptr);
    if (written.empty())
        written = std::string(gDeclarator.name) + "(";
    reportErrorAtCursor(loadResourceString(kLocalParameterTypesText), (written + ");").c_str());
    passToClosingParenthesis();
}

// Initial data or a block of zeros for a static object, with root code
// current meanwhile (the constants must not follow xmem code).
void placeStaticObject(Declared& d, int16_t battery)
{
    skipBlanks();
    if (*gSourceCursor == '=' && readingMisplacedDeclaration())
        skipInitialValue();
    if (*gSourceCursor == '=') {
        if (battery)
            reportNumberedError(kBatteryBackedValueText);
        nextSourceChar();
        d.initialised = true;
        // Kept for the message of a store to the static local.
        const char* from = gSourceCursor;
        while (isBlankChar(*from))
            ++from;
        const char* to = initialValueEnd();
        while (to > from && isBlankChar(to[-1]))
            --to;
        gInitialiserText.assign(from, to);
    }
    const bool isConst = (gDeclarator.modifier & kDerivationConstBit) != 0;
    if (!d.initialised && isConst) {
        if (hasPointerLevel(gDeclarator.modifier))
            reportConstPointerObject();
        else
            reportNumberedError(kConstWithoutValueText);
    } else if (d.initialised && !isConst && gTempCompileMode == 0 && d.storage != kStorageLocalStatic) {
        // A static local is said where the function changes it, if it does.
        warnNumberedTrivial(kNotConstText);
        if (lowestLevel(gDeclarator.modifier) == kDerivationPointer)
            warnNumberedTrivial(kPointerNotConstText);
    }

    const bool inXmem = gXmemWindowBase != 0 && gCurrentCodeCache &&
                        gCurrentCodeCache->current().offset >= gXmemWindowBase && gCacheSelection.rootCode;
    if (inXmem)
        setEmitAddress(gCacheSelection.rootCode->current());
    EmitCache* const home = battery ? gCacheSelection.batteryBacked : gCacheSelection.rootConstants;
    d.address = home ? home->current() : gNullAddress;

    // The initialiser may read a type name, which reuses gDeclarator.
    const DeclaratorRecord declarator = gDeclarator;
    DeclaratorRecord working = declarator;
    gStaticObjectAddress = d.address;
    emitInitializer(working.modifier, working.type, working.dims, kInitOutermost, d.initialised, battery != 0);
    gDeclarator = declarator;
    std::memcpy(gDeclarator.dims, working.dims, sizeof gDeclarator.dims);
    computeDeclaratorSize(static_cast<int16_t>(gDeclarator.type));
    d.size = gDeclarator.size;
    d.address = gStaticObjectAddress;

    if (inXmem)
        setEmitAddress(currentXmemAddress());
}

// The dimensions an entry has room for (those it was defined with).
int dimensionRoom(const symbol* entry)
{
    const char* next = reinterpret_cast<const char*>(symbolEntryAt(static_cast<uint32_t>(entry->entryEnd)));
    const char* dims = reinterpret_cast<const char*>(entry->dimensions());
    return next > dims ? static_cast<int>((next - dims) / static_cast<long>(sizeof(uint16_t))) : 0;
}

// A parameter's declarator: an array decays to a pointer.
void decayArrayParameter()
{
    if (lowestLevel(gDeclarator.modifier) != kDerivationArray)
        return;
    gDeclarator.modifier = (gDeclarator.modifier & ~kDerivationKindMask) | kDerivationPointer;
    for (int i = 1; i < kMaxArrayDimensions; ++i)
        gDeclarator.dims[i - 1] = gDeclarator.dims[i];
    gDeclarator.dims[kMaxArrayDimensions - 1] = 0;
    if (gDeclarator.dimCount > 0)
        --gDeclarator.dimCount;
    gDeclarator.size = 2;
}

// The parameter list of a function declarator that declares no function
// (a parameter's, a typedef's), from its first parameter up to its ")":
// passed over, as the types of any function pointer are.
void passParameterList()
{
    skipBlanks();
    if (!isIdentifierStart(*gSourceCursor) && std::strncmp(gSourceCursor, "...", 3) != 0)
        return;
    passToClosingParenthesis();
}

// Whether the function declarator at the cursor (its parameter list still
// to come when one follows) ends its declaration on this line with ';' or ','.
bool endsWithoutBody(int16_t kind)
{
    const char* p = gSourceCursor;
    if (kind == kFunctionListFollows) {
        int depth = 1;
        while (*p && depth > 0) {
            if (*p == '(')
                ++depth;
            else if (*p == ')')
                --depth;
            ++p;
        }
    }
    while (isBlankChar(*p))
        ++p;
    return *p == ';' || *p == ',';
}

// A parameter declared as a function is a pointer to the function.
void adjustFunctionParameter()
{
    if (lowestLevel(gDeclarator.modifier) != kDerivationFunction)
        return;
    gDeclarator.modifier = (gDeclarator.modifier << kDerivationLevelBits) | kDerivationPointer;
    gDeclarator.size = 2;
    passParameterList();
}

// The parameter takes the declarator's type.
void retypeParameter(int16_t mode)
{
    symbol* entry = lookupSymbol(gDeclarator.name, 0, gLocalSymbols);
    if (!entry) {
        if (mode == kDeclareOldStyleParameters)
            reportErrorAtCursor(loadResourceString(kNotAParameterText), gDeclarator.name);
        return;
    }
    entry->modifier = gDeclarator.modifier;
    entry->typeCode = gDeclarator.type;
    // An old-style parameter was entered without dimensions: only those it
    // has room for are kept.
    const int room = dimensionRoom(entry);
    for (int i = 0; i < gDeclarator.dimCount && i < room; ++i)
        entry->dimensions()[i] = static_cast<uint16_t>(gDeclarator.dims[i]);
}

void recordForMap(symbol* entry)
{
    if (!entry)
        return;
    if (lowestLevel(entry->modifier) == kDerivationFunction)
        return;
    entry->file = gCurrentFileRecord ? gCurrentFileRecord->name : "";
    if (entry->kind == kStorageFileDefault)
        mapAddSymbol(entry);
    else if (entry->kind == kStorageLocalStatic)
        mapAddLocalCopy(gCurrentFunctionName.c_str(), entry, 0);
}

}  // namespace

int16_t declareList(int16_t type, int16_t storage, int16_t mode, int16_t implicitInt, int16_t batteryBacked)
{
    int16_t sum = 0;
    skipBlanks();
    if (*gSourceCursor == ';')
        return 0;
    // A type ("struct s { ... }") whose ';' is missing: the next line's
    // declaration is no declarator of it. The ';' is said there.
    if ((mode == kDeclareFileLevel || mode == kDeclareLocal) && atFirstTokenOfLine() && startsDeclaration())
        return 0;

    for (;;) {
        Declared d;
        d.storage = storage;
        const int16_t kind = parseDeclarator(type, true);
        d.size = gDeclarator.size;
        if (mode == kDeclareFileLevel)
            refuseDialectName(kind, storage);
        symbol* entry = nullptr;

        // A typedef of a function type declares no function (one followed
        // by a body is read as the function it defines, as before).
        const bool declaresTypedef = (storage == kStorageTypedef || storage == kStorageLocalTypedef) &&
                                     kind != kNoFunctionDeclarator && endsWithoutBody(kind);
        if (kind == kFunctionListFollows && declaresTypedef && mode >= kDeclareFileLevel)
            passParameterList();
        if (kind != kNoFunctionDeclarator && mode >= kDeclareFileLevel && !declaresTypedef) {
            gDeclaredFunctionFlags[1] |= kFunctionDeclaratorSeen;
            // Its parameters are unknown once their list was refused: the
            // body is compiled quietly, so that the one message stands.
            const bool refusedList = takeReturnedFunctionPointer();
            const Holding<uint8_t> quiet(gDiagnosticsEnabled, refusedList ? 0 : gDiagnosticsEnabled);
            if (compileFunctionDefinition(kind, type, storage, gDeclaredPlacement))
                return kDeclaredFunctionBody;
            entry = lookupSymbol(gDeclarator.name, 0, gGlobalSymbols);
        } else if (kind == kNoFunctionDeclarator && implicitInt) {
            reportNumberedError(kNoTypeText);
            return kDeclaredWithoutType;
        } else {
            if (kind == kFunctionListFollows && mode == kDeclareLocal)
                refuseLocalParameterTypes();
            if (mode == kDeclarePrototypeParameter || mode == kDeclareOldStyleParameters)
                adjustFunctionParameter();
            bool named = true;
            if (gDeclarator.name[0] == 0) {
                if (mode == kDeclarePrototypeParameter) {
                    std::strncpy(gDeclarator.name, makeUniqueLabel("___"), kDeclaratorNameSize - 1);
                    if (!isPlainVoid())
                        gUnnamedParameter = 1;
                } else {
                    // The ';' or ',' that stands where the name belongs
                    // still ends the declarator.
                    reportNameExpected();
                    named = false;
                }
            } else if (isPlainVoid()) {
                reportNumberedError(kVoidObjectText);
            }

            if (named) {
                const uint32_t lowest = lowestLevel(gDeclarator.modifier);
                if (d.storage == kStorageAuto && (gDeclarator.modifier & kDerivationConstBit))
                    reportNumberedError(kConstAutoText);
                if (lowest == kDerivationFunction) {
                    if (d.storage == kStorageLocalTypedef)
                        d.storage = kStorageTypedef;
                    else if (d.storage != kStorageLocalStatic && d.storage != kStorageFileStatic && d.storage != kStorageTypedef)
                        d.storage = kStorageExtern;
                }
                if (d.storage == kStorageLocalDefault)
                    d.storage = inCofunction() ? int16_t{kStorageAuto} : static_cast<int16_t>(currentDefaultClass());

                if (mode == kDeclareFileLevel)
                    yieldLibraryDeclaration(gDeclarator.name);
                d.existing = lookupSymbol(gDeclarator.name, 0, gLocalSymbols);
                if (!d.existing)
                    d.existing = lookupSymbol(gDeclarator.name, 0, gGlobalSymbols);

                switch (d.storage) {
                case kStorageFileDefault:
                    d.definedHere = true;
                    noteProgramDefinition(gDeclarator.name);
                    placeStaticObject(d, batteryBacked);
                    entry = define(d);
                    break;
                case kStorageLocalStatic:
                case kStorageFileStatic:
                    if (lowest == kDerivationFunction)
                        d.size = 1;
                    else
                        placeStaticObject(d, batteryBacked);
                    entry = define(d);
                    if (entry && d.storage == kStorageLocalStatic)
                        noteStaticLocal(entry, d.initialised && !(gDeclarator.modifier & kDerivationConstBit)
                                                   ? gInitialiserText
                                                   : std::string());
                    break;
                case kStorageRegister:
                    if (d.size != kRegisterSize)
                        reportErrorAtCursor(loadResourceString(kRegisterSizeText), d.size);
                    gRegisterLocalBytes = static_cast<int16_t>(gRegisterLocalBytes + d.size);
                    entry = define(d);
                    break;
                case kStorageLocalTypedef:
                case kStorageTypedef:
                    entry = define(d);
                    break;
                case kStorageExtern:
                    d.size = 1;
                    entry = define(d);
                    break;
                case kStorageAuto:
                    if (mode >= kDeclareLocal) {
                        sum = static_cast<int16_t>(sum - d.size);
                        d.value = static_cast<int16_t>(sum - gLocalFrameSize);
                        entry = define(d);
                        skipBlanks();
                        if (*gSourceCursor == '=') {
                            // The value alone is passed over: the names after it
                            // are still declared.
                            reportNumberedError(kAutoInitialiserText);
                            skipInitialValue();
                        }
                    } else {
                        if (mode == kDeclarePrototypeParameter) {
                            d.value = static_cast<int16_t>(sum - gLocalFrameSize);
                            entry = define(d);
                        }
                        decayArrayParameter();
                        retypeParameter(mode);
                        d.size = 2;
                    }
                    break;
                default:
                    break;
                }
            }
        }

        // After each declarator.
        if (mode >= kDeclareLocal)
            recordForMap(entry);
        // A typedef of a structure not yet defined takes its size from the
        // definition, where the name is used.
        const bool typedefName = d.storage == kStorageTypedef || d.storage == kStorageLocalTypedef;
        // An object of a structure named before its definition was said there.
        const bool undefinedTag = isTagCode(type) && !isTagComplete(type);
        if (d.size == 0 && !typedefName && !undefinedTag)
            reportNumberedError(kSizeZeroText);
        skipBlanks();
        if (mode == kDeclarePrototypeParameter || *gSourceCursor != ',')
            return sum;
        nextSourceChar();
    }
}
