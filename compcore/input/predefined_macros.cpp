#include "compcore/input/predefined_macros.h"

#include "compcore/base/holding.h"
#include "compcore/base/target_cpu.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/line_supplier.h"
#include "compcore/input/macro_expansion.h"
#include "compcore/input/macro_table.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The CPU names in the order of their values; TARGETCPU names the one whose
// value equals gTargetCpuFlag.
const char* const kCpuNames[] = {"Z180", "KX5", "I8086", "I80186", "I80286", "I80386"};
constexpr int kCpuCount = sizeof kCpuNames / sizeof kCpuNames[0];

// The local time in the format (whose quotes make it a string literal), or
// an empty literal when the formatting fails.
void setTimeMacro(const char* name, const char* format, const std::tm* now)
{
    char text[64];
    if (!now || std::strftime(text, sizeof text, format, now) == 0)
        std::snprintf(text, sizeof text, "\"\"");
    setMacro(name, text);
}

}  // namespace

void predefineMacros()
{
    resetMacroNesting();
    if (!gCompileWithBios)
        return;
    gMacroTable.clear();
    // The compiler's own definitions stand on no source line (the map lists
    // them at line 0), like those of the prologue.
    const Holding<uint16_t> ownDefinitions(gInputState, kInputPrologue);
    for (int value = 0; value < kCpuCount; ++value) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%d", value);
        defineMacro(kCpuNames[value], digits);
    }
    if (gTargetCpuFlag >= 0 && gTargetCpuFlag < kCpuCount)
        defineMacro("TARGETCPU", kCpuNames[gTargetCpuFlag]);
    defineMacro("NO_BIOS", gIncludeBiosInImage ? "0" : "1");
    defineMacro("DEBUG_RST", gProgramRunKind == 1 ? "0" : "1");
    defineMacro("_TARGETLESS_COMPILE_", gCompileToFile ? "1" : "0");
}

void setPositionMacros(int lineOnly, int line, int includedFile)
{
    if (lineOnly) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", line);
        setMacro("__LINE__", digits);
        return;
    }
    if (!includedFile) {
        const std::time_t clock = std::time(nullptr);
        const std::tm* now = std::localtime(&clock);
        setTimeMacro("__DATE__", "\"%b %d %Y\"", now);
        setTimeMacro("__TIME__", "\"%H:%M:%S\"", now);
    }
    const char* name = includedFile ? (gCurrentFileRecord ? gCurrentFileRecord->name : nullptr) : gCompileFileName;
    std::string value;
    if (!name || !*name) {
        value = "\"No name\"";
    } else {
        value.push_back('"');
        for (const char* p = name; *p; ++p) {
            value.push_back(*p);
            if (*p == '\\')
                value.push_back('\\');
        }
        value.push_back('"');
    }
    setMacro("__FILE__", value.c_str());
}
