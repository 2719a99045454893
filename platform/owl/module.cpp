// Modules over the program and over loaded resource libraries.
#include "platform/owl/module.h"

// Wraps a module handle and notes in owned_ whether the destructor must free it: a library loaded
// by path is released, a handle passed in is not.
TModule::TModule(HINSTANCE instance)
    : instance_(instance ? instance : GetModuleHandleA(nullptr)), owned_(false)
{
}

TModule::TModule(const char* libraryPath) : instance_(LoadLibraryA(libraryPath)), owned_(true) {}

TModule::~TModule()
{
    if (owned_ && instance_)
        FreeLibrary(instance_);
}

std::string TModule::LoadString(uint32_t number) const
{
    char text[1024];
    // Longer texts are cut to 1023 characters.
    int length = ::LoadStringA(instance_, number, text, sizeof text);
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

TModule& programModule()
{
    static TModule program;
    return program;
}
