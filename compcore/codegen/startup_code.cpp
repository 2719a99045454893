// The start-up code builder, its routine lookup, the time-stamp clock and the
// pointer-check page table.
#include "compcore/codegen/startup_code.h"

#include "compcore/asm/encoder_support.h"
#include "compcore/asm/line_assembler.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/version.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/emit_cache.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/operand.h"
#include "compcore/codegen/origins.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/image/image_log.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

// Assembles the start-up code as raw opcode bytes in local buffers and writes it to the target
// once it fits its area. buildStartupCode runs the same path for measuring and for writing; while
// measuring, unknown addresses go in as 0, which leaves the instruction lengths unchanged. The
// data block follows the code or fills a buffer of its own, and its offsets count from the start
// of whichever buffer holds it. startupDataAddress adds such an offset to the base kept by the
// last write, so it is meaningful only after one. The time stamp comes from the system clock
// unless a fixed one is set.
uint16_t gParameterBlockOffset = 0;
uint16_t gEndMarkOffset = 0;
uint16_t gTimeStampOffset = 0;

namespace {

constexpr unsigned kMissingRoutineText = 744;
constexpr unsigned kNoMainText = 745;
constexpr unsigned kEntryInXmemText = 746;
constexpr unsigned kNoBfreeText = 748;
constexpr char kNoUniversalBouncer[] = "No Universal Bouncer";
constexpr char kNoRst30Vector[] = "No RST30 Jump Vec";
constexpr char kStartupTooLarge[] = "Start-up code larger than its area";

constexpr size_t kCodeBufferSize = 512;
constexpr size_t kDataBufferSize = 256;
// One byte for each 256-byte page of the 16-bit address space.
constexpr size_t kPageTableSize = 256;
constexpr uint16_t kXmemWindowBase = 0xE000;
// Ten years with two leap days: 3652 days of 86400 seconds.
constexpr int64_t kSecondsFrom1970To1980 = 315532800;
constexpr int64_t kFileTimeTicksPerSecond = 10000000;
// A FILETIME counts 100 ns ticks from 1601; this is its value at the start of 1970.
constexpr int64_t kFileTimeAt1970 = 116444736000000000LL;

// Offsets of the parameter block's fields the builder reads.
constexpr int kBlockBankAddressA = 8;
constexpr int kBlockBankAddressB = 12;
constexpr int kBlockCheckedLow = 48;
constexpr int kBlockCheckedHigh = 50;

enum Opcode : uint8_t {
    kLdAImmediate = 0x3E, kEdPrefix = 0xED, kLdIA = 0x47, kLdHlImmediate = 0x21, kPushHl = 0xE5,
    kExDeHl = 0xEB, kLdBImmediate = 0x06, kLdCImmediate = 0x0E, kCall = 0xCD, kLdSpImmediate = 0x31,
    kEi = 0xFB, kLdAtHlImmediate = 0x36, kJp = 0xC3, kIncHl = 0x23, kLdAtAddressHl = 0x22, kNop = 0x00,
};

// Whether main leaves its value in HL (a char, an int, an unsigned or a
// pointer), where the end routine's exit code is taken from.
bool mainResultInHl()
{
    const symbol* main = lookupSymbol("main", 0, gGlobalSymbols);
    // A main of assembly (a label) has no C value.
    if (!main || firstLevel(main->modifier) != kLevelFunction)
        return false;
    // Dropping the function level leaves the modifier of the value main returns. A level that
    // remains, as for a pointer, means an address in HL, whatever the base type.
    const uint32_t result = main->modifier >> 4;
    if (firstLevel(result) != kLevelPlain)
        return true;
    // A long, float or void main ends up here as false and the program exits with 0.
    return main->typeCode == kTypeChar || main->typeCode == kTypeInt || main->typeCode == kTypeUnsigned;
}

bool gClockFixed = false;
StartupClock gFixedClock = {};
ADDR24 gStartupDataBase = {};

// A buffer of the builder, 0xFF where nothing was put.
template <size_t N>
class ByteBlock {
public:
    ByteBlock() { std::memset(bytes_, 0xFF, N); }
    // Bytes past the end are counted but not stored, so used() gives the size really needed and
    // the caller can detect an overflow before it reads data().
    void put(uint8_t byte)
    {
        if (used_ < N)
            bytes_[used_] = byte;
        ++used_;
    }
    void put(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t byte : bytes)
            put(byte);
    }
    // Low byte first, as the processor reads its 16-bit operands.
    void putWord(uint16_t word)
    {
        put(static_cast<uint8_t>(word & 0xFF));
        put(static_cast<uint8_t>(word >> 8));
    }
    void putInstruction(uint8_t opcode, uint16_t word)
    {
        put(opcode);
        putWord(word);
    }
    uint16_t used() const { return static_cast<uint16_t>(used_); }
    const uint8_t* data() const { return bytes_; }

private:
    uint8_t bytes_[N];
    size_t used_ = 0;
};

// The value of a global symbol, 0 when it is absent.
uint16_t routineValue(const char* name)
{
    return symbolValue(name).offset;
}

// The three bytes are stored low byte first.
uint32_t blockAddress24(int offset)
{
    return gProgramParameterBlock[offset] | (gProgramParameterBlock[offset + 1] << 8) |
           (static_cast<uint32_t>(gProgramParameterBlock[offset + 2]) << 16);
}

uint16_t blockWord(int offset)
{
    return static_cast<uint16_t>(gProgramParameterBlock[offset] | (gProgramParameterBlock[offset + 1] << 8));
}

void reportNumbered(unsigned number, const char* argument = "")
{
    // The finished text is passed on through "%s", so a percent sign in it is not taken as a
    // format.
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, argument);
    reportErrorAtCursor("%s", text);
}

// Takes the two addresses in either order and includes both end pages: 0xC0F0 and 0xC210 mark
// pages 0xC0, 0xC1 and 0xC2.
void markPages(uint8_t* table, uint16_t from, uint16_t to)
{
    const int low = std::min(from, to) >> 8;
    const int high = std::max(from, to) >> 8;
    for (int page = low; page <= high; ++page)
        table[page] = 1;
}

// The pages a run-time pointer check accepts: the root variables and the
// range the parameter block names.
void writePointerCheckTable()
{
    uint8_t table[kPageTableSize] = {};
    const EmitCache* const variables = gCacheSelection.rootVariables;
    if (variables) {
        const OriginDirective& origin = variables->origin();
        if (origin.size > 0) {
            const uint16_t start = origin.start.offset;
            const bool upward = origin.cache == nullptr || origin.cache->direction() > 0;
            // The last byte in use, not the one after it, or an extra page could be marked. With
            // size 0x300, an upward area from 0xC000 ends at 0xC2FF, and a downward one from
            // 0xDFFF ends at 0xDD00.
            const uint16_t last = static_cast<uint16_t>(upward ? start + origin.size - 1 : start - origin.size + 1);
            markPages(table, last, start);
        }
    }
    markPages(table, blockWord(kBlockCheckedLow), blockWord(kBlockCheckedHigh));
    writeTargetBytes(kPageTableSize, gMemoryMap.xmemCodeBoundary, table);
}

}  // namespace

void setStartupClock(const StartupClock& clock)
{
    gFixedClock = clock;
    gClockFixed = true;
}

void useSystemClock()
{
    gClockFixed = false;
}

uint32_t startupTimeStamp()
{
    StartupClock clock = gFixedClock;
    if (!gClockFixed) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        clock.utcSeconds = (ticks - kFileTimeAt1970) / kFileTimeTicksPerSecond;
        TIME_ZONE_INFORMATION zone;
        const DWORD state = GetTimeZoneInformation(&zone);
        clock.biasMinutes = static_cast<int32_t>(zone.Bias);
        clock.daylight = state == TIME_ZONE_ID_DAYLIGHT;
    }
    // The bias is subtracted because it is what local time lacks to UTC. With a bias of 300
    // minutes, 18000 seconds come off, and daylight time puts 3600 back.
    const int64_t local = clock.utcSeconds - int64_t{clock.biasMinutes} * 60 + (clock.daylight ? 3600 : 0);
    return static_cast<uint32_t>(local - kSecondsFrom1970To1980);
}

bool findStartupRoutine(const char* name, uint16_t& address)
{
    // Presence is tested apart from the value, since routineValue gives 0 for a missing symbol as
    // well as for one at address 0. On failure the address is left unchanged.
    if (!lookupSymbol(name, 0, gGlobalSymbols)) {
        reportNumbered(kMissingRoutineText, name);
        return false;
    }
    address = routineValue(name);
    return true;
}

ADDR24 startupDataAddress(uint16_t offset)
{
    return addr24Add(gStartupDataBase, offset);
}

// Whatever decides the length of the code has to come out the same in both passes; where a later
// definition makes it longer, the size check before the write stops the build.
int32_t buildStartupCode(int, int measureOnly, uint16_t* secondSize)
{
    if (!gIncludeBiosInImage)
        return 1;
    const bool measuring = measureOnly != 0;
    const bool z180 = !onMakerCpu();
    const MemoryMap& map = gMemoryMap;

    // These stay 0 while measuring, when the routines need not be defined yet.
    uint16_t exitRoutine = 0, startRoutine = 0;
    const uint16_t entry = gProgramEntry.offset;
    if (!measuring) {
        if (!lookupSymbol("main", 0, gGlobalSymbols)) {
            // The fault is the program's, though no line of it holds it.
            char text[kDiagnosticTextSize];
            formatNumberedText(text, sizeof text, kNoMainText, "");
            const MessageFileSwitch inProgram(gCompileFileName);
            reportError(1, 1, "%s", text);
            return 0;
        }
        // An entry at 0xE000 or above is refused unless the compile runs without bouncers.
        if (!noBouncersInEffect() && entry >= kXmemWindowBase) {
            reportNumbered(kEntryInXmemText);
            return 0;
        }
        if (!findStartupRoutine("__xexit", exitRoutine) || !findStartupRoutine("dkStartup", startRoutine))
            return 0;
    }

    ByteBlock<kCodeBufferSize> code;
    ByteBlock<kDataBufferSize> data;

    if (z180) {
        code.put({kLdAImmediate, static_cast<uint8_t>(map.vectorTableStart >> 8), kEdPrefix, kLdIA});
        code.putInstruction(kLdHlImmediate, gCompileOutputFlags & 1);
        // The flag is pushed and then exchanged into DE, which frees HL for the code bound. At the
        // call below both words are on the stack, the bound on top, and also in HL and DE.
        code.put({kPushHl, kExDeHl});
        code.putInstruction(kLdHlImmediate, map.codeBoundLow);
        code.put({kPushHl, kLdBImmediate, static_cast<uint8_t>((map.rams & 0xFF) - (map.logr & 0xFF)),
                  kLdCImmediate, static_cast<uint8_t>(0xE0 | (map.codeTop >> 12))});
    }
    code.putInstruction(kCall, startRoutine);
    if (z180) {
        // A push decrements SP before it stores, so starting at stackEnd + 1 puts the first byte
        // at stackEnd. Interrupts are enabled after this, because accepting one pushes a return
        // address.
        code.putInstruction(kLdSpImmediate, static_cast<uint16_t>(map.stackEnd + 1));
        code.put(kEi);
        if (blockAddress24(kBlockBankAddressA) != blockAddress24(kBlockBankAddressB)) {
            const uint16_t bouncer = routineValue("_b_all");
            const uint16_t vector = routineValue("vrst30");
            if (!measuring && bouncer == 0) {
                reportErrorAtCursor("%s", kNoUniversalBouncer);
                return 0;
            }
            if (!measuring && vector == 0) {
                reportErrorAtCursor("%s", kNoRst30Vector);
                return 0;
            }
            code.putInstruction(kLdHlImmediate, vector);
            // Makes the running program write a jump at the vector: for a bouncer at 0x1234 the
            // bytes C3 34 12, which is JP 0x1234.
            code.put({kLdAtHlImmediate, kJp, kIncHl, kLdAtHlImmediate, static_cast<uint8_t>(bouncer & 0xFF),
                      kIncHl, kLdAtHlImmediate, static_cast<uint8_t>(bouncer >> 8)});
        }
    }
    // Without alloc_h in the program the whole heap set-up is left out. If it is defined only
    // after the measuring pass, the code grows.
    const uint16_t heapPointer = routineValue("alloc_h");
    if (heapPointer != 0) {
        code.putInstruction(kLdHlImmediate, 0);
        code.putInstruction(kLdAtAddressHl, heapPointer);
        if (map.heap != 0) {
            const uint16_t release = routineValue("bfree");
            if (!measuring && release == 0) {
                reportNumbered(kNoBfreeText);
                return 0;
            }
            // The end is pushed first, so the start lies on top of the stack, and in HL, when
            // bfree is called.
            code.putInstruction(kLdHlImmediate, map.heapEnd);
            code.put(kPushHl);
            code.putInstruction(kLdHlImmediate, map.heapStart);
            code.put(kPushHl);
            code.putInstruction(kCall, release);
        }
    }
    code.putInstruction(kLdHlImmediate, getVersionCode());
    code.put(kPushHl);
    // The two forms differ by one call, three bytes, so this switch must not change between
    // measuring and writing.
    if (gAssumePallexCpu) {
        code.putInstruction(kCall, measuring ? 0 : routineValue("dkInitDebug"));
        code.putInstruction(kCall, measuring ? 0 : routineValue("premain"));
    } else {
        code.putInstruction(kCall, entry);
    }
    // main's value is the exit code, as if main had called exit with it; a
    // main without an int-sized value ends with 0. Both forms take 4 bytes,
    // so the measured size holds before main is known.
    if (!measuring && mainResultInHl())
        code.put({kNop, kNop, kNop});
    else
        code.putInstruction(kLdHlImmediate, 0);
    code.put(kPushHl);
    code.putInstruction(kCall, exitRoutine);

    // Without a time stamp its four bytes stay in the block as 0xFF, so the layout is the same
    // either way.
    const uint32_t stamp = gIncludeTimeStamp ? startupTimeStamp() : 0xFFFFFFFFu;
    // Generic because the two buffers are different types, each with its own size.
    auto putDataBlock = [&](auto& buffer) {
        gParameterBlockOffset = buffer.used();
        for (int i = 0; i < kParameterBlockSize; ++i)
            buffer.put(gProgramParameterBlock[i]);
        // Offsets are taken just before each part goes in. In a buffer of its own the block has
        // the parameters at 0, the end mark at 96 and the stamp at 98, and is 102 bytes long;
        // behind the code, the code's length is added to each.
        gEndMarkOffset = buffer.used();
        buffer.put({0xFF, 0xFF});
        gTimeStampOffset = buffer.used();
        buffer.putWord(static_cast<uint16_t>(stamp & 0xFFFF));
        buffer.putWord(static_cast<uint16_t>(stamp >> 16));
    };
    if (gSeparateInstData)
        putDataBlock(data);
    else
        putDataBlock(code);

    if (measuring) {
        // The second size is 0 when the block was put behind the code, as its bytes are then part
        // of the returned size.
        if (secondSize)
            *secondSize = data.used();
        return code.used();
    }

    // The area was measured before later definitions could lengthen the
    // code (a heap routine, the RST 30 patch): never write over what follows.
    if (code.used() > map.startupSize || data.used() > map.startupDataSize ||
        code.used() > kCodeBufferSize || data.used() > kDataBufferSize) {
        reportErrorAtCursor("%s", kStartupTooLarge);
        return 0;
    }
    const ADDR24 codeAddress = addr24InCodeOrigin(map.startupStart);
    writeTargetBytes(code.used(), codeAddress, code.data());
    // With the block behind the code its offsets already include the code's length, so the base is
    // the start of the code and not of the block.
    gStartupDataBase = codeAddress;
    if (gSeparateInstData) {
        writeTargetBytes(data.used(), map.rootConstStart, data.data());
        gStartupDataBase = map.rootConstStart;
    }
    // The page table is written only after the start-up code has fitted and gone out, so a failed
    // build leaves it untouched.
    if (gDefaultFunctionFlags[0] & kFunctionPointerCheckBit)
        writePointerCheckTable();
    return 1;
}
