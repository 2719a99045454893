// The overlap check of the origin directives: a sweep over the ranges sorted
// by their lower ends, per space class, logically and then physically.
#include "compcore/codegen/origins.h"

#include "compcore/input/cursor_diagnostics.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr unsigned kOverlapText = 2121;
constexpr int kSpaceClasses = 3;

struct Pass {
    bool logical;
    const char* word;
};
constexpr Pass kPasses[] = {{true, "logical"}, {false, "physical"}};

// The 16-bit offset (logical) or page x 4096 + offset in 20 bits, the page
// taken as written even for root addresses (physical).
uint32_t keyOf(ADDR24 address, bool logical)
{
    if (logical)
        return address.offset;
    return (address.page * kXmemPageSize + address.offset) & kPhysicalMask;
}

// Class 0 holds the regions without a space; class 1 adds "ispace" and
// class 2 "dspace" regions.
bool inClass(const OriginDirective& directive, int spaceClass)
{
    return directive.space == 0 || directive.space == spaceClass;
}

void reportOverlap(const OriginDirective& reference, const OriginDirective& other, const char* word,
                   uint32_t lowerEnd)
{
    char message[kDiagnosticTextSize];
    formatNumberedText(message, sizeof message, kOverlapText, reference.name.c_str(), other.name.c_str(),
                       word, static_cast<unsigned long>(lowerEnd));
    reportSeriousWarning("%s", message);
}

// The pairs already reported: root regions meet again in the physical pass,
// and one overlap is one warning.
using ReportedPairs = std::set<std::pair<std::string, std::string>>;

void sweepClass(OriginCollision& work, const Pass& pass, int spaceClass, ReportedPairs& reported)
{
    std::vector<OriginDirective>& directives = work.directives;
    const uint32_t count = static_cast<uint32_t>(directives.size());
    uint32_t first = 0;
    while (first < count && !inClass(directives[first], spaceClass))
        ++first;
    if (first == count)
        return;
    work.reference = first;
    work.candidate = first;
    uint32_t limitA = keyOf(directives[first].upperEnd(), pass.logical);
    uint32_t limitB = limitA;
    for (uint32_t i = first + 1; i < count; ++i) {
        const OriginDirective& directive = directives[i];
        if (!inClass(directive, spaceClass))
            continue;
        // Xmem regions are only compared by their physical addresses.
        if (pass.logical && directive.start.offset >= gXmemWindowBase)
            break;
        const uint32_t upper = keyOf(directive.upperEnd(), pass.logical);
        if (upper > limitB) {
            work.candidate = i;
            limitB = upper;
        }
        // Upper ends are inclusive: a range that begins at the reference's
        // last byte shares that byte with it.
        const uint32_t lower = keyOf(directive.lowerEnd(), pass.logical);
        if (lower <= limitA) {
            const OriginDirective& reference = directives[work.reference];
            if (directive.space == spaceClass && reported.emplace(reference.name, directive.name).second)
                reportOverlap(reference, directive, pass.word, lower);
        } else {
            limitA = limitB;
            work.reference = work.candidate;
        }
    }
}

}  // namespace

void checkOriginOverlaps(OriginCollision& work)
{
    ReportedPairs reported;
    for (const Pass& pass : kPasses) {
        std::stable_sort(work.directives.begin(), work.directives.end(),
                         [&pass](const OriginDirective& a, const OriginDirective& b) {
                             return keyOf(a.lowerEnd(), pass.logical) < keyOf(b.lowerEnd(), pass.logical);
                         });
        if (work.directives.empty())
            return;
        for (int spaceClass = 0; spaceClass < kSpaceClasses; ++spaceClass)
            sweepClass(work, pass, spaceClass, reported);
    }
}
