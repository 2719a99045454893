// The system's version: 7.33P3.
#pragma once

#include <cstdint>

constexpr uint16_t kVersionMajor = 7;
constexpr uint16_t kVersionMinor = 3;
constexpr uint16_t kVersionRelease = 3;

// major << 8 | minor << 4 | release: the value of CC_VER.
constexpr uint16_t getVersionCode()
{
    return static_cast<uint16_t>(kVersionMajor << 8 | kVersionMinor << 4 | kVersionRelease);
}
constexpr uint16_t getVersionMajor() { return kVersionMajor; }
constexpr uint16_t getVersionMinor() { return kVersionMinor; }
constexpr uint16_t getVersionRelease() { return kVersionRelease; }
constexpr const char* getVersionSuffix() { return "P3"; }
// The year of this version, as the About box shows it.
constexpr const char* getVersionYear() { return "2026"; }

static_assert(getVersionCode() == 0x733, "the version code is 0x733");
