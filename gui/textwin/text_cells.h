// Character-cell arithmetic shared by the text window's layout and painting.
#pragma once

#include "gui/textwin/window_settings.h"

// Division rounding towards minus infinity; a zero divisor gives 0.
inline int floorDiv(int a, int b)
{
    if (b == 0)
        return 0;
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The tab width in columns, at least 1.
inline int tabWidth()
{
    return gTabWidth ? gTabWidth : 1;
}
