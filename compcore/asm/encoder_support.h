// What the instruction encoders share: the CPU test, punctuation checks, the
// apostrophe of a register, operand values read at the address of the byte
// that holds them, the index-register prefixes, the jumps and calls that
// leave the buffer empty, and the messages that carry a text of their own.
#pragma once

#include "compcore/asm/assemble.h"
#include "compcore/asm/asm_operands.h"

#include <cstdint>

// Numbered messages of the encoders.
constexpr unsigned kMsgOperandForm = 774;      // no such operand combination
constexpr unsigned kMsgRegisterNotValid = 761;
constexpr unsigned kMsgNumberExpected = 762;   // also (c) for in0/out0
constexpr unsigned kMsgOutOfRange = 765;
constexpr unsigned kMsgNotACondition = 766;
constexpr unsigned kMsgRstVector = 770;
constexpr unsigned kMsgRelativeRange = 771;
constexpr unsigned kMsgInterruptMode = 772;
constexpr unsigned kMsgBitNumber = 773;
constexpr unsigned kMsgLdpForm = 461;
constexpr unsigned kMsgIndexedCb = 3032;       // trivial warning, the pattern text
constexpr unsigned kMsgRetInXmem = 3040;       // serious warning

bool onMakerCpu();

// The current token must be the character; it is consumed. Otherwise ','
// gives 756 and '(' 757, and the answer is false.
bool expectComma();
bool expectOpenParenthesis();
// Whether the current token is an identifier that names a register, and its code.
int peekRegisterCode();
// Whether an apostrophe follows the current token (nothing is read).
bool apostropheFollows();
// Whether a ',' follows the current token (nothing is read).
bool commaFollows();

// Reads ahead of the current token without messages (they come when the
// tokens are read for real); the lexer goes back to where it was unless
// keep() was called.
class AsmLookahead {
public:
    AsmLookahead();
    ~AsmLookahead();
    AsmLookahead(const AsmLookahead&) = delete;
    AsmLookahead& operator=(const AsmLookahead&) = delete;
    void keep() { kept_ = true; }

private:
    AsmLexerState start_;
    uint8_t diagnostics_;
    bool kept_ = false;
};

// A register with the apostrophe it was written with. The maker's CPU turns
// the apostrophe into an ALTD byte; forms whose own opcode names the
// alternate register take it out again with dropAlternateMark.
struct MarkedRegister {
    int reg = -1;
    bool marked = false;
    size_t countBefore = 0;   // the instruction's byte count before the register
};
MarkedRegister parseMarkedRegister(Assemble& instruction, bool altdAllowed);
void dropAlternateMark(Assemble& instruction, const MarkedRegister& reg);

// The 3-bit register field of b, c, d, e, h, l, a; -1 for any other code.
int byteRegisterField(int reg);
// The 2-bit pair field of bc, de, sp, and of hl or the index register that
// stands in its place (pairSelf); -1 for any other code.
int pairField(int reg, int pairSelf);

// A value read at the current token, sign-extended from 24 bits. The
// expression's fixup is patched at the instruction's next byte.
int32_t readOperandValue(Assemble& instruction, uint16_t fixupFlags);
// An 8-bit value (flags 0x20) put as the next byte; with checkRange a value
// outside -128..255 is 765 at the expression.
void putByteOperand(Assemble& instruction, bool checkRange);
// A 16-bit value (flags 0) put low byte first.
void putWordOperand(Assemble& instruction);
// The same for a direct operand that the parser skipped: its expression is
// read again where it stands, and the lexer comes back to where it was.
void putSavedByteOperand(Assemble& instruction, const AsmOperand& operand, bool checkRange);
void putSavedWordOperand(Assemble& instruction, const AsmOperand& operand);

// A value the instruction names itself (rst, im, ipset): 762 when the current
// token cannot start one, else the constant expression.
bool readConstantOperand(int32_t& value);

// DD or FD before an index-register form (nothing for hl).
void putIndexPrefix(Assemble& instruction, int reg);
// The prefix rule of the maker's hl-indexed loads, where ix takes the plain
// opcode: hl DD, ix none, iy FD.
void putToggledIndexPrefix(Assemble& instruction, int reg);
// An indexed CB instruction: prefix, CB, displacement, operation; the
// trivial warning on boards below revision 3.
void putIndexedCb(Assemble& instruction, const AsmOperand& operand, uint8_t operation, int column);

// The instruction goes out through the jump and call emitters: the statement
// span of debug assembly is recorded first, and the buffer stays empty.
void beginDirectEmission(Assemble& instruction);

// After a refused operand the rest of the instruction is passed over, so
// that one fault gives one message: the lexer stops at the end of the line
// or at the '$' before the next instruction.
void skipInstruction();
// Message n at the column, then skipInstruction.
void refuseInstruction(unsigned number, int column);

// Errors and warnings at a column of the assembly line.
void reportAsmTextAt(const char* text, int column);
void reportAsmWarningAt(int severity, int column, unsigned number, const char* argument);
