// STAND-INS of the project area (see project_standins.h).
#include "compcore/project/project_standins.h"

#include "gui/services/busy_lines.h"
#include "gui/services/modal_box.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

// ---- Compile state.
namespace {
struct CompilerOptionGroup {
    int16_t warningLevel = 0, indexChecks = 0, pointerChecks = 0, optionWord4 = 0,
            optimizeForSize = 0;
    int16_t lit = 15000, mac = 0, sym = 4000, cchexf = 0, romc = 0;
    WarningWords warnings{0, 0, 0};
} gOptions;
} // namespace

uint8_t gSeparateInstData = 0;

void getCompilerOptions(int16_t& warningLevel, int16_t& indexChecks, int16_t& pointerChecks,
                        int16_t& optionWord4, int16_t& optimizeForSize, int16_t& lit,
                        int16_t& mac, int16_t& sym, int16_t& ignored, int16_t& cchexf,
                        WarningWords& warnings, int16_t& romc, uint8_t& separateIandD)
{
    warningLevel = gOptions.warningLevel;
    indexChecks = gOptions.indexChecks;
    pointerChecks = gOptions.pointerChecks;
    optionWord4 = gOptions.optionWord4;
    optimizeForSize = gOptions.optimizeForSize;
    lit = gOptions.lit;
    mac = gOptions.mac;
    sym = gOptions.sym;
    ignored = 0;
    cchexf = gOptions.cchexf;
    warnings = gOptions.warnings;
    romc = gOptions.romc;
    separateIandD = gSeparateInstData;
}

void setCompilerOptions(int16_t warningLevel, int16_t indexChecks, int16_t pointerChecks,
                        int16_t optionWord4, int16_t optimizeForSize, int16_t lit, int16_t mac,
                        int16_t sym, int16_t, const int16_t* cchexf, const WarningWords* warnings,
                        uint8_t separateIandD)
{
    gOptions.warningLevel = warningLevel;
    gOptions.indexChecks = indexChecks;
    gOptions.pointerChecks = pointerChecks;
    gOptions.optionWord4 = optionWord4;
    gOptions.optimizeForSize = optimizeForSize;
    gOptions.lit = lit;
    gOptions.mac = mac;
    gOptions.sym = sym;
    gOptions.cchexf = *cchexf;
    gOptions.warnings = *warnings;
    gOptions.romc = 0;
    gSeparateInstData = separateIandD;
}

// ---- Macro table.
namespace {
std::map<std::string, std::string>& macros()
{
    static std::map<std::string, std::string> table;
    return table;
}
} // namespace

bool defineMacro(const char* name, const char* body)
{
    macros()[name] = body;
    return true;
}

void undefineMacro(const char* name)
{
    macros().erase(name);
}

const char* macroBody(const char* name)
{
    auto it = macros().find(name);
    return it == macros().end() ? nullptr : it->second.c_str();
}

// ---- Message list.
void showMessage(int asBox, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (asBox & 0xFF)
        showMessageBox(text, nullptr);
    else
        addBusyLine(text);
}

// ---- IDE shell.
char gExeDir[MAX_PATH] = "";
int32_t gPortSetting = -1;

// ---- Busy box.
uint8_t gBusyBoxOpen = 0;

namespace {
void ignoreBusyBox(bool) {}
BusyBoxObserver gBusyBoxObserver = ignoreBusyBox;
} // namespace

void closeBusyBox()
{
    gBusyBoxOpen = 0;
    gBusyBoxObserver(false);
}

void openBusyBox(const char*, const char*)
{
    gBusyBoxOpen = 1;
    gBusyBoxObserver(true);
}

BusyBoxObserver setBusyBoxObserver(BusyBoxObserver observer)
{
    BusyBoxObserver old = gBusyBoxObserver;
    gBusyBoxObserver = observer ? observer : ignoreBusyBox;
    return old;
}

// ---- Main window.
namespace {
class NoMainWindow : public ProjectMainWindow {
public:
    void visitChildren(const std::function<void(ProjectChildWindow&)>&) override {}
    bool clientZoomed() const override { return false; }
    void openProjectFile(const RecentFileEntry&) override {}
};
NoMainWindow gNoMainWindow;
ProjectMainWindow* gProjectMainWindow = &gNoMainWindow;
} // namespace

ProjectMainWindow& projectMainWindow()
{
    return *gProjectMainWindow;
}

ProjectMainWindow* setProjectMainWindow(ProjectMainWindow* window)
{
    ProjectMainWindow* old = gProjectMainWindow;
    gProjectMainWindow = window ? window : &gNoMainWindow;
    return old;
}
