// The standard names the kit's library lacks (see missing_library.h).
#include "compcore/frontend/missing_library.h"

#include "compcore/codegen/operand.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/input/char_class.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"
#include "compcore/input/source_cursor.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/missing_library_names.h"
#include "platform/services/resource_strings.h"

#include <cstring>

namespace {

// The types the kit's library lacks.
constexpr const char* kMissingTypes[] = {"FILE", "fpos_t"};
// The streams it lacks, said as its file functions are.
constexpr const char* kMissingStreams[] = {"stdin", "stdout", "stderr"};

}  // namespace

symbol* declareMissingLibraryFunction(const char* name)
{
    const MissingLibraryName* missing = missingLibraryName(name);
    if (!missing || missing->returns == MissingReturn::Int)
        return nullptr;
    // A function returning a pointer to void, or nothing, as the standard
    // one does: a program's own function of that name, defined below the
    // call, is then declared the same way.
    uint32_t modifier = kLevelFunction;
    if (missing->returns == MissingReturn::Pointer)
        modifier |= kLevelPointer << kDerivationLevelBits;
    return defineSymbol(name, modifier, kTypeVoid, 0, kKindGlobal, nullptr, 0);
}

int16_t readMissingLibraryType()
{
    skipBlanks();
    for (const char* type : kMissingTypes) {
        const size_t length = std::strlen(type);
        if (std::strncmp(gSourceCursor, type, length) != 0 || isIdentifierChar(gSourceCursor[length]))
            continue;
        const char* after = gSourceCursor + length;
        while (isBlankChar(*after))
            ++after;
        // "FILE *" wherever a type is read, "sizeof(FILE)" too.
        if (*after != '*' && *after != ')')
            return 0;
        reportErrorAtCursor(loadResourceString(kMissingFileTypeText), type);
        matchToken(type);
        return kTypeVoid;
    }
    return 0;
}

unsigned missingLibraryValueText(const char* name)
{
    for (const char* stream : kMissingStreams)
        if (std::strcmp(stream, name) == 0)
            return kMissingFileTypeText;
    const MissingLibraryName* missing = missingLibraryName(name);
    return missing ? missing->text : 0;
}
