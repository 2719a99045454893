// The compile-table set-up and the per-compile and per-pass resets.
#include "compcore/tables/compile_tables.h"

#include "compcore/asm/line_assembler.h"
#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/function_chains.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_compile_cache.h"
#include "compcore/driver/map_file.h"
#include "compcore/frontend/control_statements.h"
#include "compcore/frontend/costatement.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/loop_contexts.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/switch_statement.h"
#include "compcore/frontend/library_yield.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/dialect_names.h"
#include "compcore/input/construct_recovery.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/predefined_macros.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/limits_file.h"
#include "compcore/tables/table_alloc.h"
#include "compcore/tables/tag_tables.h"
#include "compcore/tables/unique_label.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <float.h>

#include <cstdio>
#include <cstring>

uint8_t* gPrototypeRecords = nullptr;
uint16_t gPrototypeRecordCount = 0;
uint16_t gNextPrototypeOffset = kPrototypeRecordSize;
char gGeneratedLabelPrefix[33] = {};

namespace {

constexpr uint32_t kPrototypeSettingText = 2144;
constexpr uint32_t kWarningCaptionText = 5001;

bool gTablesAllocated = false;
char* gFirstLineArea = nullptr;

// The setting when it lies in 2 to 9362, else the default after a warning box.
uint16_t prototypeRecordCount()
{
    const uint16_t setting = gFunctionPrototypeTableSize;
    if (setting >= kMinPrototypeRecords && setting <= kMaxPrototypeRecords)
        return setting;
    char format[512];
    loadResourceStringInto(kPrototypeSettingText, format, sizeof format);
    char text[1024];
    std::snprintf(text, sizeof text, format, static_cast<int>(setting),
                  static_cast<int>(kDefaultPrototypeRecords));
    char caption[256];
    loadResourceStringInto(kWarningCaptionText, caption, sizeof caption);
    showModalBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING);
    return kDefaultPrototypeRecords;
}

void allocateTables()
{
    allocStatementCompilerRecords();
    gFirstLineArea = static_cast<char*>(allocCompileTable(kFirstLineAreaSize));
    setLineStart(gFirstLineArea);
    allocTagTables();
    allocSymbolAreas(gLimitSym);
    gPrototypeRecordCount = prototypeRecordCount();
    gPrototypeRecords = static_cast<uint8_t*>(
        allocCompileTable(static_cast<size_t>(gPrototypeRecordCount) * kPrototypeRecordSize));
    allocStatementCompilerStacks();
    allocBiosCacheTables();
}

void setGeneratedLabelPrefix()
{
    std::strncpy(gGeneratedLabelPrefix, makeUniqueLabel("_"), sizeof gGeneratedLabelPrefix - 1);
}

void resetFrontEndState()
{
    clearStringPairMap();
    resetCodeGeneratorFlags();
    forgetRefusedDialectNames();
    forgetWithdrawnDeclarations();
}

}  // namespace

void initCompilerTables()
{
    if (!gTablesAllocated) {
        allocateTables();
        gTablesAllocated = true;
    }

    gAnymemThreshold = kDefaultAnymemThreshold;
    // A push left open by the last compile ends with it.
    resetDefaultStackTops();
    clearInsertionLog();
    clearAssemblerPassFlags();
    clearPendingLibraryNames();
    initFixupTables();
    // Uses are recorded from the start of every compile (the for statement
    // clears the switch only while it measures a clause).
    gFixupsEnabled = 1;
    if (gCompileWithBios)
        clearFileList();
    openMapFile();
    resetFuncblkInitList();
    resetFunctionChains();
    clearLinkedFlags(gModuleMaster);
    // Also clears the written-block bitmap: a compile whose transfer was
    // skipped must not send its blocks with the next one.
    resetEmitCompileState();
    placeLocalTableAtStart();

    if (gCompileWithBios) {
        clearGlobalSymbols();
        placeLocalTableAtStart();
        clearGlobalTags();
        clearLocalTags();
        std::memset(gPrototypeRecords, 0,
                    static_cast<size_t>(gPrototypeRecordCount) * kPrototypeRecordSize);
        gNextPrototypeOffset = kPrototypeRecordSize;
        setModuleRecording(gModuleMaster, false);
        clearUsedModules(gModuleMaster);
        recordSymbolRestoreMark();
    } else {
        setModuleRecording(gModuleMaster, true);
    }

    resetStatementCompilerTables();
    resetControlStatementState();
    predefineMacros();
    clearCurrentLine();
    setGeneratedLabelPrefix();
    resetFrontEndState();
    gDiagnosticsEnabled = 1;
    resetCompileCounters();
}

bool compileTablesAllocated()
{
    return gTablesAllocated;
}

void releaseCompileTables()
{
    if (!gTablesAllocated)
        return;
    freeSymbolAreas();
    freeTagTables();
    freeCompileTable(gPrototypeRecords);
    gPrototypeRecords = nullptr;
    gPrototypeRecordCount = 0;
    static char emptyLine[1] = {0};
    setLineStart(emptyLine);
    freeCompileTable(gFirstLineArea);
    gFirstLineArea = nullptr;
    freeFixupTables();
    releaseLiteralStore();
    gTablesAllocated = false;
}

void resetCompileState()
{
    placeLocalTableAtStart();
    zeroLocalEntries();
    clearInsertionLog();
    reportUndefinedLabels(1);
    resetCodeGeneratorFlags();
    clearCurrentLine();
    resetStatementCompilerTables();
    resetControlStatementState();
    gUniqueLabelCounter = 0;
    setGeneratedLabelPrefix();
    resetFrontEndState();
    resetCompileCounters();
}

void resetCompileCounters()
{
    // Round to nearest with every exception masked: a constant folded to an
    // invalid value (0.0/0.0) becomes NaN and is reported as a diagnostic
    // instead of trapping inside the IDE.
    _controlfp(_MCW_EM | _RC_NEAR, _MCW_EM | _MCW_RC);
    gErrorCount = 0;
    gSuppressErrors = 0;
    // An error reported outside an expression is never taken back by an
    // expression level: left set, it would skip the next compile's first load.
    gErrorSeen = 0;
    resetConstructRecovery();
    resetMacroNesting();
    gSourceIndex = 0;
}
