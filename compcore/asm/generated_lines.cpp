#include "compcore/asm/generated_lines.h"

#include "compcore/asm/asm_block.h"
#include "compcore/base/holding.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/register_check.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr unsigned kLineTooLong = 666;
constexpr unsigned kLineWhileAssembling = 667;
constexpr int kLineSize = 1024;
// The next generated instruction (up to this many bytes) must fit in the
// current xmem window.
constexpr int kNextInstructionRoom = 32;

// Set while one generated line is assembled.
uint8_t gGeneratedLineActive = 0;

}  // namespace

GeneratedLineHook gGeneratedLineHook = nullptr;

int emitAsmLine(const char* format, ...)
{
    // After a fatal error has ended the compile the reports come back
    // without throwing; the line is then not assembled at all.
    if (gGeneratedLineActive) {
        reportFatalAtCursor("%s", loadResourceString(kLineWhileAssembling));
        return 0;
    }
    Holding<uint8_t> active(gGeneratedLineActive, 1);

    char line[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0 || length >= kLineSize) {
        reportFatalAtCursor("%s", loadResourceString(kLineTooLong));
        return 0;
    }
    if (gGeneratedLineHook && gGeneratedLineHook(line))
        return 0;
    checkGeneratedLine(line);

    {
        // Whatever the line does (a fatal error, a Cancel), the cursor goes
        // back to the text the compiler was reading.
        Holding<char*> cursor(gSourceCursor, line);
        Holding<char*> lineStart(gLineStart, line);
        Holding<char*> mapBase(gLineMapBase, line);
        Holding<uint8_t> generated(gInGeneratedLine, 1);
        compileAsmBlock((gFunctionFlags[0] & kFunctionDebugBit) != 0, 1, 0);
    }

    EmitCache* const xmem = gCacheSelection.xmemCode;
    if (!xmem)
        return 0;
    gLastCodeAddress = xmem->current();
    return xmem->ensureRoom(kNextInstructionRoom, 0);
}

void resetGeneratedLineState()
{
    gGeneratedLineActive = 0;
    gInGeneratedLine = 0;
}
