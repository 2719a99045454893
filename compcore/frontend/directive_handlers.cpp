// "#use", "#funcchain", "#makechain" and "#precompile" (see
// directive_handlers.h).
#include "compcore/frontend/directive_handlers.h"

#include "compcore/codegen/code_labels.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/function_chains.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/statement_utils.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/logical_lines.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

namespace {

// The numbers select message texts: some go straight to the numbered report calls, while those
// whose text takes a name are formatted or loaded first.
constexpr unsigned kFuncchainInBiosText = 2029;
constexpr unsigned kNoChainNameText = 2030;
constexpr unsigned kNoFunctionNameText = 2048;
constexpr unsigned kUnknownFunctionText = 2130;
constexpr unsigned kNoPrecompileNameText = 2131;
constexpr unsigned kPrecompileWithoutBiosText = 3039;
constexpr unsigned kPrecompilingText = 4006;

// A library name with its terminating zero.
constexpr int16_t kLibraryNameSize = 260;
// The defined mark of a function named by "#precompile".
constexpr uint16_t kPrecompiledDefinedMark = 2;

// True only while the BIOS is compiled along with the program and is not loaded yet, so the answer
// changes during one compile.
bool inBiosPart()
{
    return gCompileWithBios && !isBiosLoaded();
}

// The finished text is passed as an argument to "%s", so a percent sign in it is not read as a
// format a second time.
void reportWithName(unsigned number, const char* name)
{
    char text[kDiagnosticTextSize];
    formatNumberedText(text, sizeof text, number, name);
    reportErrorAtCursor("%s", text);
}

}  // namespace

void parseUseDirective()
{
    // Expansion comes before the look at the cursor, because the opening quote itself may come
    // from a macro.
    expandMacros(gLineBuffer);
    skipSpacesInLine();
    // Zero stands for a bare name; an opening quote is consumed and makes the closing quote the
    // end character instead.
    char end = 0;
    if (*gSourceCursor == '"') {
        takeSourceChar();
        end = '"';
    }
    char name[kLibraryNameSize];
    readTextUntil(name, kLibraryNameSize, end);
    // An empty name, as from a pair of quotes with nothing between, is reported and neither
    // recorded nor used.
    if (!name[0]) {
        reportNameExpected();
        return;
    }
    recordBiosLibrary(name);
    useLibrary(name);
}

void parseFuncchainDirective()
{
    // The report does not end the directive: both names are still read and the function is still
    // added to the chain.
    if (inBiosPart())
        reportNumberedError(kFuncchainInBiosText);
    char chain[kIdentifierBufferSize];
    if (!readIdentifier(chain, 0)) {
        reportNumberedError(kNoChainNameText);
        return;
    }
    char function[kIdentifierBufferSize];
    if (!readIdentifier(function, 0)) {
        reportNumberedError(kNoFunctionNameText);
        return;
    }
    addChainFunction(chain, function);
}

void parseMakechainDirective()
{
    char chain[kIdentifierBufferSize];
    if (!readIdentifier(chain, 0)) {
        reportNumberedError(kNoChainNameText);
        return;
    }
    makeFunctionChain(chain);
}

void parsePrecompileDirective()
{
    if (!gCompileWithBios)
        warnNumberedTrivial(kPrecompileWithoutBiosText);
    gPrecompileMode = 1;
    // The body runs before the comma test, so at least one name is required. "a, b" takes two
    // passes, and a name that fails does not stop the list if a comma follows.
    do {
        skipSpacesInLine();
        char name[kIdentifierBufferSize];
        if (!readIdentifier(name, 0)) {
            reportNumberedError(kNoPrecompileNameText);
        } else if (symbol* entry = lookupSymbol(name, 0, gGlobalSymbols); !entry) {
            reportWithName(kUnknownFunctionText, name);
        } else {
            entry->precompiled = 1;
            // Only a nonzero mark is replaced by 2; a function whose body has not been seen keeps
            // its zero.
            if (entry->bodySeen != 0)
                entry->bodySeen = kPrecompiledDefinedMark;
            referenceCodeLabel(name, kFixupNoPatch, 0);
            showMessage(0, loadResourceString(kPrecompilingText), name);
        }
        skipSpacesInLine();
    } while (matchToken(","));
    gPendingOpcodeSlot = nullptr;
}
