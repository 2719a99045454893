// The program's sources as one set on the user's road: the program, a
// library of the user's own that it #uses (set up as the README says) and a
// kit library it calls, each in a first window, a second window and a
// window opened under another spelling of its name, through a drive letter
// naming its folder or through a folder link. While the program is
// debugged every way of changing text (a key, Delete, Return, paste, cut,
// undo, redo, Edit > Replace) leaves every one of them as it was and says
// why; the stop's mark stays on its statement in every window of the file
// it is in, at the stop and after a step; once debugging ends each way
// changes the text. Save As onto a source while debugging, or onto another
// open file's name, is refused with a box that says why; every spelling of
// a name opens the one text, and its windows ask to save it once.
#include "tests/e2e/user_library_road.h"

#include "compcore/base/path_completion.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_master.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/recent_files.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/status_bar.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/message_window.h"
#include "gui/textwin/text_position.h"
#include "platform/owl/application.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"
#include "tests/e2e/programs.h"
#include "tests/support/file_names.h"
#include "tests/support/window_capture.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRun = 61;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kStatementStepOver = 77;
constexpr uint32_t kToggleBreakpoint = 67;
constexpr uint32_t kUndo = 34;
constexpr uint32_t kRedo = 35;
constexpr uint32_t kReplace = 41;
constexpr uint32_t kFirstRecentFile = 10;
constexpr uint32_t kReadOnlyHintText = 5176;
constexpr uint32_t kSavedOntoOpenFileText = 5178;
constexpr uint32_t kSavedOntoSourceText = 5179;

const char kLibrary[] = R"(/* notes on my library */
/*** beginheader square */
int square(int x);
/*** endheader */
int square(int x)
{
    int y;

    y = x * x;                                  /* squared */
    return y;                                   /* returned */
}
)";

const char kUseProgram[] = R"(/* notes on the program */
#use "MyLib.LIB"

int result;
char text[4];

int main()
{
    result = 0;                                 /* first */
    text[0] = 'a';
    text[1] = 0;
    result = square(3) + (int)strlen(text);     /* after */
    return result;
}
)";

const char kKitHookLibrary[] = R"(/*** beginheader kitRun */
int kitRun(void);
/*** endheader */
int userHook(int x);

int kitRun(void)
{
    return userHook(1);
}
)";

enum class Source { Program, Library, KitLibrary };
enum class Window { First, Second, OtherSpelling, DriveLetter, FolderLink };

struct Kind {
    const char* id;
    Source source;
    Window window;
};

const Kind kKinds[] = {
    {"Program", Source::Program, Window::First},
    {"ProgramSecondWindow", Source::Program, Window::Second},
    {"ProgramUnderAnotherSpelling", Source::Program, Window::OtherSpelling},
    {"Library", Source::Library, Window::First},
    {"LibrarySecondWindow", Source::Library, Window::Second},
    {"LibraryUnderAnotherSpelling", Source::Library, Window::OtherSpelling},
    {"KitLibrary", Source::KitLibrary, Window::First},
    {"KitLibrarySecondWindow", Source::KitLibrary, Window::Second},
    {"KitLibraryUnderAnotherSpelling", Source::KitLibrary, Window::OtherSpelling},
    {"ProgramThroughADriveLetter", Source::Program, Window::DriveLetter},
    {"LibraryThroughADriveLetter", Source::Library, Window::DriveLetter},
    {"KitLibraryThroughADriveLetter", Source::KitLibrary, Window::DriveLetter},
    {"ProgramThroughAFolderLink", Source::Program, Window::FolderLink},
    {"LibraryThroughAFolderLink", Source::Library, Window::FolderLink},
    {"KitLibraryThroughAFolderLink", Source::KitLibrary, Window::FolderLink},
};

// The ways of changing text; each is tried at the window's first line.
enum class Way { Key, Delete, Return, Paste, Cut, Undo, Redo, Replace };
const struct {
    Way way;
    const char* name;
} kWays[] = {
    {Way::Key, "a key"},     {Way::Delete, "Delete"}, {Way::Return, "Return"}, {Way::Paste, "paste"},
    {Way::Cut, "cut"},       {Way::Undo, "undo"},     {Way::Redo, "redo"},     {Way::Replace, "Edit > Replace"},
};

std::string messagePane()
{
    return gStatusBar ? gStatusBar->pane(cStatBar::Message).text() : "";
}

std::string wholeText(cTextEdit& view)
{
    std::string text;
    for (int line = 0; line < view.lineCount(); ++line) {
        const char* shown = view.lockLine(line);
        text += shown ? shown : "";
        text += "\n";
        view.unlockLine(line);
    }
    return text;
}

void putOnClipboard(HWND owner, const std::string& text)
{
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        SetClipboardData(CF_TEXT, memory);
    }
    CloseClipboard();
}

class ProgramSourcesRoad : public UserLibraryRoad {
protected:
    void SetUp() override
    {
        UserLibraryRoad::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A kit library, installed beside the others, whose code calls a
        // routine the program is to define.
        setUpUserLibrary(kLibrary, kUseProgram, "kithook.lib\r\n");
        program.addFile("KITHOOK.LIB", kKitHookLibrary);
    }
    void TearDown() override
    {
        setSaveFileDialogFunction(nullptr);
        UserLibraryRoad::TearDown();
    }

    // The kit library's path as a lookup finds it: the library master's
    // entry, which the compile read.
    static std::string kitLibrary()
    {
        for (auto* node = gModuleMaster ? gModuleMaster->libraries.head() : nullptr; node; node = node->next)
            if (samePath(fileNamePart(node->item->path.text()), "STRING.LIB"))
                return node->item->path.text();
        return "";
    }
    std::string pathOf(Source source) const
    {
        switch (source) {
        case Source::Program: return program.file("Proj\\USE.C");
        case Source::Library: return program.file("Proj\\MYLIB.LIB");
        default: return kitLibrary();
        }
    }
    // The same file named with "." and "..", in another case, with slashes.
    static std::string otherSpelling(const std::string& path)
    {
        const size_t slash = path.find_last_of('\\');
        std::string folder = path.substr(0, slash);
        const size_t above = folder.find_last_of('\\');
        std::string spelt = folder.substr(0, above) + "/./" + folder.substr(above + 1) + "\\..\\" +
                            folder.substr(above + 1) + "/" + path.substr(slash + 1);
        for (char& c : spelt)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return spelt;
    }
    // The program compiled from its window and stopped at its first
    // statement.
    void startDebugging()
    {
        editorFrame = openByName(program.file("Proj\\USE.C"));
        ASSERT_NE(editorFrame, nullptr);
        editor = editorFrame->editor();
        source = kUseProgram;
        ASSERT_TRUE(compileAndRun());
    }

    // What the way does to the window's text: the text before and after.
    void apply(Way way, cEditFrame& frame)
    {
        cTextEdit& view = *frame.editor();
        view.setCursor(textPosition(0, 3));
        switch (way) {
        case Way::Key: view.SendMessage(WM_CHAR, 'x', 0); break;
        case Way::Delete: view.SendMessage(WM_KEYDOWN, VK_DELETE, 0); break;
        case Way::Return: view.SendMessage(WM_CHAR, '\r', 0); break;
        case Way::Paste:
            putOnClipboard(view.GetHandle(), "pasted");
            view.paste();
            break;
        case Way::Cut:
            view.setSelection(textPosition(0, 3), textPosition(0, 8));
            view.cut();
            break;
        case Way::Undo: frame.SendMessage(WM_COMMAND, kUndo, 0); break;
        case Way::Redo: frame.SendMessage(WM_COMMAND, kRedo, 0); break;
        case Way::Replace: {
            DialogScript script([](TDialog& dialog) {
                SetDlgItemTextA(dialog.GetHandle(), 101, "n");
                SetDlgItemTextA(dialog.GetHandle(), 102, "N");
                CheckDlgButton(dialog.GetHandle(), 105, BST_UNCHECKED);
                CheckDlgButton(dialog.GetHandle(), 106, BST_CHECKED);
                CheckDlgButton(dialog.GetHandle(), 108, BST_UNCHECKED);
                CheckDlgButton(dialog.GetHandle(), 109, BST_UNCHECKED);
                dialog.SendMessage(WM_COMMAND, 107, 0);
            });
            view.SendMessage(WM_COMMAND, kReplace, 0);
            break;
        }
        }
        pump();
    }
    // Whether the way changed the text of the window (undo and redo after
    // an edit of the user's, when the text takes one).
    bool changes(Way way, cEditFrame& frame)
    {
        if (way == Way::Undo || way == Way::Redo) {
            apply(Way::Key, frame);
            if (way == Way::Redo)
                apply(Way::Undo, frame);
        }
        const std::string before = wholeText(*frame.editor());
        if (gStatusBar)
            gStatusBar->setMessage("");
        apply(way, frame);
        return wholeText(*frame.editor()) != before;
    }

};

class EverySource : public ProgramSourcesRoad, public testing::WithParamInterface<Kind> {
protected:
    // The windows the kind names: the first window of the source, then (for
    // a second window or another spelling) the one the test tries.
    std::vector<cEditFrame*> openKind()
    {
        const Kind& kind = GetParam();
        const std::string path = pathOf(kind.source);
        EXPECT_FALSE(path.empty()) << "the compile read no kit library";
        std::vector<cEditFrame*> opened;
        if (path.empty())
            return opened;
        opened.push_back(kind.source == Source::Program ? editorFrame : cEditFrame::findByFileName(path.c_str()));
        if (!opened.back())
            opened.back() = openByName(path);
        if (kind.window == Window::Second)
            opened.push_back(openByName(path));
        if (kind.window == Window::OtherSpelling)
            opened.push_back(openByName(otherSpelling(path)));
        // The other names reach the file's folder another way.
        const size_t slash = path.find_last_of('\\');
        const std::string folder = path.substr(0, slash);
        const std::string name = path.substr(slash + 1);
        if (kind.window == Window::DriveLetter) {
            drive_ = std::make_unique<FolderDrive>(folder);
            EXPECT_FALSE(drive_->root().empty()) << "no drive letter could name " << folder;
            opened.push_back(openByName(drive_->root() + name));
        }
        if (kind.window == Window::FolderLink) {
            link_ = std::make_unique<FolderLink>(program.file("Linked"), folder);
            EXPECT_TRUE(link_->made()) << "no link could name " << folder;
            opened.push_back(openByName(program.file("Linked\\" + name)));
        }
        return opened;
    }
    void TearDown() override
    {
        link_.reset();
        drive_.reset();
        ProgramSourcesRoad::TearDown();
    }
    std::unique_ptr<FolderDrive> drive_;
    std::unique_ptr<FolderLink> link_;

    // The stop's mark on the statement in every window of the library.
    void libraryMarksAt(const std::string& marker)
    {
        const uint32_t at = statementPosition(kLibrary, marker);
        const std::vector<cTextEdit*> views = cEditFrame::editorsOfFile(program.file("Proj\\MYLIB.LIB").c_str());
        ASSERT_FALSE(views.empty());
        for (cTextEdit* view : views)
            EXPECT_TRUE(colouredFrom(*view, at, gExecutionBg.colour, gExecutionFg.colour))
                << "no stop mark at " << marker << " in a window of " << view->fileName();
    }
};

TEST_P(EverySource, EveryWayOfChangingTextIsRefusedWhileDebuggingAndTakenAfter)
{
    const Kind& kind = GetParam();
    // The user's library is opened before the compile, as a user has it
    // open beside the program.
    if (kind.source == Source::Library)
        openByName(program.file("Proj\\MYLIB.LIB"));
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    // A breakpoint in the library, and Run to it.
    cEditFrame* library = cEditFrame::findByFileName(program.file("Proj\\MYLIB.LIB").c_str());
    if (!library)
        library = openByName(program.file("Proj\\MYLIB.LIB"));
    library->editor()->setCursor(statementPosition(kLibrary, "/* squared */"));
    library->editor()->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    menu(kRun);
    ASSERT_TRUE(await("Run stops in the library", [&] {
        return window->debugMode() == 1 && window->executionShown &&
               window->executionPos == statementPosition(kLibrary, "/* squared */");
    }));
    const std::vector<cEditFrame*> windows = openKind();
    ASSERT_FALSE(windows.empty());
    cEditFrame* tried = windows.back();
    const std::string disk = fileBytes(tried->editor()->fileName());
    const std::string hint = loadResourceString(kReadOnlyHintText);
    for (const auto& row : kWays) {
        SCOPED_TRACE(std::string(kind.id) + ", " + row.name + ", debugging");
        std::vector<std::string> texts;
        for (cEditFrame* frame : windows)
            texts.push_back(wholeText(*frame->editor()));
        EXPECT_FALSE(changes(row.way, *tried)) << "the text under the debugger changed";
        EXPECT_EQ(messagePane(), hint) << "the refusal does not say why";
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(wholeText(*windows[i]->editor()), texts[i]) << "window " << i + 1 << " changed";
        libraryMarksAt("/* squared */");
    }
    EXPECT_EQ(fileBytes(tried->editor()->fileName()), disk);
    menu(kStatementStepOver);
    ASSERT_TRUE(await("the step stops at the library's next statement", [&] {
        return window->debugMode() == 1 && window->executionShown &&
               window->executionPos == statementPosition(kLibrary, "/* returned */");
    }));
    libraryMarksAt("/* returned */");

    menu(kLeaveDebugging);
    for (const auto& row : kWays) {
        SCOPED_TRACE(std::string(kind.id) + ", " + row.name + ", after debugging");
        EXPECT_TRUE(changes(row.way, *tried)) << "the text stays read-only after debugging";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EverySource, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.id); });

// Every spelling of a file's name opens its one text, and a second window
// is a view of it; closing its two windows asks once to save it, one by
// one and when the main window closes.
TEST_F(ProgramSourcesRoad, EverySpellingOpensTheOneTextWhoseWindowsAskOnce)
{
    const std::string path = program.file("Proj\\USE.C");
    cEditFrame* first = openByName(path);
    ASSERT_NE(first, nullptr);
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof current, current);
    SetCurrentDirectoryA(program.file("Proj").c_str());
    const std::vector<std::string> spellings = {
        otherSpelling(path), program.path() + "Proj\\.\\USE.C", program.path() + "Proj\\..\\Proj\\use.c",
        "USE.C", ".\\use.c", "..\\Proj\\Use.C",
    };
    for (const std::string& spelt : spellings) {
        SCOPED_TRACE(spelt);
        cEditFrame* again = openByName(spelt);
        ASSERT_NE(again, first);
        EXPECT_TRUE(sharesText(*again->editor(), *first->editor())) << "a second load of the file";
        again->SendMessage(WM_CLOSE);
        pump();
    }
    // The recent files' entry, under a spelling of its own.
    cEditFrame* spelt = openByName("..\\proj\\.\\use.c");
    spelt->SendMessage(WM_CLOSE);
    pump();
    SetCurrentDirectoryA(current);
    int entry = -1;
    for (int16_t position = 0; position < recentFileCount(); ++position)
        if (samePath(recentFileName(position), path.c_str()))
            entry = position;
    ASSERT_GE(entry, 0);
    menu(kFirstRecentFile + static_cast<uint32_t>(entry));
    EXPECT_TRUE(sharesText(*gEditFrames.head->editor(), *first->editor())) << "the recent entry loaded it again";
    cEditFrame* second = gEditFrames.head;

    // A changed text in two windows: one question as they close one by one.
    second->editor()->setCursor(textPosition(0, 3));
    type(second->editor()->GetHandle(), "x");
    boxes.clear();
    boxes.answerNext(IDNO);
    second->SendMessage(WM_CLOSE);
    pump();
    first->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(boxes.boxes().size(), 1u) << "asked to save one text more than once";
    EXPECT_EQ(fileBytes(path), kUseProgram);

    // And as the main window closes.
    first = openByName(path);
    second = openByName(otherSpelling(path));
    type(second->editor()->GetHandle(), "x");
    boxes.clear();
    boxes.answerNext(IDNO);
    boxes.answerNext(IDCANCEL);
    EXPECT_TRUE(frame->CanClose()) << "a second question about the text was answered Cancel";
    EXPECT_EQ(boxes.boxes().size(), 1u) << "asked to save one text more than once";
}

// The Window menu's entries naming the file, as the menu bar holds them.
std::vector<std::string> windowMenuEntriesOf(HWND mainWindow, const std::string& name)
{
    std::vector<std::string> entries;
    HMENU bar = GetMenu(mainWindow);
    for (int top = 0; top < GetMenuItemCount(bar); ++top) {
        HMENU popup = GetSubMenu(bar, top);
        for (int item = 0; popup && item < GetMenuItemCount(popup); ++item) {
            char text[MAX_PATH + 16] = "";
            GetMenuStringA(popup, static_cast<UINT>(item), text, sizeof text, MF_BYPOSITION);
            std::string entry = text;
            std::string folded = entry;
            CharUpperBuffA(&folded[0], static_cast<DWORD>(folded.size()));
            if (folded.find(name) != std::string::npos)
                entries.push_back(entry);
        }
    }
    return entries;
}

// The windows of one text are told apart in the Window menu: ":1", ":2"
// and ":3" in the order they were opened, numbered anew as they close, and
// the name alone once one window is left.
TEST_F(ProgramSourcesRoad, TheWindowMenuTellsTheWindowsOfOneTextApart)
{
    const std::string path = program.file("Proj\\USE.C");
    cEditFrame* first = openByName(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(windowMenuEntriesOf(frame->GetHandle(), "USE.C").size(), 1u);
    cEditFrame* second = openByName(otherSpelling(path));
    cEditFrame* third = openByName(path);
    ASSERT_TRUE(second && third);
    pump();
    std::vector<std::string> entries = windowMenuEntriesOf(frame->GetHandle(), "USE.C");
    ASSERT_EQ(entries.size(), 3u);
    for (const char* number : {":1", ":2", ":3"})
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [number](const std::string& entry) {
                                    return entry.size() > 2 && entry.compare(entry.size() - 2, 2, number) == 0;
                                }),
                  1)
            << number;
    EXPECT_EQ(first->GetCaption(), path + ":1");
    EXPECT_EQ(third->GetCaption(), path + ":3");

    first->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(second->GetCaption(), path + ":1");
    EXPECT_EQ(third->GetCaption(), path + ":2");
    entries = windowMenuEntriesOf(frame->GetHandle(), "USE.C");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0], entries[1]);

    second->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(third->GetCaption(), path);
    entries = windowMenuEntriesOf(frame->GetHandle(), "USE.C");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].back(), 'C') << entries[0];
}

// Save As onto a source of the program being debugged, or onto the name of
// another open text, is refused with a box that says why: the windows keep
// their texts and the disk its files.
TEST_F(ProgramSourcesRoad, SaveAsOntoASourceOrAnOpenTextIsRefusedAndSaysWhy)
{
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    const std::string use = program.file("Proj\\USE.C");
    const std::string library = program.file("Proj\\MYLIB.LIB");
    program.addFile("Proj\\OTHER.C", "");
    cEditFrame* other = openByName(program.file("Proj\\OTHER.C"));
    ASSERT_NE(other, nullptr);
    type(other->editor()->GetHandle(), "int other;");
    setSaveFileDialogFunction(typeTheName);
    const struct {
        std::string typed;
        uint32_t text;
    } rows[] = {
        {use, kSavedOntoOpenFileText},
        {otherSpelling(use), kSavedOntoOpenFileText},
        {library, kSavedOntoSourceText},
        {otherSpelling(library), kSavedOntoSourceText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        gTypedName = row.typed;
        boxes.clear();
        EXPECT_FALSE(other->editor()->saveAs());
        ASSERT_EQ(boxes.boxes().size(), 1u) << "no box says why";
        EXPECT_NE(boxes.boxes()[0].text.find(std::string(loadResourceString(row.text)).substr(3, 20)), std::string::npos)
            << boxes.boxes()[0].text;
        EXPECT_EQ(fileBytes(use), kUseProgram);
        EXPECT_EQ(fileBytes(library), kLibrary);
        EXPECT_EQ(wholeText(*editor).substr(0, 20), std::string(kUseProgram).substr(0, 20));
        EXPECT_TRUE(samePath(other->editor()->fileName(), program.file("Proj\\OTHER.C").c_str()));
        EXPECT_TRUE(editor->isReadOnly());
    }
    // Once debugging ends a library not open may be saved over; the open
    // program's name is still another text's.
    menu(kLeaveDebugging);
    gTypedName = library;
    boxes.clear();
    EXPECT_TRUE(other->editor()->saveAs());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(fileBytes(library).substr(0, 10), "int other;");
    gTypedName = use;
    EXPECT_FALSE(other->editor()->saveAs());
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(fileBytes(use), kUseProgram);
}

// A stop in the user's library with a second window of it (with
// VIREON_SESSION_PICTURES=FOLDER set, a picture of the main frame there).
TEST_F(ProgramSourcesRoad, AStopInTheUsersLibraryShowsInBothOfItsWindows)
{
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    cEditFrame* library = openByName(program.file("Proj\\MYLIB.LIB"));
    library->editor()->setCursor(statementPosition(kLibrary, "/* squared */"));
    library->editor()->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    cEditFrame* second = openByName(otherSpelling(program.file("Proj\\MYLIB.LIB")));
    ::SendMessageA(window->GetHandle(), WM_COMMAND, 100, 0);   // Tile
    pump();
    window->openWatchWindow(kCreateWindow);
    menu(kRun);
    ASSERT_TRUE(await("Run stops in the library", [&] {
        return window->debugMode() == 1 && window->executionShown &&
               window->executionPos == statementPosition(kLibrary, "/* squared */");
    }));
    const uint32_t at = statementPosition(kLibrary, "/* squared */");
    for (cEditFrame* shown : {library, second}) {
        EXPECT_TRUE(colouredFrom(*shown->editor(), at, gExecutionBg.colour, gExecutionFg.colour));
        EXPECT_TRUE(shown->editor()->isReadOnly());
    }
    // The watch window's header of the stop names the library.
    cTextDisplay* watch = window->debugFrame(kWatchWindow) ? window->debugFrame(kWatchWindow)->textClient() : nullptr;
    ASSERT_NE(watch, nullptr);
    const std::string header = "Line " + std::to_string(lineOf(kLibrary, "/* squared */")) + ", column 5 in MYLIB.LIB";
    const std::vector<std::string> lines = linesOf(*watch);
    EXPECT_NE(std::find(lines.begin(), lines.end(), header), lines.end()) << "no line reads " << header;
    if (const char* folder = std::getenv("VIREON_SESSION_PICTURES"); folder && *folder)
        WindowCapture(frame->GetHandle(), true).save(std::string(folder) + "\\stop_in_library.bmp");
}

} // namespace

namespace {

constexpr uint32_t kCompileAndRun = 1250;
constexpr uint32_t kNotAProgramText = 5180;
constexpr uint32_t kNoMainText = 745;
constexpr uint32_t kKitNeedsText = 5183;

// Whether any window shows a file of that name.
bool windowOfFileNamed(const char* name)
{
    for (cEditFrame* shown = gEditFrames.head; shown; shown = shown->nextEditor())
        if (shown->editor() && samePath(fileNamePart(shown->editor()->fileName()), name))
            return true;
    return false;
}

// F5 with the library's window in front compiles the program last compiled:
// the program stops at its first statement, and no kit file is opened.
TEST_F(ProgramSourcesRoad, CompileWithALibraryInFrontCompilesTheProgram)
{
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    menu(kLeaveDebugging);
    cEditFrame* library = openByName(program.file("Proj\\MYLIB.LIB"));
    ASSERT_EQ(gEditFrames.head, library);
    boxes.clear();
    menu(kCompileAndRun);
    EXPECT_TRUE(await("compile and run stops at the program's first statement",
                      [this] { return standsAt("/* first */"); }));
    EXPECT_TRUE(samePath(gCompileFileName, program.file("Proj\\USE.C").c_str())) << gCompileFileName;
    EXPECT_TRUE(boxes.boxes().empty()) << shown();
    EXPECT_FALSE(windowOfFileNamed("DEFAULT.H")) << "a kit file was opened as an error's place";
}

// With no program compiled before, F5 on a library says in one box what to
// do and compiles nothing.
TEST_F(ProgramSourcesRoad, CompileWithOnlyALibrarySaysWhatToDo)
{
    editorFrame = openByName(program.file("Proj\\MYLIB.LIB"));
    ASSERT_NE(editorFrame, nullptr);
    editor = editorFrame->editor();
    boxes.clear();
    menu(kCompileAndRun);
    (void)await("the compile would be over", [] { return false; }, 1500);
    ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
    EXPECT_NE(boxes.boxes()[0].text.find("MYLIB.LIB"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_NE(boxes.boxes()[0].text.find(std::string(loadResourceString(kNotAProgramText)).substr(3, 24)),
              std::string::npos)
        << boxes.boxes()[0].text;
    EXPECT_EQ(window->debugMode(), 0);
    EXPECT_FALSE(windowOfFileNamed("DEFAULT.H")) << "a kit file was opened as an error's place";
}

// A compile whose fault is the program's though the kit's code is where it
// shows (a kit routine calls a name the program does not define) opens no
// kit file: the message is the user's file's, names what is missing, and is
// said once.
class KitFaultRoad : public ProgramSourcesRoad {
protected:
    void walk();
};

void KitFaultRoad::walk()
{
    const struct {
        const char* name;
        const char* text;
        uint32_t told;
        const char* named;
    } rows[] = {
        {"HELPERS.C", "int helper(int x)\n{\n    return x + 1;\n}\n", kNoMainText, ""},
        {"HOOKED.C", "#use \"KITHOOK.LIB\"\n\nint main()\n{\n    return kitRun();\n}\n", kKitNeedsText,
         "userHook"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = program.file(std::string("Proj\\") + row.name);
        program.addFile(std::string("Proj\\") + row.name, row.text);
        editorFrame = openByName(path);
        ASSERT_NE(editorFrame, nullptr);
        boxes.clear();
        menu(kCompileAndRun);
        EXPECT_EQ(window->debugMode(), 0) << shown();
        for (cEditFrame* open = gEditFrames.head; open; open = open->nextEditor())
            EXPECT_TRUE(samePath(open->editor()->fileName(), path.c_str()))
                << open->editor()->fileName() << " was opened as an error's place";
        cTextMessage* view = window->openMessageWindow(0);
        ASSERT_NE(view, nullptr);
        const std::vector<std::string> shownRows = linesOf(*view);
        const std::string told = std::string(loadResourceString(row.told)).substr(4, 20);
        int errors = 0;
        for (const std::string& line : shownRows) {
            if (line.find("line ") != 0)
                continue;
            ++errors;
            EXPECT_EQ(line.rfind(std::string("line 1: ") + row.name + ": ", 0), 0u) << line;
            EXPECT_NE(line.find(told), std::string::npos) << line;
            EXPECT_NE(line.find(row.named), std::string::npos) << line;
        }
        EXPECT_EQ(errors, 1) << "the one fault is told once";
        editorFrame->SendMessage(WM_CLOSE);
        pump();
    }
}

TEST_F(KitFaultRoad, AFaultTheKitShowsIsToldAtTheUsersFile)
{
    walk();
}

using Z180KitFaultRoad = OnZ180<KitFaultRoad>;

TEST_F(Z180KitFaultRoad, AFaultTheKitShowsIsToldAtTheUsersFile)
{
    walk();
}

} // namespace

namespace {

constexpr uint32_t kUnsavedLibraryText = 810;

const char kPlainProgram[] = R"(/* uses no library of the user's */
int result;

int main()
{
    result = 0;                                 /* first */
    return result;
}
)";

// The boxes that tell of an unsaved library.
int unsavedLibraryBoxes(const BoxRecorder& boxes)
{
    const std::string told = std::string(loadResourceString(kUnsavedLibraryText)).substr(3, 30);
    int count = 0;
    for (const RecordedBox& box : boxes.boxes())
        count += box.text.find(told) != std::string::npos;
    return count;
}

// A library changed in an editor and not saved is told of once by a compile
// of a program that uses it, and not at all by one of a program that does
// not.
TEST_F(ProgramSourcesRoad, AnUnsavedLibraryIsToldOfOnceAndOnlyWhenUsed)
{
    ASSERT_FALSE(loadResourceString(kUnsavedLibraryText)[0] == '\0');
    cEditFrame* library = openByName(program.file("Proj\\MYLIB.LIB"));
    library->editor()->setCursor(textPosition(0, 3));
    type(library->editor()->GetHandle(), "x");
    ASSERT_TRUE(library->editor()->isModified());

    editorFrame = openByName(program.file("Proj\\USE.C"));
    editor = editorFrame->editor();
    source = kUseProgram;
    boxes.clear();
    menu(kCompileAndRun);
    EXPECT_TRUE(await("compile and run stops at the program's first statement",
                      [this] { return standsAt("/* first */"); }));
    EXPECT_EQ(unsavedLibraryBoxes(boxes), 1) << shown();
    menu(kLeaveDebugging);

    program.addFile("Proj\\PLAIN.C", kPlainProgram);
    editorFrame = openByName(program.file("Proj\\PLAIN.C"));
    editor = editorFrame->editor();
    source = kPlainProgram;
    boxes.clear();
    menu(kCompileAndRun);
    EXPECT_TRUE(await("compile and run stops at the program's first statement",
                      [this] { return standsAt("/* first */"); }));
    EXPECT_EQ(unsavedLibraryBoxes(boxes), 0) << shown();
}

// The real box on the screen, answered by the keys a user presses: each
// tick finds a shown box of the thread that holds the notice and presses
// Return; one still there after a few presses is closed by its OK button,
// so a box that refuses the key ends the test instead of hanging it.
struct ReturnPresser {
    std::string notice;
    int returns = 0;
    int shown = 0;
    bool closedByButton = false;
    std::vector<std::string> others;
};
ReturnPresser* gPresser = nullptr;

BOOL CALLBACK pressReturnOnNotice(HWND box, LPARAM)
{
    char type[16] = "";
    GetClassNameA(box, type, sizeof type);
    if (std::string(type) != "#32770" || !IsWindowVisible(box))
        return TRUE;
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char line[1024] = "";
        GetWindowTextA(child, line, sizeof line);
        text += line;
    }
    if (text.find(gPresser->notice) == std::string::npos) {
        // Any other box with an OK button is closed at once and told, not
        // waited on (the compile's busy box has none).
        if (GetDlgItem(box, IDOK)) {
            gPresser->others.push_back(text);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
    }
    ++gPresser->shown;
    if (gPresser->returns >= 4) {
        gPresser->closedByButton = true;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    ++gPresser->returns;
    SetForegroundWindow(box);
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RETURN;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    return FALSE;
}

void CALLBACK pressTick(HWND, UINT, UINT_PTR, DWORD)
{
    if (gPresser)
        EnumThreadWindows(GetCurrentThreadId(), pressReturnOnNotice, 0);
}

// The notice is a box a user closes with Return, as every OK box is.
TEST_F(ProgramSourcesRoad, TheUnsavedLibraryNoticeClosesWithReturn)
{
    cEditFrame* library = openByName(program.file("Proj\\MYLIB.LIB"));
    library->editor()->setCursor(textPosition(0, 3));
    type(library->editor()->GetHandle(), "x");
    editorFrame = openByName(program.file("Proj\\USE.C"));
    editor = editorFrame->editor();
    source = kUseProgram;

    ReturnPresser presser;
    presser.notice = std::string(loadResourceString(kUnsavedLibraryText)).substr(3, 30);
    gPresser = &presser;
    const ModalBoxFunction recording = setModalBoxFunction(nullptr);
    const UINT_PTR timer = SetTimer(nullptr, 0, 300, pressTick);
    menu(kCompileAndRun);
    const bool stands = await("compile and run stops at the program's first statement",
                              [this] { return standsAt("/* first */"); });
    KillTimer(nullptr, timer);
    setModalBoxFunction(recording);
    gPresser = nullptr;
    EXPECT_TRUE(stands);
    EXPECT_GE(presser.shown, 1) << "the notice was not shown";
    EXPECT_FALSE(presser.closedByButton) << "Return did not close the notice (pressed " << presser.returns
                                         << " times)";
    EXPECT_TRUE(presser.others.empty()) << presser.others.front();
}

} // namespace

namespace {

// A watch kept in the program's debug file whose name the program no longer
// has is removed with a line that says so in the watch window.
TEST_F(ProgramSourcesRoad, AKeptWatchTheProgramNoLongerHasIsToldOf)
{
    cEditFrame* shown = openByName(program.file("Proj\\USE.C"));
    ASSERT_NE(shown, nullptr);
    shown->editor()->watchLists().watches.insert(-1, "vanished");
    shown->editor()->watchLists().watches.insert(-1, "result");
    startDebugging();
    ASSERT_FALSE(HasFatalFailure());
    window->openWatchWindow(kCreateWindow);
    pump();
    cTextDisplay* watch = window->debugFrame(kWatchWindow) ? window->debugFrame(kWatchWindow)->textClient() : nullptr;
    ASSERT_NE(watch, nullptr);
    const std::string told = std::string(loadResourceString(5182)).substr(3);
    bool found = false;
    for (const std::string& line : linesOf(*watch))
        found = found || (line.find("vanished") != std::string::npos && line.find(told) != std::string::npos);
    EXPECT_TRUE(found) << "no line of the watch window tells of the watch removed";
    EXPECT_EQ(editor->watchLists().watches.count(), 1);
}

} // namespace
