// The encoder of each instruction family; encodeInstruction picks one from
// the mnemonic entry's family.
#pragma once

#include "compcore/asm/assemble.h"

// encoders_fixed.cpp
void encodeFixed(Assemble& instruction);
// Like every encoder here, it appends its bytes to the instruction passed in, or reports an error
// and skips the rest of the operand text.
void encodeBlockMove(Assemble& instruction);
void encodeRst(Assemble& instruction);
void encodeIm(Assemble& instruction);
void encodeIpset(Assemble& instruction);

// encoders_load.cpp
void encodeLd(Assemble& instruction);
void encodeLdp(Assemble& instruction);

// encoders_stack.cpp
void encodePushPop(Assemble& instruction);
void encodeEx(Assemble& instruction);

// encoders_arith.cpp
void encodeIncDec(Assemble& instruction);
// The leading "a," is optional here, so "sub b" and "sub a,b" give the same byte.
void encodeArith8(Assemble& instruction);
// Takes a first operand of hl, ix, iy or sp as a pair form; anything else falls back to the byte
// forms on a.
void encodeArith16(Assemble& instruction);
void encodeMlt(Assemble& instruction);
void encodeTst(Assemble& instruction);
// Has an immediate form only, range-checked.
void encodeTstio(Assemble& instruction);

// encoders_bits.cpp
void encodeRotate(Assemble& instruction);
void encodeBitResSet(Assemble& instruction);

// encoders_flow.cpp
void encodeJp(Assemble& instruction);
void encodeJr(Assemble& instruction);
void encodeCall(Assemble& instruction);
void encodeRet(Assemble& instruction);

// encoders_io.cpp
void encodeIn(Assemble& instruction);
void encodeOut(Assemble& instruction);
