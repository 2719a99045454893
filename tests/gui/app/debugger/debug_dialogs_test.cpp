// The memory dump, disassemble-at and browse dialogs, driven through their
// controls against the simulated board running the debug program.
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emission.h"
#include "compcore/input/char_class.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "compcore/input/macro_table.h"
#include "compcore/link/tc_messages.h"
#include "gui/app/debugger/dasm_dialog.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/dump_dialog.h"
#include "gui/app/files/file_dialogs.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/debugwin/dump_window.h"
#include "gui/textwin/combo_list.h"
#include "gui/textwin/funclookup/browse_dialog.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "tests/gui/app/debugger/board_debug.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Steps for the next dialogs to carry out. runScript is the installed hook and looks here at each
// call, so a test changes what happens in a dialog by assigning this, without touching the hook.
std::function<void(TDialog&)> gScript;

// Calling an empty std::function throws, so a dialog opened with no script set is left alone.
void runScript(TDialog& dialog)
{
    if (gScript)
        gScript(dialog);
}

HWND item(TDialog& dialog, int id)
{
    return GetDlgItem(dialog.GetHandle(), id);
}
void setText(TDialog& dialog, int id, const std::string& text)
{
    SetDlgItemTextA(dialog.GetHandle(), id, text.c_str());
}
// Reads at most 299 characters, since the buffer also holds the terminating null; a longer text
// comes back cut. A failed read gives an empty string.
std::string text(TDialog& dialog, int id)
{
    char buffer[300] = "";
    GetDlgItemTextA(dialog.GetHandle(), id, buffer, sizeof buffer);
    return buffer;
}
// BM_CLICK makes the button notify its parent as a user's click does, and SendMessage returns only
// after that is handled. The next step of a script therefore sees the controls as the click left
// them.
void click(TDialog& dialog, int id)
{
    ::SendMessageA(item(dialog, id), BM_CLICK, 0, 0);
}
bool checked(TDialog& dialog, int id)
{
    return IsDlgButtonChecked(dialog.GetHandle(), id) == BST_CHECKED;
}
bool enabled(TDialog& dialog, int id)
{
    return IsWindowEnabled(item(dialog, id)) != 0;
}
// OK; a dialog that stays open is cancelled. True when it stayed.
bool pressOk(TDialog& dialog)
{
    // The handler is called directly, and IsEnding then tells whether the input was accepted. A
    // refused dialog has to be cancelled here, because nobody else would end it and the call that
    // runs it would not return.
    dialog.CmOk();
    if (dialog.IsEnding())
        return false;
    dialog.CmCancel();
    return true;
}

// Text mode turns each CR LF into "\n", so dumps can be compared with rows joined by "\n"; copies
// of memory need the binary default. A file that can't be opened reads as "", the same as an empty
// one.
std::string fileText(const std::string& path, bool binary = true)
{
    std::ifstream in(path, binary ? std::ios::binary : std::ios::in);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test sets a script, runs a dialog and then compares the window, the file or the message
// boxes with bytes peeked from the board. The dialogs keep their state in globals, so SetUp and
// TearDown put back what the tests change.
class DebugDialogTest : public BoardDebugTest {
protected:
    void SetUp() override
    {
        BoardDebugTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function; the check stops
        // this one from going on without a working board.
        ASSERT_FALSE(HasFatalFailure());
        previousHook = setDialogSetupHook(runScript);
        gScript = nullptr;
        // The histories are global and some tests compare their counts, so entries from an earlier
        // test must not remain.
        gDumpHistory.clear();
        gFileHistory.clear();
        gDasmHistory.clear();
        ASSERT_EQ(startProgram(), 1);
        // 16 units of 4 KB.
        setMacro("FLASH_SIZE", "0x10");
    }
    void TearDown() override
    {
        setDialogSetupHook(previousHook);
        gScript = nullptr;
        // The dump dialog's mode and addresses outlive the dialog, and the next test would
        // otherwise start from the last address used here.
        gDumpPhysicalMode = false;
        gDumpShowPage = false;
        gDumpPhysicalAddress = 0;
        gDumpLogicalAddress = gNullAddress;
        resetDumpSwitches();
        undefineMacro("FLASH_SIZE");
        BoardDebugTest::TearDown();
    }

    // The text is copied while the line is locked, so the result does not depend on the window's
    // buffer after unlockLine. A line with no text gives "".
    std::string line(cTextDisplay& window, int index)
    {
        const char* shown = window.lockLine(index);
        std::string copy = shown ? shown : "";
        window.unlockLine(index);
        return copy;
    }
    // The address goes out in hexadecimal and the count in decimal: boardHex(0x29000, 16) sends
    // "target peek 29000 16".
    std::string boardHex(uint32_t physical, int count)
    {
        char command[64];
        std::snprintf(command, sizeof command, "target peek %x %d", physical, count);
        return okValue(board.command(command));
    }
    std::vector<uint8_t> boardBytes(uint32_t physical, int count)
    {
        const std::string hex = boardHex(physical, count);
        std::vector<uint8_t> bytes;
        // Two digits make a byte, so "3e01" gives 0x3E and 0x01. Testing i + 1 against the size,
        // rather than subtracting from it, keeps an empty answer from wrapping around and leaves
        // out an odd last digit.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    // Runs the dump dialog with the mode button, the address and, when
    // given, the file and length; true when it stayed open.
    bool dump(int modeButton, const std::string& address, const std::string& file = "",
              const char* length = nullptr)
    {
        static bool stayed = false;
        // The lambda refers to the parameters of this call. That holds because runDumpDialog
        // returns only when the dialog is over, and gScript is emptied before the parameters go
        // away.
        gScript = [&](TDialog& dialog) {
            // The mode comes first because a change of mode can clear the length and the file
            // check, which are filled in below.
            click(dialog, modeButton);
            setText(dialog, 102, address);
            if (length) {
                // A click toggles the check box, and the box may open already ticked from an
                // earlier dump, so it is clicked only when its state is the wrong one. The branch
                // without a length does the same to untick it.
                if (!checked(dialog, 103))
                    click(dialog, 103);
                setText(dialog, 104, file);
                setText(dialog, 105, length);
            } else if (checked(dialog, 103)) {
                click(dialog, 103);
            }
            stayed = pressOk(dialog);
        };
        runDumpDialog(window_);
        gScript = nullptr;
        return stayed;
    }

    TempFolder folder;
    DialogSetupHook previousHook = nullptr;
};

TEST_F(DebugDialogTest, TheDumpAddressIsCheckedInItsModeAndMovesTheDumpWindow)
{
    cTextDump* window = window_->openDumpWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    // One address typed into the dialog. box is the resource string of the expected refusal;
    // firstLine and physical matter only when box is 0.
    struct Case {
        int mode;
        const char* address;
        uint32_t box;   // 0: accepted
        const char* firstLine;
        uint32_t physical;
    };
    // With a page, the physical address is the page times 0x1000 plus the offset: 1A:F000 gives
    // 0x1A000 + 0xF000 = 0x29000. Without one, DFFF is the last offset taken and E000 is refused.
    // Accepted addresses are rounded down to a row of 16, so DFFF shows from dff0 and 2345A from
    // 023450.
    const Case cases[] = {
        {108, "1A:F000", 0, "1a:f000 ", 0x29000},
        // C's form of a hexadecimal number, in each mode and each field; its
        // prefix alone is no number.
        {108, "0xB000", 0, "b000 ", 0xB000},
        {108, "0X1a:0xF000", 0, "1a:f000 ", 0x29000},
        {108, "0xE000", 4017, nullptr, 0},
        {108, "0x", 4017, nullptr, 0},
        {108, "1A:0x", 4017, nullptr, 0},
        {109, "0x2345A", 0, "023450 ", 0x23450},
        {109, "0x", 4016, nullptr, 0},
        {109, "0x1234567", 4016, nullptr, 0},
        {108, "E000", 4017, nullptr, 0},
        {108, "DFFF", 0, "dff0 ", 0xDFF0},
        {108, "1FF:1000", 4017, nullptr, 0},
        {108, "12:12345", 4017, nullptr, 0},
        {108, "zz", 4017, nullptr, 0},
        {109, "1234567", 4016, nullptr, 0},
        {109, "12G", 4016, nullptr, 0},
        {109, "", 4016, nullptr, 0},
        {109, "2345A", 0, "023450 ", 0x23450},
        {109, "100000", 4016, nullptr, 0},
        // The window's 8 rows end with the physical memory: its last 128
        // bytes are the furthest it goes, as its scroll bar does.
        {109, "FFF8F", 0, "0fff80 ", 0xFFF80},
        {109, "FFF90", 4053, nullptr, 0},
        {109, "FFFF0", 4053, nullptr, 0},
        {109, "FFFFF", 4053, nullptr, 0},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Kept so that a refused address can be shown to leave the window where it was.
        const std::string before = line(*window, 0);
        const bool stayed = dump(c.mode, c.address);
        if (c.box) {
            EXPECT_TRUE(stayed) << c.address;
            // An ASSERT, since the lines below index the first box.
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.address;
            EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(c.box)) << c.address;
            EXPECT_EQ(boxes.boxes()[0].caption, "Address Error");
            EXPECT_EQ(line(*window, 0), before) << c.address;
            continue;
        }
        EXPECT_FALSE(stayed) << c.address;
        EXPECT_TRUE(boxes.boxes().empty()) << c.address;
        const std::string first = line(*window, 0);
        EXPECT_EQ(first.substr(0, std::string(c.firstLine).size()), c.firstLine) << c.address;
        // The whole row is rebuilt from the board's bytes. In logical mode its address comes from
        // the global the dialog has just set, so the check of firstLine above is the one that
        // proves the address itself.
        EXPECT_EQ(first, dumpLineText(c.mode == 109 ? c.physical : addr24Value(gDumpLogicalAddress),
                                      boardBytes(c.physical, 16).data()))
            << c.address;
    }
    // DFFF is the last logical address accepted in the table; the refused ones and the physical
    // ones after it must leave this value alone.
    EXPECT_TRUE(gDumpLogicalAddress == makeAddr24(0, 0xDFF0));

    // An address in the history exactly is not added again; another case is.
    const int held = gDumpHistory.count();
    // The table has already put "2345A" in the history, so only "2345a" adds an entry.
    dump(109, "2345A");
    dump(109, "2345a");
    EXPECT_EQ(gDumpHistory.count(), held + 1);
}

TEST_F(DebugDialogTest, TheLengthDecidesBetweenTheFileAndTheWindow)
{
    struct Case {
        const char* length;
        int lines;   // 0: no file, the window moves
    };
    // A file is written in whole blocks of 8 rows, or 128 bytes: 200 bytes need 12.5 rows and give
    // 16. Text that is no number still writes one block, while an empty, zero or negative length
    // moves the window instead.
    const Case cases[] = {{"abc", 8}, {"", 0}, {"0", 0}, {"200", 16}, {"-5", 0}};
    cTextDump* window = window_->openDumpWindow(kCreateWindow);
    ASSERT_NE(window, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own file name, so a file left by an earlier case can't hide that none
        // was written.
        const std::string path = folder.file("dump" + std::to_string(n++) + ".txt");
        // Both are reset so that 0x1230 below can only come from this case; 1238 is rounded down
        // to its row.
        gDumpPhysicalAddress = 0;
        window->clear();
        EXPECT_FALSE(dump(109, "1238", path, c.length)) << c.length;
        if (!c.lines) {
            EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << c.length;
            EXPECT_EQ(gDumpPhysicalAddress, 0x1230u) << c.length;
            EXPECT_EQ(line(*window, 0).substr(0, 7), "001230 ");
            continue;
        }
        const std::string shown = line(*window, 0);
        std::string expected;
        // Rows are 16 bytes apart, so the 16 rows for "200" start at 0x1230 and the last one is at
        // 0x1320.
        for (int row = 0; row < c.lines; ++row)
            expected += dumpLineText(0x1230 + 16 * row, boardBytes(0x1230 + 16 * row, 16).data()) + "\n";
        EXPECT_EQ(fileText(path, false), expected) << c.length;
        EXPECT_EQ(line(*window, 0), shown) << "a dump to a file leaves the window";
    }
    EXPECT_EQ(gDumpToFile, 0) << "the switch keeps its value";

    // A file takes the last bytes of the memory that the window refuses,
    // and ends with the memory.
    const std::string last = folder.file("last.txt");
    boxes.clear();
    EXPECT_FALSE(dump(109, "FFFF0", last, "128"));
    EXPECT_TRUE(boxes.boxes().empty());
    // Only one row fits: 0xFFFF0 + 16 is 0x100000, the end of the memory, although 128 bytes were
    // asked for.
    EXPECT_EQ(fileText(last, false), dumpLineText(0xFFFF0, boardBytes(0xFFFF0, 16).data()) + "\n");
}

TEST_F(DebugDialogTest, TheFlashCopyWritesTheWholeFlashFromPhysicalZero)
{
    // The fixture's macro of 0x10 units makes this 16 * 4096 = 65536 bytes.
    const int32_t flashSize = static_cast<int32_t>(flashSizeFromMacro());
    ASSERT_GT(flashSize, 0);
    // A physical dump first: the switch then shows physical.
    dump(109, "100");
    EXPECT_EQ(gDumpPhysical, 1);

    const std::string path = folder.file("flash.bin");
    // Static, so the script can set them without capturing them. The two flags start at the values
    // that fail the test, so a script that never ran can't pass.
    static std::string gLength;
    static bool gAddressEnabled = true;
    static bool gAfterRoot[3] = {};
    gScript = [&path](TDialog& dialog) {
        click(dialog, 111);
        gLength = text(dialog, 105);
        // Joined with "or": a single control left enabled among the address, the file check, 113
        // and the length makes the check below fail.
        gAddressEnabled = enabled(dialog, 102) || enabled(dialog, 103) || enabled(dialog, 113) || enabled(dialog, 105);
        // Back to root clears the length and the file check; flash again.
        click(dialog, 108);
        gAfterRoot[0] = text(dialog, 105).empty();
        gAfterRoot[1] = !checked(dialog, 103);
        gAfterRoot[2] = enabled(dialog, 102);
        click(dialog, 111);
        // The file name is set after the last mode click, so none of the switching above can
        // affect it.
        setText(dialog, 104, path);
        pressOk(dialog);
    };
    runDumpDialog(window_);
    EXPECT_EQ(gLength, std::to_string(flashSize));
    EXPECT_FALSE(gAddressEnabled);
    EXPECT_TRUE(gAfterRoot[0] && gAfterRoot[1] && gAfterRoot[2]);
    const std::string copy = fileText(path);
    ASSERT_EQ(copy.size(), static_cast<size_t>(flashSize));
    // The copy is compared in pieces of 32 KB, two for the 64 KB flash. The message gives the
    // offset of the piece that differs.
    for (int32_t at = 0; at < flashSize; at += 0x8000) {
        const std::vector<uint8_t> memory = boardBytes(static_cast<uint32_t>(at), 0x8000);
        ASSERT_EQ(copy.compare(static_cast<size_t>(at), memory.size(),
                               std::string(memory.begin(), memory.end())), 0) << at;
    }
    EXPECT_EQ(gBusyBoxOpen, 0);

    // The next opening shows none of the three choices.
    static bool gShown[3] = {true, true, true};
    // gShown starts as true throughout, so the check below also fails if the dialog never opened.
    gScript = [](TDialog& dialog) {
        gShown[0] = checked(dialog, 108);
        gShown[1] = checked(dialog, 109);
        gShown[2] = checked(dialog, 111);
        dialog.CmCancel();
    };
    runDumpDialog(window_);
    EXPECT_FALSE(gShown[0] || gShown[1] || gShown[2]);

    // An existing file stays as it is when the question is cancelled.
    folder.addFile("kept.bin", "keep");
    const std::string kept = folder.file("kept.bin");
    gScript = [&kept](TDialog& dialog) {
        click(dialog, 111);
        setText(dialog, 104, kept);
        pressOk(dialog);
    };
    boxes.clear();
    // The answer must be queued before the dialog runs, because the question comes up inside
    // runDumpDialog.
    boxes.answerNext(IDCANCEL);
    runDumpDialog(window_);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, kept + " Exists. Overwrite?");
    EXPECT_EQ(fileText(kept), "keep");
}

std::string gInitialFolder;
// Stands in for the system's save dialog. It notes the folder it was asked to start in, fills in a
// fixed name within the caller's buffer size and returns TRUE, as when the user has chosen a file.
BOOL chooseDumpFile(OPENFILENAMEA* record)
{
    gInitialFolder = record->lpstrInitialDir ? record->lpstrInitialDir : "";
    lstrcpynA(record->lpstrFile, "C:\\dumps\\out.txt", static_cast<int>(record->nMaxFile));
    return TRUE;
}

TEST_F(DebugDialogTest, BrowseFillsTheFileNameAndTheNextBrowseStartsInItsFolder)
{
    static std::string gChosen;
    // Browses twice in one dialog. The second call overwrites gInitialFolder, so the value checked
    // afterwards is the folder remembered from the first choice.
    gScript = [](TDialog& dialog) {
        if (!checked(dialog, 103))
            click(dialog, 103);
        click(dialog, 112);
        gChosen = text(dialog, 104);
        click(dialog, 112);
        dialog.CmCancel();
    };
    // Emptied so that the folder found below can only come from the browse in this test.
    gDumpDirectory[0] = '\0';
    const OpenFileNameFunction previous = setSaveFileNameFunction(chooseDumpFile);
    runDumpDialog(window_);
    setSaveFileNameFunction(previous);
    EXPECT_EQ(gChosen, "C:\\dumps\\out.txt");
    EXPECT_STREQ(gDumpDirectory, "C:\\dumps");
    EXPECT_EQ(gInitialFolder, "C:\\dumps");
}

int gPolls = 0;
// Lets the first poll pass and throws at the second, so some output is written before the cancel.
// The comparison is for exactly 2, so a test must set gPolls to 0 first or the throw may not come.
void cancelOnSecondPoll()
{
    if (++gPolls == 2)
        throw xUserCancel("tests", 1);
}

TEST_F(DebugDialogTest, CancellingTheFlashCopyClosesItsFile)
{
    const std::string path = folder.file("part.bin");
    gScript = [&path](TDialog& dialog) {
        click(dialog, 111);
        setText(dialog, 104, path);
        pressOk(dialog);
    };
    gPolls = 0;
    const BusyPollFunction previous = setBusyPollFunction(cancelOnSecondPoll);
    // The cancel leaves runDumpDialog as an exception here. EXPECT_THROW catches it, so the poll
    // function is still restored on the next line.
    EXPECT_THROW(runDumpDialog(window_), xUserCancel);
    setBusyPollFunction(previous);
    EXPECT_EQ(fileText(path).size(), 4096u) << "the first chunk was written";
    EXPECT_EQ(gBusyBoxOpen, 0);
    // Closed: it can be deleted.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST_F(DebugDialogTest, ADumpToAFileEndsWithThePhysicalMemoryAndCancelEndsIt)
{
    // A length far past the end is cut there: nothing from address 0 follows.
    const std::string tail = folder.file("tail.txt");
    EXPECT_FALSE(dump(109, "FFF80", tail, "999999999"));
    std::string expected;
    // From 0xFFF80 to 0x100000 there are 128 bytes, so 8 rows are expected whatever larger length
    // was typed.
    for (uint32_t at = 0xFFF80; at < 0x100000; at += 16)
        expected += dumpLineText(at, boardBytes(at, 16).data()) + "\n";
    EXPECT_EQ(fileText(tail, false), expected);
    EXPECT_EQ(gBusyBoxOpen, 0);

    // A long dump polls the busy box: Cancel ends it with what was written.
    const std::string part = folder.file("part.txt");
    gPolls = 0;
    const BusyPollFunction previous = setBusyPollFunction(cancelOnSecondPoll);
    // Unlike the flash copy, a text dump does not pass the cancel on to its caller: the dialog
    // closes as after a finished dump, and the poll count shows that the cancel did happen.
    const bool stayed = dump(109, "0", part, "999999999");
    setBusyPollFunction(previous);
    EXPECT_FALSE(stayed);
    EXPECT_EQ(gPolls, 2);
    // Read in text mode, each row is its text plus one "\n", and the rows are equally long, so the
    // size of the first gives the size of the block.
    EXPECT_EQ(fileText(part, false).size(), 8 * (dumpLineText(0, boardBytes(0, 16).data()).size() + 1))
        << "one block of eight rows";
    EXPECT_EQ(gBusyBoxOpen, 0);
}

TEST_F(DebugDialogTest, DisassembleAtShowsTheAddressOrKeepsTheDialogOpen)
{
    cTextAssembly* window = window_->openAssemblyWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    // Static so that one script serves all the runs below: the loop changes gAddress and reads
    // gStayed after each dialog.
    static std::string gAddress;
    static bool gStayed = false;
    gScript = [](TDialog& dialog) {
        setText(dialog, 101, gAddress);
        gStayed = pressOk(dialog);
    };
    struct Case {
        const char* address;
        const char* firstLine;   // null: refused with 900
    };
    // A "*" before the offset is accepted, and so is "0x" on either part, but a prefix with no
    // digits is refused. E000 without a page is taken here, though the dump dialog refuses it, and
    // the window then starts at def0.
    const Case cases[] = {
        {"1A:E000", "1a:e000 "}, {"1A:*E100", "1a:e100 "}, {"0100", "   0100 "}, {"E000", "   def0 "}, {"zz", nullptr},
        {"1A:12345", nullptr}, {"12345", nullptr}, {"0x0100", "   0100 "}, {"0x1A:*0xE100", "1a:e100 "},
        {"0x1A:0xE000", "1a:e000 "}, {"0x", nullptr}, {"0x12345", nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        gAddress = c.address;
        runDisassembleAtDialog(window_);
        // The typed text is kept for refused addresses too.
        EXPECT_EQ(gDasmAddressText, std::string(c.address));
        if (!c.firstLine) {
            EXPECT_TRUE(gStayed);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(900));
            EXPECT_EQ(boxes.boxes()[0].caption, "Error");
            continue;
        }
        EXPECT_FALSE(gStayed) << c.address;
        // The expected starts are all 8 characters long, a short address being padded on the left,
        // so the comparison takes in the padding and the space after the address.
        EXPECT_EQ(line(*window, 0).substr(0, 8), c.firstLine) << c.address;
    }
    // A failed read is reported and the dialog stays.
    ASSERT_EQ(board.command("target fault 0 2 1 nak"), "ok");
    boxes.clear();
    // The address itself is well formed, so the box must come from the read that the board was
    // told to fail.
    gAddress = "0200";
    runDisassembleAtDialog(window_);
    EXPECT_TRUE(gStayed);
    EXPECT_EQ(boxes.boxes().size(), 1u);

    // A repeated address is held once.
    const int held = gDasmHistory.count();
    // "0100" was accepted in the table above and is already in the history.
    gAddress = "0100";
    runDisassembleAtDialog(window_);
    EXPECT_EQ(gDasmHistory.count(), held);
}

// The browse dialog over a library with two descriptions.
class BrowseTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        DebuggerTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        previousHook = setDialogSetupHook(runScript);
        folder.addFile("T.LIB", "/* START FUNCTION DESCRIPTION ***\r\n\r\nt_one    <T.LIB>\r\n\r\n"
                                "SYNTAX: int t_one();\r\nEND DESCRIPTION ***/\r\n\r\n"
                                "/* START FUNCTION DESCRIPTION ***\r\n\r\nt_two    <T.LIB>\r\n\r\n"
                                "SYNTAX: int t_two();\r\nEND DESCRIPTION ***/\r\n");
        // The scan reads the names by the character classes.
        buildCharClassTable();
        // The masters are global and may already exist; they are created only when there are none.
        if (!gDescriptionMaster)
            createLibraryMasters();
        const std::string path = folder.file("T.LIB");
        // The same file gets an entry in the module master and one in the description master.
        // scanLibrary takes both, and the description entry must be scanned before its functions
        // are registered, as the list in the dialog comes from them.
        QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path.c_str()));
        QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path.c_str()));
        scanLibrary(path.c_str(), modules, descriptions);
        registerLibraryModules(descriptions, gDescriptionMaster, false, true);
        libraryPath = descriptions->path.text();
    }
    void TearDown() override
    {
        setDialogSetupHook(previousHook);
        gScript = nullptr;
        DebuggerTest::TearDown();
    }

    TempFolder folder;
    DialogSetupHook previousHook = nullptr;
    std::string libraryPath;   // as the master holds it
};

TEST_F(BrowseTest, TheListFollowsTheCategoryAndADoubleClickChooses)
{
    static int gWith = 0;
    static int gWithout = -1;
    static std::string gChosen;
    // Setting a selection by message does not notify the parent, so the script sends the
    // WM_COMMAND that a user's click would cause. The function list is counted before and after
    // the category is deselected, then again once it is reselected.
    gScript = [](TDialog& dialog) {
        HWND list = item(dialog, 101);
        HWND combo = item(dialog, 102);
        gWith = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
        ::SendMessageA(list, LB_SETSEL, FALSE, 0);
        ::SendMessageA(dialog.GetHandle(), WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        gWithout = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
        ::SendMessageA(list, LB_SETSEL, TRUE, 0);
        ::SendMessageA(dialog.GetHandle(), WM_COMMAND, MAKEWPARAM(101, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        // The index of the last entry, t_two, as the list holds t_one before it.
        const int last = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0)) - 1;
        ::SendMessageA(combo, CB_SETCURSEL, last, 0);
        char entry[128] = "";
        ::SendMessageA(combo, CB_GETLBTEXT, last, reinterpret_cast<LPARAM>(entry));
        gChosen = entry;
        ::SendMessageA(dialog.GetHandle(), WM_COMMAND, MAKEWPARAM(102, CBN_DBLCLK), reinterpret_cast<LPARAM>(combo));
    };
    std::string name;
    EXPECT_TRUE(browseForFunction(window_->GetHandle(), name));
    EXPECT_GE(gWith, 1);
    EXPECT_EQ(gWithout, 0);
    EXPECT_EQ(gChosen, "t_two in T.LIB");
    // The list shows just the file name, but the caller gets the path as the master holds it.
    EXPECT_EQ(name, "t_two in " + libraryPath);
    EXPECT_STREQ(gBrowseSelection, name.c_str());
}

// The entries of the function list, and whether each fits the list's width.
struct ListedEntries {
    std::vector<std::string> texts;
    bool allFit = true;
};
ListedEntries gListed;

// Fills gListed from the open dialog. It has to run inside a script, since the controls are gone
// once the dialog has closed.
void readFunctionList(TDialog& dialog)
{
    gListed = {};
    HWND combo = item(dialog, 102);
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is set beforehand. It is needed for hwndList, the list
    // part whose width limits the entries.
    info.cbSize = sizeof info;
    GetComboBoxInfo(combo, &info);
    RECT list{};
    GetClientRect(info.hwndList, &list);
    HDC dc = GetDC(info.hwndList);
    // A fresh device context has the system's default font; without the combo's own font the
    // measured widths would not be those on the screen.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(combo, WM_GETFONT, 0, 0)));
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char entry[512] = "";
        ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
        gListed.texts.push_back(entry);
        SIZE size{};
        GetTextExtentPoint32A(dc, entry, static_cast<int>(std::strlen(entry)), &size);
        gListed.allFit = gListed.allFit && size.cx < list.right;
    }
    // The former font goes back before the context is released, so the combo's font does not stay
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(info.hwndList, dc);
}

TEST_F(BrowseTest, EachLibraryShowsByItsFileNameAndTheChoiceKeepsItsWholePath)
{
    gScript = [](TDialog& dialog) {
        readFunctionList(dialog);
        dialog.CmCancel();
    };
    std::string name;
    EXPECT_FALSE(browseForFunction(window_->GetHandle(), name));
    EXPECT_EQ(gListed.texts, (std::vector<std::string>{"t_one in T.LIB", "t_two in T.LIB"}));
    EXPECT_TRUE(gListed.allFit);

    // A library of the same file name in a folder far down: the two are told
    // apart by their whole paths, and the long one is chosen whole.
    std::string deep = "libraries";
    CreateDirectoryA(folder.file(deep).c_str(), nullptr);
    // CreateDirectory makes only the last folder of a path, so each level is created before the
    // one below it.
    for (int level = 0; level < 6; ++level) {
        deep += "\\board-support-package-level-" + std::to_string(level);
        CreateDirectoryA(folder.file(deep).c_str(), nullptr);
    }
    folder.addFile(deep + "\\T.LIB", "/* START FUNCTION DESCRIPTION ***\r\n\r\nt_deep    <T.LIB>\r\n\r\n"
                                      "SYNTAX: int t_deep();\r\nEND DESCRIPTION ***/\r\n");
    const std::string path = folder.file(deep + "\\T.LIB");
    // The path alone must be longer than the selection buffer, or the test could not show that a
    // long choice comes back whole.
    ASSERT_GT(path.size(), kBrowseSelectionSize);
    QLibEntry* modules = gModuleMaster->libraries.add(new QLibEntry(path.c_str()));
    QLibEntry* descriptions = gDescriptionMaster->libraries.add(new QLibEntry(path.c_str()));
    scanLibrary(path.c_str(), modules, descriptions);
    registerLibraryModules(descriptions, gDescriptionMaster, false, true);
    static std::string gDeepEntry;
    gDeepEntry = std::string("t_deep in ") + descriptions->path.text();
    gScript = [](TDialog& dialog) {
        readFunctionList(dialog);
        HWND combo = item(dialog, 102);
        // Starting from -1 searches the list from its first entry. The whole text has to match, so
        // an entry with a shortened path would not be found.
        const LRESULT index = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(gDeepEntry.c_str()));
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        dialog.CmOk();
    };
    EXPECT_TRUE(browseForFunction(window_->GetHandle(), name));
    // The first library now shows its whole path as well: with two files called T.LIB the file
    // name no longer tells them apart.
    EXPECT_NE(std::find(gListed.texts.begin(), gListed.texts.end(), "t_one in " + libraryPath),
              gListed.texts.end());
    EXPECT_NE(std::find(gListed.texts.begin(), gListed.texts.end(), gDeepEntry), gListed.texts.end());
    EXPECT_EQ(name, gDeepEntry);
    QModEntry* entry = nullptr;
    // The returned text must also work as a key: the lookup has to find the function from the long
    // name.
    EXPECT_TRUE(findLibraryFunction(name.c_str(), &entry, nullptr));
}

} // namespace
