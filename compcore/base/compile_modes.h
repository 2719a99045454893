// The compile-mode flags that tell every compiler part what kind of compile
// is running: a watch expression, or a temporary pass such as a watch compile.
#pragma once

#include <cstdint>

// Non-zero while a watch expression is compiled: diagnostics are thrown as
// xWatch instead of being listed, and the memory map's code bounds stay put.
extern uint16_t gWatchCompileMode;

// Non-zero while the current compile pass is a temporary one (a watch
// compile): its definitions are logged so that they can be undone.
extern uint16_t gTempCompileMode;
