// Crash and hang capture of the fuzz drivers: a structured exception, a call
// of std::terminate or an input that runs too long writes the input being
// run into the findings folder and ends the process with a non-zero code.
#pragma once

#include <cstdint>
#include <string>

// Exit codes of a captured fault, and of a driver that could not set itself
// up (its corpus, fixtures or texts are not where the build puts them), which
// is no finding and no reason to start it again.
constexpr int kExitCrash = 3;
constexpr int kExitHang = 4;
constexpr int kExitSetUp = 5;

// Installs the handlers and starts the hang watchdog: an input that takes
// more than hangSeconds of processor time, or ten times that in wall time,
// is a hang.
void installCrashCapture(const std::string& outFolder, const char* driver, unsigned hangSeconds);
// The input now running: its bytes stay alive until disarmInput.
void armInput(uint64_t seed, uint64_t index, const std::string& input);
void disarmInput();
// Writes the running input and the reason as a finding ("<driver>-<seed>-<index>.in"
// and ".txt"); safe inside the exception filter.
void writeFinding(const char* reason);
