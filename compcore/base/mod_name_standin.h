// STAND-IN: the least module-name key of the library master, only what the
// table key relations need (a name and the library it belongs to). The
// library master completes ModName beside its own records and removes this
// unit.
#pragma once

#include "compcore/base/qn_string.h"

class QLibEntry;

struct ModName {
    QnString name;
    QLibEntry* library = nullptr;
};

// Several modules of one name (from different libraries) lie next to each
// other in a bucket, a new one after those already present; a null library in
// a key matches any library.
template <>
struct TaKeyRelation<ModName> {
    static uint32_t hash(const ModName& key) { return hashQnSZ(key.name.text()); }
    static int compare(const ModName& a, const ModName& b)
    {
        return compareNameText(a.name.text(), b.name.text());
    }
    static bool equal(const ModName& a, const ModName& b)
    {
        return a.name == b.name && (!a.library || !b.library || a.library == b.library);
    }
    static bool walkPastOnInsert(const ModName& existing, const ModName& key)
    {
        return compare(existing, key) <= 0 && !equal(existing, key);
    }
};
