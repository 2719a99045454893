// The settings block of a project load and its application.
#include "compcore/project/project_settings.h"

#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_main_window.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/project/target_options_store.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <cstdio>

// Moves one loaded project's settings out of a shared block into the places that use them:
// compiler options, target link, file names and message limits. The project readers fill the block
// first, then applyProjectSettings spreads it. The block's texts are only borrowed from the
// project object, which nulls them when it is deleted, so they pass through textOf and are copied
// or parsed here, not kept.
ProjectSettings gProjectSettings{};

int16_t warningLevelOf(char letter)
{
    if (letter == 'N' || letter == 'n')
        return 0;
    if (letter == 'S' || letter == 's')
        return 1;
    // The '\0' of a zeroed block also ends here and gives level 2.
    return 2;
}

const char* warningLevelLetter(int16_t level)
{
    return level == 0 ? "N" : level == 1 ? "S" : "A";
}

namespace {

const char* textOf(const char* text)
{
    return text ? text : "";
}

// A decimal integer after optional blanks and sign; false when the text holds
// no digits there.
bool readDecimal(const char* text, int32_t& value)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Without a digit the value stays untouched, and the caller keeps its present limit.
    if (*p < '0' || *p > '9')
        return false;
    // Unsigned arithmetic lets an overlong number wrap modulo 2^32, where signed overflow would be
    // undefined.
    uint32_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        number = number * 10u + static_cast<uint32_t>(*p - '0');
    value = static_cast<int32_t>(negative ? 0u - number : number);
    return true;
}

} // namespace

bool applyProjectSettings()
{
    const ProjectSettings& s = gProjectSettings;

    // The in-RAM byte is taken as signed: 0xFF becomes 0xFFFF.
    gDebugOptions.inRam = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(s.inRam)));
    gDebugOptions.restrictWatch = s.restrictWatch;

    setTargetOptions(gProjectTargetOptions);
    setLoaderBaudRates(gProjectLoaderBaudRates.coldLoader, gProjectLoaderBaudRates.pilotBios,
                       gProjectLoaderBaudRates.bios);

    int16_t level, index, pointer, word4, optimize, ignored;
    uint16_t lit, mac, sym, cchexf, romc;
    WarningWords warnings;
    // The current options are fetched first because lit, mac, sym and cchexf have no field in the
    // block: they are handed back as they were. In warnings only the three members set below
    // change.
    uint8_t separate;
    getCompilerOptions(level, index, pointer, word4, optimize, lit, mac, sym, ignored, cchexf,
                       warnings, romc, separate);
    warnings.prototypes = s.prototypeWarnings;
    warnings.pointers = s.pointerWarnings;
    warnings.demotion = s.demotionWarnings;
    setCompilerOptions(warningLevelOf(s.warningLevel), s.indexChecks, s.pointerChecks, 0,
                       s.optimizeForSize, lit, mac, sym, 0, cchexf, warnings, s.separateIandD);

    lstrcpynA(gBiosFileName, textOf(s.biosFile), kSettingPathSize);
    lstrcpynA(gLibFileName, textOf(s.libFile), kSettingPathSize);
    lstrcpynA(gColdLoaderFileName, textOf(s.coldLoaderFile), kSettingPathSize);
    lstrcpynA(gPilotBiosFileName, textOf(s.pilotBiosFile), kSettingPathSize);

    // Must follow the copies above, since it tests the new gLibFileName. With the switch off or no
    // name, the default directory under gExeDir is used.
    if (gDebugOptions.useLibFile && gLibFileName[0] != '\0')
        lstrcpynA(gLibDirFile, gLibFileName, kSettingPathSize);
    else
        std::snprintf(gLibDirFile, kSettingPathSize, "%s%s", gExeDir, gDefaultLibDirName);

    gIncludeRst28 = s.includeRst28;
    gIncludeBios = s.includeBios;
    gPollTarget = s.pollTarget;

    int32_t n = 0;
    if (readDecimal(textOf(s.maxErrorsShown), n))
        gMaxErrors = static_cast<uint16_t>(n);
    // One limit is split in two, an odd one going to the trivial half: 25 gives 12 serious and 13
    // trivial.
    if (readDecimal(textOf(s.maxWarningsShown), n)) {
        gMaxSeriousWarnings = static_cast<uint16_t>(n / 2);
        gMaxTrivialWarnings = static_cast<uint16_t>(n - n / 2);
    }
    return true;
}
