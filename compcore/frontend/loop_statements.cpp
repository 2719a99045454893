// The loops and the jumps out of them. while, do and the for of step
// functions compile their parts in source order; the for of other functions
// passes over its increment, compiles the body, then reads the increment and
// the condition again so that both follow the body.
#include "compcore/asm/generated_lines.h"
#include "compcore/base/holding.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/loop_contexts.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_syntax.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/frontend/statements.h"
#include "compcore/frontend/switch_statement.h"
#include "compcore/frontend/two_pass_compile.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <memory>

namespace {

constexpr unsigned kNoStreamText = 663;
constexpr unsigned kTooManyJumpsText = 609;
constexpr uint8_t kJumpOpcode = 0xC3;
constexpr int16_t kWhile = 0;
constexpr int16_t kDo = 2;

// The jump stacks' tops when a construct starts; the construct patches what
// lies above them.
struct JumpMarks {
    int breaks = gBreakJumps.top();
    int continues = gContinueJumps.top();
};

void patchIfAny(const JumpFixup& fixup, ADDR24 target)
{
    if (fixup.operand != 0)
        patchJumpFixup(fixup, target);
}

// The increment's first reading: its text is passed over and its code
// measured, then the code address goes back to the body start before
// measuring ends, so nothing of it reaches the image and no label use is
// recorded.
void passOverIncrement(ADDR24 bodyStart)
{
    EmitCache* const cache = gCurrentCodeCache;
    // What was emitted before must reach the image before measuring starts.
    cache->flush();
    const Holding<uint8_t> noUses(gFixupsEnabled, 0);
    const Holding<uint8_t> measuring(gMeasureOnly, 1);
    const CodeAddressRewind back(cache, bodyStart);
    compileDiscardedExpression(1);
}

// The first clause of "for" and its ';'. A declaration there is said once
// and its names declared, its ';' ending it.
void compileForInitialiser()
{
    if (!atCharacter(';') && startsDeclaration()) {
        compileMisplacedDeclaration();
        return;
    }
    if (!atCharacter(';'))
        compileDiscardedExpression(1);
    expectSemicolon();
}

}  // namespace

void compileLoopStatement(int16_t kind)
{
    const JumpMarks marks;
    JumpFixup exitJump{0, 0};
    ADDR24 top;
    ADDR24 continueTarget;
    if (kind == kDo) {
        top = continueTarget = currentCodeAddress();
    } else {
        if (kind == kWhile) {
            if (functionHasStep() && !gWatchScopeOnly)
                emitAsmLine("nop");
            top = continueTarget = currentCodeAddress();
            expectCharacter('(');
        } else {
            expectCharacter('(');
            compileForInitialiser();
            top = continueTarget = currentCodeAddress();
        }
        if (kind != kWhile && atCharacter(';')) {
            nextSourceChar();
        } else {
            emitStatementMarkAtCursor(0);
            compileCondition(exitJump, gNullAddress, 0, kind == kWhile ? ")" : ";");
        }
        if (kind != kWhile) {
            if (!atCharacter(')')) {
                const JumpFixup overIncrement = emitJump(gNullAddress, kJumpOpcode);
                continueTarget = currentCodeAddress();
                emitStatementMarkAtCursor(0);
                compileDiscardedExpression(1);
                emitJump(top, kJumpOpcode);
                patchJumpFixup(overIncrement, currentCodeAddress());
            }
            expectCharacter(')');
        }
    }

    const LoopScope scope(1, 1);
    compileBodyStatement(kind == kDo ? "while" : nullptr);
    gStatementEnd = kStatementNormal;
    if (kind != kDo) {
        emitJump(continueTarget, kJumpOpcode);
        gContinueJumps.patchDownTo(marks.continues, continueTarget);
    } else {
        expectKeyword("while");
        gContinueJumps.patchDownTo(marks.continues, currentCodeAddress());
        expectCharacter('(');
        emitStatementMarkAtCursor(0);
        JumpFixup back;
        compileCondition(back, top, 1, ")");
        expectSemicolon();
    }
    patchIfAny(exitJump, currentCodeAddress());
    gBreakJumps.patchDownTo(marks.breaks, currentCodeAddress());
}

void compileForStatement()
{
    // Watch code comes from memory: there is no stream to read again.
    if (gWatchScopeOnly) {
        reportFatalAtCursor("%s", loadResourceString(kNoStreamText));
        return;
    }
    const JumpMarks marks;
    expectCharacter('(');
    compileForInitialiser();

    std::unique_ptr<TwoPassCompile> condition;
    JumpFixup exitJump{0, 0};
    if (atCharacter(';')) {
        nextSourceChar();
    } else {
        condition = std::make_unique<TwoPassCompile>();
        compileCondition(exitJump, gNullAddress, 0, ";");
    }
    const ADDR24 body = currentCodeAddress();
    std::unique_ptr<TwoPassCompile> increment;
    if (!atCharacter(')')) {
        increment = std::make_unique<TwoPassCompile>();
        passOverIncrement(body);
    }
    expectCharacter(')');

    const LoopScope scope(1, 1);
    compileStatement();
    gStatementEnd = kStatementNormal;

    const TwoPassCompile afterBody;
    const ADDR24 continueTarget = currentCodeAddress();
    {
        // The clauses' errors were reported at their first reading.
        const Holding<uint8_t> quiet(gDiagnosticsEnabled, 0);
        if (increment) {
            increment->resume();
            compileDiscardedExpression(1);
        }
        if (condition) {
            condition->resume();
            const Holding<uint8_t> reuse(gReloadCheck, 1);
            JumpFixup back;
            compileCondition(back, body, 1, ";");
        } else {
            emitJump(body, kJumpOpcode);
        }
    }
    afterBody.resume();
    gContinueJumps.patchDownTo(marks.continues, continueTarget);
    patchIfAny(exitJump, currentCodeAddress());
    gBreakJumps.patchDownTo(marks.breaks, currentCodeAddress());
}

int16_t compileBreakContinue(int16_t isBreak)
{
    if (!innermostLoopContext())
        return kStatementNormal;
    bool accepted = false;
    for (int i = 0; i < loopContextCount() && !accepted; ++i) {
        const LoopContext* context = loopContextAt(i);
        accepted = isBreak ? context->acceptsBreak != 0 : context->acceptsContinue != 0;
    }
    if (!accepted)
        return kStatementNormal;
    PendingJumps& pending = isBreak ? gBreakJumps : gContinueJumps;
    // A full stack records nothing, so no jump is emitted that no construct
    // would patch.
    // Said once: the breaks after it wait on a limit already told.
    static bool limitSaid = false;
    if (pending.full()) {
        if (!limitSaid)
            reportNumberedError(kTooManyJumpsText);
        limitSaid = true;
        return kStatementNormal;
    }
    limitSaid = false;
    const JumpFixup jump = emitJump(gNullAddress, kJumpOpcode);
    pending.push(toAddr24(jump.operand));
    return kStatementGoto;
}

void resetControlStatementState()
{
    resetSwitchState();
    resetLoopContexts();
    gEpilogEmitted = 0;
    gEpilogAddress = gNullAddress;
    gLastMarkLine = 0;
    gLastMarkColumn = 0;
    gLastMarkEnd = makeAddr24(0, 0xFFFF);
}
