// The register, stack, disassembly and dump windows against the simulated
// board running the debug program, and the cycle and line formats they use.
#include "compcore/asm/disassembler.h"
#include "compcore/base/target_cpu.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "gui/app/debugger/dasm_dialog.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/debugwin/dump_window.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/stack_window.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/text_position.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"
#include "tests/gui/app/debugger/board_debug.h"

#include <gtest/gtest.h>

#include <windowsx.h>

#include <cstdio>
#include <sstream>

namespace {

// Each token between blanks becomes one byte, so "D3 ED B0" gives three bytes, while an unspaced
// "D3EDB0" would be read as one number and cut to B0. Digits without blanks go through spaced()
// first.
std::vector<uint8_t> bytesOf(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(hex);
    unsigned value = 0;
    // The loop ends at the end of the text or at the first token that is not hexadecimal. Empty
    // text gives an empty vector.
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

// ---- Formats without the board

TEST(CycleColumnTest, TheGivenRowsPrefixesAndBlockMovesCountAsTheTablesSay)
{
    struct Case {
        const char* bytes;
        const char* column;
    };
    // The expected texts are all four characters wide, as the cycle column is. A prefix adds to
    // the count of what follows: 3E 05 takes 4 cycles and DB 3E 05 takes 6. For a block move the
    // ioi prefix also changes the cost per byte, from 6+7n to 8+6n, where ioe gives 8+7n.
    const Case cases[] = {
        {"00", "   2"},          {"01 34 12", "   6"},    {"3E 05", "   4"},       {"C3 00 40", "   7"},
        {"C9", "   8"},          {"CD 00 40", "  12"},    {"C0", " 8/2"},        {"F8", " 8/2"},
        {"CB 06", "  10"},       {"DD CB 05 46", "  10"}, {"FD CB 05 7E", "  10"}, {"DD CB 05 06", "  13"},
        {"DD E3", "  15"},       {"ED 76", "   9"},       {"ED B0", "6+7n"},       {"ED B8", "6+7n"},
        // ioi: one cycle when the instruction matches a pattern, else two.
        {"D3 ED B0", "8+6n"},    {"D3 32 00 B0", "  11"}, {"D3 00", "   4"},
        // ioe and altd: two cycles.
        {"DB ED B0", "8+7n"},    {"76 ED B0", "8+7n"},    {"DB 3E 05", "   6"},    {"76 3E 05", "   6"},
        {"76 76 E3", "   6"},
    };
    // The bytes are streamed into the message because a failing row could not otherwise be told
    // from its neighbours.
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = bytesOf(c.bytes);
        EXPECT_EQ(cycleText(instructionCycles(bytes.data(), bytes.size())), c.column) << c.bytes;
    }
}

TEST(DumpLineTest, AddressesFollowTheModeAndOnlyPrintableBytesShowAsCharacters)
{
    // The two mode flags are globals shared with the dump window. They are saved here and put back
    // at the end; the checks between are EXPECTs, so a failed one still reaches the restoring
    // lines.
    const bool physical = gDumpPhysicalMode;
    const bool showPage = gDumpShowPage;
    // Only eight values are given; the language sets the other eight to zero, which accounts for
    // the run of "00" and the eight blanks expected at the end.
    uint8_t bytes[16] = {0x41, 0x00, 0x7F, 0x80, 0x20, 0x21, 0xFF, 0x7E};
    const std::string hex = "41 00 7F 80 20 21 FF 7E 00 00 00 00 00 00 00 00 ";
    // Byte by byte: 41 is A, 00 a blank, 7F stands as itself, 80 a blank, 20 is a blank anyway, 21
    // is !, FF a blank and 7E is ~. So 7F counts as printable, and 80 and FF do not.
    const std::string characters = std::string("A \x7F  ! ~") + std::string(8, ' ');
    gDumpPhysicalMode = true;
    EXPECT_EQ(dumpLineText(0xFFF80, bytes), "0fff80 " + hex + characters);
    gDumpPhysicalMode = false;
    gDumpShowPage = true;
    // Outside physical mode the first argument is a packed page and offset, not a linear address,
    // so it has to be built with makeAddr24.
    EXPECT_EQ(dumpLineText(addr24Value(makeAddr24(0x1A, 0xF000)), bytes), "1a:f000 " + hex + characters);
    gDumpShowPage = false;
    EXPECT_EQ(dumpLineText(addr24Value(makeAddr24(0, 0x0100)), bytes), "0100 " + hex + characters);
    gDumpPhysicalMode = physical;
    gDumpShowPage = showPage;
}

TEST(DumpLineTest, FormatFlagsKeepsTheLettersOfTheSetBits)
{
    // Eight letters and the terminating zero.
    char text[9];
    // 0x41 has bits 6 and 0 set. The letters run from bit 7 on the left to bit 0 on the right, so
    // Z lands in the second place and C in the last, with blanks holding the other places.
    formatFlags(0x41, text);
    EXPECT_STREQ(text, " Z     C");
    formatFlags(0xFF, text);
    EXPECT_STREQ(text, "SZXHXVNC");
    formatFlags(0x00, text);
    EXPECT_STREQ(text, "        ");
}

TEST(DasmAddressTest, PageAndOffsetFormsAndTheRootLimit)
{
    struct Case {
        const char* text;
        bool ok;
        uint8_t page;
        uint16_t offset;
    };
    // An offset without a page is held to the root limit: DEEF passes unchanged, but E000 comes
    // back as DEF0. With a page given, as in 1A:E000, the offset is kept as typed.
    const Case cases[] = {
        {"1A:E000", true, 0x1A, 0xE000}, {"1A:*E000", true, 0x1A, 0xE000}, {"E000", true, 0, 0xDEF0},
        {"0100", true, 0, 0x0100},       {"DEEF", true, 0, 0xDEEF},         {"zz", false, 0, 0},
        {"", false, 0, 0},
        // A field too wide or text left over is refused, never cut.
        {" 1a:12 ", true, 0x1A, 0x0012}, {"1A:12345", false, 0, 0}, {"12345", false, 0, 0},
        {"123:1000", false, 0, 0},       {"1A:1000x", false, 0, 0},   {"1A:", false, 0, 0},
        {"0100 12", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at values that no row expects, so a call that reports success without
        // setting them is caught.
        uint8_t page = 0xEE;
        uint16_t offset = 0xEEEE;
        ASSERT_EQ(parseDasmAddress(c.text, page, offset), c.ok) << c.text;
        // What a refused text leaves in page and offset is not checked.
        if (!c.ok)
            continue;
        EXPECT_EQ(page, c.page) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
}

// ---- The windows against the board

class DebugWindowTest : public BoardDebugTest {
protected:
    void SetUp() override
    {
        BoardDebugTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the program would be started on a board that was not set up.
        ASSERT_FALSE(HasFatalFailure());
        savedAssume = gAssumePallexCpu;
        ASSERT_EQ(startProgram(), 1);
    }
    // The dump settings go back to fixed values rather than saved ones, so tests may change them
    // freely. GoogleTest calls this even when SetUp failed.
    void TearDown() override
    {
        gAssumePallexCpu = savedAssume;
        gDumpPhysicalMode = false;
        gDumpShowPage = false;
        gDumpPhysicalAddress = 0;
        gDumpLogicalAddress = gNullAddress;
        BoardDebugTest::TearDown();
    }

    // The text is copied between lockLine and unlockLine, so callers hold no pointer into the
    // window. A null line reads as an empty string and is unlocked all the same.
    std::string line(cTextDisplay& window, int index)
    {
        const char* text = window.lockLine(index);
        std::string copy = text ? text : "";
        window.unlockLine(index);
        return copy;
    }
    // A client point just inside the left of a text cell (line and column
    // from 0): the caret goes before that character.
    static LPARAM cellPoint(const cTextDisplay& window, int row, int column)
    {
        // With left() at 1 and column 3 this is the margin plus three cells plus one pixel. The
        // scroll position is part of the sum, so a row or column scrolled out of view gives a
        // point outside the text; tests that click first make sure the rows are visible.
        const int x = window.marginX() + window.cellWidth() * (column - window.left() + 1) + 1;
        // Half a cell is added so that the point falls in the middle of the row, away from its
        // borders.
        const int y = window.cellHeight() * (row - window.top() + 1) + window.cellHeight() / 2;
        return MAKELPARAM(x, y);
    }
    // The board's registers as its record holds them.
    std::vector<uint8_t> boardRecord() { return bytesOf(spaced(okValue(board.command("target regs")))); }
    // Splits a run of digits into pairs for bytesOf: "D3DD" becomes "D3 DD ". A single digit left
    // at the end is dropped.
    static std::string spaced(const std::string& hex)
    {
        std::string out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out += hex.substr(i, 2) + " ";
        return out;
    }
    // Asks the simulated board directly, which gives the tests a value to compare that did not
    // pass through the window under test. The address goes out in hexadecimal and the count in
    // decimal.
    std::vector<uint8_t> boardBytes(uint32_t physical, int count)
    {
        char command[64];
        std::snprintf(command, sizeof command, "target peek %x %d", physical, count);
        return bytesOf(spaced(okValue(board.command(command))));
    }
    // The bytes are written as one run of digits without blanks. The ASSERT leaves only this
    // helper: a refused poke marks the test as failed, but the test goes on.
    void poke(uint32_t physical, const std::string& hex)
    {
        char command[64];
        std::snprintf(command, sizeof command, "target poke %x ", physical);
        ASSERT_EQ(board.command(command + hex), "ok");
    }
    // Counts the read requests the board has received from the given frame number on. Take
    // board.stats().frames before the action to be measured and pass it here.
    int readsSince(int frame)
    {
        int count = 0;
        for (int i = frame; i < board.stats().frames; ++i) {
            const SimBoard::Frame received = board.frame(i);
            count += received.type == 0 && received.subtype == 2;
        }
        return count;
    }
    // The board answers in hexadecimal. The tests look at bit 0x01 for the stack window's data and
    // 0x04 for the disassembly window's.
    uint8_t boardSendFlags() { return static_cast<uint8_t>(std::stoul(okValue(board.command("target sendflags")), nullptr, 16)); }

    // The initial value matters when the base SetUp fails: TearDown still runs and writes this 1
    // to the global, since nothing was saved.
    uint8_t savedAssume = 1;
};

// The expected block of registers from the board's 27-byte record.
std::vector<std::string> registerLines(const std::vector<uint8_t>& r)
{
    // Words are stored low byte first: 34 12 reads as 1234. Nothing checks the size; the last word
    // read is at 25, so the record must hold all 27 bytes.
    auto word = [&r](size_t at) { return static_cast<unsigned>(r[at] | r[at + 1] << 8); };
    char flags[9];
    // F comes before A in the record, as the low byte of the pair: flags at 12, A at 13.
    formatFlags(r[12], flags);
    char text[64];
    std::vector<std::string> lines;
    std::snprintf(text, sizeof text, "%s  XPC %02X", flags, r[2]);
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "A   %02X    AF' %04X", r[13], word(4));
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "BC  %04X  BC' %04X", word(14), word(6));
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "DE  %04X  DE' %04X", word(16), word(8));
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "HL  %04X  HL' %04X", word(18), word(10));
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "IX  %04X  IY  %04X", word(20), word(22));
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "PC  %04X  SP  %04X", word(25), word(0));
    lines.emplace_back(text);
    // Seven lines, from the flags to PC. In a window's block they follow the dashes and the
    // header, so entry i stands two lines further down.
    return lines;
}

// On the Z180 the page of PC is CBR, and the block names it so.
TEST_F(DebugWindowTest, TheRegisterWindowNamesTheZ180sPageRegister)
{
    cTextRegister* window = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    const int cpu = gTargetCpuFlag;
    // The CPU flag is changed for this one call and put back before any check, so a failure cannot
    // leave the other CPU selected for later tests.
    gTargetCpuFlag = 0;
    showRegisters(*window, gTargetRegisters);
    gTargetCpuFlag = cpu;
    char expected[16];
    std::snprintf(expected, sizeof expected, "  CBR %02X", gTargetRegisters.pc.page);
    const std::string flagsLine = line(*window, window->lineCount() - 8);
    // The first eight characters are the flag letters, which depend on the program's state, so
    // only the rest is compared.
    EXPECT_EQ(flagsLine.substr(8), expected) << flagsLine;
}

TEST_F(DebugWindowTest, TheRegisterWindowShowsTheBoardsRegistersBelowTheStatement)
{
    cTextRegister* window = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->lineCount(), 10) << "one block and the empty line";
    EXPECT_EQ(line(*window, 0), "----------");
    const uint16_t first = programLine("/* first */");
    EXPECT_EQ(line(*window, 1), formatNumberedText(729, int{first}, 5));
    const std::vector<std::string> expected = registerLines(boardRecord());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(line(*window, static_cast<int>(i) + 2), expected[i]);

    // A stop appends the next block below.
    singleStep(3, 0);
    ASSERT_TRUE(waitForStop());
    ASSERT_EQ(window->lineCount(), 19);
    EXPECT_EQ(line(*window, 10), formatNumberedText(729, int{programLine("/* second */")}, 5));
    EXPECT_EQ(line(*window, 17), registerLines(boardRecord())[6]);

    // Without a statement the header names PC. Shown again at the same
    // stop, the block takes the place of the stop's block.
    TargetRegisters registers = gTargetRegisters;
    // Only this copy of the registers is changed, so the debugger's own record of the stop stays
    // as it was.
    registers.pc = makeAddr24(0, 0x0003);
    showRegisters(*window, registers);
    EXPECT_EQ(window->lineCount(), 19);
    EXPECT_EQ(line(*window, 10), "PC@0003");
    // A page other than 0 puts the page in front of the offset in the header, in lower case.
    registers.pc = makeAddr24(0x1A, 0xE123);
    showRegisters(*window, registers);
    EXPECT_EQ(window->lineCount(), 19);
    EXPECT_EQ(line(*window, 10), "PC@1a:e123");
}

TEST_F(DebugWindowTest, ARightClickChoosesTheRegisterUnderItOrNone)
{
    cTextRegister* window = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    // Lines of the block: 2 flags, 3 A, 4 BC, 5 DE, 6 HL, 7 IX, 8 PC.
    struct Case {
        int line;
        int column;
        const char* name;
    };
    // Lower case names mean the alternate set: "bc" is BC'. In "BC  1234  BC' 5678" the left
    // register takes columns 0 to 7 and the right one starts at 10, so column 9 is in the gap and
    // gives no name. The blanks between a name and its value belong to the register, as DE at
    // column 2 shows. The flags line and the PC and SP line offer nothing to change.
    const Case cases[] = {
        {4, 0, "BC"},  {4, 5, "BC"},  {4, 11, "bc"}, {4, 15, "bc"}, {3, 0, "A"},   {3, 4, "A"},
        {3, 11, "af"}, {3, 16, "af"}, {6, 10, "hl"}, {7, 1, "IX"},  {7, 6, "IX"},  {7, 10, "IY"},
        {7, 16, "IY"}, {5, 2, "DE"},  {0, 3, ""},    {1, 2, ""},    {2, 2, ""},    {8, 1, ""},
        {8, 12, ""},   {4, 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window->registerAt(textPosition(c.line, c.column)), c.name) << c.line << ":" << c.column;
}

TEST_F(DebugWindowTest, TheChangeDialogWritesTheValueOrRefusesIt)
{
    ASSERT_EQ(window_->debugMode(), 1);
    cTextRegister* window = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    const std::vector<uint8_t> before = boardRecord();

    struct Case {
        const char* name;
        const char* entry;
        uint32_t box;            // 0: written
        size_t offset;           // the register in the record
        unsigned value;
    };
    // Two kinds of refusal: box 2084 for a number too large for the register, 2021 for text that
    // is no hexadecimal number. The entry 100000000 needs 33 bits and would become 0 if it were
    // cut to 32. Blanks alone are accepted as 0. A is the high byte of its pair, hence kRecordAf +
    // 1.
    const Case cases[] = {
        {"A", "1FF", 2084, 0, 0},
        {"BC", "12 34", 2021, 0, 0},
        {"HL", "100000000", 2084, 0, 0},
        {"HL", "FFFF0", 2084, 0, 0},
        {"DE", "   ", 0, kRecordDe, 0},
        {"bc", "1234", 0, kRecordBcAlt, 0x1234},
        {"IY", " beef", 0, kRecordIy, 0xBEEF},
        {"A", "7f", 0, kRecordAf + 1, 0x7F},
        // C's form of a hexadecimal number; its prefix alone is no value.
        {"HL", "0xB000", 0, kRecordHl, 0xB000},
        {"A", "0X1f", 0, kRecordAf + 1, 0x1F},
        {"DE", "0x", 2021, 0, 0},
        {"DE", "0x0x12", 2021, 0, 0},
    };
    // The hook's lambda captures nothing, so the entry goes in and the outcome comes out through
    // statics.
    static const char* gEntry = nullptr;
    static bool gStayed = false;
    DialogSetupHook previous = setDialogSetupHook([](TDialog& dialog) {
        SetDlgItemTextA(dialog.GetHandle(), 109, gEntry);
        dialog.CmOk();
        // Read before CmCancel, which would end the dialog as well and hide whether OK had been
        // refused.
        gStayed = !dialog.IsEnding();
        // A refused value leaves the dialog open; without the cancel, Execute would not return.
        if (gStayed)
            dialog.CmCancel();
    });
    for (const Case& c : cases) {
        boxes.clear();
        gEntry = c.entry;
        // Taken anew for each row, because the accepted rows before it have already changed the
        // board.
        const std::vector<uint8_t> was = boardRecord();
        cDlgRegChange(*window, c.name).Execute();
        const std::vector<uint8_t> now = boardRecord();
        if (c.box) {
            ASSERT_EQ(boxes.boxes().size(), 1u) << c.entry;
            EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(c.box)) << c.entry;
            EXPECT_EQ(boxes.boxes()[0].caption, "Error");
            EXPECT_TRUE(gStayed) << c.entry;
            EXPECT_EQ(now, was) << c.entry << " writes nothing";
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty()) << c.entry;
        // A is a single byte, the others are words with the low byte first: EF BE in the record is
        // BEEF.
        const unsigned value = c.offset == kRecordAf + 1 ? now[c.offset] : now[c.offset] | now[c.offset + 1] << 8;
        EXPECT_EQ(value, c.value) << c.name;
    }
    setDialogSetupHook(previous);
    // A keeps F; PC, XPC and IP went out as the stop reported them.
    const std::vector<uint8_t> after = boardRecord();
    // The board takes A and F together as one pair, so a change of A has to send the old F along
    // with it.
    EXPECT_EQ(after[kRecordAf], before[kRecordAf]);
    EXPECT_EQ(after[kRecordXpc], before[kRecordXpc]);
    EXPECT_EQ(after[kRecordPc], before[kRecordPc]);
    EXPECT_EQ(after[kRecordPc + 1], before[kRecordPc + 1]);
    EXPECT_EQ(after[kRecordIp], gStopStatus);
    // The window shows the registers as the board has them now.
    const std::vector<std::string> shown = registerLines(after);
    // The last line is the empty one, so this is the PC line, entry 6 of the block. Three lines up
    // is DE, entry 3, and five up is A, entry 1.
    const int last = window->lineCount() - 2;
    EXPECT_EQ(line(*window, last - 3), shown[3]);
    EXPECT_EQ(line(*window, last - 5), shown[1]);
}

TEST_F(DebugWindowTest, ARightClickOpensTheDialogOnlyWhileStoppedAndFreesTheMouse)
{
    // A change of the debug mode closes the debug windows: each mode gets
    // its window opened anew.
    auto openWindow = [this] {
        cTextRegister* opened = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
        if (opened) {
            // Maximized and scrolled to the top, so that the cells clicked below are on screen and
            // row numbers match the lines of the first block.
            window_->debugFrame(kRegisterWindow)->Show(SW_SHOWMAXIMIZED);
            opened->vScroll(SB_TOP, 0);
            pump();
        }
        return opened;
    };
    ASSERT_EQ(window_->debugMode(), 1);
    cTextRegister* window = openWindow();
    ASSERT_NE(window, nullptr);
    static std::string gPrompt;
    // The dialog is cancelled as soon as its prompt is read, so this test writes nothing to the
    // board.
    DialogSetupHook previous = setDialogSetupHook([](TDialog& dialog) {
        char text[80] = "";
        GetDlgItemTextA(dialog.GetHandle(), 108, text, sizeof text);
        gPrompt = text;
        dialog.CmCancel();
    });
    window->SendMessage(WM_RBUTTONDOWN, 0, cellPoint(*window, 6, 15));   // HL' value
    EXPECT_EQ(gPrompt, "Enter new hex value for HL'");
    EXPECT_TRUE(boxes.boxes().empty());

    gPrompt.clear();
    // Mode 2 is a running program. The window opened before this call must not be used afterwards,
    // so the pointer is replaced.
    window_->setDebugMode(2);
    window = openWindow();
    ASSERT_NE(window, nullptr);
    window->SendMessage(WM_RBUTTONDOWN, 0, cellPoint(*window, 3, 4));
    // Put back before the ASSERT below, which would otherwise leave the hook in place for later
    // tests if it failed.
    setDialogSetupHook(previous);
    EXPECT_TRUE(gPrompt.empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(4015));
    EXPECT_EQ(boxes.boxes()[0].caption, "");
    // The press must not keep the mouse captured after the box, or later clicks would still go to
    // this window.
    EXPECT_EQ(GetCapture(), nullptr);
    // The caret moves to the clicked cell even though the change was refused.
    EXPECT_EQ(window->getCursor(), textPosition(3, 4));
}

// The board drops the link while the change dialog waits for a value: the
// session ends and closes the register window, which ends the dialog with
// it; nothing is written over the closed link and nothing reaches the
// window that is gone.
TEST_F(DebugWindowTest, AnEndedSessionEndsTheChangeDialogWithItsWindow)
{
    ASSERT_EQ(window_->debugMode(), 1);
    cTextRegister* window = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    window_->debugFrame(kRegisterWindow)->Show(SW_SHOWMAXIMIZED);
    window->vScroll(SB_TOP, 0);
    pump();
    static cMainWindow* gWindow = nullptr;
    static bool gOkTaken = false;
    // A static's initializer runs once only, so both are set again here in case the test is
    // repeated in one process.
    gWindow = window_;
    gOkTaken = false;
    DialogSetupHook previous = setDialogSetupHook([](TDialog& dialog) {
        // The event is recorded as the link would record it, and the poll timer's handler is then
        // called by hand. The session therefore ends while the dialog is still being set up,
        // without waiting for a real timer.
        tcSetLinkEvent(kEventLoaderDropped, 1, 57);
        gWindow->evTimer(cMainWindow::kPollTimerId, 0);
        // The value typed and OK pressed, had the dialog stayed.
        if (dialog.GetHandle() && !dialog.IsEnding()) {
            gOkTaken = true;
            SetDlgItemTextA(dialog.GetHandle(), 109, "1234");
            dialog.CmOk();
        }
    });
    // The call comes back only when the dialog has ended, so the checks below see the state after
    // the session closed.
    window->SendMessage(WM_RBUTTONDOWN, 0, cellPoint(*window, 4, 0));   // BC
    setDialogSetupHook(previous);
    pump();
    EXPECT_FALSE(gOkTaken) << "the dialog outlived its window";
    EXPECT_EQ(window_->debugMode(), 0);
    EXPECT_EQ(window_->debugFrame(kRegisterWindow), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.boxes().back().text;
    EXPECT_NE(boxes.boxes()[0].text.find("Loader dropped connection"), std::string::npos) << boxes.boxes()[0].text;
    EXPECT_EQ(GetCapture(), nullptr);
}

// The stack, register and watch windows head each stop's block with the
// statement; the header reads whole in each, for any line and column.
TEST_F(DebugWindowTest, EveryWindowsHeaderReadsWhole)
{
    cTextStack* stack = window_->openStackWindow(kCreateWindow | kActivateWindow);
    cTextRegister* registers = window_->openRegisterWindow(kCreateWindow | kActivateWindow);
    cTextWatch* watch = window_->openWatchWindow(kCreateWindow | kActivateWindow);
    ASSERT_TRUE(stack && registers && watch);
    singleStep(3, 0);
    ASSERT_TRUE(waitForStop());
    const std::string expected = formatNumberedText(729, int{programLine("/* second */")}, 5);
    // Line and column are 16-bit numbers, so 65535 for both gives the longest header possible.
    const std::string widest = formatNumberedText(729, 65535, 65535);
    const struct {
        const char* name;
        cTextCircular* window;
    } windows[] = {{"stack", stack}, {"register", registers}, {"watch", watch}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        // Pumps messages until the header reads as expected, because a window may fill its block
        // after the stop itself. The search runs up from the end to the last line of dashes, so an
        // older block cannot satisfy it.
        ASSERT_TRUE(pumpUntil([&] {
            for (int i = w.window->lineCount() - 1; i > 0; --i)
                if (line(*w.window, i - 1) == "----------")
                    return line(*w.window, i) == expected;
            return false;
        })) << "the last header reads \"" << [&] {
            for (int i = w.window->lineCount() - 1; i > 0; --i)
                if (line(*w.window, i - 1) == "----------")
                    return line(*w.window, i);
            return std::string("(none)");
        }() << "\", not \"" << expected << "\"";
        // A window shows one character less than its width, so the header must fit in width() - 1.
        EXPECT_GE(w.window->width() - 1, static_cast<int>(widest.size())) << widest;
    }
}

TEST_F(DebugWindowTest, TheStackWindowListsTheWordsFromSpAndTurnsItsDataOnAndOff)
{
    cTextStack* window = window_->openStackWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(boardSendFlags() & 0x01, 0x01);
    singleStep(3, 0);
    ASSERT_TRUE(waitForStop());
    ASSERT_TRUE(pumpUntil([&] { return window->lineCount() == 19; }));
    uint8_t memory[32];
    const uint16_t sp = gTargetRegisters.sp;
    // The same memory is read separately, so the listing is compared with the target's contents
    // and not with itself.
    tcReadLogical(makeAddr24(0, sp), sizeof memory, memory);
    for (int i = 0; i < 16; ++i) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%04X: %04X", sp + 2 * i, memory[2 * i] | memory[2 * i + 1] << 8);
        EXPECT_EQ(line(*window, 2 + i), expected);
    }
    // The view starts at the stop's header, not at the memory above the stack.
    EXPECT_EQ(window->firstVisibleLine(), 1);

    // Odd payloads list whole words; addresses above FFFF are not wrapped.
    TargetRegisters registers = gTargetRegisters;
    registers.sp = 0xFFFE;
    // Three whole words and one byte over; the EE appears nowhere in the list.
    const uint8_t payload[7] = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xEE};
    showStackWords(*window, registers, payload, sizeof payload);
    // The block adds five lines to the 19: dashes, header and three words. The second address is
    // FFFE + 2, printed as 10000.
    EXPECT_EQ(window->lineCount(), 24);
    EXPECT_EQ(line(*window, 20), "FFFE: 1234");
    EXPECT_EQ(line(*window, 21), "10000: 5678");
    EXPECT_EQ(line(*window, 22), "10002: 9ABC");

    // From memory: 16 words at (0, SP) in one read.
    const int frames = board.stats().frames;
    showStackFromMemory(*window, gTargetRegisters, 16);
    EXPECT_EQ(readsSince(frames), 1);
    EXPECT_EQ(window->lineCount(), 24 + 18);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04X: %04X", sp + 30, memory[30] | memory[31] << 8);
    EXPECT_EQ(line(*window, 23 + 17), expected);
    EXPECT_EQ(window->firstVisibleLine(), 24);

    window_->debugFrame(kStackWindow)->SendMessage(WM_CLOSE);
    // The close has to be worked off before the flag is looked at.
    pump();
    EXPECT_EQ(boardSendFlags() & 0x01, 0x00);
    ASSERT_NE(window_->openStackWindow(kCreateWindow), nullptr);
    EXPECT_EQ(boardSendFlags() & 0x01, 0x01);
}

TEST_F(DebugWindowTest, TheDisassemblyWindowShowsTheBoardsCodeAndFollowsPc)
{
    cTextAssembly* window = window_->openAssemblyWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(boardSendFlags() & 0x04, 0x04);
    EXPECT_EQ(window->width(), 65);
    showDisassemblyAtPc(*window);
    // The loop below takes each length from the next line's address, so its four lines need a
    // fifth entry.
    ASSERT_GT(gAsmLineCount, 4);
    EXPECT_TRUE(gAsmLineAddress[0] == gTargetRegisters.pc);
    // Each line: address, the board's bytes, the text, the cycle column.
    for (int i = 0; i < 4; ++i) {
        const ADDR24 at = gAsmLineAddress[i];
        const int length = addr24Diff(gAsmLineAddress[i + 1], at);
        const std::vector<uint8_t> bytes = boardBytes(addr24Physical(at), length);
        int16_t decoded = 0;
        std::string text;
        disassembleInstruction(at, bytes.data(), bytes.size(), decoded, text);
        // The distance between two line addresses must equal what the decoder itself consumes, or
        // the lines would have skipped or repeated bytes.
        ASSERT_EQ(decoded, length);
        char expected[96];
        int used = std::snprintf(expected, sizeof expected, "   %04x ", at.offset);
        // Four byte places are filled whatever the length: 3E05 is followed by four blanks, and of
        // a five-byte instruction only the first four bytes appear.
        for (int b = 0; b < 4; ++b)
            used += b < length ? std::snprintf(expected + used, sizeof expected - used, "%02X", bytes[b])
                               : std::snprintf(expected + used, sizeof expected - used, "  ");
        // The text is padded or cut to 23 characters so that the cycles start at column 40: 8 for
        // the address, 8 for the bytes, one blank and 23. The cycles are worked out from at most
        // four bytes, the same ones the line shows.
        std::snprintf(expected + used, sizeof expected - used, " %-23.23s%s", text.c_str(),
                      cycleText(instructionCycles(bytes.data(), std::min(length, 4))).c_str());
        EXPECT_EQ(line(*window, i), expected);
    }
    // The stretch covers the whole line, up to the start of the next. With default colours the
    // window's own text and background colours change places.
    const std::vector<ColouredStretch> pcLine = {
        {textPosition(0, 0), textPosition(1, 0), gExecutionBg.useDefault ? window->textColor() : gExecutionBg.colour,
         gExecutionFg.useDefault ? window->backgroundColor() : gExecutionFg.colour}};
    EXPECT_EQ(colouredStretches(*window), pcLine);

    // A step inside the lines: no read, the colour moves.
    const int frames = board.stats().frames;
    singleStep(2, 0);
    // Both conditions are needed: PC must have left the first line, and the debugger must be back
    // in the stopped mode.
    ASSERT_TRUE(pumpUntil([&] { return !(gTargetRegisters.pc == gAsmLineAddress[0]) && window_->debugMode() == 1; }));
    pump();
    // The new PC is already among the decoded lines, so the window only moves its colour.
    EXPECT_EQ(readsSince(frames), 0);
    const std::vector<ColouredStretch> shown = colouredStretches(*window);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(gAsmLineAddress[positionLine(shown[0].start)] == gTargetRegisters.pc);
    EXPECT_EQ(positionLine(shown[0].end), positionLine(shown[0].start) + 1);

    window_->debugFrame(kAssemblyWindow)->SendMessage(WM_CLOSE);
    pump();
    EXPECT_EQ(boardSendFlags() & 0x04, 0x00);
}

TEST_F(DebugWindowTest, DecodingStopsWhereTheCodeReadOrTheLogicalSpaceEnds)
{
    cTextAssembly* window = window_->openAssemblyWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    // 5-byte instructions: 52 of them fill the 260 bytes read.
    std::string fives;
    // 350 bytes are written, more than the window reads, so the 52 lines are limited by the 260
    // bytes read and not by the end of the test code.
    for (int i = 0; i < 70; ++i)
        fives += "D3DD213412";
    poke(0xB100, fives);
    showDisassembly(makeAddr24(0, 0xB100), 3, window);
    EXPECT_EQ(gAsmLineCount, 52);
    EXPECT_EQ(window->lineCount(), 53);
    // The entry after the last line holds the address where decoding ended, which gives the last
    // line its length too.
    EXPECT_EQ(addr24Diff(gAsmLineAddress[gAsmLineCount], makeAddr24(0, 0xB100)), 260);
    EXPECT_NE(line(*window, 51).find("ioi ld    ix,1234"), std::string::npos);

    // The logical space ends at FFFF: no line wraps to 0000.
    poke(0xFFF0, std::string(32, '0'));
    // Sixteen one-byte instructions from FFF0 reach FFFF exactly, and the line after them stays
    // empty.
    showDisassembly(makeAddr24(0, 0xFFF0), 3, window);
    EXPECT_EQ(gAsmLineCount, 16);
    EXPECT_EQ(line(*window, 15).substr(0, 8), "00:ffff ");
    EXPECT_EQ(line(*window, 16), "");

    // Narrow without the maker's CPU: the cycle column is cut off.
    window_->debugFrame(kAssemblyWindow)->SendMessage(WM_CLOSE);
    pump();
    // Set before the window is opened again, because the width is checked on the new window.
    // TearDown puts the old value back.
    gAssumePallexCpu = 0;
    window = window_->openAssemblyWindow(kCreateWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 40);
    showDisassembly(makeAddr24(0, 0xB100), 3, window);
    // 39 characters, one less than the width of 40: the text column is there in full but for its
    // last blank, and no cycles follow.
    EXPECT_EQ(line(*window, 0), "   b100 D3DD2134 ioi ld    ix,1234" + std::string(5, ' '));
}

TEST_F(DebugWindowTest, ADragTotalsTheCyclesOfTheLinesItPasses)
{
    cTextAssembly* window = window_->openAssemblyWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    window_->debugFrame(kAssemblyWindow)->Show(SW_SHOWMAXIMIZED);
    pump();
    // 2, 4, 7 cycles, then a conditional return among them.
    poke(0xB100, "003E05C3000100" "00C03E0500");
    showDisassembly(makeAddr24(0, 0xB100), 3, window);
    // The drags go down to row 7, so those rows must be visible for the mouse points to hit them.
    ASSERT_GE(window->bottom() - window->top(), 9);
    const std::string third = line(*window, 2);
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, cellPoint(*window, 0, 3));
    window->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, cellPoint(*window, 3, 3));
    window->SendMessage(WM_LBUTTONUP, 0, cellPoint(*window, 3, 3));
    // Rows 0 to 2 add up to 2 + 4 + 7 = 13; row 3, where the button is released, is not counted.
    // The total replaces the cycles of the last row passed, in the same four columns from 40 on.
    EXPECT_EQ(line(*window, 2), third.substr(0, 42) + "13");
    EXPECT_EQ(line(*window, 2).size(), 44u);

    // The next press gives the row its text back.
    window->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, cellPoint(*window, 4, 3));
    EXPECT_EQ(line(*window, 2), third);
    window->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, cellPoint(*window, 7, 3));
    window->SendMessage(WM_LBUTTONUP, 0, cellPoint(*window, 7, 3));
    const std::string total = line(*window, 6);
    // Rows 4 to 6 are a 2-cycle instruction, the conditional return and a 4-cycle one. The return
    // has no single count, so it adds nothing to the 6 and the star marks the total as incomplete.
    EXPECT_EQ(total.substr(total.size() - 4), "  *6") << total;
    EXPECT_EQ(total.size(), 44u);
}

TEST_F(DebugWindowTest, TheDumpWindowScrollsThroughMemoryAndRereadsAtEveryStop)
{
    gDumpPhysicalMode = true;
    gDumpPhysicalAddress = 0x10;
    cTextDump* window = window_->openDumpWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(line(*window, 0), dumpLineText(0x10, boardBytes(0x10, 16).data()));
    // Eight rows of 16 bytes: row 7 starts 70 hexadecimal after row 0.
    EXPECT_EQ(line(*window, 7), dumpLineText(0x80, boardBytes(0x80, 16).data()));

    window->SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(gDumpPhysicalAddress, 0u);
    window->SendMessage(WM_VSCROLL, SB_LINEUP);
    // One row up from 0 goes to the last full view, FFF80 to FFFFF, rather than to FFFF0, from
    // where the rows would run past the end. One row down from there returns to 0.
    EXPECT_EQ(gDumpPhysicalAddress, 0xFFF80u);
    EXPECT_EQ(line(*window, 0).substr(0, 7), "0fff80 ");
    EXPECT_EQ(line(*window, 7), dumpLineText(0xFFFF0, boardBytes(0xFFFF0, 16).data()));
    window->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(gDumpPhysicalAddress, 0u);
    window->SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(gDumpPhysicalAddress, 0x80u);
    // The shift binds tighter than the or, so 0x40 is the thumb position in the high word.
    window->SendMessage(WM_VSCROLL, SB_THUMBPOSITION | 0x40 << 16);
    EXPECT_EQ(gDumpPhysicalAddress, 0x80u) << "the thumb's end position moves nothing";
    // The keys scroll at the first and the last row, else move the caret.
    window->setCursor(textPosition(7, 0));
    window->cursorDown();
    EXPECT_EQ(gDumpPhysicalAddress, 0x90u);
    window->setCursor(textPosition(3, 0));
    window->cursorUp();
    EXPECT_EQ(gDumpPhysicalAddress, 0x90u);
    EXPECT_EQ(window->getCursor(), textPosition(2, 0));
    window->setCursor(textPosition(0, 0));
    window->cursorUp();
    EXPECT_EQ(gDumpPhysicalAddress, 0x80u);
    window->pageDown();
    EXPECT_EQ(gDumpPhysicalAddress, 0x100u);
    window->pageUp();
    EXPECT_EQ(gDumpPhysicalAddress, 0x80u);

    // A stop reads again.
    poke(0x80, "5A");
    singleStep(3, 0);
    ASSERT_TRUE(waitForStop());
    // The address and its blank take seven characters, so this is the first byte of the row. It
    // changes only if the stop really read memory again.
    EXPECT_EQ(line(*window, 0).substr(7, 3), "5A ");

    // A failed read leaves the rows.
    const std::string rows = line(*window, 0);
    // Makes the board refuse the next read request, the same type 0 and subtype 2 that readsSince
    // counts.
    ASSERT_EQ(board.command("target fault 0 2 1 nak"), "ok");
    boxes.clear();
    window->SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(line(*window, 0), rows);
    // The mark that a read is running has to be cleared after a failure too, or the window would
    // go on ignoring scrolls.
    EXPECT_FALSE(window->busy());
}

// The sink is a plain function, so it finds its window and its counter in these globals. While the
// pointer is null it only passes the text on.
cTextDump* gScrolledDump = nullptr;
StatusTextSink gPreviousStatusSink = nullptr;
int gScrollsDuringRead = 0;

// While a read runs, asks the dump window to scroll once more.
void scrollDuringRead(const char* text)
{
    // The previous sink still gets the text, so the status line works as usual during the test.
    if (gPreviousStatusSink)
        gPreviousStatusSink(text);
    // The counter goes up only for the read message, and only the first one scrolls. A second read
    // caused by the nested scroll would therefore be counted without starting a third.
    if (gScrolledDump && std::string(text) == "Sending Read Packet" && gScrollsDuringRead++ == 0)
        gScrolledDump->vScroll(SB_LINEDOWN, 0);
}

TEST_F(DebugWindowTest, AScrollWhileTheDumpReadsIsIgnored)
{
    gDumpPhysicalMode = true;
    gDumpPhysicalAddress = 0x100;
    cTextDump* window = window_->openDumpWindow(kCreateWindow | kActivateWindow);
    ASSERT_NE(window, nullptr);
    gScrolledDump = window;
    gScrollsDuringRead = 0;
    // Installed after the window has opened, so the read made by opening it is not counted.
    gPreviousStatusSink = setStatusTextSink(scrollDuringRead);
    window->vScroll(SB_LINEDOWN, 0);
    setStatusTextSink(gPreviousStatusSink);
    gScrolledDump = nullptr;
    // Exactly one read was announced: the scroll made during it sent none of its own.
    EXPECT_EQ(gScrollsDuringRead, 1);
    // One row on from 100. Had the nested scroll been taken or kept for later, the address would
    // be 120.
    EXPECT_EQ(gDumpPhysicalAddress, 0x110u);
    EXPECT_EQ(line(*window, 0).substr(0, 7), "000110 ");
}

} // namespace
