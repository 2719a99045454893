// The application's own commands: the About box, the tip of the day, the
// display switches of the registry, the compile switches of the project and
// the targetless compile with its board.
#include "gui/app/shell/vrxapp.h"

#include "compcore/base/version.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/tc_messages.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/target_options_store.h"
#include "compcore/project/vr_project.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/shell/center_over.h"
#include "gui/app/shell/check_marks.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/tip_of_the_day.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/app/targetprep/board_chooser.h"
#include "gui/app/targetprep/compile_commands.h"
#include "gui/debugwin/disassembly_window.h"
#include "platform/owl/dialog.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Carries out the application's menu commands, most of which flip a switch. A display switch goes
// through a setter that stores the flag and its check mark, and an open debug window that depends
// on it is redrawn. A project switch is flipped here, then its mark is set, then the current
// project, if there is one, writes it. The ce methods decide whether their commands are enabled.
constexpr uint32_t kVersionFormat = 1103;
constexpr uint32_t kYearFormat = 1104;

// The About box: the product title, the version and its year.
class cAboutDialog : public TDialog {
public:
    explicit cAboutDialog(TWindow* parent) : TDialog(parent, "DIALOG_ABOUT", gResourceModule) {}

    void SetupWindow() override
    {
        TDialog::SetupWindow();
        SetDlgItemTextA(GetHandle(), 1101, gProductTitle);
        char text[256] = "";
        // The temporary string lives until snprintf returns, so its c_str stays valid for the
        // call. The loaded text is itself the format and has to match the argument passed with it.
        std::snprintf(text, sizeof text, std::string(loadResourceString(kVersionFormat)).c_str(), gVersionText);
        SetDlgItemTextA(GetHandle(), 1103, text);
        std::snprintf(text, sizeof text, std::string(loadResourceString(kYearFormat)).c_str(), getVersionYear());
        SetDlgItemTextA(GetHandle(), 1104, text);
        centerOver(GetParentObject(), this);
    }
};

// The main window's debug views are refreshed with the poll stopped.
template <class Refresh>
void refreshStopped(Refresh refresh)
{
    // Polling must not run while the views are being redrawn. The main window is used unchecked,
    // so callers test gMainWindow first.
    gMainWindow->stopPolling();
    refresh();
    gMainWindow->startPolling();
}

} // namespace

void vrxApp::cmAbout()
{
    cAboutDialog(getMainFrame()).Execute();
}

void vrxApp::cmTipOfTheDay()
{
    showTipOfTheDay();
}

void vrxApp::cmShow32BitRegs()
{
    // Passing "is it 0 now" flips the switch. The setter runs before the refresh, so the redraw
    // already sees the new value.
    setShow32BitRegs(getMainFrame(), gShow32BitRegs == 0);
    if (gMainWindow && gMainWindow->debugFrame(kRegisterWindow))
        refreshStopped([] { showStopState(false); });
}

void vrxApp::cmVerboseDisassembly()
{
    setVerboseDisassembly(getMainFrame(), gVerboseDisassembly == 0);
    // The test for an open frame comes first, because the refresh asks for the window with
    // kCreateWindow and is meant for one already on screen.
    if (gMainWindow && gMainWindow->debugFrame(kAssemblyWindow))
        refreshStopped([] {
            cTextAssembly* window = gMainWindow->openAssemblyWindow(kCreateWindow);
            // The listing is redrawn from the target's current program counter.
            showDisassembly(gTargetRegisters.pc, 1, window);
        });
}

void vrxApp::cmAssumePallexCpu()
{
    setAssumePallexCpu(getMainFrame(), gAssumePallexCpu == 0);
}

void vrxApp::cmIncludeRst28()
{
    // The flag is kept at exactly 0 or 1, since it is compared below with the value of the loaded
    // BIOS. If that was 1, the first toggle gives 0 and marks the BIOS stale, and the second gives
    // 1 and clears the mark.
    gIncludeRst28 = gIncludeRst28 ? 0 : 1;
    setIncludeRst28Check(getMainFrame(), gIncludeRst28 != 0);
    // The loaded BIOS is right again when the switch is back at its value.
    setBiosStale(gIncludeRst28 != gRst28OfLoadedBios ? 1 : 0);
    if (gCurrentProject)
        gCurrentProject->writeIncludeRst();
}

void vrxApp::ceIncludeRst28(TCommandEnabler& enabler)
{
    // The switch cannot be changed while the target link uses TCP.
    enabler.Enable(!targetLinkUsesTcp());
}

void vrxApp::cmIncludeBios()
{
    gIncludeBios = gIncludeBios ? 0 : 1;
    setIncludeBiosCheck(getMainFrame(), gIncludeBios != 0);
    if (gCurrentProject)
        gCurrentProject->writeIncludeBios();
}

void vrxApp::cmPollTarget()
{
    if (gMainWindow)
        gMainWindow->togglePolling();
    // The mark is read from gPollTarget after the toggle rather than assumed, so without a main
    // window it shows the unchanged state.
    setPollTargetCheck(getMainFrame(), gPollTarget != 0);
    if (gCurrentProject)
        gCurrentProject->writePollTarget();
}

void vrxApp::cmTargetlessCompile()
{
    CommandHandler(targetlessCompile).run();
}

void vrxApp::ceTargetlessCompile(TCommandEnabler& enabler)
{
    // Needs both an open edit window and a chosen board; a board id of 0 counts as none.
    enabler.Enable(gEditFrames.head != nullptr && gTargetlessBoard.boardId != 0);
}

void vrxApp::cmChooseBoard()
{
    // The chooser fills a local copy, so cancelling leaves the previous board and the project
    // untouched.
    TargetlessBoard board{};
    if (!chooseTargetlessBoard(gMainWindow ? gMainWindow->GetHandle() : nullptr, board))
        return;
    gTargetlessBoard = board;
    if (gCurrentProject)
        gCurrentProject->writeTargetless();
}
