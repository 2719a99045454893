// Origin directives: the named memory regions that the emit caches fill,
// their container, the directive parser, binding a directive to its cache,
// following origins, the "interrupt_vector" statement and the overlap check.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <string>
#include <vector>

class EmitCache;

// Kinds of directive (and region kinds of the caches).
enum OriginKind : int32_t {
    kNoOrigin = 0,
    kRootCodeOrigin = 1,       // "#rcodorg"
    kXmemCodeOrigin = 2,       // "#xcodorg"
    kWatchCodeOrigin = 3,      // "#wcodorg"
    kRootVariablesOrigin = 4,  // "#rvarorg"
    kWatchVariablesOrigin = 6, // "#wvarorg"
    kRootConstantsOrigin = 7,  // "#rconorg"
};
constexpr int kOriginKindCount = 8;
// The kind names by number; 5 ("#xvarorg") is never a directive's kind.
extern const char* const originKindNames[kOriginKindCount];

// One region. The default is the null directive "$nullorg".
struct OriginDirective {
    std::string name = "$nullorg";
    int32_t kind = kNoOrigin;
    int32_t space = 0;             // 0 none, 1 "ispace", 2 "dspace"
    ADDR24 start = gNullAddress;   // a downward region's highest address
    ADDR24 current = gNullAddress; // where filling resumes
    EmitCache* cache;              // not owned
    int32_t size = 0;
    int32_t debugMode = 0;         // 0 "all", 1 "debug", 2 "nodebug"
    std::string following;         // the directive that continues this one
    uint8_t splitbin = 0;

    OriginDirective();
    // The lower and upper ends of the range (both inclusive).
    ADDR24 lowerEnd() const;
    ADDR24 upperEnd() const;
};

extern OriginDirective gNullOrigin;

// The directives of a compile, in definition order.
class OriginContainer {
public:
    // Index of the directive with exactly that name, or -1.
    int32_t find(const std::string& name) const;
    // gSplitbinCount = 0, every directive's cache unbound, the debug and
    // nodebug cache entries cleared (the caches stay alive), then empty.
    void clear();
    // The highest current address among the kind's used directives (null when
    // none); the lowest lower end among the kind's directives.
    ADDR24 highestAddress(int32_t kind);
    ADDR24 lowestAddress(int32_t kind);

    uint32_t size() const { return static_cast<uint32_t>(directives_.size()); }
    OriginDirective& operator[](uint32_t index) { return directives_[index]; }
    const OriginDirective& operator[](uint32_t index) const { return directives_[index]; }
    // Appends a default directive; returns its index.
    int32_t append();
    // Index of a directive of the container, or -1.
    int32_t indexOf(const OriginDirective* directive) const;
    const std::vector<OriginDirective>& directives() const { return directives_; }
    // Replaces the whole container (the BIOS compile cache's restore).
    void assign(const std::vector<OriginDirective>& directives) { directives_ = directives; }

private:
    // Refreshes the current address of every directive of the kind from its
    // cache when the cache is bound to that very directive.
    void refreshCurrent(int32_t kind);

    std::vector<OriginDirective> directives_;
};

extern OriginContainer gOriginContainer;
// The directive the line or clause being parsed refers to (-1 none).
extern int32_t gCurrentOriginIndex;
// "splitbin" clauses since the last clear.
extern int32_t gSplitbinCount;

// The highest of the used root code, xmem code and root constant regions, by
// physical address.
ADDR24 highestCodeAddress();

// The rest of an origin directive line at the cursor, for the directive kind
// and the cache that fills such regions.
void parseOriginDirective(int kind, EmitCache* cache);
// Two constants confined to the line: the segment (its low byte is the page)
// and the 16-bit offset.
ADDR24 parseOriginAddress();
// Binds directive n to its cache, saving the cache's position into the
// directive it leaves; message 2112 for an index outside the container.
void selectOrigin(int32_t n);
// The directive named in d's following field, or null.
OriginDirective* followingOrigin(const OriginDirective& d);
// The operands of "interrupt_vector": one "jp" to the routine at the start of
// the named origin; the code caches return to where they were.
bool compileInterruptVector();

// The overlap check's work record: its own copy of the directives, so that
// sorting leaves the container in definition order.
struct OriginCollision {
    uint32_t candidate = 0;
    uint32_t reference = 0;
    std::vector<OriginDirective> directives;

    explicit OriginCollision(const OriginContainer& container) : directives(container.directives()) {}
};
// Serious warning 2121 for each pair of ranges of one space class that share
// a byte, logically (root addresses) and physically.
void checkOriginOverlaps(OriginCollision& work);
