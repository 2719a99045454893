// Test fixture of the target preparation.
#include "tests/gui/app/targetprep/targetprep_fixture.h"

#include "compcore/base/qn_string.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/serial_connection.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/target_options_store.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/targetprep/pass_phrase_dialog.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/vrxcdlg.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/gui/app/test_main_frame.h"
#include "tests/support/file_listing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Builds the surroundings of a target preparation test, takes them down again and records what the
// program shows meanwhile. SetUp fills a temporary program folder, points the program's global
// paths at it, opens the main window and then installs the busy box, the line recorder and the
// pass-phrase control; TearDown removes these before it closes the window. Busy lines and dialogs
// arrive through plain function hooks, so their state lives in globals here. The remaining helpers
// prepare link options and compile switches, or query the board. This variable holds the sink that
// recordLine replaced.
BusyLineSink gBoxSink = nullptr;

void recordLine(const char* text)
{
    // A null text is recorded as an empty line, while the earlier sink still gets the null itself.
    gBusyLines.emplace_back(text ? text : "");
    if (gBoxSink)
        gBoxSink(text);
}

std::function<void(TDialog&)> gScript;
DialogScript* gCurrentScript = nullptr;

void runScript(TDialog& dialog)
{
    // Counted before the script runs, so a dialog counts even when the script is empty.
    if (gCurrentScript)
        ++gCurrentScript->shown;
    if (gScript)
        gScript(dialog);
}

// The installed files the preparation reads from the program's folder.
const char* const kInstalled[] = {"bios\\coldload.bin", "bios\\pilot.bin", "bios\\PallexBios.c", "bios\\Z180Bios.c",
                                  "Lib.dir"};

} // namespace

std::vector<std::string> gBusyLines;

// The hook is installed while previous_ is initialised, before the script is stored; runScript's
// null checks cover that gap.
DialogScript::DialogScript(std::function<void(TDialog&)> script) : previous_(setDialogSetupHook(runScript))
{
    gScript = std::move(script);
    gCurrentScript = this;
}

DialogScript::~DialogScript()
{
    // The globals are cleared, not set back to an outer script, so scripts may follow one another
    // but not nest.
    setDialogSetupHook(previous_);
    gScript = nullptr;
    gCurrentScript = nullptr;
}

// A marker on the third line, indented by four spaces, gives 2 << 16 | 4, which is 0x20004. Only
// spaces are skipped, so a leading tab counts as the statement's start. A statement at the very
// start of the text also gives 0.
uint32_t statementAt(const std::string& text, const std::string& marker)
{
    std::istringstream lines(text);
    std::string line;
    for (uint32_t number = 0; std::getline(lines, line); ++number)
        if (line.find(marker) != std::string::npos)
            return number << 16 | static_cast<uint32_t>(line.find_first_not_of(' '));
    return 0;
}

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Lowest byte first: 00 C2 01 00 reads as 0x0001C200, which is 115200. The caller makes sure that
// four bytes exist from `at` on.
uint32_t le32(const std::vector<uint8_t>& data, size_t at)
{
    // The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
    // otherwise reach the sign bit of an int.
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

void TargetPrepTest::SetUp()
{
    ASSERT_NE(gResourceModuleHandle, nullptr);
    ASSERT_TRUE(board.started());
    gBusyLines.clear();
    savedExeDir_ = gExeDir;
    // The board answers a raw byte at once, but on a loaded machine "at
    // once" can outlast the product's spacing of the pilot's echo reads.
    gRawQueueCheckMs = 150;

    // The program's folder: the installed loaders, the kit BIOS and the kit.
    CreateDirectoryA(program.file("bios").c_str(), nullptr);
    // The names carry their sub-folder, so bios has to exist before the copying starts.
    for (const char* name : kInstalled)
        program.copyIn(testProgramDir() + name, name);
    // The board's flash takes the BIOS as image blocks (no staging through
    // the loader), so the BIOS download itself starts the BIOS.
    program.addFile("Flash.ini", "[00b7]\r\nsector size=4096\r\nnum sectors=64\r\nflash size=64\r\nwrite mode=2\r\n");
    for (const char* pattern : {"*.LIB", "*.H"})
        for (const std::string& name : filesMatching(testProgramDir(), pattern))
            program.copyIn(testProgramDir() + name, name);
    lstrcpynA(gExeDir, program.path().c_str(), sizeof gExeDir);
    lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
    // The settings' defaults.
    lstrcpynA(gColdLoaderFileName, "bios\\coldload.bin", sizeof gColdLoaderFileName);
    lstrcpynA(gPilotBiosFileName, "bios\\pilot.bin", sizeof gPilotBiosFileName);
    lstrcpynA(gDefaultBios, "PallexBios.c", sizeof gDefaultBios);
    // Relative names such as bios\coldload.bin now resolve inside the temporary folder.
    SetCurrentDirectoryA(gExeDir);
    if (!gStringTable)
        initQnStrings();
    if (gCompilerSetupState == 0)
        setupCompiler(false);

    // `window` is null until this has succeeded, so command() and the TCP opens depend on it.
    ASSERT_TRUE(openMainFrame({module, window, frame}, 900, 600));
    installBusyBox(true);
    // The recorder goes in after the busy box and passes each line on to the sink it found, so
    // lines are both recorded and handled as before.
    gBoxSink = setBusyLineSink(recordLine);
    installPassPhraseControl(true);
}

void TargetPrepTest::TearDown()
{
    installPassPhraseControl(false);
    // Undone in the reverse order of SetUp: the earlier sink returns before the busy box is
    // removed.
    setBusyLineSink(gBoxSink);
    gBoxSink = nullptr;
    installBusyBox(false);
    gBusyBox.close();
    // The link may have been opened with the main window's handle, so it is closed while that
    // window still exists.
    tcCloseConnection();
    gRawQueueCheckMs = kRawQueueCheckMs;
    closeMainFrame({module, window, frame});
    lstrcpynA(gExeDir, savedExeDir_.c_str(), sizeof gExeDir);
    // Windows does not remove a folder that is a process's current directory, so the process
    // leaves it before `program` is destroyed.
    SetCurrentDirectoryA(testProgramDir().c_str());
}

void TargetPrepTest::pump()
{
    pumpWaitingMessages();
}

// The message is sent, not posted, so the command has run to its end on return; pump() then
// delivers what it left in the queue.
void TargetPrepTest::command(uint32_t id)
{
    ::SendMessageA(window->GetHandle(), WM_COMMAND, id, 0);
    pump();
}

TargetlessBoard referenceTargetlessBoard()
{
    TargetlessBoard board{};
    board.boardId = 0x0A01;
    board.cpuValue = 0x0100;
    board.crystalHz = 18432000;
    board.ramKBytes = 128;
    board.flashKBytes = 256;
    std::snprintf(board.description, sizeof board.description, "Reference board");
    return board;
}

void TargetPrepTest::startCompileRun(uint32_t topBaud)
{
    setLoaderBaudRates(57600, 57600, topBaud);
    gDebugOptions.useBiosFile = 0;
    gDebugOptions.inRam = 0;
    gIncludeRst28 = 1;
    gNoDelayMessage = 1;
    gCompileToFile = 0;
    gDiscoverBoard = 0;
    gTcpDownloadOnly = 0;
    // Saved before it is overwritten; endCompileRun() puts this value back.
    savedPoll_ = gPollTarget;
    gPollTarget = 1;
    // While the BIOS is marked stale, biosMayStay() answers false, so the run has to load one.
    setBiosStale(1);
}

void TargetPrepTest::endCompileRun()
{
    // A test that ended early may have no window left, and debug mode is left only if it was
    // entered.
    if (window && window->GetHandle() && window->debugMode() != 0)
        window->setDebugMode(0);
    gPollTarget = savedPoll_;
    gNoDelayMessage = 0;
    gTcpDownloadOnly = 0;
    gTargetDebugOptions = TargetDebugOptions();
}

TCOptionsType TargetPrepTest::tcpOptions(int32_t timeoutMs) const
{
    TCOptionsType options;
    options.useTcp = 1;
    options.ethernetResponseTimeout = timeoutMs;
    options.ethernetPollInterval = 30000;
    std::strcpy(options.netAddress, "127.0.0.1");
    options.tcpPort = board.port();
    return options;
}

bool TargetPrepTest::serialOptions(TCOptionsType& options)
{
    // Two numbers parted by white space, the IDE's port first: "5 6" gives idePort 5 and boardPort
    // 6.
    const char* ports = std::getenv("VIREON_SERIAL_PORTS");
    if (!ports || !*ports)
        return false;
    std::istringstream in(ports);
    in >> idePort >> boardPort;
    options = TCOptionsType();
    options.useTcp = 0;
    options.comPort = idePort;
    options.biosBaud = 57600;
    options.dtrControl = 1;
    options.rtsControl = 1;
    options.serialResponseTimeout = 5000;
    options.serialRetryCount = 1;
    options.serialPollInterval = 30000;
    options.pilotBiosPhysicalAddress = 0x4000;
    options.debugTagRamOffset = 0x100;
    options.maxNegotiatedBaud = 460800;
    // A number that cannot be read leaves its port at 0, so a malformed setting counts as no pair.
    return idePort > 0 && boardPort > 0;
}

void TargetPrepTest::startBoardLine(const std::string& phase)
{
    // boardPort comes from serialOptions(), which must have succeeded first. With port 6 and phase
    // "cold" the board is told "serial 6 cold".
    ASSERT_EQ(board.command("serial " + std::to_string(boardPort) + " " + phase), "ok");
}

std::vector<SimBoard::Frame> TargetPrepTest::framesOf(int type, int subtype, int first)
{
    std::vector<SimBoard::Frame> frames;
    // The count is taken once, so frames that arrive during the loop are left out.
    const int count = board.stats().frames;
    for (int i = first; i < count; ++i) {
        SimBoard::Frame frame = board.frame(i);
        if (frame.type == type && frame.subtype == subtype)
            frames.push_back(frame);
    }
    return frames;
}

std::string TargetPrepTest::peek(uint32_t address, uint32_t count)
{
    char line[64];
    // The address goes out in hex without a prefix and the count in decimal: 0xFFEFF and 2 give
    // "target peek ffeff 2".
    std::snprintf(line, sizeof line, "target peek %x %u", static_cast<unsigned>(address), static_cast<unsigned>(count));
    const std::string answer = board.command(line);
    // Any other answer is returned whole, so a failed comparison shows what the board said.
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
}
