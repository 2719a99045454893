// The heap manager's error handler: every heap error code becomes an
// exception (xNoMem for "out of memory", xInternal for the rest) raised at a
// line of its own, so that debug mode tells the codes apart.
#pragma once

#include "platform/heap/mem_pool.h"

#include <cstdint>

// Where heap errors are raised.
constexpr const char* kHeapErrorSourceFile = "gui\\vrxapp";

// Raises the exception of the record's error code; never returns.
[[noreturn]] void MemErrHandler(MemErrorInfo* info);
