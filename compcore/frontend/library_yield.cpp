// The kit's library declarations giving way to the program's own (see
// library_yield.h).
#include "compcore/frontend/library_yield.h"

#include "compcore/base/target_cpu.h"
#include "compcore/frontend/declarator_record.h"
#include "compcore/frontend/declarators.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"

#include "compcore/diag/cc_er.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/source_cursor.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <map>
#include <string>

namespace {

constexpr unsigned kDeclaredUnlikeLibraryText = 3052;
constexpr unsigned kCalledUnderLibraryDeclarationText = 3053;

// Where the program declared a name whose library declaration it withdrew,
// while it has not defined the name.
struct ProgramDeclaration {
    std::string file;
    int line;
    int column;
    // The library's declaration, for a program's that says the same.
    uint32_t modifier;
    int32_t typeCode;
    uint16_t prototype;
};

// The parameter records from the offset up to their end marker (none: 0).
std::string prototypeBytes(uint16_t offset)
{
    std::string bytes;
    if (offset == 0 || !gPrototypeRecords)
        return bytes;
    for (const uint8_t* p = gPrototypeRecords + offset;; p += kPrototypeEntrySize) {
        if (*p == kPrototypeEnd || *p == kPrototypeVariadicEnd)
            return bytes + static_cast<char>(*p);
        bytes.append(reinterpret_cast<const char*>(p), kPrototypeEntrySize);
    }
}

// The program's declaration of the name says what the library's did.
bool declaredAsTheLibraryDoes(const char* name, const ProgramDeclaration& library)
{
    const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
    return entry && entry->modifier == library.modifier && entry->typeCode == library.typeCode &&
           prototypeBytes(entry->prototype) == prototypeBytes(library.prototype);
}
std::map<std::string, ProgramDeclaration> gUndefinedDeclarations;
// The first call of each name compiled against a library header's
// declaration (the line of the call).
std::map<std::string, int> gCallsUnderLibraryDeclaration;
// Names called under the library's declaration that the program declared
// afterwards: the program's declaration (with the library's), and the call.
struct CalledThenDeclared {
    ProgramDeclaration declaration;
    int callLine;
};
std::map<std::string, CalledThenDeclared> gCalledThenDeclared;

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
    const ProgramDeclaration declaration{gCurrentFileRecord ? gCurrentFileRecord->name : "", currentSourceLine(),
                                         currentSourceColumn(), entry->modifier, entry->typeCode, entry->prototype};
    gUndefinedDeclarations[name] = declaration;
    const auto call = gCallsUnderLibraryDeclaration.find(name);
    if (call != gCallsUnderLibraryDeclaration.end())
        gCalledThenDeclared.emplace(name, CalledThenDeclared{declaration, call->second});
    withdrawSymbol(entry);
    return true;
}

void noteProgramDefinition(const char* name)
{
    if (name && !gUndefinedDeclarations.empty())
        gUndefinedDeclarations.erase(name);
}

bool refuseModuleForProgramDeclaration(const char* name)
{
    const auto found = gUndefinedDeclarations.find(name ? name : "");
    if (found == gUndefinedDeclarations.end())
        return false;
    const ProgramDeclaration place = found->second;
    gUndefinedDeclarations.erase(found);
    if (declaredAsTheLibraryDoes(name, place))
        return false;
    MessageFileSwitch inFile(place.file.c_str());
    reportErrorAt(place.line, place.column, loadResourceString(kDeclaredUnlikeLibraryText), name, name);
    return true;
}

bool programMayStillDefine(const char* name)
{
    if (gBiosCompileFlag || !name || !*name)
        return false;
    if (gUndefinedDeclarations.count(name))
        return true;
    const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
    return declaredByLibraryHeader(entry) && !entry->precompiled;
}

void noteCallUnderLibraryDeclaration(const symbol* entry)
{
    if (gInputState != kInputProgram || gBiosCompileFlag || !declaredByLibraryHeader(entry))
        return;
    gCallsUnderLibraryDeclaration.emplace(entry->name, currentSourceLine());
}

void checkCallsAboveOwnDeclarations()
{
    for (const auto& [name, called] : gCalledThenDeclared) {
        if (declaredAsTheLibraryDoes(name.c_str(), called.declaration))
            continue;
        MessageFileSwitch inFile(called.declaration.file.c_str());
        reportErrorAt(called.declaration.line, called.declaration.column,
                      loadResourceString(kCalledUnderLibraryDeclarationText), name.c_str(), called.callLine,
                      name.c_str(), name.c_str());
    }
    gCalledThenDeclared.clear();
}

void forgetWithdrawnDeclarations()
{
    gUndefinedDeclarations.clear();
    gCallsUnderLibraryDeclaration.clear();
    gCalledThenDeclared.clear();
}
