// Download throughput to the simulated board: a 64 KB image with every
// block written, transferred (a) over TCP on 127.0.0.1 and (b) over the
// serial pair at 115200 baud with the board reading at the line's pace.
// Each is run 3 times; prints the machine's core count and, per medium, the
// lowest, median and highest bytes per second (for serial also the share of
// the line's 11,520 bytes/s). Over TCP the image goes in one pipelined send
// and the download then starts the BIOS and reopens the link, as the IDE's
// download does: the send alone and the whole download are measured apart.
// A transfer that fails ends the benchmark.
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
#include "compcore/link/tc_requests.h"
#include "compcore/project/pass_phrase.h"
#include "compcore/project/target_options_store.h"
#include "platform/md5/md5.h"
#include "tests/board/board_client.h"
#include "tests/support/seconds_clock.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kImageBytes = 64 * 1024;
constexpr uint32_t kSerialBaud = 115200;
constexpr double kSerialLineBytesPerSecond = kSerialBaud / 10.0;
constexpr int32_t kTimeoutMs = 30000;
constexpr int kRuns = 3;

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

// The board's phrase, for the login of the link the download reopens.
class BenchPhrase : public PassPhraseSource {
public:
    void ask() override {}
    bool entered() const override { return true; }
    const char* phrase() const override { return "secret"; }
    void release() override {}
};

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

bool blockWritten(uint32_t offset, uint16_t blockSize)
{
    return isBlockWritten(offset, blockSize);
}

// The download as the compile command makes it.
void download(const std::string& source)
{
    transferImage(source.c_str(), 0);
}

// The one pipelined send the download makes over TCP, alone.
void pipelinedSend(const std::string& source)
{
    tcWriteFilePackets(source.c_str(), "BDL", 0, 0, kImageBytes, blockWritten, downloadBlockSize, 0);
    clearWrittenBlocks();
}

using Transfer = void (*)(const std::string& source);

// Bytes per second of one transfer; 0 when it failed.
double timedTransfer(const TempFolder& folder, Transfer transfer)
{
    const std::string source = prepareImage(folder);
    tcRegisterMessages();
    const double start = secondsNow();
    try {
        transfer(source);
    } catch (const xErr& error) {
        std::fprintf(stderr, "the transfer failed with message %u\n", static_cast<unsigned>(error.messageNumber()));
        return 0;
    }
    const double seconds = secondsNow() - start;
    return kImageBytes / seconds;
}

struct Rates {
    double low = 0, median = 0, high = 0;
    bool failed = false;
};

// Runs the transfer kRuns times on the open link.
Rates measure(const TempFolder& folder, Transfer transfer = download)
{
    std::vector<double> rates;
    for (int run = 0; run < kRuns; ++run) {
        const double rate = timedTransfer(folder, transfer);
        if (rate <= 0)
            return Rates{0, 0, 0, true};
        rates.push_back(rate);
    }
    std::sort(rates.begin(), rates.end());
    return Rates{rates.front(), rates[rates.size() / 2], rates.back(), false};
}

unsigned coreCount()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<unsigned>(info.dwNumberOfProcessors);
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
    BenchPhrase phrase;
    setPassPhraseSource(&phrase);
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
    // The download reopens the link with the target options: they are the
    // options the link was opened with, as in the IDE.
    gTargetOptions = tcp;
    std::printf("cores:  %u\n", coreCount());
    const Rates sendRates = measure(folder, pipelinedSend);
    if (sendRates.failed)
        return 1;
    std::printf("TCP:    %.0f / %.0f / %.0f bytes/s (min / median / max of %d; 64 KB, the one pipelined send)\n",
                sendRates.low, sendRates.median, sendRates.high, kRuns);
    const Rates tcpRates = measure(folder);
    linkClose();
    if (tcpRates.failed)
        return 1;
    std::printf("TCP:    %.0f / %.0f / %.0f bytes/s (min / median / max of %d; the whole download: the send, "
                "the BIOS start and the link reopened)\n",
                tcpRates.low, tcpRates.median, tcpRates.high, kRuns);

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
    gTargetOptions = serial;
    const Rates serialRates = measure(folder);
    linkClose();
    if (serialRates.failed)
        return 1;
    const auto share = [](double rate) { return 100.0 * rate / kSerialLineBytesPerSecond; };
    std::printf("serial: %.0f / %.0f / %.0f bytes/s (min / median / max of %d) at %u baud: "
                "%.1f%% / %.1f%% / %.1f%% of %.0f bytes/s\n",
                serialRates.low, serialRates.median, serialRates.high, kRuns, static_cast<unsigned>(kSerialBaud),
                share(serialRates.low), share(serialRates.median), share(serialRates.high),
                kSerialLineBytesPerSecond);
    return 0;
}
