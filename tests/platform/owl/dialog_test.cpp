// Modal dialogs from a template: OK asks CanClose, controls are bound to
// their ids, enablers switch controls, and an exception of the set-up ends
// the dialog and reaches the caller of Execute.
#include "platform/owl/controls.h"
#include "platform/owl/dialog.h"
#include "platform/owl/pending_exception.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// TestDialog is a dialog whose behaviour is steered by flags and which notes what happened to it
// in public members. Execute blocks until the dialog ends, so a test cannot act on it from
// outside. Instead the fixture installs runScript as the set-up hook, which passes the open dialog
// to the function in gScript. The script plays the user, and the test reads the members once
// Execute has returned.
class TestDialog : public TDialog {
public:
    TestDialog() : TDialog(nullptr, "DIALOG_TEST"), edit(new TEdit(this, 101)), check(new TCheckBox(this, 102)) {}

    static const TResponseTable& Table()
    {
        static const TResponseEntry entries[] = {OnEnable(101, &TestDialog::ceEdit)};
        // Continues in TDialog's own table, so the entries there stay in reach.
        static const TResponseTable table{&TDialog::Table(), entries, std::size(entries)};
        return table;
    }
    const TResponseTable& GetResponseTable() const override { return Table(); }

    void SetupWindow() override
    {
        // The base set-up runs before the throw, so the exception leaves a dialog that is already
        // partly set up.
        TDialog::SetupWindow();
        if (throwInSetup)
            throw std::runtime_error("set-up failed");
        edit->SetText("start");
    }
    bool CanClose() override
    {
        ++canCloseCalls;
        // Copied here because the edit's window is gone once Execute returns; a later call
        // overwrites the text.
        textAtClose = edit->GetText();
        return allowClose;
    }
    // The edit is usable only while the box is ticked.
    void ceEdit(TCommandEnabler& enabler) { enabler.Enable(check->GetHandle() && check->GetCheck() == BST_CHECKED); }

    TEdit* edit;
    TCheckBox* check;
    bool throwInSetup = false;
    bool allowClose = true;
    int canCloseCalls = 0;
    std::string textAtClose;
    // Both flags start opposite to what the test expects, so a script that never ran makes it
    // fail.
    bool editEnabledBefore = true;
    bool editEnabledAfter = false;
};

// What the scripted user does once the dialog is set up.
void (*gScript)(TestDialog&) = nullptr;

void runScript(TDialog& dialog)
{
    // The cast holds only for a TestDialog, so a script may be set only in tests that run one;
    // without a script the hook does nothing.
    if (gScript)
        gScript(static_cast<TestDialog&>(dialog));
}

class DialogTest : public testing::Test {
protected:
    void SetUp() override { previous = setDialogSetupHook(runScript); }
    void TearDown() override
    {
        setDialogSetupHook(previous);
        // Keeps a script from running in the next test's dialog.
        gScript = nullptr;
    }
    DialogSetupHook previous = nullptr;
};

TEST_F(DialogTest, OkClosesOnlyWhenCanCloseAgrees)
{
    TestDialog dialog;
    // A plain function pointer takes only a lambda without captures, so the results go into the
    // dialog's members.
    gScript = [](TestDialog& d) {
        d.editEnabledBefore = d.edit->IsWindowEnabled();
        // The click ticks the box, and the enabler then has to switch the edit on before the next
        // read.
        d.check->SendMessage(BM_CLICK);
        d.editEnabledAfter = d.edit->IsWindowEnabled();
        d.edit->SetText("typed");
        d.allowClose = false;
        // This OK is refused and the dialog stays open; the second one is accepted, which makes
        // two CanClose calls.
        d.SendMessage(WM_COMMAND, IDOK, 0);
        d.allowClose = true;
        d.SendMessage(WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(dialog.canCloseCalls, 2);
    EXPECT_EQ(dialog.textAtClose, "typed");
    EXPECT_FALSE(dialog.editEnabledBefore);
    EXPECT_TRUE(dialog.editEnabledAfter);
}

TEST_F(DialogTest, CancelEndsWithoutCanClose)
{
    TestDialog dialog;
    gScript = [](TestDialog& d) { d.SendMessage(WM_COMMAND, IDCANCEL, 0); };
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    EXPECT_EQ(dialog.canCloseCalls, 0);
}

TEST_F(DialogTest, ExceptionInSetupEndsTheDialogAndIsRethrownByExecute)
{
    TestDialog dialog;
    dialog.throwInSetup = true;
    EXPECT_THROW(dialog.Execute(), std::runtime_error);
    EXPECT_FALSE(hasPendingException());
}

TEST_F(DialogTest, MissingTemplateAnswersMinusOne)
{
    TDialog dialog(nullptr, "NO_SUCH_DIALOG");
    EXPECT_EQ(dialog.Execute(), -1);
}

TEST(WindowSeams, MessageBoxesAreRecordedWithScriptedAnswersAndBeepsAreCounted)
{
    BoxRecorder boxes;
    // Only one answer is queued: the first box gets IDNO, and the second falls back to IDOK.
    boxes.answerNext(IDNO);
    TWindow window(nullptr, "owner");
    EXPECT_EQ(window.MessageBox("Save changes?", "Editor", MB_YESNO), IDNO);
    EXPECT_EQ(window.MessageBox("Done.", "Editor"), IDOK);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text, "Save changes?");
    EXPECT_EQ(boxes.boxes()[0].style, static_cast<UINT>(MB_YESNO));

    // Static, because the lambda must convert to a function pointer and so cannot capture a local.
    static int beeps = 0;
    BeepFunction previous = setBeepFunction([](uint32_t) { ++beeps; });
    layerBeep();
    layerBeep(MB_ICONHAND);
    setBeepFunction(previous);
    EXPECT_EQ(beeps, 2);
}

} // namespace
