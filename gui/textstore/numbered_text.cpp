// Formats numbered texts: the format is our own resource text, never user text.
#include "gui/textstore/numbered_text.h"

#include "platform/services/resource_strings.h"

#include <cstdarg>
#include <cstdio>

std::string formatNumberedText(uint32_t number, ...)
{
    char format[512];
    loadResourceStringInto(number, format, sizeof format);
    char text[1024];
    va_list arguments;
    va_start(arguments, number);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}
