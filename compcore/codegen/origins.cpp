// Origin directives: the container, the directive parser, binding, following
// origins and the "interrupt_vector" statement.
#include "compcore/codegen/origins.h"

#include "compcore/asm/generated_lines.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emit_cache_instances.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/directives.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

const char* const originKindNames[kOriginKindCount] = {
    "unknown", "#rcodorg", "#xcodorg", "#wcodorg", "#rvarorg", "#xvarorg", "#wvarorg", "#rconorg",
};

// A default directive points at gNullCache, not at a null pointer, so the null tests on cache in
// this file let it through like one with a real cache.
OriginDirective::OriginDirective() : cache(&gNullCache) {}

ADDR24 OriginDirective::lowerEnd() const
{
    // Caches that fill downward take start as the highest address. With size 0x100 and start
    // offset 0xDFFF, the lower end is start + 1 - 0x100, offset 0xDF00. A missing cache counts as
    // upward.
    const bool upward = cache == nullptr || cache->direction() > 0;
    return upward ? start : addr24Add(start, 1 - size);
}

ADDR24 OriginDirective::upperEnd() const
{
    // The end is inclusive, hence size - 1: start offset 0x2000 and size 0x1000 give 0x2FFF. Size
    // 0 gives an upper end one below start, an empty range.
    const bool upward = cache == nullptr || cache->direction() > 0;
    return upward ? addr24Add(start, size - 1) : start;
}

OriginDirective gNullOrigin;
OriginContainer gOriginContainer;
int32_t gCurrentOriginIndex = -1;
int32_t gSplitbinCount = 0;

namespace {

constexpr unsigned kDebugClauseKindText = 2111;
constexpr unsigned kUnknownOriginText = 2112;
constexpr unsigned kFollowsNameText = 2113;
constexpr unsigned kHugeSizeText = 2114;
constexpr unsigned kTextLeftText = 2115;
constexpr unsigned kResumeApplyText = 2116;
constexpr unsigned kRepeatedNameText = 2117;
constexpr unsigned kNameMissingText = 2119;
constexpr unsigned kZeroSizeText = 2126;
constexpr unsigned kAlreadyFollowedText = 2127;
constexpr unsigned kBatteryBackedKindText = 2142;
constexpr uint32_t kHugeSize = 0xFFFFF;

// Page x 4096 + offset in 20 bits: the order of the container's queries.
uint32_t linear(ADDR24 address)
{
    // Page 2 and offset 0x0100 give 0x2100. The mask wraps sums beyond 20 bits, so a very high
    // page with a high offset orders low.
    return (address.page * kXmemPageSize + address.offset) & kPhysicalMask;
}

void reportError(unsigned number)
{
    reportErrorAtCursor("%s", loadResourceString(number));
}

void reportErrorWith(unsigned number, const char* argument)
{
    char message[kDiagnosticTextSize];
    formatNumberedText(message, sizeof message, number, argument);
    reportErrorAtCursor("%s", message);
}

bool matchWord(const char* word)
{
    // The cursor stays past the spaces even when the word does not match. parseOriginBody takes
    // its progress mark after the same skip, so these spaces never count as a clause read.
    skipSpacesInLine();
    return matchWordAtCursor(word) != 0;
}

// "resume" continues at the directive's saved position, "apply" at its start.
bool parseResumeApply(int32_t index)
{
    if (matchWord("resume")) {
        selectOrigin(index);
        return true;
    }
    if (matchWord("apply")) {
        // Resetting current comes before selectOrigin, because that call rebases the cache on the
        // directive it binds.
        gOriginContainer[static_cast<uint32_t>(index)].current = gOriginContainer[static_cast<uint32_t>(index)].start;
        selectOrigin(index);
        return true;
    }
    // Neither word was there. parseOriginBody ignores this, since both clauses are optional on a
    // new directive; parseOriginDirective reports it for an existing one.
    return false;
}

// "follows" other ["splitbin"]: this directive continues the other one.
bool parseFollowsClause(int32_t index)
{
    skipSpacesInLine();
    char other[kIdentifierBufferSize];
    if (!readIdentifier(other, 0)) {
        reportError(kFollowsNameText);
        return false;
    }
    // Only directives already in the container can be followed, so a forward reference is an error
    // that abandons the line.
    const int32_t found = gOriginContainer.find(other);
    if (found < 0) {
        reportErrorWith(kUnknownOriginText, other);
        return false;
    }
    OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
    if (matchWord("splitbin")) {
        directive.splitbin = 1;
        ++gSplitbinCount;
    }
    // Two references into the container are held at once here; that works because nothing in this
    // function appends a directive.
    OriginDirective& followed = gOriginContainer[static_cast<uint32_t>(found)];
    if (!followed.following.empty())
        reportErrorWith(kAlreadyFollowedText, other);
    // The link is kept in the earlier directive and by name, to be resolved by followingOrigin.
    // After the error for a second follower the newer name still replaces the older one.
    followed.following = directive.name;
    return true;
}

void applyBatteryBacked(int32_t index)
{
    OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
    if (directive.kind != kRootVariablesOrigin)
        reportError(kBatteryBackedKindText);
    EmitCache* const cache = batteryBackedCache;
    gCacheSelection.batteryBacked = cache;
    directive.cache = cache;
    // The cache is bound and placed at the start right away, so filling the region does not wait
    // for a "resume" or "apply" clause.
    cache->setBinding(static_cast<uint32_t>(index));
    cache->setAddress(directive.start);
}

bool parseDebugClause(int32_t index)
{
    OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
    if (matchWord("debug")) {
        directive.debugMode = 1;
        // The directive's cache changes here, so a "resume" or "apply" read later on the line
        // selects this cache instead of the one passed to parseOriginDirective.
        directive.cache = createDebugXmemCache(true);
    } else if (matchWord("nodebug")) {
        directive.debugMode = 2;
        directive.cache = createDebugXmemCache(false);
    } else if (matchWord("all")) {
        directive.debugMode = 0;
    } else {
        return false;
    }
    // The kind is tested after the clause has been consumed: a wrong kind is reported, but the
    // mode stays set and parsing goes on behind the word. "all" is tested as well.
    if (directive.kind != kRootCodeOrigin && directive.kind != kXmemCodeOrigin)
        reportError(kDebugClauseKindText);
    return true;
}

// Address, size and clauses of a new directive; false when the line was
// abandoned after an error.
bool parseOriginBody(int32_t index)
{
    {
        OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(index)];
        directive.start = parseOriginAddress();
        directive.current = directive.start;
        directive.size = parseConstantArgument(1);
        // The unsigned cast puts negative sizes in the huge range too: -1 becomes 0xFFFFFFFF. Both
        // messages are warnings, and the size is kept as read.
        if (static_cast<uint32_t>(directive.size) >= kHugeSize)
            reportSeriousWarning("%s", loadResourceString(kHugeSizeText));
        else if (directive.size == 0)
            reportTrivialWarning("%s", loadResourceString(kZeroSizeText));
    }
    // One pass tries the clauses in a fixed order, and the loop repeats so that they may be
    // written in any order: "apply ispace" takes two passes, the first matching "apply" and the
    // second "ispace".
    while (skipSpacesInLine()) {
        const char* const before = gSourceCursor;
        if (matchWord("follows") && !parseFollowsClause(index))
            return false;
        if (matchWord("ispace"))
            gOriginContainer[static_cast<uint32_t>(index)].space = 1;
        else if (matchWord("dspace"))
            gOriginContainer[static_cast<uint32_t>(index)].space = 2;
        if (matchWord("batterybacked"))
            applyBatteryBacked(index);
        parseResumeApply(index);
        parseDebugClause(index);
        // A pass that read nothing has met an unknown word. Without this exit the loop would never
        // end; the caller then reports the text left on the line.
        if (gSourceCursor == before)
            break;
    }
    return true;
}

}  // namespace

// --- The container -------------------------------------------------------------

int32_t OriginContainer::find(const std::string& name) const
{
    // The position found doubles as the number a cache is bound to, so the order of directives_
    // must not change while caches are bound. The comparison is case-sensitive.
    for (size_t i = 0; i < directives_.size(); ++i)
        if (directives_[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

void OriginContainer::clear()
{
    gSplitbinCount = 0;
    // Bindings are indices into directives_, so the caches are unbound while the directives can
    // still be walked; afterwards the indices would refer to entries that are gone.
    for (OriginDirective& directive : directives_)
        if (directive.cache)
            directive.cache->unbind();
    debugXmemCache = nullptr;
    nodebugXmemCache = nullptr;
    directives_.clear();
}

int32_t OriginContainer::append()
{
    // Growing the vector may move its elements. References and pointers to directives do not
    // survive an append, which is why the parser passes indices around and fetches the directive
    // again in each function.
    directives_.emplace_back();
    return static_cast<int32_t>(directives_.size() - 1);
}

int32_t OriginContainer::indexOf(const OriginDirective* directive) const
{
    // The test for an empty container comes first because front() and back() need an element. A
    // copy of a directive, or gNullOrigin, lies outside the vector's storage and gives -1.
    if (directives_.empty() || directive < &directives_.front() || directive > &directives_.back())
        return -1;
    return static_cast<int32_t>(directive - &directives_.front());
}

void OriginContainer::refreshCurrent(int32_t kind)
{
    for (size_t i = 0; i < directives_.size(); ++i) {
        OriginDirective& directive = directives_[i];
        // Several directives can share one cache, but only the bound one has its live position
        // there. The others keep what selectOrigin saved when the cache left them, and must not be
        // overwritten.
        if (directive.kind == kind && directive.cache && directive.cache->binding() == i)
            directive.current = directive.cache->current();
    }
}

ADDR24 OriginContainer::highestAddress(int32_t kind)
{
    refreshCurrent(kind);
    ADDR24 highest = gNullAddress;
    bool found = false;
    for (const OriginDirective& directive : directives_) {
        // A directive whose current address still equals its start has received nothing and does
        // not count as used.
        if (directive.kind != kind || addr24Equal(directive.current, directive.start))
            continue;
        // The first used directive is taken without a comparison, so the null address that highest
        // starts with never competes with a real one.
        if (!found || linear(directive.current) > linear(highest))
            highest = directive.current;
        found = true;
    }
    return highest;
}

ADDR24 OriginContainer::lowestAddress(int32_t kind)
{
    refreshCurrent(kind);
    // Page 0xF0 and offset 0xFFFF give 0xF0000 + 0xFFFF = 0xFFFFF, the top of the 20-bit order, so
    // any lower region replaces it. It is also the result when the kind has no directive. Unused
    // directives count here, unlike in highestAddress.
    ADDR24 lowest = makeAddr24(0xF0, 0xFFFF);
    for (const OriginDirective& directive : directives_) {
        if (directive.kind == kind && linear(directive.lowerEnd()) < linear(lowest))
            lowest = directive.lowerEnd();
    }
    return lowest;
}

ADDR24 highestCodeAddress()
{
    ADDR24 highest = gOriginContainer.highestAddress(kRootCodeOrigin);
    for (int32_t kind : {kXmemCodeOrigin, kRootConstantsOrigin}) {
        const ADDR24 candidate = gOriginContainer.highestAddress(kind);
        // Across kinds the comparison uses addr24Physical, not the linear order used within one
        // kind. On a tie the earlier kind stays: root code, then xmem code, then constants.
        if (addr24Physical(candidate) > addr24Physical(highest))
            highest = candidate;
    }
    return highest;
}

// --- Parsing and binding -----------------------------------------------------

ADDR24 parseOriginAddress()
{
    // Two separate statements fix the reading order, which C++ would leave open between the
    // arguments of one call. The casts keep the low bits: segment 0x1F2 becomes page 0xF2, offset
    // 0x12000 becomes 0x2000.
    const int32_t segment = parseConstantArgument(1);
    const int32_t offset = parseConstantArgument(1);
    return makeAddr24(static_cast<uint8_t>(segment), static_cast<uint16_t>(offset));
}

void parseOriginDirective(int kind, EmitCache* cache)
{
    expandMacros(gLineBuffer);
    skipSpacesInLine();
    char name[kIdentifierBufferSize];
    if (!readIdentifier(name, 0)) {
        reportError(kNameMissingText);
        return;
    }
    skipSpacesInLine();
    gCurrentOriginIndex = gOriginContainer.find(name);
    // What follows the name decides the form of the line. A number, as in "name 0 0x2000 0x1000",
    // defines a new directive; a word, as in "name resume", refers to an existing one, whose
    // stored kind and cache then apply instead of the arguments.
    if (!isIdentifierStart(*gSourceCursor)) {
        if (gCurrentOriginIndex >= 0) {
            reportErrorWith(kRepeatedNameText, name);
            return;
        }
        // The directive joins the container before its body is read, because the clauses reach it
        // by index. It stays there, with its address and size, even if a bad "follows" clause
        // abandons the line.
        gCurrentOriginIndex = gOriginContainer.append();
        OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(gCurrentOriginIndex)];
        directive.name = name;
        directive.kind = kind;
        directive.cache = cache;
        if (!parseOriginBody(gCurrentOriginIndex))
            return;
    } else if (gCurrentOriginIndex < 0) {
        reportErrorWith(kUnknownOriginText, name);
        return;
    } else if (!parseResumeApply(gCurrentOriginIndex)) {
        reportError(kResumeApplyText);
        return;
    }
    if (skipSpacesInLine())
        reportError(kTextLeftText);
}

void selectOrigin(int32_t n)
{
    // The negative test must precede the cast, so that the unsigned comparison only sees real
    // indices.
    if (n < 0 || static_cast<uint32_t>(n) >= gOriginContainer.size()) {
        reportErrorWith(kUnknownOriginText, std::to_string(n).c_str());
        return;
    }
    OriginDirective& directive = gOriginContainer[static_cast<uint32_t>(n)];
    EmitCache* const cache = directive.cache;
    if (!cache)
        return;
    OriginDirective& left = cache->origin();
    // The cache already serves this directive, so it goes on from its live position without a
    // flush or rebase.
    if (left.name == directive.name)
        return;
    // The position is saved before the binding changes. If the cache stands at offset 0x2040 in
    // region A when B is selected, A.current becomes 0x2040, and a later "resume" of A continues
    // there.
    if (cache->isBound())
        left.current = cache->current();
    // The flush runs while the cache is still bound to the region it leaves, and the rebase comes
    // last, once the new binding is in place.
    cache->flush();
    cache->setBinding(static_cast<uint32_t>(n));
    cache->rebaseAtOrigin();
}

OriginDirective* followingOrigin(const OriginDirective& d)
{
    if (d.following.empty())
        return nullptr;
    const int32_t found = gOriginContainer.find(d.following);
    // The pointer leads into the container's vector and is good only until the next append, clear
    // or assign. A name that is not defined gives null, just like an empty one.
    return found < 0 ? nullptr : &gOriginContainer[static_cast<uint32_t>(found)];
}

bool compileInterruptVector()
{
    // The operands are read after macro expansion; a line the preprocessor
    // has expanded already (the statement compiler's) is not expanded again,
    // which would start over at the line's beginning.
    const bool rawLine = gLineBuffer && gSourceCursor >= gLineBuffer->data &&
                         gSourceCursor <= gLineBuffer->data + gLineBuffer->end;
    if (rawLine)
        expandMacros(gLineBuffer);
    skipSpacesInLine();
    char originName[kIdentifierBufferSize];
    if (!readIdentifier(originName, 0)) {
        reportError(kNameMissingText);
        return false;
    }
    skipSpacesInLine();
    char routine[kIdentifierBufferSize];
    if (!readIdentifier(routine, 0)) {
        reportErrorAtCursor("%s", "Need an interrupt service routine name");
        return false;
    }
    skipSpacesInLine();
    const int32_t vector = gOriginContainer.find(originName);
    if (vector < 0) {
        reportErrorAtCursor("Vector %s undefined", originName);
        return false;
    }

    EmitCache* const rootCode = gCacheSelection.rootCode;
    if (!rootCode)
        return false;
    // The state is recorded before anything moves. When the cache is unbound, remembered is no
    // usable index, only the raw value to put back later.
    const uint32_t remembered = rootCode->binding();
    const bool rootWasBound = rootCode->isBound();
    const ADDR24 rootPosition = rootCode->current();
    const bool xmemWasCurrent = gCurrentCodeCache == gCacheSelection.xmemCode;
    // The jump belongs in root code, so emission moves to the root code cache's position first if
    // xmem code was current.
    if (xmemWasCurrent)
        setEmitAddress(rootCode->current());

    OriginDirective& vectorOrigin = gOriginContainer[static_cast<uint32_t>(vector)];
    // The jump goes to the region's start, not to where earlier filling stopped.
    vectorOrigin.current = vectorOrigin.start;
    selectOrigin(vector);
    emitAsmLine("jp %s", routine);
    rootCode->flush();

    if (rootWasBound) {
        // This saves the position behind the jump in the vector's directive and returns to the
        // earlier region, whose position the first selectOrigin saved.
        selectOrigin(static_cast<int32_t>(remembered));
    } else if (rootCode->binding() == static_cast<uint32_t>(vector)) {
        // The root code cache had no origin: it leaves the vector's and
        // stands where it stood, still without one.
        gOriginContainer[static_cast<uint32_t>(vector)].current = rootCode->current();
        rootCode->setBinding(remembered);
        rootCode->rebase(rootPosition);
    }
    if (xmemWasCurrent)
        setEmitAddress(gCacheSelection.xmemCode->current());
    skipSpacesInLine();
    return true;
}
