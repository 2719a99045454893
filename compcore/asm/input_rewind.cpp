/*
 * Takes a snapshot of where the input is being read and answers a closure that puts it back, so
 * the same lines can be read again. captureInputPosition saves the condition stack and the
 * end-of-input mark itself, and gets the line source's part through gInputPositionCapture. Both
 * closures hold their saved numbers by copy, but the stream and source pointers must still be
 * valid when the closure runs.
 */
#include "compcore/asm/input_rewind.h"


#include "compcore/driver/compile_info.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/source_cursor.h"

#include <cstdio>

namespace {

// The source the line supplier reads from in its current state, or null.
InThread* currentLineSource()
{
    switch (gInputState) {
    case kInputProgram: return gProgramThread;
    case kInputHeaders: return gUseStackTop ? &gUseStackTop->source : nullptr;
    default: return gBodyThread;
    }
}

InputRewind captureSupplierPosition()
{
    // A watch compile reads its lines from memory; they are not read twice.
    // The watch function's lines come from memory and are never read twice.
    const bool rewindable = gWatchScopeOnly == 0;
    InThread* const source = rewindable ? currentLineSource() : nullptr;
    FILE* const stream = !rewindable                      ? nullptr
                         : gInputState == kInputProgram ? gProgramStream
                         : source                        ? source->file()
                                                         : nullptr;
    // A position of -1, from having no stream or from a failed ftell, makes the closure skip the
    // seek; the counters are restored all the same.
    const long position = stream ? std::ftell(stream) : -1;
    const uint16_t line = source ? source->line : 0;
    const uint16_t column = source ? source->column : 0;
    const uint16_t inputLine = gInputLine;
    const uint8_t inputColumn = gInputColumn;
    const uint32_t programLinePos = gProgramLinePos;
    const uint16_t counter = currentLineCounter();
    return [=]() {
        if (stream && position >= 0) {
            std::clearerr(stream);
            std::fseek(stream, position, SEEK_SET);
        }
        if (source) {
            source->column = column;
            source->line = line;
        }
        gInputLine = inputLine;
        gInputColumn = inputColumn;
        gProgramLinePos = programLinePos;
        currentLineCounter() = counter;
    };
}

}  // namespace

InputPositionCapture gInputPositionCapture = captureSupplierPosition;

InputRewind captureInputPosition()
{
    const ConditionStack conditions = gConditionStack;
    const uint16_t endOfInput = gEndOfInput;
    InputRewind source = gInputPositionCapture();
    return [=]() {
        gConditionStack = conditions;
        source();
        gEndOfInput = endOfInput;
        // The position has just moved back, so line state built up since the capture no longer
        // matches it. Clearing lineAlreadyBuilt keeps a line built before the rewind from being
        // taken for the next one.
        resetPhysicalLineState();
        if (gLineBuffer)
            gLineBuffer->lineAlreadyBuilt = 0;
    };
}
