// The unique-label maker.
#include "compcore/tables/unique_label.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Builds a label by cutting the prefix rather than the suffix, so the counter that tells labels
// apart is kept whole.
uint32_t gUniqueLabelCounter = 0;

namespace {

constexpr size_t kLabelLimit = 32;
char gUniqueLabel[kLabelLimit + 1];

}  // namespace

const char* makeUniqueLabel(const char* prefix)
{
    char suffix[16];
    const int suffixLength = std::snprintf(suffix, sizeof suffix, "__Qn%08X",
                                           static_cast<unsigned>(gUniqueLabelCounter));
    // The suffix has 4 + 8 = 12 characters, which leaves 32 - 12 = 20 for the prefix.
    const size_t room = kLabelLimit - static_cast<size_t>(suffixLength);
    const size_t prefixLength = std::min(std::strlen(prefix), room);
    std::memcpy(gUniqueLabel, prefix, prefixLength);
    // The extra byte is the terminating zero.
    std::memcpy(gUniqueLabel + prefixLength, suffix, static_cast<size_t>(suffixLength) + 1);
    ++gUniqueLabelCounter;
    return gUniqueLabel;
}
