// The per-compile state of the reading head as a compile starts: preprocessor
// buffers, an empty message list, diagnostics on, C text, no open blocks and
// no macros. Shared by the reading-head tests and the fuzz drivers.
#pragma once

#include "compcore/base/compile_modes.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/block_matching.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/preprocessor_statics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/shell_settings.h"

inline void startReadingHead()
{
    initPreprocessorStatics();
    clearErrorList();
    gErrorCount = 0;
    gSuppressErrors = 0;
    gForceErrors = 0;
    gMaxSeriousWarnings = 100;
    gMaxTrivialWarnings = 100;
    gWatchCompileMode = 0;
    gTempCompileMode = 0;
    gDiagnosticsEnabled = 1;
    gShowSeriousWarnings = 1;
    gShowTrivialWarnings = 1;
    gSuspendBracketCheck = 0;
    gErrorSeen = 0;
    gLineConfined = 0;
    gSourceMode = 1;
    gSourceIndex = 0;
    gSourceLineCounters[0] = 0;
    gTargetCpuFlag = 0;
    gBlockStack.clear();
    gMacroTable.clear();
    resetMacroNesting();
    gLastLineEndedInQuote = 0;
}
