// The emit-cache classes: code caches (with the opcode capture) for root,
// xmem, watch and null output, and data caches for constants and variables.
#pragma once

#include "compcore/codegen/emit_cache.h"

// Code caches: the opcode capture sees every byte; overflow is fatal.
class EmitCacheForCode : public EmitCache {
public:
    using EmitCache::EmitCache;
    EmitCacheForCode& operator=(const EmitCacheForCode& other) = default;
    // Also rewinds the current address to the block start.
    void reset() override;
    ADDR24 putByte(uint8_t byte) override;
    ADDR24 putByteAt(ADDR24 address, uint8_t byte) override;
    void overflow() override;
};

// Xmem code: stays inside the 4 KB window, can jump to a following origin.
class XmemCache : public EmitCacheForCode {
public:
    XmemCache(int32_t direction, int16_t capacity, int32_t overflowMessage, int32_t regionKind)
        : EmitCacheForCode(direction, capacity, overflowMessage, regionKind) {}
    XmemCache& operator=(const XmemCache& other) = default;
    void finish() override;
    int crossWindow(int n, int jump) override;
    void clearFinished() override;
    void overflow() override;
    int afterRoomCheck() override;
    void jumpToFollowingOrigin() override;
    int isFinished() override;

private:
    int crossZ180Window(bool wantJump);
};

class RootCache : public EmitCacheForCode {
public:
    using EmitCacheForCode::EmitCacheForCode;
    RootCache& operator=(const RootCache& other) = default;
    void finish() override;
    void clearFinished() override;
    int isFinished() override;
};

// Watch code: nothing after a room check.
class WatchCache : public EmitCacheForCode {
public:
    using EmitCacheForCode::EmitCacheForCode;
    WatchCache& operator=(const WatchCache& other) = default;
};

// Swallows output; it serves the null origin.
class NullCache : public EmitCacheForCode {
public:
    using EmitCacheForCode::EmitCacheForCode;
    void writeBlock(ADDR24 address, uint16_t count, const uint8_t* bytes) override;
};

// Data caches: no opcode capture.
class EmitCacheForData : public EmitCache {
public:
    using EmitCache::EmitCache;
    EmitCacheForData& operator=(const EmitCacheForData& other) = default;
};

class ConstantCache : public EmitCacheForData {
public:
    using EmitCacheForData::EmitCacheForData;
    ConstantCache& operator=(const ConstantCache& other) = default;
    // The current offset's 4 KB page number plus 1.
    int pagesUsed() override;
    void overflow() override;
};

// Variables only receive addresses: they grow downward and write nothing.
class VariableCache : public EmitCacheForData {
public:
    using EmitCacheForData::EmitCacheForData;
    VariableCache& operator=(const VariableCache& other) = default;
    void overflow() override;
    void writeBlock(ADDR24 address, uint16_t count, const uint8_t* bytes) override;
};
