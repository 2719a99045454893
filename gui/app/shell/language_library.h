// Finding and loading the language resource library at start-up, and the
// optional exports of a double-byte language library.
#pragma once

#include "compcore/input/char_class.h"
#include "platform/owl/module.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstddef>

// Path of the resource library to load (260 bytes): "ENGLISH.DLL" unless the
// setting "Resource Module" names another.
extern char gResourceModulePath[MAX_PATH];

// The class library's module over the loaded resource library (null before
// start-up made it and after shut-down freed it).
extern TModule* gResourceModule;

// The optional input-method functions of a double-byte language library are
// gMoveImeConvertWinHook and gSetImeFontHook of platform/services/
// resource_strings.h; gExtraAlphaHook is the character class table's
// (compcore/input/char_class.h).

// Loads the library named by gResourceModulePath from the executable's folder
// (exeDir ends in a backslash), falling back to "ENGLISH.DLL" and then to
// "JAPANESE.DLL" of the same folder with a message box each time (never
// through the library search, which would also look in the working folder). Stores the handle in
// gResourceModuleHandle and returns it; on total failure shows "Cannot find
// valid resource module!" and returns null.
HMODULE loadLanguageLibrary(const char* exeDir);

// When text 1111 is not the English marker, looks up the three exports of a
// double-byte language library, reporting each one that is missing.
void lookUpLanguageHooks(HMODULE library);

// Frees the resource library (last step of shut-down).
void freeLanguageLibrary();
