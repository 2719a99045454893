// simrun: a test tool that runs code on the instruction-set simulator from
// the shell and prints how it stopped, the registers and memory dumps.
//   simrun --cpu kx5|z180 [--load FILE@PHYS]... [--bytes FILE] [--pc A]
//          [--sp A] [--xpc N] [--steps N] [--break A] [--dump A LEN] [--trace]
// --bytes reads the output of asmlines ("4000: 78 4A", or "12:E000: 01 02"
// for an xmem address). The PC starts at --pc, else at the first --bytes
// line. Output: the trace lines (--trace), "stop REASON VALUE", one line of
// registers, and each dump as "PPPPP: XX XX ..." lines of 16 bytes.
// Exit code: 0 after the exit trap or a halt, 1 after any other stop, 2 for
// a bad command line or an unreadable or malformed file.
#include "board/sim/simulator.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// printf into the buffered standard output: the run-time's own printf
// writes every call straight through, whatever the buffering.
void outputf(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
void outputf(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length > 0)
        std::fwrite(text, 1, std::min(static_cast<size_t>(length), sizeof text - 1), stdout);
}

using sim::Cpu;
using sim::Simulator;
using sim::StopReason;

struct LoadFile {
    std::string path;
    uint32_t physical;
};

struct Dump {
    uint32_t physical;
    uint32_t length;
};

struct Options {
    std::optional<Cpu> cpu;
    std::vector<LoadFile> loads;
    std::vector<std::string> byteFiles;
    std::optional<uint16_t> pc;
    uint16_t sp = 0;
    uint8_t xpc = 0;
    uint64_t steps = 1000000;
    std::vector<uint16_t> breakpoints;
    std::vector<Dump> dumps;
    bool trace = false;
};

bool parseNumber(const char* text, uint32_t limit, uint32_t& value)
{
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || parsed > limit)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        uint32_t value = 0;
        if (arg == "--cpu" && hasValue) {
            const std::string cpu = argv[++i];
            if (cpu == "kx5")
                options.cpu = Cpu::Kx5;
            else if (cpu == "z180")
                options.cpu = Cpu::Z180;
            else
                return false;
        } else if (arg == "--load" && hasValue) {
            const std::string spec = argv[++i];
            const size_t at = spec.rfind('@');
            if (at == std::string::npos || at == 0 ||
                !parseNumber(spec.c_str() + at + 1, sim::SimMemory::kMask, value))
                return false;
            options.loads.push_back({spec.substr(0, at), value});
        } else if (arg == "--bytes" && hasValue) {
            options.byteFiles.push_back(argv[++i]);
        } else if (arg == "--pc" && hasValue) {
            if (!parseNumber(argv[++i], 0xFFFF, value))
                return false;
            options.pc = static_cast<uint16_t>(value);
        } else if (arg == "--sp" && hasValue) {
            if (!parseNumber(argv[++i], 0xFFFF, value))
                return false;
            options.sp = static_cast<uint16_t>(value);
        } else if (arg == "--xpc" && hasValue) {
            if (!parseNumber(argv[++i], 0xFF, value))
                return false;
            options.xpc = static_cast<uint8_t>(value);
        } else if (arg == "--steps" && hasValue) {
            if (!parseNumber(argv[++i], 0xFFFFFFFF, value) || value == 0)
                return false;
            options.steps = value;
        } else if (arg == "--break" && hasValue) {
            if (!parseNumber(argv[++i], 0xFFFF, value))
                return false;
            options.breakpoints.push_back(static_cast<uint16_t>(value));
        } else if (arg == "--dump" && i + 2 < argc) {
            Dump dump{};
            if (!parseNumber(argv[++i], sim::SimMemory::kMask, dump.physical) ||
                !parseNumber(argv[++i], sim::SimMemory::kSize, dump.length))
                return false;
            options.dumps.push_back(dump);
        } else if (arg == "--trace") {
            options.trace = true;
        } else {
            return false;
        }
    }
    return options.cpu.has_value();
}

int usage()
{
    std::fprintf(stderr, "usage: simrun --cpu kx5|z180 [--load FILE@PHYS]... [--bytes FILE] [--pc A] [--sp A]\n"
                         "              [--xpc N] [--steps N] [--break A] [--dump A LEN] [--trace]\n");
    return 2;
}

bool parseHexByte(const std::string& text, uint8_t& value)
{
    uint32_t parsed = 0;
    if (text.size() != 2 || !parseNumber(("0x" + text).c_str(), 0xFF, parsed))
        return false;
    value = static_cast<uint8_t>(parsed);
    return true;
}

// Reads one file of asmlines output into memory. The first address it
// holds becomes first (if first is empty).
bool loadByteLines(Simulator& s, const std::string& path, std::optional<uint16_t>& first)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "simrun: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    unsigned number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string address;
        words >> address;
        uint32_t page = 0, offset = 0;
        bool paged = false;
        bool valid = address.size() >= 2 && address.back() == ':';
        if (valid) {
            address.pop_back();
            const size_t colon = address.find(':');
            if (colon != std::string::npos) {
                paged = true;
                valid = parseNumber(("0x" + address.substr(0, colon)).c_str(), 0xFF, page) &&
                        parseNumber(("0x" + address.substr(colon + 1)).c_str(), 0xFFFF, offset);
            } else {
                valid = parseNumber(("0x" + address).c_str(), 0xFFFF, offset);
            }
        }
        std::vector<uint8_t> bytes;
        std::string word;
        while (valid && words >> word) {
            uint8_t byte = 0;
            valid = parseHexByte(word, byte);
            bytes.push_back(byte);
        }
        if (!valid) {
            std::fprintf(stderr, "simrun: %s(%u): not an address and bytes: %s\n", path.c_str(), number,
                         line.c_str());
            return false;
        }
        const uint32_t physical = paged ? ((offset + (page << 12)) & sim::SimMemory::kMask)
                                        : s.physical(static_cast<uint16_t>(offset));
        s.load(physical, bytes);
        if (!first)
            first = static_cast<uint16_t>(offset);
    }
    return true;
}

void printDump(const Simulator& s, const Dump& dump)
{
    for (uint32_t done = 0; done < dump.length; done += 16) {
        const uint32_t at = (dump.physical + done) & sim::SimMemory::kMask;
        outputf("%05X:", at);
        for (uint32_t i = done; i < dump.length && i < done + 16; ++i)
            outputf(" %02X", s.memory().read(dump.physical + i));
        outputf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Bare newlines, and one write per buffer rather than per character.
    static char outputBuffer[16384];   // the C run-time refuses 32 KB and more
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();
    Simulator s(*options.cpu);
    s.regs().xpc = options.xpc;
    s.regs().sp = options.sp;
    for (const LoadFile& load : options.loads) {
        if (!s.loadBin(load.path, load.physical)) {
            std::fprintf(stderr, "simrun: cannot read %s\n", load.path.c_str());
            return 2;
        }
    }
    std::optional<uint16_t> first;
    for (const std::string& path : options.byteFiles)
        if (!loadByteLines(s, path, first))
            return 2;
    s.regs().pc = options.pc ? *options.pc : first.value_or(0);
    for (uint16_t address : options.breakpoints)
        s.setBreakpoint(address);
    if (options.trace)
        s.setTraceSink([](const std::string& line) { outputf("%s\n", line.c_str()); });

    const sim::SimStop stop = s.run(options.steps);
    const sim::Registers& r = s.regs();
    outputf("stop %s %04X\n", sim::stopReasonName(stop.reason), static_cast<unsigned>(stop.value));
    outputf("AF=%04X BC=%04X DE=%04X HL=%04X IX=%04X IY=%04X SP=%04X PC=%04X\n", r.af(), r.bc(), r.de(),
                r.hl(), r.ix, r.iy, r.sp, r.pc);
    for (const Dump& dump : options.dumps)
        printDump(s, dump);
    return stop.reason == StopReason::Exit || stop.reason == StopReason::Halt ? 0 : 1;
}
