// The image log: its data records, trailer lines and the image writer's sink.
#include "compcore/image/image_log.h"

#include "compcore/base/output_names.h"
#include "compcore/base/stream_print.h"
#include "compcore/base/compile_modes.h"
#include "compcore/base/memory_map.h"
#include "compcore/base/output_files.h"
#include "compcore/base/path_completion.h"
#include "compcore/link/tc_requests.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/limits_file.h"
#include "platform/services/busy_lines.h"
#include "platform/services/modal_box.h"

#include <algorithm>
#include <string>

FILE* gRomLog = nullptr;
FILE* gBiosImageHandle = nullptr;

namespace {

constexpr unsigned kLogNotCreatedText = 617;
constexpr int kBytesPerLogLine = 16;
constexpr size_t kLogIndent = 16;
constexpr char kToolName[] = "vrx";

enum CompileOutputMode : uint16_t { kToLog = 0, kToNowhere = 1, kToTarget = 2 };

// "PP:OOOO[CNT] -> " and the bytes as "%02x ", sixteen to a line (the next
// indented by sixteen blanks). The log holds every byte of the image, so the
// bytes are formatted here and written at once.
void writeDataRecord(FILE* log, ADDR24 address, uint16_t count, const uint8_t* bytes)
{
    printToStream(log, "%02x:%04x[%3x] -> ", address.page, address.offset, count);
    std::string text;
    text.reserve(count * 3u + (count / kBytesPerLogLine) * (kLogIndent + 1u) + 1u);
    char digits[2];
    for (int i = 0; i < count; ++i) {
        hexByteDigits(bytes[i], true, digits);
        text.append(digits, 2).push_back(' ');
        if ((i + 1) % kBytesPerLogLine == 0 && i + 1 < count)
            text.append(1, '\n').append(kLogIndent, ' ');
    }
    text.push_back('\n');
    streamPutBytes(log, text.data(), text.size());
}

// The address of the next piece: root offsets move on the same page, xmem
// addresses through the physical space, so that no record straddles the
// window's end.
ADDR24 nextPieceAddress(ADDR24 address)
{
    if (!addr24InXmemWindow(address)) {
        address.offset = static_cast<uint16_t>(address.offset + kRomLogPieceSize);
        return address;
    }
    return addr24FromPhysical((addr24Physical(address) + kRomLogPieceSize) & kPhysicalMask);
}

}  // namespace

void writeTargetBytes(uint16_t count, ADDR24 address, const uint8_t* bytes)
{
    const uint32_t firstPhysical = addr24Physical(address);
    if (gTempCompileMode == kToTarget && (firstPhysical >> 12) < gMemoryMap.rome) {
        recordWrittenShadow(firstPhysical, count, bytes);
        tcWriteLogical(address, count, bytes);
        return;
    }
    while (count > 0) {
        pollBusyBox();
        const uint16_t piece = std::min(count, kRomLogPieceSize);
        const uint32_t physical = addr24Physical(address);
        recordWrittenShadow(physical, piece, bytes);
        if (gTempCompileMode == kToLog) {
            // Only logged pieces are marked: the download must not send
            // blocks that no log record fills.
            if (gRomLog) {
                writeDataRecord(gRomLog, address, piece, bytes);
                markWrittenBlocks(physical, piece);
            }
        } else if (gTempCompileMode == kToTarget) {
            tcWriteLogical(address, piece, bytes);
        }
        address = nextPieceAddress(address);
        bytes += piece;
        count = static_cast<uint16_t>(count - piece);
    }
}

int openRomLog(const char* sourcePath, int)
{
    if (gRomLog) {
        closeOutput(gRomLog);
        gRomLog = nullptr;
    }
    char path[kPathBufferSize] = {};
    gRomLog = openWithFallback(sourcePath, sourcePath, outputExtension(CompileOutput::ImageLog), "w",
                               kPathReplaceExtension, path);
    if (gRomLog)
        return 0;
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, kLogNotCreatedText, path);
    showMessageBox(text, nullptr);
    return 1;
}

void closeRomLog(int)
{
    if (gRomLog) {
        printToStream(gRomLog, "*%04Xivec_base\n", gMemoryMap.vectorTableStart);
        printToStream(gRomLog, "*%04Xscod_base\n", gMemoryMap.biosRootCodeEnd);
        printToStream(gRomLog, "*%04Xroms\n", gLimitRomc);
        printToStream(gRomLog, "*0000version=%s\n", kToolName);
        printToStream(gRomLog, "*0000library=%s\n", kToolName);
        std::fflush(gRomLog);
        closeOutput(gRomLog);
        gRomLog = nullptr;
    }
    if (gBiosImageHandle) {
        std::fclose(gBiosImageHandle);
        gBiosImageHandle = nullptr;
    }
}
