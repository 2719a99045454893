// The image files: log scan, binary image with BIOS blocks and CRC, Intel
// HEX copy and the ".bin" split.
#include "compcore/image/image_files.h"

#include "compcore/base/addr24.h"
#include "compcore/base/hex_digit.h"
#include "compcore/base/output_names.h"
#include "compcore/base/stream_print.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/project/target_options_store.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/output_files.h"
#include "compcore/base/path_completion.h"
#include "compcore/codegen/origins.h"
#include "compcore/codegen/startup_code.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

std::vector<ImageBlock> gBiosBlocks;
ImageInfo gImageInfo;
uint8_t gImageError = 0;

namespace {

constexpr uint32_t kBlockBytes = 1024;
constexpr uint32_t kMaxImageBlocks = 1024;
constexpr uint32_t kHexRecordBytes = 32;
constexpr uint32_t kHexSegmentBytes = 0x8000;
constexpr uint32_t kSplitReadBytes = 512;
constexpr size_t kInitialBiosBlocks = 128;

// Closes a C stream when it leaves scope; a written one takes its name.
struct FileCloser {
    void operator()(FILE* file) const
    {
        if (file)
            closeOutput(file);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

uint32_t physicalOf(const ImageBlock& block)
{
    return (static_cast<uint32_t>(block.bank) * 4096 + block.offset) & kPhysicalMask;
}

// The image's bytes land at their physical address and are padded around:
// the BIOS image and the images of a staged or TCP download start at 0.
bool imageStartsAtZero()
{
    return gCompileWithBios || gStageFlashWrites || targetLinkUsesTcp();
}

FILE* openBeside(const char* sourcePath, const char* extension, const char* mode)
{
    if (!extension || !*extension)
        throw xInternal("compcore\\cc_rom", __LINE__);
    char path[kPathBufferSize] = {};
    return openWithFallback(sourcePath, sourcePath, extension, mode, kPathReplaceExtension, path);
}

bool writeAt(FILE* file, uint32_t offset, const uint8_t* bytes, size_t count)
{
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, count, file) == count;
}

// How many of the bytes [from, to) lie in the slot [slot, slot + size).
uint32_t overlap(uint32_t from, uint32_t to, uint32_t slot, uint32_t size)
{
    const uint32_t low = std::max(from, slot);
    const uint32_t high = std::min(to, slot + size);
    return high > low ? high - low : 0;
}

bool isLogBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One byte of a log record: up to two hex digits after blanks, and the
// blanks after them (what "%2hx " reads). A log holds some ten bytes for
// every byte of code, so it is read a character at a time rather than a
// conversion at a time; anything but a digit after the blanks (a sign, say)
// is left to fscanf.
bool readLogByte(FILE* log, unsigned short& byte)
{
    int c = streamGetByte(log);
    while (isLogBlank(c))
        c = streamGetByte(log);
    const int high = hexDigitValue(c);
    if (high < 0) {
        if (c == EOF)
            return false;
        std::ungetc(c, log);
        return std::fscanf(log, "%2hx ", &byte) == 1;
    }
    c = streamGetByte(log);
    const int low = hexDigitValue(c);
    byte = static_cast<unsigned short>(low < 0 ? high : high * 16 + low);
    if (low >= 0)
        c = streamGetByte(log);
    while (isLogBlank(c))
        c = streamGetByte(log);
    if (c != EOF)
        std::ungetc(c, log);
    return true;
}

// A number of a record's header: blanks, then hex digits, at most `width`
// of them (none for no limit); a value past 16 bits reads as 0xFFFF. False
// when no digit follows the blanks. The character after the number is left
// unread.
bool readLogNumber(FILE* log, int width, unsigned short& value)
{
    int c = streamGetByte(log);
    while (isLogBlank(c))
        c = streamGetByte(log);
    uint32_t number = 0;
    int digits = 0;
    for (int digit; (digit = hexDigitValue(c)) >= 0; c = streamGetByte(log)) {
        number = std::min<uint32_t>(number * 16 + static_cast<uint32_t>(digit), 0x10000);
        if (++digits == width) {
            c = streamGetByte(log);
            break;
        }
    }
    if (c != EOF)
        std::ungetc(c, log);
    value = static_cast<unsigned short>(std::min<uint32_t>(number, 0xFFFF));
    return digits > 0;
}

// The next character when it is the one expected; any other is left unread.
bool readLogMark(FILE* log, char mark)
{
    const int c = streamGetByte(log);
    if (c == mark)
        return true;
    if (c != EOF)
        std::ungetc(c, log);
    return false;
}

// A record's header "PP:OOOO[CNT] ->": the bank (two digits at most), the
// offset (four at most) and the byte count. Only the text up to the count's
// digits must be there: what follows them is taken where it is, and the bytes
// are read from where it stops. A log holds a header for every few bytes of
// code and is read twice, so the header is parsed here rather than by a
// formatted read.
bool readLogHeader(FILE* log, unsigned short& bank, unsigned short& offset, unsigned short& count)
{
    if (!readLogNumber(log, 2, bank) || !readLogMark(log, ':') || !readLogNumber(log, 4, offset) ||
        !readLogMark(log, '[') || !readLogNumber(log, 0, count))
        return false;
    if (readLogMark(log, ']')) {
        int c = streamGetByte(log);
        while (isLogBlank(c))
            c = streamGetByte(log);
        if (c != EOF)
            std::ungetc(c, log);
        if (readLogMark(log, '-'))
            readLogMark(log, '>');
    }
    return true;
}

// The bytes of an image file, read whole from its start.
bool readWholeImage(FILE* image, std::vector<uint8_t>& bytes)
{
    std::rewind(image);
    uint8_t buffer[kBlockBytes];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, image)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    return !std::ferror(image);
}

// Lays bytes into an image held in memory; a gap before them reads as zeros,
// as a write past the end of a file leaves it.
void placeBytes(std::vector<uint8_t>& image, uint32_t offset, const uint8_t* bytes, size_t count)
{
    if (image.size() < offset + count)
        image.resize(offset + count, 0);
    std::copy(bytes, bytes + count, image.begin() + offset);
}

}  // namespace

uint16_t crc16Step(uint8_t byte, uint16_t polynomial, uint16_t crc)
{
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ polynomial : crc << 1);
    return crc;
}

int readLogRecord(FILE* log, ImageBlock& block)
{
    for (;;) {
        int c = streamGetByte(log);
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            c = streamGetByte(log);
        if (c == EOF)
            return kLogEnded;
        if (c != '*') {
            std::ungetc(c, log);
            break;
        }
        while (c != '\n' && c != EOF)
            c = streamGetByte(log);
    }
    unsigned short bank = 0, offset = 0, count = 0;
    if (!readLogHeader(log, bank, offset, count))
        return kLogRecordBad;
    block.bank = bank;
    block.offset = offset;
    block.count = std::min<uint16_t>(count, kImageBlockBytes);
    block.sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned short byte = 0;
        if (!readLogByte(log, byte))
            return kLogRecordBad;   // a cut record loses no byte silently
        block.sum = static_cast<uint16_t>(block.sum + (byte & 0xFF));
        if (i < kImageBlockBytes)
            block.data[i] = static_cast<uint8_t>(byte);
    }
    return count > kImageBlockBytes ? kLogRecordBad : kLogRecordRead;
}

int scanImageLog(FILE* log, uint32_t& firstBlock)
{
    gImageError = 0;
    firstBlock = kMaxImageBlocks;
    gImageInfo.lowest = kPhysicalMask;
    uint32_t endBlock = 0;
    ImageBlock block;
    int status;
    while ((status = readLogRecord(log, block)) == kLogRecordRead) {
        if (block.count == 0)
            continue;
        const uint32_t start = physicalOf(block);
        const uint32_t last = (start + block.count - 1) & kPhysicalMask;
        gImageInfo.lowest = std::min(gImageInfo.lowest, start);
        if (last >= endBlock * kBlockBytes)
            endBlock = last / kBlockBytes + 4;
        if (start < firstBlock * kBlockBytes)
            firstBlock = start / kBlockBytes;
    }
    if (status == kLogRecordBad)
        gImageError = 1;
    if (firstBlock > endBlock)
        firstBlock = endBlock;   // an empty log
    if (endBlock - firstBlock > kMaxImageBlocks)
        gImageError = 1;
    gImageInfo.endBlock = static_cast<uint16_t>(endBlock);
    if (imageStartsAtZero()) {
        firstBlock = 0;
        gImageInfo.lowest = 0;
    }
    return gImageError ? kImageLogScanFailed : 0;
}

int fillBinImage(FILE* image, uint32_t endBlock, uint32_t startBlock)
{
    static const std::vector<uint8_t> blank(kBlockBytes, 0xFF);
    for (uint32_t block = startBlock; block < endBlock; ++block) {
        if (std::fwrite(blank.data(), 1, blank.size(), image) != blank.size()) {
            gImageError = 1;
            return 1;
        }
    }
    if (gCompileWithBios)
        return 0;
    const uint32_t base = startBlock * kBlockBytes;
    const bool mark = gStageFlashWrites || targetLinkUsesTcp();
    for (const ImageBlock& block : gBiosBlocks) {
        const uint32_t start = physicalOf(block);
        const uint32_t end = start + block.count;
        if (end <= base)
            continue;
        const uint32_t skip = start < base ? base - start : 0;
        if (!writeAt(image, start + skip - base, block.data + skip, block.count - skip)) {
            gImageError = 1;
            return 1;
        }
        if (mark)
            markWrittenBlocks(start + skip, block.count - skip);
    }
    return 0;
}

int copyLogToImage(FILE* log, FILE* image, uint32_t firstBlock)
{
    std::rewind(log);
    if (gCompileWithBios) {
        gBiosBlocks.clear();
        gBiosBlocks.reserve(kInitialBiosBlocks);
    }
    // The records are laid into the image in memory and the image written
    // once: half of them are fixups a few bytes long far behind the last
    // write, and a seek of the stream for each costs a flush and two system
    // calls.
    std::vector<uint8_t> bytes;
    if (!readWholeImage(image, bytes)) {
        gImageError = 1;
        return kImageCopyFailed;
    }
    const uint32_t base = firstBlock * kBlockBytes;
    ImageBlock block;
    int status;
    while ((status = readLogRecord(log, block)) == kLogRecordRead) {
        const uint32_t offset = (physicalOf(block) - base) & kPhysicalMask;
        placeBytes(bytes, offset, block.data, block.count);
        if (gCompileWithBios)
            gBiosBlocks.push_back(block);
    }
    std::rewind(image);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), image) != bytes.size()) {
        gImageError = 1;
        return kImageCopyFailed;
    }
    if (status == kLogRecordBad) {
        gImageError = 1;
        return kImageCopyFailed;
    }
    return 0;
}

int stampImageCrc(FILE* image, uint32_t firstBlock)
{
    constexpr uint32_t kCrcBytes = 2, kStampBytes = 4;
    const uint32_t crcSlot = addr24Physical(startupDataAddress(gEndMarkOffset));
    const uint32_t stampSlot = addr24Physical(startupDataAddress(gTimeStampOffset));
    const uint32_t base = firstBlock * kBlockBytes;

    if (std::fseek(image, 0, SEEK_END) != 0)
        return kImageCrcFailed;
    const uint32_t size = static_cast<uint32_t>(std::ftell(image));
    if (crcSlot < base || crcSlot + kCrcBytes > base + size)
        return kImageCrcFailed;

    // Bytes of the slots below the image start count as zeros ahead of it.
    uint16_t crc = 0;
    const uint32_t zerosBelow = overlap(0, base, crcSlot, kCrcBytes) + overlap(0, base, stampSlot, kStampBytes);
    for (uint32_t i = 0; i < zerosBelow; ++i)
        crc = crc16Step(0, kCrc16Polynomial, crc);

    std::rewind(image);
    uint8_t buffer[kBlockBytes];
    uint32_t address = base;
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, image)) > 0) {
        for (size_t i = 0; i < got; ++i, ++address) {
            const bool inSlot = overlap(address, address + 1, crcSlot, kCrcBytes) ||
                                overlap(address, address + 1, stampSlot, kStampBytes);
            crc = crc16Step(inSlot ? 0 : buffer[i], kCrc16Polynomial, crc);
        }
    }
    const uint8_t stored[kCrcBytes] = {
        static_cast<uint8_t>(gIncludeTimeStamp ? crc & 0xFF : 0xFF),
        static_cast<uint8_t>(gIncludeTimeStamp ? crc >> 8 : 0xFF),
    };
    return writeAt(image, crcSlot - base, stored, kCrcBytes) ? 0 : kImageCrcFailed;
}

int writeIntelHex(FILE* binary, FILE* hex)
{
    std::rewind(binary);
    uint32_t segment = 0;
    uint32_t offset = 0;
    uint8_t bytes[kHexRecordBytes];
    for (;;) {
        const size_t count = std::fread(bytes, 1, sizeof bytes, binary);
        if (count == 0)
            break;
        if (offset == 0)
            printToStream(hex, ":02000002%02X00%02X\n", segment & 0xFF, (0u - 4 - segment) & 0xFF);
        uint32_t sum = static_cast<uint32_t>(count) + (offset >> 8) + (offset & 0xFF);
        printToStream(hex, ":%02X%04X00", static_cast<unsigned>(count), offset);
        char digits[2 * kHexRecordBytes];
        for (size_t i = 0; i < count; ++i) {
            hexByteDigits(bytes[i], false, digits + 2 * i);
            sum += bytes[i];
        }
        streamPutBytes(hex, digits, 2 * count);
        printToStream(hex, "%02X\n", (0u - sum) & 0xFF);
        offset += static_cast<uint32_t>(count);
        if (offset >= kHexSegmentBytes) {
            segment += 8;
            offset = 0;
        }
    }
    printToStream(hex, ":00000001FF\n");
    if (std::ferror(binary) || std::ferror(hex) || std::fflush(hex) != 0) {
        gImageError = 1;
        return kImageHexFailed;
    }
    return 0;
}

int buildImageFiles(const char* sourcePath, int, int, const char* logExtension, const char* hexExtension,
                    const char* imageExtension, const void*, uint32_t* firstBlockKb)
{
    const File log(openBeside(sourcePath, logExtension, "rt"));
    const File image(openBeside(sourcePath, imageExtension, "w+b"));
    const File hex(openBeside(sourcePath, hexExtension, "wt"));
    if (!log || !image || !hex)
        return kImageFilesNotOpened;

    uint32_t firstBlock = 0;
    if (scanImageLog(log.get(), firstBlock) != 0)
        return kImageLogScanFailed;
    if (firstBlockKb)
        *firstBlockKb = firstBlock;
    if (gIncludeBiosInImage && fillBinImage(image.get(), gImageInfo.endBlock, firstBlock) != 0)
        return kImageBiosFillFailed;
    if (copyLogToImage(log.get(), image.get(), firstBlock) != 0)
        return kImageCopyFailed;
    if (gIncludeBiosInImage && !gCompileWithBios && stampImageCrc(image.get(), firstBlock) != 0)
        return kImageCrcFailed;
    if (std::fflush(image.get()) != 0 || writeIntelHex(image.get(), hex.get()) != 0)
        return kImageHexFailed;
    return kImageBuilt;
}

uint32_t binFileBaseAddress()
{
    return (gZeroPadBinFile || gIncludeBiosInImage) ? 0 : gImageInfo.lowest;
}

int splitBinImage(const char* sourcePath)
{
    std::vector<OriginDirective> origins = gOriginContainer.directives();
    std::stable_sort(origins.begin(), origins.end(), [](const OriginDirective& a, const OriginDirective& b) {
        return addr24Physical(a.lowerEnd()) < addr24Physical(b.lowerEnd());
    });
    const bool anySplit = std::any_of(origins.begin(), origins.end(),
                                      [](const OriginDirective& d) { return d.splitbin != 0; });
    if (!anySplit)
        return 1;

    const File bin(openCompileFile(outputPath(sourcePath, CompileOutput::Bin), "rb"));
    if (!bin)
        return 0;
    const uint32_t base = binFileBaseAddress();

    // The directive after whose range the next piece starts, and that piece's start.
    auto splitAfter = [&origins](size_t from, size_t& found) {
        for (size_t i = from; i < origins.size(); ++i) {
            const OriginDirective* next = followingOrigin(origins[i]);
            if (next && next->splitbin) {
                found = i;
                return true;
            }
        }
        return false;
    };

    uint32_t pieceStart = base;
    size_t searchFrom = 0;
    for (int piece = 0;; ++piece) {
        size_t d = 0;
        const bool cut = splitAfter(searchFrom, d);
        const uint32_t pieceEnd = cut ? addr24Physical(origins[d].upperEnd()) + 1 : UINT32_MAX;

        const File part(openOutput(outputPiecePath(sourcePath, piece, CompileOutput::Bin), "w+b"));
        if (!part)
            return 0;
        uint32_t position = pieceStart > base ? pieceStart - base : 0;
        const uint32_t end = pieceEnd == UINT32_MAX ? UINT32_MAX : (pieceEnd > base ? pieceEnd - base : 0);
        uint8_t buffer[kSplitReadBytes];
        bool atEnd = std::fseek(bin.get(), static_cast<long>(position), SEEK_SET) != 0;
        while (!atEnd && position < end) {
            const size_t want = std::min<uint32_t>(kSplitReadBytes, end - position);
            const size_t got = std::fread(buffer, 1, want, bin.get());
            if (got > 0 && std::fwrite(buffer, 1, got, part.get()) != got)
                return 0;
            position += static_cast<uint32_t>(got);
            atEnd = got < want;
        }
        const File partHex(openOutput(outputPiecePath(sourcePath, piece, CompileOutput::Hex), "wt"));
        if (!partHex || writeIntelHex(part.get(), partHex.get()) != 0)
            return 0;
        if (!cut || atEnd)
            break;
        const OriginDirective* next = followingOrigin(origins[d]);
        pieceStart = addr24Physical(next->lowerEnd());
        searchFrom = d + 1;
    }
    return 1;
}
