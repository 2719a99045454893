// STAND-INS of the code generator (see codegen_standins.h).
#include "compcore/codegen/codegen_standins.h"

#include "compcore/codegen/emit_cache.h"

namespace {

// The working caches and their snapshot copies, with the direction and
// capacity of each (the classes come with the emit-cache issue).
EmitCache rootCode(+1, 4096);
EmitCache xmemCode(+1, 8192);
EmitCache watchCode(+1, 256);
EmitCache rootConstants(+1, 1024);
EmitCache rootVariables(-1, 256);
EmitCache wvarVariables(-1, 256);
EmitCache batteryBacked(-1, 256);
EmitCache snapshotRootCode(+1, 4096);
EmitCache snapshotXmemCode(+1, 8192);
EmitCache snapshotWatchCode(+1, 256);
EmitCache snapshotRootConstants(+1, 1024);
EmitCache snapshotRootVariables(-1, 256);
EmitCache snapshotWvarVariables(-1, 256);
EmitCache snapshotBatteryBacked(-1, 256);

}  // namespace

EmitCache* gEmitCacheTable[kEmitCacheTableSize] = {
    &rootCode, &xmemCode, nullptr, nullptr, &watchCode, &rootConstants, &rootVariables,
    &wvarVariables, &batteryBacked, &snapshotRootCode, &snapshotXmemCode, &snapshotWatchCode,
    &snapshotRootConstants, &snapshotRootVariables, &snapshotWvarVariables,
    &snapshotBatteryBacked,
};

int32_t buildStartupCode(int, int, uint16_t* secondSize)
{
    if (secondSize)
        *secondSize = 0;
    return 0;
}
