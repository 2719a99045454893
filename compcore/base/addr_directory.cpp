// The two stub directories and their lookups.
#include "compcore/base/addr_directory.h"

#include "compcore/base/target_cpu.h"

// Translates between root stubs and xmem entries, with one directory for each direction. Each
// lookup first passes back addresses on the wrong side of the window base, and a miss also returns
// the argument unchanged.
CCAddrDirectory<ADDR24> gRootStubDirectory;
CCAddrDirectory<ADDR24> gXmemStubDirectory;

ADDR24 resolveRootStub(ADDR24 address)
{
    if (gTargetCpuFlag == 0 || addr24InXmemWindow(address))
        return address;
    const ADDR24* entry = gRootStubDirectory.find(address);
    return entry ? *entry : address;
}

ADDR24 findRootStub(ADDR24 address)
{
    if (gTargetCpuFlag == 0 || !addr24InXmemWindow(address))
        return address;
    const ADDR24* stub = gXmemStubDirectory.find(address);
    return stub ? *stub : address;
}
