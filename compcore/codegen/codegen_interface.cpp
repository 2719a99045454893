// The plain move calls, constant loads, jumps by name and type conversions.
#include "compcore/codegen/codegen_interface.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/operand_moves.h"
#include "compcore/codegen/pending_push.h"

#include <cctype>
#include <string>

namespace {

// Turns requests for moves, jumps and type conversions into emitted code. Moves and constant loads
// go through MoveObject, jumps through a label reference, and conversions become short inline
// sequences or calls of routines named after the two types. Inline sequences are used only when
// the CPU flag is 1; otherwise a conversion that needs code is a call. A stack conversion also
// corrects gStackDepth, while a register conversion retypes the operand and drops its remembered
// test result.
constexpr uint8_t kJp = 0xC3;
constexpr uint16_t kRoutineCall = 0x0100;
// Type letters of the conversion routines, by type code.
constexpr char kTypeLetters[] = "?ciulgbfd";
// The highest index into kTypeLetters that gives a letter; type codes are checked against it
// before a routine name is built.
constexpr int32_t kLastConvertibleType = 8;

bool makerCpu() { return gTargetCpuFlag == 1; }

bool hasLevel(const object& op) { return firstLevel(op.modifier) != kLevelPlain; }

// The default-constructed object only carries the constant into MoveObject and ends with the call.
void loadWord(int32_t kind, uint16_t value)
{
    object carrier;
    MoveObject(carrier).loadConstant(kind, value);
}

// A value on the stack takes its type's size, but at least a word.
int stackedSize(int32_t type)
{
    const int size = typeSize(type);
    return size < 2 ? 2 : size;
}

// Int and unsigned form one class, long and unsigned long another. Types outside both get 0 and
// match only themselves.
bool sameClass(int32_t a, int32_t b)
{
    auto cls = [](int32_t t) { return t == kTypeInt || t == kTypeUnsigned ? 1 : t == kTypeLong || t == kTypeUnsignedLong ? 2 : 0; };
    return a == b || (cls(a) != 0 && cls(a) == cls(b));
}

void emitLines(std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        emitAsmLine("%s", line);
}

// Conversion codes of the maker's inline sequences: (target * 16 + source) * 8.
constexpr int conversionCode(int32_t target, int32_t source) { return (target * 16 + source) * 8; }

}  // namespace

void moveToPrimary(object& op)
{
    MoveObject(op).moveTo(kRegisterNone, false, false);
}

void moveAddressToHL(object& op)
{
    MoveObject(op).moveTo(kRegisterHL, true, false);
}

void loadPrimaryAsInt(object& op)
{
    // A plain char value already in the primary register needs no code: at most its type changes,
    // and it stays a char while charInA is set.
    if (op.location == kLocPrimary && !op.isLvalue && op.type == kTypeChar && !hasLevel(op)) {
        if (!op.charInA)
            op.type = kTypeInt;
        return;
    }
    MoveObject(op).moveTo(kRegisterNone, false, true);
}

void storePrimary(object& op)
{
    // The mark is good for one store: it is cleared here, so the next storePrimary on this operand
    // emits code again.
    if (op.storeAlreadyDone) {
        op.storeAlreadyDone = 0;
        op.valueNotNeeded = 0;
        return;
    }
    MoveObject(op).storeValue();
}

void storeOperand(object& destination, object& source)
{
    MoveObject(destination).storeOperandValue(source);
}

void loadHL(uint16_t value) { loadWord(kRegisterHL, value); }
void loadDE(uint16_t value) { loadWord(kRegisterDE, value); }
void loadBC(uint16_t value) { loadWord(kRegisterBC, value); }

void emitJumpByName(const char* name)
{
    // The label is referenced before the jump is emitted, because referenceCodeLabel computes the
    // patch address from the cache's current position, one byte past the coming opcode.
    emitJump(referenceCodeLabel(name, kRoutineCall, 0), kJp);
}

void setVariableAddress(ADDR24 address)
{
    if (gCacheSelection.rootVariables)
        gCacheSelection.rootVariables->setAddress(address);
}

// Converts the value on top of the stack, low word uppermost. The operand's own type is left as it
// was; only the emitted code and gStackDepth change.
void convertOnStack(object& op, int32_t targetType)
{
    // An address widens as the unsigned value it is, as it does in registers.
    const int32_t source = hasLevel(op) ? kTypeUnsigned : op.type;
    const int32_t target = targetType == kTypeVoid ? kTypeInt : targetType;
    // Types of one class have the same stacked form, so neither code nor a depth change is needed.
    if (sameClass(source, target))
        return;
    if (source > kLastConvertibleType || target > kLastConvertibleType || source < 0 || target < 0) {
        reportCodegenError(kMsgConversionType);
        return;
    }
    // The label of the routine "S..T".
    const std::string routine = {static_cast<char>(std::toupper(kTypeLetters[source])), '_', '_',
                                 static_cast<char>(std::toupper(kTypeLetters[target]))};
    if (!makerCpu()) {
        emitCallByName(routine.c_str());
    } else {
        const int code = conversionCode(target, source);
        bool widened = false;
        if (!functionSizeOptimised()) {
            switch (code) {
            case conversionCode(kTypeLong, kTypeChar):
            case conversionCode(kTypeLong, kTypeUnsigned):
            case conversionCode(kTypeUnsignedLong, kTypeChar):
            case conversionCode(kTypeUnsignedLong, kTypeUnsigned):
                // The exchanged register set does the work, so HL, DE and BC of the running code
                // survive. DE takes the low word; bool hl leaves 0 or 1 with carry clear, and rr
                // hl turns either into 0, the high word pushed beneath it.
                emitLines({"exx", "pop de", "bool hl", "rr hl", "push hl", "push de", "exx"});
                widened = true;
                break;
            // A signed int keeps its value in an unsigned long too: (unsigned long)-1
            // is all ones, as the constant fold gives it.
            case conversionCode(kTypeLong, kTypeInt):
            case conversionCode(kTypeUnsignedLong, kTypeInt):
                // The sign bit goes through rla into carry, and sbc hl, hl spreads it over the
                // high word: for -2, D is 0xFF, HL becomes 0xFFFF and the stack holds 0xFFFFFFFE.
                emitLines({"exx", "pop de", "ld a, d", "rla", "sbc hl, hl", "push hl", "push de", "exx"});
                widened = true;
                break;
            default:
                break;
            }
        }
        if (!widened) {
            const bool narrowing = (source == kTypeLong || source == kTypeUnsignedLong) &&
                                   (target == kTypeChar || target == kTypeInt || target == kTypeUnsigned);
            // The low word is popped and then written over the high word, leaving one word on the
            // stack.
            if (narrowing)
                emitLines({"exx", "pop hl", "ld (sp+0), hl", "exx"});
            else
                emitCallByName(routine.c_str());
        }
    }
    // The count falls as the stack grows: widening a word to a long adds 2 - 4 = -2.
    gStackDepth = static_cast<int16_t>(gStackDepth + stackedSize(source) - stackedSize(target));
}

// The flags tell whether source and target lie in the long register set, where BC holds the high
// word and DE the low word; otherwise the value is in HL.
void convertInRegisters(object& op, int32_t targetType, int flags)
{
    if (op.typeOnly)
        return;
    const int32_t source = conversionTypeOf(op);
    if (source > kLastConvertibleType || targetType > kLastConvertibleType || source < 0 || targetType < 0) {
        reportCodegenError(kMsgConversionType);
        return;
    }
    if (source == targetType)
        return;
    // The type is set before the shortcuts below, so it changes even when no code is emitted.
    op.type = targetType;
    const auto set = [](bool longSet) { return longSet ? 'B' : 'H'; };
    // An int in HL converted to a long in the long set gives "Hi_Bl".
    const std::string routine = {set(flags & kSourceInLongSet), kTypeLetters[source], '_',
                                 set(flags & kTargetInLongSet), kTypeLetters[targetType]};
    const bool wordOrChar = [&] {
        auto word = [](int32_t t) { return t == kTypeInt || t == kTypeUnsigned; };
        return (source == kTypeChar && word(targetType)) || (word(source) && targetType == kTypeChar);
    }();
    if ((flags & 3) == 0 && wordOrChar)
        return;
    // A long or float held beside an operand waiting in HL is converted by
    // code that uses HL: the waiting operand is pushed first.
    if (gPendingPush.operand && gPendingPush.operand != &op)
        flushPendingPushBeside(op);
    // The converted value is no truth value in HL or in the flags any more:
    // a test of it tests it afresh.
    forgetBooleanResult();
    op.resultInFlags = 0;
    op.flagSense = 0;
    if (!makerCpu()) {
        emitCallByName(routine.c_str());
        return;
    }
    // The factor 8 in conversionCode leaves the low three bits free for the flags. With target 4,
    // source 2 and flag value 2 the code is (4 * 16 + 2) * 8 + 2 = 530. A case matches only with
    // exactly its flag; other combinations reach the routine call.
    const int code = conversionCode(targetType, source) + (flags & 3);
    const int fromLong = kSourceInLongSet, toLong = kTargetInLongSet;
    switch (code) {
    case conversionCode(kTypeChar, kTypeLong) + fromLong:
    case conversionCode(kTypeChar, kTypeUnsignedLong) + fromLong:
        emitLines({"ex de, hl", "ld h, 0"});
        return;
    case conversionCode(kTypeLong, kTypeChar) + toLong:
    case conversionCode(kTypeUnsignedLong, kTypeChar) + toLong:
        // H is zeroed first because it then supplies both zero bytes of BC as well as the upper
        // byte of DE.
        emitLines({"ld h, 0", "ld b, h", "ld c, h", "ex de, hl"});
        return;
    case conversionCode(kTypeInt, kTypeLong) + fromLong:
    case conversionCode(kTypeInt, kTypeUnsignedLong) + fromLong:
    case conversionCode(kTypeUnsigned, kTypeLong) + fromLong:
    case conversionCode(kTypeUnsigned, kTypeUnsignedLong) + fromLong:
        emitLines({"ex de, hl"});
        return;
    // A signed int keeps its value in an unsigned long too.
    case conversionCode(kTypeLong, kTypeInt) + toLong:
    case conversionCode(kTypeUnsignedLong, kTypeInt) + toLong:
        // When optimising for size, the break leads to the routine call after the switch instead
        // of the six inline instructions.
        if (functionSizeOptimised())
            break;
        // The value moves to DE first, which frees HL to build the sign word for BC: -1 gives
        // 0xFFFF in both.
        emitLines({"ex de, hl", "ld a, d", "rla", "sbc hl, hl", "ld b, h", "ld c, l"});
        return;
    case conversionCode(kTypeLong, kTypeUnsigned) + toLong:
    case conversionCode(kTypeUnsignedLong, kTypeUnsigned) + toLong:
        emitLines({"ex de, hl", "ld bc, 0"});
        return;
    default:
        break;
    }
    emitCallByName(routine.c_str());
}
