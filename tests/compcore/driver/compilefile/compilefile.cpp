// compilefile: a test tool that compiles a C program to image files the way
// the IDE's targetless compile command does (the BIOS, then the program,
// through compileProgram), writing ".bin", "HEX", "brk", ".map" and the
// "ROM"/"BDL"/"HDL" intermediates beside the program:
//   compilefile [--cpu kx5|z180] [--project FILE.vrp] [--lib-dir FILE]
//               [--bios FILE] [--old-settings] [--rounds N] [--time [--repeat N]] PROGRAM.c
// It compiles with the settings the IDE starts with: the factory project
// (unless --project names another) and "No Bouncers" at its built-in 1.
// --old-settings compiles with the compiler's own start values instead (no
// project, no run-time checks, "No Bouncers" 0).
// Without --lib-dir and --bios it takes the build's run-time kit and the
// kit's BIOS for the CPU. With --rounds it compiles N times in a row with
// the image's time stamp fixed and checks every round's output files (the
// program's and the BIOS's) against the first round's: a file that differs
// (or cannot be read) prints "round K: FILE ..." and the tool exits 1. Two such
// runs started at once against one library folder show whether compiles
// that share it spoil each other's files. Every message prints as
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

#include "compcore/codegen/startup_code.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int64_t kFixedClockSeconds = 1700000000;
constexpr unsigned long kMaxRounds = 10000;
constexpr int kOpenAttempts = 100;
constexpr DWORD kOpenPauseMs = 10;

std::string fullPath(const std::string& path)
{
    if (path.empty())
        return path;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length && length < sizeof full ? std::string(full, length) : path;
}

// The output files of a compile of `source` (beside it, named after it).
std::vector<std::string> outputFilesOf(const std::string& source, bool withBios)
{
    std::string stem = source;
    const size_t name = stem.find_last_of("\\/");
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos && (name == std::string::npos || dot > name))
        stem.erase(dot);
    std::vector<std::string> files;
    for (const char* extension : {"rom", "BDL", "HDL", "brk", "map"})
        files.push_back(stem + "." + extension);
    if (!withBios)
        for (const char* extension : {"bin", "HEX"})
            files.push_back(stem + "." + extension);
    return files;
}

// The file's bytes; false when it cannot be read. A file that another
// compile is just renaming into place is held for a moment.
bool readBytes(const std::string& path, std::string& bytes)
{
    for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return true;
        }
        Sleep(kOpenPauseMs);
    }
    return false;
}

struct RoundFile {
    std::string path;
    std::string bytes;
};

// Compiles `rounds` times; each round's exit code and output files must equal
// the first round's.
int compileRounds(CompileFileOptions options, unsigned long rounds)
{
    setStartupClock({kFixedClockSeconds, 0, false});
    // A compile makes the library folder the current one: the paths are
    // taken from where the tool started.
    for (std::string* path : {&options.project, &options.libDir, &options.bios, &options.program})
        *path = fullPath(*path);
    const std::string bios = options.bios.empty() ? kitBiosFor(kitFolderBesideProgram(), options.cpu) : options.bios;
    std::vector<RoundFile> first;
    int firstCode = 0;
    for (unsigned long round = 1; round <= rounds; ++round) {
        std::vector<std::string> lines;
        const int code = compileFileToImages(options, lines);
        if (round == 1) {
            for (const std::string& line : lines)
                toolPrintf("%s\n", line.c_str());
            firstCode = code;
            if (code == kCompileCouldNotStart)
                return code;
            for (const auto& files : {outputFilesOf(options.program, false), outputFilesOf(bios, true)})
                for (const std::string& path : files) {
                    RoundFile file{path, {}};
                    if (readBytes(path, file.bytes))
                        first.push_back(std::move(file));
                }
            continue;
        }
        bool same = code == firstCode;
        if (!same)
            toolPrintf("round %lu: exit code %d, round 1 gave %d\n", round, code, firstCode);
        for (const RoundFile& file : first) {
            std::string bytes;
            if (!readBytes(file.path, bytes)) {
                toolPrintf("round %lu: %s cannot be read\n", round, file.path.c_str());
                same = false;
            } else if (bytes != file.bytes) {
                toolPrintf("round %lu: %s differs from round 1 (%zu bytes, round 1 %zu)\n", round,
                           file.path.c_str(), bytes.size(), file.bytes.size());
                same = false;
            }
        }
        if (!same)
            return kCompileFailed;
    }
    return firstCode;
}

bool parseOptions(int argc, char** argv, CompileFileOptions& options, unsigned long& rounds, bool& timed)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--cpu" && hasValue) {
            if (!parseToolCpu(argv[++i], options.cpu))
                return false;
        } else if (arg == "--old-settings") {
            options.ideSettings = false;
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
        } else if (arg == "--rounds" && hasValue) {
            char* end = nullptr;
            rounds = std::strtoul(argv[++i], &end, 10);
            if (*end || rounds < 1 || rounds > kMaxRounds)
                return false;
        } else if (options.program.empty() && arg.compare(0, 2, "--") != 0) {
            options.program = arg;
        } else {
            return false;
        }
    }
    return !options.program.empty() && (timed || options.programCompiles == 1) && !(timed && rounds > 0);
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
                         "[--bios FILE] [--old-settings] [--rounds N] [--time [--repeat N]] PROGRAM.c\n");
    return kCompileCouldNotStart;
}

}  // namespace

int main(int argc, char** argv)
{
    CompileFileOptions options;
    unsigned long rounds = 0;
    bool timed = false;
    if (!parseOptions(argc, argv, options, rounds, timed))
        return usage();
    bufferToolOutput();
    return runToolGuarded(
        "compilefile",
        [&] {
            if (rounds > 0)
                return compileRounds(options, rounds);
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
