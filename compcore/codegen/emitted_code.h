// Reading back the instructions a function has emitted so far, as text.
#pragma once

#include "compcore/base/addr24.h"

#include <functional>
#include <string>

// Calls visit with each instruction emitted from start up to the code
// cache's current end, in order, while visit answers true: its text, and
// whether the disassembler knows it (bytes it does not know come as one
// instruction of their own). Answers false when the code ends inside an
// instruction or visit stopped the walk, true when every one was visited.
using InstructionVisit = std::function<bool(const std::string& text, bool known)>;
bool forEachInstructionSince(ADDR24 start, const InstructionVisit& visit);
