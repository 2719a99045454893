// A file's name as a dimension on the user's road: every way a file is
// named to the IDE (File > Open, the recent files, Save As as typed, the
// #use line as the compiler keeps it, the library directory's entry, a
// folder of another case) against every lookup of a file by its name (the
// breakpoint toggle, the stop mark, code at cursor, a window of a file
// already open, the file's debug file with its watches, the recent files),
// on the program and on a library of the user's own set up as the README
// says. File names are case-blind here: each way finds the one file, and a
// toggle reaches the board.
#include "tests/e2e/user_library_road.h"

#include "compcore/base/path_completion.h"
#include "compcore/link/connection.h"
#include "compcore/link/kernel_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/recent_files.h"
#include "compcore/tables/breakpoints.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/range_tree.h"
#include "platform/owl/application.h"
#include "tests/e2e/programs.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <cctype>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kRun = 61;
constexpr uint32_t kLeaveDebugging = 30;
constexpr uint32_t kCodeAtCursor = 85;
constexpr uint32_t kFirstRecentFile = 10;
constexpr uint32_t kToggleBreakpoint = 67;

// MYLIB.LIB, as the README writes it.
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

// The #use names the library in a case of its own.
const char kUseProgram[] = R"(#use "MyLib.LIB"

int result;

int main()
{
    result = 0;                                 /* first */
    result = square(3);
    result = result + 1;                        /* after */
    return result;
}
)";

enum class Kind { Program, Library };
enum class Way { Open, Recent, SaveAs, CompilerRecord };

struct Naming {
    const char* id;
    const char* way;
    Kind kind;
    Way how;
    const char* spelled;   // below the program folder
    int cpu;
};

const Naming kNamings[] = {
    {"LibraryOpened", "File > Open", Kind::Library, Way::Open, "Proj\\MYLIB.LIB", 0},
    {"LibraryDirectoryEntry", "the library directory's entry", Kind::Library, Way::Open, "Proj\\mylib.lib", 0},
    {"LibraryInFolderOfAnotherCase", "a folder of another case", Kind::Library, Way::Open, "PROJ\\MyLib.Lib", 0},
    {"LibrarySavedAsTyped", "Save As as typed", Kind::Library, Way::SaveAs, "Proj\\MyLib.lib", 0},
    {"LibraryFromRecentFiles", "the recent files", Kind::Library, Way::Recent, "proj\\myLIB.lib", 0},
    {"LibraryAsTheCompilerKeepsIt", "the #use line as the compiler keeps it", Kind::Library, Way::CompilerRecord, "",
     0},
    {"ProgramOpened", "File > Open", Kind::Program, Way::Open, "Proj\\USE.C", 0},
    {"ProgramInFolderOfAnotherCase", "a folder of another case", Kind::Program, Way::Open, "PROJ\\use.c", 0},
    {"ProgramSavedAsTyped", "Save As as typed", Kind::Program, Way::SaveAs, "Proj\\Use.c", 0},
    {"ProgramFromRecentFiles", "the recent files", Kind::Program, Way::Recent, "proj\\Use.C", 0},
    {"Z180LibraryInFolderOfAnotherCase", "a folder of another case", Kind::Library, Way::Open, "PROJ\\MyLib.Lib", 1},
    {"Z180LibraryAsTheCompilerKeepsIt", "the #use line as the compiler keeps it", Kind::Library,
     Way::CompilerRecord, "", 1},
};

// Every letter in the other case: the same file, named as no one named it.
std::string swapCase(const std::string& name)
{
    std::string swapped = name;
    for (char& c : swapped)
        c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    return swapped;
}

// The recent files' entries of the file, however each names it.
int recentEntriesOf(const std::string& name)
{
    int count = 0;
    for (int16_t position = 0; position < recentFileCount(); ++position)
        count += samePath(recentFileName(position), name.c_str()) ? 1 : 0;
    return count;
}

int editFrameCount()
{
    int count = 0;
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->nextEditor())
        ++count;
    return count;
}

class FileNamesRoad : public UserLibraryRoad, public testing::WithParamInterface<Naming> {
protected:
    int cpu() const override { return GetParam().cpu; }

    void SetUp() override
    {
        UserLibraryRoad::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        setUpUserLibrary(kLibrary, kUseProgram);
    }
    void close(cEditFrame* frame)
    {
        frame->SendMessage(WM_CLOSE);
        pump();
    }
    // The library's path as the compiler recorded its statements.
    static std::string recordedLibrary()
    {
        for (const auto& item : gBrkptTable.bySource())
            if (samePath(fileNamePart(item.second->file.text()), "MYLIB.LIB"))
                return item.second->file.text();
        return "";
    }
    // The file opened the row's way; `disk` is the name the folder lists.
    cEditFrame* openTheRowsWay(const std::string& disk)
    {
        const Naming& row = GetParam();
        const std::string spelled = program.path() + row.spelled;
        switch (row.how) {
        case Way::Open:
            return openByName(spelled);
        case Way::Recent: {
            close(openByName(spelled));
            // The entry names the file as the disk spells it.
            for (int16_t position = 0; position < recentFileCount(); ++position)
                if (samePath(recentFileName(position), spelled.c_str())) {
                    menu(kFirstRecentFile + static_cast<uint32_t>(position));
                    return gEditFrames.head;
                }
            ADD_FAILURE() << spelled << " is not among the recent files";
            return nullptr;
        }
        case Way::SaveAs: {
            cEditFrame* frame = openByName(program.path() + disk);
            gTypedName = spelled;
            const SaveFileDialogFunction previous = setSaveFileDialogFunction(typeTheName);
            EXPECT_TRUE(frame->editor()->saveAs());
            setSaveFileDialogFunction(previous);
            EXPECT_STREQ(frame->editor()->fileName(), spelled.c_str()) << "Save As keeps the name as typed";
            return frame;
        }
        case Way::CompilerRecord: {
            const std::string recorded = recordedLibrary();
            EXPECT_FALSE(recorded.empty()) << "no statement of the library was recorded";
            return recorded.empty() ? nullptr : openByName(recorded);
        }
        }
        return nullptr;
    }

    void walk();

private:
};

void FileNamesRoad::walk()
{
    const Naming& row = GetParam();
    const bool library = row.kind == Kind::Library;
    cEditFrame* target = nullptr;
    // The compile takes the window in front: the program's.
    if (library) {
        editorFrame = openByName(program.file("Proj\\USE.C"));
    } else {
        editorFrame = target = openTheRowsWay("Proj\\USE.C");
        ASSERT_NE(target, nullptr);
    }
    ASSERT_NE(editorFrame, nullptr);
    editor = editorFrame->editor();
    source = kUseProgram;
    ASSERT_TRUE(compileAndRun());
    if (library) {
        target = openTheRowsWay("Proj\\MYLIB.LIB");
        ASSERT_NE(target, nullptr);
    }
    const char* text = library ? kLibrary : kUseProgram;
    const uint32_t at = statementPosition(text, library ? "/* squared */" : "/* after */");
    cTextEdit* view = target->editor();
    const std::string name = view->fileName();
    SCOPED_TRACE(std::string(library ? "the library" : "the program") + " named by " + row.way + ": " + name);

    // The breakpoint toggle reaches the board and marks the statement.
    const int framesBefore = editFrameCount();
    const int first = board.stats().frames;
    view->setCursor(at);
    view->SendMessage(WM_COMMAND, kToggleBreakpoint);
    pump();
    EXPECT_EQ(framesOf(kLinkDbg, kDbgToggleBreakpoint, first).size(), 1u) << "F2 sent no toggle to the board";
    EXPECT_TRUE(colouredFrom(*view, at, gBreakpointBg.colour, gBreakpointFg.colour));

    // Run stops there, the stop shown in this very window.
    menu(kRun);
    ASSERT_TRUE(await("Run stops at the breakpoint", [&] {
        return window->debugMode() == 1 && window->executionShown && window->executionPos == at &&
               samePath(window->executionFile.text(), name.c_str());
    }));
    EXPECT_EQ(editFrameCount(), framesBefore) << "the stop opened another window of the file";
    EXPECT_TRUE(colouredFrom(*view, at, gExecutionBg.colour, gExecutionFg.colour));

    // Opened again under a name of another case: the text already open,
    // showing the stop.
    cEditFrame* again = openByName(swapCase(name));
    ASSERT_NE(again, target);
    EXPECT_TRUE(sharesText(*again->editor(), *view)) << "a second load of the file";
    EXPECT_TRUE(colouredFrom(*again->editor(), at, gExecutionBg.colour, gExecutionFg.colour));
    close(again);

    if (!library) {
        // Code at cursor: the caret inside the statement goes to its start.
        view->setCursor(at + 4);
        menu(kCodeAtCursor);
        EXPECT_EQ(view->getCursor(), at);
    }

    menu(kLeaveDebugging);
    EXPECT_FALSE(anyColour(*view)) << "a mark is left after debugging";

    // The file's watches go to its debug file and its place to the recent
    // files as it closes; opened under another name, it finds both.
    view->watchLists().watches.insert(-1, "result");
    close(target);
    EXPECT_EQ(recentEntriesOf(name), 1) << "the file is listed once, under whichever name it was closed";
    cEditFrame* back = openByName(swapCase(name));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(recentEntriesOf(name), 0) << "the recent entry was not found under another name";
    ASSERT_EQ(back->editor()->watchLists().watches.count(), 1) << "the debug file was not found";
    EXPECT_EQ(back->editor()->watchLists().watches.expressionAt(0), "result");
}

TEST_P(FileNamesRoad, EachNameOfTheFileFindsIt)
{
    walk();
}

INSTANTIATE_TEST_SUITE_P(EveryWay, FileNamesRoad, testing::ValuesIn(kNamings),
                         [](const testing::TestParamInfo<Naming>& info) { return std::string(info.param.id); });

} // namespace
