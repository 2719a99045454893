// The option dialogs of the Options menu and the compile information,
// filled and ended through their controls by a scripted user, with the boxes
// and the common dialogs they show recorded.
#include "compcore/base/addr24.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/input/char_class.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/project_paths.h"
#include "compcore/project/target_options_store.h"
#include "compcore/project/vr_project.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/limits_file.h"
#include "gui/app/files/file_dialogs.h"
#include "gui/app/options/options_comm.h"
#include "gui/app/options/options_display.h"
#include "gui/app/options/options_editor.h"
#include "gui/app/options/options_info.h"
#include "gui/app/options/options_memory.h"
#include "gui/app/options/range_scroller.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/help.h"
#include "gui/app/shell/registry_settings.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/dialog.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/gui/app/shell_fixture.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- The scripted user: one script per dialog template.

std::map<std::string, std::function<void(TDialog&)>> gScripts;
// Each dialog adds its template name here in the order of set-up, with or without a script. The
// list lives outside the fixture, so SetUp must empty it or names from an earlier test would
// remain.
std::vector<std::string> gShown;

// Installed by SetUp through setDialogSetupHook. Because command() sends its message
// synchronously, the script plays out inside the command, and its results can be checked on the
// next line of the test.
void runScript(TDialog& dialog)
{
    gShown.push_back(dialog.TemplateName());
    auto script = gScripts.find(dialog.TemplateName());
    // The second condition rejects an empty std::function, which would throw when called. A
    // template with no script is recorded and otherwise left alone.
    if (script != gScripts.end() && script->second)
        script->second(dialog);
}

std::string text(TDialog& dialog, int id)
{
    // The empty initial value is what a failed read returns, so a wrong id reads as an empty text.
    // Texts above 511 characters are cut.
    char buffer[512] = "";
    GetDlgItemTextA(dialog.GetHandle(), id, buffer, sizeof buffer);
    return buffer;
}

void setText(TDialog& dialog, int id, const char* value)
{
    SetDlgItemTextA(dialog.GetHandle(), id, value);
}

// Sends the notice a button sends to its parent: the id in the low word, BN_CLICKED in the high
// word, the button's handle as lParam. It goes straight to the dialog, so it arrives even when the
// button is disabled. The discovery test relies on that to press Select before a row exists.
void press(TDialog& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog.GetHandle(), id)));
}

// A click on a check box or radio button: the new state, then its notice.
void click(TDialog& dialog, int id, bool on)
{
    // CheckDlgButton changes this one button and sends no notice, so the press below is needed for
    // the dialog to react. It also leaves the rest of a radio group alone: a test that turns one
    // radio button on has to turn the others off itself.
    CheckDlgButton(dialog.GetHandle(), id, on ? BST_CHECKED : BST_UNCHECKED);
    press(dialog, id);
}

bool stillOpen(TDialog& dialog)
{
    // Both conditions are needed. The script runs inside the dialog, so after an accepted OK the
    // window handle may still exist while the dialog is already ending.
    return dialog.GetHandle() && !dialog.IsEnding();
}

bool checked(TDialog& dialog, int id)
{
    // The third, greyed state of a check box counts as not checked.
    return IsDlgButtonChecked(dialog.GetHandle(), id) == BST_CHECKED;
}

bool enabled(TDialog& dialog, int id)
{
    // IsWindowEnabled gives FALSE for a null handle, so an id that the template lacks reads as
    // disabled.
    return IsWindowEnabled(GetDlgItem(dialog.GetHandle(), id)) != FALSE;
}

// Acts as a user who clicks an arrow of the scroll bar `times` times. The position half of wParam
// stays 0, since line codes carry no position. The bar's handle in lParam is what lets a dialog
// with several bars tell them apart.
void lineStep(TDialog& dialog, int barId, int code, int times = 1)
{
    for (int i = 0; i < times; ++i)
        dialog.SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog.GetHandle(), barId)));
}

std::string comboText(TDialog& dialog, int id)
{
    HWND combo = GetDlgItem(dialog.GetHandle(), id);
    // CB_GETCURSEL gives CB_ERR, which is -1, when no row is selected. The buffer then stays empty
    // and the caller sees "".
    const LRESULT row = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    char buffer[64] = "";
    if (row >= 0)
        SendMessageA(combo, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(buffer));
    // CB_GETLBTEXT takes no buffer size, so the rows of a combo box read this way must stay below
    // 64 characters.
    return buffer;
}

void selectCombo(TDialog& dialog, int id, const char* value)
{
    HWND combo = GetDlgItem(dialog.GetHandle(), id);
    // The start index -1 searches the whole list. A value that is not in the list gives CB_ERR,
    // and CB_SETCURSEL with -1 clears the selection, so comboText then returns "". No
    // CBN_SELCHANGE follows from either message, so the dialog learns of the new row when it reads
    // the box.
    SendMessageA(combo, CB_SETCURSEL, SendMessageA(combo, CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(value)), 0);
}

// ---- The common dialogs, answered by the tests.

std::function<BOOL(OPENFILENAMEA*)> gOpenAnswer;
std::function<BOOL(CHOOSEFONTA*)> gFontAnswer;
std::function<BOOL(CHOOSECOLORA*)> gColorAnswer;
// The setters take plain function pointers, which a lambda with captures cannot become. This
// function has a fixed address and forwards to whatever the test has put in gOpenAnswer. With
// nothing there it returns FALSE, which is how the common dialog reports a cancel. The font and
// colour versions work the same way.
BOOL openAnswer(OPENFILENAMEA* record)
{
    return gOpenAnswer ? gOpenAnswer(record) : FALSE;
}
BOOL fontAnswer(CHOOSEFONTA* record)
{
    return gFontAnswer ? gFontAnswer(record) : FALSE;
}
BOOL colorAnswer(CHOOSECOLORA* record)
{
    return gColorAnswer ? gColorAnswer(record) : FALSE;
}

// ---- Discovery replies, one list per tick.

struct Reply {
    // A default Reply, five empty strings, plays a tick on which nobody answered.
    std::string name, address, port, status, mac;
};
std::vector<Reply> gReplies;
// Index of the reply for the next poll. It stops at the size of the list, so further polls stay
// silent.
size_t gNextReply = 0;
int gDiscoveryStarts = 0;
int gDiscoveryEnds = 0;

void fakeStart(uint16_t)
{
    ++gDiscoveryStarts;
}
void fakePoll(char* name, char* address, char* port, char* status, char* mac)
{
    // The outputs are cleared first, so a poll beyond the end of the list hands back five empty
    // strings instead of what the caller's buffers held before.
    name[0] = address[0] = port[0] = status[0] = mac[0] = '\0';
    if (gNextReply >= gReplies.size())
        return;
    const Reply& reply = gReplies[gNextReply++];
    std::strcpy(name, reply.name.c_str());
    std::strcpy(address, reply.address.c_str());
    std::strcpy(port, reply.port.c_str());
    std::strcpy(status, reply.status.c_str());
    std::strcpy(mac, reply.mac.c_str());
}
void fakeEnd()
{
    ++gDiscoveryEnds;
}

// Runs a dialog test on the shell window with the dialog hook, the three common dialogs and the
// discovery calls replaced, and with a project of its own in a temporary folder. The options are
// process-wide globals, so SetUp copies them and TearDown writes them back. A test that changes a
// global not listed here has to restore it itself.
class OptionsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Each setter returns the function it replaces. These must be kept, since TearDown hands
        // them back to the same setters.
        previousHook_ = setDialogSetupHook(runScript);
        previousOpen_ = setOpenFileNameFunction(openAnswer);
        previousFont_ = setChooseFontFunction(fontAnswer);
        previousColor_ = setChooseColorFunction(colorAnswer);
        previousDiscovery_ = setDiscoveryCalls({fakeStart, fakePoll, fakeEnd});
        // Scripts and replies are globals. One left over from an earlier test would run as soon as
        // this test opened the same dialog, with references to locals that no longer exist.
        gScripts.clear();
        gShown.clear();
        gReplies.clear();
        gNextReply = 0;
        gDiscoveryStarts = gDiscoveryEnds = 0;
        savedDebug_ = gDebugOptions;
        savedTabWidth_ = gTabWidth;
        savedLimits_[0] = gMaxErrors;
        savedLimits_[1] = gMaxSeriousWarnings;
        savedLimits_[2] = gMaxTrivialWarnings;
        savedEnableTcp_ = gEnableTcp;
        getTargetOptions(savedOptions_);
        savedBauds_ = getLoaderBaudRates();
        savedDisplay_[0] = gDisplayOptions[kEditorDisplay];
        savedDisplay_[1] = gDisplayOptions[kMessageDisplay];
        std::memcpy(savedCustom_, gCustomColors, sizeof savedCustom_);
        // The project lies on the file that projectValue reads, so a test can see what OK wrote.
        // folder_ is a member and outlives the delete in TearDown.
        project_ = new TVRProject(folder_.file("test.vrp"));
        previousProject_ = gCurrentProject;
        gCurrentProject = project_;
        // Starts from a BIOS that is not stale, so isBiosStale reports what the test's own dialogs
        // did.
        setBiosStale(0);
    }

    void TearDown() override
    {
        // The global is put back before the delete, so that it does not point at a destroyed
        // project while the rest of TearDown runs.
        gCurrentProject = previousProject_;
        delete project_;
        setDialogSetupHook(previousHook_);
        setOpenFileNameFunction(previousOpen_);
        setChooseFontFunction(previousFont_);
        setChooseColorFunction(previousColor_);
        setDiscoveryCalls(previousDiscovery_);
        gScripts.clear();
        gOpenAnswer = nullptr;
        gFontAnswer = nullptr;
        gColorAnswer = nullptr;
        gDebugOptions = savedDebug_;
        gTabWidth = savedTabWidth_;
        gMaxErrors = savedLimits_[0];
        gMaxSeriousWarnings = savedLimits_[1];
        gMaxTrivialWarnings = savedLimits_[2];
        gEnableTcp = savedEnableTcp_;
        setTargetOptions(savedOptions_);
        // The three loader rates travel in one call, in the order cold loader, pilot BIOS, BIOS.
        setLoaderBaudRates(savedBauds_.coldLoader, savedBauds_.pilotBios, savedBauds_.bios);
        gDisplayOptions[kEditorDisplay] = savedDisplay_[0];
        gDisplayOptions[kMessageDisplay] = savedDisplay_[1];
        std::memcpy(gCustomColors, savedCustom_, sizeof savedCustom_);
        setBiosStale(0);
        ShellTest::TearDown();
    }

    // Sends a menu command to the frame and returns once it is handled, so a modal dialog it opens
    // has already ended. The ids used here are 90 editor, 91 compiler, 92 debugger, 94 root map,
    // 95 reserves, 96 communications, 97 display and 109 information.
    void command(uint32_t id) { frame_->SendMessage(WM_COMMAND, id, 0); }

    std::string projectValue(const char* section, const char* key)
    {
        char value[512] = "";
        GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, folder_.file("test.vrp").c_str());
        return value;
    }

    TempFolder folder_;
    TVRProject* project_ = nullptr;
    TVRProject* previousProject_ = nullptr;

private:
    DialogSetupHook previousHook_ = nullptr;
    OpenFileNameFunction previousOpen_ = nullptr;
    ChooseFontFunction previousFont_ = nullptr;
    ChooseColorFunction previousColor_ = nullptr;
    DiscoveryCalls previousDiscovery_{};
    DebugOptions savedDebug_{};
    uint16_t savedTabWidth_ = 0;
    uint16_t savedLimits_[3] = {};
    uint8_t savedEnableTcp_ = 0;
    TCOptionsType savedOptions_;
    LoaderBaudRates savedBauds_;
    DisplayOptions savedDisplay_[2];
    COLORREF savedCustom_[16];
};

} // namespace

// ---- The range scroller

TEST(RangeScrollerTest, PositionsAndValuesOfTheGrids)
{
    // A logarithmic range. The top position 0 holds the largest value and each position down
    // halves it: the value is 2 to the power of (8 - position). So 32 = 2^5 sits at position 3,
    // and position 8 gives 1.
    const ScrollRange breakpoints{1, 8, 2, 1};
    EXPECT_EQ(rangePositionCount(breakpoints), 8);
    const uint16_t powers[] = {256, 128, 64, 32, 16, 8, 4, 2, 1};
    // The position count is the highest position, not the number of values: a count of 8 means
    // positions 0 to 8, nine values in all. Both directions are checked, so each power must come
    // back to the position it was read from.
    for (int position = 0; position <= 8; ++position) {
        EXPECT_EQ(rangeValueAt(breakpoints, position), powers[position]) << position;
        EXPECT_EQ(rangePositionOf(breakpoints, powers[position]), position) << powers[position];
    }
    // A damaged setting of 0 has no logarithm: it counts as the minimum.
    EXPECT_EQ(rangePositionOf(breakpoints, 0), 8);
    // 1000 lies above the largest value, 256, and is held at the top position.
    EXPECT_EQ(rangePositionOf(breakpoints, 1000), 0);

    const ScrollRange stack{0, 0xFF00, 0x100, 0};
    // A linear range in steps of 0x100. 0x1234 is no multiple of the step, so going to a position
    // and back loses the 0x34. The round trip is how a stored value turns into the one a dialog
    // shows.
    EXPECT_EQ(rangeValueAt(stack, rangePositionOf(stack, 0x1234)), 0x1200) << "off the grid rounds down";
    EXPECT_EQ(rangeValueAt(stack, rangePositionOf(stack, 0xFFFF)), 0xFF00) << "above the maximum";
    const ScrollRange auxiliary{0, 0x4000, 0x10, 0};
    EXPECT_EQ(rangeValueAt(auxiliary, rangePositionOf(auxiliary, 0x5000)), 0x4000);

    // With a step of 1 and a maximum of 16, position and value add up to 16, because the largest
    // value is at the top: 5 is found at 16 - 5 = 11.
    const ScrollRange watches{0, 16, 1, 0};
    EXPECT_EQ(rangePositionCount(watches), 16);
    EXPECT_EQ(rangeValueAt(watches, 0), 16);
    EXPECT_EQ(rangeValueAt(watches, 16), 0);
    EXPECT_EQ(rangePositionOf(watches, 5), 11);
}

// ---- Editor options

TEST_F(OptionsTest, EditorTabWidthMustBePositiveAndMarksNothingStale)
{
    // One text for each way to fail: zero, a negative number and something that is no number.
    for (const char* refused : {"0", "-3", "x"}) {
        gTabWidth = 8;
        // The lambda captures the locals by reference. That holds because it runs inside
        // command(90) below, and TearDown clears the scripts before another test can reach them.
        gScripts["DIALOG_EDOPT"] = [&](TDialog& dialog) {
            EXPECT_EQ(text(dialog, 101), "8");
            setText(dialog, 101, refused);
            press(dialog, IDOK);
        };
        command(90);
        EXPECT_EQ(gTabWidth, 8) << refused;
    }
    gAutoIndent = 0;
    gScripts["DIALOG_EDOPT"] = [&](TDialog& dialog) {
        setText(dialog, 101, "4");
        click(dialog, 102, true);
        press(dialog, IDOK);
    };
    command(90);
    EXPECT_EQ(gTabWidth, 4);
    EXPECT_EQ(gAutoIndent, 1);
    // The editor options do not enter the compiled BIOS, so changing two of them must leave the
    // stale mark off.
    EXPECT_FALSE(isBiosStale());
}

// ---- Compiler options

TEST_F(OptionsTest, CompilerMessageLimitsOutOfRangeKeepTheDialogOpenAndCancelKeepsEverything)
{
    // Each start value is the opposite of what the script sets further down. If the dialog stored
    // even one of those changes before it refused the limit, one of the expectations after the
    // command would see it.
    gMaxErrors = 10;
    gDebugOptions.useLibFile = 1;
    gDebugOptions.useBiosFile = 0;
    gDebugOptions.inRam = 0;
    gDebugOptions.restrictWatch = 0;
    lstrcpyA(gLibFileName, "C:\\kit\\My.dir");
    lstrcpyA(gBiosFileName, "");
    lstrcpyA(gLibDirFile, "C:\\kit\\My.dir");
    for (const char* refused : {"0", "101"}) {
        // Made anew in each pass, so the count of one box below belongs to this refused value
        // alone. The two values lie just outside each end of the range 1 to 100.
        BoxRecorder boxes;
        int presses = 0;
        gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
            setText(dialog, 116, refused);
            // Changes that Cancel must drop along with the refused limit.
            click(dialog, 113, false);
            click(dialog, 130, true);
            setText(dialog, 114, "C:\\other\\Else.dir");
            setText(dialog, 132, "C:\\other\\bios.c");
            click(dialog, 136, true);
            click(dialog, 128, false);
            click(dialog, 125, false);
            click(dialog, 110, true);
            click(dialog, 109, false);
            press(dialog, IDOK);
            // Must be read between OK and Cancel: before OK it proves nothing, and after Cancel
            // the dialog is ending in any case. The count also shows that the script ran exactly
            // once.
            presses += stillOpen(dialog) ? 1 : 0;
            press(dialog, IDCANCEL);
        };
        command(91);
        // An assertion, not an expectation, because the next lines index the first box.
        ASSERT_EQ(boxes.boxes().size(), 1u) << refused;
        EXPECT_EQ(boxes.boxes()[0].text, "Errors must be from 1 to 100.");
        EXPECT_EQ(boxes.boxes()[0].caption, "Vireon");
        EXPECT_EQ(presses, 1) << "the dialog stayed open";
        EXPECT_EQ(gMaxErrors, 10);
        EXPECT_EQ(gDebugOptions.useLibFile, 1);
        EXPECT_EQ(gDebugOptions.useBiosFile, 0);
        EXPECT_EQ(gDebugOptions.inRam, 0);
        EXPECT_EQ(gDebugOptions.restrictWatch, 0);
        EXPECT_STREQ(gLibFileName, "C:\\kit\\My.dir");
        EXPECT_STREQ(gBiosFileName, "");
        EXPECT_STREQ(gLibDirFile, "C:\\kit\\My.dir");
    }
}

// Checks the three numbers derived from the two edits. The warning total is split in half, with
// the odd one going to the trivial warnings, and the cap of the message list is errors plus
// warnings plus 2.
TEST_F(OptionsTest, CompilerWarningTotalSplitsAndTheCapCountsAnEmptyErrorLimitAsZero)
{
    gMaxErrors = 7;
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        setText(dialog, 116, "");
        setText(dialog, 111, "1");
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(gMaxErrors, 7) << "an empty limit keeps the errors";
    EXPECT_EQ(gMaxSeriousWarnings, 0);
    EXPECT_EQ(gMaxTrivialWarnings, 1);
    // The cap is worked out from the edit, where the empty text counts as 0, giving 0 + 1 + 2 = 3.
    // The stored limit of 7 would have given 10.
    EXPECT_EQ(gMessageListCap, 0 + 1 + 2);

    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        EXPECT_EQ(text(dialog, 111), "1");
        setText(dialog, 116, "20");
        setText(dialog, 111, "9");
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(gMaxErrors, 20);
    // 9 halves to 4 serious warnings, and the remaining 5 are trivial. The next time the dialog
    // opens it has to show their sum again, as the script above checked for the total of 1.
    EXPECT_EQ(gMaxSeriousWarnings, 4);
    EXPECT_EQ(gMaxTrivialWarnings, 5);
    EXPECT_EQ(gMessageListCap, 20 + 9 + 2);
    EXPECT_EQ(projectValue("Compiler Options", "Max Errors Shown"), "20");
}

TEST_F(OptionsTest, CompilerOptionsReachTheOptionGroupAndTheProjectFile)
{
    gDebugOptions.useLibFile = 1;
    lstrcpyA(gLibFileName, "C:\\kit\\My.dir");
    lstrcpyA(gDefaultLibDirName, "Lib.dir");
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        EXPECT_TRUE(checked(dialog, 113));
        EXPECT_TRUE(enabled(dialog, 114));
        EXPECT_EQ(text(dialog, 114), "C:\\kit\\My.dir");
        // Clearing the box must disable the edit 114 and its button 115 at once, through the
        // notice that click sends, not just when OK is pressed.
        click(dialog, 113, false);
        EXPECT_FALSE(enabled(dialog, 114)) << "the file follows its check box";
        EXPECT_FALSE(enabled(dialog, 115));
        // 102 is turned on and its partners 101 and 103 off by hand, as the group does not clear
        // itself here. The same holds for 136 with 128 and 125.
        click(dialog, 102, true);
        click(dialog, 101, false);
        click(dialog, 103, false);
        click(dialog, 136, true);
        click(dialog, 128, false);
        click(dialog, 125, false);
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(gDebugOptions.useLibFile, 0);
    // Without a library file of the user's own, OK rebuilds the path in use from the installation
    // folder and the default name. The old C:\kit path must not stay in gLibDirFile.
    EXPECT_EQ(std::string(gLibDirFile), std::string(gExeDir) + "Lib.dir");
    // The third button of the group 128, 125, 136 is stored as 2, so this field holds more than on
    // and off.
    EXPECT_EQ(gDebugOptions.inRam, 2);
    EXPECT_EQ(gCompilerOptions[kOptionWarningLevel], 0);
    EXPECT_EQ(projectValue("Compiler Options", "All Serious None"), "N");
    // Checks that the key was written at all, whatever its value.
    EXPECT_NE(projectValue("Compiler Options", "RTC Indices"), "<none>");
    EXPECT_FALSE(isBiosStale()) << "the defines did not change";
}

// Message 746 tells a user to set "No Bouncers": the dialog shows it, OK
// stores it (a changed setting needs the BIOS compiled again) and Cancel
// keeps it.
TEST_F(OptionsTest, CompilerNoBouncersIsShownAndSet)
{
    gNoBouncers = 1;
    setBiosStale(0);
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        EXPECT_TRUE(checked(dialog, 138));
        click(dialog, 138, false);
        press(dialog, IDCANCEL);
    };
    command(91);
    // The click changed the control alone. The global still has its old value, and the next script
    // starts from that.
    EXPECT_EQ(gNoBouncers, 1) << "Cancel keeps the setting";
    EXPECT_FALSE(isBiosStale());

    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        click(dialog, 138, false);
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(gNoBouncers, 0);
    EXPECT_TRUE(isBiosStale());

    // The mark is cleared again so that the change from off to on is tested separately from the
    // one before. A mark left standing would let the last expectation pass without a cause.
    setBiosStale(0);
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        EXPECT_FALSE(checked(dialog, 138));
        click(dialog, 138, true);
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(gNoBouncers, 1);
    EXPECT_TRUE(isBiosStale());
}

TEST_F(OptionsTest, CompilerBrowseStartsInTheInstallationFolderAndACancelKeepsTheName)
{
    std::string filter, title, folder;
    DWORD flags = 0;
    gOpenAnswer = [&](OPENFILENAMEA* record) {
        // A filter is a list of strings separated by null characters, so it is copied with an
        // explicit length. Assigning the pointer alone would stop after the first description. The
        // record belongs to the dialog, so whatever the test wants to check later is copied out
        // here.
        filter.assign(record->lpstrFilter, 70);
        title = record->lpstrTitle;
        folder = record->lpstrInitialDir;
        flags = record->Flags;
        lstrcpyA(record->lpstrFile, "D:\\bios\\Mine.c");
        return TRUE;
    };
    lstrcpyA(gBiosFileName, "");
    gDebugOptions.useBiosFile = 1;
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) {
        press(dialog, 131);
        EXPECT_EQ(text(dialog, 132), "D:\\bios\\Mine.c");
        // Swapped between the two presses, while no chooser is running. The second press of the
        // same button then meets a user who cancels.
        gOpenAnswer = [](OPENFILENAMEA*) { return FALSE; };
        press(dialog, 131);
        EXPECT_EQ(text(dialog, 132), "D:\\bios\\Mine.c") << "a cancel leaves the edit";
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(title, "Choose a BIOS to Compile");
    EXPECT_EQ(folder, gExeDir);
    // The 22 characters are 16 for the description, a null, 3 for the pattern, a null, and the
    // null that ends the literal itself. The comparison therefore also shows that the list ends
    // after this one pair.
    EXPECT_EQ(filter.substr(0, 22), std::string("BIOS Files (*.C)\0*.c\0", 22));
    EXPECT_EQ(flags, DWORD(OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_STREQ(gBiosFileName, "D:\\bios\\Mine.c");
}

TEST_F(OptionsTest, ChangedDefinesMarkTheBiosStaleAndARefusedTextKeepsTheirDialogOpen)
{
    project_->setDefinesText("A=1");
    // The defines dialog opens from button 106 of the compiler options, so its script runs to the
    // end inside this press, before the line goes on to press Cancel.
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) { press(dialog, 106); press(dialog, IDCANCEL); };
    gScripts["DIALOG_DEFINES"] = [&](TDialog& dialog) {
        EXPECT_EQ(text(dialog, 101), "A=1");
        press(dialog, IDCANCEL);
    };
    command(91);
    EXPECT_FALSE(isBiosStale()) << "a cancelled defines dialog changes nothing";

    BoxRecorder boxes;
    boxes.answerNext(IDYES);   // correct the error
    int openAfter = 0;
    gScripts["DIALOG_CCOPT"] = [&](TDialog& dialog) { press(dialog, 106); press(dialog, IDOK); };
    gScripts["DIALOG_DEFINES"] = [&](TDialog& dialog) {
        // The second define starts with a digit and is refused. The box that reports it gets the
        // answer queued above, which leads back into the dialog. The same script can then enter a
        // good text and press OK again.
        setText(dialog, 101, "A=1;9bad");
        press(dialog, IDOK);
        openAfter += stillOpen(dialog) ? 1 : 0;
        setText(dialog, 101, "A=1;B=2");
        press(dialog, IDOK);
    };
    command(91);
    EXPECT_EQ(openAfter, 1);
    // One box for two presses of OK: the corrected text was accepted without a question.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    // OK was pressed in both dialogs. The defines are part of what the BIOS is compiled with, so
    // the new text must leave the mark set.
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(project_->definesText(), "A=1;B=2");
}

// ---- Debugger options

TEST_F(OptionsTest, MaxBreakpointsStepsInPowersOfTwoAndMarksTheBiosStale)
{
    gDebugOptions.enableBreakpoints = 1;
    gDebugOptions.maxBreakpoints = 8;
    gDebugOptions.maxWatchExpressions = 3;
    gScripts["DIALOG_DBGOPT"] = [&](TDialog& dialog) {
        EXPECT_EQ(text(dialog, 108), "8");
        EXPECT_EQ(text(dialog, 109), "3");
        lineStep(dialog, 110, SB_LINEUP);
        EXPECT_EQ(text(dialog, 108), "16");
        // From 16 the steps go 8, 4, 2 and then stand still. Twelve steps are far more than
        // needed, to show that the remaining ones do not go on to the minimum of 1.
        lineStep(dialog, 110, SB_LINEDOWN, 12);
        EXPECT_EQ(text(dialog, 108), "2") << "a line step down stops at 2";
        // Switching breakpoints off must disable the bar and its number. They are switched on
        // again before OK, so the change that reaches the project is the count alone.
        click(dialog, 105, false);
        EXPECT_FALSE(enabled(dialog, 110));
        EXPECT_FALSE(enabled(dialog, 108));
        click(dialog, 105, true);
        press(dialog, IDOK);
    };
    command(92);
    EXPECT_EQ(gDebugOptions.maxBreakpoints, 2);
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(projectValue("Debug Options", "Max Breakpoints"), "2");
}

TEST_F(OptionsTest, TheLogNameAloneMarksNothingStaleAndCancelKeepsTheLimits)
{
    gDebugOptions.maxBreakpoints = 8;
    // One setting that matters to the host alone is changed, the log name. It must reach both the
    // global and the project file without asking for a new BIOS.
    gScripts["DIALOG_DBGOPT"] = [&](TDialog& dialog) {
        setText(dialog, 101, "RUN.LOG");
        press(dialog, IDOK);
    };
    command(92);
    EXPECT_STREQ(gStdioLogName, "RUN.LOG");
    EXPECT_EQ(projectValue("Output File", "Output File Name"), "RUN.LOG");
    EXPECT_FALSE(isBiosStale());

    gScripts["DIALOG_DBGOPT"] = [&](TDialog& dialog) {
        // The step changes the number shown in the dialog. The stored limit may follow at OK, not
        // at the scroll message, or the Cancel below could not keep the 8.
        lineStep(dialog, 110, SB_LINEUP);
        press(dialog, IDCANCEL);
    };
    command(92);
    EXPECT_EQ(gDebugOptions.maxBreakpoints, 8);
    EXPECT_FALSE(isBiosStale());
}

// ---- Memory options

TEST_F(OptionsTest, RootMapRoundsOntoTheGridAndOkHandsBackTheCopies)
{
    // Two of the four values do not suit their bars: 0x1234 lies between two steps of 0x100 and
    // 0x5000 lies above the maximum of 0x4000. The dialog shows them rounded without storing
    // anything yet.
    setStackOptions(0x1234, 0x5000, 0x800, 0x100);
    gScripts["DIALOG_ROOTMAP"] = [&](TDialog& dialog) {
        EXPECT_EQ(text(dialog, 101), "1200h");
        EXPECT_EQ(text(dialog, 102), "4000h") << "above the maximum";
        EXPECT_EQ(text(dialog, 103), "800h");
        // The value starts at 100h, which is as low as line steps go, so none of the three steps
        // may change it.
        lineStep(dialog, 108, SB_LINEDOWN, 3);
        EXPECT_EQ(text(dialog, 104), "100h") << "one step above the minimum";
        lineStep(dialog, 107, SB_LINEUP);
        press(dialog, IDCANCEL);
    };
    command(94);
    uint16_t ustk, astk, heap, free;
    getStackOptions(ustk, astk, heap, free);
    EXPECT_EQ(ustk, 0x1234) << "cancel changes nothing";
    EXPECT_EQ(heap, 0x800);

    gScripts["DIALOG_ROOTMAP"] = [&](TDialog& dialog) {
        lineStep(dialog, 107, SB_LINEUP);
        press(dialog, IDOK);
    };
    command(94);
    getStackOptions(ustk, astk, heap, free);
    // OK stores what all four bars show, including those the user did not touch. That is why
    // 0x1234 becomes 0x1200 and 0x5000 becomes 0x4000 after a change to the heap alone.
    EXPECT_EQ(ustk, 0x1200);
    EXPECT_EQ(astk, 0x4000);
    // One step up from 0x800 on a grid of 0x100. The step taken before the Cancel does not count,
    // or this would be 0xA00.
    EXPECT_EQ(heap, 0x900);
    EXPECT_EQ(free, 0x100);
}

TEST_F(OptionsTest, ReserveOptionsReachTheLimitsFileAtTheNextSave)
{
    setReserveOptions(0x2000, 0x1000);
    gScripts["DIALOG_RSVOPT"] = [&](TDialog& dialog) {
        EXPECT_EQ(text(dialog, 101), "2000h");
        lineStep(dialog, 103, SB_LINEUP, 2);
        lineStep(dialog, 104, SB_LINEDOWN);
        press(dialog, IDOK);
    };
    command(95);
    uint16_t logrs, logxs;
    getReserveOptions(logrs, logxs);
    // Two steps up from 0x2000 give 0x2200, and one step down from 0x1000 gives 0xF00. Both
    // reserve bars move by 0x100.
    EXPECT_EQ(logrs, 0x2200);
    EXPECT_EQ(logxs, 0xF00);
}

TEST_F(OptionsTest, MemoryAndCompilerCommandsAreDisabledInTheReducedMode)
{
    // Asks the frame whether it would offer a command, by the same route that greys menu items. No
    // dialog opens, so no scripts are needed.
    auto enabledCommand = [&](uint32_t id) {
        TCommandEnabler enabler(id);
        frame_->RouteCommandEnable(enabler);
        return enabler.IsEnabled();
    };
    for (uint32_t id : {90u, 91u, 92u, 94u, 95u, 96u, 97u, 109u})
        EXPECT_TRUE(enabledCommand(id)) << id;
    // In this mode the compiler, root map and reserve commands are refused, while the debugger
    // options stay available.
    gSettingsMode = 1;
    for (uint32_t id : {91u, 94u, 95u})
        EXPECT_FALSE(enabledCommand(id)) << id;
    EXPECT_TRUE(enabledCommand(92));
}

// ---- Communications options

TEST_F(OptionsTest, AStoredDebugBaudOutsideTheTableBecomes2400)
{
    gEnableTcp = 1;
    TCOptionsType options;
    getTargetOptions(options);
    // The debug baud is held in two places: in the target options, here 2400, and among the loader
    // rates, set to 12345 below. The dialog has to cope when they differ and the loader rate is
    // not in its list.
    options.biosBaud = 2400;
    options.comPort = 3;
    setTargetOptions(options);
    setLoaderBaudRates(9600, 9600, 12345);
    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        EXPECT_EQ(comboText(dialog, 102), "2400");
        EXPECT_EQ(comboText(dialog, 101), "COM3:");
        press(dialog, IDOK);
    };
    command(96);
    // OK writes the rate that the box showed, which replaces the unusable 12345. Whether the BIOS
    // is stale is judged against the target options, where 2400 was already stored.
    EXPECT_EQ(getLoaderBaudRates().bios, 2400);
    EXPECT_EQ(getLoaderBaudRates().coldLoader, 9600);
    EXPECT_FALSE(isBiosStale()) << "the options' debug baud was already 2400";
    EXPECT_EQ(projectValue("COMM", "bios baud"), "2400");
}

TEST_F(OptionsTest, WrongAddressesAndPortsKeepTheDialogOpenOverTcp)
{
    gEnableTcp = 1;
    TCOptionsType options;
    getTargetOptions(options);
    options.useTcp = 1;
    copyTextField(options.netAddress, "10.0.0.2", sizeof options.netAddress);
    options.tcpPort = 4244;
    options.biosBaud = 19200;
    setTargetOptions(options);
    setLoaderBaudRates(2400, 2400, 19200);
    BoxRecorder boxes;
    std::vector<int> open;
    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        EXPECT_EQ(text(dialog, 121), "4244");
        // The first text has a part above 255 and too few parts, the second is blank. Each has its
        // own message, and each must leave the dialog open for the next attempt.
        for (const char* address : {"300.1.1", ""}) {
            setText(dialog, 110, address);
            press(dialog, IDOK);
            open.push_back(stillOpen(dialog));
        }
        setText(dialog, 110, "10.0.0.9");
        // 70000 does not fit into 16 bits and would turn into 4464 if it were simply cut, which is
        // a usable port. The range has to be checked on the full number.
        setText(dialog, 121, "70000");
        press(dialog, IDOK);
        open.push_back(stillOpen(dialog));
        setText(dialog, 121, "4300");
        press(dialog, IDOK);
    };
    command(96);
    // Three refused attempts, with the dialog open after each. The fourth, with address and port
    // both corrected, is the one whose values are stored.
    EXPECT_EQ(open, (std::vector<int>{1, 1, 1}));
    ASSERT_EQ(boxes.boxes().size(), 3u);
    EXPECT_EQ(boxes.boxes()[0].text, "Invalid Address");
    EXPECT_EQ(boxes.boxes()[1].text, "Address cannot be blank");
    EXPECT_EQ(boxes.boxes()[2].text, "Port must be from 1 to 65535.");
    for (const RecordedBox& box : boxes.boxes())
        EXPECT_EQ(box.caption, "Address Error");
    getTargetOptions(options);
    EXPECT_STREQ(options.netAddress, "10.0.0.9");
    EXPECT_EQ(options.tcpPort, 4300);
    EXPECT_FALSE(isBiosStale()) << "address and port alone";
}

TEST_F(OptionsTest, WithoutNetworkLinksTheTcpPartIsHiddenAndItsStoredValuesStay)
{
    gEnableTcp = 0;
    TCOptionsType options;
    getTargetOptions(options);
    options.useTcp = 0;
    copyTextField(options.netAddress, "10.1.2.3", sizeof options.netAddress);
    copyTextField(options.tcpName, "bench-board", sizeof options.tcpName);
    options.tcpPort = 4300;
    setTargetOptions(options);
    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        // Hidden controls are tested by visibility, not by being disabled: 110 is the address and
        // 126 the button that opens the discovery.
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.GetHandle(), 110)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog.GetHandle(), 126)));
        EXPECT_TRUE(checked(dialog, 109));
        EXPECT_TRUE(enabled(dialog, 101));
        press(dialog, IDOK);
        EXPECT_FALSE(stillOpen(dialog));
    };
    BoxRecorder boxes;
    command(96);
    // The hidden address field is empty, and over TCP an empty address is refused with a box. No
    // box here means that OK did not check the fields it does not show.
    EXPECT_TRUE(boxes.boxes().empty());
    // OK copied nothing from the hidden, never-filled fields.
    getTargetOptions(options);
    EXPECT_STREQ(options.netAddress, "10.1.2.3");
    // Unlike the address, this field is read with a length limit, so the test also holds when the
    // name fills the field and leaves no room for a terminating null.
    EXPECT_EQ(std::string(options.tcpName, strnlen(options.tcpName, sizeof options.tcpName)), "bench-board");
    EXPECT_EQ(options.tcpPort, 4300);
    EXPECT_EQ(projectValue("COMM", "Net Address"), "10.1.2.3");
    EXPECT_EQ(projectValue("COMM", "TCP Name"), "bench-board");
}

// Opens the dialog three times and each time changes one thing: the name, the debug baud, the kind
// of link. The mark is cleared after the second, so the third has to set it on its own.
TEST_F(OptionsTest, TheDebugBaudAndTheLinkKindMarkTheBiosStaleTheNameDoesNot)
{
    gEnableTcp = 1;
    TCOptionsType options;
    getTargetOptions(options);
    options.useTcp = 0;
    options.biosBaud = 57600;
    copyTextField(options.netAddress, "10.0.0.2", sizeof options.netAddress);
    options.tcpPort = 4244;
    setTargetOptions(options);
    setLoaderBaudRates(2400, 2400, 57600);

    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        setText(dialog, 115, "board");
        press(dialog, IDOK);
    };
    command(96);
    EXPECT_FALSE(isBiosStale());

    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        selectCombo(dialog, 102, "115200");
        press(dialog, IDOK);
    };
    command(96);
    EXPECT_TRUE(isBiosStale());
    setBiosStale(0);

    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        EXPECT_TRUE(enabled(dialog, 102));
        EXPECT_FALSE(enabled(dialog, 110));
        // Both buttons of the pair are set, TCP on and serial off, each with its notice. The
        // enabled state checked below is the one after the second notice.
        click(dialog, 108, true);
        click(dialog, 109, false);
        EXPECT_FALSE(enabled(dialog, 102)) << "the serial part follows the radio buttons";
        EXPECT_TRUE(enabled(dialog, 110));
        press(dialog, IDOK);
    };
    command(96);
    EXPECT_TRUE(targetLinkUsesTcp());
    EXPECT_TRUE(isBiosStale());
}

TEST_F(OptionsTest, TheCheckButtonsKeepTheirNotes)
{
    gEnableTcp = 1;
    // Each click must rewrite the note beside its box at once. The script checks both states of
    // each box and then cancels, so nothing is stored.
    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        click(dialog, 104, true);
        EXPECT_EQ(text(dialog, 127), "Verify the processor.\r\n(Try disabling if you can't get the PC to find the target)");
        click(dialog, 104, false);
        EXPECT_EQ(text(dialog, 127), "Assume a valid target is connected.");
        click(dialog, 106, true);
        EXPECT_EQ(text(dialog, 129), "(Will use 57600 or 115200 baud)");
        // The maximum negotiated rate in box 107 is greyed while box 106 is checked.
        EXPECT_FALSE(enabled(dialog, 107));
        click(dialog, 106, false);
        EXPECT_EQ(text(dialog, 129), "");
        press(dialog, IDCANCEL);
    };
    command(96);
}

TEST_F(OptionsTest, DiscoveryListsALoaderOnceAndCopiesTheChosenOne)
{
    gEnableTcp = 1;
    // Four replies for five ticks: a loader, silence, the same loader again, another loader. The
    // fifth tick finds the list used up. The repeated one must not get a second row, so two rows
    // remain.
    gReplies = {{"one", "10.0.0.7", "4244", "Ready", "00:90:C2:00:00:01"},
                {},
                {"one", "10.0.0.7", "4244", "Ready", "00:90:C2:00:00:01"},
                {"two", "10.0.0.8", "4250", "Busy", "00:90:C2:00:00:02"}};
    int rows = -1;
    int openAfter = 0;
    gScripts["DIALOG_DISCOVERY"] = [&](TDialog& dialog) {
        EXPECT_FALSE(enabled(dialog, 102));
        // No loader is listed yet and the button is disabled, but press delivers the notice all
        // the same. The dialog must ignore it and stay open.
        press(dialog, 102);
        openAfter += stillOpen(dialog) ? 1 : 0;
        // The timer messages are sent by hand, so the polling runs at once and does not depend on
        // real time.
        for (int tick = 0; tick < 5; ++tick)
            dialog.SendMessage(WM_TIMER, 1, 0);
        HWND list = GetDlgItem(dialog.GetHandle(), 101);
        rows = ListView_GetItemCount(list);
        EXPECT_TRUE(enabled(dialog, 102));
        // Rows count from 0, so this selects the second loader. Its address, name and port are the
        // ones the options dialog must show afterwards.
        ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
        press(dialog, 102);
    };
    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        click(dialog, 108, true);
        click(dialog, 109, false);
        // The discovery dialog opens and ends inside this press. Its script has made the choice by
        // the time the next line reads the fields.
        press(dialog, 126);
        EXPECT_EQ(text(dialog, 110), "10.0.0.8");
        EXPECT_EQ(text(dialog, 115), "two");
        EXPECT_EQ(text(dialog, 121), "4250");
        press(dialog, IDCANCEL);
    };
    command(96);
    EXPECT_EQ(openAfter, 1) << "Select with no row chosen";
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(gDiscoveryStarts, 1);
    // One start and one end: the polling was stopped when the dialog closed with a choice.
    EXPECT_EQ(gDiscoveryEnds, 1);
}

TEST_F(OptionsTest, FiftySilentTicksEndTheDiscoveryWithAMessage)
{
    gEnableTcp = 1;
    BoxRecorder boxes;
    bool optionsOpen = false;
    gScripts["DIALOG_DISCOVERY"] = [&](TDialog& dialog) {
        // SetUp left the reply list empty, so every poll is silent. The script presses no button:
        // the dialog has to end itself by the last of these ticks.
        for (int tick = 0; tick < 50; ++tick)
            dialog.SendMessage(WM_TIMER, 1, 0);
    };
    gScripts["DIALOG_COMMOPT"] = [&](TDialog& dialog) {
        press(dialog, 126);
        // Giving up the search must close the discovery dialog alone. The options dialog beneath
        // it stays open until it is cancelled.
        optionsOpen = stillOpen(dialog);
        press(dialog, IDCANCEL);
    };
    command(96);
    EXPECT_TRUE(optionsOpen);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The box may hold more than the resource text, so the test looks for the text within it.
    EXPECT_NE(boxes.boxes()[0].text.find(resourceText(5149)), std::string::npos) << boxes.boxes()[0].text;
    // The end call is due on this path as well, exactly once, just as when a loader was chosen.
    EXPECT_EQ(gDiscoveryEnds, 1);
}

// ---- Compile information

TEST_F(OptionsTest, InformationBeforeAnyCompileShowsZerosAndNoSpeed)
{
    // The compile information is one global record. It is put back right after the command, before
    // the expectations, and the texts shown are kept in a map for them.
    const CompileInfo saved = gCompileInfo;
    gCompileInfo = CompileInfo{};
    std::map<int, std::string> shown;
    gScripts["DIALOG_INFO"] = [&](TDialog& dialog) {
        for (int id : {101, 102, 104, 105, 128, 129, 130, 136})
            shown[id] = text(dialog, id);
        press(dialog, IDOK);
    };
    command(109);
    gCompileInfo = saved;
    EXPECT_EQ(shown[101], "0000");
    EXPECT_EQ(shown[104], "00000");
    EXPECT_EQ(shown[128], "0 lines compiled");
    EXPECT_EQ(shown[129], "in 0 seconds");
    EXPECT_EQ(shown[130], resourceText(1010));
    EXPECT_EQ(shown[136], "0x0000");
}

TEST_F(OptionsTest, InformationRowsAndSpeedOfACompile)
{
    const CompileInfo saved = gCompileInfo;
    const uint16_t savedBoard = gBoardId;
    gCompileInfo = CompileInfo{};
    // The root code range includes its last byte: 0x2345 - 0x0100 + 1 = 0x2246.
    gCompileInfo.codeStart = ADDR24{0x0100, 0, 0};
    gCompileInfo.codeEnd = ADDR24{0x2345, 0, 0};
    // The second number is a bank in units of 0x1000 and is added to the offset: 0x72000 + 0xE000
    // = 0x80000. The end works out as 0x80800.
    gCompileInfo.xmemCodeStart = ADDR24{0xE000, 0x72, 0};
    gCompileInfo.xmemCodeEnd = ADDR24{0xE800, 0x72, 0};
    // Data grows downwards, so the start is the higher address. The row shows the lower end first,
    // and the length is 0xBFFF - 0xBF00 + 1 = 0x100.
    gCompileInfo.dataStart = ADDR24{0xBFFF, 0, 0};
    gCompileInfo.dataEnd = ADDR24{0xBF00, 0, 0};
    gCompileInfo.stackOrigin = 0xD000;
    gCompileInfo.stackEnd = 0xDFFF;
    gCompileInfo.linesCompiled = 100000;
    gCompileInfo.startTicks = 1000;
    // Ticks are milliseconds, so the two values are 60 seconds apart. The product 100000 x 60000
    // is 6000000000, beyond the 4294967295 that 32 bits hold. Divided by the 60000 ticks it gives
    // 100000 lines per minute.
    gCompileInfo.endTicks = 61000;
    gBoardId = 0x1A2B;
    const CompileInfoTexts texts = compileInfoTexts();
    gCompileInfo = saved;
    gBoardId = savedBoard;
    EXPECT_EQ(texts.ranges[0][0], "0100");
    EXPECT_EQ(texts.ranges[0][1], "2345");
    EXPECT_EQ(texts.ranges[0][2], "2246") << "root code: end - start + 1";
    EXPECT_EQ(texts.ranges[1][0], "80000");
    EXPECT_EQ(texts.ranges[1][1], "80800");
    EXPECT_EQ(texts.ranges[1][2], "00800") << "xmem: end - start";
    EXPECT_EQ(texts.ranges[3][0], "D000");
    EXPECT_EQ(texts.ranges[3][2], "1000");
    EXPECT_EQ(texts.ranges[4][0], "BF00");
    EXPECT_EQ(texts.ranges[4][2], "0100");
    // The total is one more than the two rows added up, which are 0x2246 = 8774 and 0x800 = 2048.
    EXPECT_EQ(texts.codeBytes, "Code: 10823 bytes");
    EXPECT_EQ(texts.dataBytes, "Data: 256 bytes");
    EXPECT_EQ(texts.seconds, "in 60 seconds");
    EXPECT_EQ(texts.speed, "100000 lines per minute") << "lines x 60000 needs more than 32 bits";
    EXPECT_EQ(texts.boardId, "0x1A2B");
}

TEST_F(OptionsTest, InformationAfterACompileShowsTheRangesItLaidOut)
{
    // The kit and a corpus program in a folder of their own, so that the
    // compile's index and image files go there.
    const std::string fixtures = testProgramDir() + "..\\..\\fixtures\\";
    for (const char* name : {"Lib.dir", "DEFAULT.H", "STARTUP.LIB", "RTINT.LIB", "RTLONG.LIB", "RTFLOAT.LIB",
                             "RTCONV.LIB", "RTMEM.LIB", "RTFRAME.LIB", "RTCOSTAT.LIB", "RTCOFUNC.LIB", "STDIO.LIB",
                             "STRING.LIB", "STDLIB.LIB", "CTYPE.LIB"})
        folder_.copyIn(fixtures + "target\\" + name, name);
    CreateDirectoryA(folder_.file("bios").c_str(), nullptr);
    folder_.copyIn(fixtures + "target\\bios\\PallexBios.c", "bios\\PallexBios.c");
    folder_.copyIn(fixtures + "programs\\placement.c", "placement.c");
    // The compile is pointed at the temporary folder, so the installation folder is saved before
    // it and put back after it, together with the compile information.
    char savedExeDir[sizeof gExeDir];
    lstrcpynA(savedExeDir, gExeDir, sizeof savedExeDir);
    const CompileInfo saved = gCompileInfo;

    CompileFileOptions options;
    options.cpu = kMakerCpu;
    options.libDir = folder_.file("Lib.dir");
    options.bios = folder_.file("bios\\PallexBios.c");
    options.program = folder_.file("placement.c");
    std::vector<std::string> lines;
    const int code = compileFileToImages(options, lines);
    // A copy of what the compile recorded, taken before the global is put back. The expectations
    // compare the dialog with this copy, so no address of the fixture programs is written down
    // here.
    const CompileInfo info = gCompileInfo;
    std::map<int, std::string> shown;
    gScripts["DIALOG_INFO"] = [&](TDialog& dialog) {
        for (int id : {101, 102, 103, 104, 105, 106, 128})
            shown[id] = text(dialog, id);
        press(dialog, IDOK);
    };
    command(109);
    gCompileInfo = saved;
    lstrcpynA(gExeDir, savedExeDir, sizeof gExeDir);
    // This comes after the globals are restored because a failed assertion leaves the test at
    // once. The message guards against an empty list of output lines.
    ASSERT_EQ(code, kCompileClean) << (lines.empty() ? "" : lines.front());

    auto hex = [](const char* format, unsigned long value) {
        char text[16];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    EXPECT_EQ(shown[101], hex("%04lX", info.codeStart.offset));
    EXPECT_EQ(shown[102], hex("%04lX", info.codeEnd.offset));
    // The same two rules as in the test above: the root range counts its last byte, the xmem range
    // below does not. Root addresses print with four digits and physical ones with five.
    EXPECT_EQ(shown[103], hex("%04lX", info.codeEnd.offset - info.codeStart.offset + 1u));
    const uint32_t xmemStart = addr24Physical(info.xmemCodeStart);
    const uint32_t xmemEnd = addr24Physical(info.xmemCodeEnd);
    // If the program placed nothing in xmem, the three xmem rows would be compared without proving
    // much.
    EXPECT_GT(xmemEnd, xmemStart) << "the program has xmem functions";
    EXPECT_EQ(shown[104], hex("%05lX", xmemStart));
    EXPECT_EQ(shown[105], hex("%05lX", xmemEnd));
    EXPECT_EQ(shown[106], hex("%05lX", xmemEnd - xmemStart));
    EXPECT_NE(info.linesCompiled, 0u);
    EXPECT_EQ(shown[128], std::to_string(info.linesCompiled) + " lines compiled");
}

// ---- Display options

TEST_F(OptionsTest, KindsAndItemsOfTheDisplayOptions)
{
    ASSERT_EQ(kDisplayListKinds, 11);
    const std::map<std::string, int> counts = {{"Editor", 5}, {"Debug Editor", 9}, {"Message", 7}, {"Dump", 3},
                                               {"Library Lookup", 5}};
    for (int kind = 0; kind < kDisplayListKinds; ++kind) {
        // A kind that is not in the map is expected to have five items. The map names the kinds
        // with another number, and two that have five as well.
        auto count = counts.find(gDisplayKinds[kind].name);
        EXPECT_EQ(displayItemCount(kind), count == counts.end() ? 5 : count->second) << gDisplayKinds[kind].name;
    }
    EXPECT_STREQ(displayItem(2, 5).name, "Execution Bg");
    // An item carries the address of the setting itself, not a copy, so what is chosen in the
    // dialog lands directly in the global. The pointers are compared, not the colours.
    EXPECT_EQ(displayItem(2, 5).colour, &gExecutionBg);
    EXPECT_EQ(displayItem(3, 3).colour, &gDisplayOptions[kMessageDisplay].selectionBg);
    EXPECT_EQ(displayItem(7, 0).font, &gDisplayOptions[kDumpDisplay].font);

    std::vector<std::string> items;
    gScripts["DIALOG_DISPOPT"] = [&](TDialog& dialog) {
        HWND kinds = GetDlgItem(dialog.GetHandle(), 101);
        SendMessageA(kinds, LB_SETCURSEL, 7, 0);
        // Selecting a row by message sends no notice to the parent, so it is sent by hand. Without
        // it the second list would still hold the items of the first kind.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(kinds));
        HWND list = GetDlgItem(dialog.GetHandle(), 102);
        for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
            char name[64] = "";
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
            items.push_back(name);
        }
        press(dialog, IDCANCEL);
    };
    command(97);
    EXPECT_EQ(items, (std::vector<std::string>{"Font", "Background Color", "Foreground Color"}));
}

TEST_F(OptionsTest, AChosenColourShowsAtOnceAndTheCustomColoursPersist)
{
    folder_.addFile("E.C", "int a;\r\n");
    // A real editor window is open during the test, because its colour is what must change while
    // the dialog is still up.
    auto* editor = new cTextEdit(nullptr, folder_.file("E.C").c_str());
    auto* frame = new cEditFrame(*window_, editor);
    ASSERT_TRUE(frame->Create());
    pump();
    // The leading 1 is the use-default flag. It has to start set, so that the first chooser opens
    // without a colour and the second with one.
    gDisplayOptions[kEditorDisplay].selectionBg = ColorSetting{1, 0x1000000};
    std::vector<DWORD> flags;
    std::vector<COLORREF> offered;
    gColorAnswer = [&](CHOOSECOLORA* record) {
        flags.push_back(record->Flags);
        offered.push_back(record->lpCustColors[3]);
        // Slot 3 is changed by the first chooser and offered again to the second. The value
        // recorded before the change is what the dialog handed in.
        record->lpCustColors[3] = 0x123456;
        record->rgbResult = 0x00A0B0C0;
        return TRUE;
    };
    int openAfter = 0;
    gScripts["DIALOG_DISPOPT"] = [&](TDialog& dialog) {
        SendMessageA(GetDlgItem(dialog.GetHandle(), 102), LB_SETCURSEL, 3, 0);   // Selection Bg
        // OK opens the chooser for the selected item and keeps the dialog open. Two presses
        // therefore give two choosers, and the dialog ends through Cancel.
        press(dialog, IDOK);
        openAfter += stillOpen(dialog) ? 1 : 0;
        EXPECT_EQ(editor->selectionBackgroundColor(), COLORREF(0x00A0B0C0)) << "the open editor shows it at once";
        press(dialog, IDOK);
        openAfter += stillOpen(dialog) ? 1 : 0;
        press(dialog, IDCANCEL);
    };
    gCustomColors[3] = 0;
    command(97);
    EXPECT_EQ(openAfter, 2) << "OK never closes";
    EXPECT_EQ(gDisplayOptions[kEditorDisplay].selectionBg.useDefault, 0);
    EXPECT_EQ(gDisplayOptions[kEditorDisplay].selectionBg.colour, COLORREF(0x00A0B0C0));
    ASSERT_EQ(flags.size(), 2u);
    // CC_RGBINIT tells the chooser to start from rgbResult. It is absent while the setting is the
    // default and present once a colour has been stored.
    EXPECT_EQ(flags[0] & CC_RGBINIT, 0u) << "a default colour starts nowhere";
    EXPECT_EQ(flags[1] & CC_RGBINIT, DWORD(CC_RGBINIT));
    EXPECT_EQ(offered[1], COLORREF(0x123456)) << "the custom colours of the first chooser";
    frame->Destroy();
    pump();
}

TEST_F(OptionsTest, ALibraryLookupColourShowsAtOnceInTheOpenLookupDialog)
{
    if (!gStringTable)
        initQnStrings();
    buildCharClassTable();
    // Remembers whether this test made the masters, so that it destroys them at the end only in
    // that case.
    const bool ownMasters = !gDescriptionMaster;
    if (ownMasters)
        createLibraryMasters();
    // A minimal library with one description block. Scanning it yields the entry for lfoo that the
    // lookup dialog needs.
    folder_.addFile("L.LIB", "/* START FUNCTION DESCRIPTION ***\r\nlfoo\r\nSYNTAX: int lfoo(int n);\r\n"
                             "PARAMETER1: A number.\r\nEND DESCRIPTION ***/\r\n");
    const std::string path = folder_.file("L.LIB");
    QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path.c_str()));
    QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path.c_str()));
    scanLibrary(path.c_str(), modules, descriptions);
    registerLibraryModules(descriptions, gDescriptionMaster, true, true);
    // The next line follows this pointer, so a scan that found nothing must stop the test here.
    ASSERT_NE(descriptions->entries.head(), nullptr);
    QModEntry* entry = descriptions->entries.head()->item;
    const DisplayOptions saved = gDisplayOptions[kLibraryDisplay];
    gDisplayOptions[kLibraryDisplay].background = ColorSetting{1, 0x1000000};

    // Cleared first, so the assertion below proves that this call opened the lookup and stored its
    // dialog.
    gFuncInsDialog = nullptr;
    openFunctionLookup(window_, entry, "lfoo", true, 0);
    cDlgFuncIns* lookup = gFuncInsDialog;
    ASSERT_NE(lookup, nullptr);
    pump();
    gColorAnswer = [](CHOOSECOLORA* record) {
        record->rgbResult = 0x00336699;
        return TRUE;
    };
    COLORREF shownWhileOpen = 0;
    gScripts["DIALOG_DISPOPT"] = [&](TDialog& dialog) {
        HWND kinds = GetDlgItem(dialog.GetHandle(), 101);
        SendMessageA(kinds, LB_SETCURSEL, 10, 0);   // Library Lookup
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(kinds));
        SendMessageA(GetDlgItem(dialog.GetHandle(), 102), LB_SETCURSEL, 1, 0);   // Background Color
        press(dialog, IDOK);
        // Read before Cancel, while the display options are still open. Reading it after the
        // command could not tell an immediate change from one made on closing.
        shownWhileOpen = lookup->descPane()->backgroundColor();
        press(dialog, IDCANCEL);
    };
    command(97);
    EXPECT_EQ(shownWhileOpen, COLORREF(0x00336699)) << "the main window passes the change on to the lookup dialog";
    EXPECT_EQ(lookup->argEditor()->backgroundColor(), COLORREF(0x00336699));
    // This pane does not follow the background colour, so the change is applied to chosen panes
    // and not to the whole dialog.
    EXPECT_NE(lookup->paramNamePane()->backgroundColor(), COLORREF(0x00336699));

    gDisplayOptions[kLibraryDisplay] = saved;
    // The window goes first, then the messages still waiting are handled, then the object is
    // deleted. The masters follow last, because the lookup was opened on an entry that belongs to
    // them.
    lookup->Destroy(IDCANCEL);
    pump();
    delete lookup;
    if (ownMasters)
        destroyLibraryMasters();
}

TEST_F(OptionsTest, TheFontChooserOffersFixedPitchScreenFontsOnly)
{
    DWORD flags = 0;
    gFontAnswer = [&](CHOOSEFONTA* record) {
        flags = record->Flags;
        // The chooser answers through the LOGFONT that the dialog passed in. The script selects no
        // row, so the dialog must open on the first item of the first kind, the editor font.
        lstrcpyA(record->lpLogFont->lfFaceName, "Courier New");
        return TRUE;
    };
    gScripts["DIALOG_DISPOPT"] = [&](TDialog& dialog) {
        press(dialog, IDOK);
        press(dialog, IDCANCEL);
    };
    command(97);
    EXPECT_EQ(flags, DWORD(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST));
    EXPECT_STREQ(gDisplayOptions[kEditorDisplay].font.lfFaceName, "Courier New");
}

// ---- Help

namespace {
std::vector<std::pair<UINT, ULONG_PTR>> gHelpCalls;
// Takes the place of WinHelp: it notes command and context and reports success without opening a
// help window.
BOOL recordHelp(HWND, const char*, UINT command, ULONG_PTR data)
{
    gHelpCalls.emplace_back(command, data);
    return TRUE;
}
} // namespace

TEST_F(OptionsTest, EachHelpButtonOpensItsOwnContext)
{
    const WinHelpFunction previous = setWinHelpFunction(recordHelp);
    gHelpCalls.clear();
    const auto helpThenCancel = [](TDialog& dialog) {
        press(dialog, 123);
        press(dialog, IDCANCEL);
    };
    for (const char* name : {"DIALOG_EDOPT", "DIALOG_DBGOPT", "DIALOG_ROOTMAP", "DIALOG_RSVOPT", "DIALOG_COMMOPT",
                             "DIALOG_DEFINES", "DIALOG_DISPOPT", "DIALOG_INFO"})
        gScripts[name] = helpThenCancel;
    // The compiler options ask for help first and then open the defines, whose own script asks for
    // help in turn. This fixes where the context of the defines appears in the list.
    gScripts["DIALOG_CCOPT"] = [](TDialog& dialog) {
        press(dialog, 123);
        press(dialog, 106);
        press(dialog, IDCANCEL);
    };
    for (uint32_t id : {90u, 91u, 92u, 94u, 95u, 96u, 97u, 109u})
        command(id);
    setWinHelpFunction(previous);
    // Nine calls from eight commands, in the order they were sent, with 519 for the defines after
    // the compiler options. The display options come before the compile information, so the last
    // two contexts are not in rising order.
    const std::vector<std::pair<UINT, ULONG_PTR>> expected = {
        {HELP_CONTEXT, 0x1000700}, {HELP_CONTEXT, 0x1000800}, {HELP_CONTEXT, 519},      {HELP_CONTEXT, 0x1000900},
        {HELP_CONTEXT, 0x1000B00}, {HELP_CONTEXT, 0x1000C00}, {HELP_CONTEXT, 0x1000D00}, {HELP_CONTEXT, 0x1000F00},
        {HELP_CONTEXT, 0x1000E00}};
    EXPECT_EQ(gHelpCalls, expected);
}

// ---- Every setting of the Options dialogs through a restart

namespace {

// One control of an Options dialog that holds a setting, as a user reads and
// changes it.
enum class Control { Check, Radios, Edit, Combo, Bar };
// Describes a control as data, so that one loop can read, change and compare settings of every
// kind. Which of the fields count depends on the kind.
struct Setting {
    const char* dialog;          // the template
    Control kind;
    std::vector<int> ids;        // Radios: the group; Bar: the bar, then its text
    std::vector<const char*> to; // Edit and Combo: values to choose from (the first that differs)
};

std::string idText(int id)
{
    return std::to_string(id);
}

// Gives the state of a control as text whatever its kind: "on" or "off", the id of the checked
// radio button, or the text shown. States can then be kept in one vector and given back to
// setSetting.
std::string readSetting(TDialog& dialog, const Setting& s)
{
    switch (s.kind) {
    case Control::Check: return checked(dialog, s.ids[0]) ? "on" : "off";
    case Control::Radios:
        for (int id : s.ids)
            if (checked(dialog, id))
                return idText(id);
        return "none";
    case Control::Edit: return text(dialog, s.ids[0]);
    case Control::Combo: return comboText(dialog, s.ids[0]);
    case Control::Bar: return text(dialog, s.ids[1]);
    }
    return "";
}

// Sets the control to the state shown by `value` (as readSetting gives it).
void setSetting(TDialog& dialog, const Setting& s, const std::string& value)
{
    switch (s.kind) {
    case Control::Check: click(dialog, s.ids[0], value == "on"); break;
    case Control::Radios:
        // The wanted button is turned on before the others are turned off, so the group has a
        // checked button throughout. With "none" no id matches, and the second loop clears them
        // all.
        for (int id : s.ids)
            if (idText(id) == value)
                click(dialog, id, true);
        for (int id : s.ids)
            if (idText(id) != value)
                click(dialog, id, false);
        break;
    case Control::Edit: setText(dialog, s.ids[0], value.c_str()); break;
    case Control::Combo: selectCombo(dialog, s.ids[0], value.c_str()); break;
    case Control::Bar: {
        // Towards the value, one line step at a time ("800h" or "16").
        const auto number = [](const std::string& shown) {
            // A trailing h marks a hexadecimal number, and strtol stops at it: "800h" is 2048,
            // while "16" is read as decimal 16.
            return std::strtol(shown.c_str(), nullptr, !shown.empty() && shown.back() == 'h' ? 16 : 10);
        };
        // The direction is chosen once from the first comparison. Steps in the same direction then
        // cannot swing back and forth around a value that is not on the grid.
        const int code = number(value) < number(text(dialog, s.ids[1])) ? SB_LINEDOWN : SB_LINEUP;
        for (int step = 0; step < 5000 && text(dialog, s.ids[1]) != value; ++step) {
            const std::string before = text(dialog, s.ids[1]);
            lineStep(dialog, s.ids[0], code);
            // A step that changes nothing means the end of the range, so the loop gives up there.
            // The limit of 5000 is a second guard: the finest grid tested above, 0x4000 in steps
            // of 0x10, has 1024 positions.
            if (text(dialog, s.ids[1]) == before)
                break;
        }
        break;
    }
    }
}

// A state of the control other than the one shown.
std::string otherValue(TDialog& dialog, const Setting& s)
{
    const std::string now = readSetting(dialog, s);
    switch (s.kind) {
    case Control::Check: return now == "on" ? "off" : "on";
    case Control::Radios:
        for (int id : s.ids)
            if (idText(id) != now)
                return idText(id);
        break;
    case Control::Edit:
    case Control::Combo:
        // The table gives two values for each of these controls, so at least one of them differs
        // from what is shown.
        for (const char* value : s.to)
            if (now != value)
                return value;
        break;
    case Control::Bar: {
        // Down first: a line step down never comes back to the minimum.
        lineStep(dialog, s.ids[0], SB_LINEDOWN);
        std::string moved = readSetting(dialog, s);
        // At the lowest position that line steps reach, the step down changes nothing and the
        // neighbour above is taken instead. A bar at "16" offers "8", one at "2" offers "4".
        if (moved == now) {
            lineStep(dialog, s.ids[0], SB_LINEUP);
            moved = readSetting(dialog, s);
        }
        // Trying out the neighbour moved the bar, so it is put back. Like the other kinds, this
        // one only names a value and leaves the setting to the caller.
        setSetting(dialog, s, now);
        return moved;
    }
    }
    return now;
}

// One row for each setting the restart test follows. The row's index is the key under which the
// test keeps its states, so the table must not change during a run. Rows are applied from top to
// bottom, which puts a check box or radio group before the edits that depend on it.
const std::vector<Setting>& optionSettings()
{
    using C = Control;
    static const std::vector<Setting> table = {
        {"DIALOG_EDOPT", C::Edit, {101}, {"5", "6"}},
        {"DIALOG_EDOPT", C::Check, {102}, {}},
        {"DIALOG_EDOPT", C::Check, {103}, {}},
        {"DIALOG_CCOPT", C::Check, {104}, {}},
        {"DIALOG_CCOPT", C::Check, {105}, {}},
        {"DIALOG_CCOPT", C::Radios, {101, 103, 102}, {}},
        {"DIALOG_CCOPT", C::Radios, {107, 108}, {}},
        {"DIALOG_CCOPT", C::Check, {117}, {}},
        {"DIALOG_CCOPT", C::Check, {119}, {}},
        {"DIALOG_CCOPT", C::Check, {118}, {}},
        {"DIALOG_CCOPT", C::Radios, {134, 137}, {}},
        {"DIALOG_CCOPT", C::Radios, {128, 125, 136}, {}},
        {"DIALOG_CCOPT", C::Radios, {110, 109}, {}},
        {"DIALOG_CCOPT", C::Check, {113}, {}},
        {"DIALOG_CCOPT", C::Edit, {114}, {"C:\\kit\\Mine.dir", "C:\\kit\\Other.dir"}},
        {"DIALOG_CCOPT", C::Check, {130}, {}},
        {"DIALOG_CCOPT", C::Edit, {132}, {"C:\\kit\\MyBios.c", "C:\\kit\\Other.c"}},
        {"DIALOG_CCOPT", C::Edit, {116}, {"17", "18"}},
        {"DIALOG_CCOPT", C::Edit, {111}, {"9", "7"}},
        {"DIALOG_CCOPT", C::Check, {138}, {}},
        {"DIALOG_DEFINES", C::Edit, {101}, {"ROUND=1", "ROUND=2"}},
        {"DIALOG_DBGOPT", C::Check, {102}, {}},
        {"DIALOG_DBGOPT", C::Check, {103}, {}},
        {"DIALOG_DBGOPT", C::Check, {104}, {}},
        {"DIALOG_DBGOPT", C::Edit, {101}, {"RUN.LOG", "OTHER.LOG"}},
        {"DIALOG_DBGOPT", C::Check, {105}, {}},
        {"DIALOG_DBGOPT", C::Check, {106}, {}},
        {"DIALOG_DBGOPT", C::Check, {107}, {}},
        {"DIALOG_DBGOPT", C::Bar, {110, 108}, {}},
        {"DIALOG_DBGOPT", C::Bar, {111, 109}, {}},
        {"DIALOG_ROOTMAP", C::Bar, {105, 101}, {}},
        {"DIALOG_ROOTMAP", C::Bar, {106, 102}, {}},
        {"DIALOG_ROOTMAP", C::Bar, {107, 103}, {}},
        {"DIALOG_ROOTMAP", C::Bar, {108, 104}, {}},
        {"DIALOG_RSVOPT", C::Bar, {103, 101}, {}},
        {"DIALOG_RSVOPT", C::Bar, {104, 102}, {}},
        {"DIALOG_COMMOPT", C::Radios, {109, 108}, {}},
        {"DIALOG_COMMOPT", C::Edit, {110}, {"10.0.0.9", "10.0.0.8"}},
        {"DIALOG_COMMOPT", C::Edit, {115}, {"bench", "shelf"}},
        {"DIALOG_COMMOPT", C::Edit, {121}, {"4300", "4301"}},
        {"DIALOG_COMMOPT", C::Combo, {101}, {"COM3:", "COM4:"}},
        {"DIALOG_COMMOPT", C::Combo, {102}, {"19200", "38400"}},
        {"DIALOG_COMMOPT", C::Combo, {103}, {"2", "1"}},
        {"DIALOG_COMMOPT", C::Combo, {107}, {"230400", "460800"}},
        {"DIALOG_COMMOPT", C::Check, {104}, {}},
        {"DIALOG_COMMOPT", C::Check, {106}, {}},
        {"DIALOG_COMMOPT", C::Check, {130}, {}},
    };
    return table;
}

// The command of each dialog; the defines open from the compiler options.
const std::pair<const char*, uint32_t> kOptionCommands[] = {
    {"DIALOG_EDOPT", 90u},   {"DIALOG_CCOPT", 91u},  {"DIALOG_DBGOPT", 92u},
    {"DIALOG_ROOTMAP", 94u}, {"DIALOG_RSVOPT", 95u}, {"DIALOG_COMMOPT", 96u},
};

// What the font and colour choosers open with for one item of the display
// options; a chosen value is written the same way.
struct ShownItem {
    LOGFONTA font{};
    // False when the chooser opened without CC_RGBINIT, which means the item still uses its
    // default colour. The colour value says nothing then.
    bool colourSet = false;
    COLORREF colour = 0;
};

// Turns an item into text for comparison: face, height, weight, italic and character set for a
// font, six hexadecimal digits or "default" for a colour. The "default" format has no place for
// the colour, and the extra argument is ignored.
std::string describe(const ShownItem& item, bool isFont)
{
    char text[160];
    if (isFont)
        std::snprintf(text, sizeof text, "%s %ld w%ld i%d cs%d", item.font.lfFaceName, item.font.lfHeight,
                      item.font.lfWeight, item.font.lfItalic, item.font.lfCharSet);
    else
        std::snprintf(text, sizeof text, item.colourSet ? "%06lX" : "default", item.colour);
    return text;
}

} // namespace

// Prepares a complete set of known settings and offers the steps of a restart: run the dialogs,
// save, load. It saves the further globals that these steps overwrite, beyond those OptionsTest
// keeps.
class OptionsRestartTest : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        lstrcpynA(savedLimitsPath_, gLimitsFilePath, sizeof savedLimitsPath_);
        // Points the limits file into the temporary folder, so that saving and loading do not
        // touch the one the process was using.
        lstrcpynA(gLimitsFilePath, folder_.file("vrx.cfg").c_str(), sizeof gLimitsFilePath);
        gEnableTcp = 1;
        savedNoBouncers_ = gNoBouncers;
        savedEditor_ = {gAutoIndent, gRemoveTrailingWhitespace};
        // The base class keeps two of the display settings. The display tests here write to all of
        // them, so the whole array is kept.
        savedDisplayAll_.assign(std::begin(gDisplayOptions), std::end(gDisplayOptions));
        savedExtras_ = {gHighlightFg, gHighlightBg, gExecutionFg, gExecutionBg, gBreakpointFg, gBreakpointBg};
        gProjectName = folder_.file("test.vrp");
        // The settings the IDE starts with on a fresh account.
        loadSettings();
        // Values a project of a user holds, inside every control's range.
        gDebugOptions.maxBreakpoints = 16;
        gDebugOptions.maxWatchExpressions = 8;
        // These values lie on the grids of their bars. A value between two steps would be rounded
        // by the first OK, and the test could not bring it back by line steps.
        setStackOptions(0x1000, 0x200, 0x800, 0x400);
        setReserveOptions(0x2000, 0x1000);
        TCOptionsType options;
        getTargetOptions(options);
        options.useTcp = 0;
        options.comPort = 1;
        // The debug baud is set here and among the loader rates below. Both say 57600, so the
        // dialog starts from a rate that is in its list and the same in both places.
        options.biosBaud = 57600;
        options.maxNegotiatedBaud = 115200;
        copyTextField(options.netAddress, "10.0.0.2", sizeof options.netAddress);
        copyTextField(options.tcpName, "board", sizeof options.tcpName);
        options.tcpPort = 4244;
        setTargetOptions(options);
        setLoaderBaudRates(2400, 2400, 57600);
    }
    void TearDown() override
    {
        lstrcpynA(gLimitsFilePath, savedLimitsPath_, sizeof gLimitsFilePath);
        gNoBouncers = savedNoBouncers_;
        gAutoIndent = savedEditor_.first;
        gRemoveTrailingWhitespace = savedEditor_.second;
        std::copy(savedDisplayAll_.begin(), savedDisplayAll_.end(), std::begin(gDisplayOptions));
        gHighlightFg = savedExtras_[0];
        gHighlightBg = savedExtras_[1];
        gExecutionFg = savedExtras_[2];
        gExecutionBg = savedExtras_[3];
        gBreakpointFg = savedExtras_[4];
        gBreakpointBg = savedExtras_[5];
        gProjectName.clear();
        // Last, because the base class puts its own saved values back and deletes the project.
        OptionsTest::TearDown();
    }

    // Runs every Options dialog with `each` applied to its settings, then OK
    // (the compiler options open the defines first).
    void everyDialog(const std::function<void(TDialog&, size_t)>& each)
    {
        // One script serves all the dialogs and picks its rows by template name. It refers to
        // `each` by reference, so it may run only while everyDialog is on the stack.
        const auto script = [&](TDialog& dialog) {
            const std::string name = dialog.TemplateName();
            for (size_t i = 0; i < optionSettings().size(); ++i)
                if (name == optionSettings()[i].dialog)
                    each(dialog, i);
            if (name == "DIALOG_CCOPT")
                press(dialog, 106);
            press(dialog, IDOK);
            // A dialog that refuses its values is reported by name and then cancelled, so that the
            // run can go on to the next one.
            EXPECT_FALSE(stillOpen(dialog)) << name;
            if (stillOpen(dialog))
                press(dialog, IDCANCEL);
        };
        for (const auto& [name, command] : kOptionCommands)
            gScripts[name] = script;
        // The defines have no menu command of their own, so their script is registered separately
        // and runs when the compiler options press 106.
        gScripts["DIALOG_DEFINES"] = script;
        for (const auto& [name, id] : kOptionCommands)
            this->command(id);
    }

    // Every item of the display options as its chooser opens it; with
    // `choose`, the chooser then answers with the value it gives.
    std::vector<std::string> displayItems(const std::function<bool(int, int, bool, ShownItem&)>& choose = nullptr)
    {
        std::vector<std::string> shown;
        // These two stand outside the script because the choosers read them: a chooser is not told
        // which item it was opened for, and learns it from the loops that are running at that
        // moment.
        int kind = 0;
        int item = 0;
        gFontAnswer = [&](CHOOSEFONTA* record) {
            ShownItem now;
            now.font = *record->lpLogFont;
            shown.push_back(describe(now, true));
            // Without `choose` the chooser answers like a cancel, so a call with no argument reads
            // every item and changes none.
            if (!choose || !choose(kind, item, true, now))
                return FALSE;
            *record->lpLogFont = now.font;
            return TRUE;
        };
        gColorAnswer = [&](CHOOSECOLORA* record) {
            ShownItem now;
            now.colourSet = (record->Flags & CC_RGBINIT) != 0;
            now.colour = record->rgbResult;
            shown.push_back(describe(now, false));
            if (!choose || !choose(kind, item, false, now))
                return FALSE;
            record->rgbResult = now.colour;
            return TRUE;
        };
        gScripts["DIALOG_DISPOPT"] = [&](TDialog& dialog) {
            HWND kinds = GetDlgItem(dialog.GetHandle(), 101);
            for (kind = 0; kind < kDisplayListKinds; ++kind) {
                SendMessageA(kinds, LB_SETCURSEL, kind, 0);
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(kinds));
                for (item = 0; item < displayItemCount(kind); ++item) {
                    SendMessageA(GetDlgItem(dialog.GetHandle(), 102), LB_SETCURSEL, item, 0);
                    // Opens the chooser of the selected item, which adds one text to the list. The
                    // result is ordered by kind and then by item, so lists from two calls can be
                    // compared by index.
                    press(dialog, IDOK);
                }
            }
            press(dialog, IDCANCEL);
        };
        command(97);
        // The answers refer to locals of this function, so they must be gone before it returns.
        gFontAnswer = nullptr;
        gColorAnswer = nullptr;
        return shown;
    }

    // As at exit: the project, then the environment.
    void saveAsAtExit()
    {
        window_->saveCurrentProject();
        window_->saveEnvironment();
    }

    // As at start: the settings, the limits file, the project.
    void loadAsAtStart()
    {
        loadSettings();
        readLimitsFile(gLimitsFilePath);
        // The current project is cleared before the old object is deleted. The new object starts
        // from the file, so nothing the old one held in memory can pass for a saved value.
        gCurrentProject = nullptr;
        delete project_;
        project_ = new TVRProject(folder_.file("test.vrp"));
        gCurrentProject = project_;
        ASSERT_TRUE(project_->load());
    }

private:
    char savedLimitsPath_[kLimitsPathSize] = "";
    uint8_t savedNoBouncers_ = 0;
    std::pair<uint16_t, uint16_t> savedEditor_;
    std::vector<DisplayOptions> savedDisplayAll_;
    std::vector<ColorSetting> savedExtras_;
};

// Each setting of each Options dialog set to another value than it shows,
// saved as at exit, put back in memory, loaded as at start: every dialog
// shows it as it was left.
TEST_F(OptionsRestartTest, EverySettingOfTheOptionsDialogsSurvivesARestart)
{
    const size_t count = optionSettings().size();
    // Four snapshots with one text per row of the table: before the change, after it, after the
    // memory was put back, and after the start.
    std::vector<std::string> initial(count), chosen(count), afterReset(count), afterStart(count);
    everyDialog([&](TDialog& dialog, size_t i) {
        initial[i] = readSetting(dialog, optionSettings()[i]);
        setSetting(dialog, optionSettings()[i], otherValue(dialog, optionSettings()[i]));
        // Read back from the control instead of taken from the requested value, so it is what the
        // dialog really shows.
        chosen[i] = readSetting(dialog, optionSettings()[i]);
    });
    // Font and colour items: a value of their own each.
    const auto chooseDistinct = [](int salt) {
        return [salt](int kind, int item, bool isFont, ShownItem& value) {
            if (isFont) {
                // The face the chooser opens with exists; a size in points.
                const int points = 8 + (kind + salt) % 6;
                // The division by -72 turns points into a negative height, which asks for a
                // character height in pixels, and the added 71 rounds up. At 96 dots per inch, 9
                // points give (864 + 71) / -72 = -12.
                value.font.lfHeight = (GetDeviceCaps(GetDC(nullptr), LOGPIXELSY) * points + 71) / -72;
                value.font.lfWeight = (kind + salt) % 2 ? FW_BOLD : FW_NORMAL;
                value.font.lfItalic = (kind + salt) % 3 == 0;
                value.font.lfCharSet = ANSI_CHARSET;
            } else {
                // Kind and item each drive a component of their own, so no two items share a
                // colour within a pass, and all parts stay below 256. Kind 2, item 5, salt 1 gives
                // RGB(21, 101, 5), shown as 056515.
                value.colour = RGB(10 * kind + salt, 20 * item + salt, 5 * salt);
            }
            return true;
        };
    };
    // The first call chooses a value for each item, the second only reads. Its list is what the
    // items must show after the start.
    displayItems(chooseDistinct(1));
    const std::vector<std::string> displayChosen = displayItems();
    // A setting that did not change would pass the comparison after the start even if it were not
    // saved, so the test stops here.
    for (size_t i = 0; i < count; ++i)
        ASSERT_NE(chosen[i], initial[i]) << optionSettings()[i].dialog << " " << optionSettings()[i].ids[0];

    saveAsAtExit();

    // Back in memory to what they were, without touching the project file.
    gCurrentProject = nullptr;
    // With no current project, OK changes the globals without reaching the saved project. Unless
    // memory goes back first, values that were simply still there would look as if they had been
    // loaded.
    everyDialog([&](TDialog& dialog, size_t i) { setSetting(dialog, optionSettings()[i], initial[i]); });
    everyDialog([&](TDialog& dialog, size_t i) { afterReset[i] = readSetting(dialog, optionSettings()[i]); });
    gCurrentProject = project_;
    // The display items have no recorded first state to return to. They get a third set of values
    // with another salt, different from both the saved ones and the defaults.
    displayItems(chooseDistinct(3));
    // Shows that the reset worked. Without it the comparison after the start would lose its
    // meaning.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(afterReset[i], initial[i]) << optionSettings()[i].dialog << " " << optionSettings()[i].ids[0];

    loadAsAtStart();
    everyDialog([&](TDialog& dialog, size_t i) { afterStart[i] = readSetting(dialog, optionSettings()[i]); });
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(afterStart[i], chosen[i]) << optionSettings()[i].dialog << " " << optionSettings()[i].ids[0];
    const std::vector<std::string> displayAfterStart = displayItems();
    // The loop indexes both lists, so their lengths must agree first.
    ASSERT_EQ(displayAfterStart.size(), displayChosen.size());
    for (size_t i = 0; i < displayChosen.size(); ++i)
        EXPECT_EQ(displayAfterStart[i], displayChosen[i]) << "display item " << i;
}
