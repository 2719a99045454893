// The emit-cache base: buffer, positioning, putting and flushing bytes, the
// room computations and the room check.
#include "compcore/codegen/emit_cache.h"

#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/origins.h"
#include "compcore/image/image_log.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/logical_lines.h"
#include "platform/services/resource_strings.h"

#include <cstring>

namespace {

// Text 751 is a frame that reportCarrier fills with its own words, such as the two character
// strings below; 2120 takes the region's kind name, while 657 and 664 are reported just as loaded.
constexpr unsigned kCarrierText = 751;
constexpr unsigned kReadPastCurrentText = 657;
constexpr unsigned kOriginFullText = 664;
constexpr unsigned kMissingOriginText = 2120;
constexpr char kUninitialisedCache[] = "Using uninitialized cache.";
constexpr char kOutsideCache[] = "Emit outside cache boundary.";

// The room a long jump to another page or origin takes.
constexpr int kLongJumpSize = 4;
// reserveRoom keeps room for this many bytes.
constexpr int kReservedRoom = 128;

// Sets the room check's guard for its lifetime, also when a fatal report
// throws out of it.
class RoomCheckGuard {
public:
    // While the flag is set ensureRoom returns 0 at once, so lines assembled for a jump during the
    // check cannot start a second check. Clearing to 0 rather than to a saved value is enough,
    // because no guard is built while the flag is set.
    RoomCheckGuard() { gRoomCheckActive = 1; }
    ~RoomCheckGuard() { gRoomCheckActive = 0; }
    RoomCheckGuard(const RoomCheckGuard&) = delete;
    RoomCheckGuard& operator=(const RoomCheckGuard&) = delete;
};

void reportNumbered(unsigned number)
{
    // The text goes in as an argument, so a percent sign inside it is not read as a format.
    reportErrorAtCursor("%s", loadResourceString(number));
}

}  // namespace

// --- CacheBuffer -------------------------------------------------------------

CacheBuffer::CacheBuffer(int32_t direction, int16_t capacity)
    : direction_(direction), capacity_(capacity), bytes_(new uint8_t[static_cast<size_t>(capacity)]())
{
    // Without this a downward buffer would keep index 0, and its first store would step back to
    // 65535.
    CacheBuffer::reset();
}

CacheBuffer::~CacheBuffer() = default;

void CacheBuffer::reset()
{
    count_ = 0;
    index_ = direction_ > 0 ? 0 : static_cast<uint16_t>(capacity_);
}

int CacheBuffer::flush()
{
    reset();
    return 1;
}

void CacheBuffer::put(uint8_t byte)
{
    // flush is virtual: in an EmitCache it writes the full block out and rebases before the new
    // byte is stored, whereas a bare buffer just drops its contents.
    if (count_ >= capacity_)
        flush();
    if (direction_ > 0) {
        bytes_[index_++] = byte;
    } else {
        bytes_[--index_] = byte;
    }
    ++count_;
}

void CacheBuffer::copyFrom(const CacheBuffer& other)
{
    if (this == &other)
        return;
    // The whole capacity is copied, not just count_ bytes, because a downward buffer keeps its
    // bytes at the top of the array.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(other.capacity_)]);
    std::memcpy(bytes.get(), other.bytes_.get(), static_cast<size_t>(other.capacity_));
    bytes_ = std::move(bytes);
    direction_ = other.direction_;
    count_ = other.count_;
    index_ = other.index_;
    capacity_ = other.capacity_;
}

// A downward buffer of capacity 256 holding 3 bytes has index 253, so the result points at
// bytes_[253], the byte stored last.
const uint8_t* CacheBuffer::heldBytes() const
{
    return direction_ > 0 ? bytes_.get() : bytes_.get() + index_;
}

// --- EmitCache: construction, copy, positioning ------------------------------

EmitCache::EmitCache(int32_t direction, int16_t capacity, int32_t overflowMessage, int32_t regionKind)
    : CacheBuffer(direction, capacity), overflowMessage_(overflowMessage), regionKind_(regionKind)
{
}

EmitCache::~EmitCache() = default;

// The bytes this cache held are replaced without being flushed, and the other's unflushed bytes
// are then held by both. The binding is an index, so both name the same directive.
EmitCache& EmitCache::operator=(const EmitCache& other)
{
    if (this == &other)
        return *this;
    copyFrom(other);
    blockStart_ = other.blockStart_;
    current_ = other.current_;
    end_ = other.end_;
    overflowMessage_ = other.overflowMessage_;
    regionKind_ = other.regionKind_;
    reportMissing_ = other.reportMissing_;
    binding_ = other.binding_;
    initialised_ = other.initialised_;
    selectable_ = other.selectable_;
    positioned_ = other.positioned_;
    pastLogicalEnd_ = other.pastLogicalEnd_;
    return *this;
}

// The size test also makes an index beyond the container's present end count as unbound.
bool EmitCache::isBound() const
{
    return binding_ != kUnbound && binding_ < gOriginContainer.size();
}

OriginDirective& EmitCache::origin() const
{
    return isBound() ? gOriginContainer[binding_] : gNullOrigin;
}

ADDR24 EmitCache::setAddress(ADDR24 address)
{
    // Held bytes belong to the old block start, so they must go out before the rebase changes it.
    if (initialised_)
        flush();
    rebase(address);
    return address;
}

// Neither count_ nor index_ changes here, so bytes still held would be taken to start at the new
// address; flush or reset around this call.
void EmitCache::rebase(ADDR24 address)
{
    blockStart_ = address;
    current_ = address;
    end_ = address;
    if (direction_ > 0)
        end_.offset = static_cast<uint16_t>(end_.offset + capacity_);
    initialised_ = 1;
    positioned_ = address;
    pastLogicalEnd_ = false;
}

void EmitCache::rebaseAtOrigin()
{
    rebase(origin().current);
}

// With block start 0x2000 and current address 0x2010, 0x1FFF gives -2, 0x200F gives 15 and 0x2010
// gives -1. A downward cache that has not wrapped fills addresses at or below its block start, so
// it gives only -2 or -1 once initialised.
int16_t EmitCache::locate(ADDR24 address) const
{
    if (!initialised_)
        return -3;
    if (addr24Less(address, blockStart_))
        return -2;
    if (!addr24Less(address, current_))
        return -1;
    return static_cast<int16_t>(addr24Diff(address, blockStart_));
}

void EmitCache::reportCarrier(const char* text)
{
    char message[kDiagnosticTextSize];
    formatNumberedText(message, sizeof message, kCarrierText, text);
    reportErrorAtCursor("%s", message);
}

uint8_t EmitCache::readByteAt(ADDR24 address)
{
    const int16_t found = locate(address);
    if (found == -3) {
        reportCarrier(kUninitialisedCache);
        return 0;
    }
    if (found == -2) {
        // Below the block start the byte may have been flushed earlier, so it is sought among the
        // bytes already written.
        uint8_t byte = 0;
        if (readBack(address, 1, &byte))
            return byte;
        reportNumbered(kReadPastCurrentText);
        return 0;
    }
    if (found < 0 || found >= count_) {
        reportNumbered(kReadPastCurrentText);
        return 0;
    }
    return heldBytes()[found];
}

void EmitCache::reportMissingOrigin()
{
    if (!reportMissing_ || this == &gNullCache)
        return;
    // Cleared before reporting, so the message comes once even if the report does not return;
    // unbind sets it again.
    reportMissing_ = 0;
    const int32_t kind = regionKind_ >= 0 && regionKind_ < kOriginKindCount ? regionKind_ : 0;
    char message[kDiagnosticTextSize];
    formatNumberedText(message, sizeof message, kMissingOriginText, originKindNames[kind]);
    reportErrorAtCursor("%s", message);
}

// --- EmitCache: the slot operations ------------------------------------------

void EmitCache::reset()
{
    CacheBuffer::reset();
}

int EmitCache::flush()
{
    if (count_ == 0)
        return 0;
    writeBlock(blockStart_, static_cast<uint16_t>(count_), heldBytes());
    // The next block starts where this one ended; where the cache was
    // positioned, and whether it reached the logical end, stay.
    const ADDR24 positioned = positioned_;
    const bool pastEnd = pastLogicalEnd_;
    // The rebase has to precede reset: a code cache's reset rewinds current_ to blockStart_, which
    // would otherwise still be the start of the block just written.
    rebase(current_);
    positioned_ = positioned;
    // rebase clears this flag; without restoring it, a flush after offset 0xFFFF would let the
    // next byte go to offset 0 of the same page.
    pastLogicalEnd_ = pastEnd;
    reset();
    return 1;
}

bool EmitCache::roomForNextByte() const
{
    // Measuring emits nothing and puts the position back afterwards; the null
    // cache swallows its bytes.
    if (gMeasureOnly || this == &gNullCache)
        return true;
    if (pastLogicalEnd_)
        return false;
    if (!isBound())
        return true;
    // The byte lands on the current address; it is past the region when the
    // cache was positioned inside it.
    const ADDR24 last = farEnd();
    // With the region's last address at 0x3FFF, a cache positioned at 0x3000 is stopped at 0x4000,
    // but one positioned at 0x5000 passes this test.
    const bool pastRegion = direction_ > 0 ? addr24Less(last, current_) && !addr24Less(last, positioned_)
                                           : addr24Less(current_, last) && !addr24Less(positioned_, last);
    // With an origin following, the room checks move the code on or report
    // the full origin; the code then continues where it stands.
    return !pastRegion || followingOrigin(origin()) != nullptr;
}

ADDR24 EmitCache::putByte(uint8_t byte)
{
    if (!isBound())
        reportMissingOrigin();
    if (!roomForNextByte()) {
        // A code or data cache ends the compile here; a cache without a fatal
        // overflow drops the byte rather than write over earlier ones.
        overflow();
        return current_;
    }
    // Stored before current_ advances, because a full buffer flushes inside put and the new block
    // must start at this byte's address.
    put(byte);
    const uint16_t before = current_.offset;
    current_.offset = static_cast<uint16_t>(current_.offset + direction_);
    // Only the offset moves, never the page, so a wrap shows as a step the wrong way: upward
    // 0xFFFF becomes 0, downward 0 becomes 0xFFFF.
    if (!gMeasureOnly && (direction_ > 0 ? current_.offset < before : current_.offset > before))
        pastLogicalEnd_ = true;
    return current_;
}

ADDR24 EmitCache::putByteAt(ADDR24 address, uint8_t byte)
{
    if (!isBound())
        reportMissingOrigin();
    const int16_t found = locate(address);
    if (found == -3) {
        reportCarrier(kUninitialisedCache);
    } else if (found == -2 || found == -1) {
        // The write bypasses the buffer and leaves the current address and count as they were.
        writeBlock(address, 1, &byte);
    } else if (found < 0 || found >= count_ || direction_ < 0) {
        reportCarrier(kOutsideCache);
    } else {
        // A held byte is patched in the buffer, since the later flush would overwrite a direct
        // write with the old value.
        bytes_[found] = byte;
    }
    return address;
}

void EmitCache::putBytes(const uint8_t* bytes, int n)
{
    // Going through the virtual putByte gives each byte the derived class's handling, such as the
    // opcode capture, and the room test.
    for (int i = 0; i < n; ++i)
        putByte(bytes[i]);
}

void EmitCache::putRepeated(uint8_t byte, int n)
{
    for (int i = 0; i < n; ++i)
        putByte(byte);
}

void EmitCache::unbind()
{
    binding_ = kUnbound;
    reportMissing_ = 1;
}

void EmitCache::finish()
{
    if (!isBound())
        reportMissingOrigin();
    reserveRoom();
    // Flushing last also sends out whatever the room check added, such as a jump.
    flush();
}

ADDR24 EmitCache::farEnd() const
{
    const OriginDirective& bound = origin();
    // Upward, start 0x2000 and size 0x100 end at 0x20FF; downward, start 0xDFFF and the same size
    // end at 0xDF00.
    return direction_ > 0 ? addr24Add(bound.start, bound.size - 1) : addr24Add(bound.start, 1 - bound.size);
}

int32_t EmitCache::bytesLeft()
{
    if (!isBound())
        return 0;
    const ADDR24 last = farEnd();
    return direction_ > 0 ? addr24Diff(last, current_) : addr24Diff(current_, last);
}

void EmitCache::reserveRoom()
{
    if (gSourceMode != 2)
        ensureRoom(kReservedRoom, 1);
}

int EmitCache::crossWindow(int, int)
{
    return 0;
}

int EmitCache::pagesUsed()
{
    return 0;
}

void EmitCache::clearFinished()
{
}

bool EmitCache::hasRoom()
{
    return bytesLeft() != 0;
}

// Looks ahead n + 4 bytes. For n = 128 and a last address of 0x3FFF, the region counts as tight
// from 0x3F7C on, as 0x3F7C + 132 is 0x4000. Tightness alone is no error: without a following
// origin, overflow() is called only once the current address itself is past the end.
int EmitCache::ensureRoom(int n, int afterCheck)
{
    if (gRoomCheckActive || gConditionPending == -1 || gMeasureOnly || gResolvingLabels)
        return 0;
    RoomCheckGuard guard;
    int moved = 0;
    if (wouldOverflow(n + kLongJumpSize)) {
        OriginDirective* const following = followingOrigin(origin());
        if (following) {
            if (gSourceMode == 1 && addr24Equal(current_, gLastCodeAddress)) {
                const int32_t index = gOriginContainer.indexOf(following);
                // The jump must be emitted while the old origin is still selected, as it belongs
                // at the end of that code; the next test checks that it fitted there.
                jumpToFollowingOrigin();
                if (wouldOverflow(0))
                    reportNumbered(kOriginFullText);
                selectOrigin(index);
                moved = 1;
            }
            // An origin of size 0 has its far end one byte before its start and so always looks
            // full; it is exempt from the report.
            if (wouldOverflow(0) && origin().size != 0)
                reportNumbered(kOriginFullText);
        } else if (wouldOverflow(0)) {
            overflow();
        }
    }
    // Runs even when the region has ample room, because an xmem cache uses it to cross its 4 KB
    // window, a limit separate from the origin's end.
    if (afterCheck && afterRoomCheck())
        moved = 1;
    return moved;
}

// Does nothing here, so putByte drops the byte; the code, constant and variable caches override it
// with a fatal report.
void EmitCache::overflow()
{
}

int EmitCache::afterRoomCheck()
{
    return 0;
}

bool EmitCache::wouldOverflow(int n)
{
    // Reaching the last address exactly still counts as fitting; only going beyond it is an
    // overflow.
    const ADDR24 last = farEnd();
    if (direction_ > 0)
        return addr24Less(last, addr24Add(current_, n));
    return addr24Less(addr24Add(current_, -n), last);
}

void EmitCache::jumpToFollowingOrigin()
{
}

// Every flushed block and direct patch passes through here, so this one test keeps a measuring
// pass from writing to the image.
void EmitCache::writeBlock(ADDR24 address, uint16_t count, const uint8_t* bytes)
{
    if (!gMeasureOnly)
        writeTargetBytes(count, address, bytes);
}

bool EmitCache::readBack(ADDR24 address, uint16_t count, uint8_t* buffer)
{
    return readWrittenShadow(address, count, buffer);
}

// Root and xmem caches override this with a global flag that finish sets and clearFinished resets,
// shared by all instances of the class.
int EmitCache::isFinished()
{
    return 0;
}
