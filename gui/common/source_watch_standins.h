// STAND-INS for the function lookup and browse dialogs and the message window
// (later work): the lookup opens nothing, the browse dialog is cancelled and
// there is no message window to forget an editor. The later work replaces
// this unit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class QModEntry;
class TWindow;
class cTextDisplay;
// Opens the function lookup dialog on a library entry found for the name.
void openFunctionLookup(TWindow* parent, QModEntry* entry, const char* name, bool readOnly, uint32_t caret);
// The message window forgets a text window that is going.
void forgetMessageEditor(cTextDisplay* window);
// The compiler messages of the file follow a change of its lines.
void shiftMessageLines(const char* fileName, int32_t from, int32_t oldEnd, int32_t newEnd);
