// The BIOS compile cache: the compiler state right after the last BIOS
// compile, put back before every program-only compile.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/codegen/origins.h"
#include "compcore/input/macro_table.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

#include <cstdint>
#include <vector>

class EmitCache;

class BIOSCompileInfoCache {
public:
    // Empty copies; the macro copy has the compiler's bucket count.
    BIOSCompileInfoCache();
    ~BIOSCompileInfoCache();
    BIOSCompileInfoCache(const BIOSCompileInfoCache&) = delete;
    BIOSCompileInfoCache& operator=(const BIOSCompileInfoCache&) = delete;

    // Sizes the symbol and prototype copies by the compiler's tables.
    void allocTables();
    // Takes the snapshot (after a compile with the BIOS, failed or not).
    void save();
    // Puts it back (before every program-only compile); before any save it
    // puts back the empty state of a fresh compiler.
    void restore();

    bool saved() const { return saved_; }

private:
    TagTableSnapshot tags_;
    GlobalSymbolSnapshot symbols_;
    std::vector<uint8_t> prototypes_;
    uint16_t prototypeLimit_ = 0;
    uint16_t prototypeEnd_ = 0;
    std::vector<OriginDirective> origins_;
    MacroTable macros_;
    uint32_t biosEnd_ = 0;
    uint16_t rootCodeStart_ = 0;
    uint16_t dataEnd_ = 0;
    EmitCache* rootConstants_ = nullptr;
    bool saved_ = false;
};

extern BIOSCompileInfoCache gBiosCompileCache;

// Sizes gBiosCompileCache's copies (the first compiler-table set-up).
void allocBiosCacheTables();
