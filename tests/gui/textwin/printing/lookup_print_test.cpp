// The function lookup dialog's Print button prints its description pane,
// whichever pane holds the focus.
#include "compcore/base/qn_string.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "gui/textwin/text_position.h"
#include "platform/owl/application.h"
#include "tests/gui/textwin/printing/print_fakes.h"
#include "tests/gui/textwin/text_window_support.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes a small library with one described function to disk, scans it into the global library
// masters, opens the lookup dialog on the entry found, and checks what its Print button sends to
// the fake printer. The masters must exist before the scan. The dialog is destroyed and pending
// messages are pumped before its object is deleted, and the masters go last.
class LookupPrintTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The string table is global, so one that an earlier test made is used again.
        if (!gStringTable)
            initQnStrings();
        createLibraryMasters();
    }
    void TearDown() override
    {
        if (dialog_ && dialog_->IsWindow())
            dialog_->Destroy(IDCANCEL);
        pumpMessages();
        delete dialog_;
        destroyLibraryMasters();
    }

    FakePrinting fake_;
    TApplication application_{""};
    TempFolder folder_;
    cDlgFuncIns* dialog_ = nullptr;
};

TEST_F(LookupPrintTest, ThePrintButtonPrintsTheDescriptionPane)
{
    folder_.addFile("P.LIB", "/* START FUNCTION DESCRIPTION ***\r\n\r\npfoo    <P.LIB>\r\n\r\n"
                             "SYNTAX: int pfoo(int count);\r\n\r\nDESCRIPTION: Prints.\r\n"
                             "PARAMETER1: How many.\r\nEND DESCRIPTION ***/\r\n");
    const std::string path = folder_.file("P.LIB");
    QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path.c_str()));
    QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path.c_str()));
    scanLibrary(path.c_str(), modules, descriptions);
    registerLibraryModules(descriptions, gDescriptionMaster, true, true);
    QModEntry* entry = nullptr;
    ASSERT_TRUE(findLibraryFunction("pfoo", &entry, nullptr));

    // Cleared first, so a pointer left from before cannot pass for the dialog opened here.
    gFuncInsDialog = nullptr;
    openFunctionLookup(&testHost(), entry, "pfoo", true, 0);
    dialog_ = gFuncInsDialog;
    ASSERT_NE(dialog_, nullptr);
    pumpMessages();
    ::SendMessageA(GetDlgItem(dialog_->GetHandle(), 104), BM_CLICK, 0, 0);
    ASSERT_EQ(GetFocus(), dialog_->argEditor()->GetHandle());

    // A selection in the description pane marks it as the one printed.
    dialog_->descPane()->setSelection(textPosition(0, 0), textPosition(2, 3));
    HWND button = GetDlgItem(dialog_->GetHandle(), 24337);
    ASSERT_NE(button, nullptr);
    // The command is sent directly because BM_CLICK would move the focus to the button, and the
    // test needs it to stay in the argument editor.
    dialog_->SendMessage(WM_COMMAND, MAKEWPARAM(24337, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    // The fake records shown dialogs only, so queries for the default printer do not add to this
    // count.
    ASSERT_EQ(fake_.dialogs.size(), 1u);
    EXPECT_TRUE(fake_.dialogs[0].flags & PD_SELECTION);
    EXPECT_EQ(fake_.startDocs, 1);
    EXPECT_EQ(fake_.startPages, 1);
    EXPECT_EQ(fake_.endDocs, 1);
    EXPECT_TRUE(dialog_->IsWindow());
}

} // namespace
