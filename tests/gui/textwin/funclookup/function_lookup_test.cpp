// The function lookup dialog on real windows: the description block read
// from plain and enciphered libraries, the arguments taken from a call in
// the editor, stepping through the parameters, and the call put back in one
// undo group (or not at all where insertion is barred).
#include "tests/gui/textwin/text_window_support.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/qn_string.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/funclookup/browse_dialog.h"
#include "gui/textwin/funclookup/function_description.h"
#include "gui/textwin/funclookup/vrxfnins.h"
#include "gui/textwin/text_cells.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxview.h"
#include "gui/textwin/window_settings.h"
#include "platform/owl/dialog.h"
#include "platform/services/resource_strings.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A library with three described functions, its lines joined by the line end.
std::string lookLibrary(const std::string& end)
{
    // The blocks differ on purpose: foo has an empty line before its name and text padded out to a
    // library name, vfoo takes further arguments after its format, and nofoo takes none. Tests
    // that ask for the first entry get foo.
    const Lines lines = {
        "/* START FUNCTION DESCRIPTION ********************************************",
        "",
        "foo                      <LOOK.LIB>",
        "",
        "SYNTAX: int foo(int first, char *second, long third);",
        "",
        "DESCRIPTION: Adds things.",
        "x",
        "PARAMETER1: The first number.",
        "PARAMETER2: The second text.",
        "PARAMETER3: The third value.",
        "",
        "RETURN VALUE: The sum.",
        "END DESCRIPTION **********************************************************/",
        "int foo(int first, char *second, long third) { return 0; }",
        "/* START FUNCTION DESCRIPTION ***",
        "vfoo",
        "SYNTAX: int vfoo(char *fmt, ...);",
        "PARAMETER1: The format.",
        "END DESCRIPTION ***/",
        "/* START FUNCTION DESCRIPTION ***",
        "nofoo",
        "SYNTAX: void nofoo(void);",
        "END DESCRIPTION ***/",
        "int after;",
    };
    // The last line gets its line end too, so a file built here never stops in the middle of a
    // line.
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// Answers the browse dialog while it lives: chooses the given entry of the
// function list ("name in library"), or cancels when there is none.
class BrowseAnswer {
public:
    // Installing the hook yields the one it replaces, which is kept for the destructor. The choice
    // and the counter are static, so two of these alive at once would share them; end one before
    // making the next.
    explicit BrowseAnswer(std::string choice) : previous_(setDialogSetupHook(answer))
    {
        choice_ = std::move(choice);
        opened_ = 0;
    }
    // Puts the earlier hook back, so objects of this kind must end in the reverse order of their
    // making.
    ~BrowseAnswer() { setDialogSetupHook(previous_); }
    // A copy would put the earlier hook back when it ended, while the original still counted on
    // its own.
    BrowseAnswer(const BrowseAnswer&) = delete;
    BrowseAnswer& operator=(const BrowseAnswer&) = delete;
    int opened() const { return opened_; }

private:
    // Static because the hook is a plain function without an object; that is why the choice and
    // the count are static as well.
    static void answer(TDialog& dialog)
    {
        // Counted before the choice is looked up, so a cancelled dialog counts as opened too.
        ++opened_;
        HWND combo = GetDlgItem(dialog.GetHandle(), 102);
        // The list names each library by its file name.
        const std::string shown = browseEntryText(choice_, false);
        // Starting at -1 searches the list from its first entry, and the whole text must match, so
        // "foo in ..." does not pick "vfoo in ...".
        const LRESULT index = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(shown.c_str()));
        // A choice the list lacks cancels as well, instead of clearing the selection with an index
        // of -1. A test then sees a dialog that was opened but chose nothing.
        if (choice_.empty() || index == CB_ERR) {
            dialog.CmCancel();
            return;
        }
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // The selection must be set before this call, which closes the dialog as its OK button
        // would.
        dialog.CmOk();
    }
    static std::string choice_;
    static int opened_;
    DialogSetupHook previous_;
};
std::string BrowseAnswer::choice_;
int BrowseAnswer::opened_ = 0;

// Holds what one test works with: a folder of libraries, one editor window on its buffer, and the
// dialog last opened by lookUp. The helpers act on that dialog, so a test that opens a second one
// through Browse must handle and delete it itself.
class FunctionLookupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The string table outlives a single test and is filled once; the library masters below
        // are made anew for each test, so no library carries over.
        if (!gStringTable)
            initQnStrings();
        createLibraryMasters();
    }
    void TearDown() override
    {
        // The order matters: the dialog goes first, then the editor window, then its buffer, which
        // the viewer points to, and the masters last, since the dialog was opened on their
        // entries.
        closeDialog();
        if (viewer && viewer->IsWindow())
            viewer->Destroy();
        viewer.reset();
        buffer.reset();
        // Handles the messages the closing windows left behind while the library masters still
        // exist.
        pumpMessages();
        destroyLibraryMasters();
    }

    // Writes the library and enters its descriptions in the master.
    QLibEntry* addLibrary(const std::string& name, const std::string& bytes)
    {
        folder.addFile(name, bytes);
        const std::string path = folder.file(name);
        // The scan takes two entries for the same path, one for each master. Just the description
        // entry is registered afterwards, as the lookup needs no more.
        QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path.c_str()));
        QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path.c_str()));
        scanLibrary(path.c_str(), modules, descriptions);
        registerLibraryModules(descriptions, gDescriptionMaster, true, true);
        return descriptions;
    }
    // The library must have at least one entry, for the head of the list is followed unchecked.
    // Call it after addLibrary, whose scan fills the list.
    static QModEntry* firstEntry(QLibEntry* library) { return library->entries.head()->item; }

    // Replaces the editor window and its text. An open dialog is left alone, so a test that calls
    // this again must have ended its dialog first.
    void open(const Lines& lines, bool readOnly = false)
    {
        // The old viewer goes before its buffer is replaced, as it was built on a pointer to that
        // buffer.
        if (viewer && viewer->IsWindow())
            viewer->Destroy();
        viewer.reset();
        buffer = std::make_unique<cBufLine>(16);
        loadLines(*buffer, lines);
        viewer = std::make_unique<cTextViewer>(&testHost(), buffer.get());
        viewer->setReadOnly(readOnly);
        showTestWindow(*viewer);
    }
    // Command 46 at the caret; the dialog it opened.
    cDlgFuncIns& lookUp(int line, int column)
    {
        viewer->setCursor(textPosition(line, column));
        // Cleared first, so that a pointer left from an earlier dialog cannot pass for a new one.
        gFuncInsDialog = nullptr;
        viewer->SendMessage(WM_COMMAND, 46, 0);
        pumpMessages();
        EXPECT_NE(gFuncInsDialog, nullptr);
        // The fixture takes over the dialog here; end or closeDialog deletes it later. The command
        // returns with the dialog still open, so the test can work on it.
        dialog = gFuncInsDialog;
        return *dialog;
    }
    // Clicks control 104, which takes the dialog from showing the description to editing the
    // arguments. A dialog starts with the description, so tests call this once after opening.
    void insertMode()
    {
        ::SendMessageA(GetDlgItem(dialog->GetHandle(), 104), BM_CLICK, 0, 0);
        pumpMessages();
    }
    // Sends what the scroll bar itself would send to its parent. The direction is that of a spin
    // button: SB_LINEUP goes to the next parameter and SB_LINEDOWN to the one before.
    void step(int code)
    {
        dialog->SendMessage(WM_VSCROLL, static_cast<WPARAM>(code),
                            reinterpret_cast<LPARAM>(dialog->scroller()->GetHandle()));
    }
    void ok() { end(IDOK); }
    // Ends the dialog by a command and checks that its window is gone. The object still exists
    // after that, and closeDialog deletes it.
    void end(int command)
    {
        dialog->SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
        pumpMessages();
        EXPECT_FALSE(dialog->IsWindow());
        closeDialog();
    }
    // Tests run without an application object, so the closed dialog is
    // deleted here.
    void closeDialog()
    {
        // Makes a second call harmless: TearDown calls this even when the test has already ended
        // its dialog.
        if (!dialog)
            return;
        if (dialog->IsWindow())
            dialog->Destroy(IDCANCEL);
        // Messages still queued for the dialog are handled before its object is deleted.
        pumpMessages();
        delete dialog;
        dialog = nullptr;
    }
    std::string line(int number)
    {
        const char* text = buffer->lockLine(number);
        std::string result = text ? text : "<none>";
        buffer->unlockLine(number, false);
        return result;
    }

    TempFolder folder;
    // Declared before the viewer, so that it would also be destroyed after it.
    std::unique_ptr<cBufLine> buffer;
    std::unique_ptr<cTextViewer> viewer;
    // A plain pointer, null when no dialog is open; closeDialog deletes it and sets it back to
    // null.
    cDlgFuncIns* dialog = nullptr;
};

// The libraries the kit's Lib.dir lists, scanned into the masters; answers
// their paths by name.
std::map<std::string, std::string> scanKitLibraries()
{
    const std::string kit = testProgramDir() + "..\\fixtures\\target\\";
    std::map<std::string, std::string> paths;
    std::istringstream lines(fileBytes(kit + "Lib.dir"));
    for (std::string name; std::getline(lines, name);) {
        // The list is split at line feeds, so a file with CR LF ends leaves a carriage return on
        // each name, which would spoil the path.
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        // Skips empty lines, lines starting with an asterisk and names without ".LIB" in capitals.
        if (name.empty() || name[0] == '*' || name.find(".LIB") == std::string::npos)
            continue;
        const std::string path = kit + name;
        QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path.c_str()));
        QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path.c_str()));
        scanLibrary(path.c_str(), modules, descriptions);
        registerLibraryModules(descriptions, gDescriptionMaster, true, true);
        // Keeps the path as the library entry stores it, since that text, and not the one put
        // together above, is compared with the browse list.
        paths[name] = descriptions->path.text();
    }
    return paths;
}

TEST_F(FunctionLookupTest, TheKitsCLibraryIsListedWithItsPrototypesAndInsertsCalls)
{
    const std::map<std::string, std::string> kit = scanKitLibraries();
    // Asserted and not just expected, because at() further down would throw for a missing library.
    ASSERT_EQ(kit.count("STDIO.LIB"), 1u);
    ASSERT_EQ(kit.count("STRING.LIB"), 1u);

    // Every function of the C library a program can call has a description.
    std::vector<std::string> listed;
    forEachLibraryFunction([&listed](const char* text) { listed.push_back(text); });
    for (const char* name : {"printf", "sprintf", "puts", "putchar", "getchar", "kbhit", "gets", "gets_s", "strlen",
                             "strcpy", "strncpy", "strcat", "strncat", "strcmp", "strncmp", "strchr", "strrchr",
                             "strstr", "memcpy", "memmove", "memset", "memcmp", "atoi", "atol", "itoa", "ltoa", "abs",
                             "labs", "rand", "srand", "isalpha", "isdigit", "isspace", "toupper", "tolower"})
        EXPECT_TRUE(findLibraryFunction(name, nullptr, nullptr)) << name << " has no description";

    // The browse list names printf and strlen with their libraries; the
    // dialog shows the chosen one's prototype.
    const std::string printfChoice = "printf in " + kit.at("STDIO.LIB");
    EXPECT_NE(std::find(listed.begin(), listed.end(), printfChoice), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "strlen in " + kit.at("STRING.LIB")), listed.end());
    open({"x = ;"});
    {
        // The answer must be in place before the command is sent: the browse dialog opens and
        // closes inside that one SendMessage. Column 4 of "x = ;" is the semicolon, so no name
        // stands at the caret.
        BrowseAnswer choose(printfChoice);
        viewer->setCursor(textPosition(0, 4));
        gFuncInsDialog = nullptr;
        viewer->SendMessage(WM_COMMAND, 46, 0);
        pumpMessages();
        EXPECT_EQ(choose.opened(), 1);
    }
    ASSERT_NE(gFuncInsDialog, nullptr);
    // Handed to the fixture, so that closeDialog can delete it, as lookUp does for the other
    // dialogs.
    dialog = gFuncInsDialog;
    EXPECT_EQ(dialog->functionName(), "printf");
    EXPECT_NE(dialog->descPane()->text().find("SYNTAX: int printf(char *format, ...);"), std::string::npos)
        << dialog->descPane()->text();
    closeDialog();

    // strlen at the caret: its prototype, and the call template it inserts.
    open({"n = strlen;"});
    // In "n = strlen;" the name starts at column 4, so column 5 lies inside it: the caret need not
    // stand at the start of the name.
    lookUp(0, 5);
    EXPECT_NE(dialog->descPane()->text().find("SYNTAX: unsigned strlen(char *s);"), std::string::npos)
        << dialog->descPane()->text();
    insertMode();
    EXPECT_EQ(dialog->paramNamePane()->text(), "s");
    ok();
    // There was no argument list to read, so the parameter's own name "s" is put in as a
    // placeholder, and the semicolon after the name stays.
    EXPECT_EQ(line(0), "n = strlen(s);");
}

TEST_F(FunctionLookupTest, TheBlockReadsAlikeWhateverTheLineEndsAndWhetherEnciphered)
{
    // This reading is the yardstick: the two libraries below hold the same text in another form
    // and must give the same lines and the same text.
    const DescriptionBlock crlf = readDescriptionBlock(firstEntry(addLibrary("CRLF.LIB", lookLibrary("\r\n"))));
    const Lines expectedPane = {"foo                      <LOOK.LIB>", "", "SYNTAX: int foo(int first, char *second, long third);",
                                "", "DESCRIPTION: Adds things.", "x", "PARAMETER1: The first number.",
                                "PARAMETER2: The second text.", "PARAMETER3: The third value.", "", "RETURN VALUE: The sum."};
    EXPECT_EQ(crlf.paneLines, expectedPane) << "the closing line is left out, the empty line before the name too";
    // The four characters after the first line are its own "\r\n" and then the "\n\n" that ends
    // the empty second line.
    EXPECT_EQ(crlf.text.substr(0, expectedPane[0].size() + 4), expectedPane[0] + "\r\n\n\n")
        << "the first line keeps its line end, later ones end in two line feeds";

    const DescriptionBlock lf = readDescriptionBlock(firstEntry(addLibrary("LF.LIB", lookLibrary("\n"))));
    EXPECT_EQ(lf.paneLines, crlf.paneLines);
    // The text agrees down to its line ends: the first line ends in "\r\n" here too, although this
    // file has line feeds alone.
    EXPECT_EQ(lf.text, crlf.text);

    // Nothing but the bytes of the file says that it is enciphered; neither the scan nor the
    // reader is told.
    const std::string cipher = encipherLibraryText(lookLibrary("\r\n"), 0x5EC12E7);
    const DescriptionBlock secret = readDescriptionBlock(firstEntry(addLibrary("SECRET.LIB", cipher)));
    EXPECT_EQ(secret.paneLines, crlf.paneLines);
    EXPECT_EQ(secret.text, crlf.text);

    FuncDescription parsed(crlf.text.c_str());
    EXPECT_EQ(parsed.paramCount(), 3);
    // The list counts from 0, so params[1] is the one described as PARAMETER2.
    EXPECT_EQ(parsed.params[1].description, "The second text.");
}

TEST_F(FunctionLookupTest, ALongBlockIsCutAtTheBufferAndAnEndPastTheFileIsNotTrusted)
{
    std::string text = "/* START FUNCTION DESCRIPTION ***\nbig\nDESCRIPTION:\n";
    // 400 lines of 60 characters, each with two line feeds, would come to about 24,800 characters
    // of text, more than the limit.
    for (int i = 0; i < 400; ++i)
        text += std::string(60, static_cast<char>('a' + i % 26)) + "\n";
    text += "END DESCRIPTION ***/\n";
    QModEntry* entry = firstEntry(addLibrary("BIG.LIB", text));
    const DescriptionBlock block = readDescriptionBlock(entry);
    EXPECT_EQ(block.text.size(), kDescriptionTextLimit);
    // Only the text is cut at the limit. The pane lines are complete: the name, the DESCRIPTION
    // line and the 400 lines of letters make 402.
    EXPECT_EQ(block.paneLines.size(), 402u);

    // A line of 600 characters comes in two pieces, none lost.
    addLibrary("LONG.LIB", "/* START FUNCTION DESCRIPTION ***\nlong\n" + std::string(600, 'q') + "\nlast\n*/\n");
    QModEntry* longEntry = nullptr;
    ASSERT_TRUE(findLibraryFunction("long", &longEntry, nullptr));
    const DescriptionBlock pieces = readDescriptionBlock(longEntry);
    // 511 and 89 add up to the 600 characters, so the cut neither drops nor repeats one. The line
    // after it is read as usual.
    EXPECT_EQ(pieces.paneLines, (Lines{"long", std::string(511, 'q'), std::string(89, 'q'), "last"}));

    // Puts the end of the block far behind the end of this small file. The reader must stop at the
    // last line there is, and must still leave that line out as the closing one.
    longEntry->bodyEnd = 0xFFFFFF;
    EXPECT_EQ(readDescriptionBlock(longEntry).paneLines, (Lines{"long", std::string(511, 'q'), std::string(89, 'q'), "last"}))
        << "the file's last line stands where the block would end";
}

// The rows of a pane, trailing blanks cut.
Lines paneRows(cHelpDisp& pane)
{
    Lines rows;
    // Stops one short of the line count: the pane's last line is not taken as a row, and a pane
    // with a single line gives no rows.
    for (int line = 0; line + 1 < pane.lineCount(); ++line) {
        const char* row = pane.lockLine(line);
        std::string text = row ? row : "";
        // For a row of blanks the search finds nothing and gives npos; adding 1 wraps round to 0,
        // so the whole row is erased. Tabs are not cut.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

// The characters that fit across a pane.
int paneColumns(cHelpDisp& pane)
{
    RECT client{};
    GetClientRect(pane.GetHandle(), &client);
    // The division drops a cell that is only partly visible: with a margin of 4 and cells 8 wide,
    // a client width of 100 gives 12 columns and one of 99 gives 11.
    return (client.right - pane.marginX()) / pane.cellWidth();
}

TEST(WrapLine, CutsAfterTheLastBlankThatFitsOrAtTheWidth)
{
    // "a terminating" is exactly 13 characters, so it fits in 13 columns although the blank after
    // it would be the 14th; that blank is dropped at the cut. In 12 columns only "a" fits before a
    // blank. A word without blanks is cut at the width, an empty line still gives one row, and a
    // width of 0 leaves the line whole.
    const struct {
        const char* line;
        int columns;
        Lines rows;
    } cases[] = {
        {"a terminating zero", 40, {"a terminating zero"}},
        {"a terminating zero", 14, {"a terminating", "zero"}},
        {"a terminating zero", 13, {"a terminating", "zero"}},
        {"a terminating zero", 12, {"a", "terminating", "zero"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"", 10, {""}},
        {"no columns yet", 0, {"no columns yet"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapLine(c.line, c.columns), c.rows) << c.line << " in " << c.columns;
}

TEST_F(FunctionLookupTest, LongDescriptionLinesWrapAtThePanesEdgeAlsoAfterAResize)
{
    const std::string sentence =
        "DESCRIPTION: Copies the characters of the source string, up to and including its terminating zero, "
        "to the destination, which must have room for all of them; the strings must not overlap.";
    addLibrary("WRAP.LIB", "/* START FUNCTION DESCRIPTION ***\r\nwrapped\r\n" + sentence +
                               "\r\nEND DESCRIPTION ***/\r\n");
    open({"wrapped"});
    lookUp(0, 2);
    ASSERT_NE(dialog, nullptr);
    cHelpDisp& pane = *dialog->descPane();
    // The first round checks the pane as it opened, the second after making it 120 pixels
    // narrower, which must lay the same text out again.
    for (const int shrink : {0, 120}) {
        SCOPED_TRACE(shrink);
        if (shrink) {
            const TRect frame = pane.GetWindowRect();
            // The flags make the call ignore the window order and the position, so only the size
            // changes.
            pane.SetWindowPos(nullptr, 0, 0, frame.Width() - shrink, frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
            pumpMessages();
        }
        const int columns = paneColumns(pane);
        ASSERT_GT(columns, 10);
        // Makes sure that there is something to wrap; in a pane wider than the sentence the checks
        // below would prove nothing.
        ASSERT_LT(columns, static_cast<int>(sentence.size()));
        const Lines rows = paneRows(pane);
        std::string joined;
        for (const std::string& row : rows) {
            EXPECT_LE(static_cast<int>(row.size()), columns) << row;
            // The wrap drops the blank at each cut, so joining the rows with one blank must give
            // the sentence back. The row with the name is a line of its own and is left out.
            if (row != "wrapped")
                joined += (joined.empty() ? "" : " ") + row;
        }
        EXPECT_EQ(joined, sentence) << "every word shows, in its order";
        EXPECT_EQ(pane.text(), "wrapped\n" + sentence) << "the text is the description's own";
    }
}

// The row as the pane shows it: each tab takes the blanks to its stop.
std::string atTabStops(const std::string& row)
{
    std::string shown;
    // A tab gives at least one blank and at most a full tab width. With stops every 4 columns,
    // "ab\tc" has 2 characters before the tab, gets 4 - 2 = 2 blanks and puts c at column 4; after
    // 4 characters a tab gives 4 blanks.
    for (char c : row)
        shown.append(c == '\t' ? static_cast<size_t>(tabWidth()) - shown.size() % tabWidth() : 1, c == '\t' ? ' ' : c);
    return shown;
}

TEST(JoinParagraphs, JoinsTheFilesLineBreaksInsideAParagraphOnly)
{
    // Besides the joins, the first case settles the blanks: the two inside "The count.  Two blanks
    // stay." are kept, while those at the end of the line go.
    const struct {
        Lines lines;
        Lines paragraphs;
    } cases[] = {
        // Prose broken by the file is one paragraph; an empty line ends it.
        {{"DESCRIPTION: Writes a formatted text to the stdio window. The format's",
          "conversions are %d %i and %G for", "a float.", "", "RETURN VALUE: The count.  Two blanks stay.  "},
         {"DESCRIPTION: Writes a formatted text to the stdio window. The format's conversions are %d %i and %G for "
          "a float.",
          "", "RETURN VALUE: The count.  Two blanks stay."}},
        // A section keyword starts a paragraph even without an empty line.
        {{"wrapped", "DESCRIPTION: Copies.", "PARAMETER1: The first", "number.", "KEY WORDS: copy"},
         {"wrapped", "DESCRIPTION: Copies.", "PARAMETER1: The first number.", "KEY WORDS: copy"}},
        // Indented and tabular lines stand as written, as does what follows them.
        {{"SYNTAX:", "\tint printf(char *format, ...);", "    long x;", "%d\tdecimal", "name       <LIB.LIB>",
          "after"},
         {"SYNTAX:", "\tint printf(char *format, ...);", "    long x;", "%d\tdecimal", "name       <LIB.LIB>",
          "after"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinParagraphs(c.lines), c.paragraphs);
}

TEST(LayOutParagraph, ExpandsTabsToTheirStopsAndKeepsTheIndentation)
{
    // With stops every 4 columns, the first tab fills columns 0 to 3, "ab" takes 4 and 5, and the
    // second tab fills 6 and 7.
    EXPECT_EQ(expandTabs("\tab\tc", 4), "    ab  c");
    // A tab that starts exactly on a stop goes on to the next one, so it gives 4 blanks and not
    // none.
    EXPECT_EQ(expandTabs("abcd\te", 4), "abcd    e");
    // Tabs are 3 wide here. "   int f(int a," takes 15 of the 16 columns, and the next row repeats
    // the 3 blanks of indentation. With 0 columns the tabs are still expanded but nothing is cut.
    // "plain words" would need 11 columns, so the second word moves down, where "words here" fills
    // exactly 10.
    const struct {
        const char* line;
        int columns;
        Lines rows;
    } cases[] = {
        {"\tint f(int a, int b);", 16, {"   int f(int a,", "   int b);"}},
        {"\t\tx", 0, {"      x"}},
        {"plain words here", 10, {"plain", "words here"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layOutParagraph(c.line, c.columns, 3), c.rows) << c.line;
}

// A description as library files have it: prose broken at about 74
// characters, a call template and a table indented with tabs. In a pane
// narrower than the file's lines every row fits the pane with its tabs at
// their stops, no row of prose ends where the next word would still have
// fitted, and the template and the table keep their own lines.
TEST_F(FunctionLookupTest, ADescriptionReadsAsParagraphsWithItsTabsAtTheirStops)
{
    const Lines description = {
        "tabbed                         <TAB.LIB>",
        "",
        "SYNTAX: int tabbed(char *format, ...);",
        "",
        "DESCRIPTION: Writes a formatted text to the stdio window. The format's",
        "conversions are %d %i %u %x %X %o %c %s %p and %%, and %f %e %g %E %G for",
        "a float, with the flags - 0 + space #, a width and a precision (either may",
        "be *), and the size l for a long argument.",
        "\t\ttabbed(\"%d items of %s\", count, names);",
        "\t%d\tdecimal",
        "\t%x\thexadecimal",
        "",
        "RETURN VALUE: The number of characters written.",
    };
    std::string block = "/* START FUNCTION DESCRIPTION ***\r\n";
    for (const std::string& line : description)
        block += line + "\r\n";
    addLibrary("TAB.LIB", block + "END DESCRIPTION ***/\r\n");
    open({"tabbed"});
    lookUp(0, 2);
    ASSERT_NE(dialog, nullptr);
    cHelpDisp& pane = *dialog->descPane();
    // One column fewer than the template takes with its tabs at their
    // stops, more than its characters.
    const int wanted = 2 * tabWidth() + 38;
    const TRect frame = pane.GetWindowRect();
    const TRect client = pane.GetClientRect();
    // The frame's own width is the difference between window and client. To it come the margin and
    // the wanted cells; the extra pixel is lost again when paneColumns divides.
    pane.SetWindowPos(nullptr, 0, 0,
                      frame.Width() - client.Width() + pane.marginX() + pane.cellWidth() * wanted + 1,
                      frame.Height(), SWP_NOMOVE | SWP_NOZORDER);
    pumpMessages();
    const int columns = paneColumns(pane);
    ASSERT_EQ(columns, wanted);
    const Lines rows = paneRows(pane);
    std::string prose;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string shown = atTabStops(rows[i]);
        EXPECT_LE(static_cast<int>(shown.size()), columns) << "row runs past the pane: \"" << rows[i] << "\"";
        // Indented rows are tested for their width alone; the rule about filling the row is for
        // prose.
        const bool indented = !rows[i].empty() && (rows[i][0] == ' ' || rows[i][0] == '\t');
        // A colon marks the start of a section such as "RETURN VALUE:", which begins a new
        // paragraph and so may leave room on the row above.
        const bool nextIsProse = i + 1 < rows.size() && !rows[i + 1].empty() && rows[i + 1][0] != ' ' &&
                                 rows[i + 1][0] != '\t' && rows[i + 1].find(':') == std::string::npos;
        if (!indented && nextIsProse && !rows[i].empty()) {
            const std::string nextWord = rows[i + 1].substr(0, rows[i + 1].find(' '));
            // The 1 is the blank between the words. In 46 columns, a row of 40 followed by a word
            // of 6 is right, as 47 would not fit; a word of 5 should have stayed on the row.
            EXPECT_GT(shown.size() + 1 + nextWord.size(), static_cast<size_t>(columns))
                << "\"" << nextWord << "\" would still fit after \"" << rows[i] << "\"";
        }
    }
    // The template and the table rows are there as the file indents them.
    const auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    // The rows are compared with the tabs already turned into blanks, which is how the pane holds
    // them. The template is not looked up here, since the pane is too narrow to show it as one
    // row.
    EXPECT_TRUE(has(atTabStops("\t%d\tdecimal")));
    EXPECT_TRUE(has(atTabStops("\t%x\thexadecimal")));
    // The wrapped rows are for display only: text() still has the line break between "may" and
    // "be" where the library file has it.
    EXPECT_NE(pane.text().find("either may\nbe *)"), std::string::npos) << "the text is the file's own";
}

// One row of the table in the next test. The arguments are those the dialog should hold on
// opening: they keep the blanks written around them, and parameters without an argument are filled
// in by name.
struct CallCase {
    const char* text;      // one line; the caret at column 1
    Lines arguments;
    int callEnd;           // column where the replaced range ends
    const char* afterOk;   // the line after OK in insert mode
    size_t boxes;          // 715 shown
};

TEST_F(FunctionLookupTest, TheCallAtTheCaretGivesTheArgumentsAndOkReplacesIt)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    // In "foo(a, b)" the closing parenthesis is column 8, so the range ends at 9, and the missing
    // third argument becomes "third". Without parentheses only the name is replaced. An unclosed
    // "foo(a, b," ends at 8, before its last comma, so that comma is left standing behind the new
    // call. Arguments are joined by a bare comma; blanks after one come from the argument itself.
    const CallCase cases[] = {
        {"foo(a, b)", {"a", " b", "third"}, 9, "foo(a, b,third)", 0},
        {"foo;", {"first", "second", "third"}, 3, "foo(first,second,third);", 0},
        {"foo  ( ) + 1", {"first", "second", "third"}, 8, "foo(first,second,third) + 1", 0},
        {"foo(a, b,", {"a", " b", ""}, 8, "foo(a, b),", 0},
        {"foo(a, b, c, d, e)", {"a", " b", " c", " d", " e"}, 18, "foo(a, b, c, d, e)", 1},
        // A backslash escapes only the next character: these literals end.
        {"foo('\\\\', b, c);", {"'\\\\'", " b", " c"}, 15, "foo('\\\\', b, c);", 0},
        {"foo(\"a\\\\\", b)", {"\"a\\\\\"", " b", "third"}, 13, "foo(\"a\\\\\", b,third)", 0},
        {"foo('\\'', \"\\\"\")", {"'\\''", " \"\\\"\"", "third"}, 15, "foo('\\'', \"\\\"\",third)", 0},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.text);
        open({c.text});
        // Made before the lookup because the message appears while the dialog opens, and made anew
        // for each case so that the count starts at none.
        BoxRecorder boxes;
        lookUp(0, 1);
        EXPECT_EQ(dialog->arguments(), c.arguments);
        ASSERT_EQ(boxes.boxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(715));
            EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(5001));
        }
        EXPECT_EQ(dialog->callStart(), 0);
        EXPECT_EQ(dialog->callEnd(), static_cast<int32_t>(textPosition(0, c.callEnd)));
        // The call is written back in insert mode, which is why each case switches to it before
        // OK.
        insertMode();
        ok();
        EXPECT_EQ(line(0), c.afterOk);
        viewer->undo();
        EXPECT_EQ(line(0), c.text) << "one undo takes the whole call back";
        viewer->Destroy();
    }
}

TEST_F(FunctionLookupTest, StringsCharactersAndCommentsOverSeveralLinesDoNotEndTheCall)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"x = foo(\"a,)\", ')', g(1, 2) /* c,)", "  ,) */, z // k,)", ");", "next"});
    BoxRecorder boxes;
    lookUp(0, 5);
    // A line end inside an argument is kept as "\n". The nested call's comma and parenthesis
    // belong to the third argument, and the line comment hides "k,)" up to the end of its line, so
    // the call closes on the third line.
    EXPECT_EQ(dialog->arguments(), (Lines{"\"a,)\"", " ')'", " g(1, 2) /* c,)\n  ,) */", " z // k,)\n"}));
    EXPECT_EQ(boxes.boxes().size(), 1u) << "four arguments for three parameters: 715 once";
    EXPECT_EQ(dialog->callEnd(), static_cast<int32_t>(textPosition(2, 1)));
    insertMode();
    ok();
    // Reading the arguments and writing them back leaves the lines as they were. The "\n" ending
    // the last argument matters: without it the closing parenthesis would land inside the line
    // comment.
    EXPECT_EQ(line(0), "x = foo(\"a,)\", ')', g(1, 2) /* c,)");
    EXPECT_EQ(line(1), "  ,) */, z // k,)");
    EXPECT_EQ(line(2), ");") << "the extra argument is kept";
    EXPECT_EQ(line(3), "next");
}

TEST_F(FunctionLookupTest, SteppingShowsEachParameterAndOkTakesTheEditedArguments)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"foo(a, b)"});
    lookUp(0, 0);
    EXPECT_EQ(dialog->descPane()->text().substr(0, 3), "foo");
    EXPECT_FALSE(dialog->argEditor()->IsWindowVisible()) << "description mode first";
    insertMode();
    EXPECT_TRUE(dialog->argEditor()->IsWindowVisible());
    EXPECT_EQ(dialog->paramNamePane()->text(), "first");
    EXPECT_EQ(dialog->paramTypePane()->text(), "int");
    EXPECT_EQ(dialog->paramDescPane()->text(), "The first number.");
    EXPECT_EQ(dialog->argEditor()->text(), "a");

    step(SB_LINEDOWN);
    EXPECT_EQ(dialog->parameterIndex(), 1) << "nothing before the first";
    // The first of these two steps goes to parameter 2 and the second to 3, the last one.
    step(SB_LINEUP);
    step(SB_LINEUP);
    EXPECT_EQ(dialog->parameterIndex(), 3);
    EXPECT_EQ(dialog->paramNumberPane()->text(), "3");
    EXPECT_EQ(dialog->paramTypePane()->text(), "long");
    EXPECT_EQ(dialog->argEditor()->text(), "third");
    step(SB_LINEUP);
    EXPECT_EQ(dialog->parameterIndex(), 3) << "nothing past the last";
    step(SB_PAGEDOWN);
    EXPECT_EQ(dialog->parameterIndex(), 2) << "a page step moves one parameter";
    // This empties the second argument, and the step after it stores the empty text. The "c" typed
    // for the third is then lost, because the written list stops at the first empty argument.
    dialog->argEditor()->setText("");
    step(SB_LINEUP);
    dialog->argEditor()->setText("c");
    ok();
    EXPECT_EQ(line(0), "foo(a)") << "an empty middle argument ends the list";

    open({"foo(a, b)"});
    lookUp(0, 0);
    insertMode();
    step(SB_LINEUP);
    // Here OK follows directly, without a step. Stepping stores an emptied editor, but OK leaves
    // the argument as it was, so " b" is still written.
    dialog->argEditor()->setText("");
    ok();
    EXPECT_EQ(line(0), "foo(a, b,third)") << "an emptied argument keeps its text on OK";
}

TEST_F(FunctionLookupTest, AVariadicFunctionGrowsAndShrinksItsArgumentsWhileStepping)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"vfoo(f)"});
    lookUp(0, 0);
    insertMode();
    // The "..." counts as a second parameter, whose argument starts out empty.
    EXPECT_EQ(dialog->arguments(), (Lines{"f", ""}));
    step(SB_LINEUP);
    EXPECT_EQ(dialog->parameterIndex(), 2);
    step(SB_LINEUP);
    EXPECT_EQ(dialog->parameterIndex(), 2) << "nothing typed: no further argument";
    // Text in the last argument is what allows a further one: this step adds an empty third
    // argument and moves to it.
    dialog->argEditor()->setText("x");
    step(SB_LINEUP);
    EXPECT_EQ(dialog->parameterIndex(), 3);
    EXPECT_EQ(dialog->arguments().size(), 3u);
    EXPECT_EQ(dialog->paramTypePane()->text(), "") << "no parameter declared there";
    dialog->argEditor()->setText("y");
    step(SB_LINEUP);
    // The step up had added an empty fourth argument; stepping back off it removes it again, so 3
    // are left.
    step(SB_LINEDOWN);
    EXPECT_EQ(dialog->arguments().size(), 3u) << "the empty last argument went";
    EXPECT_EQ(dialog->parameterIndex(), 3);
    ok();
    EXPECT_EQ(line(0), "vfoo(f,x,y)");

    // At most 50 arguments past the two declared parameters.
    open({"vfoo(f)"});
    lookUp(0, 0);
    insertMode();
    // The first step only moves from parameter 1 to 2, and each later one adds an argument until
    // there are 2 + 50 = 52. The steps left over change nothing.
    for (int i = 0; i < 60; ++i) {
        dialog->argEditor()->setText("z");
        step(SB_LINEUP);
    }
    EXPECT_EQ(dialog->arguments().size(), 52u);
    EXPECT_EQ(dialog->parameterIndex(), 52);
    EXPECT_EQ(dialog->paramNumberPane()->text(), "52");
    end(IDCANCEL);
}

TEST_F(FunctionLookupTest, NothingIsInsertedWhereInsertionIsBarredOrOnCancel)
{
    QLibEntry* library = addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"foo(a)"}, true);
    lookUp(0, 0);
    // The window has "foo(a)", yet the first argument is the parameter name and not "a".
    EXPECT_EQ(dialog->arguments(), (Lines{"first", "second", "third"})) << "a read-only window gives no call";
    insertMode();
    ok();
    EXPECT_EQ(line(0), "foo(a)");

    open({"foo(a)"});
    lookUp(0, 0);
    insertMode();
    end(IDCANCEL);
    EXPECT_EQ(line(0), "foo(a)");

    // Closed from its system menu.
    lookUp(0, 0);
    insertMode();
    // Closing from the system menu must count as a cancel, even in insert mode with a call ready
    // to insert.
    dialog->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    pumpMessages();
    EXPECT_FALSE(dialog->IsWindow());
    closeDialog();
    EXPECT_EQ(line(0), "foo(a)");

    // Opened through Browse: the selection names the library.
    lookUp(0, 0);
    const std::string selection = std::string("foo in ") + library->path.text();
    // Builds the dialog as Browse would, with the open dialog as its parent and no position in the
    // editor. Without a position its OK closes it and inserts nothing.
    auto* browsed = new cDlgFuncIns(dialog, firstEntry(library), selection.c_str(), true, kNoPosition);
    ASSERT_TRUE(browsed->Create());
    EXPECT_EQ(browsed->functionName(), "foo");
    EXPECT_EQ(browsed->GetCaption(), std::string(loadResourceString(901)) + "foo");
    ::SendMessageA(GetDlgItem(browsed->GetHandle(), 104), BM_CLICK, 0, 0);
    browsed->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(browsed->IsWindow());
    // Deleted by hand, as the fixture looks after the first dialog only.
    delete browsed;
    insertMode();
    ok();
    // This comes from the first dialog, which was open all the while and kept its own call.
    EXPECT_EQ(line(0), "foo(a,second,third)");

    // The editor closed while the dialog was open.
    open({"foo(a)"});
    lookUp(0, 0);
    insertMode();
    viewer->Destroy();
    // The viewer object itself is gone before OK is sent, so the dialog must notice this and not
    // use its pointer. The buffer stays, which lets the last check read the line.
    viewer.reset();
    pumpMessages();
    ok();
    EXPECT_EQ(line(0), "foo(a)") << "the call goes nowhere";
}

TEST_F(FunctionLookupTest, TheBrowseButtonShowsTheChosenFunctionAndNeverInserts)
{
    QLibEntry* library = addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"foo(a)"});
    cDlgFuncIns& first = lookUp(0, 0);
    HWND button = GetDlgItem(first.GetHandle(), 46);
    ASSERT_NE(button, nullptr);
    {
        // In a block of its own, so that this answer has given the hook back before the next one
        // is installed.
        BrowseAnswer cancel("");
        ::SendMessageA(button, BM_CLICK, 0, 0);
        pumpMessages();
        EXPECT_EQ(cancel.opened(), 1);
    }
    EXPECT_EQ(gFuncInsDialog, &first) << "a cancelled browse opens nothing";

    BrowseAnswer choose(std::string("vfoo in ") + library->path.text());
    ::SendMessageA(button, BM_CLICK, 0, 0);
    pumpMessages();
    EXPECT_EQ(choose.opened(), 1);
    ASSERT_NE(gFuncInsDialog, nullptr);
    ASSERT_NE(gFuncInsDialog, &first);
    // The global now points to the browsed dialog, while the fixture still holds the first. This
    // pointer deletes the browsed one at the end of the test body, before TearDown closes the
    // first.
    std::unique_ptr<cDlgFuncIns> browsed(gFuncInsDialog);
    EXPECT_EQ(browsed->functionName(), "vfoo");
    EXPECT_EQ(browsed->GetCaption(), std::string(loadResourceString(901)) + "vfoo");
    EXPECT_EQ(browsed->descPane()->text(), "vfoo\nSYNTAX: int vfoo(char *fmt, ...);\nPARAMETER1: The format.");
    ASSERT_NE(browsed->description(), nullptr);
    EXPECT_TRUE(browsed->description()->variadic);
    EXPECT_EQ(browsed->arguments(), (Lines{"fmt", ""})) << "no call taken from the editor";
    ::SendMessageA(GetDlgItem(browsed->GetHandle(), 104), BM_CLICK, 0, 0);
    EXPECT_EQ(browsed->paramDescPane()->text(), "The format.");
    browsed->SendMessage(WM_COMMAND, IDOK, 0);
    pumpMessages();
    EXPECT_FALSE(browsed->IsWindow());
    // The object can still be asked for its call after its window has closed. The empty argument
    // for "..." is left out.
    EXPECT_EQ(browsed->callText(), "vfoo(fmt)");
    EXPECT_EQ(line(0), "foo(a)") << "a browsed function is never inserted";

    // The fixture's helpers still act on the first dialog, not on the browsed one.
    insertMode();
    ok();
    EXPECT_EQ(line(0), "foo(a,second,third)") << "the first dialog still inserts its call";
}

TEST_F(FunctionLookupTest, WithoutALibraryFunctionAtTheCaretTheBrowseDialogChoosesOne)
{
    QLibEntry* library = addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    const std::string foo = std::string("foo in ") + library->path.text();
    open({"x = bar;"});
    {
        BrowseAnswer cancel("");
        BoxRecorder boxes;
        viewer->setCursor(textPosition(0, 5));
        // The command is sent here directly, since lookUp expects a dialog to open and none
        // should.
        gFuncInsDialog = nullptr;
        viewer->SendMessage(WM_COMMAND, 46, 0);
        pumpMessages();
        EXPECT_EQ(cancel.opened(), 1) << "bar is no library function";
        EXPECT_EQ(gFuncInsDialog, nullptr) << "a cancelled browse opens nothing";
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(line(0), "x = bar;");

    // The chosen function opens as if its name stood at the caret: its call
    // goes in at the caret.
    open({"x = ;"});
    {
        BrowseAnswer choose(foo);
        lookUp(0, 4);
        EXPECT_EQ(choose.opened(), 1);
    }
    EXPECT_EQ(dialog->functionName(), "foo");
    EXPECT_EQ(dialog->descPane()->text().substr(0, 4), "foo ");
    EXPECT_EQ(dialog->arguments(), (Lines{"first", "second", "third"}));
    insertMode();
    ok();
    // Nothing is replaced: the call goes in before the semicolon, which moves to the right.
    EXPECT_EQ(line(0), "x = foo(first,second,third);");
    viewer->undo();
    EXPECT_EQ(line(0), "x = ;");

    open({"x = ;"}, true);
    {
        BrowseAnswer choose(foo);
        lookUp(0, 4);
        // A read-only window does not keep the browse dialog from opening, nor the description
        // from being shown; it bars the insertion alone.
        EXPECT_EQ(choose.opened(), 1);
    }
    EXPECT_EQ(dialog->functionName(), "foo");
    insertMode();
    ok();
    EXPECT_EQ(line(0), "x = ;") << "a read-only window still gets nothing";
}

TEST_F(FunctionLookupTest, AMissingLibraryShowsItsNameAndTheDialogStaysEmpty)
{
    QLibEntry* library = addLibrary("GONE.LIB", lookLibrary("\r\n"));
    // Deleted after the scan, so foo is still known to the master and the lookup finds it. The
    // failure comes when its description is read from the file.
    DeleteFileA(folder.file("GONE.LIB").c_str());
    open({"foo(a)"});
    BoxRecorder boxes;
    lookUp(0, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    char expected[1024];
    // The expected text is built from the same exception with the library's stored path, so the
    // check does not depend on the wording.
    xFileOpen(5023, library->path.text(), "", 0).getMessage(expected, sizeof expected);
    EXPECT_EQ(boxes.boxes()[0].text, expected);
    EXPECT_TRUE(dialog->IsWindow());
    EXPECT_EQ(dialog->descPane()->text(), "");
    EXPECT_EQ(dialog->description(), nullptr);
    end(IDCANCEL);
}

TEST_F(FunctionLookupTest, AColourChangeRecoloursAllPanesButNameAndNumber)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"foo(a)"});
    lookUp(0, 0);
    insertMode();
    // The options are shared by all tests, so they are put back right after the message and before
    // the checks.
    const DisplayOptions saved = gDisplayOptions[kLibraryDisplay];
    gDisplayOptions[kLibraryDisplay].background = {0, RGB(0, 0, 255)};
    dialog->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
    gDisplayOptions[kLibraryDisplay] = saved;
    for (cTextDisplay* pane : {static_cast<cTextDisplay*>(dialog->descPane()), static_cast<cTextDisplay*>(dialog->paramDescPane()),
                               static_cast<cTextDisplay*>(dialog->argEditor()), static_cast<cTextDisplay*>(dialog->paramTypePane())})
        EXPECT_EQ(pane->backgroundColor(), RGB(0, 0, 255));
    for (cTextDisplay* pane : {dialog->paramNamePane(), dialog->paramNumberPane()})
        EXPECT_NE(pane->backgroundColor(), RGB(0, 0, 255));
}

TEST_F(FunctionLookupTest, ACharacterTheDialogManagerAsksAboutIsTypedOnce)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"nofoo"});
    lookUp(0, 0);
    insertMode();
    // nofoo is declared with (void), so there is no parameter and no argument.
    EXPECT_EQ(dialog->arguments(), Lines{});
    // The dialog manager passes the pending message along when it asks a control which keys it
    // wants. The editor takes the character at that moment and sets the flag.
    MSG message{dialog->argEditor()->GetHandle(), WM_CHAR, 'q', 0, 0, {0, 0}};
    dialog->argEditor()->SendMessage(WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&message));
    EXPECT_EQ(dialog->argEditor()->text(), "q");
    EXPECT_EQ(gFuncInsCharTaken, 1);
    TWindow& window = *dialog;
    EXPECT_TRUE(window.PreProcessMsg(message)) << "the same character as WM_CHAR is dropped";
    // The flag covers one character. Were it left set, the next key typed would be dropped too.
    EXPECT_EQ(gFuncInsCharTaken, 0);
    EXPECT_FALSE(window.PreProcessMsg(message)) << "the next one reaches the editor";
    ok();
    // The "q" has no parameter to belong to, so it does not get into the call.
    EXPECT_EQ(line(0), "nofoo()");
}

// Records the help contexts asked for.
class HelpRecorder : public EditorHost {
public:
    // From here on the overrides do nothing and report no debugging and no breakpoints; showHelp
    // alone records anything.
    int debugMode() const override { return 0; }
    void setDebugMode(int) override {}
    void stopPolling() override {}
    void startPolling() override {}
    void invalidateBios() override {}
    void showHelp(HWND, uint32_t context) override { contexts.push_back(context); }
    bool targetCanBreak() override { return false; }
    bool toggleSoftBreakpoint(cTextEdit&) override { return false; }
    bool toggleHardBreakpoint(cTextEdit&) override { return false; }
    void unmarkAllBreakpoints() override {}
    int targetBreakpointCount() override { return 0; }
    std::vector<uint32_t> contexts;
};

TEST_F(FunctionLookupTest, TheHelpButtonAnswersForTheDialogWhileTheArgumentEditorHasTheFocus)
{
    addLibrary("LOOK.LIB", lookLibrary("\r\n"));
    open({"foo(a)"});
    lookUp(0, 0);
    insertMode();
    ASSERT_EQ(GetFocus(), dialog->argEditor()->GetHandle());
    HelpRecorder host;
    // The host is a local object, so the previous one is put back before the check and before the
    // object ends.
    EditorHost* previous = setEditorHost(&host);
    HWND button = GetDlgItem(dialog->GetHandle(), 123);
    // Sent as a finished click. A simulated mouse click on the button would move the focus there,
    // and the test needs it to stay in the argument editor.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(123, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    setEditorHost(previous);
    // One context exactly, and it is the dialog's own, even though another control has the focus.
    EXPECT_EQ(host.contexts, std::vector<uint32_t>{kFuncInsHelpContext});
}

} // namespace
