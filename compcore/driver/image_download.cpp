// The transfer of a compile's download image.
#include "compcore/driver/image_download.h"

#include "compcore/base/addr24.h"
#include "compcore/base/output_files.h"
#include "compcore/base/output_names.h"
#include "compcore/codegen/emission.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/driver/download_reconnect.h"
#include "compcore/image/image_files.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/link/tc_requests.h"
#include "compcore/base/target_cpu.h"
#include "compcore/base/memory_map.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

FILE* gImageFile = nullptr;

namespace {

// The notice that the image files were written waits until the compile has
// given them their names.
bool gFilesWrittenPending = false;

constexpr unsigned kFilesWrittenText = 731;
constexpr unsigned kToFlashCaption = 834;
constexpr unsigned kToRamCaption = 835;
constexpr unsigned kToFlashRunRamCaption = 905;
constexpr unsigned kNoBufferText = 2077;
constexpr unsigned kReadFailedText = 2078;
constexpr unsigned kEraseFailedText = 2166;
constexpr unsigned kBinNotWrittenText = 2176;
constexpr unsigned kCannotOpenText = 5023;

constexpr size_t kChunkBufferSize = 512;
constexpr int32_t kDownloadStage = 4;
constexpr int32_t kEraseTimeoutMs = 10000;
constexpr uint8_t kUnwritten = 0xFF;

// gImageFile for the duration of the transfer, closed on every path.
class ImageFileScope {
public:
    explicit ImageFileScope(const std::string& path)
    {
        if (gImageFile)
            std::fclose(gImageFile);
        gImageFile = openCompileFile(path, "rb");
    }
    ~ImageFileScope()
    {
        if (gImageFile) {
            std::fclose(gImageFile);
            gImageFile = nullptr;
        }
    }
    ImageFileScope(const ImageFileScope&) = delete;
    ImageFileScope& operator=(const ImageFileScope&) = delete;
};

// The link's retry count (and time-out) put back on every path.
class SavedLinkSettings {
public:
    SavedLinkSettings() : retries_(tcGetRetries()), timeout_(tcGetTimeout()) {}
    ~SavedLinkSettings()
    {
        tcSetRetries(retries_);
        tcSetTimeout(timeout_);
    }
    SavedLinkSettings(const SavedLinkSettings&) = delete;
    SavedLinkSettings& operator=(const SavedLinkSettings&) = delete;

private:
    int32_t retries_, timeout_;
};

class TargetStageScope {
public:
    explicit TargetStageScope(int32_t stage) : saved_(gTargetStage) { gTargetStage = stage; }
    ~TargetStageScope() { gTargetStage = saved_; }
    TargetStageScope(const TargetStageScope&) = delete;
    TargetStageScope& operator=(const TargetStageScope&) = delete;

private:
    int32_t saved_;
};

// The ".bin" of a compile to file, closed on every path (a partial file
// stays).
class BinFileScope {
public:
    ~BinFileScope() { closeBinFile(); }
};

bool packetWritten(uint32_t offset, uint16_t blockSize)
{
    return isBlockWritten(offset, blockSize);
}

uint32_t endOfCode()
{
    const ADDR24 top = gCompileInfo.highestCode;
    return (static_cast<uint32_t>(top.page) * kXmemPageSize + top.offset) & kPhysicalMask;
}

void showProgress(const char* format, uint32_t sent, uint32_t total)
{
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(sent), static_cast<unsigned long>(total));
    showStatusText(text);
}

// The erase before staged flash writes: retries off and a long time-out.
// A failed erase is listed (the staged writes that follow would succeed and
// hide it) and the download goes on; a cancelled one ends the download
// (tcEraseFlash reports it).
void eraseFlash()
{
    {
        const SavedLinkSettings saved;
        tcSetRetries(0);
        tcSetTimeout(kEraseTimeoutMs);
        showStatusText("Erasing flash...");
        if (!tcEraseFlash(endOfCode() + kFlashStagingOffset))
            return;
    }
    reportWarning(kSeriousWarningKind, 1, 1, "%s", loadResourceString(kEraseFailedText));
}

void sendPipelined(const char* sourcePath, const char* format, uint32_t staging, uint32_t end, uint32_t sent,
                   uint32_t total)
{
    const SavedLinkSettings saved;
    tcSetRetries(0);
    showProgress(format, sent, total);
    tcWriteFilePackets(sourcePath, outputExtension(CompileOutput::DownloadImage), 0, staging, end, packetWritten, downloadBlockSize, 0);
}

void writeHexCopy(const char* sourcePath)
{
    FILE* hex = openOutput(outputPath(sourcePath, CompileOutput::Hex), "wt");
    FILE* bin = openCompileFile(outputPath(sourcePath, CompileOutput::Bin), "rb");
    if (hex && bin)
        writeIntelHex(bin, hex);
    if (hex)
        closeOutput(hex);
    if (bin)
        std::fclose(bin);
    gFilesWrittenPending = true;
}

// Lists a file of the transfer that cannot be opened or written.
void reportFileError(unsigned number, const std::string& path)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, path.c_str());
    reportErrorAtCursor("%s", text);
}

// Writes the part of a chunk at `address` that lies at or above the file's
// base at its own offset (a chunk may begin below the lowest address of the
// image). False when the file could not take it.
bool writeChunkToBin(uint32_t address, uint32_t count, uint32_t binBase, const uint8_t* bytes)
{
    const uint32_t skip = binBase > address ? binBase - address : 0;
    if (skip >= count)
        return true;
    return writeBinAt(count - skip, address + skip - binBase, bytes + skip);
}

// The bitmap is consumed by the transfer, whichever way it ends.
struct ClearBlocksAtEnd {
    ~ClearBlocksAtEnd() { clearWrittenBlocks(); }
};

}  // namespace

bool transferImage(const char* sourcePath, uint32_t firstBlockKb)
{
    const ClearBlocksAtEnd clearAtEnd;
    const std::string imagePath = outputPath(sourcePath, CompileOutput::DownloadImage);
    const ImageFileScope image(imagePath);
    if (!gImageFile) {
        reportFileError(kCannotOpenText, imagePath);
        return false;
    }

    const bool toFile = gCompileToFile != 0;
    const bool useTcp = !toFile && targetLinkUsesTcp();
    const bool withBios = gCompileWithBios != 0;
    uint8_t biosPart = gBiosCompileFlag;
    if (!toFile && gStageFlashWrites) {
        eraseFlash();
        biosPart = 1;
    }

    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kChunkBufferSize]);
    if (!buffer) {
        showMessage(1, "%s", loadResourceString(kNoBufferText));
        return false;
    }
    uint32_t staging =
        (gStageFlashWrites || (gBiosCompileFlag && (gCompileInRam == 0 || gCompileInRam == 2))) ? kFlashStagingOffset
                                                                                                : 0;
    const uint32_t total = countWrittenBlocks() * downloadBlockSize;
    const uint32_t codeEnd = endOfCode();
    const TargetStageScope stage(kDownloadStage);

    const bool toBin = toFile && !withBios;
    const BinFileScope binScope;
    if (toBin && !openBinFile(sourcePath))
        return false;
    // With the BIOS in the ".bin" its first byte is physical 0 whatever the
    // padding setting, so program chunks land behind the BIOS blocks.
    const uint32_t binBase = binFileBaseAddress();
    if (!toFile) {
        const unsigned caption = gCompileInRam == 0 ? kToFlashCaption
                                 : gCompileInRam == 2 ? kToFlashRunRamCaption
                                                      : kToRamCaption;
        setBusyBoxCaption(loadResourceString(caption));
    }

    // The end of the BIOS part: staged writes stay staged, otherwise the
    // BIOS is started and the program goes to its own place.
    const auto endBiosPart = [&] {
        biosPart = 0;
        if (gStageFlashWrites) {
            staging = kFlashStagingOffset;
        } else {
            if (!toFile)
                reconnectAfterDownload();
            staging = 0;
        }
    };
    uint32_t address = firstBlockKb * 1024;
    uint32_t sent = 0;
    while (gImageFile && !std::feof(gImageFile)) {
        std::memset(buffer.get(), kUnwritten, kChunkBufferSize);
        const size_t read = std::fread(buffer.get(), 1, downloadBlockSize, gImageFile);
        if (read == 0) {
            if (std::ferror(gImageFile))
                showMessage(1, "%s", loadResourceString(kReadFailedText));
            break;
        }
        pollBusyBox();
        if (isBlockWritten(address, downloadBlockSize)) {
            const uint32_t chunk = static_cast<uint32_t>(read);
            // Over TCP nothing is sent in the loop: the BIOS is started after
            // the one pipelined send, never before its bytes are written.
            // A chunk holding the BIOS's last bytes and the program's first
            // ones goes in two writes, each to its own part's place.
            uint32_t biosBytes = 0;
            if (biosPart && !useTcp) {
                if (address > gBiosEnd)
                    endBiosPart();
                else if (address + chunk - 1 > gBiosEnd)
                    biosBytes = gBiosEnd + 1 - address;
            }
            if (!toFile) {
                sent += downloadBlockSize;
                showProgress("%lu/%lu", sent, total);
            }
            if (toBin) {
                // A chunk reaching beyond the end of the code is cut there
                // (to nothing once past it).
                const uint32_t room = codeEnd > address ? codeEnd - address : 0;
                const uint32_t count = std::min(chunk, room);
                if (count > 0 && !writeChunkToBin(address, count, binBase, buffer.get())) {
                    reportFileError(kBinNotWrittenText, outputPath(sourcePath, CompileOutput::Bin));
                    return false;
                }
            }
            const bool toLink = !toFile && !useTcp;
            if (toLink)
                tcWritePhysical(address + staging, static_cast<uint16_t>(biosBytes ? biosBytes : chunk), buffer.get());
            if (biosBytes) {
                endBiosPart();
                if (toLink)
                    tcWritePhysical(address + biosBytes + staging, static_cast<uint16_t>(chunk - biosBytes),
                                    buffer.get() + biosBytes);
            }
        }
        address += static_cast<uint32_t>(read);
    }

    if (!toFile) {
        if (gBiosCompileFlag && !gStageFlashWrites && biosPart) {
            if (useTcp)
                sendPipelined(sourcePath, "Sending Bios: %lu/%lu", staging, address, sent, total);
            reconnectAfterDownload();
        } else if (gStageFlashWrites || useTcp) {
            if (useTcp)
                sendPipelined(sourcePath, "Sending Program: %lu/%lu", staging, address, sent, total);
            reconnectAfterDownload();
        }
    }
    buffer.reset();

    if (!toBin)
        return false;
    closeBinFile();
    writeHexCopy(sourcePath);
    return true;
}

void announceWrittenFiles(bool inPlace)
{
    const bool pending = gFilesWrittenPending;
    gFilesWrittenPending = false;
    if (pending && inPlace)
        showMessage(1, "%s", loadResourceString(kFilesWrittenText));
}
