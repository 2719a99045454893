// The dispatch from an instruction's encoder family to its encoder.
#include "compcore/asm/asm_encoders.h"

#include "compcore/asm/encoder_families.h"
#include "compcore/asm/encoder_support.h"

#include <array>
#include <cstddef>

namespace {

using Encoder = void (*)(Assemble&);

// The family is there for the compile-time check below; at run time a row is found by its position
// alone.
struct FamilyEncoder {
    AsmEncoder family;
    Encoder encoder;
};

// The data directives and equ belong to the line assembler: no encoder.
constexpr FamilyEncoder kFamilyEncoders[] = {
    {AsmEncoder::kNone, nullptr},
    {AsmEncoder::kFixed, encodeFixed},
    {AsmEncoder::kBlockMove, encodeBlockMove},
    {AsmEncoder::kLd, encodeLd},
    {AsmEncoder::kPushPop, encodePushPop},
    {AsmEncoder::kIncDec, encodeIncDec},
    {AsmEncoder::kArith8, encodeArith8},
    {AsmEncoder::kArith16, encodeArith16},
    {AsmEncoder::kRotate, encodeRotate},
    {AsmEncoder::kBitResSet, encodeBitResSet},
    {AsmEncoder::kEx, encodeEx},
    {AsmEncoder::kJp, encodeJp},
    {AsmEncoder::kJr, encodeJr},
    {AsmEncoder::kCall, encodeCall},
    {AsmEncoder::kRet, encodeRet},
    {AsmEncoder::kRst, encodeRst},
    {AsmEncoder::kIm, encodeIm},
    {AsmEncoder::kIpset, encodeIpset},
    {AsmEncoder::kIn, encodeIn},
    {AsmEncoder::kOut, encodeOut},
    {AsmEncoder::kMlt, encodeMlt},
    {AsmEncoder::kTst, encodeTst},
    {AsmEncoder::kTstio, encodeTstio},
    {AsmEncoder::kLdp, encodeLdp},
    {AsmEncoder::kDb, nullptr},
    {AsmEncoder::kDw, nullptr},
    {AsmEncoder::kAlign, nullptr},
};

// Row i must hold the family with value i, so a row left out, swapped or doubled stops the build.
// kAlign is taken as the last family: one added after it needs the bound below moved too.
constexpr bool tableFollowsFamilies()
{
    for (size_t i = 0; i < std::size(kFamilyEncoders); ++i) {
        if (static_cast<size_t>(kFamilyEncoders[i].family) != i)
            return false;
    }
    return std::size(kFamilyEncoders) == static_cast<size_t>(AsmEncoder::kAlign) + 1;
}
static_assert(tableFollowsFamilies(), "one row per encoder family, in the order of AsmEncoder");

}  // namespace

void encodeInstruction(Assemble& instruction)
{
    // The entry must already be set, as it is read without a check.
    const auto index = static_cast<size_t>(instruction.entry->encoder);
    // An index past the table is treated like a null row: the operand-form error is reported and
    // no encoder runs. The data directives therefore end here as errors if they are ever passed
    // in.
    const Encoder encoder = index < std::size(kFamilyEncoders) ? kFamilyEncoders[index].encoder : nullptr;
    if (!encoder) {
        reportAsmError(kMsgOperandForm);
        return;
    }
    encoder(instruction);
}
