// STAND-INS for the message window (later work): there is no message window
// to forget an editor. The later work replaces this unit.
#pragma once

#include <cstdint>

class cTextDisplay;
// The message window forgets a text window that is going.
void forgetMessageEditor(cTextDisplay* window);
// The compiler messages of the file follow a change of its lines.
void shiftMessageLines(const char* fileName, int32_t from, int32_t oldEnd, int32_t newEnd);
