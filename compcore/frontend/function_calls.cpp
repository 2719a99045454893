/*
 * Compiles a call from the point just behind its "(": the callee is settled first, then the
 * arguments are read last to first from a reversed copy, checked against the prototype, converted
 * and pushed. The call goes out by name or through a pointer pushed beneath the arguments, and the
 * caller then releases the bytes it counted. Two numbers run through all of this: stackBytes, what
 * the caller must release, and gStackDepth, which falls with each push. A run with emit 0 does the
 * same type checks for the bit built-ins without keeping any code.
 */
#include "compcore/frontend/function_calls.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/conversions.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/argument_reversal.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/library_yield.h"
#include "compcore/frontend/operand_checks.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/frontend/waitfordone.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/resource_strings.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kFirstTimeText = 481;
constexpr unsigned kNotCallableText = 488;
constexpr unsigned kExpectedWordText = 492;
constexpr unsigned kExpressionSyntaxText = 452;
constexpr unsigned kPointerStructText = 2050;
constexpr unsigned kArgumentClassTrivialText = 709;
constexpr unsigned kArgumentLevelText = 710;
constexpr unsigned kArgumentClassErrorText = 734;
constexpr unsigned kTooManyArgumentsText = 715;
constexpr unsigned kTooFewArgumentsText = 716;
constexpr int16_t kFirstTagType = 16;
constexpr uint8_t kCallOpcode = 0xCD;
constexpr uint32_t kCallFixupFlags = kFixupLocal | kFixupGlobal | kFixupCaptureOpcode;
// Either value in the first byte of an entry ends a prototype. 254 lets a call pass further
// arguments, while 255 makes further arguments too many.
constexpr uint8_t kVariadicEnd = 254;
constexpr uint8_t kPlainEnd = 255;
// One parameter entry: a first byte that is no terminator, the type in bytes 1 and 2, and the
// modifier in bytes 3 to 6, both low byte first.
constexpr int kEntrySize = 7;

bool isNamedLocation(uint8_t location)
{
    return location == kLocGlobal || location == kLocLocalStatic || location == kLocExtern;
}

// A pointer to a structure or an array of them has a first level that is not plain, so it takes
// the ordinary one-value path instead of the block copy.
bool isPlainStructure(const object& op)
{
    return op.type >= kFirstTagType && firstLevel(op.modifier) == kLevelPlain;
}

// The callee's result as an operand: one declarator level less.
object resultOf(const object& callee)
{
    object result = callee;
    // Levels are four bits each with the outermost in the lowest bits, so the shift drops the
    // callee's own level: 0x32 becomes 0x3.
    result.modifier >>= 4;
    return result;
}

uint16_t entryType(const uint8_t* entry)
{
    return static_cast<uint16_t>(entry[1] | entry[2] << 8);
}

uint32_t entryModifier(const uint8_t* entry)
{
    // The bytes are widened before shifting, since a last byte of 0x80 or more moved up 24 places
    // would not fit a signed int.
    return static_cast<uint32_t>(entry[3]) | static_cast<uint32_t>(entry[4]) << 8 |
           static_cast<uint32_t>(entry[5]) << 16 | static_cast<uint32_t>(entry[6]) << 24;
}

// Parameters before the terminator, and the terminator.
int parameterCountOf(const uint8_t* prototype, uint8_t& terminator)
{
    int count = 0;
    terminator = kPlainEnd;
    if (!prototype)
        return 0;
    // Looks at the first byte of each entry, so with two parameters it reads offsets 0, 7 and 14
    // and finds the terminator at 14. The walk has no other limit: a record must end in 254 or
    // 255.
    while (prototype[count * kEntrySize] != kVariadicEnd && prototype[count * kEntrySize] != kPlainEnd)
        ++count;
    terminator = prototype[count * kEntrySize];
    return count;
}

const uint8_t* prototypeOf(const object& callee, int emit)
{
    // When code is emitted, a callee on the stack is a pointer pushed for the call, and its
    // arguments go unchecked.
    if (callee.location == kLocStack && emit)
        return nullptr;
    // Offset 0 stands for "no prototype", so no real record may begin at the start of the pool.
    if (!callee.symbol || callee.symbol->prototype == 0 || !gPrototypeRecords)
        return nullptr;
    return gPrototypeRecords + callee.symbol->prototype;
}

void reportArgumentClass(int16_t cls, int number)
{
    // The prototypes switch silences every class here, the error of the last branch included.
    if (!gWarningWords.prototypes || cls == 0)
        return;
    char text[256];
    if (cls == 1 || cls == 4) {
        formatNumberedText(text, sizeof text, kArgumentClassTrivialText, number);
        reportTrivialWarning("%s", text);
    } else if (cls == 2) {
        formatNumberedText(text, sizeof text, kArgumentLevelText, number);
        reportTrivialWarning("%s", text);
    } else {
        formatNumberedText(text, sizeof text, kArgumentClassErrorText, number);
        reportErrorAtCursor("%s", text);
    }
}

// The pointer of a pointer call, pushed before the arguments, pushed again
// on top of them.
void pushCalleePointerAgain(int16_t stackBytes)
{
    // stackBytes counts the pointer's own two bytes, which lie deepest. With two word arguments it
    // is 6, and the pointer is found 4 bytes above SP.
    object pointer = stackSlot(kTypeVoid, kLevelPointer, stackBytes - 2);
    if (gTargetCpuFlag != 1 && !functionUsesIx()) {
        // The Z180 has no (sp+n) load, and a function without locals has no
        // IX frame to reach the slot through: read it through its address.
        emitAsmLine("ld hl, %d", static_cast<int>(stackOffsetOf(pointer)));
        emitAddHlSp();
        // HL is the address being read, so the low byte waits in A until the high byte has been
        // fetched into H. The old value of A is lost.
        for (const char* line : {"ld a, (hl)", "inc hl", "ld h, (hl)", "ld l, a", "push hl"})
            emitAsmLine("%s", line);
        gStackDepth = static_cast<int16_t>(gStackDepth - 2);
        return;
    }
    moveToPrimary(pointer);
    pushOperand(pointer);
}

// The word pushed through HL (the Typed callee's descriptions).
void pushWord(uint16_t value)
{
    loadHL(value);
    emitAsmLine("push hl");
    // The push is written as plain assembler text, so the depth has to be lowered by hand to keep
    // later stack offsets right.
    gStackDepth = static_cast<int16_t>(gStackDepth - 2);
}

}  // namespace

int16_t convertArgument(object& argument, const uint8_t* entry, int emit)
{
    int16_t cls = 0;
    bool takesParameterLevels = false;
    uint32_t parameterModifier = 0;
    if (entry) {
        const uint16_t type = entryType(entry);
        const uint32_t modifier = entryModifier(entry);
        cls = classifyAssignmentTypes(static_cast<int16_t>(type), static_cast<int16_t>(argument.type), modifier,
                                      argument.modifier);
        // Classes 0, 2 and 4 are converted to the parameter's type. For other classes, and without
        // an entry, the argument keeps its own type and is simply loaded.
        if (cls == 0 || cls == 2 || cls == 4) {
            const bool toPointer = firstLevel(modifier) != kLevelPlain;
            if (emit) {
                convertOperand(argument, type, toPointer, 0);
            } else {
                // Measuring: the conversion gives the type and emits nothing.
                const uint8_t location = argument.location;
                argument.location = kLocConstant;
                convertOperand(argument, type, toPointer, 0);
                argument.location = location;
            }
            // Only a parameter with levels passes them on. For a plain parameter the modifier is
            // left as the conversion made it.
            takesParameterLevels = toPointer;
            parameterModifier = modifier;
        }
    }
    // An array, a function or an address (&x) stands for its address: it is
    // loaded as such before it takes the parameter's pointer levels, which
    // would otherwise make it a pointer variable stored at that address.
    if (emit)
        moveToPrimary(argument);
    if (takesParameterLevels)
        argument.modifier = parameterModifier;
    return cls;
}

CallPlace callPlaceBehindParenthesis()
{
    CallPlace place;
    // At the start of the line buffer there is no character to step back to, so the message
    // position stands in for that of the parenthesis.
    if (gSourceCursor > gLineMapBase) {
        --gSourceCursor;
        place.line = currentSourceLine();
        place.column = currentSourceColumn();
        ++gSourceCursor;
    } else {
        place.line = messageLine();
        place.column = messageColumn();
    }
    return place;
}

void warnArgumentCount(const uint8_t* prototype, int compiled, int parameterCount, const CallPlace& place)
{
    // This goes by the arguments really compiled and by the demotion switch, whereas the checks in
    // compileCallArguments use the counted arguments and the prototypes switch.
    if (prototype && compiled < parameterCount && gWarningWords.demotion)
        reportSeriousWarningAt(place.line, place.column, "%s", loadResourceString(kTooFewArgumentsText));
}

int compileArgument(const uint8_t* prototype, const uint8_t*& entry, int& index, int parameterCount,
                    object& argument, int emit)
{
    // An empty argument ("f(1,)", "f(,1)") is an error where it ends; it
    // takes no place among the arguments.
    skipBlanks();
    while (*gSourceCursor == ',') {
        reportNumberedError(kExpressionSyntaxText);
        nextSourceChar();
        skipBlanks();
        // An empty place still uses up a position. In the reversed text "3,,1" the 1 gets index 3,
        // so it is matched with the parameter it would have had with the middle argument present.
        ++index;
    }
    if (*gSourceCursor == ')' || atStatementEnd()) {
        // Ending below the count means that a comma was not followed by an argument. An empty list
        // with a count of 0 gives 0 < 0 and no message.
        if (index < gCallArgumentCount)
            reportNumberedError(kExpressionSyntaxText);
        return 1;
    }
    ++index;
    if (emit) {
        compileAssignmentExpression(argument, 1, false, false);
    } else {
        // Measured only: no warnings, no bytes, and the code address set back
        // before measuring ends.
        const Holding<uint16_t> serious(gShowSeriousWarnings, 0);
        const Holding<uint16_t> trivial(gShowTrivialWarnings, 0);
        EmitCache* const cache = gCurrentCodeCache;
        // Bytes still held in the cache must go out before the address is taken, or the rewind
        // would go back to the wrong place.
        cache->flush();
        const ADDR24 start = cache->current();
        const Holding<uint8_t> measuring(gMeasureOnly, 1);
        // Declared after the measuring hold and therefore destroyed before it: the rewind happens
        // while measuring is still on. Swapping the two lines would reverse that.
        const CodeAddressRewind back(cache, start);
        compileAssignmentExpression(argument, 1, false, false);
    }
    // Turns the reversed index into the place in the source: with three arguments, indexes 1, 2
    // and 3 give positions 2, 1 and 0. Extra arguments of a variadic callee lie at or beyond
    // parameterCount and get no entry.
    const int position = gCallArgumentCount - index;
    entry = nullptr;
    if (prototype && position >= 0 && position < parameterCount) {
        entry = prototype + position * kEntrySize;
        int16_t cls = classifyAssignmentTypes(static_cast<int16_t>(entryType(entry)),
                                              static_cast<int16_t>(argument.type), entryModifier(entry),
                                              argument.modifier);
        // 0 is the null pointer: a parameter that takes any pointer (a void
        // pointer, and so a FILE pointer refused at its declaration) takes
        // it as well.
        if (entryType(entry) == kTypeVoid && firstLevel(entryModifier(entry)) == kLevelPointer &&
            firstLevel(argument.modifier) == kLevelPlain && isZeroConstant(argument))
            cls = 0;
        reportArgumentClass(cls, position + 1);
    }
    return 0;
}

// Because the list is reversed, result ends up describing the first argument of the source, which
// was pushed last. With no arguments it becomes a void operand.
void compileArgumentList(int parameterCount, object& callee, const uint8_t* prototype, const CallPlace& place,
                         object& result, int16_t& stackBytes, int emit)
{
    const bool typed = emit && callee.symbol && (callee.symbol->flags & kAttrTyped);
    // An operand of 0 means there is no jump to patch. Otherwise the jump is aimed behind the last
    // push once the list is done.
    const JumpFixup skip = emit ? cofunctionArgumentSkip(callee) : JumpFixup{0, 0};
    if (typed) {
        // These two zero words are pushed before any argument and so lie above them all in memory,
        // where they close the row of descriptions.
        pushWord(0);
        pushWord(0);
        stackBytes = static_cast<int16_t>(stackBytes + 4);
    }
    int index = 0;
    int compiled = 0;
    for (;;) {
        object argument;
        const uint8_t* entry = nullptr;
        if (compileArgument(prototype, entry, index, parameterCount, argument, emit)) {
            if (compiled == 0)
                buildObject(result, kLocStack, kTypeVoid, 0, nullptr, 0, nullptr, 0, 0);
            break;
        }
        ++compiled;
        int16_t size = 0;
        if (!isPlainStructure(argument)) {
            // A watch expression may pass a plain void argument. Nothing is pushed for it and it
            // adds no bytes, but it still counts as compiled.
            if (gWatchScopeOnly && argument.type == kTypeVoid && firstLevel(argument.modifier) == kLevelPlain) {
                size = 0;
            } else {
                convertArgument(argument, entry, emit);
                if (emit)
                    pushOperand(argument);
                // Every pushed value fills at least a word, so a one-byte argument counts as 2.
                size = static_cast<int16_t>(std::max<int>(operandSize(argument, 0), 2));
                result = argument;
                result.location = kLocPrimary;
            }
        } else if (emit) {
            // The callee gives every parameter at least a stack word.
            const int16_t tagSize = getTagSize(static_cast<int16_t>(argument.type));
            size = stackedStructSize(tagSize);
            // A structure returned by a nested call already lies in the area reserved for it on
            // the stack, and that area serves as the argument without a copy.
            if (argument.location != kLocStack) {
                // A push still held back belongs beneath the new area, so it must be emitted
                // before SP moves.
                flushPendingPush();
                // A source whose address was worked out into HL keeps it.
                emitStackAdjust(-size, argument.location == kLocPrimary);
                gStackDepth = static_cast<int16_t>(gStackDepth - size);
                object area = stackSlot(kFirstTagType, 0, 0);
                compileStructCopy(argument, area, tagSize);
            }
            result = argument;
            result.location = kLocStack;
        }
        stackBytes = static_cast<int16_t>(stackBytes + size);
        if (typed) {
            // The description goes on top of its value: upward from SP come the type and size
            // word, the low modifier word, the high one, then the argument. One word argument of a
            // Typed callee thus makes 4 + 2 + 6 = 12 bytes.
            pushWord(static_cast<uint16_t>(argument.modifier >> 16));
            pushWord(static_cast<uint16_t>(argument.modifier));
            pushWord(static_cast<uint16_t>(argument.type * 256 + size));
            stackBytes = static_cast<int16_t>(stackBytes + 6);
        }
        skipBlanks();
        if (*gSourceCursor == ',') {
            nextSourceChar();
            continue;
        }
        warnArgumentCount(prototype, compiled, parameterCount, place);
        break;
    }
    skipBlanks();
    // The closing parenthesis is checked but not consumed here.
    if (*gSourceCursor != ')')
        reportErrorAtCursor(loadResourceString(kExpectedWordText), ")");
    if (skip.operand != 0)
        patchJumpFixup(skip, currentCodeAddress());
}

int16_t compileCallArguments(object& callee, const CallPlace& place, int16_t stackBytes, object& result,
                             int emit)
{
    const uint8_t* prototype = prototypeOf(callee, emit);
    noteCallUnderLibraryDeclaration(callee.symbol);
    uint8_t terminator = kPlainEnd;
    const int parameters = parameterCountOf(prototype, terminator);
    if (prototype && parameters < gCallArgumentCount && terminator == kPlainEnd) {
        // Extra arguments: the prototype cannot tell their types.
        if (gWarningWords.prototypes)
            reportSeriousWarningAt(place.line, place.column, "%s", loadResourceString(kTooManyArgumentsText));
        // Dropping the prototype turns off checking and conversion for all the arguments, not just
        // the extra ones, whether or not the warning is shown. A variadic terminator avoids this
        // branch.
        prototype = nullptr;
    } else if (prototype && parameters > gCallArgumentCount && gWarningWords.prototypes) {
        reportTrivialWarningAt(place.line, place.column, "%s", loadResourceString(kTooFewArgumentsText));
    }
    // stackBytes is this function's own copy, which the list raises by reference. The caller sees
    // the new total only through the return value.
    compileArgumentList(parameters, callee, prototype, place, result, stackBytes, emit);
    return stackBytes;
}

void emitNamedCall(const char* name, bool& callMade, int16_t& stackBytes, ADDR24 address)
{
    // Just the first five letters are compared, so any name that begins this way counts. No call
    // is emitted, and with callMade false the caller leaves the pushed arguments on the stack.
    if (std::strncmp(name, "FPUSH", 5) == 0 || std::strncmp(name, "FNULL", 5) == 0) {
        callMade = false;
        return;
    }
    callMade = true;
    flushPendingPush();
    mapAddCall(name);
    const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
    if (entry && (entry->flags & kAttrFirstTime)) {
        if (!gCurrentFuncblk) {
            char text[256];
            formatNumberedText(text, sizeof text, kFirstTimeText, "First Time Func");
            reportErrorAtCursor("%s", text);
        } else {
            // The state record's address goes on top of the arguments as a hidden first one.
            // Adding it to stackBytes lets the ordinary clean-up release it too.
            loadStateRecordAddress();
            emitAsmLine("push hl");
            gStackDepth = static_cast<int16_t>(gStackDepth - 2);
            stackBytes = static_cast<int16_t>(stackBytes + 2);
        }
    }
    if (functionIsCofunction())
        emitStatementMarkAtCursor(0);
    if (addr24Value(address) != 0) {
        emitCall(address, kCallOpcode, entry);
        return;
    }
    const uint32_t flags = fixupFlagsForOpcode(kCallOpcode) | kCallFixupFlags;
    // The operand's place is worked out from the current code address before the call is emitted,
    // so no other code may be emitted between here and emitCall.
    const ADDR24 operand =
        addr24Along(currentCodeAddress(), operandOffsetFromFlags(kCallOpcode, static_cast<uint16_t>(flags)));
    const LabelReference label = referenceLabel(name, operand, flags, 0, kCallOpcode, nullptr);
    // A label that is already defined gives its address at once. Otherwise the call holds the null
    // address and the recorded reference has to fill it in.
    emitCall(label.defined ? label.address : gNullAddress, kCallOpcode, entry, CallRoom::ForLongCall);
}

void compileFunctionCall(object& callee)
{
    // compileArgument uses the count after it has compiled an argument. In f(g(1,2,3),4) the inner
    // call works with its own count, and the outer one must be back before g's result is matched.
    const Holding<int16_t> savedCount(gCallArgumentCount, gCallArgumentCount);
    // Taken before blanks are skipped and before the cursor moves to the reversed copy, while the
    // parenthesis is still the character just behind it.
    const CallPlace place = callPlaceBehindParenthesis();
    skipBlanks();
    guardCofunctionCall(callee);
    flushPendingPush();

    // Copied now because loading and pushing a pointer callee may change the operand.
    const object result = resultOf(callee);
    int16_t structureArea = 0;
    if (isPlainStructure(result)) {
        // The result is a value on the stack, which takes at least a word.
        structureArea = stackedStructSize(getTagSize(static_cast<int16_t>(result.type)));
        flushPendingPush();
        // The room for a returned structure is made before the arguments, so it lies beneath them
        // and remains when they are released.
        emitStackAdjust(-structureArea, false);
        gStackDepth = static_cast<int16_t>(gStackDepth - structureArea);
    }
    // This includes the structure area. With an area of 6 bytes and 4 bytes of arguments the depth
    // goes from 0 to -6 to -10, and ends at -6.
    const int16_t depthBeforeArguments = gStackDepth;
    const bool named = isNamedLocation(callee.location);
    int16_t stackBytes = 0;
    if (!named) {
        if (callee.location != kLocStack) {
            if (callee.location != kLocPrimary)
                moveToPrimary(callee);
            // The pointer has to be saved on the stack because compiling the arguments uses HL.
            pushOperand(callee);
        }
        stackBytes = 2;
        if (structureArea)
            reportNumberedError(kPointerStructText);
    }

    object last;
    buildObject(last, kLocStack, kTypeVoid, 0, nullptr, 0, nullptr, 0, 0);
    {
        // The inner block ends the reversal as soon as the arguments are done, before any call
        // code is emitted. If it fails, no argument is compiled and stackBytes stays at 0 or 2.
        const ReverseFunctionArguments reversal;
        if (reversal.succeeded())
            stackBytes = compileCallArguments(callee, place, stackBytes, last, 1);
    }

    bool callMade = true;
    if (named && !callee.symbol) {
        reportNumberedError(kNotCallableText);
        callMade = false;
    } else if (named) {
        emitCofunctionPreamble(callee);
        emitNamedCall(callee.symbol->name, callMade, stackBytes, callee.symbol->address);
    } else {
        // More than 2 bytes means that arguments cover the pointer, so a second copy goes on top
        // for the call to use and the first is released with the arguments. At exactly 2 the
        // pointer itself is on top, the call uses it up, and nothing is left to release.
        if (stackBytes > 2)
            pushCalleePointerAgain(stackBytes);
        else
            stackBytes = 0;
        emitIndirectCall(last);
        gStackDepth = static_cast<int16_t>(gStackDepth + 2);
    }

    if (!callMade) {
        forgetBooleanResult();
    } else {
        cofunctionCallCleanUp(callee, true);
        // A result in HL must survive the release of the arguments. A structure lies on the stack
        // and a plain void has no value, so in those cases HL is free.
        const bool keepsHl = !isPlainStructure(result) && !(result.type == kTypeVoid &&
                                                            firstLevel(result.modifier) == kLevelPlain);
        releaseCallArguments(callee, stackBytes, keepsHl);
        cofunctionCallCleanUp(callee, false);
    }
    // Back to the depth before the arguments: the pushes are released (or,
    // for a push pseudo-function, left to the code that follows); after an
    // error the code generator may have counted none of them.
    gStackDepth = depthBeforeArguments;
}

void checkBuiltinArguments(object& op, uint32_t code)
{
    static const char* const kNames[] = {"bit", "set", "res"};
    if (code < 4 || code > 6)
        return;
    // Codes 4, 5 and 6 pick "bit", "set" and "res". If the name is not declared the symbol is
    // null, no prototype is found, and the arguments are measured without a type check.
    const symbol* entry = lookupSymbol(kNames[code - 4], 0, gGlobalSymbols);
    object callee = op;
    callee.symbol = const_cast<symbol*>(entry);
    callee.location = kLocGlobal;
    const Holding<int16_t> savedCount(gCallArgumentCount, gCallArgumentCount);
    const CallPlace place = callPlaceBehindParenthesis();
    // The list is read again by the bit operation itself.
    const Holding<uint8_t> brackets(gSuspendBracketCheck, 1);
    object last;
    // Declared last and so destroyed first: the reversal ends while the bracket check is still
    // suspended and before the argument count is restored.
    const ReverseFunctionArguments reversal;
    if (reversal.succeeded())
        compileCallArguments(callee, place, 0, last, 0);
}
