// The emit-cache base: a byte buffer that collects the bytes of one memory
// region, knows the 24-bit address of its next byte, stays inside the origin
// directive it is bound to and hands finished blocks to the image writer.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <memory>

struct OriginDirective;

// The byte array of a cache, filled upward (store, then advance) or downward
// (retreat, then store).
class CacheBuffer {
public:
    // direction: +1 upward, -1 downward.
    CacheBuffer(int32_t direction, int16_t capacity);
    virtual ~CacheBuffer();
    CacheBuffer(const CacheBuffer&) = delete;
    CacheBuffer& operator=(const CacheBuffer&) = delete;

    // Count 0; index 0 upward, the capacity downward.
    virtual void reset();
    // A bare buffer only resets; answers 1.
    virtual int flush();
    // Stores one byte; a full buffer is flushed first.
    void put(uint8_t byte);
    // Copies the fields and the bytes into a new array of the same capacity.
    void copyFrom(const CacheBuffer& other);

    int32_t direction() const { return direction_; }
    int16_t count() const { return count_; }
    uint16_t index() const { return index_; }
    int16_t capacity() const { return capacity_; }
    // The held bytes in address order (upward) or array order (downward).
    const uint8_t* heldBytes() const;

protected:
    int32_t direction_;
    int16_t count_ = 0;
    uint16_t index_ = 0;
    int16_t capacity_;
    std::unique_ptr<uint8_t[]> bytes_;
};

// All ones: the cache is bound to no directive.
constexpr uint32_t kUnbound = 0xFFFFFFFFu;

class EmitCache : public CacheBuffer {
public:
    EmitCache(int32_t direction, int16_t capacity, int32_t overflowMessage = 2070,
              int32_t regionKind = 0);
    ~EmitCache() override;
    // Copies the other cache's buffer (new array) and every field but the class.
    EmitCache& operator=(const EmitCache& other);

    // --- The virtual operations, in slot order after the destructor.
    void reset() override;
    // Writes the held bytes as one block and moves the block on; 0 when
    // nothing was held.
    int flush() override;
    // Puts one byte at the current address; returns the new current address.
    // A byte that would land past the end of the bound region (with no origin
    // following it) or past the end of the 64 KB logical space is refused
    // through overflow(), so the bytes before it stay as they are.
    virtual ADDR24 putByte(uint8_t byte);
    // Overwrites a held byte, or writes a byte outside the block directly.
    virtual ADDR24 putByteAt(ADDR24 address, uint8_t byte);
    virtual void putBytes(const uint8_t* bytes, int n);
    virtual void putRepeated(uint8_t byte, int n);
    virtual void unbind();
    virtual void finish();
    virtual int32_t bytesLeft();
    virtual void reserveRoom();
    // 1 when the cache moved on to the next xmem page.
    virtual int crossWindow(int n, int jump);
    virtual int pagesUsed();
    virtual void clearFinished();
    virtual bool hasRoom();
    // Makes room for n more bytes (plus a 4-byte long jump); 1 when the cache
    // moved to another origin or page.
    virtual int ensureRoom(int n, int afterCheck);
    virtual void overflow();
    virtual int afterRoomCheck();
    virtual bool wouldOverflow(int n);
    virtual void jumpToFollowingOrigin();
    virtual void writeBlock(ADDR24 address, uint16_t count, const uint8_t* bytes);
    // Reads bytes written earlier in this compile; false when one was not.
    virtual bool readBack(ADDR24 address, uint16_t count, uint8_t* buffer);
    virtual int isFinished();

    // --- Positioning and binding.
    // The bound directive, or the null directive while unbound.
    OriginDirective& origin() const;
    // Flushes an initialised cache, then rebases it at the address.
    ADDR24 setAddress(ADDR24 address);
    // Block start, current address and end become the address (the end of an
    // upward cache lies the capacity further on); the cache is initialised.
    void rebase(ADDR24 address);
    // rebase at the bound directive's current address.
    void rebaseAtOrigin();
    // -3 uninitialised, -2 below the block start, -1 at or past the current
    // address, else the index of the held byte.
    int16_t locate(ADDR24 address) const;
    // A held byte, a byte written earlier (read back), else 0 after a report.
    uint8_t readByteAt(ADDR24 address);
    // Message 2120 with the region's kind name, once until unbound again.
    void reportMissingOrigin();

    ADDR24 current() const { return current_; }
    ADDR24 blockStart() const { return blockStart_; }
    ADDR24 end() const { return end_; }
    int32_t overflowMessage() const { return overflowMessage_; }
    int32_t regionKind() const { return regionKind_; }
    uint8_t reportMissing() const { return reportMissing_; }
    uint32_t binding() const { return binding_; }
    void setBinding(uint32_t index) { binding_ = index; }
    // True while the binding names a directive of the origin container.
    bool isBound() const;
    int16_t initialised() const { return initialised_; }
    // 1 from construction: the cache may be made the current code cache.
    int16_t selectable() const { return selectable_; }

protected:
    // The far end of the bound origin's range (the last address it may fill).
    ADDR24 farEnd() const;
    // Reports a numbered text that carries its own words ("%s").
    static void reportCarrier(const char* text);
    // False when the next byte would lie outside the bound region or beyond
    // the end of the logical space.
    bool roomForNextByte() const;

    ADDR24 blockStart_ = gNullAddress;
    ADDR24 current_ = gNullAddress;
    ADDR24 end_ = gNullAddress;
    int32_t overflowMessage_;
    int32_t regionKind_;
    uint8_t reportMissing_ = 1;
    uint32_t binding_ = kUnbound;
    int16_t initialised_ = 0;
    int16_t selectable_ = 1;
    // Where the cache was last positioned: a cache placed beyond its region's
    // end on purpose is held only by the end of the logical space.
    ADDR24 positioned_ = gNullAddress;
    // The 16-bit offset ran past 0xFFFF (or below 0 downward); cleared when
    // the cache is positioned again.
    bool pastLogicalEnd_ = false;
};
