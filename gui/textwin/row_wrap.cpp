// A long text broken into rows of a window's width.
#include "gui/textwin/row_wrap.h"

#include <algorithm>

std::vector<std::string> wrapRow(const std::string& text, int columns, int indent)
{
    indent = std::max(indent, 0);
    columns = std::max(columns, indent + 1);
    std::vector<std::string> rows;
    std::size_t at = 0;
    const std::size_t end = text.size();
    do {
        const std::string lead = rows.empty() ? std::string() : std::string(static_cast<std::size_t>(indent), ' ');
        const std::size_t room = static_cast<std::size_t>(columns) - lead.size();
        std::size_t stop = end;
        std::size_t next = end;
        if (end - at > room) {
            // The last blank within the row (or just after it) ends the row;
            // without one the word is cut at the row's width.
            const std::size_t blank = text.find_last_of(' ', at + room);
            if (blank != std::string::npos && blank > at) {
                stop = blank;
                next = blank;
            } else {
                stop = next = at + room;
            }
        }
        while (stop > at && text[stop - 1] == ' ')
            --stop;
        rows.push_back(lead + text.substr(at, stop - at));
        while (next < end && text[next] == ' ')
            ++next;
        at = next;
    } while (at < end);
    return rows;
}
