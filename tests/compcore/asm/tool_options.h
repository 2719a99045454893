// The command line the assembler's test tools share:
//   TOOL --cpu kx5|z180 [--org ADDRESS] FILE
// ADDRESS is 16-bit, or page and offset as 0xPPOOOO.
#pragma once

#include "compcore/base/target_cpu.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

struct ToolOptions {
    int cpu = -1;               // selectTargetCpu's argument
    uint32_t origin = 0;
    const char* file = nullptr;
};

inline bool parseToolOrigin(const char* text, uint32_t& origin)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFFFFul)
        return false;
    origin = static_cast<uint32_t>(value);
    return true;
}

inline bool parseToolOptions(int argc, char** argv, ToolOptions& options)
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
            if (!parseToolOrigin(argv[++i], options.origin))
                return false;
        } else if (options.file == nullptr && arg.compare(0, 2, "--") != 0) {
            options.file = argv[i];
        } else {
            return false;
        }
    }
    return options.cpu >= 0 && options.file != nullptr;
}

// Prints the tool's usage; answers the exit code of a bad command line.
inline int toolUsage(const char* tool)
{
    std::fprintf(stderr, "usage: %s --cpu kx5|z180 [--org ADDRESS] FILE\n"
                         "  ADDRESS is 16-bit, or page and offset as 0xPPOOOO\n", tool);
    return 2;
}

// Opens the input file in binary mode; says on stderr why when it cannot.
inline bool openToolInput(const char* tool, const char* file, std::ifstream& in)
{
    in.open(file, std::ios::binary);
    if (!in)
        std::fprintf(stderr, "%s: cannot read %s\n", tool, file);
    return static_cast<bool>(in);
}
