// The language library's module.
#include "gui/textwin/language_module.h"

#include "platform/owl/module.h"
#include "platform/services/resource_strings.h"

#include <memory>

// Keeps one TModule over gResourceModuleHandle and makes a new one when that handle changes, which
// invalidates the pointer returned before.
TModule* languageModule()
{
    static std::unique_ptr<TModule> module;
    if (!module || module->GetHandle() != gResourceModuleHandle)
        module = std::make_unique<TModule>(gResourceModuleHandle);
    return module.get();
}
