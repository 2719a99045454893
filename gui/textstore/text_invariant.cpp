// The stop on a broken invariant of the text buffers.
#include "gui/textstore/text_invariant.h"

#include "platform/services/modal_box.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

void stopOnBrokenInvariant(const char* condition, const char* sourceFile, int line)
{
    char text[512];
    std::snprintf(text, sizeof text, "Assertion failed: %s\nFile: %s, Line: %d", condition,
                  sourceFile, line);
    showModalBox(GetActiveWindow(), text, nullptr, MB_OK | MB_ICONSTOP);
    std::abort();
}
