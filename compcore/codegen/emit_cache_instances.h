// The emit caches of the compiler: the static instances, the table of the
// working set and its snapshot copies, the selection of caches in use, and
// the xmem caches that the "debug" and "nodebug" origin clauses create.
#pragma once

#include "compcore/codegen/emit_cache_classes.h"

// The cache that swallows output; it serves the null origin.
extern NullCache gNullCache;

// The static caches: the working set and the snapshot set that the BIOS
// compile cache fills after the BIOS part of a compile.
struct EmitCacheInstances {
    RootCache rootCode;
    XmemCache xmemCode;
    WatchCache watchCode;
    ConstantCache constants;
    VariableCache rootVariables;
    VariableCache wvarVariables;
    VariableCache batteryBacked;
    RootCache snapshotRootCode;
    XmemCache snapshotXmemCode;
    WatchCache snapshotWatchCode;
    ConstantCache snapshotConstants;
    VariableCache snapshotRootVariables;
    VariableCache snapshotWvarVariables;
    VariableCache snapshotBatteryBacked;
};
extern EmitCacheInstances gEmitCaches;

// Entries of the cache table.
enum EmitCacheIndex : int {
    kRootCodeCache = 0,
    kXmemCodeCache = 1,
    kDebugXmemCache = 2,
    kNodebugXmemCache = 3,
    kWatchCodeCache = 4,
    kRootConstantsCache = 5,
    kRootVariablesCache = 6,
    kWvarVariablesCache = 7,
    kBatteryBackedCache = 8,
    kSnapshotRootCodeCache = 9,
    kSnapshotXmemCodeCache = 10,
    kSnapshotWatchCodeCache = 11,
    kSnapshotConstantsCache = 12,
    kSnapshotRootVariablesCache = 13,
    kSnapshotWvarVariablesCache = 14,
    kSnapshotBatteryBackedCache = 15,
    kEmitCacheTableSize = 16,
};
extern EmitCache* gEmitCacheTable[kEmitCacheTableSize];

// The debug and nodebug xmem caches (table entries 2 and 3, null until an
// origin clause creates one) and the battery-backed variables cache.
extern EmitCache*& debugXmemCache;
extern EmitCache*& nodebugXmemCache;
extern EmitCache* const batteryBackedCache;

// A new xmem code cache (upward, 4096 bytes, overflow 433, "#xcodorg"
// regions) that lives until the program ends; it becomes table entry 2
// (debug) or 3 (nodebug).
XmemCache* createDebugXmemCache(bool debug);

// The caches in use.
struct CacheSelection {
    EmitCache* rootCode;
    EmitCache* watchCode;
    EmitCache* xmemCode;
    EmitCache* constants;
    EmitCache* rootVariables;
    EmitCache* wvarVariables;
    EmitCache* rootConstants;
    EmitCache* currentCode;
    EmitCache* batteryBacked;
};
extern CacheSelection gCacheSelection;
// The current code cache: its current address is the compiler's code address.
extern EmitCache*& gCurrentCodeCache;

// Makes the cache the current code cache at the address again when it goes
// out of scope: code compiled in between only to be measured or dropped
// leaves the code address where it was (a null cache: only the selection).
// The bytes in between are discarded, never flushed: a flush could reach the
// image writer, which may end the compile by an exception, and none may
// leave a destructor.
class CodeAddressRewind {
public:
    CodeAddressRewind(EmitCache* cache, ADDR24 address) : cache_(cache), address_(address) {}
    ~CodeAddressRewind()
    {
        gCurrentCodeCache = cache_;
        if (cache_) {
            cache_->reset();
            cache_->rebase(address_);
        }
    }
    CodeAddressRewind(const CodeAddressRewind&) = delete;
    CodeAddressRewind& operator=(const CodeAddressRewind&) = delete;

private:
    EmitCache* cache_;
    ADDR24 address_;
};
