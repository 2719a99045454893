// The kit's library declarations giving way to the program's own (see
// library_yield.h).
#include "compcore/frontend/library_yield.h"

#include "compcore/base/target_cpu.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/declarators.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/cc_stab.h"

#include <windows.h>

namespace {

// The entry was declared by the header of a library module that defines
// the name, and nothing has defined it yet.
bool declaredByLibraryHeader(const symbol* entry)
{
    if (!entry || entry->bodySeen || lowestLevel(entry->modifier) != kDerivationFunction || !gModuleMaster)
        return false;
    const QModEntry* module = gModuleMaster->contains(ModName{QnString(entry->name), nullptr});
    if (!module || !module->library || !entry->file)
        return false;
    return lstrcmpiA(entry->file, module->library->path.text()) == 0;
}

}  // namespace

bool yieldLibraryDeclaration(const char* name)
{
    if (gInputState != kInputProgram || gBiosCompileFlag || !name || !*name)
        return false;
    symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
    if (!declaredByLibraryHeader(entry))
        return false;
    withdrawSymbol(entry);
    return true;
}
