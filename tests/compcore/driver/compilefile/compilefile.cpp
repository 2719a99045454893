// compilefile: a test tool that compiles a C program to image files the way
// the IDE's targetless compile command does (the BIOS, then the program,
// through compileProgram), writing ".bin", "HEX", "brk", ".map" and the
// "ROM"/"BDL"/"HDL" intermediates beside the program:
//   compilefile [--cpu kx5|z180] [--project FILE.vrp] [--lib-dir FILE]
//               [--bios FILE] [--time [--repeat N]] PROGRAM.c
// Without --lib-dir and --bios it takes the build's run-time kit and the
// kit's BIOS for the CPU. Every message prints as
// "FILE(LINE,COL): error|warning NNN: text", every box as "box: CAPTION:
// TEXT". --time (for bench/) adds a line with the milliseconds of the BIOS
// compile and of the program's compile inside the process; with --repeat N
// the program is compiled N times after the BIOS and the line gives the
// median, the least and the most. Exit code: 0 clean, 1 errors, 2 the compile could not start (a bad
// command line, a missing library directory, BIOS or program file).
// From the shell, after ./run-tests has built it and made the Wine prefix:
//   WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
//   wine build/bin/compilefile.exe --cpu kx5 prog.c
#include "tests/compcore/asm/tool_options.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool parseOptions(int argc, char** argv, CompileFileOptions& options, bool& timed)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--cpu" && hasValue) {
            if (!parseToolCpu(argv[++i], options.cpu))
                return false;
        } else if (arg == "--project" && hasValue) {
            options.project = argv[++i];
        } else if (arg == "--lib-dir" && hasValue) {
            options.libDir = argv[++i];
        } else if (arg == "--bios" && hasValue) {
            options.bios = argv[++i];
        } else if (arg == "--time") {
            timed = true;
        } else if (arg == "--repeat" && hasValue) {
            options.programCompiles = std::atoi(argv[++i]);
            if (options.programCompiles < 1)
                return false;
        } else if (options.program.empty() && arg.compare(0, 2, "--") != 0) {
            options.program = arg;
        } else {
            return false;
        }
    }
    return !options.program.empty() && (timed || options.programCompiles == 1);
}

void printTimes(const CompileTimes& times)
{
    std::vector<double> program = times.program;
    std::sort(program.begin(), program.end());
    if (program.empty()) {
        toolPrintf("time: bios %.1f ms\n", times.bios);
        return;
    }
    toolPrintf("time: bios %.1f ms, program %.2f ms (median of %u; least %.2f, most %.2f)\n", times.bios,
               program[(program.size() - 1) / 2], static_cast<unsigned>(program.size()), program.front(),
               program.back());
}

int usage()
{
    std::fprintf(stderr, "usage: compilefile [--cpu kx5|z180] [--project FILE.vrp] [--lib-dir FILE] "
                         "[--bios FILE] [--time [--repeat N]] PROGRAM.c\n");
    return kCompileCouldNotStart;
}

}  // namespace

int main(int argc, char** argv)
{
    CompileFileOptions options;
    bool timed = false;
    if (!parseOptions(argc, argv, options, timed))
        return usage();
    bufferToolOutput();
    return runToolGuarded(
        "compilefile",
        [&] {
            std::vector<std::string> lines;
            CompileTimes times;
            const int code = compileFileToImages(options, lines, timed ? &times : nullptr);
            for (const std::string& line : lines)
                toolPrintf("%s\n", line.c_str());
            if (timed)
                printTimes(times);
            return code;
        },
        kCompileFailed);
}
