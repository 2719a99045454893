// Numbered texts of the language resource library, and the rule that finds and
// loads that library at start-up.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The library handle of the loaded language resource library (null before).
extern HMODULE gResourceModuleHandle;

// The text that marks the English resource library (text 1111).
constexpr const char* kEnglishMarker = "_Qn_VRX_English_";
constexpr uint32_t kMarkerTextNumber = 1111;

// The text of a message number in one shared 1024-byte buffer that the next
// call overwrites; the empty text when the number is missing.
const char* loadResourceString(uint32_t number);

// Copies the text of a message number into the caller's buffer (at most
// size - 1 characters and a zero); returns the length, 0 when missing.
int loadResourceStringInto(uint32_t number, char* buffer, int size);

// True when the loaded library's text 1111 is the English marker.
bool resourceLibraryIsEnglish();

// The optional input-method functions of a double-byte language library
// ("MOVEIMECONVERTWIN", "SetImeFont"); null when absent, as with ours.
extern FARPROC gMoveImeConvertWinHook;
extern FARPROC gSetImeFontHook;

// Moves the input method's conversion window to a client point of the window;
// nothing without the hook.
void moveImeConvertWindow(HWND window, int x, int y);
// Tells the input method the window's font; nothing without the hook.
void setImeFont(HWND window, HFONT font);
