// The command hints: the language library's COMMAND_HINTS data, entries of
// "number=text|", read once.
#include "gui/app/shell/command_hints.h"

#include "gui/app/shell/language_library.h"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <string_view>

namespace {

using HintTable = std::map<uint32_t, std::string>;

// The view points straight into the module's resource, so it holds only while that library stays
// loaded; readHints copies the texts out. A missing module or resource gives an empty view.
std::string_view hintData()
{
    const HMODULE module = gResourceModuleHandle;
    HRSRC found = module ? FindResourceA(module, "COMMAND_HINTS", MAKEINTRESOURCEA(10)) : nullptr;
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return data ? std::string_view(data, SizeofResource(module, found)) : std::string_view();
}

HintTable readHints(std::string_view data)
{
    HintTable table;
    while (!data.empty()) {
        const std::size_t end = data.find('|');
        const std::string_view entry = data.substr(0, end);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            const std::string number(entry.substr(0, equals));
            // An entry 31=Text is stored under 31. A repeated number keeps its last text, and one
            // that does not start with digits lands under 0.
            table[static_cast<uint32_t>(std::strtoul(number.c_str(), nullptr, 10))] = entry.substr(equals + 1);
        }
        // The last entry may lack its bar. Without this break, npos + 1 would wrap to 0, nothing
        // would be removed and the loop would not end.
        if (end == std::string_view::npos)
            break;
        data.remove_prefix(end + 1);
    }
    return table;
}

} // namespace

std::string commandHint(uint32_t command)
{
    // Read at the first use that finds the language library loaded.
    static HintTable hints;
    if (hints.empty())
        hints = readHints(hintData());
    const auto found = hints.find(command);
    return found == hints.end() ? std::string() : found->second;
}
