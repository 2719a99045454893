// The tip of the day: stepping through the tips file and wrapping, the title
// split at "^", line breaks, the start-up check box, the colours, and a
// missing file.
#include "gui/app/shell/tip_of_the_day.h"
#include "gui/app/shell/vrxapp.h"
#include "platform/owl/dialog.h"
#include "tests/gui/app/shell_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Drives the real tip dialog with no user present and checks what it showed and what it wrote to
// the tips file. A test writes a tips file and calls open, which puts a callback in gWhileOpen and
// runs showTipOfTheDay. The set-up hook runWhileOpen then runs that callback and closes the
// dialog, so the call returns. The callback reads the controls through seen and sends button
// messages through press. SetUp points gTipsFile at a temporary folder, and TearDown puts the file
// name and the hook back.
struct TipSeen {
    std::string title;
    std::string text;
    bool scrollBar;
    int checked;
};

// What each opening does while the dialog is up: look, then press buttons.
std::function<void(TDialog&)> gWhileOpen;
// Closing the dialog here is what lets showTipOfTheDay return, so a callback must do all its
// looking and pressing before it ends.
void runWhileOpen(TDialog& dialog)
{
    if (gWhileOpen)
        gWhileOpen(dialog);
    dialog.Destroy(IDOK);
}

std::string controlText(HWND dialog, int id)
{
    // A longer text would be cut to 4095 characters; the long tip below stays far under that.
    char text[4096] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TipSeen seen(HWND dialog)
{
    const LONG style = GetWindowLongA(GetDlgItem(dialog, TTipOfTheDayDialog::kTip), GWL_STYLE);
    return {controlText(dialog, TTipOfTheDayDialog::kTitle), controlText(dialog, TTipOfTheDayDialog::kTip),
            (style & WS_VSCROLL) != 0,
            static_cast<int>(IsDlgButtonChecked(dialog, TTipOfTheDayDialog::kStartup))};
}

// Sends the notification a clicked button would send, and returns after the dialog has handled it.
// It does not change a check mark, so the check box test sets that first.
void press(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class TipTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        previousFile_ = gTipsFile;
        // A full path matters: the Windows profile functions look for a bare name in the Windows
        // folder.
        lstrcpynA(gTipsFile, folder_.file("vrx.tip").c_str(), MAX_PATH);
        previousHook_ = setDialogSetupHook(runWhileOpen);
    }
    void TearDown() override
    {
        setDialogSetupHook(previousHook_);
        gWhileOpen = nullptr;
        lstrcpynA(gTipsFile, previousFile_.c_str(), MAX_PATH);
        ShellTest::TearDown();
    }
    void writeTips(const std::string& body) { folder_.addFile("vrx.tip", body); }
    // The default of -99 marks a missing key or file, as tests also store -1 and 0.
    int number(const char* key) const { return GetPrivateProfileIntA("TipOfTheDay", key, -99, gTipsFile); }
    // Opens the dialog once; returns what it showed first.
    TipSeen open(const std::function<void(HWND)>& buttons = nullptr)
    {
        TipSeen first{};
        // The callback refers to locals of this call, so it is valid only until open returns; the
        // next open replaces it and TearDown clears it.
        gWhileOpen = [&](TDialog& dialog) {
            first = seen(dialog.GetHandle());
            if (buttons)
                buttons(dialog.GetHandle());
        };
        showTipOfTheDay();
        return first;
    }

    TempFolder folder_;
    std::string previousFile_;
    DialogSetupHook previousHook_ = nullptr;
};

// Max is the highest tip number, not the count: 2 for the three tips 0 to 2. Pos is the tip shown
// last, so with Pos=0 the first opening shows tip one.
const char* const kThreeTips =
    "[TipOfTheDay]\r\nPos=0\r\nMax=2\r\n[Tips]\r\n0=Zero^tip zero\r\n1=One^tip one\r\n2=Two^tip two\r\n";

TEST_F(TipTest, EachOpeningAdvancesOneTipAndWrapsToTheFirst)
{
    writeTips(kThreeTips);
    EXPECT_EQ(open().text, "tip one");
    EXPECT_EQ(number("Pos"), 1);
    EXPECT_EQ(open().text, "tip two");
    EXPECT_EQ(number("Pos"), 2);
    const TipSeen wrapped = open();
    EXPECT_EQ(wrapped.title, "Zero");
    EXPECT_EQ(wrapped.text, "tip zero");
    EXPECT_EQ(number("Pos"), 0);
}

TEST_F(TipTest, NextAndPreviousStepAndPreviousOnTheFirstGoesToMax)
{
    writeTips(kThreeTips);
    std::vector<std::string> texts;
    open([&](HWND dialog) {
        press(dialog, TTipOfTheDayDialog::kPrevious);   // 1 -> 0
        texts.push_back(seen(dialog).text);
        press(dialog, TTipOfTheDayDialog::kPrevious);   // 0 -> Max
        texts.push_back(seen(dialog).text);
        // Read while the dialog is still up, so this shows that a step stores Pos at once and not
        // on closing.
        texts.push_back(std::to_string(number("Pos")));
        press(dialog, TTipOfTheDayDialog::kNext);       // past the last: 0
        texts.push_back(seen(dialog).text);
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"tip zero", "tip two", "2", "tip zero"}));
    EXPECT_EQ(number("Pos"), 0);
}

TEST_F(TipTest, TitleSplitsOnlyAtACaretInsideTheFirstFiftyCharacters)
{
    const std::string defaultTitle = resourceText(11030);
    // With an empty default, the cases that expect it could not be told from a title left blank.
    ASSERT_FALSE(defaultTitle.empty());
    // The caret has index 50 here, just outside the first fifty characters, so the whole line is
    // the tip. The case with 49 characters has it at index 49, the last place that splits.
    const std::string late = std::string(50, 'x') + "^after";
    const struct {
        std::string stored;
        std::string title;
        std::string text;
    } cases[] = {
        {"Title^Body", "Title", "Body"},
        {"^Body", defaultTitle, "^Body"},
        {late, defaultTitle, late},
        {std::string(49, 'y') + "^z", std::string(49, 'y'), "z"},
        {"Lines^one\\ntwo\\n", "Lines", "one\r\ntwo\r\n"},
        {"no caret\\nhere", defaultTitle, "no caret\r\nhere"},
    };
    for (const auto& c : cases) {
        // Pos=-1 makes the opening step to tip 0, the only one in the file.
        writeTips("[TipOfTheDay]\r\nPos=-1\r\n[Tips]\r\n0=" + c.stored + "\r\n");
        const TipSeen tip = open();
        EXPECT_EQ(tip.title, c.title) << c.stored;
        EXPECT_EQ(tip.text, c.text) << c.stored;
    }
}

TEST_F(TipTest, TheCheckBoxWritesStartup)
{
    writeTips(kThreeTips);
    int shownChecked = -1;
    // The file has no Startup key yet, and the box then shows unchecked.
    open([&](HWND dialog) {
        shownChecked = seen(dialog).checked;
        CheckDlgButton(dialog, TTipOfTheDayDialog::kStartup, BST_CHECKED);
        press(dialog, TTipOfTheDayDialog::kStartup);
    });
    EXPECT_EQ(shownChecked, BST_UNCHECKED);
    EXPECT_EQ(number("Startup"), 1);
    // The second opening reads back the 1 stored by the first, so the box comes up checked.
    open([&](HWND dialog) {
        shownChecked = seen(dialog).checked;
        CheckDlgButton(dialog, TTipOfTheDayDialog::kStartup, BST_UNCHECKED);
        press(dialog, TTipOfTheDayDialog::kStartup);
    });
    EXPECT_EQ(shownChecked, BST_CHECKED);
    EXPECT_EQ(number("Startup"), 0);
}

TEST_F(TipTest, ALongTipGetsAScrollBarAndAShortOneNone)
{
    std::string longTip = "Long^";
    for (int i = 0; i < 40; ++i)
        longTip += "line " + std::to_string(i) + "\\n";
    writeTips("[TipOfTheDay]\r\nPos=-1\r\n[Tips]\r\n0=Short^one line\r\n1=" + longTip + "\r\n");
    EXPECT_FALSE(open().scrollBar);
    // The second opening goes from tip 0 to tip 1, though this file has no Max key.
    EXPECT_TRUE(open().scrollBar);
}

TEST_F(TipTest, TitleIsBlueOnWhiteAndTheTipOnWhite)
{
    writeTips(kThreeTips);
    LRESULT titleBrush = 0;
    LRESULT tipBrush = 0;
    COLORREF titleColour = 0;
    open([&](HWND dialog) {
        HDC dc = GetDC(dialog);
        titleBrush = SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, TTipOfTheDayDialog::kTitle)));
        // The colour is set in the device context passed along, so it is read before the message
        // for the tip uses the same context.
        titleColour = GetTextColor(dc);
        tipBrush = SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, TTipOfTheDayDialog::kTip)));
        ReleaseDC(dialog, dc);
    });
    EXPECT_EQ(titleBrush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(titleColour, RGB(0, 0, 0xFF));
    EXPECT_EQ(tipBrush, reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
}

TEST_F(TipTest, AMissingFileShowsAnEmptyTipAndWritesNothing)
{
    const TipSeen tip = open([](HWND dialog) {
        press(dialog, TTipOfTheDayDialog::kNext);
        press(dialog, TTipOfTheDayDialog::kPrevious);
    });
    EXPECT_EQ(tip.title, resourceText(11030));
    EXPECT_EQ(tip.text, "");
    // Writing a profile key creates a missing file, so its absence proves that neither the opening
    // nor the two presses stored a position.
    EXPECT_EQ(GetFileAttributesA(gTipsFile), INVALID_FILE_ATTRIBUTES);
}

} // namespace
