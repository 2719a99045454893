// The written-block bitmap and the shadow of written bytes.
#include "compcore/image/written_blocks.h"

#include <cstring>
#include <memory>

uint8_t gWrittenBlocks[kWrittenBlockBytes] = {};

namespace {

// The mask is used with & to wrap addresses, which works because this size is a power of two.
constexpr uint32_t kPhysicalSize = kPhysicalMask + 1;

// The shadow: one byte per physical address and one "written" bit each.
struct WrittenShadow {
    uint8_t bytes[kPhysicalSize];
    uint8_t written[kPhysicalSize / 8];
};

// Built on the first call, on the heap because it takes over a megabyte. The parentheses in new
// WrittenShadow() zero it, so no byte counts as written at the start.
WrittenShadow& shadow()
{
    static const std::unique_ptr<WrittenShadow> theShadow(new WrittenShadow());
    return *theShadow;
}

}  // namespace

void clearWrittenBlocks()
{
    std::memset(gWrittenBlocks, 0, sizeof gWrittenBlocks);
}

void markWrittenBlocks(uint32_t physical, uint32_t count)
{
    const uint64_t end = static_cast<uint64_t>(physical) + count;
    // Starts at the beginning of the block holding physical: address 0x1FF with count 2 gives end
    // 0x201, and the steps 0x180 and 0x200 mark blocks 3 and 4. The 64-bit sum keeps end from
    // wrapping.
    for (uint64_t block = physical - physical % downloadBlockSize; block < end; block += downloadBlockSize) {
        const uint64_t n = block / downloadBlockSize;
        // Blocks past the bitmap are dropped, whereas recordWrittenShadow wraps its addresses.
        if (n >= kWrittenBlockCount)
            break;
        gWrittenBlocks[n / 8] = static_cast<uint8_t>(gWrittenBlocks[n / 8] | (1u << (n % 8)));
    }
}

bool isBlockWritten(uint32_t physical, uint32_t blockSize)
{
    if (blockSize == 0)
        return false;
    const uint32_t n = physical / blockSize;
    return n < kWrittenBlockCount && (gWrittenBlocks[n / 8] >> (n % 8) & 1) != 0;
}

uint32_t countWrittenBlocks()
{
    uint32_t count = 0;
    // Each step clears the lowest set bit, so 0x58 goes to 0x50, 0x40 and 0, counting 3.
    for (uint8_t byte : gWrittenBlocks)
        for (; byte; byte = static_cast<uint8_t>(byte & (byte - 1)))
            ++count;
    return count;
}

void clearWrittenShadow()
{
    // Old byte values stay behind; both readers test the written bit before using a byte.
    std::memset(shadow().written, 0, sizeof shadow().written);
}

void recordWrittenShadow(uint32_t physical, uint32_t count, const uint8_t* bytes)
{
    WrittenShadow& s = shadow();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = (physical + i) & kPhysicalMask;
        s.bytes[at] = bytes[i];
        s.written[at / 8] = static_cast<uint8_t>(s.written[at / 8] | (1u << (at % 8)));
    }
}

bool readWrittenShadow(ADDR24 address, uint32_t count, uint8_t* buffer)
{
    const WrittenShadow& s = shadow();
    bool all = true;
    for (uint32_t i = 0; i < count; ++i) {
        // Each byte is translated on its own, so the bytes need not be adjacent in the shadow.
        const uint32_t at = addr24Physical(addr24Add(address, static_cast<int32_t>(i)));
        if (s.written[at / 8] >> (at % 8) & 1) {
            buffer[i] = s.bytes[at];
        } else {
            buffer[i] = 0;
            all = false;
        }
    }
    return all;
}

void forEachWrittenRange(const std::function<void(uint32_t physical, uint32_t count, const uint8_t* bytes)>& consumer)
{
    const WrittenShadow& s = shadow();
    auto written = [&s](uint32_t at) { return (s.written[at / 8] >> (at % 8) & 1) != 0; };
    uint32_t at = 0;
    while (at < kPhysicalSize) {
        // Eight unwritten addresses are skipped at once: at 16, a zero third byte moves on to 24.
        if (s.written[at / 8] == 0) {
            at = (at / 8 + 1) * 8;
            continue;
        }
        if (!written(at)) {
            ++at;
            continue;
        }
        const uint32_t first = at;
        while (at < kPhysicalSize && written(at))
            ++at;
        // The consumer gets a pointer into the shadow itself, not a copy.
        consumer(first, at - first, &s.bytes[first]);
    }
}
