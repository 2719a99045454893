// The image files made from the image log after a compile: the binary
// download image, its Intel HEX copy, the BIOS blocks a later program image
// includes, the image CRC, and the split of a ".bin" at "splitbin" origins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Bytes in one record of the log, and so in one image block.
constexpr uint16_t kImageBlockBytes = 512;

// One record of the log, kept in memory.
struct ImageBlock {
    uint16_t bank = 0;      // the page
    uint16_t offset = 0;    // the 16-bit logical offset
    uint16_t count = 0;     // at most kImageBlockBytes
    uint8_t data[kImageBlockBytes] = {};
    uint16_t sum = 0;       // sum of the data bytes
};

// The log records of the last BIOS compile; a program image with the BIOS
// includes them.
extern std::vector<ImageBlock> gBiosBlocks;

struct ImageInfo {
    uint16_t endBlock = 0;          // highest 1 KB block used, plus 4
    uint32_t lowest = 0xFFFFF;      // lowest physical address of a record
};
extern ImageInfo gImageInfo;
// Set by a bad log record, an image over 1024 KB, and write errors.
extern uint8_t gImageError;

// Steps of buildImageFiles that can fail (its result).
enum ImageBuildResult : int {
    kImageBuilt = 0,
    kImageFilesNotOpened = 1,
    kImageLogScanFailed = 2,
    kImageBiosFillFailed = 3,
    kImageCopyFailed = 4,
    kImageCrcFailed = 5,
    kImageHexFailed = 6,
};

// Turns the log beside the source (logExtension) into the binary image
// (imageExtension) and its Intel HEX copy (hexExtension). The two limits
// and the segment list are not used. The image's first block in KB goes to
// firstBlockKb. Every file is closed on return.
int buildImageFiles(const char* sourcePath, int limitHex, int limitSvrm, const char* logExtension,
                    const char* hexExtension, const char* imageExtension, const void* segmentList,
                    uint32_t* firstBlockKb);

// readLogRecord results.
constexpr int kLogRecordRead = 0;
constexpr int kLogEnded = -1;
constexpr int kLogRecordBad = -2;
// Reads the next data record of the log; "*" lines are skipped. A record of
// more than 512 bytes, a malformed header or fewer bytes than its count are
// bad records.
int readLogRecord(FILE* log, ImageBlock& block);

// Scans the log for the image's extent into gImageInfo and firstBlock (KB):
// 0, or 2 after gImageError.
int scanImageLog(FILE* log, uint32_t& firstBlock);

// Writes 1024-byte blocks of 0xFF for [startBlock, endBlock) at the file's
// position, then, unless the compile builds the BIOS, the BIOS blocks at
// their physical address less startBlock KB (parts below it cut off). 0, or
// 1 after a write error.
int fillBinImage(FILE* image, uint32_t endBlock, uint32_t startBlock);

// Copies every log record into the image at its physical address less the
// first block; a BIOS compile keeps the records as gBiosBlocks. 0, or 4.
int copyLogToImage(FILE* log, FILE* image, uint32_t firstBlock);

// Stores the image's CRC-16 in the start-up data block's CRC slot, low byte
// first (0xFF 0xFF without a time stamp); the slot and the time stamp count
// as zeros. 0, or 5 when the slot lies outside the image.
int stampImageCrc(FILE* image, uint32_t firstBlock);

// Writes the whole binary file as Intel HEX: a segment record before every
// 32 KB, data records of 32 bytes, the end record. 0, or 6 on a read or write
// error.
int writeIntelHex(FILE* binary, FILE* hex);

// The physical address the first byte of the ".bin" stands for: 0 when the
// file is zero-padded or holds the BIOS, else the image's lowest address.
uint32_t binFileBaseAddress();

// Cuts "<source>.bin" into "<name>0.bin", "<name>1.bin", ... at the origins
// whose predecessor names them and that carry "splitbin", each with its
// ".hex". 1 when done or nothing to split, 0 when a file cannot be opened.
int splitBinImage(const char* sourcePath);

// One byte of a CRC-16, most significant bit first, no reflection.
uint16_t crc16Step(uint8_t byte, uint16_t polynomial, uint16_t crc);
constexpr uint16_t kCrc16Polynomial = 0x1021;
