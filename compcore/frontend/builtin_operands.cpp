// The built-in operands of the expression compiler: "CofuncMaxInstance",
// the bit built-ins "BIT", "SET", "RES" and, on the maker's CPU, "ipset"
// and "ipres". A name is a built-in only while the program declares a
// function of that name and does not define it.
#include "compcore/frontend/expression_levels.h"

#include "compcore/base/target_cpu.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_calls.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/dialect_names.h"
#include "platform/services/resource_strings.h"

#include <cstring>

#include <windows.h>

namespace {

constexpr unsigned kBadMaxInstanceText = 2016;
constexpr unsigned kBuiltinArgumentCodeText = 668;

struct BuiltinName {
    const char* name;
    uint32_t code;
    bool makerCpuOnly;
};
// Names are compared exactly: "BIT" and "bit" share a code, while "Bit" matches nothing.
constexpr BuiltinName kBuiltinNames[] = {
    {"CofuncMaxInstance", kBuiltinCofuncMaxInstance, false},
    {"BIT", kBuiltinBit, false},
    {"bit", kBuiltinBit, false},
    {"SET", kBuiltinSet, false},
    {"set", kBuiltinSet, false},
    {"RES", kBuiltinRes, false},
    {"res", kBuiltinRes, false},
    {"ipset", kBuiltinIpset, true},
    {"ipres", kBuiltinIpres, true},
};

// The instance count lies in bits 7 to 12 of a symbol's flags, so it runs from 0 to 63: flags of
// 0x0180 shifted right by 7 give 3.
constexpr uint16_t kInstanceShift = 7;
constexpr uint16_t kInstanceMask = 0x3F;

void buildInPrimary(object& op, int32_t type)
{
    buildObject(op, kLocPrimary, static_cast<int16_t>(type), 0, nullptr, 0, nullptr, 0, 0);
}

bool addressIsNull(const ADDR24& address)
{
    return address.offset == 0 && address.page == 0;
}

// Turns "(name)" into an int constant. An unknown name gets a count of 0, the same as a function
// without instances, so both end at the one error below, together with a missing bracket.
void compileMaxInstance(object& op)
{
    skipBlanks();
    if (*gSourceCursor == '(') {
        takeSourceChar();
        char name[kIdentifierBufferSize];
        if (readIdentifier(name, 1)) {
            const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
            const uint16_t count = entry ? (entry->flags >> kInstanceShift) & kInstanceMask : 0;
            skipBlanks();
            if (count != 0 && *gSourceCursor == ')') {
                takeSourceChar();
                buildObject(op, kLocConstant, kTypeInt, 0, nullptr, count, nullptr, 0, 0);
                return;
            }
        }
    }
    reportNumberedError(kBadMaxInstanceText);
    skipWordOrRun();
    // An operand is built after the error too, so op does not keep what it held before the name.
    buildInPrimary(op, kTypeNull);
}

// Reads the arguments twice: checkBuiltinArguments goes over them first, then the cursor returns
// to the "(" and compileBitOperation compiles them for good.
void compileBitBuiltin(object& op, uint32_t code)
{
    skipBlanks();
    if (*gSourceCursor != '(')
        return;
    char* const open = gSourceCursor;
    // The check compiles the arguments without keeping their code; an
    // operand still waiting in the primary register would be pushed there
    // and lost, so it is pushed first, as before a call's arguments.
    flushPendingPush();
    // Taken after the flush, so that the flushed push is not mistaken for code of the check. If
    // offset or page differs afterwards, the check has moved the code position and the error is
    // reported.
    const ADDR24 before = gCurrentCodeCache->current();
    takeSourceChar();
    checkBuiltinArguments(op, code);
    gSourceCursor = open;
    const ADDR24 after = gCurrentCodeCache->current();
    if (after.offset != before.offset || after.page != before.page)
        reportNumberedError(kBuiltinArgumentCodeText);
    const int operation = code == kBuiltinBit ? kBitTest : code == kBuiltinRes ? kBitReset : kBitSet;
    compileBitOperation(op, operation, kBitMemory);
    // Only the bit test leaves a value to use; setting and resetting give a void operand.
    buildInPrimary(op, code == kBuiltinBit ? kTypeUnsigned : kTypeVoid);
}

void compileIpset(object& op)
{
    skipBlanks();
    if (*gSourceCursor != '(')
        return;
    // The cursor still stands on the "(" when the constant is evaluated; compileIpres, which has
    // no argument, takes both brackets itself.
    emitIpset(evalDirectiveConstant(0));
    buildInPrimary(op, kTypeVoid);
}

void compileIpres(object& op)
{
    skipBlanks();
    if (*gSourceCursor != '(')
        return;
    takeSourceChar();
    skipBlanks();
    if (*gSourceCursor == ')')
        takeSourceChar();
    else
        reportExpectedChar(')');
    emitIpres();
    buildInPrimary(op, kTypeVoid);
}

// The position of the "," at bracket depth 0 in the argument list from the
// "(", or null.
char* topLevelComma(char* p)
{
    // The opening "(" brings the depth to 1. In "(f(a, b), 3)" the comma behind a is met at depth
    // 2 and passed over, and the one before 3 is met at depth 1 and returned.
    int depth = 0;
    for (; *p; ++p) {
        if (*p == '(' || *p == '[')
            ++depth;
        else if (*p == ')' || *p == ']')
            --depth;
        else if (*p == ',' && depth == 1)
            return p;
        // Depth 0 here means that the list has closed without such a comma, or that the text did
        // not start with a bracket at all.
        if (depth == 0)
            return nullptr;
    }
    return nullptr;
}

// File names are compared without regard to case. A symbol without a file name, or a compile
// without a current file record, counts as declared elsewhere.
bool declaredInCurrentFile(const symbol* entry)
{
    return entry->file && *entry->file && gCurrentFileRecord &&
           lstrcmpiA(entry->file, gCurrentFileRecord->name) == 0;
}

}  // namespace

// On another CPU the maker's names answer kBuiltinNone, exactly like a name that is not in the
// table, so they stay ordinary identifiers there.
uint32_t matchBuiltinName(const char* name)
{
    for (const BuiltinName& entry : kBuiltinNames) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.makerCpuOnly && gTargetCpuFlag != 1 ? kBuiltinNone : entry.code;
    }
    return kBuiltinNone;
}

// On success the cursor stays behind the name, where compileBuiltinOperand expects it; on refusal
// it goes back to the start, so the name can be read again as an ordinary operand. A local symbol
// of the same name hides the built-in.
uint32_t builtinOperandCode()
{
    char* const start = gSourceCursor;
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0)) {
        gSourceCursor = start;
        return kBuiltinNone;
    }
    const uint32_t code = matchBuiltinName(name);
    const symbol* global = code ? lookupSymbol(name, 0, gGlobalSymbols) : nullptr;
    // The library's declaration makes the built-in; a function the program
    // declared itself ("void set(int n);", defined below its calls) is the
    // program's.
    const bool declaredOnly = global && !lookupSymbol(name, 0, gLocalSymbols) &&
                              firstLevel(global->modifier) == kLevelFunction && addressIsNull(global->address) &&
                              !declaredInCurrentFile(global) && !wasRefusedDialectName(name);
    if (!declaredOnly) {
        gSourceCursor = start;
        return kBuiltinNone;
    }
    return code;
}

void compileBuiltinOperand(object& op)
{
    const uint32_t code = op.builtinCode;
    // The code is copied and cleared first, because the functions below build their result in this
    // same op.
    op.builtinCode = kBuiltinNone;
    switch (code) {
    case kBuiltinCofuncMaxInstance:
        compileMaxInstance(op);
        break;
    case kBuiltinBit:
    case kBuiltinSet:
    case kBuiltinRes:
        compileBitBuiltin(op, code);
        break;
    case kBuiltinIpset:
        compileIpset(op);
        break;
    case kBuiltinIpres:
        compileIpres(op);
        break;
    default:
        break;
    }
}

// For "(p, 3)" the cursor jumps behind the comma to compile 3, returns to compile p, and then
// jumps forward again to the ")".
void compileBitOperation(object& op, int operation, int space)
{
    // The arguments are compiled in reverse order: the bit number first.
    char* const open = gSourceCursor;
    char* const comma = topLevelComma(open);
    if (*open != '(' || !comma) {
        reportExpectedChar(',');
        skipWordOrRun();
        return;
    }
    flushPendingPush();
    gSourceCursor = comma + 1;
    object bit;
    compileAssignmentLevel(bit, 1, nullptr);
    // A constant bit number stays in its object. One computed at run time is pushed, since the
    // other argument needs the primary register next.
    if (bit.location != kLocConstant) {
        moveToPrimary(bit);
        pushOperand(bit);
    }
    skipBlanks();
    // Compiling the first argument leaves the cursor before the comma, so the end of the second is
    // remembered for the check of the ")".
    char* const end = gSourceCursor;
    gSourceCursor = open + 1;
    compileAssignmentLevel(op, 1, nullptr);
    moveToPrimary(op);
    emitBitOperation(operation, space, bit, op);
    gSourceCursor = end;
    skipBlanks();
    if (*gSourceCursor == ')')
        takeSourceChar();
    else
        reportExpectedChar(')');
}
