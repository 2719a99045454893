// The static locals placed in the constants (see constant_statics.h).
#include "compcore/frontend/constant_statics.h"

#include "compcore/codegen/operand.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/resource_strings.h"

#include <map>

namespace {

constexpr unsigned kChangedStaticText = 2215;
constexpr size_t kShownInitialiser = 16;

struct Initialised {
    std::string name;
    std::string initialiser;
};

// By symbol entry; the name is kept as well, since a later function's
// locals may reuse an entry's place.
std::map<const symbol*, Initialised>& initialisedStatics()
{
    static std::map<const symbol*, Initialised> statics;
    return statics;
}

}  // namespace

void noteStaticLocal(const symbol* entry, const std::string& initialiser)
{
    if (initialiser.empty())
        initialisedStatics().erase(entry);
    else
        initialisedStatics()[entry] = {entry->name, initialiser};
}

bool reportChangedConstantStatic(const object& op)
{
    if (op.location != kLocLocalStatic || !op.symbol)
        return false;
    const auto found = initialisedStatics().find(op.symbol);
    if (found == initialisedStatics().end() || found->second.name != op.symbol->name)
        return false;
    const Initialised& s = found->second;
    // A long initialiser is cut, so that the message stays whole in the list.
    std::string value = s.initialiser;
    if (value.size() > kShownInitialiser)
        value = value.substr(0, kShownInitialiser - 3) + "...";
    reportErrorAtCursor(loadResourceString(kChangedStaticText), s.name.c_str(), value.c_str(), value.c_str());
    return true;
}
