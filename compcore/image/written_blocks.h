// What a compile has written to the target image: the bitmap of written
// 128-byte blocks that the download and the image files read, and a shadow
// of the written bytes by physical address that the compile reads back.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <functional>

// The block size of the download and of the bitmap.
constexpr uint32_t downloadBlockSize = 128;
// One bit per block of the 1 MB physical space, least significant bit first.
constexpr uint32_t kWrittenBlockCount = (kPhysicalMask + 1) / downloadBlockSize;
constexpr uint32_t kWrittenBlockBytes = kWrittenBlockCount / 8;
extern uint8_t gWrittenBlocks[kWrittenBlockBytes];

void clearWrittenBlocks();
// Marks every block from the one holding the physical address up to the last
// that begins below physical + count.
void markWrittenBlocks(uint32_t physical, uint32_t count);
// Whether the bit of physical / blockSize is set.
bool isBlockWritten(uint32_t physical, uint32_t blockSize);
uint32_t countWrittenBlocks();

// Forgets every byte of the shadow.
void clearWrittenShadow();
// Records count bytes from a physical address on (wrapping in 1 MB).
void recordWrittenShadow(uint32_t physical, uint32_t count, const uint8_t* bytes);
// Reads count bytes at a logical address (stepped with addr24Add); false when
// any of them was not written in this compile (its byte reads as 0).
bool readWrittenShadow(ADDR24 address, uint32_t count, uint8_t* buffer);
// Hands every run of consecutive written bytes of the shadow to the
// consumer, in ascending physical order (read only).
void forEachWrittenRange(const std::function<void(uint32_t physical, uint32_t count, const uint8_t* bytes)>& consumer);
