// The function address map and the exit routine's address.
#include "compcore/tables/function_map.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/compiler_alloc.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"
#include "platform/heap/mem_pool.h"

#include <windows.h>

#include <new>

// Records each compiled function in a linked list, in compile order, and answers questions about a
// name or a code address from it. Records come from a fixed-size pool made on first use, while
// their names are separate allocations, so clearing has to free both. Lookups walk from the oldest
// record and stop at the first match. The file also sets the memory map's code bounds and looks up
// the two exit routines in the global symbols, not in this list.
uint16_t gExitFunctionAddress = 0;
uint16_t gProgramEndAddress = 0;

namespace {

constexpr uint16_t kInitialRecords = 10;
constexpr uint32_t kExitMissingText = 3037;
constexpr const char* kExitFunctionName = "__xexit__";
constexpr const char* kProgramEndName = "__xexit";

// Outlives the records: clearFunctionRecords empties the list but keeps the pool for the next one.
MemPool gFunctionRecordPool = nullptr;
FunctionRecord* gFirstFunction = nullptr;
// Lets a record be appended without walking the list. It is null exactly when gFirstFunction is
// null.
FunctionRecord* gLastFunction = nullptr;

// Both ends belong to the function. With code from 0x2000 to 0x20FF, address 0x20FF matches and
// 0x2100 does not. Where ranges overlap, the older record wins.
const FunctionRecord* functionAt(ADDR24 address)
{
    for (const FunctionRecord* record = gFirstFunction; record; record = record->next)
        if (!addr24Less(address, record->start) && !addr24Less(record->end, address))
            return record;
    return nullptr;
}

} // namespace

int initFunctionRecords()
{
    // Tested on each call, so a pool that could not be made is tried again next time; the result
    // is 1 either way.
    if (!gFunctionRecordPool)
        gFunctionRecordPool = MemPoolInitFS(sizeof(FunctionRecord), kInitialRecords, 0);
    return 1;
}

void addFunctionRecord(uint16_t flags, uint8_t kind, const CompilePassValues& pass, ADDR24 start,
                       ADDR24 end, const char* name)
{
    initFunctionRecords();
    void* block = gFunctionRecordPool ? MemAllocFS(gFunctionRecordPool) : nullptr;
    // Without memory the function is left out of the map and the caller is not told; later lookups
    // act as if it had not been compiled.
    if (!block)
        return;
    // The block is raw pool memory, so the record is constructed in place, which also zeroes its
    // fields.
    FunctionRecord* record = new (block) FunctionRecord{};
    // The record owns its copy; a null name is stored as an empty one.
    record->name = compilerStrdup(name ? name : "");
    record->start = start;
    record->passFirst = pass.first;
    record->passThird = pass.third;
    record->passFourth = pass.fourth;
    record->passSecond = pass.second;
    record->end = end;
    record->flags = flags;
    record->kind = kind;
    record->storageClass = currentDefaultClass();
    record->next = nullptr;
    if (gLastFunction)
        gLastFunction->next = record;
    else
        gFirstFunction = record;
    gLastFunction = record;
}

const FunctionRecord* firstFunctionRecord()
{
    return gFirstFunction;
}

ADDR24 findFunctionAddress(const char* name)
{
    // Compares names with sameNameText and passes over records whose name copy is null.
    for (const FunctionRecord* record = gFirstFunction; record; record = record->next)
        if (record->name && sameNameText(record->name, name))
            return record->start;
    return gNullAddress;
}

void getFunctionFlagsAt(ADDR24 address, uint16_t* flags, uint8_t* kind)
{
    const FunctionRecord* record = functionAt(address);
    if (!record)
        return;
    *flags = record->flags;
    *kind = static_cast<uint8_t>(record->kind);
}

void getFunctionInfoAt(ADDR24 address, CompilePassValues* pass, ADDR24* start, uint8_t* storageClass)
{
    const FunctionRecord* record = functionAt(address);
    if (!record)
        return;
    *pass = {record->passFirst, record->passSecond, record->passThird, record->passFourth};
    *start = record->start;
    // Only this output may be null; the pass values and the start are written without a test.
    if (storageClass)
        *storageClass = record->storageClass;
}

void clearFunctionRecords()
{
    FunctionRecord* record = gFirstFunction;
    while (record) {
        // Read before the record goes back to the pool, since its memory may not be touched
        // afterwards.
        FunctionRecord* next = record->next;
        if (record->name)
            MemFreePtr(record->name);
        MemFreeFS(record);
        record = next;
    }
    gFirstFunction = nullptr;
    gLastFunction = nullptr;
}

void setCodeBounds(uint16_t first, uint16_t last)
{
    // A watch compile leaves the bounds of the program in place.
    if (gWatchCompileMode)
        return;
    // The bounds lie just outside the code: 0x2000 and 0x2FFF give 0x1FFF and 0x3000.
    gMemoryMap.codeBoundLow = static_cast<uint16_t>(first - 1);
    gMemoryMap.codeBoundHigh = static_cast<uint16_t>(last + 1);
}

int locateExitFunction()
{
    initFunctionRecords();
    const symbol* end = lookupSymbol(kProgramEndName, 0, gGlobalSymbols);
    // Set before the search for the other routine, so it is current even when the warning follows.
    gProgramEndAddress = end ? addr24InCodeOrigin(end->address.offset).offset : 0;
    if (const symbol* entry = lookupSymbol(kExitFunctionName, 0, gGlobalSymbols)) {
        gExitFunctionAddress = addr24InCodeOrigin(entry->address.offset).offset;
        return 0;
    }
    // The format text is copied: the warning loads texts of its own.
    char format[1024];
    loadResourceStringInto(kExitMissingText, format, sizeof format);
    reportSeriousWarning(format, kExitFunctionName);
    return 0;
}
