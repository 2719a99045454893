// The compiler limits file: its row table, reading with range checks, writing.
#include "compcore/tables/limits_file.h"

#include "compcore/base/memory_map.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// Reads and writes the limits as text, driven by one table that ties each line's pattern to a
// variable and a default. Reading first sets all defaults, then offers each line to the rows in
// turn and stores the value of the first row that fits. Values out of range are collected and
// shown together in one box at the end. Writing uses the same patterns, so a written file can be
// read back.
uint16_t gLimitLit = 10000;
uint16_t gLimitMac = 0;
uint16_t gLimitSym = 2500;
uint16_t gLimitRomc = 0;
uint16_t gLimitCchexf = 0;
uint16_t gLimitCcsvrm = 0;

// Row order is both the order of the written lines and the order of the search. The null variable
// of the last row ends the loops, so it must stay last.
const LimitsRow gLimitsTable[kLimitsRowCount + 1] = {
    {"error = %hd\n", reinterpret_cast<uint16_t*>(&gCompilerOptions[kOptionError]), 1},
    {"lit   = %hd\n", &gLimitLit, 15000},
    {"mac   = %hd\n", &gLimitMac, 0},
    {"sym   = %hd\n", &gLimitSym, 4000},
    {"ustk  = %hx\n", &gMemoryMap.ustk, 0x800},
    {"astk  = %hx\n", &gMemoryMap.astk, 0xD0},
    {"heap  = %hx\n", &gMemoryMap.heap, 0},
    {"free  = %hx\n", &gMemoryMap.free, 0},
    {"logr  = %hx\n", &gMemoryMap.logr, 2},
    {"logx  = %hx\n", &gMemoryMap.logx, 0xE},
    {"logxs = %hx\n", &gMemoryMap.logxs, 0x600},
    {"logrs = %hx\n", &gMemoryMap.logrs, 0xA00},
    {"roms  = %hx\n", &gMemoryMap.roms, 2},
    {"rome  = %hx\n", &gMemoryMap.rome, 0xF},
    {"romx  = %hx\n", &gMemoryMap.romx, 0xB},
    {"romg  = %hx\n", &gMemoryMap.romg, 0},
    {"ramcfg= %hd\n", &gMemoryMap.ramcfg, 1},
    {"rams  = %hx\n", &gMemoryMap.rams, 0x80},
    {"rame  = %hx\n", &gMemoryMap.rame, 0xA0},
    {"ramx  = %hx\n", &gMemoryMap.ramx, 0xC},
    {"ramg  = %hx\n", &gMemoryMap.ramg, 0},
    {"romc  = %hx\n", &gLimitRomc, 0},
    {"cchexf= %hd\n", &gLimitCchexf, 0},
    {"ccsvrm= %hd\n", &gLimitCcsvrm, 0},
    {nullptr, nullptr, 0},
};

namespace {

constexpr uint32_t kLimitsWarningText = 2141;
constexpr uint32_t kWarningCaptionText = 5001;
// fgets takes at most this many characters; a longer line arrives in pieces, each read as a line
// of its own.
constexpr int kLineLimit = 79;

// unique_ptr does not call it for a null pointer, so a failed fopen needs no care.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool isHexRow(const LimitsRow& row)
{
    return std::strstr(row.format, "%hx") != nullptr;
}

bool isSymRow(const LimitsRow& row)
{
    return row.variable == &gLimitSym;
}

// The row's pattern with the 16-bit conversion widened to 64 bits, so that a
// value that does not fit is seen instead of being cut.
std::string widePattern(const LimitsRow& row)
{
    // Turns "lit   = %hd" into "lit   = %lld". With the short form, 70000 would arrive as 4464 and
    // pass the range check. Every row needs a "%h", or replace throws.
    std::string pattern = row.format;
    const size_t at = pattern.find("%h");
    pattern.replace(at, 2, "%ll");
    return pattern;
}

// Hex rows take 0 to 0xFFFF, decimal rows the signed 16-bit range. So "lit = 40000" is rejected
// although the variable is unsigned.
bool inRange(const LimitsRow& row, long long value)
{
    if (isHexRow(row))
        return value >= 0 && value <= 0xFFFF;
    if (isSymRow(row) && value < 1)
        return false;
    return value >= INT16_MIN && value <= INT16_MAX;
}

// The row's name: its format up to the '=' without trailing blanks.
std::string rowName(const LimitsRow& row)
{
    // Needs an '=' in the format; "ramcfg= %hd" gives "ramcfg".
    std::string name(row.format, static_cast<size_t>(std::strchr(row.format, '=') - row.format));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string valueText(const LimitsRow& row, long long value)
{
    char text[32];
    // The 0x shows the base in the warning; the file itself is written without it, 0x800 as "800".
    if (isHexRow(row))
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    else
        std::snprintf(text, sizeof text, "%lld", value);
    return text;
}

// Tries the rows in table order; the first row whose pattern answers nonzero
// ends the search. A rejected value is described in the report.
void readLine(const char* line, std::string& report)
{
    for (const LimitsRow* row = gLimitsTable; row->variable; ++row) {
        long long value = 0;
        const int matched = std::sscanf(line, widePattern(*row).c_str(), &value);
        // Zero means that the text or number did not fit this row, so the next one is tried.
        if (matched == 0)
            continue;
        // The line ended before its value, as in "lit   =": the search stops and nothing changes.
        if (matched != 1)
            return;
        // A rejected value leaves what the variable held: the default, or the value of an earlier
        // line for the same row.
        if (inRange(*row, value))
            *row->variable = static_cast<uint16_t>(value);
        else
            report += "\n" + rowName(*row) + " = " + valueText(*row, value);
        return;
    }
}

void showLimitsWarning(const char* path, const std::string& report)
{
    char format[1024];
    loadResourceStringInto(kLimitsWarningText, format, sizeof format);
    char text[2048];
    // The text resource takes the path first, then the report; a long result is cut to fit the
    // buffer.
    std::snprintf(text, sizeof text, format, path, report.c_str());
    char caption[256];
    loadResourceStringInto(kWarningCaptionText, caption, sizeof caption);
    showModalBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace

int readLimitsFile(const char* path)
{
    // Done before the file is opened, so limits from an earlier read do not linger when it is
    // missing or lacks lines.
    for (const LimitsRow* row = gLimitsTable; row->variable; ++row)
        *row->variable = row->defaultValue;

    File file(std::fopen(path, "r"));
    if (!file)
        return 0;
    std::string report;
    char line[kLineLimit + 1];
    while (std::fgets(line, sizeof line, file.get()))
        readLine(line, report);
    if (!report.empty())
        showLimitsWarning(path, report);
    return 0;
}

void writeLimitsFile(const char* path)
{
    File file(std::fopen(path, "w"));
    if (!file)
        return;
    // A decimal value above 32767 is written as negative: 65535 becomes -1, which reads back as
    // 65535.
    for (const LimitsRow* row = gLimitsTable; row->variable; ++row)
        std::fprintf(file.get(), row->format, *row->variable);
}
