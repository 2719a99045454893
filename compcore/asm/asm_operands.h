// The operand parsers of the line assembler: registers with the alternate
// mark, conditions, and the memory, port and byte operand forms.
#pragma once

#include "compcore/asm/asm_lexer.h"

#include <cstdint>
#include <vector>

// The parts of the instruction being encoded that the parsers touch.
struct AsmOperandContext {
    uint8_t entryFlags = 0;          // the mnemonic entry's flags (kMnemonicIndexAltd)
    uint8_t alternate = 0;           // 1: the last register was alternate (mark or ALTD)
    std::vector<uint8_t>* bytes = nullptr;   // the instruction's bytes; the mark adds 0x76
};

enum class AsmOperandKind : uint8_t {
    kInvalid,    // reported already
    kRegister,   // a register, its code in reg
    kIndirect,   // (bc) (de) (hl) (sp)
    kIndexed,    // (ix+d) (iy+d), and on the maker's CPU (hl+d) (sp+n)
    kDirect,     // (expression): re-read from expression
    kPortC,      // (c) of in and out
};

struct AsmOperand {
    AsmOperandKind kind = AsmOperandKind::kInvalid;
    int reg = -1;
    int32_t displacement = 0;     // indexed forms, sign-extended from 24 bits
    AsmLexerState expression;     // direct form: the lexer at the expression's first token
};

// On entry the current token is the operand's first; on return it is the
// token after the operand.

// The register code of the current token, or -1 (nothing consumed). A
// following apostrophe marks the alternate register.
int parseRegister(AsmOperandContext& context, bool altdAllowed);
// The same; a token that is no register gives 760 and is consumed.
int parseRegisterOrFail(AsmOperandContext& context, bool altdAllowed);

// Whether the current token names a condition of the selected CPU.
bool isConditionName();
// The condition code 0-7; 766 and -1 when the token is none. Consumed.
int parseCondition();

// The current token is '('. The ld memory forms; 758 without ')', 764 for (sp-n).
AsmOperand parseMemoryOperand();
// The current token is '('. (c) or a direct port number.
AsmOperand parsePortOperand();
// An 8-bit operand: a register coded 9 or below, (hl), (ix+d) or (iy+d);
// anything else gives 761.
AsmOperand parseByteOperand(AsmOperandContext& context, bool altdAllowed);
