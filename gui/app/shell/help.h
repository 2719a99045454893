// Help and the online documents: the help files through WinHelp, and the
// registered web browser with a document named in the settings.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The help files: the program's folder and the settings "HelpFile" and
// "HelpIRFile".
extern char gHelpPath[260];
extern char gInstructionHelpPath[260];

// Every call of Windows help goes through this one function, so that tests
// see the window, file, command and data asked for (the key's text for
// HELP_KEY and HELP_PARTIALKEY) without a help file. Null puts back the real
// WinHelpA; returns the function that was installed.
using WinHelpFunction = BOOL (*)(HWND window, const char* helpFile, UINT command, ULONG_PTR data);
WinHelpFunction setWinHelpFunction(WinHelpFunction function);
// Windows help through the installed function. A missing help file fails
// silently, as it does without the seam.
bool callWinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

// Help: context 0 closes it, 1 shows the contents, others that context.
void showHelp(HWND window, uint32_t context);
void showInstructionHelp(HWND window);
void showHelpIndexFor(HWND window, const char* text);
// Runs the web browser registered for http with the settings value of that
// name (the default when missing); any failure shows 4004.
void openOnlineDocument(const char* valueName, const char* defaultValue);
// The browser program in a registered open command: from the drive letter
// before the first ":" to the end of the first ".exe" after it, else to the
// last "."; empty when there is none.
std::string browserProgramOf(const char* command);
