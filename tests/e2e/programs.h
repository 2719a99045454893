// The scenario programs: small programs of this system's dialect that a
// user would debug on the board. The comments at the ends of lines name the
// statements the scenarios look up.
#pragma once

#include <cstdint>
#include <string>

// A loop with a counter, a called function and output: it says "blink",
// counts 100 rounds of toggling the light, then reads two keys into the
// result area.
extern const char kBlinkProgram[];
// The result area's words: the last count, then the two keys read.
constexpr std::uint32_t kBlinkCount = 0xB000;
constexpr std::uint32_t kBlinkKeys = 0xB002;

// A program whose checked division reports a division by zero through the
// kit's run-time error routine.
extern const char kDivideProgram[];

// A program whose loop stores one element past the end of its array, under
// the run-time index check.
extern const char kIndexProgram[];

// A program with two errors on known lines: the undeclared names
// "missing1" and "missing2".
extern const char kBrokenProgram[];

// The 1-based line of the source that holds `marker`, and its statement
// start as a text position (line and column from 0).
int lineOf(const char* source, const std::string& marker);
std::uint32_t statementPosition(const char* source, const std::string& marker);
