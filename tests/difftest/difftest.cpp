// difftest: a test tool that generates random well-defined programs of the
// dialect, compiles each for both CPUs by compilefile's road, runs it on the
// simulator and compares its result area with what the generator's model of
// C computed:
//   difftest --seeds A-B [--cpu kx5|z180] [--work DIR] [--known FILE] [--keep DIR]
//   difftest --print SEED
//   difftest --reduce SEED --cpu kx5|z180 [--work DIR]
//   difftest --run FILE.c [--cpu kx5|z180] [--work DIR]
//   difftest --matrix A-B [--cpu kx5|z180] [--work DIR] [--keep DIR]
//   difftest --reach A-B [--cpu kx5|z180] [--work DIR] [--keep DIR]
// --seeds prints one line per failing program and CPU ("seed N CPU: KIND:
// DETAIL") and "K/N programs agree". --known names a list of seeds that fail
// today for a fault still open ("SEED CPU # the fault" lines): those print as
// known and do not fail the run, but one that agrees fails it, so that the
// list shrinks as faults are mended. --keep writes each failing program
// there. --print writes the program of a seed with its expected results;
// --reduce shrinks the program of a seed while it fails the same way; --run
// compiles and runs a program of the user's and prints how it stopped and
// the result area's first 64 bytes. --matrix runs programs A to B of the
// operand matrix's full product (kMatrixProgramCases cases each), each with
// the IDE's settings and with the compiler's start values, and prints one
// line per failing program, CPU and setting and "K/N matrix programs agree".
// --reach does the same for the frame-reach matrix's full product
// (kReachProgramCases cases each): "K/N reach programs agree".
// Exit code: 0 when every program agrees (or is a known failure), 1 when
// not, 2 for a bad command line or a work folder that cannot be made.
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/register_check.h"
#include "tests/compcore/asm/tool_options.h"
#include "tests/difftest/frame_reach.h"
#include "tests/difftest/generator.h"
#include "tests/difftest/operand_matrix.h"
#include "tests/difftest/printer.h"
#include "tests/difftest/reducer.h"
#include "tests/difftest/runner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace difftest;

struct Options {
    uint64_t first = 0, last = 0;
    bool seeds = false, print = false, reduce = false, matrix = false, reach = false;
    std::vector<int> cpus{kMakerCpu, kZ180Cpu};
    std::string work = "difftest-work";
    std::string known, keep, run;
};

bool parseRange(const std::string& text, Options& options)
{
    char* end = nullptr;
    options.first = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str())
        return false;
    if (*end == '-') {
        const char* second = end + 1;
        options.last = std::strtoull(second, &end, 10);
        if (end == second)
            return false;
    } else {
        options.last = options.first;
    }
    return *end == 0 && options.first <= options.last;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((arg == "--seeds" || arg == "--print" || arg == "--reduce" || arg == "--matrix" || arg == "--reach") &&
            hasValue) {
            (arg == "--seeds"    ? options.seeds
             : arg == "--print"  ? options.print
             : arg == "--matrix" ? options.matrix
             : arg == "--reach"  ? options.reach
                                 : options.reduce) = true;
            if (!parseRange(argv[++i], options))
                return false;
        } else if (arg == "--cpu" && hasValue) {
            int cpu = 0;
            if (!parseToolCpu(argv[++i], cpu))
                return false;
            options.cpus = {cpu};
        } else if (arg == "--run" && hasValue) {
            options.run = argv[++i];
        } else if (arg == "--work" && hasValue) {
            options.work = argv[++i];
        } else if (arg == "--known" && hasValue) {
            options.known = argv[++i];
        } else if (arg == "--keep" && hasValue) {
            options.keep = argv[++i];
        } else {
            return false;
        }
    }
    if (options.reduce && options.cpus.size() != 1)
        return false;
    return options.seeds + options.print + options.reduce + options.matrix + options.reach + !options.run.empty() ==
           1;
}

int usage()
{
    std::fprintf(stderr, "usage: difftest --seeds A-B [--cpu kx5|z180] [--work DIR] [--known FILE] [--keep DIR]\n"
                         "       difftest --print SEED\n"
                         "       difftest --reduce SEED --cpu kx5|z180 [--work DIR]\n"
                         "       difftest --run FILE.c [--cpu kx5|z180] [--work DIR]\n"
                         "       difftest --matrix A-B [--cpu kx5|z180] [--work DIR] [--keep DIR]\n"
                         "       difftest --reach A-B [--cpu kx5|z180] [--work DIR] [--keep DIR]\n");
    return 2;
}

// "SEED CPU" of the known failures, with the rest of each line.
std::map<std::string, std::string> readKnown(const std::string& path, bool& ok)
{
    std::map<std::string, std::string> known;
    ok = true;
    if (path.empty())
        return known;
    std::ifstream in(path);
    if (!in) {
        ok = false;
        return known;
    }
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string seed, cpu;
        if (!(words >> seed >> cpu) || seed[0] == '#')
            continue;
        std::string rest;
        std::getline(words, rest);
        const size_t hash = rest.find('#');
        known[seed + " " + cpu] = hash == std::string::npos ? "" : rest.substr(hash + 1);
    }
    return known;
}

std::string programText(const Program& program, const Expectation& expectation)
{
    std::string text = printProgram(program);
    // The expectation as a comment after the program, in the corpus's words.
    return text + "/* The model's expectation:\n" + resultLines(expectation) + "*/\n";
}

int runSeeds(const Options& options, Runner& runner)
{
    bool ok = true;
    const std::map<std::string, std::string> known = readKnown(options.known, ok);
    if (!ok) {
        toolPrintf("difftest: cannot read %s\n", options.known.c_str());
        return 2;
    }
    uint64_t agree = 0, total = 0, knownCount = 0;
    bool failed = false;
    std::map<std::string, int> kinds;
    for (uint64_t seed = options.first; seed <= options.last; ++seed) {
        Expectation expectation;
        const Program program = generateProgram(seed, expectation);
        const std::string text = programText(program, expectation);
        bool all = true;
        for (int cpu : options.cpus) {
            const Verdict verdict = runner.run(text, expectation, cpu);
            const std::string key = std::to_string(seed) + " " + cpuName(cpu);
            const auto listed = known.find(key);
            if (verdict.agrees()) {
                if (listed != known.end()) {
                    toolPrintf("seed %s: agrees now but is listed as a known failure:%s\n", key.c_str(),
                               listed->second.c_str());
                    failed = true;
                }
                continue;
            }
            all = false;
            ++kinds[verdict.kind];
            if (listed != known.end()) {
                ++knownCount;
                toolPrintf("seed %s: known:%s (%s)\n", key.c_str(), listed->second.c_str(), verdict.kind.c_str());
            } else {
                failed = true;
                toolPrintf("seed %s: %s: %s\n", key.c_str(), verdict.kind.c_str(), verdict.detail.c_str());
            }
            if (!options.keep.empty()) {
                std::ofstream out(options.keep + "/seed-" + std::to_string(seed) + ".c", std::ios::binary);
                out << text;
            }
        }
        ++total;
        agree += all;
        std::fflush(stdout);
    }
    std::string figures;
    for (const auto& entry : kinds)
        figures += (figures.empty() ? " (failures: " : ", ") + entry.first + " " + std::to_string(entry.second);
    if (!figures.empty())
        figures += ")";
    toolPrintf("%llu/%llu programs agree%s", static_cast<unsigned long long>(agree),
               static_cast<unsigned long long>(total), figures.c_str());
    if (knownCount)
        toolPrintf("; %llu known failures", static_cast<unsigned long long>(knownCount));
    toolPrintf("\n");
    return failed ? 1 : 0;
}

// A matrix's programs A to B (of `programs`), each built by `make` as
// (text, expectation, cases), for each CPU with the IDE's settings and with
// the compiler's start values.
template <class Make>
int runProgramRange(const Options& options, Runner& runner, const char* label, uint64_t programs, Make make)
{
    uint64_t agree = 0, total = 0, cases = 0;
    for (uint64_t n = options.first; n <= options.last && n < programs; ++n) {
        std::string text;
        Expectation expectation;
        int count = 0;
        make(n, text, expectation, count);
        for (int cpu : options.cpus)
            for (bool ideSettings : {true, false}) {
                runner.setIdeSettings(ideSettings);
                const Verdict verdict = runner.run(text, expectation, cpu, label);
                ++total;
                cases += static_cast<uint64_t>(count);
                const char* setting = ideSettings ? "ide" : "start";
                if (verdict.agrees()) {
                    ++agree;
                    continue;
                }
                toolPrintf("%s %llu %s %s: %s: %s\n", label, static_cast<unsigned long long>(n), cpuName(cpu),
                           setting, verdict.kind.c_str(), verdict.detail.c_str());
                if (!options.keep.empty()) {
                    std::ofstream out(options.keep + "/" + label + "-" + std::to_string(n) + ".c", std::ios::binary);
                    out << text;
                }
            }
        std::fflush(stdout);
    }
    toolPrintf("%llu/%llu %s programs agree (%llu cases)\n", static_cast<unsigned long long>(agree),
               static_cast<unsigned long long>(total), label, static_cast<unsigned long long>(cases));
    return agree == total ? 0 : 1;
}

// The slice of n's program out of all cases, `per` to a program.
template <class T>
std::vector<T> programSlice(const std::vector<T>& all, uint64_t n, size_t per)
{
    const size_t from = static_cast<size_t>(n) * per;
    const size_t to = std::min(all.size(), from + per);
    return std::vector<T>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
}

int runMatrix(const Options& options, Runner& runner)
{
    const std::vector<MatrixCase> all = fullMatrix();
    const uint64_t programs = (all.size() + kMatrixProgramCases - 1) / kMatrixProgramCases;
    return runProgramRange(options, runner, "matrix", programs,
                           [&](uint64_t n, std::string& text, Expectation& expectation, int& cases) {
                               const MatrixProgram program = matrixProgram(programSlice(all, n, kMatrixProgramCases));
                               text = program.text;
                               expectation = program.expectation;
                               cases = program.cases;
                           });
}

int runReach(const Options& options, Runner& runner)
{
    const std::vector<ReachCase> all = fullReachMatrix();
    const uint64_t programs = (all.size() + kReachProgramCases - 1) / kReachProgramCases;
    return runProgramRange(options, runner, "reach", programs,
                           [&](uint64_t n, std::string& text, Expectation& expectation, int& cases) {
                               const ReachProgram program = reachProgram(programSlice(all, n, kReachProgramCases));
                               text = program.text;
                               expectation = program.expectation;
                               cases = program.cases;
                           });
}

int reduceSeed(const Options& options, Runner& runner)
{
    Expectation expectation;
    const Program program = generateProgram(options.first, expectation);
    const int cpu = options.cpus.front();
    const Verdict verdict = runner.run(printProgram(program), expectation, cpu);
    if (verdict.agrees()) {
        toolPrintf("seed %llu agrees on the %s: nothing to reduce\n", static_cast<unsigned long long>(options.first),
                   cpuName(cpu));
        return 1;
    }
    toolPrintf("reducing seed %llu on the %s: %s: %s\n", static_cast<unsigned long long>(options.first),
               cpuName(cpu), verdict.kind.c_str(), verdict.detail.c_str());
    std::fflush(stdout);
    const Program reduced = reduceProgram(program, verdict, cpu, runner, [](const std::string& line) {
        std::fprintf(stderr, "difftest: %s\n", line.c_str());
    });
    Program settled = deepCopy(reduced);
    Expectation reducedExpectation;
    std::string why;
    settleProgram(settled, reducedExpectation, why);
    const Verdict last = runner.run(printProgram(settled), reducedExpectation, cpu, "reduced");
    toolPrintf("%s", programText(settled, reducedExpectation).c_str());
    toolPrintf("/* %s: %s: %s */\n", cpuName(cpu), last.kind.c_str(), last.detail.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Every compile checks that no generated instruction overwrites a value
    // waiting in registers.
    _putenv_s(kRegisterCheckVariable, "1");
    Options options;
    if (!parseOptions(argc, argv, options))
        return usage();
    bufferToolOutput();
    return runToolGuarded(
        "difftest",
        [&] {
            if (options.print) {
                Expectation expectation;
                const Program program = generateProgram(options.first, expectation);
                toolPrintf("%s", programText(program, expectation).c_str());
                return 0;
            }
            Runner runner;
            std::string why;
            if (!runner.prepare(options.work, why)) {
                toolPrintf("difftest: %s\n", why.c_str());
                return 2;
            }
            if (!options.run.empty()) {
                // The compile moves the current folder.
                const std::string path = std::filesystem::absolute(options.run).string();
                int code = 0;
                for (int cpu : options.cpus) {
                    std::vector<std::string> lines;
                    code |= runner.runFile(path, cpu, 64, lines);
                    toolPrintf("%s:\n", cpuName(cpu));
                    for (const std::string& line : lines)
                        toolPrintf("  %s\n", line.c_str());
                }
                return code ? 1 : 0;
            }
            if (options.matrix)
                return runMatrix(options, runner);
            if (options.reach)
                return runReach(options, runner);
            return options.seeds ? runSeeds(options, runner) : reduceSeed(options, runner);
        },
        1);
}
