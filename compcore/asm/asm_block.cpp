/*
 * Feeds inline assembly to the line assembler: either the one line at the cursor, or logical lines
 * read until "#endasm". compileAsmBlock picks the code cache, may run the line loop once as a
 * measuring pass to learn the block's size, asks ensureRoom for that size, and then runs the same
 * loop for real. The passes work on shared globals (input cursor, current code cache, source
 * mode), so the measuring pass has to put input, line and code address back before the real one
 * starts. Afterwards the real size is checked against the measured one.
 */
#include "compcore/asm/asm_block.h"

#include "compcore/asm/asm_frontend.h"
#include "compcore/asm/input_rewind.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/holding.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/conditionals.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/directives.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/saved_line_rest.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <exception>
#include <string>
#include <vector>

namespace {

constexpr unsigned kBlockBelowStart = 2047;
constexpr char kMiscalculatedText[] = "Internal error: assembly block miscalculated. %x > %x";
constexpr char kEndAsm[] = "#endasm";
// A block measures only when fewer bytes than this lie between its start and
// the end of its origin region.
constexpr uint32_t kMeasureDistance = 0x1000;
// The room check after every block: the next generated instruction fits.
constexpr int kRoomAfterBlock = 32;

// A page counts 4 KB and the sum is cut to 20 bits: page 0x02 with offset 0xE100 gives 0x2000 +
// 0xE100 = 0x10100.
uint32_t physical20(ADDR24 address)
{
    return (static_cast<uint32_t>(address.page) * 0x1000u + address.offset) & 0xFFFFFu;
}

// Puts the current code cache back when the block is left by an exception
// (a directive inside the block may choose another one on the normal path).
class CodeCacheOnUnwind {
public:
    CodeCacheOnUnwind() : saved_(gCurrentCodeCache), exceptions_(std::uncaught_exceptions()) {}
    ~CodeCacheOnUnwind()
    {
        // The count is compared with the one at construction, not with zero, so that a block
        // compiled while another exception is already unwinding still counts as left normally.
        if (std::uncaught_exceptions() > exceptions_)
            gCurrentCodeCache = saved_;
    }
    CodeCacheOnUnwind(const CodeCacheOnUnwind&) = delete;
    CodeCacheOnUnwind& operator=(const CodeCacheOnUnwind&) = delete;
    EmitCache* saved() const { return saved_; }

private:
    EmitCache* saved_;
    int exceptions_;
};

// The terminating NUL passes this test too, so the caller has to rule out the end of the line
// first.
bool isBlankOrControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code <= ' ' || code > 0x7F;
}

bool atEndAsm()
{
    return matchToken(kEndAsm) != 0;
}

// Reads and assembles the block's lines; in the real pass "#endasm" closes
// the block for bracket matching.
void runLineLoop(bool debug, bool singleLine, bool realPass)
{
    for (;;) {
        if (singleLine) {
            gLineStart = gSourceCursor;
        } else {
            readLogicalLine();
            // End of input stops the loop only on an empty line; a last line that arrives with
            // gEndOfInput already set is still assembled.
            if (gEndOfInput && *gSourceCursor == 0) {
                reportOpenBlocks();
                return;
            }
            if (*gSourceCursor && isBlankOrControl(*gSourceCursor))
                skipBlanks();
            // The end mark is looked for before the directives are processed, and again after
            // them, because they may leave the cursor at different text.
            bool ended = atEndAsm();
            if (!ended) {
                processDirectives();
                while (*gSourceCursor == ' ' || *gSourceCursor == '\t')
                    ++gSourceCursor;
                ended = atEndAsm();
            }
            if (ended) {
                if (realPass)
                    trackBlock(kAsmClose, currentSourceLine(), currentSourceColumn());
                return;
            }
            gLineStart = gSourceCursor;
        }
        while (assembleLine(&gLineStart, debug)) {
        }
        forgetBooleanResult();
        if (singleLine)
            return;
    }
}

bool shouldMeasure(bool singleLine)
{
    EmitCache* const xmem = gCacheSelection.xmemCode;
    if (singleLine || !xmem || gCurrentCodeCache != xmem)
        return false;
    OriginDirective& origin = xmem->origin();
    if (&origin == &gNullOrigin || !origin.cache)
        return false;
    // The region's last byte lies size - 1 from its start, in the direction the cache grows:
    // 0x2000 bytes growing down end at start - 0x1FFF.
    const int32_t span = origin.size - 1;
    const ADDR24 last = addr24Add(origin.start, origin.cache->direction() > 0 ? span : -span);
    // With the last byte at 0x13FFF, a block starting at 0x13000 is measured, while one at 0x12FFF
    // still has the full distance ahead and is not.
    if (physical20(last) >= physical20(xmem->current()) + kMeasureDistance)
        return false;
    // Without a following origin there is no other region for the block to go to, so its size
    // would not help.
    return followingOrigin(origin) != nullptr;
}

// The measuring pass: the block is read and assembled without output, then
// the input, the line and the code address are put back. Answers the size.
uint32_t measureBlock(bool debug, ADDR24 blockStart)
{
    // Kept in a local because a directive in the block may switch gCurrentCodeCache, and the
    // address must be put back in the cache the block started in.
    EmitCache* const cache = gCurrentCodeCache;
    uint32_t size = 0;
    {
        Holding<uint8_t> measuring(gMeasureOnly, 1);
        // The real pass reports and tracks everything once.
        Holding<uint8_t> silent(gDiagnosticsEnabled, 0);
        Holding<uint8_t> noBrackets(gSuspendBracketCheck, 1);
        cache->flush();
        const InputRewind rewind = captureInputPosition();
        const SavedLineRest line;
        const ADDR24 resumeAt = cache->current();
        bool restored = false;
        auto restore = [&]() {
            // Set before the work starts, so that an exception thrown by the restoring itself does
            // not make the handler below run it a second time.
            restored = true;
            rewind();
            line.restore();
            cache->setAddress(resumeAt);
        };
        try {
            runLineLoop(debug, false, false);
            // The size has to be taken before restore(), which sets the code address back.
            size = physical20(gCacheSelection.xmemCode->current()) - physical20(blockStart);
            restore();
        } catch (...) {
            if (!restored)
                restore();
            throw;
        }
    }
    return size;
}

}  // namespace

// With singleLine the text at the cursor is assembled without reading a line or looking for
// "#endasm". toConstants sends the bytes to the root constants and rules out measuring.
void compileAsmBlock(uint8_t debug, uint8_t singleLine, uint8_t toConstants)
{
    const CodeCacheOnUnwind codeCache;
    forgetBooleanResult();
    Holding<uint16_t> sourceMode(gSourceMode, 0);
    const uint16_t entryMode = sourceMode.saved();
    EmitCache* const xmem = gCacheSelection.xmemCode;
    const ADDR24 blockStart = gCurrentCodeCache->current();

    bool measured = false;
    bool moved = false;
    uint32_t measuredSize = 0;
    if (toConstants) {
        gCurrentCodeCache = gCacheSelection.rootConstants;
    } else if (shouldMeasure(singleLine != 0)) {
        measuredSize = measureBlock(debug != 0, blockStart);
        measured = true;
        // Noted just before ensureRoom, so that the comparison after it shows whether the block
        // was moved. The caller's source mode is back in force during that call; the passes
        // themselves run under mode 0.
        gLastCodeAddress = xmem->current();
        gSourceMode = entryMode;
        xmem->ensureRoom(static_cast<int>(measuredSize), 1);
        moved = !addr24Equal(xmem->current(), gLastCodeAddress);
    }

    gSourceMode = 0;
    runLineLoop(debug != 0, singleLine != 0, true);

    // blockStart is a valid base for the size only if the block was not moved and ended in the
    // cache it was measured for. A real size below the measured one is accepted silently.
    if (measured && gCurrentCodeCache == xmem && !singleLine && !moved) {
        const uint32_t realSize = physical20(xmem->current()) - physical20(blockStart);
        if (realSize > measuredSize)
            reportSeriousWarning(kMiscalculatedText, realSize, measuredSize);
    }
    if (xmem)
        gLastCodeAddress = xmem->current();
    // The guard object acts on exceptions alone, so the normal path restores the cache here.
    // Without toConstants, a cache chosen by a directive inside the block stays current.
    if (toConstants)
        gCurrentCodeCache = codeCache.saved();
    if (!moved && gCurrentCodeCache->current().offset < blockStart.offset)
        reportErrorAtCursor("%s", loadResourceString(kBlockBelowStart));

    clearCurrentLine();
    gSourceMode = entryMode;
    if (!gInGeneratedLine && xmem)
        xmem->ensureRoom(kRoomAfterBlock, 1);
    forgetBooleanResult();
}
