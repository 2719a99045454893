// The prime bucket counts of the hash tables.
#include "compcore/base/ta_hash.h"

namespace {

// Ended by 0.
constexpr uint16_t kPrimeBucketCounts[] = {
    13, 31, 61, 127, 251, 503, 1019, 2039, 4093, 8191, 16381, 32719, 65521, 0,
};

} // namespace

uint16_t primeBucketCount(uint16_t request)
{
    for (const uint16_t* prime = kPrimeBucketCounts; *prime; ++prime) {
        if (*prime >= request)
            return *prime;
    }
    return request;
}
