// The runner: a program compiled for one CPU by compilefile's road against a
// private copy of the run-time kit, its image run on the simulator from reset
// to the exit stop within a step limit, and its result area compared with
// the oracle's expectation.
#pragma once

#include "tests/difftest/oracle.h"

#include <string>
#include <vector>

namespace difftest {

struct Verdict {
    std::string kind;     // empty when the program agrees; else "wrong value",
                          // "step limit", "illegal opcode", "refused",
                          // "internal error" or another stop of the simulator
    std::string detail;   // the first wrong value, message or stop place
    bool agrees() const { return kind.empty(); }
};

class Runner {
public:
    // Makes the work folder and copies the build's kit into it; false (with
    // why) when it cannot.
    bool prepare(const std::string& workFolder, std::string& why);

    // Writes the program as NAME.c in the work folder, compiles and runs it.
    Verdict run(const std::string& text, const Expectation& expectation, int cpu, const std::string& name = "prog");

    // Compiles and runs a C file of the user's as run() does; the stop and
    // the result area's first bytes go into the lines.
    int runFile(const std::string& path, int cpu, int bytes, std::vector<std::string>& lines);

    std::string folder() const { return folder_; }
    // Off: compile with the compiler's start values (no run-time checks)
    // in place of the IDE's settings.
    void setIdeSettings(bool on) { ideSettings_ = on; }

private:
    std::string folder_;
    bool ideSettings_ = true;
};

const char* cpuName(int cpu);

}  // namespace difftest
