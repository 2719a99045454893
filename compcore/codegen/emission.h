// The emission interface: code bytes into the current code cache, patch
// writes at known addresses through the cache that owns them, static data
// space, and the binary image file of a compile to file.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Puts one code byte into gCurrentCodeCache, with a nop before it when the
// HL guard asks for one on a first-model CPU below revision 3.
void emitByte(uint8_t opcode);

void emitByteAt(ADDR24 address, uint8_t byte);
void emitWordAt(ADDR24 address, uint16_t value);
// The count low-order bytes of value, lowest first, at consecutive addresses
// (through the xmem window correctly).
void emitValueAt(ADDR24 address, uint32_t value, int count);

// Reserves count zero bytes of root (or battery-backed) data; answers the
// start of the block.
ADDR24 allocateStaticVariable(int count, bool batteryBacked);

// The block size of the download and of the written-block bitmap.
constexpr int kDownloadBlockSize = 128;

// The flash size in bytes from the macro FLASH_SIZE (followed through other
// macros); 0 when it is not defined.
uint32_t flashSizeFromMacro();

// The binary image of a compile to file, beside the source (the
// CompileOutput::Bin file); the HEX writer reopens it by the same name.
extern FILE* gBinFile;
// Closes a previous binary file, then creates the new one ("w+b") and, when
// the image includes the BIOS, writes the stored BIOS blocks into it; false
// after error 5023 at the source cursor.
bool openBinFile(const char* sourcePath);
// Writes `count` bytes at `fileOffset` of the binary file; false, with
// nothing written, when there is no file or the offset cannot be reached,
// and false when the write falls short.
bool writeBinAt(uint32_t count, uint32_t fileOffset, const uint8_t* bytes);
void closeBinFile();

// Set while a generated line is assembled.
extern uint8_t gInGeneratedLine;
// The board's CPU word: model in the high byte, revision in the low byte.
extern uint16_t gBoardCpuId;
// The setting "No Bouncers": calls into xmem are made long, not through root stubs.
extern uint8_t gNoBouncers;
// Whether the setting shapes the code being compiled: only the maker's CPU
// has the long call it relies on, so Z180 code keeps the root stubs (and
// their parameter layout) whatever the setting says.
bool noBouncersInEffect();
