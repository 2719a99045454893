// The editor, compiler and debugger options dialogs, and the commands of
// the main window that run them.
#pragma once

#include "compcore/tables/compiler_options.h"
#include "gui/app/options/options_dialog.h"

#include <cstdint>
#include <memory>
#include <string>

class cDefines;
class cRangeScroller;

constexpr uint32_t kEditorOptionsHelp = 0x1000700;
constexpr uint32_t kCompilerOptionsHelp = 0x1000800;
constexpr uint32_t kDebuggerOptionsHelp = 0x1000900;

class cDlgEdOpt : public cDialogOpt {
public:
    explicit cDlgEdOpt(TWindow* parent);

protected:
    void SetupWindow() override;
    // Stores the switches; a positive tab width is applied. Always closes.
    bool CanClose() override;
};

class cDlgCCOpt : public cDialogOpt {
public:
    explicit cDlgCCOpt(TWindow* parent);
    ~cDlgCCOpt() override;

protected:
    void SetupWindow() override;
    // Checks the message limits (a wrong one keeps the dialog open and
    // stores nothing), then stores the switches, files and limits and writes
    // the options and the defines.
    bool CanClose() override;
    const TResponseTable& GetResponseTable() const override;
    void cmBrowseLibrary();
    void cmBrowseBios();
    void cmDefines();
    void ceFollowsLibrary(TCommandEnabler& enabler);
    void ceFollowsBios(TCommandEnabler& enabler);

private:
    void browse(int editId, const char* filter, const char* title);
    // The switches and files into the option copy and the settings.
    void storeChoices();

    // The compiler option group, as getCompilerOptions hands it out.
    int16_t warningLevel_ = 0, indexChecks_ = 0, pointerChecks_ = 0, reservedWord_ = 0, optimizeForSize_ = 0;
    uint16_t lit_ = 0, mac_ = 0, sym_ = 0, cchexf_ = 0, romc_ = 0;
    int16_t unused_ = 0;
    WarningWords warnings_{};
    uint8_t separateInstData_ = 0;
    std::unique_ptr<cDefines> defines_;
};

class cDlgDbgOpt : public cDialogOpt {
public:
    explicit cDlgDbgOpt(TWindow* parent);

protected:
    void SetupWindow() override;
    // Stores the switches, the log name and the two limits, and writes the
    // project's sections.
    bool CanClose() override;
    const TResponseTable& GetResponseTable() const override;
    void ceFollowsBreakpoints(TCommandEnabler& enabler);
    void ceFollowsWatches(TCommandEnabler& enabler);

private:
    // The bars step these copies; OK stores them.
    uint16_t maxBreakpoints_;
    uint16_t maxWatches_;
    cRangeScroller* breakpointBar_;
    cRangeScroller* watchBar_;
};

// Commands 90, 91 and 92. The debugger options mark the BIOS stale when a
// debug-kernel option changed.
void runEditorOptions(TWindow* parent);
void runCompilerOptions(TWindow* parent);
void runDebuggerOptions(TWindow* parent);
