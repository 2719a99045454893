// The assembler's expression evaluator: 24-bit values (page in bits 16-23),
// the operators with their precedences, and the forms the encoders call.
#pragma once

#include <cstdint>

// Fixup flag that records a reference but writes nothing at the patch.
constexpr uint16_t kFixupWritesNothing = 0x8000;

// Reads the expression that starts at the current token; on return the
// current token is the one that ended it. An undefined label in it is
// referenced for a patch at patchAddress with the given flags (| 3), the
// expression's value as addend, and the long-call data.
uint32_t evaluateAsmExpression(uint32_t patchAddress, uint16_t fixupFlags, uint8_t extraByte,
                               bool longCall, uint8_t page);
// The same without long-call data.
uint32_t evaluateAsmExpression16(uint32_t patchAddress, uint16_t fixupFlags, uint8_t extraByte);
// A constant (displacements): at the current origin's page, offset 0.
uint32_t evaluateAsmConstant();

// Whether the last expression evaluated held a label that is not defined yet
// (its value then counts the label as 0): a relative jump to it waits for
// the label's fixup.
bool asmExpressionHadUndefinedLabel();
// Whether the last expression evaluated was read whole and named no address
// (no label, placed symbol, @PC or page form): only such a value is held to
// the range of the field it fills, since an address is cut to its field's
// width on purpose (the logical address of an xmem label, its low byte).
bool asmExpressionWasNumeric();
