// A user's files on the road: one text for each file, however it is named
// (its 8.3 short name, a drive letter or a folder link naming its folder,
// drive Z: under Wine), read-only exactly while it is debugged; a change
// made on disk by another program noticed when the IDE is clicked into,
// before a save and before a compile, and never overwritten or dropped
// without the user's answer.
#include "tests/e2e/user_library_road.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/text_position.h"
#include "platform/services/resource_strings.h"
#include "tests/e2e/programs.h"
#include "tests/support/file_names.h"
#include "tests/support/window_capture.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kStatementStepInto = 76;
constexpr uint32_t kCompileAndRun = 1250;
constexpr uint32_t kToggleBreakpoint = 67;
constexpr uint32_t kSavedOntoOpenFileText = 5178;
constexpr uint32_t kSavedOntoSourceText = 5179;

const char kLibrary[] = R"(/*** beginheader square */
int square(int x);
/*** endheader */
int square(int x)
{
    int y;

    y = x * x;                                  /* squared */
    return y;
}
)";

// The library's text as another editor left it: two lines more at the top.
const char kLibraryChanged[] = R"(/* changed in another editor */
/* on two lines */
/*** beginheader square */
int square(int x);
/*** endheader */
int square(int x)
{
    int y;

    y = x * x;                                  /* squared */
    return y;
}
)";

const char kProgram[] = R"(#use "MyLibrary.LIB"

int result;

int main()
{
    result = 0;                                 /* first */
    result = square(3);                         /* call */
    result = result + 1;                        /* after */
    return result;
}
)";

std::string wholeText(cTextEdit& view)
{
    std::string text;
    for (int line = 0; line < view.lineCount(); ++line) {
        const char* shown = view.lockLine(line);
        text += shown ? shown : "";
        text += "\r\n";
        view.unlockLine(line);
    }
    return text.substr(0, text.size() - 2);
}

std::string withCrLf(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        if (*c == '\n')
            out += '\r';
        out += *c;
    }
    return out;
}

class DiskFilesRoad : public UserLibraryRoad {
protected:
    void SetUp() override
    {
        UserLibraryRoad::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        setUpUserLibrary(kLibrary, kProgram, "mylibrary.lib\r\n");
        // The library as another editor named it on disk.
        program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibrary));
        program.addFile("Proj\\USE.C", withCrLf(kProgram));
        libraryPath = program.file("Proj\\MyLibrary.lib");
        programPath = program.file("Proj\\USE.C");
    }
    void TearDown() override
    {
        setSaveFileDialogFunction(nullptr);
        UserLibraryRoad::TearDown();
    }
    void startDebugging()
    {
        editorFrame = openByName(programPath);
        ASSERT_NE(editorFrame, nullptr);
        editor = editorFrame->editor();
        source = kProgram;
        ASSERT_TRUE(compileAndRun());
    }
    // The user clicks into the IDE from another program.
    void clickIntoTheIde()
    {
        ::SendMessageA(frame->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
        pump();
    }
    void close(cEditFrame* shown)
    {
        shown->SendMessage(WM_CLOSE);
        pump();
    }
    bool said(uint32_t text) const
    {
        const std::string told = std::string(loadResourceString(text)).substr(3, 20);
        for (const RecordedBox& box : boxes.boxes())
            if (box.text.find(told) != std::string::npos)
                return true;
        return false;
    }

    std::string libraryPath;
    std::string programPath;
};

// Stopped in the program: every other name of the program or its library
// opens a window of the one text, read-only, numbered as a further window;
// Save As onto the program through a link, or of the program's own window,
// is refused with a box saying why, and the disk keeps both files.
TEST_F(DiskFilesRoad, EveryNameOfADebuggedSourceOpensItsOneReadOnlyText)
{
    FolderDrive drive(program.file("Proj"));
    ASSERT_FALSE(drive.root().empty()) << "no drive letter could name the folder";
    FolderLink link(program.file("Linked"), program.file("Proj"));
    ASSERT_TRUE(link.made());
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    cEditFrame* library = openByName(libraryPath);
    ASSERT_NE(library, nullptr);

    struct Name {
        const char* kind;
        std::string name;
        cEditFrame* first;
    };
    std::vector<Name> names = {
        {"the library's short name", shortNameOf(libraryPath), library},
        {"the library through a drive letter", drive.root() + "MYLIBRARY.LIB", library},
        {"the program through a drive letter", drive.root() + "use.c", editorFrame},
        {"the program through a folder link", program.file("Linked\\USE.C"), editorFrame},
        {"the library through a folder link", program.file("Linked\\mylibrary.lib"), library},
    };
    if (const std::string host = hostDriveNameOf(programPath); !host.empty())
        names.push_back({"the program through drive Z:", host, editorFrame});
    for (const Name& name : names) {
        SCOPED_TRACE(std::string(name.kind) + ": " + name.name);
        ASSERT_FALSE(name.name.empty());
        cEditFrame* again = openByName(name.name);
        ASSERT_NE(again, name.first);
        EXPECT_TRUE(sharesText(*again->editor(), *name.first->editor())) << "a second text of the file";
        EXPECT_TRUE(again->editor()->isReadOnly()) << "a source under the debugger takes keys";
        const std::string before = wholeText(*again->editor());
        again->editor()->setCursor(textPosition(0, 2));
        again->editor()->SendMessage(WM_CHAR, 'x', 0);
        pump();
        EXPECT_EQ(wholeText(*again->editor()), before);
        const std::string caption = again->GetCaption();
        EXPECT_EQ(caption.substr(caption.size() - 2), ":2") << caption;
        close(again);
    }
    EXPECT_EQ(fileBytes(programPath), withCrLf(kProgram));
    EXPECT_EQ(fileBytes(libraryPath), withCrLf(kLibrary));

    // Save As from another text onto the program through the link.
    program.addFile("Proj\\OTHER.C", "");
    cEditFrame* other = openByName(program.file("Proj\\OTHER.C"));
    ASSERT_NE(other, nullptr);
    type(other->editor()->GetHandle(), "int other;");
    setSaveFileDialogFunction(typeTheName);
    gTypedName = program.file("Linked\\use.c");
    boxes.clear();
    EXPECT_FALSE(other->editor()->saveAs());
    EXPECT_TRUE(said(kSavedOntoOpenFileText) || said(kSavedOntoSourceText)) << shown();
    EXPECT_EQ(fileBytes(programPath), withCrLf(kProgram));

    // Save As of the program's own window to a new name.
    gTypedName = program.file("Proj\\COPY.C");
    boxes.clear();
    EXPECT_FALSE(editor->saveAs());
    ASSERT_EQ(boxes.boxes().size(), 1u) << "no box says why";
    EXPECT_NE(boxes.boxes()[0].text.find("USE.C"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(GetFileAttributesA(program.file("Proj\\COPY.C").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(sameFile(editor->fileName(), programPath.c_str()));
    EXPECT_TRUE(editor->isReadOnly());
    close(other);
}

// A library window the debugger opens at a stop is captioned as the file
// is named on disk, not in the compiler's capitals.
TEST_F(DiskFilesRoad, TheDebuggersWindowOfALibraryIsCaptionedAsOnDisk)
{
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    cEditFrame* library = openByName(libraryPath);
    library->editor()->setCursor(statementPosition(kLibrary, "/* squared */"));
    library->editor()->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    close(library);
    menu(kRun);
    ASSERT_TRUE(await("Run stops in the library", [&] {
        return window->debugMode() == 1 && window->executionShown &&
               window->executionPos == statementPosition(kLibrary, "/* squared */");
    }));
    cEditFrame* opened = cEditFrame::findByFileName(libraryPath.c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetCaption(), libraryPath);
}

} // namespace
