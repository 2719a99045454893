/*
 * Walks emitted code by reading its bytes back and disassembling one instruction at a time for a
 * callback. The end is fixed before the first visit, so code a visit emits is not walked.
 */
#include "compcore/codegen/emitted_code.h"

#include "compcore/asm/disassembler.h"
#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/emit_cache_instances.h"

#include <algorithm>
#include <cstdint>

bool forEachInstructionSince(ADDR24 start, const InstructionVisit& visit)
{
    if (!gCurrentCodeCache)
        return false;
    int32_t remaining = addr24Diff(gCurrentCodeCache->current(), start);
    if (remaining < 0)
        return false;
    ADDR24 at = start;
    while (remaining > 0) {
        uint8_t bytes[8];
        const int count = std::min<int32_t>(remaining, sizeof bytes);
        for (int i = 0; i < count; ++i)
            bytes[i] = readCodeByte(addr24Add(at, i));
        int16_t length = 0;
        std::string text;
        const bool known = disassembleInstruction(at, bytes, static_cast<size_t>(count), length, text);
        if (length <= 0 || !visit(text, known))
            return false;
        at = addr24Add(at, length);
        remaining -= length;
    }
    // An instruction longer than the rest ends below zero: 2 bytes left and length 3 give -1.
    return remaining == 0;
}
