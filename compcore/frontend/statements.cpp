// The statement dispatcher (see statements.h).
#include "compcore/frontend/statements.h"

#include "compcore/asm/asm_block.h"
#include "compcore/asm/generated_lines.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/qn_string.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/jump_fixups.h"
#include "compcore/codegen/origins.h"
#include "compcore/diag/cc_er.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/missing_brace.h"
#include "compcore/frontend/nesting_limit.h"
#include "compcore/frontend/refused_forms.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/breakpoints.h"
#include "platform/services/resource_strings.h"

#include <cstring>

int16_t gBlockDepth = 0;
bool gBlockCutOff = false;

namespace {

constexpr unsigned kAsmWordText = 524;
constexpr unsigned kAsmXmemText = 3041;

// The statement compilers of the keywords, in the order they are tried.
struct KeywordStatement {
    // The word is already consumed when its compiler runs. The compiler takes no argument and
    // returns nothing, so an end code other than normal has to be left in gStatementEnd.
    const char* word;
    void (*compile)();
};

void compileWhile() { compileLoopStatement(0); }
void compileDo() { compileLoopStatement(2); }
// A for in a step function goes through the loop compiler that while and do share, as mode 1;
// elsewhere it has a compiler of its own.
void compileFor()
{
    if (functionHasStep())
        compileLoopStatement(1);
    else
        compileForStatement();
}
void compileReturn()
{
    compileReturnStatement(1);
    expectSemicolon();
    // Reaches compileIfStatement through compileBodyStatement's result, which then leaves out the
    // jump over the else part.
    gStatementEnd = kStatementReturn;
}
void compileBreak()
{
    gStatementEnd = compileBreakContinue(1);
    expectSemicolon();
}
void compileContinue()
{
    gStatementEnd = compileBreakContinue(0);
    expectSemicolon();
}
void compileGoto()
{
    compileGotoStatement();
    gStatementEnd = kStatementGoto;
}
void compileCostate() { compileCostatement(0, gNullAddress); }
void compileInterruptVectorStatement()
{
    gCurrentCodeCache->flush();
    compileInterruptVector();
}

const KeywordStatement kKeywordStatements[] = {
    {"if", compileIfStatement},
    {"while", compileWhile},
    {"for", compileFor},
    {"return", compileReturn},
    {"break", compileBreak},
    {"switch", compileSwitchStatement},
    {"goto", compileGoto},
    {"funcblk", compileCostate},
    {"costate", compileCostate},
    {"interrupt_vector", compileInterruptVectorStatement},
    {"slice", compileSliceStatement},
    {"waitfor", compileWaitfor},
    {"yield", compileYield},
    {"abort", compileAbort},
    {"do", compileDo},
    {"continue", compileContinue},
};

// A label's "nop" keeps its mark apart from the next statement's.
void labelNop()
{
    // This is the condition under which emitStatementMark emits marks. The nop moves the code
    // address past gLastMarkEnd, so the mark of the labelled statement adds no second nop.
    if (functionHasStep() && !gWatchScopeOnly)
        emitAsmLine("nop");
}

void consumeBracket()
{
    nextSourceChar();
}

// A record without an operand stands for no jump.
void patchIfAny(const JumpFixup& fixup)
{
    if (fixup.operand != 0)
        patchJumpFixup(fixup, currentCodeAddress());
}

// The qualifiers of an assembly block: const, nodebug, debug, xmemok and
// the ignored xmem.
struct AsmQualifiers {
    bool constant = false;
    bool debug = false;
    bool xmemOk = false;
};

// Both forms read qualifiers in any order. The block form reads on to the end of the line and
// reports what it does not know; the line form stops at the first other word, which already
// belongs to the assembly text.
AsmQualifiers readAsmQualifiers(bool blockForm)
{
    AsmQualifiers q;
    for (;;) {
        skipSpacesInLine();
        if (*gSourceCursor == 0)
            break;
        char* const start = gSourceCursor;
        if (matchToken("const")) {
            q.constant = true;
        } else if (matchToken("nodebug")) {
            // The later word wins: "debug nodebug" ends with debug off, "nodebug debug" with it
            // on.
            q.debug = false;
        } else if (matchToken("debug")) {
            q.debug = true;
        } else if (matchToken("xmemok")) {
            q.xmemOk = true;
        } else if (matchToken("xmem")) {
            warnNumberedTrivial(kAsmXmemText);
        } else if (!blockForm) {
            // Puts the cursor back on the first word of the instruction, so that compileAsmBlock
            // reads it whole.
            gSourceCursor = start;
            break;
        } else {
            char word[kIdentifierBufferSize] = {};
            if (readIdentifier(word, 0)) {
                reportErrorAtCursor(loadResourceString(kAsmWordText), word);
            } else {
                const char text[2] = {*gSourceCursor, 0};
                // Stepping over the character keeps the loop moving, since neither a qualifier nor
                // an identifier consumed it. Its text was copied before the step for the message.
                ++gSourceCursor;
                reportErrorAtCursor(loadResourceString(kAsmWordText), text);
            }
        }
    }
    return q;
}

void compileInlineAssembly(bool blockForm, uint16_t line, uint16_t column)
{
    if (blockForm)
        trackBlock(kAsmOpen, line, column);
    const AsmQualifiers q = readAsmQualifiers(blockForm);
    EmitCache* const xmem = gCacheSelection.xmemCode;
    // When there is an xmem cache and the code address has reached gXmemWindowBase, the window is
    // crossed before any of the assembly is emitted. The xmemok qualifier suppresses this.
    if (!q.xmemOk && xmem && currentCodeAddress().offset >= gXmemWindowBase)
        xmem->crossWindow(0, 1);
    gCurrentCodeCache->reserveRoom();
    compileAsmBlock(q.debug ? 1 : 0, blockForm ? 0 : 1, q.constant ? 1 : 0);
    // The span is recorded behind the assembly, and only if the function's own flags lack the
    // debug bit that the qualifier asks for.
    if (q.debug && (gFunctionFlags[0] & kFunctionDebugBit) == 0)
        markStatementSpan(QnString(getErrorFileName()), currentSourceLine(), currentSourceColumn(),
                          currentCodeAddress());
}

// The labels of a statement: case and default, repeated.
bool compileCaseLabels(uint16_t line, uint16_t column)
{
    bool any = false;
    for (;;) {
        if (matchToken("case"))
            compileCaseLabel();
        else if (matchToken("default"))
            compileDefaultLabel();
        else
            return any;
        any = true;
        // The label recorded its address before this mark, so a jump from the dispatch to the case
        // runs the mark too.
        emitStatementMark(line, column);
        labelNop();
        skipBlanks();
        // The position passed in belongs to the first label only; in "case 1: case 2:" the second
        // mark needs the position of the second "case".
        line = currentSourceLine();
        column = currentSourceColumn();
    }
}

// The statement after its labels: a block, an assembly block or line, a
// keyword statement, an empty one, a declaration out of place or an
// expression.
void compileUnlabelledStatement(uint16_t line, uint16_t column, const char* endWord)
{
    // Blocks and assembly are tried before the mark below, so they get none here; the statements
    // inside a block mark themselves. Only a block directly at this level receives endWord,
    // because its inner statements are compiled through compileStatement, which passes null.
    if (*gSourceCursor == '{') {
        consumeBracket();
        gStatementEnd = compileBlockBody(endWord);
    } else if (matchToken("#asm")) {
        compileInlineAssembly(true, line, column);
    } else if (matchToken("asm")) {
        compileInlineAssembly(false, line, column);
    } else {
        emitStatementMarkAtCursor(0);
        skipBlanks();
        bool done = false;
        for (const KeywordStatement& k : kKeywordStatements) {
            if (matchToken(k.word)) {
                k.compile();
                done = true;
                break;
            }
        }
        if (done) {
        } else if (*gSourceCursor == ';') {
            consumeBracket();
            noteConstructEnd();
        } else if (*gSourceCursor == '{') {
            consumeBracket();
            gStatementEnd = compileBlockBody(endWord);
        } else if (startsDeclaration()) {
            // Tested after the keywords and before the expression, which is the fallback for
            // whatever nothing else recognised.
            compileMisplacedDeclaration();
        } else {
            compileExpressionStatement();
            expectSemicolon();
        }
    }
}

// The labels in front of a statement (case, default and goto labels in any
// order), each with its mark; whether there was one.
bool compileStatementLabels()
{
    // The loop is needed because the two kinds of label can alternate. For "case 1: again: case 2:
    // x = 1;" the first round takes "case 1:", the second "again:", the third "case 2:", and the
    // fourth finds none and returns true with the cursor on "x".
    bool any = false;
    for (;;) {
        // Read before the label is consumed, so that its mark points at the label's start and not
        // behind it.
        const uint16_t line = currentSourceLine();
        const uint16_t column = currentSourceColumn();
        if (compileCaseLabels(line, column)) {
        } else if (compileLabelStatement()) {
            emitStatementMark(line, column);
            labelNop();
        } else {
            return any;
        }
        any = true;
        skipBlanks();
    }
}

}  // namespace

int16_t compileStatement()
{
    return compileBodyStatement(nullptr);
}

int16_t compileBodyStatement(const char* endWord)
{
    if (*gSourceCursor == 0 && (gEndOfInput || gLineConfined))
        return 0;
    // Returns without consuming anything, so the enclosing block can see the same condition and
    // end as well.
    if (bodyEndedEarly() || missingBraceBefore())
        return kStatementNormal;
    const ConstructScope construct;
    skipBlanks();
    // The end of the block may follow the rest that recovery read past.
    if (construct.readPastRest() && (*gSourceCursor == '}' || (*gSourceCursor == 0 && (gEndOfInput || gLineConfined))))
        return kStatementNormal;
    // The result travels in this global, which nested statements overwrite. It is preset here
    // because expressions, empty statements and lone labels do not set it.
    gStatementEnd = kStatementNormal;
    const NestingLevel level(NestingKind::Statement);
    if (level.tooDeep())
        return gStatementEnd;
    skipBlanks();

    // A label and the statement it labels are one statement, so a labelled
    // statement that is the whole body of an if, a loop or a switch stays
    // inside it. A label that closes a block labels nothing.
    if (compileStatementLabels()) {
        // For "case 3: }" the brace stays at the cursor for the enclosing compileBlockBody, which
        // closes its block with it. A zero character counts as the end only when the input has
        // ended or reading is confined to the line.
        const bool blockEnds = *gSourceCursor == '}' || (*gSourceCursor == 0 && (gEndOfInput || gLineConfined));
        if (!blockEnds)
            compileUnlabelledStatement(currentSourceLine(), currentSourceColumn(), endWord);
    } else {
        compileUnlabelledStatement(currentSourceLine(), currentSourceColumn(), endWord);
    }
    gCurrentCodeCache->reserveRoom();
    return gStatementEnd;
}

int16_t compileBlockBody(const char* endWord)
{
    ++gBlockDepth;
    // Cleared on entry to each block, so after nested blocks it tells how the most recently
    // finished one ended. When the input runs out inside an inner block, the outer loop meets the
    // same end and sets it again.
    gBlockCutOff = false;
    int16_t last = kStatementNormal;
    skipBlanks();
    for (;;) {
        if (bodyEndedEarly())
            break;
        if (*gSourceCursor == '}') {
            consumeBracket();
            noteConstructEnd();
            break;
        }
        if (*gSourceCursor == 0 && (gEndOfInput || gLineConfined)) {
            gBlockCutOff = true;
            // A block cut off by line confinement alone, or in watch mode, ends without a report.
            if (!gWatchCompileMode && gEndOfInput) {
                if (gInFunctionBody)
                    missingBraceAtEnd();
                reportOpenBlocks();
            }
            break;
        }
        // Checked before the next statement is compiled, so in "if (a) { b(); else c();" the block
        // ends in front of "else" and compileIfStatement still finds that word.
        if (endWord && missingBraceBeforeWord(endWord))
            break;
        // Only the last statement's code survives: "{ return; x = 1; }" yields normal, since the
        // block's end is judged by what stands directly before it.
        last = compileStatement();
        skipBlanks();
    }
    --gBlockDepth;
    return last;
}

void compileIfStatement()
{
    skipBlanks();
    if (*gSourceCursor == '(')
        consumeBracket();
    else
        reportExpectedChar('(');
    // Collects the jump taken when the condition is false. Its target is unknown until the then
    // part has been emitted, so it is patched afterwards.
    JumpFixup whenFalse{};
    compileCondition(whenFalse, gNullAddress, 0, ")");
    const int16_t thenEnd = compileBodyStatement("else");
    skipBlanks();
    if (!matchToken("else")) {
        patchIfAny(whenFalse);
    } else {
        JumpFixup overElse{0, 0};
        // A then part that ends in return or goto does not run on into the else part, so "if (a)
        // return; else b();" needs no jump between them.
        const bool jumpOver = thenEnd != kStatementReturn && thenEnd != kStatementGoto;
        if (jumpOver)
            overElse = emitJump(gNullAddress, 0xC3);
        // Patched after the jump over the else part has been emitted, so that a false condition
        // lands on the else part's first instruction and not on that jump.
        patchIfAny(whenFalse);
        compileStatement();
        if (jumpOver)
            patchIfAny(overElse);
    }
    // Discards the code left by the branches. If "if (a) return;" passed its return code on, an
    // enclosing if would leave out its jump over else, and a false "a" would run into that else
    // part.
    gStatementEnd = kStatementNormal;
}
