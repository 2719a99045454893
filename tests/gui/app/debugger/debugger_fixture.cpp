// Test support for the debugger control.
#include "compcore/project/ide_settings.h"
#include "compcore/project/target_options_store.h"
#include "tests/gui/app/debugger/board_debug.h"
#include "tests/gui/app/debugger/debugger_fixture.h"
#include "tests/gui/app/test_main_frame.h"

#include "compcore/base/target_cpu.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/status_bar.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/vrxcdlg.h"
#include "gui/textwin/range_tree.h"
#include "gui/textwin/text_position.h"
#include "platform/services/resource_strings.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

// Builds the debugger tests' surroundings: a small C program compiled in a temporary folder, a
// main window to debug it in, and a link to the board its image is written to. DebuggerTest resets
// the global debugger state and opens the window; BoardDebugTest then compiles, opens the link,
// downloads and opens the editor, in that order, because each step uses the one before. Tests name
// program lines by their text, which the helpers turn into line numbers, code addresses and text
// positions. The word read into mode picks the program's path: 1 counts at 0xB006 without end, 5
// calls fail, and other values return after the loop.
const char kDebugProgram[] = R"(/* The debugger's test program. */
int count;

int twice(int x)
{
    return x + x;                               /* twice */
}

void fail()
{
    count = 1;                                  /* fail */
    kitRuntimeError(230);                       /* error */
}

int main()
{
    int mode;
    int k;
    mode = *(int *)0xB000;                      /* first */
    count = twice(mode);                        /* second */
    for (k = 0; k < 3; k++) {
        count = count + 1;                      /* loop */
        *(int *)0xB008 = k;                     /* store */
    }
    /* no code on this line */
    if (mode == 1)
        for (;;)
            *(int *)0xB006 = *(int *)0xB006 + 1;
    if (mode == 5)
        fail();
    return 0;
}
)";

std::uint16_t programLine(const std::string& text, const char* source)
{
    std::istringstream lines(source);
    std::string line;
    for (std::uint16_t number = 1; std::getline(lines, line); ++number)
        if (line.find(text) != std::string::npos)
            return number;
    ADD_FAILURE() << "no line holds " << text;
    return 0;
}

// Keeps the source pointer, not a copy, so the text must outlive the object; statement() reads it
// again.
DebugProgram::DebugProgram(const char* source, int cpu) : source_(source)
{
    folder_.addFile("debugged.c", source);
    // The name as the editor keeps it (as typed), under which the IDE
    // compiles the editor's text.
    path_ = folder_.file("debugged.c");
    CompileFileOptions options;
    options.cpu = cpu;
    options.program = path_;
    std::vector<std::string> lines;
    const int status = compileFileToImages(options, lines);
    for (const std::string& line : lines)
        listing_ += line + "\n";
    image_ = fileBytes(folder_.file("debugged.BDL"));
    // A clean compile alone is not enough: without image bytes, download() would write nothing and
    // the tests would run against whatever the board held.
    compiled_ = status == kCompileClean && !image_.empty();
}

// An offset in the image is also the physical address it is written to. The last block may be
// short: 2500 bytes go as 1024, 1024 and 452. A skipped block leaves the board's memory there as
// it was.
void DebugProgram::download() const
{
    constexpr size_t kBlock = 1024;
    for (size_t at = 0; at < image_.size(); at += kBlock) {
        const std::string block = image_.substr(at, kBlock);
        if (block.find_first_not_of('\xFF') == std::string::npos)
            continue;
        tcWritePhysical(static_cast<uint32_t>(at), static_cast<uint16_t>(block.size()),
                        reinterpret_cast<const uint8_t*>(block.data()));
    }
}

ADDR24 DebugProgram::statement(const std::string& text) const
{
    const std::uint16_t line = programLine(text, source_);
    std::istringstream lines(source_);
    std::string source;
    for (std::uint16_t number = 1; number <= line; ++number)
        std::getline(lines, source);
    const auto column = static_cast<std::uint8_t>(source.find_first_not_of(' ') + 1);
    return lookupAddressBySource(file(), line, column);
}

// Walks the colour tree from position 0, leaf by leaf, each leaf's end being the next place to
// look. Leaves that carry no colour pair are left out, so the result may have gaps.
std::vector<ColouredStretch> colouredStretches(const cTextDisplay& view)
{
    std::vector<ColouredStretch> stretches;
    const cRangeTree* tree = view.colorRanges();
    if (!tree)
        return stretches;
    uint32_t position = 0;
    while (position != cRangeTree::kUnbounded) {
        uint32_t start = 0;
        uint32_t end = cRangeTree::kUnbounded;
        const cRangeNode* leaf = tree->findLeaf(position, &start, &end);
        if (!leaf)
            break;
        if (const auto* pair = dynamic_cast<const cColorPair*>(leaf->data))
            stretches.push_back({start, end, pair->background, pair->text});
        // A leaf that ends at or before the position asked for would make the walk repeat itself
        // forever.
        if (end <= position)
            break;
        position = end;
    }
    return stretches;
}

// Sends the low byte first, so 0x1234 goes out as 0x34, 0x12. The address is used as a physical
// one.
void writeTargetWord(std::uint16_t address, std::uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    tcWritePhysical(address, 2, bytes);
}

// All three calls carry the same address. The line must be at least 1, because the closing call
// takes line - 1 in 16 bits and 0 would wrap to 65535.
void addStatementSpan(const QnString& file, std::uint16_t line, std::uint8_t column, ADDR24 address)
{
    beginSourceSpans(file, line, column, address);
    markStatementSpan(file, line, column, address);
    // The closing position names the line before the one the span ends on.
    closeStatementSpan(static_cast<std::uint16_t>(line - 1), 250, address);
}

void DebuggerTest::SetUp()
{
    TcTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be checked
    // for here before going on.
    ASSERT_FALSE(HasFatalFailure());
    if (!gStringTable)
        initQnStrings();
    // These globals outlive a single test; setting them here keeps one test's breakpoints, options
    // and start flags out of the next.
    gXmemWindowBase = 0xE000;
    clearBreakpointTable();
    gTargetBreakpoints = TargetBreakpointList();
    gTargetDebugOptions = TargetDebugOptions{0x07, 8, 16};
    gStartingProgram = false;
    gStartingAfterCompile = false;
    gPollTarget = 0;
    gStdioOptions.inputFromFile = 0;
    ASSERT_TRUE(openMainFrame({module_, window_, frame_}, 1200, 700));
    gStatusBar->setEnabled(true);
    installBusyBox(true);
}

void DebuggerTest::TearDown()
{
    installBusyBox(false);
    gBusyBox.close();
    // Cleared before the windows close, so the global never points to an editor frame that is
    // gone.
    gDebugEditor = nullptr;
    closeMainFrame({module_, window_, frame_});
    gTargetBreakpoints = TargetBreakpointList();
    clearBreakpointTable();
    TcTest::TearDown();
}

void DebuggerTest::pump()
{
    pumpWaitingMessages();
}

// A failed Create is recorded but the frame is still returned. The pump lets messages posted
// during creation be handled before the caller uses the editor.
cEditFrame* DebuggerTest::openEditor(const std::string& path)
{
    auto* editor = new cTextEdit(nullptr, path.c_str());
    auto* frame = new cEditFrame(*window_, editor);
    EXPECT_TRUE(frame->Create());
    pump();
    return frame;
}

// ---- The debugger against the board

void BoardDebugTest::SetUp()
{
    DebuggerTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    // Saved before the link type is changed, so that TearDown can put the options back for later
    // tests.
    getTargetOptions(savedOptions);
    TCOptionsType options = savedOptions;
    options.useTcp = overSerial() ? 0 : 1;
    setTargetOptions(options);
    program = std::make_unique<DebugProgram>(programSource(), programCpu());
    gBusyBox.close();   // the compile's progress lines
    ASSERT_TRUE(program->compiled()) << program->listing();
    // Any CPU other than kZ180Cpu, the default 0 included, selects the board's kx5.
    ASSERT_EQ(board.command(programCpu() == kZ180Cpu ? "target cpu z180" : "target cpu kx5"), "ok");
    openLink();
    // A skip or fatal failure inside openLink returns only from openLink; without this check the
    // download would run with no link open.
    if (IsSkipped() || HasFatalFailure())
        return;
    program->download();
    editorFrame = openEditor(program->path());
    editor = editorFrame->editor();
    gDebugEditor = editorFrame;
}

void BoardDebugTest::openLink()
{
    if (!overSerial()) {
        openTarget();
        return;
    }
    const char* ports = std::getenv("VIREON_SERIAL_PORTS");
    if (!ports || !*ports)
        GTEST_SKIP() << "no serial pair (./run-tests starts one)";
    // The variable holds two numbers, the IDE's port and then the board's: "3 4" gives 3 and 4. A
    // number that cannot be read leaves 0, which the assertions below reject.
    int idePort = 0;
    int boardPort = 0;
    std::istringstream(ports) >> idePort >> boardPort;
    ASSERT_GT(idePort, 0);
    ASSERT_GT(boardPort, 0);
    // A link opened again goes over the line the board already serves.
    if (!boardLineServed_) {
        ASSERT_EQ(board.command("serial " + std::to_string(boardPort) + " framed"), "ok");
        boardLineServed_ = true;
    }
    TCOptionsType options = boardOptions();
    options.useTcp = 0;
    options.comPort = idePort;
    options.biosBaud = 115200;
    options.dtrControl = 1;
    options.rtsControl = 1;
    options.stopBits = 0;
    options.serialResponseTimeout = kPatientMs;
    options.serialRetryCount = 0;
    options.verifyDsr = 0;
    tcOpenConnection(owner, options, 1, nullptr);
    tcRegisterMessages();
    // The number of frames the board has counted so far is also the index of the next one, the
    // kind of start togglesSince and requestsSince take.
    openFrames = board.stats().frames;
}

void BoardDebugTest::TearDown()
{
    setTargetOptions(savedOptions);
    DebuggerTest::TearDown();
}

// Picks out type 1, subtype 2 frames from the given index on. The first four data bytes are an
// address, low byte first, and the fifth is the value beside it: 10 32 01 00 01 in hex gives
// 0x13210 and 1. Shorter frames are passed over, since d[4] would lie outside them.
std::vector<BoardDebugTest::Toggle> BoardDebugTest::togglesSince(int frame)
{
    std::vector<Toggle> toggles;
    for (int i = frame; i < board.stats().frames; ++i) {
        const SimBoard::Frame received = board.frame(i);
        if (received.type != 1 || received.subtype != 2 || received.data.size() < 5)
            continue;
        const std::vector<std::uint8_t>& d = received.data;
        toggles.push_back({static_cast<std::uint32_t>(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24), d[4]});
    }
    return toggles;
}

// Counts by type and subtype alone, so unlike togglesSince it includes frames with little or no
// data.
int BoardDebugTest::requestsSince(int frame, int subtype)
{
    int count = 0;
    for (int i = frame; i < board.stats().frames; ++i) {
        const SimBoard::Frame received = board.frame(i);
        count += received.type == 1 && received.subtype == subtype;
    }
    return count;
}

// "ok 12" becomes "12"; any other answer comes back whole, so a failed comparison shows what the
// board said.
std::string BoardDebugTest::okValue(const std::string& answer) const
{
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
}

std::string BoardDebugTest::boardBreakpoints()
{
    return okValue(board.command("target bps"));
}

// Watches the main window's flag rather than the board, so a stop counts only once the IDE has
// taken it in.
bool BoardDebugTest::waitForStop()
{
    return pumpUntil([this] { return window_->executionShown; });
}

std::uint32_t BoardDebugTest::statementStart(const std::string& text) const
{
    const std::uint16_t line = programLine(text, programSource());
    std::istringstream lines(programSource());
    std::string source;
    for (std::uint16_t number = 1; number <= line; ++number)
        std::getline(lines, source);
    return textPosition(line - 1, static_cast<int>(source.find_first_not_of(' ')));
}

std::uint32_t BoardDebugTest::physicalBefore(const std::string& text) const
{
    return addr24Physical(program->statement(text)) - 1;
}

RECT screenClientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    // Two points make up the rectangle, so both corners are moved; a null target window means the
    // screen.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Shared edges count as inside, so a rectangle lies inside itself.
bool inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string describe(const RECT& r)
{
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

// Lines "a", "  ", "b" and "" give 2. Only spaces count as blank, and each lockLine is paired with
// an unlockLine, even when it gave no text.
int lastWrittenLine(cTextDisplay& view)
{
    int last = -1;
    for (int line = 0; line < view.lineCount(); ++line) {
        const char* text = view.lockLine(line);
        if (text && std::strspn(text, " ") != std::strlen(text))
            last = line;
        view.unlockLine(line);
    }
    return last;
}
