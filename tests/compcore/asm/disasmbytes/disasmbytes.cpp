// disasmbytes: a test tool that disassembles a binary file for one CPU from a
// given origin, one instruction per line, as the disassembly window shows it:
//   disasmbytes --cpu kx5|z180 [--org 0x4000] file
// From the shell, after ./run-tests has built it and made the Wine prefix:
//   WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
//   wine build/bin/disasmbytes.exe --cpu kx5 --org 0x4000 code.bin
#include "compcore/asm/disassembler.h"
#include "compcore/base/target_cpu.h"
#include "tests/compcore/asm/tool_options.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The window cuts the instruction text at 23 characters.
constexpr int kTextWidth = 23;
// The window shows four code bytes; shorter instructions are padded.
constexpr size_t kShownBytes = 4;

std::string addressText(ADDR24 address)
{
    char text[16];
    if (addr24InXmemWindow(address))
        std::snprintf(text, sizeof text, "%02X:%04X", address.page, address.offset);
    else
        std::snprintf(text, sizeof text, "%04X", address.offset);
    return text;
}

std::string bytesText(const uint8_t* bytes, size_t count)
{
    std::string text;
    char hex[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    if (count < kShownBytes)
        text.append(2 * (kShownBytes - count), ' ');
    return text;
}

int disassembleFile(const ToolOptions& options)
{
    std::ifstream in;
    if (!openToolInput("disasmbytes", options.file, in))
        return 1;
    const std::vector<uint8_t> code((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());

    gXmemWindowBase = 0xE000;
    selectTargetCpu(options.cpu);

    const ADDR24 origin = toAddr24(options.origin);
    size_t distance = 0;
    while (distance < code.size()) {
        const ADDR24 address = addr24Add(origin, static_cast<int32_t>(distance));
        int16_t length = 0;
        std::string text;
        disassembleInstruction(address, code.data() + distance, code.size() - distance, length,
                               text);
        const size_t taken = length > 0 ? size_t(length) : 1;
        toolPrintf("%s: %s %.*s\n", addressText(address).c_str(),
                    bytesText(code.data() + distance, taken).c_str(), kTextWidth, text.c_str());
        distance += taken;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ToolOptions options;
    if (!parseToolOptions(argc, argv, options))
        return toolUsage("disasmbytes");
    bufferToolOutput();
    return runToolGuarded("disasmbytes", [&] { return disassembleFile(options); });
}
