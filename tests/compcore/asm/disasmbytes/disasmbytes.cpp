// disasmbytes: a test tool that disassembles a binary file for one CPU from a
// given origin, one instruction per line, as the disassembly window shows it:
//   disasmbytes --cpu kx5|z180 [--org 0x4000] file
// From the shell, after ./run-tests has built it and made the Wine prefix:
//   WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
//   wine build/bin/disasmbytes.exe --cpu kx5 --org 0x4000 code.bin
#include "compcore/asm/disassembler.h"
#include "compcore/base/target_cpu.h"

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

int usage()
{
    std::fprintf(stderr, "usage: disasmbytes --cpu kx5|z180 [--org ADDRESS] FILE\n"
                         "  ADDRESS is 16-bit, or page and offset as 0xPPOOOO\n");
    return 2;
}

struct Options {
    int cpu = -1;
    uint32_t origin = 0;
    const char* file = nullptr;
};

bool parseOrigin(const char* text, uint32_t& origin)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFFFFul)
        return false;
    origin = static_cast<uint32_t>(value);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cpu" && i + 1 < argc) {
            const std::string cpu = argv[++i];
            if (cpu == "kx5")
                options.cpu = kMakerCpu;
            else if (cpu == "z180")
                options.cpu = kZ180Cpu;
            else
                return false;
        } else if (arg == "--org" && i + 1 < argc) {
            if (!parseOrigin(argv[++i], options.origin))
                return false;
        } else if (options.file == nullptr && arg.compare(0, 2, "--") != 0) {
            options.file = argv[i];
        } else {
            return false;
        }
    }
    return options.cpu >= 0 && options.file != nullptr;
}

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

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();

    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "disasmbytes: cannot read %s\n", options.file);
        return 1;
    }
    const std::vector<uint8_t> code((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());

    // Lines end in a bare newline, as in the golden files.
    _setmode(_fileno(stdout), _O_BINARY);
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
        std::printf("%s: %s %.*s\n", addressText(address).c_str(),
                    bytesText(code.data() + distance, taken).c_str(), kTextWidth, text.c_str());
        distance += taken;
    }
    return 0;
}
