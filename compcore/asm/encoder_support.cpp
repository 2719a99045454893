// What the instruction encoders share.
#include "compcore/asm/encoder_support.h"

#include "compcore/asm/asm_encoding.h"
#include "compcore/asm/asm_expression.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"

namespace {

constexpr unsigned kMsgCommaExpected = 756;
constexpr unsigned kMsgOpenExpected = 757;
constexpr uint8_t kAltdPrefix = 0x76;
constexpr uint8_t kCbPrefix = 0xCB;
constexpr int kMakerCpuFlag = 1;
// Boards of this revision and later run indexed CB instructions correctly.
constexpr uint16_t kFirstSoundCbRevision = 3;

// The top byte is masked off first, so bits above the 24 do not matter: 0xFFFFFF becomes -1,
// 0x800000 becomes -8388608, and 0x7FFFFF stays positive.
int32_t signExtend24(uint32_t value)
{
    value &= 0xFFFFFF;
    return (value & 0x800000) ? static_cast<int32_t>(value) - 0x1000000 : static_cast<int32_t>(value);
}

// The first character after the current token, blanks skipped.
char characterAfterToken()
{
    // Looks at the raw text from the lexer's cursor through a local pointer, so the current token
    // and the lexer state stay as they are.
    const char* p = gAsmLexer.cursor;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p;
}

bool expectCharacter(int16_t character, unsigned message)
{
    // On a mismatch the token is left unread, so the caller can pass over the rest of the
    // instruction from there.
    if (gAsmLexer.kind != character) {
        reportAsmError(message);
        return false;
    }
    nextAsmToken();
    return true;
}

// Runs read with the lexer at a skipped direct operand, then puts it back.
template <typename Read>
void rereadOperand(const AsmOperand& operand, Read read)
{
    // The present position has to be saved before the lexer is overwritten. The operand's own
    // state is copied, not moved, so it stays usable for another read.
    AsmLexerState after = gAsmLexer;
    gAsmLexer = operand.expression;
    read();
    gAsmLexer = std::move(after);
}

}  // namespace

bool onMakerCpu()
{
    return gTargetCpuFlag == kMakerCpuFlag;
}

bool expectComma()
{
    return expectCharacter(',', kMsgCommaExpected);
}

bool expectOpenParenthesis()
{
    return expectCharacter('(', kMsgOpenExpected);
}

int peekRegisterCode()
{
    // Gives -1 for anything but an identifier, which callers test as a negative code.
    if (gAsmLexer.kind != kAsmIdentifier)
        return -1;
    return lookupRegisterName(gAsmLexer.text);
}

bool apostropheFollows()
{
    return characterAfterToken() == '\'';
}

bool commaFollows()
{
    return characterAfterToken() == ',';
}

// The diagnostics switch is captured before it is cleared. A lookahead inside another one
// therefore captures 0 and puts 0 back, and the outer one stays silent.
AsmLookahead::AsmLookahead() : start_(gAsmLexer), diagnostics_(gDiagnosticsEnabled)
{
    gDiagnosticsEnabled = 0;
}

AsmLookahead::~AsmLookahead()
{
    // Messages come back whether or not keep() was called; only the lexer position depends on it.
    gDiagnosticsEnabled = diagnostics_;
    if (!kept_)
        gAsmLexer = std::move(start_);
}

MarkedRegister parseMarkedRegister(Assemble& instruction, bool altdAllowed)
{
    MarkedRegister result;
    // Both this count and the apostrophe test must come before the parse, which may append an ALTD
    // byte and moves the lexer past the register.
    result.countBefore = instruction.count();
    result.marked = peekRegisterCode() >= 0 && apostropheFollows();
    result.reg = parseRegisterOrFail(instruction, altdAllowed);
    return result;
}

void dropAlternateMark(Assemble& instruction, const MarkedRegister& reg)
{
    // Acts only when the register added exactly one byte and that byte is ALTD. With a count of 0
    // before and 1 after, the 76 goes; with nothing added, an earlier 76 is left alone.
    if (instruction.count() == reg.countBefore + 1 && instruction.bytes->back() == kAltdPrefix)
        instruction.bytes->pop_back();
}

int byteRegisterField(int reg)
{
    // The register code is returned unchanged as the opcode field, so the kReg numbering of the
    // byte registers must keep matching the opcode layout.
    return (reg >= kRegB && reg <= kRegL) || reg == kRegA ? reg : -1;
}

int pairField(int reg, int pairSelf)
{
    if (reg == kRegBc)
        return 0;
    if (reg == kRegDe)
        return 1;
    // Field 2 belongs to whichever register the instruction works on. With pairSelf ix, ix gives 2
    // and hl gives -1, which is how "add ix,hl" gets refused.
    if (reg == pairSelf)
        return 2;
    if (reg == kRegSp)
        return 3;
    return -1;
}

int32_t readOperandValue(Assemble& instruction, uint16_t fixupFlags)
{
    // here() is taken as the address of the operand, so prefixes and opcode must already have been
    // put; otherwise the fixup would patch the wrong byte.
    const uint32_t patch = addr24Value(instruction.here());
    return signExtend24(evaluateAsmExpression16(patch, fixupFlags, 0));
}

namespace {

// Whether the operand at the current token is written whole in parentheses,
// the form of a memory operand, which no immediate can take: "ld (hl),(hl)"
// must not be read as "ld (hl),n" with n the value of a label "hl".
bool memoryFormFollows()
{
    if (gAsmLexer.kind != '(')
        return false;
    // Every return below goes through the destructor, so the caller can still read the operand
    // from its opening parenthesis.
    AsmLookahead lookahead;
    int depth = 0;
    while (gAsmLexer.kind != kAsmEndOfLine && gAsmLexer.kind != '$') {
        if (gAsmLexer.kind == '(') {
            // The depth shows whether the first parenthesis closes at the operand's end. "((5))"
            // reaches 0 only at the last one and is a memory form; "(1)+(2)" reaches 0 before the
            // "+" and is a value.
            ++depth;
        } else if (gAsmLexer.kind == ')' && --depth == 0) {
            nextAsmToken();
            return gAsmLexer.kind == kAsmEndOfLine || gAsmLexer.kind == '$' || gAsmLexer.kind == ',';
        }
        nextAsmToken();
    }
    return false;
}

}  // namespace

void putByteOperand(Assemble& instruction, bool checkRange)
{
    // Taken before the expression is read, since reading moves the lexer and the message should
    // point at the operand's start.
    const int column = gAsmLexer.column;
    if (memoryFormFollows())
        return refuseInstruction(kMsgOperandForm, column);
    const int32_t value = readOperandValue(instruction, kFixupByte);
    // A purely numeric value is checked even when the caller did not ask; checkRange extends the
    // check to expressions with symbols.
    if ((checkRange || asmExpressionWasNumeric()) && !fitsByteOperand(value))
        reportAsmErrorAt(kMsgOutOfRange, column);
    // Only the low byte is kept, so -1 and 255 both give FF. It is put even after a range error.
    instruction.put(static_cast<uint8_t>(value));
}

void putWordOperand(Assemble& instruction)
{
    const int column = gAsmLexer.column;
    // Read before either byte is put, so the fixup address is that of the low byte.
    const int32_t value = readOperandValue(instruction, kFixupAddress16);
    if (asmExpressionWasNumeric() && !fitsWordOperand(value))
        reportAsmErrorAt(kMsgOutOfRange, column);
    // A value of 0x1234 goes out as 34 12.
    instruction.put(static_cast<uint8_t>(value));
    instruction.put(static_cast<uint8_t>(value >> 8));
}

void putSavedByteOperand(Assemble& instruction, const AsmOperand& operand, bool checkRange)
{
    // The fixup address is taken now, not when the operand was skipped, so the opcode in front of
    // it must already be in the buffer.
    rereadOperand(operand, [&] { putByteOperand(instruction, checkRange); });
}

void putSavedWordOperand(Assemble& instruction, const AsmOperand& operand)
{
    rereadOperand(operand, [&] { putWordOperand(instruction); });
}

bool readConstantOperand(int32_t& value)
{
    const int16_t kind = gAsmLexer.kind;
    // The token is tested before evaluation so that one which cannot start a value gets message
    // 762; the caller's value is then left untouched.
    const bool startsValue = kind == kAsmNumber || kind == kAsmIdentifier || kind == '(' || kind == '-' ||
                             kind == '+' || kind == '~' || kind == '\'';
    if (!startsValue) {
        reportAsmError(kMsgNumberExpected);
        return false;
    }
    value = signExtend24(evaluateAsmConstant());
    return true;
}

void putIndexPrefix(Assemble& instruction, int reg)
{
    // A result of 0 means the register needs no prefix, so callers can pass the operand's register
    // without testing for hl first.
    const uint8_t prefix = indexRegisterPrefix(reg);
    if (prefix != 0)
        instruction.put(prefix);
}

void putToggledIndexPrefix(Assemble& instruction, int reg)
{
    if (reg == kRegHl)
        instruction.put(indexRegisterPrefix(kRegIx));
    else if (reg == kRegIy)
        instruction.put(indexRegisterPrefix(kRegIy));
}

void putIndexedCb(Assemble& instruction, const AsmOperand& operand, uint8_t operation, int column)
{
    putIndexPrefix(instruction, operand.reg);
    instruction.put(kCbPrefix);
    // The displacement comes before the operation byte here, unlike other indexed forms. Operation
    // 46 on (ix+5) gives DD CB 05 46.
    instruction.put(static_cast<uint8_t>(operand.displacement));
    instruction.put(operation);
    if (gBoardCpuId < kFirstSoundCbRevision) {
        // A null pattern means this operation has no warning, even on an early board.
        if (const char* pattern = indexedCbPattern(operation, operand.reg == kRegIy))
            reportAsmWarningAt(0, column, kMsgIndexedCb, pattern);
    }
}

void beginDirectEmission(Assemble& instruction)
{
    if (gAsmDebug)
        recordAsmSpan();
    *instruction.emittedDirectly = true;
}

void skipInstruction()
{
    // The '$' itself is not consumed, so the next instruction can still be found from it.
    while (gAsmLexer.kind != kAsmEndOfLine && gAsmLexer.kind != '$')
        nextAsmToken();
}

void refuseInstruction(unsigned number, int column)
{
    reportAsmErrorAt(number, column);
    skipInstruction();
}

void reportAsmTextAt(const char* text, int column)
{
    if (!gDiagnosticsEnabled)
        return;
    reportError(currentSourceLine(), column + 1, "%s", text);
}

void reportAsmWarningAt(int severity, int column, unsigned number, const char* argument)
{
    // Severity 0 depends on the trivial-warnings switch, any other severity on the serious one.
    if (!gDiagnosticsEnabled || !(severity == 0 ? gShowTrivialWarnings : gShowSeriousWarnings))
        return;
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, argument ? argument : "");
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format
    // directive.
    reportWarning(severity, currentSourceLine(), column + 1, "%s", text);
}
