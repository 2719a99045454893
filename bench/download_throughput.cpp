// Download throughput to the simulated board: a 64 KB image with every
// block written, transferred (a) over TCP on 127.0.0.1 and (b) over the
// serial pair at 115200 baud with the board reading at the line's pace.
// Prints bytes per second (and for serial the share of 11,520 bytes/s).
//   download_throughput.exe [IDEPORT BOARDPORT]   (serial runs only with ports)
#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/driver/image_download.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/base/target_cpu.h"
#include "compcore/base/exceptions.h"
#include "compcore/link/link_operations.h"
#include "compcore/link/tc_messages.h"
#include "compcore/project/target_options_store.h"
#include "platform/md5/md5.h"
#include "tests/board/board_client.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kImageBytes = 64 * 1024;
constexpr uint32_t kSerialBaud = 115200;
constexpr double kSerialLineBytesPerSecond = kSerialBaud / 10.0;
constexpr int32_t kTimeoutMs = 30000;

const std::uint8_t* secretDigest()
{
    static std::uint8_t digest[16];
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const unsigned char*>("secret"), 6);
    MD5Final(&context);
    std::memcpy(digest, context.digest, sizeof digest);
    return digest;
}

HWND makeOwner()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VireonDownloadBenchOwner";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, windowClass.lpszClassName, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Writes the image with every block marked; a program-only download, not
// staged.
std::string prepareImage(const TempFolder& folder)
{
    std::string image(kImageBytes, '\0');
    for (uint32_t i = 0; i < kImageBytes; ++i)
        image[i] = static_cast<char>((i * 7 + (i >> 8)) % 251);
    folder.addFile("bench.BDL", image);
    clearWrittenBlocks();
    markWrittenBlocks(0, kImageBytes);
    gCompileToFile = 0;
    gCompileWithBios = 0;
    gBiosCompileFlag = 0;
    gStageFlashWrites = 0;
    gCompileInRam = 1;
    gCompileInfo.highestCode = gNullAddress;
    return folder.file("bench.c");
}

double timedTransfer(const std::string& source)
{
    tcRegisterMessages();
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    try {
        transferImage(source.c_str(), 0);
    } catch (const xErr& error) {
        std::fprintf(stderr, "the transfer failed with message %u\n", static_cast<unsigned>(error.messageNumber()));
        return 0;
    }
    QueryPerformanceCounter(&end);
    const double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
    return kImageBytes / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SimBoard board;
    if (!board.started()) {
        std::fprintf(stderr, "the simulated board (vireon_board.exe) did not start\n");
        return 1;
    }
    board.setLogin(1, "secret");
    const HWND owner = makeOwner();
    TempFolder folder;

    TCOptionsType tcp;
    tcp.useTcp = 1;
    tcp.ethernetResponseTimeout = kTimeoutMs;
    tcp.ethernetRetryCount = 0;
    tcp.ethernetPollInterval = 30000;
    std::strcpy(tcp.netAddress, "127.0.0.1");
    tcp.tcpPort = board.port();
    if (linkOpen(owner, tcp, 1, secretDigest) != 0) {
        std::fprintf(stderr, "cannot open the TCP link to the board\n");
        return 1;
    }
    gTargetOptions.useTcp = 1;
    const double tcpRate = timedTransfer(prepareImage(folder));
    linkClose();
    std::printf("TCP:    %.0f bytes/s (64 KB, one pipelined send)\n", tcpRate);

    if (argc < 3) {
        std::printf("serial: skipped (give the IDE's and the board's COM port numbers)\n");
        return 0;
    }
    const int idePort = std::atoi(argv[1]);
    const int boardPort = std::atoi(argv[2]);
    const std::string answer = board.command("serial " + std::to_string(boardPort) + " framed pace " +
                                             std::to_string(kSerialBaud));
    if (answer != "ok") {
        std::fprintf(stderr, "the board cannot serve COM%d: %s\n", boardPort, answer.c_str());
        return 1;
    }
    TCOptionsType serial;
    serial.useTcp = 0;
    serial.comPort = idePort;
    serial.biosBaud = kSerialBaud;
    serial.dtrControl = 1;
    serial.rtsControl = 1;
    serial.stopBits = 0;
    serial.serialResponseTimeout = kTimeoutMs;
    serial.serialRetryCount = 0;
    serial.verifyDsr = 0;
    if (linkOpen(owner, serial, 1, nullptr) != 0) {
        std::fprintf(stderr, "cannot open COM%d\n", idePort);
        return 1;
    }
    gTargetOptions.useTcp = 0;
    const double serialRate = timedTransfer(prepareImage(folder));
    linkClose();
    std::printf("serial: %.0f bytes/s at %u baud (%.1f%% of %.0f bytes/s)\n", serialRate,
                static_cast<unsigned>(kSerialBaud), 100.0 * serialRate / kSerialLineBytesPerSecond,
                kSerialLineBytesPerSecond);
    return 0;
}
