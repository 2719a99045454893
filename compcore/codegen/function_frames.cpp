// Function entry and exit code.
#include "compcore/codegen/function_frames.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/codegen_interface.h"
#include "compcore/codegen/codegen_messages.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/pending_push.h"
#include "compcore/codegen/register_check.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"

#include <vector>

// Emits the code that opens and closes a compiled function, either inline or through a run-time
// frame routine. The prolog settles gFunctionFrame: with kind 0 its constructor emits the frame
// inline, while any other kind gathers the bits by which finish() picks a routine. The epilog
// reads the same record at a return and takes the frame down by the same route, so the prolog must
// have run for this function first. Register variables are pushed one by one or copied as a block,
// depending on their total size.
FunctionFrame gFunctionFrame;

namespace {

bool makerCpu() { return gTargetCpuFlag == 1; }

// The frame routines of the run-time library by frame kind.
constexpr FrameRoutines kFrameRoutines[] = {
    {0, nullptr, nullptr},
    {16, "sspixffn_", "rspixffn_"}, {64, "sspixffn_", "rspixffn_"}, {80, "sspixffn_", "rspixffn_"},
    {17, "sspixff_", "rspixff_"},   {65, "sspixff_", "rspixff_"},   {81, "sspixff_", "rspixff_"},
    {22, "sspixfn_", "rspixfn_"},   {70, "sspixfn_", "rspixfn_"},   {86, "sspixfn_", "rspixfn_"},
    {23, "sspixf_", "rspixf_"},     {71, "sspixf_", "rspixf_"},     {87, "sspixf_", "rspixf_"},
    {25, "sspixrffw_", "rspixrff_"},
    {73, "sspixrff_", "rspixrff_"}, {89, "sspixrff_", "rspixrff_"},
    {31, "sspixrf_", "rspixrf_"},   {79, "sspixrf_", "rspixrf_"},   {95, "sspixrf_", "rspixrf_"},
};

bool hasStep() { return (gFunctionFlags[0] & kFunctionStepBit) != 0; }
bool hasThirdOption() { return (gFunctionFlags[0] & kFunctionThirdOptionBit) != 0; }
int interruptKind() { return gFunctionFlags[1] & kFunctionInterruptMask; }

const char* interruptExitLabel(int kind)
{
    // Every kind but 1 and 3 shares intr2; the prolog asks only when the kind is not 0.
    return kind == 1 ? "intr1" : kind == 3 ? "intr3" : "intr2";
}

// The register variables: the local symbols of storage kinds 4 and 5.
bool isRegisterVariable(const symbol& entry) { return entry.kind == 4 || entry.kind == 5; }

template <typename Visit>
void forEachRegisterVariable(Visit visit)
{
    // A byte budget: two 2-byte variables take it from 4 to 2 to 0, and the walk ends without
    // looking at later symbols.
    int remaining = gFunctionFrame.registerSize;
    for (uint32_t position = gLocalSymbols.entriesBegin; position < gLocalSymbols.nextFreeEntry && remaining > 0;) {
        symbol* entry = symbolEntryAt(position);
        // An entry that does not end past its own start would hold the walk in place for ever.
        if (!entry || entry->entryEnd <= static_cast<int32_t>(position))
            break;
        position = static_cast<uint32_t>(entry->entryEnd);
        if (!isRegisterVariable(*entry))
            continue;
        MakeObject variable(entry);
        remaining -= storedOperandSize(variable);
        visit(entry);
    }
}

// Copies the register variables between their area and the bottom of the frame.
void copyRegisterVariables(bool saving)
{
    // HL becomes the stack pointer and DE the variables' area. A restore copies in that direction;
    // a save swaps the two, because the block copy reads at HL and writes at DE.
    loadHL(0);
    emitAsmLine("add hl, sp");
    loadDE(gRegisterVariableArea);
    loadBC(static_cast<uint16_t>(gFunctionFrame.registerSize));
    if (saving)
        emitAsmLine("ex de, hl");
    // The length is already in BC; a count of 0 only keeps emitBlockCopy from choosing its ldi
    // loop.
    emitBlockCopy(MakeObject(0), 0);
}

bool registerVariablesSkipped()
{
    // Save and restore share this test, so neither runs without the other.
    return gWatchCompileMode != 0 || gFunctionFrame.registerSize == 0;
}

}  // namespace

const FrameRoutines* frameRoutinesOf(uint8_t kind)
{
    // The match is exact: size optimised, IX and register variables give 16 + 1 + 8 = 25, which
    // has its own row. Kind 0 is found too, while an unlisted sum yields null and finish() reports
    // it.
    for (const FrameRoutines& routines : kFrameRoutines)
        if (routines.kind == kind)
            return &routines;
    return nullptr;
}

void saveRegisterVariables()
{
    if (registerVariablesSkipped())
        return;
    // From 7 bytes on, frameSize() has already reserved room for the variables. Smaller sets make
    // their own by pushing: beside 10 bytes of locals, 6 register bytes leave the frame at 10, but
    // 8 make it 18.
    if (gFunctionFrame.registerSize >= 7) {
        copyRegisterVariables(true);
        return;
    }
    forEachRegisterVariable([](symbol* entry) {
        MakeObject variable(entry);
        moveToPrimary(variable);
        pushOperand(variable);
        gStackDepth = 0;
    });
}

void restoreRegisterVariables()
{
    if (registerVariablesSkipped())
        return;
    if (gFunctionFrame.registerSize >= 7) {
        copyRegisterVariables(false);
        return;
    }
    // Restored in the reverse order of the pushes.
    std::vector<symbol*> variables;
    forEachRegisterVariable([&](symbol* entry) { variables.push_back(entry); });
    for (auto it = variables.rbegin(); it != variables.rend(); ++it) {
        symbol* entry = *it;
        object saved = MakeObject(firstLevel(entry->modifier) != kLevelPlain ? kTypeVoid : entry->typeCode, 0,
                                  kLocStack, false);
        MoveObject(saved).popValue(kRegisterNone);
        MakeObject variable(entry);
        storePrimary(variable);
        gStackDepth = 0;
    }
}

// --- Entry.

FunctionProlog::FunctionProlog(int16_t localsSize, int16_t registerSize)
{
    FunctionFrame& frame = gFunctionFrame;
    frame.localsSize = localsSize;
    frame.registerSize = registerSize;
    frame.total = static_cast<int16_t>(localsSize + registerSize);
    frame.kind = 0;
    frame.extra = 0;
    // The register bit is not set yet, so frameSize() counts register variables only from 7 bytes
    // on. With no locals, 4 register bytes and no IX frame, step or third option, kind stays 0 and
    // the variables are simply pushed.
    if (functionSizeOptimised() && (hasStep() || gIxFrame || frame.frameSize() != 0))
        frame.kind |= kFrameSizeOptimised;
    if (hasStep())
        frame.kind |= kFrameStep;
    if (hasThirdOption())
        frame.kind |= kFrameThirdOption;

    const int interrupt = interruptKind();
    if (interrupt != 0) {
        emitAsmLine("push af");
        emitAsmLine("push hl");
        emitCallByName("entint_");
        // The label's address is pushed like a return address, so a plain ret at the end of the
        // function continues in the interrupt exit code.
        loadHL(referenceCodeLabel(interruptExitLabel(interrupt), 0, 0).offset);
        emitAsmLine("push hl");
        hook4();
    }
    if (gIxFrame) {
        ixFrame();
    } else {
        gFunctionFlags[1] = static_cast<uint8_t>(gFunctionFlags[1] & ~kFunctionUseIxBit);
        if (frame.total != 0)
            stackFrame();
    }
    // Must follow the frame step: an inline block copy writes at SP, where room has to exist, and
    // registerVariables() tests the IX bit that ixFrame() sets.
    if (frame.registerSize != 0)
        registerVariables();
    if (hasThirdOption()) {
        // A virtual call from a constructor stays in this class, so an override in a derived class
        // would not run here.
        hook1();
        hook2();
    }
    if (hasStep())
        hook3();
}

void FunctionProlog::ixFrame()
{
    // A kind that is not 0 leaves the frame to the routine, so only the IX bit is added: 16
    // becomes 17.
    if (gFunctionFrame.kind != 0)
        gFunctionFrame.kind |= kFrameUsesIx;
    else
        emitIxFrameEntry(gFunctionFrame.frameSize());
}

void FunctionProlog::stackFrame()
{
    if (gFunctionFrame.kind == 0)
        emitStackAdjust(-gFunctionFrame.frameSize(), true);
}

void FunctionProlog::registerVariables()
{
    // With IX the routine takes over the copying, and the bit makes frameSize() include the
    // variables. A routine without IX leaves the saving to finish().
    if (gFunctionFrame.kind & kFrameUsesIx)
        gFunctionFrame.kind |= kFrameRegisterVariables;
    else if (gFunctionFrame.kind != 0)
        gFunctionFrame.extra |= kExtraSaveInline;
    else
        saveRegisterVariables();
}

void FunctionProlog::finish()
{
    const FunctionFrame& frame = gFunctionFrame;
    const FrameRoutines* routines = frameRoutinesOf(frame.kind);
    if (!routines) {
        reportCodegenError(kMsgFrameEntry);
        return;
    }
    if (!routines->entry)
        return;
    // Puts the current BC, DE and HL into the alternate set before the routine's arguments
    // overwrite them.
    emitAsmLine("exx");
    // The size goes in negative: 10 bytes of locals and 4 of register variables copied by the
    // routine give -14, or 0xFFF2.
    loadHL(static_cast<uint16_t>(-frame.frameSize()));
    if (frame.kind & kFrameRegisterVariables) {
        loadDE(gRegisterVariableArea);
        loadBC(static_cast<uint16_t>(frame.registerSize));
    }
    emitCallByName(routines->entry);
    if (frame.extra & kExtraSaveInline)
        saveRegisterVariables();
}

// --- Exit.

FunctionEpilog::FunctionEpilog(bool hlLive)
{
    FunctionFrame& frame = gFunctionFrame;
    // With kind 0, the inline stack adjustment may use HL itself, so a live value moves to the
    // alternate set first and finish() swaps it back before the return.
    frame.epilogExchange = frame.kind != 0 || (!gIxFrame && hlLive && frame.frameSize() != 0);
    if (frame.epilogExchange)
        emitAsmLine("exx");
    if (hasStep())
        hook3();
    if (hasThirdOption()) {
        hook2();
        hook1();
    }
    if (frame.registerSize != 0)
        registerVariables();
    if (gIxFrame)
        ixFrame();
    else if (frame.total != 0)
        stackFrame();
    if (interruptKind() != 0)
        hook4();
}

void FunctionEpilog::registerVariables()
{
    if (gFunctionFrame.kind == 0)
        restoreRegisterVariables();
}

void FunctionEpilog::ixFrame()
{
    if (gFunctionFrame.kind == 0)
        emitIxFrameExit();
}

void FunctionEpilog::stackFrame()
{
    if (gFunctionFrame.kind == 0)
        emitStackAdjust(gFunctionFrame.frameSize(), false);
}

void FunctionEpilog::finish()
{
    const FunctionFrame& frame = gFunctionFrame;
    const FrameRoutines* routines = frameRoutinesOf(frame.kind);
    if (!routines) {
        reportCodegenError(kMsgFrameExit);
        return;
    }
    if (!routines->exit) {
        if (frame.epilogExchange)
            emitAsmLine("exx");
        emitReturn(false);
        return;
    }
    // Reverses the entry, where the saving came after the routine. It must also precede the loads
    // below, since restoring uses the same registers.
    if (frame.extra & kExtraSaveInline)
        restoreRegisterVariables();
    loadHL(static_cast<uint16_t>(frame.frameSize()));
    if (frame.kind & kFrameRegisterVariables) {
        loadDE(gRegisterVariableArea);
        loadBC(static_cast<uint16_t>(frame.registerSize));
    }
    if (makerCpu()) {
        emitCallByName(routines->exit);
        if (gFunctionFlags[0] & kFunctionXmemBit)
            emitAsmLine("lret");
        else
            emitReturn(false);
    } else if (hasThirdOption()) {
        emitCallByName(routines->exit);
    } else {
        // No return is emitted after this jump, so getting back to the caller is left to the
        // routine.
        emitJumpByName(routines->exit);
    }
}

void emitFunctionProlog(int16_t localsSize, int16_t registerSize)
{
    // The entry code writes IX itself, so IX counts as the frame pointer only once finish() is
    // through.
    setFramePointerLive(false);
    {
        FunctionProlog prolog(localsSize, registerSize);
        prolog.finish();
    }
    setFramePointerLive(functionUsesIx());
}

void emitFunctionEpilog(bool hlLive)
{
    // A return in the middle of the body leaves IX the frame pointer for the
    // code after it.
    const FramePointerWrites frameExit;
    // The epilog changes nothing in gFunctionFrame but epilogExchange, so a function with several
    // returns can build one at each of them.
    FunctionEpilog epilog(hlLive);
    epilog.finish();
}
