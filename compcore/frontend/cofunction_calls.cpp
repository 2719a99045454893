// The cofunction steps inside a call: the lock of a single-user cofunction,
// the jump over the arguments once the callee runs, the words that tell it
// its instance, entry and caller, and the release of those words.
#include "compcore/frontend/waitfordone.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/frontend/cofunction_index.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/function_calls.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/symbol_attributes.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/unique_label.h"

#include <cstdio>
#include <string>

namespace {

constexpr unsigned kOutsideWaitfordoneText = 2049;
constexpr uint8_t kJumpNonZero = 0xC2;
constexpr uint8_t kJumpZero = 0xCA;
constexpr uint8_t kVariadicEnd = 254;
constexpr uint8_t kPlainEnd = 255;

// The call being compiled: the stack depth before its arguments, whether
// it pushed any, and the label behind their release.
int16_t gDepthBeforeArguments = 0;
bool gArgumentsPushed = false;
std::string gReleaseSkipLabel;

std::string codeLabel()
{
    std::string label = makeUniqueLabel(".VRLAB");
    for (char& c : label) {
        if (c == '.')
            c = '_';
    }
    return label;
}

uint16_t instancesOf(const object& callee)
{
    if (!callee.symbol)
        return 0;
    return static_cast<uint16_t>((callee.symbol->flags & kAttrInstanceMask) >> kAttrInstanceShift);
}

bool isSingleUser(const object& callee)
{
    return callee.symbol && (callee.symbol->flags & kAttrSingleUser);
}

bool hasParameters(const object& callee)
{
    if (!callee.symbol || callee.symbol->prototype == 0 || !gPrototypeRecords)
        return false;
    const uint8_t first = gPrototypeRecords[callee.symbol->prototype];
    return first != kVariadicEnd && first != kPlainEnd;
}

// A cofunction called inside a waitfordone: the steps apply.
bool takesSteps(const object& callee)
{
    return instancesOf(callee) != 0 && addr24Value(gWfdHeaderAddress) != 0;
}

// Single-user: the call site's lock byte is 0xFF until this site holds the
// cofunction; a first call with B = 0xFF asks for it, and a refusal (A not
// 0) skips the whole entry for this pass.
void emitSingleUserLock(object& callee)
{
    flushPendingPush();
    const std::string held = codeLabel();
    const ADDR24 lock = allocateStaticVariable(1, false);
    emitAsmLine("ld hl, %d", lock.offset);
    emitAsmLine("ld a, (hl)");
    emitAsmLine("cp 0xff");
    emitAsmLine("ld b, a");
    emitAsmLine("jp nz, %s", held.c_str());
    gScofLockAddress = lock;
    ++gScofCallCount;
    emitAsmLine("push hl");
    loadStateRecordAddress();
    emitAsmLine("push hl");
    bool callMade = true;
    int16_t stackBytes = 0;
    emitNamedCall(callee.symbol->name, callMade, stackBytes, callee.symbol->address);
    emitAsmLine("pop bc");
    emitAsmLine("pop hl");
    emitAsmLine("or a");
    gScofSkipJump = emitJump(gNullAddress, kJumpNonZero);
    defineAsmLabel(held.c_str(), currentCodeAddress(), false);
}

}  // namespace

void guardCofunctionCall(object& callee)
{
    if (instancesOf(callee) == 0)
        return;
    if (addr24Value(gWfdHeaderAddress) == 0) {
        reportNumberedError(kOutsideWaitfordoneText);
        return;
    }
    if (isSingleUser(callee))
        emitSingleUserLock(callee);
    flushPendingPush();
    gDepthBeforeArguments = gStackDepth;
    gArgumentsPushed = false;
}

JumpFixup cofunctionArgumentSkip(object& callee)
{
    if (!takesSteps(callee))
        return JumpFixup{0, 0};
    if (isSingleUser(callee)) {
        // HL holds the lock's address: bit 0 is set once the arguments went.
        emitAsmLine("bit 0, (hl)");
        return emitJump(gNullAddress, kJumpNonZero);
    }
    if (!hasParameters(callee))
        return JumpFixup{0, 0};
    loadStateRecordAddress();
    emitAsmLine("bit 7, (hl)");
    return emitJump(gNullAddress, kJumpZero);
}

void emitCofunctionPreamble(object& callee)
{
    if (!takesSteps(callee))
        return;
    gArgumentsPushed = gStackDepth != gDepthBeforeArguments;
    const uint16_t instances = instancesOf(callee);
    const ADDR24 indexByte = instances == 1 ? gNullAddress : takeCofunctionIndexByte(gCofifCounter);
    if (instances == 1) {
        emitByte(0x06);
        emitByte(0x00);
    } else if (addr24Value(indexByte) != 0) {
        // The index was evaluated where it stands (it reads the frame).
        emitAsmLine("ld a, (%d)", indexByte.offset);
        emitAsmLine("ld b, a");
    } else {
        // The index lies out of line at the call's own position.
        emitAsmLine("jp cofif_%04x_1", gCofifCounter);
        char back[32];
        std::snprintf(back, sizeof back, "cofif_%04x_2", gCofifCounter);
        defineLabel(back, currentCodeAddress(), kFixupLocal);
        emitAsmLine("ld b, l");
    }
    emitAsmLine("ld c, %d", gWfdSlot);
    emitAsmLine("push bc");
    if (isSingleUser(callee)) {
        emitAsmLine("ld hl, %d", gScofLockAddress.offset);
        emitAsmLine("push hl");
        if (instances == 1)
            emitAsmLine("ld a, (hl)");
    }
    loadStateRecordAddress();
    emitAsmLine("push hl");
}

void cofunctionCallCleanUp(object& callee, bool beforeRelease)
{
    if (!takesSteps(callee))
        return;
    if (beforeRelease) {
        // The callee leaves carry in the alternate flags' A: set when the
        // arguments of this call were not pushed.
        emitAsmLine("ex af, af'");
        emitAsmLine("rla");
        gReleaseSkipLabel.clear();
        if (isSingleUser(callee) || gArgumentsPushed) {
            gReleaseSkipLabel = codeLabel();
            emitAsmLine("jp c, %s", gReleaseSkipLabel.c_str());
        }
        return;
    }
    if (!gReleaseSkipLabel.empty())
        defineAsmLabel(gReleaseSkipLabel.c_str(), currentCodeAddress(), false);
    gReleaseSkipLabel.clear();
    releaseCallArguments(callee, isSingleUser(callee) ? 6 : 4, true);
}

void releaseCallArguments(object& callee, int bytes, bool keepsHl)
{
    if (gTargetCpuFlag == 1 || !takesSteps(callee) || bytes % 2 != 0) {
        emitStackAdjust(bytes, keepsHl);
        return;
    }
    // The callee's answer in A is tested after the release: the Z180 drops
    // the words into DE, which holds nothing of the call's, where its
    // adjustment would pop them into AF.
    for (int i = 0; i < bytes; i += 2)
        emitAsmLine("pop de");
}
