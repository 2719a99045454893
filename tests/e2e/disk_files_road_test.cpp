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
#include "platform/services/modal_box.h"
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
constexpr uint32_t kStatementStepOver = 77;
constexpr uint32_t kSavedOntoOpenFileText = 5178;
constexpr uint32_t kSavedOntoSourceText = 5179;
constexpr uint32_t kSourceSavedAsText = 5184;
constexpr uint32_t kOverwriteQuestion = 5185;
constexpr uint32_t kChangedSinceCompileText = 5186;
constexpr uint32_t kReloadQuestion = 5187;
constexpr uint32_t kChangedWithEditsQuestion = 5188;
constexpr uint32_t kRemovedText = 5189;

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

// The library's text as another editor left it: two statements more above
// the one marked.
const char kLibraryChanged[] = R"(/*** beginheader square */
int square(int x);
/*** endheader */
int square(int x)
{
    int y;

    y = 0;                                      /* changed */
    y = 1;                                      /* outside */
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

// With VIREON_SESSION_PICTURES=FOLDER set, the question as the system
// shows it is pictured there with the main frame behind it, then answered No.
std::string gPictureFile;

void CALLBACK pictureTheQuestion(HWND, UINT, UINT_PTR timer, DWORD)
{
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND box, LPARAM) -> BOOL {
            char type[16] = "";
            GetClassNameA(box, type, sizeof type);
            if (std::string(type) != "#32770" || !IsWindowVisible(box))
                return TRUE;
            WindowCapture(GetDesktopWindow(), true).save(gPictureFile);
            PostMessageA(box, WM_COMMAND, IDNO, 0);
            return FALSE;
        },
        0);
    (void)timer;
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
    // The boxes shown with the message's text (its words after the file
    // name).
    int said(uint32_t text) const
    {
        std::string told = loadResourceString(text);
        told = told.substr(told.find("%s") == 0 ? 3 : 0, 24);
        int count = 0;
        for (const RecordedBox& box : boxes.boxes())
            count += box.text.find(told) != std::string::npos ? 1 : 0;
        return count;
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
    EXPECT_EQ(said(kSourceSavedAsText), 1) << boxes.boxes()[0].text;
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

// A text with no edits here whose file another editor changed: one
// question when the IDE is clicked into; Yes shows the file, No keeps the
// text (to be saved over the file, without another question) and is not
// asked again for that change.
TEST_F(DiskFilesRoad, AFileChangedOutsideIsAskedAboutOnceWhenTheIdeIsClickedInto)
{
    cEditFrame* library = openByName(libraryPath);
    ASSERT_NE(library, nullptr);
    cTextEdit& view = *library->editor();
    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibraryChanged));
    boxes.clear();
    boxes.answerNext(IDYES);
    clickIntoTheIde();
    ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
    EXPECT_EQ(said(kReloadQuestion), 1) << boxes.boxes()[0].text;
    EXPECT_NE(boxes.boxes()[0].text.find(libraryPath), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(wholeText(view), withCrLf(kLibraryChanged));
    EXPECT_FALSE(view.isModified());
    // Opened again: the text reloaded, not the old one.
    cEditFrame* again = openByName(libraryPath);
    EXPECT_TRUE(sharesText(*again->editor(), view));
    close(again);

    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibrary));
    boxes.clear();
    boxes.answerNext(IDNO);
    clickIntoTheIde();
    EXPECT_EQ(said(kReloadQuestion), 1) << shown();
    EXPECT_EQ(wholeText(view), withCrLf(kLibraryChanged));
    EXPECT_TRUE(view.isModified()) << "the text kept is not the file's";
    clickIntoTheIde();
    EXPECT_EQ(boxes.boxes().size(), 1u) << "asked again about a change already answered";
    EXPECT_TRUE(view.save());
    EXPECT_EQ(boxes.boxes().size(), 1u) << shown();
    EXPECT_EQ(fileBytes(libraryPath), withCrLf(kLibraryChanged));

    if (const char* folder = std::getenv("VIREON_SESSION_PICTURES"); folder && *folder) {
        gPictureFile = std::string(folder) + "\\changed_on_disk.bmp";
        program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibrary));
        const ModalBoxFunction recording = setModalBoxFunction(nullptr);
        const UINT_PTR timer = SetTimer(nullptr, 0, 500, pictureTheQuestion);
        clickIntoTheIde();
        KillTimer(nullptr, timer);
        setModalBoxFunction(recording);
    }
}

// A text with edits here whose file changed too: the user chooses which
// to keep, and Save asks before it writes over a change it has not seen; a
// file removed is told of, its text kept and saved back.
TEST_F(DiskFilesRoad, WithEditsHereTheUserChoosesAndSaveNeverOverwritesUnasked)
{
    cEditFrame* library = openByName(libraryPath);
    ASSERT_NE(library, nullptr);
    cTextEdit& view = *library->editor();
    view.setCursor(textPosition(0, 2));
    type(view.GetHandle(), "x");
    const std::string edited = wholeText(view);
    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibraryChanged));

    // Ctrl+S before the IDE noticed: asked, No writes nothing.
    boxes.clear();
    boxes.answerNext(IDNO);
    EXPECT_FALSE(view.save());
    EXPECT_EQ(said(kOverwriteQuestion), 1) << shown();
    EXPECT_EQ(boxes.boxes().size(), 1u) << "a failure box after the answer";
    EXPECT_EQ(fileBytes(libraryPath), withCrLf(kLibraryChanged));
    EXPECT_EQ(wholeText(view), edited);

    // Clicked into: which to keep; the text here.
    boxes.clear();
    boxes.answerNext(IDNO);
    clickIntoTheIde();
    EXPECT_EQ(said(kChangedWithEditsQuestion), 1) << shown();
    EXPECT_EQ(wholeText(view), edited);
    EXPECT_EQ(fileBytes(libraryPath), withCrLf(kLibraryChanged));
    EXPECT_TRUE(view.save());
    EXPECT_EQ(fileBytes(libraryPath), edited);

    // Changed again with new edits here: the file's text.
    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibraryChanged));
    type(view.GetHandle(), "y");
    boxes.clear();
    boxes.answerNext(IDYES);
    clickIntoTheIde();
    EXPECT_EQ(said(kChangedWithEditsQuestion), 1) << shown();
    EXPECT_EQ(wholeText(view), withCrLf(kLibraryChanged));
    EXPECT_FALSE(view.isModified());

    // Removed: told, the text kept, and saved back.
    ASSERT_TRUE(DeleteFileA(libraryPath.c_str()));
    boxes.clear();
    clickIntoTheIde();
    EXPECT_EQ(said(kRemovedText), 1) << shown();
    EXPECT_EQ(wholeText(view), withCrLf(kLibraryChanged));
    EXPECT_TRUE(view.isModified());
    clickIntoTheIde();
    EXPECT_EQ(boxes.boxes().size(), 1u) << "told twice of one removal";
    EXPECT_TRUE(view.save());
    EXPECT_EQ(fileBytes(libraryPath), withCrLf(kLibraryChanged));
}

// F5 with a library changed on disk: asked first; the compile then reads
// the text the window shows, and a breakpoint set in it stops the program
// on the statement it was set on.
TEST_F(DiskFilesRoad, ACompileAsksFirstAndCompilesTheTextShown)
{
    cEditFrame* library = openByName(libraryPath);
    ASSERT_NE(library, nullptr);
    editorFrame = openByName(programPath);
    editor = editorFrame->editor();
    source = kProgram;
    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibraryChanged));
    boxes.clear();
    boxes.answerNext(IDYES);
    menu(kCompileAndRun);
    ASSERT_TRUE(await("compile and run stops at main's first statement", [this] { return standsAt("/* first */"); }));
    EXPECT_EQ(said(kReloadQuestion), 1) << shown();
    cTextEdit& view = *library->editor();
    EXPECT_EQ(wholeText(view), withCrLf(kLibraryChanged));
    const uint32_t at = statementPosition(kLibraryChanged, "/* squared */");
    view.setCursor(at);
    view.SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    EXPECT_TRUE(colouredFrom(view, at, gBreakpointBg.colour, gBreakpointFg.colour));
    menu(kRun);
    ASSERT_TRUE(await("Run stops at the breakpoint in the library", [&] {
        return window->debugMode() == 1 && window->executionShown && window->executionPos == at &&
               sameFile(window->executionFile.text(), libraryPath.c_str());
    })) << shown();
    EXPECT_TRUE(colouredFrom(view, at, gExecutionBg.colour, gExecutionFg.colour));
}

// Stopped, a library changed on disk after the compile and then stepped
// into: said once, and no line of the text (which is not the compiled one)
// is marked as the stop; a library window open since before the change
// keeps the compiled text and its marks.
TEST_F(DiskFilesRoad, AStopInASourceChangedSinceTheCompileIsSaidAndNotMisplaced)
{
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    menu(kStatementStepOver);
    ASSERT_TRUE(await("the step stops at the call", [this] { return standsAt("/* call */"); }));
    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibraryChanged));
    boxes.clear();
    menu(kStatementStepInto);
    ASSERT_TRUE(await("the step goes into the library", [&] {
        return window->debugMode() == 1 && said(kChangedSinceCompileText) == 1;
    })) << shown();
    cEditFrame* library = cEditFrame::findByFileName(libraryPath.c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(anyColour(*library->editor())) << "the stop marked in a text that was not compiled";
    EXPECT_EQ(boxes.boxes().size(), 1u) << shown();
    menu(kStatementStepOver);
    (void)await("the step is over", [] { return false; }, 1500);
    EXPECT_EQ(said(kChangedSinceCompileText), 1) << "said more than once";
    EXPECT_FALSE(anyColour(*library->editor()));
}

// The window of a library open before the change keeps the compiled text:
// clicking into the IDE says the change once, and the stop's mark stands
// on the statement compiled.
TEST_F(DiskFilesRoad, WhileDebuggingAnOpenSourceKeepsTheCompiledText)
{
    cEditFrame* library = openByName(libraryPath);
    ASSERT_NE(library, nullptr);
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t at = statementPosition(kLibrary, "/* squared */");
    library->editor()->setCursor(at);
    library->editor()->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    program.addFile("Proj\\MyLibrary.lib", withCrLf(kLibraryChanged));
    boxes.clear();
    clickIntoTheIde();
    EXPECT_EQ(said(kChangedSinceCompileText), 1) << shown();
    EXPECT_EQ(wholeText(*library->editor()), withCrLf(kLibrary)) << "reloaded under the debugger";
    menu(kRun);
    ASSERT_TRUE(await("Run stops in the library", [&] {
        return window->debugMode() == 1 && window->executionShown && window->executionPos == at;
    })) << shown();
    EXPECT_TRUE(colouredFrom(*library->editor(), at, gExecutionBg.colour, gExecutionFg.colour));
    clickIntoTheIde();
    EXPECT_EQ(said(kChangedSinceCompileText), 1) << "said more than once";

    // After Leave Debugging the usual question comes (the program's window
    // comes to the front as it leaves).
    boxes.clear();
    boxes.answerNext(IDYES);
    menu(kLeaveDebugging);
    clickIntoTheIde();
    EXPECT_EQ(said(kReloadQuestion), 1) << shown();
    EXPECT_EQ(wholeText(*library->editor()), withCrLf(kLibraryChanged));
}

} // namespace
