// The code generator's check of itself: in checking mode every instruction
// it emits is compared with what the registers hold. An instruction that
// writes a register holding the operand that waits for its push (the left
// operand of an operator while the right one is worked out) or the live
// frame pointer stops the compile with an internal error naming the
// instruction and the value, where it would otherwise leave a wrong result
// without a word.
#pragma once

#include "compcore/base/addr24.h"

#include <cstdint>
#include <string>

// The environment variable that turns the checking mode on ("1") for every
// compile of the process and of the processes it starts.
constexpr char kRegisterCheckVariable[] = "VIREON_CHECK_REGISTERS";

// Reads the switch; called at each compile's start.
void readRegisterCheckSwitch();
bool registerCheckOn();

// The single registers and pairs an instruction writes, one bit each
// (kRegisterB .. kRegisterL and A as in RegisterCode, bit 7 for IX, bit 8
// for IY); calls and jumps write none that the check follows.
uint32_t registersWrittenBy(const std::string& instruction);

// Checks one assembly line before it is assembled.
void checkGeneratedLine(const char* line);
// Checks every instruction emitted from start to the current code address.
void checkEmittedSince(ADDR24 start);

// While a function's frame is set up, IX is its frame pointer from the end of
// the entry code to the start of each exit code.
void setFramePointerLive(bool live);
bool framePointerLive();

// Held for the code that writes IX on purpose (a frame's entry and exit).
class FramePointerWrites {
public:
    FramePointerWrites();
    ~FramePointerWrites();
    FramePointerWrites(const FramePointerWrites&) = delete;
    FramePointerWrites& operator=(const FramePointerWrites&) = delete;

private:
    bool saved_;
};
