// The fixed instruction sequences asked for by name.
#include "compcore/codegen/instruction_emitters.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_sets.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/directives.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/unique_label.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool makerCpu() { return gTargetCpuFlag == 1; }

ADDR24 codeAddress() { return gCurrentCodeCache->current(); }

// A label of its own for generated code; the line assembler reads no name
// that starts with '.', so the dot becomes '_' as in every code-label use.
std::string uniqueCodeLabel()
{
    std::string label = makeUniqueLabel(".VRLAB");
    std::replace(label.begin(), label.end(), '.', '_');
    return label;
}

void defineHere(const std::string& label, EmitCache* cache = nullptr)
{
    defineAsmLabel(label.c_str(), (cache ? cache : gCurrentCodeCache)->current(), false);
}

void emitLines(std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        emitAsmLine("%s", line);
}

// I/O prefixes of the maker's CPU.
constexpr uint8_t kInternalIoPrefix = 0xD3;
constexpr uint8_t kExternalIoPrefix = 0xDB;
constexpr uint8_t kLoadHlImmediate = 0x21;

// Conditional opcodes by condition code: jp forms, then jr forms.
constexpr uint8_t kConditionOpcodes[8] = {0xC2, 0xCA, 0xD2, 0xDA, 0x20, 0x28, 0x30, 0x38};
constexpr uint8_t kConditionalCall = 0xC4;
constexpr uint8_t kJrNotZero = 0x20;
constexpr int kLastCondition = 7;

// The run-time routines of the bit built-ins by operation and space.
constexpr const char* kBitRoutines[3][3] = {
    {"BIT", "IBIT", "EBIT"}, {"RES", "IRES", "ERES"}, {"SET", "ISET", "ESET"}};
constexpr const char* kBitFormats[3] = {"bit", "res", "set"};

void emitHlZero()
{
    emitByte(kLoadHlImmediate);
    emitByte(0);
    emitByte(0);
}

}  // namespace

// --- Small emitters.

ADDR24 currentXmemAddress()
{
    return gCacheSelection.xmemCode ? gCacheSelection.xmemCode->current() : gNullAddress;
}

void emitReturn(bool interrupt)
{
    if (interrupt)
        emitAsmLine("reti");
    else if (makerCpu() && codeAddress().offset >= gXmemWindowBase && gNoLongReturn == 0)
        emitAsmLine("lret");
    else
        emitAsmLine("ret");
}

void emitIxFrameEntry(int16_t size)
{
    emitLines({"push ix", "ld ix, 0", "add ix, sp"});
    emitStackAdjust(-size, true);
}

void emitIxFrameExit() { emitLines({"ld sp, ix", "pop ix"}); }

void emitIpset(int priority)
{
    if (priority < 0 || priority > 3) {
        reportCodegenError(kMsgInterruptPriority);
        return;
    }
    emitAsmLine("ipset %d", priority);
}

void emitIpres() { emitAsmLine("ipres"); }
void emitAddHlSp() { emitAsmLine("add hl, sp"); }
void emitExDeHl() { emitAsmLine("ex de, hl"); }
void emitAddHlHl() { emitAsmLine("add hl, hl"); }
void emitAddHlDe() { emitAsmLine("add hl, de"); }
void emitSubHlDe() { emitLines({"or a", "sbc hl, de"}); }
void moveHlToA() { emitAsmLine("ld a, l"); }
void emitRst28() { emitAsmLine("rst 0x28"); }

void emitSwap(int32_t type)
{
    const int size = type == kTypeVoid ? 2 : typeSize(type);
    if (size == 2)
        emitAsmLine("ex (sp), hl");
    else if (size == 4)
        emitAsmLine("call swap4_");
    else
        reportCodegenError(kMsgSwapSize);
}

namespace {

// The inline sequences of the maker's CPU work through DE: a long waiting
// there is pushed first.
void keepPendingOutOfDe()
{
    PrimaryRegister scratch;
    scratch.setFixed(kRegisterDE);
    const PreventRegisterCollision keep(scratch, nullptr);
}

}  // namespace

void emitNegInt()
{
    if (makerCpu() && !functionSizeOptimised()) {
        keepPendingOutOfDe();
        emitLines({"ex de, hl", "bool hl", "ld l, h", "sbc hl, de"});
    } else {
        emitAsmLine("call c_neg");
    }
    // The negation of a truth value (0 or 1) is 0 or -1, no truth value:
    // a test of it tests it afresh.
    forgetBooleanResult();
}

void emitNotInt()
{
    if (makerCpu())
        emitLines({"bool hl", "dec hl", "bool hl"});
    else
        emitAsmLine("call c_not");
    gResultIsBoolean[0] = gResultIsBoolean[1] = 1;
}

void emitComInt()
{
    if (makerCpu() && !functionSizeOptimised()) {
        keepPendingOutOfDe();
        emitLines({"ex de, hl", "bool hl", "rr hl", "scf", "sbc hl, de"});
    } else {
        emitAsmLine("call c_com");
    }
    // The complement of a truth value (0 or 1) is -1 or -2, no truth value.
    forgetBooleanResult();
}

void emitComLong()
{
    emitAsmLine("call L_com");
    forgetBooleanResult();
}

void emitNegLong()
{
    emitAsmLine("call L_neg");
    forgetBooleanResult();
}

void emitNegFloat()
{
    emitAsmLine("call F_neg");
    forgetBooleanResult();
}

void emitNotLong() { emitAsmLine("call L_not"); }
void emitNotFloat() { emitAsmLine("call F_not"); }

// --- Stack adjustment.

void emitStackAdjust(int32_t n, bool preserveHl)
{
    if (n == 0)
        return;
    int cost = 1, threshold = 0;
    if (!makerCpu() && n % 2 == 0) {
        const int pairs = std::abs(n) / 2;
        if (functionSizeOptimised()) {
            cost = pairs;
            threshold = preserveHl ? 7 : 5;
        } else {
            cost = 10 * pairs;
            threshold = preserveHl ? 26 : 20;
        }
    }
    if (cost <= threshold) {
        for (; n < 0; n += 2)
            emitAsmLine("push af");
        for (; n > 0; n -= 2)
            emitAsmLine("pop af");
    } else {
        if (makerCpu()) {
            while (n != 0 && std::abs(n) <= 381) {
                const int32_t step = std::clamp(n, -128, 127);
                emitAsmLine("add sp, %d", static_cast<int>(step));
                n -= step;
            }
        }
        if (n != 0) {
            if (preserveHl)
                emitAsmLine("exx");
            emitAsmLine("ld hl, %d", static_cast<int>(n));
            emitLines({"add hl, sp", "ld sp, hl"});
            if (preserveHl)
                emitAsmLine("exx");
        }
    }
    gResultIsBoolean[1] = 0;
}

// --- Truth values.

void emitBoolResult(bool onZero)
{
    if (makerCpu()) {
        emitAsmLine("bool hl");
        return;
    }
    emitHlZero();
    const std::string label = uniqueCodeLabel();
    emitAsmLine("jr %s, %s", onZero ? "z" : "nz", label.c_str());
    emitAsmLine("inc hl");
    defineHere(label);
}

void emitZeroTest(object& op)
{
    if (gResultIsBoolean[0] == 0 && gResultIsBoolean[1] != 0) {
        emitBoolResult(true);
        gResultIsBoolean[0] = 1;
    } else if (gResultIsBoolean[0] == 0) {
        loadPrimaryAsInt(op);
        // The truth value ends in HL also when the operand was a char in A
        // or a long or float in BC:DE: a value waiting in HL is pushed first.
        PrimaryRegister answer;
        answer.setFixed(kRegisterHL);
        const PreventRegisterCollision keep(answer, &op);
        const bool addressLike =
            firstLevel(op.modifier) != kLevelPlain || (op.location == kLocPrimary && op.isLvalue);
        const int32_t type = addressLike ? kTypeVoid : op.type;
        const bool isLong = type == kTypeLong || type == kTypeUnsignedLong;
        if (makerCpu()) {
            if (type == kTypeChar)
                emitLines({"bool hl", "ld l, a"});
            if (type == kTypeFloat)
                emitAsmLine("res 7, b");
            if (isLong || type == kTypeFloat)
                emitLines({"ld h, b", "ld l, c", "or hl, de"});
        } else if (type == kTypeChar) {
            emitAsmLine("or a");
        } else if (isLong) {
            emitAsmLine("call long_0");
        } else if (type == kTypeFloat) {
            emitAsmLine("call flt_0");
        } else {
            emitLines({"ld a, h", "or l"});
        }
        emitBoolResult(true);
        gResultIsBoolean[0] = gResultIsBoolean[1] = 1;
    }
    op.type = kTypeInt;
    op.modifier = 0;
    op.charInA = 0;
    op.isLvalue = 0;
    op.location = kLocPrimary;
}

// --- Block copies.

void emitBlockCopy(const object& op, int32_t count)
{
    if (memoryClassOf(op) == 1) {
        emitAsmLine("call doldir_s");
        return;
    }
    // The prefixes exist on the maker's CPU only.
    if (makerCpu() && op.internalIo)
        emitByte(kInternalIoPrefix);
    else if (makerCpu() && op.externalIo)
        emitByte(kExternalIoPrefix);
    if (!gDataWaitsUsed || isInIoSpace(op)) {
        emitAsmLine("ldir");
    } else if (count == 0 || count >= 26) {
        emitAsmLine("call ldir_func");
    } else {
        // A short copy steps with ldi, which keeps P/V set while BC is not 0.
        const std::string label = uniqueCodeLabel();
        defineHere(label);
        emitAsmLine("ldi");
        emitAsmLine("jp %s, %s", makerCpu() ? "lo" : "pe", label.c_str());
    }
}

void compileStructCopy(object& source, object& destination, int32_t count)
{
    // A structure is never pushed as its value: while the destination's
    // address is worked out, the source's address waits (pushed if need be).
    // The copy takes BC, DE and HL: any other value waiting in them goes to
    // the stack first, also when the source's address is a constant (a
    // global) that need not wait.
    const object* waiting = gPendingPush.operand;
    if (waiting && waiting != &source && waiting != &destination)
        flushPendingPush();
    if (destination.location != kLocStack)
        setPendingPush(source, 1);
    MoveObject(destination).moveTo(kRegisterDE, true, false);
    cancelPendingPush(&source);
    MoveObject(source).moveTo(kRegisterHL, true, false);
    emitAsmLine("push de");
    gStackDepth = static_cast<int16_t>(gStackDepth - 2);
    destination.location = kLocStack;
    loadBC(static_cast<uint16_t>(count));
    object copy = destination;
    copy.memoryClass = static_cast<uint32_t>((memoryClassOf(source) | memoryClassOf(destination)) & 3);
    if (isInIoSpace(source)) {
        reportCodegenError(kMsgCopyFromIo);
        return;
    }
    emitBlockCopy(copy, count);
    emitAsmLine("pop hl");
    gStackDepth = static_cast<int16_t>(gStackDepth + 2);
    destination.location = kLocPrimary;
    destination.isLvalue = 1;
}

// --- Switch dispatch and indirect calls.

void emitSwitchTable(EmitCache* cache, const SwitchCase* cases, int count)
{
    if (count <= 0 || !cache)
        return;
    // A table in the code being emitted (xmem code, or root constants that
    // share the root code cache) follows the call inline: "_switch" returns
    // there when no case matches, so a jump steps over it.
    const bool xmem = cache == gCacheSelection.xmemCode;
    const bool inline_ = xmem || cache == gCurrentCodeCache;
    if (inline_) {
        gLastCodeAddress = cache->current();
        cache->ensureRoom(5 * count + 32, 0);
    }
    loadBC(static_cast<uint16_t>(count));
    const std::string table = uniqueCodeLabel();
    emitAsmLine("ld de, %s", table.c_str());
    emitCallByName("_switch");
    std::string after;
    if (inline_) {
        after = uniqueCodeLabel();
        emitAsmLine("%s %s", xmem && makerCpu() ? "ljp" : "jp", after.c_str());
    }
    defineHere(table, cache);
    for (int i = 0; i < count; ++i) {
        const SwitchCase& c = cases[i];
        const uint8_t record[5] = {static_cast<uint8_t>(c.value), static_cast<uint8_t>(c.value >> 8),
                                   static_cast<uint8_t>(c.address), static_cast<uint8_t>(c.address >> 8), c.page};
        cache->putBytes(record, 5);
    }
    if (inline_)
        defineHere(after, cache);
}

void emitIndirectCall(object& lastArgument)
{
    const std::string back = uniqueCodeLabel();
    PrimaryRegister hl;
    hl.setFixed(kRegisterHL);
    if (analyseCollision(lastArgument, hl, false).collides) {
        // The pointer goes to IY; HL gets the value below it back.
        emitAsmLine("pop iy");
        object below = lastArgument;
        below.location = kLocStack;
        below.isLvalue = 0;
        MoveObject(below).popValue(kRegisterHL);
        MoveObject(below).pushValue(kRegisterHL);
        emitAsmLine("ld de, %s", back.c_str());
        emitAsmLine("push de");
        emitAsmLine("jp (iy)");
    } else {
        // The pointer is on top of the stack: the return address takes its place.
        emitAsmLine("ld hl, %s", back.c_str());
        emitSwap(kTypeVoid);
        emitAsmLine("jp (hl)");
    }
    defineHere(back);
}

// --- Bit built-ins.

Z80BitOps::Z80BitOps(int operation, object& op, int bit, int32_t cls) : MoveObject(op)
{
    if (cls == kAccessImpossible)
        setAccessClass();
    else
        accessClass = cls;
    std::string text;
    switch (accessClass) {
    case kAccessThroughHl: text = "(hl)"; break;
    case kAccessIndexed: text = "(ix+" + std::to_string(ixOffsetOf(op)) + ")"; break;
    case kAccessInRegister: text = "a"; break;
    default: break;
    }
    emitAsmLine("%s %d, %s", kBitFormats[operation], bit, text.c_str());
}

void emitBitOperation(int operation, int space, object& bitNumber, object& address)
{
    if (operation < kBitTest || operation > kBitSet || space < kBitMemory || space > kBitExternalIo)
        return;
    const bool constant = bitNumber.location == kLocConstant;
    if (constant && (bitNumber.value < 0 || bitNumber.value >= 32)) {
        reportCodegenError(kMsgBitNumber);
        return;
    }
    // The Z180 has no I/O prefixes: its I/O bits go through the routines.
    const bool byRoutine = !constant || (!makerCpu() && space != kBitMemory);
    if (byRoutine) {
        if (constant) {
            loadDE(static_cast<uint16_t>(bitNumber.value));
            emitAsmLine("push de");
            gStackDepth = static_cast<int16_t>(gStackDepth - 2);
        }
        MoveObject(address).pushValue(kRegisterHL);
        emitCallByName(kBitRoutines[operation][space]);
        emitStackAdjust(4, operation == kBitTest);
        gStackDepth = static_cast<int16_t>(gStackDepth + 4);
    } else {
        int bit = bitNumber.value;
        for (int skip = bit / 8; skip > 0; --skip)
            emitAsmLine("inc hl");
        bit &= 7;
        if (space == kBitInternalIo)
            emitByte(kInternalIoPrefix);
        else if (space == kBitExternalIo)
            emitByte(kExternalIoPrefix);
        object byte = address;
        byte.type = kTypeChar;
        byte.modifier = 0;
        byte.isLvalue = 1;
        byte.location = kLocPrimary;
        Z80BitOps(operation, byte, bit, kAccessThroughHl);
        if (operation == kBitTest) {
            // HL = 1 when the bit is set, whatever the address was.
            emitHlZero();
            const std::string label = uniqueCodeLabel();
            emitAsmLine("jr z, %s", label.c_str());
            emitAsmLine("inc hl");
            defineHere(label);
        }
    }
    address.type = kTypeInt;
    address.modifier = 0;
    address.isLvalue = 0;
    address.charInA = 0;
    address.location = kLocPrimary;
}

// --- Conditional branches and calls.

JumpFixup emitConditionalBranch(object& op, ADDR24 target, int condition, bool relative, int displacement)
{
    if (op.type == kTypeVoid && firstLevel(op.modifier) == kLevelPlain)
        reportCodegenError(kMsgVoidCondition);
    if (gConditionIsComparison && gConditionLabelKey <= 1) {
        if (op.resultInFlags)
            condition = condition == kIfNotZero ? kIfZero : kIfNotZero;
    } else {
        op.flagSense = 0;
    }
    const bool valid = condition >= 0 && condition <= kLastCondition;
    if (!valid) {
        reportCodegenError(kMsgConditionCode);
    } else if (op.flagSense != 0) {
        if (op.flagSense < 0)
            condition ^= 1;
        condition += 2;
    } else if (!op.resultInFlags) {
        const ADDR24 before = codeAddress();
        // A push still waiting must not happen on one path only.
        if (gPendingPush.operand && gPendingPush.operand != &op)
            flushPendingPush();
        emitZeroTest(op);
        if (relative)
            displacement -= static_cast<int>(codeAddress().offset - before.offset);
    }
    gResultIsBoolean[0] = gResultIsBoolean[1] = 0;
    op.flagSense = 0;
    op.resultInFlags = 0;
    if (!valid)
        return JumpFixup{0, gNullAddress.offset};
    condition &= 3;
    if (relative) {
        if (displacement & 0x80) {
            condition += 4;
            target = makeAddr24(0, static_cast<uint16_t>(displacement & 0xFF));
        } else {
            target = addr24Add(codeAddress(), displacement + 2);
        }
    }
    return emitJump(target, kConditionOpcodes[condition]);
}

ADDR24 emitConditionalCall(const char* name, int condition)
{
    if (condition < 0 || condition > kLastCondition) {
        reportCodegenError(kMsgConditionCode);
        return gNullAddress;
    }
    condition &= 3;
    // A skipped call must not skip the push the call would flush.
    flushPendingPush();
    if (!makerCpu()) {
        const symbol* const entry = findSymbolIn(gGlobalSymbols, name);
        const ADDR24 address = referenceCodeLabel(name, 0x0100, 0);
        return emitCall(address, static_cast<uint8_t>(kConditionalCall + 8 * condition), entry);
    }
    emitByte(static_cast<uint8_t>(kJrNotZero + 8 * (condition ^ 1)));
    const ADDR24 displacementAt = codeAddress();
    emitByte(0);
    const ADDR24 callStart = codeAddress();
    const ADDR24 operand = emitCallByName(name);
    emitByteAt(displacementAt, static_cast<uint8_t>(codeAddress().offset - callStart.offset));
    return operand;
}
