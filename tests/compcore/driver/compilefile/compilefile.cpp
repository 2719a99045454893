// compilefile: a test tool that compiles a C program to image files the way
// the IDE's targetless compile command does (the BIOS, then the program,
// through compileProgram), writing ".bin", "HEX", "brk", ".map" and the
// "ROM"/"BDL"/"HDL" intermediates beside the program:
//   compilefile [--cpu kx5|z180] [--project FILE.vrp] [--lib-dir FILE]
//               [--bios FILE] PROGRAM.c
// Without --lib-dir and --bios it takes the build's run-time kit and the
// kit's BIOS for the CPU. Every message prints as
// "FILE(LINE,COL): error|warning NNN: text", every box as "box: CAPTION:
// TEXT". Exit code: 0 clean, 1 errors, 2 the compile could not start (a bad
// command line, a missing library directory, BIOS or program file).
// From the shell, after ./run-tests has built it and made the Wine prefix:
//   WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
//   wine build/bin/compilefile.exe --cpu kx5 prog.c
#include "tests/compcore/asm/tool_options.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool parseOptions(int argc, char** argv, CompileFileOptions& options)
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
        } else if (options.program.empty() && arg.compare(0, 2, "--") != 0) {
            options.program = arg;
        } else {
            return false;
        }
    }
    return !options.program.empty();
}

int usage()
{
    std::fprintf(stderr, "usage: compilefile [--cpu kx5|z180] [--project FILE.vrp] [--lib-dir FILE] "
                         "[--bios FILE] PROGRAM.c\n");
    return kCompileCouldNotStart;
}

}  // namespace

int main(int argc, char** argv)
{
    CompileFileOptions options;
    if (!parseOptions(argc, argv, options))
        return usage();
    bufferToolOutput();
    return runToolGuarded(
        "compilefile",
        [&] {
            std::vector<std::string> lines;
            const int code = compileFileToImages(options, lines);
            for (const std::string& line : lines)
                toolPrintf("%s\n", line.c_str());
            return code;
        },
        kCompileFailed);
}
