// The map file's variables (see map_symbol_list.h).
#include "compcore/frontend/map_symbol_list.h"

#include "compcore/tables/cc_stab.h"

#include <cstring>
#include <deque>
#include <memory>

std::vector<symbol*> gMapSymbolList;

namespace {

// A copied entry: the symbol and its dimensions in one block, and its name.
struct MapCopy {
    std::unique_ptr<uint64_t[]> storage;
    std::string name;
};
// A deque keeps its elements in place as it grows at the end, so symbol and name pointers handed
// out earlier stay valid.
std::deque<MapCopy> gMapCopies;

}  // namespace

int dimensionRoom(const symbol* entry)
{
    const char* next = reinterpret_cast<const char*>(symbolEntryAt(static_cast<uint32_t>(entry->entryEnd)));
    const char* dims = reinterpret_cast<const char*>(entry->dimensions());
    // The room is the gap up to the next entry: 6 bytes give 3 dimensions, no gap gives 0.
    return next > dims ? static_cast<int>((next - dims) / static_cast<long>(sizeof(uint16_t))) : 0;
}

symbol* copySymbolForMap(const symbol& entry, const std::string& name)
{
    const int dims = dimensionRoom(&entry);
    const size_t bytes = sizeof(symbol) + static_cast<size_t>(dims) * sizeof(uint16_t);
    MapCopy copy;
    // Rounded up to whole 8-byte units, which also align the block: 42 bytes take 6 units.
    copy.storage.reset(new uint64_t[(bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t)]());
    copy.name = name;
    gMapCopies.push_back(std::move(copy));
    MapCopy& kept = gMapCopies.back();
    symbol* result = reinterpret_cast<symbol*>(kept.storage.get());
    std::memcpy(static_cast<void*>(result), &entry, sizeof(symbol));
    std::memcpy(result->dimensions(), entry.dimensions(), static_cast<size_t>(dims) * sizeof(uint16_t));
    // Set only after the move into the deque, since moving a short string can change its text's
    // address.
    result->name = &kept.name[0];
    return result;
}

void clearMapSymbolList()
{
    gMapSymbolList.clear();
    // Ends the life of every symbol copySymbolForMap returned.
    gMapCopies.clear();
}
