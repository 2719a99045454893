// The help commands of the main window: Windows help at the contents, a
// topic and the instruction key, seen through the help seam; the online
// documents with and without a registered web browser.
#include "gui/app/shell/help.h"
#include "gui/app/shell/registry_settings.h"
#include "tests/gui/app/shell_fixture.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct HelpCall {
    HWND window;
    std::string file;
    UINT command;
    ULONG_PTR data;
    std::string key;   // the text of a key command
};
std::vector<HelpCall> gHelpCalls;

BOOL recordHelp(HWND window, const char* file, UINT command, ULONG_PTR data)
{
    HelpCall call{window, file ? file : "", command, data, ""};
    if (command == HELP_KEY || command == HELP_PARTIALKEY)
        call.key = reinterpret_cast<const char*>(data);
    gHelpCalls.push_back(call);
    return FALSE;   // as without a help file
}

// Windows help answers through the recorder while it lives.
class HelpRecorder {
public:
    HelpRecorder() : previous_(setWinHelpFunction(recordHelp)) { gHelpCalls.clear(); }
    ~HelpRecorder() { setWinHelpFunction(previous_); }
    HelpRecorder(const HelpRecorder&) = delete;
    HelpRecorder& operator=(const HelpRecorder&) = delete;

private:
    WinHelpFunction previous_;
};

// The web browser registered for http while it lives: none, or the given
// command; the prefix's own registration is put back at the end.
class BrowserRegistration {
public:
    BrowserRegistration()
    {
        RegCreateKeyExA(HKEY_CLASSES_ROOT, kCommandKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        char old[1024] = "";
        DWORD size = sizeof old;
        hadValue_ = key_ && RegQueryValueExA(key_, "", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) ==
                                ERROR_SUCCESS;
        previous_ = old;
        RegDeleteValueA(key_, "");
    }
    ~BrowserRegistration()
    {
        if (hadValue_)
            set(previous_);
        else
            RegDeleteValueA(key_, "");
        RegCloseKey(key_);
    }
    BrowserRegistration(const BrowserRegistration&) = delete;
    BrowserRegistration& operator=(const BrowserRegistration&) = delete;
    void set(const std::string& command) const
    {
        RegSetValueExA(key_, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>(command.size() + 1));
    }

private:
    static constexpr const char* kCommandKey = "http\\shell\\open\\command";
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    std::string previous_;
};

class HelpCommandTest : public ShellTest {
protected:
    void command(uint32_t id) { window_->SendMessage(WM_COMMAND, id, 0); }
    HelpRecorder help_;
};

TEST_F(HelpCommandTest, ContentsTopicAndInstructionKey)
{
    command(120);
    command(123);
    command(121);
    command(47);
    ASSERT_EQ(gHelpCalls.size(), 4u);
    const std::string helpFile = gHelpPath;
    EXPECT_NE(helpFile.find(gHelpFile), std::string::npos);
    for (int i : {0, 1}) {
        EXPECT_EQ(gHelpCalls[i].window, window_->GetHandle());
        EXPECT_EQ(gHelpCalls[i].file, helpFile);
        EXPECT_EQ(gHelpCalls[i].command, UINT(HELP_CONTENTS));
    }
    EXPECT_EQ(gHelpCalls[2].file, helpFile);
    EXPECT_EQ(gHelpCalls[2].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(gHelpCalls[2].data, ULONG_PTR(2));
    EXPECT_EQ(gHelpCalls[3].file, std::string(gInstructionHelpPath));
    EXPECT_EQ(gHelpCalls[3].command, UINT(HELP_KEY));
    EXPECT_EQ(gHelpCalls[3].key, "Alphabetical List of Instructions");
}

TEST_F(HelpCommandTest, DocumentsWithoutABrowserShowOneBoxEach)
{
    BrowserRegistration none;
    BoxRecorder boxes;
    for (uint32_t id : {195u, 196u, 197u, 198u, 122u})
        command(id);
    ASSERT_EQ(boxes.boxes().size(), 5u);
    for (const RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.text, resourceText(4004));
        EXPECT_EQ(box.caption, "Online Documents");
    }
    EXPECT_TRUE(gHelpCalls.empty());
}

TEST_F(HelpCommandTest, ADocumentChangedDuringTheRunIsUsedAtOnceAndWhole)
{
    // The stand-in browser runs from a folder of the test's own, where it
    // writes what it was given.
    TempFolder browserFolder;
    browserFolder.copyIn(testProgramDir() + "arg_recorder.exe", "arg_recorder.exe");
    BrowserRegistration browser;
    browser.set(browserFolder.file("arg_recorder.exe") + " \"%1\"");
    const std::string output = browserFolder.file("arg_recorder.txt");
    BoxRecorder boxes;
    const std::pair<uint32_t, const char*> cases[] = {
        {195, "DefaultURL"}, {196, "DefaultKeywordURL"}, {197, "DefaultOperatorURL"},
        {198, "DefaultFunctionURL"}, {122, "TechSupportURL"}};
    // A local document under a folder with a blank reaches the browser whole.
    const std::string folder = browserFolder.file("Program Files docs\\");
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const auto& [id, name] : cases) {
        DeleteFileA(output.c_str());
        const std::string document =
            id == 122 ? std::string("http://docs.example/") + name + ".htm" : folder + name + ".htm";
        if (id != 122)
            writeFileBytes(document, "<html></html>");
        settings_.setText(kPersonalitySection, name, document);
        command(id);
        std::string recorded;
        for (int tries = 0; tries < 200 && recorded.empty(); ++tries) {
            Sleep(50);
            recorded = fileBytes(output);
        }
        EXPECT_EQ(recorded, document) << id;
    }
    DeleteFileA(output.c_str());
    for (const auto& [id, name] : cases)
        DeleteFileA((folder + name + ".htm").c_str());
    RemoveDirectoryA(folder.c_str());
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
