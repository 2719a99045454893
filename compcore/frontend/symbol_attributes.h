// The front end's names for the bits of a symbol's flag word: attribute byte
// one in the low byte, attribute byte two in the high byte.
#pragma once

#include <cstdint>

constexpr uint16_t kAttrDefinedHere = 0x0001;      // a file-level definition, not an extern
constexpr uint16_t kAttrReferenced = 0x0002;       // a function that has been called
constexpr uint16_t kAttrSharingMask = 0x000C;      // 0 none, 1 shared, 2 protected
constexpr int kAttrSharingShift = 2;
constexpr uint16_t kAttrTyped = 0x0010;
constexpr uint16_t kAttrFirstTime = 0x0020;
constexpr uint16_t kAttrSingleUser = 0x0040;       // scofunc
constexpr uint16_t kAttrInstanceMask = 0x1F80;     // cofunction instance count
constexpr int kAttrInstanceShift = 7;
constexpr uint16_t kAttrNoInitialiser = 0x2000;    // declared without an initial value
constexpr uint16_t kAttrDeclarationFlagA = 0x4000;
constexpr uint16_t kAttrDeclarationFlagB = 0x8000;

inline uint16_t sharingOf(uint16_t flags)
{
    return static_cast<uint16_t>((flags & kAttrSharingMask) >> kAttrSharingShift);
}
inline uint16_t withSharing(uint16_t flags, uint16_t sharing)
{
    return static_cast<uint16_t>((flags & ~kAttrSharingMask) |
                                 ((sharing << kAttrSharingShift) & kAttrSharingMask));
}
