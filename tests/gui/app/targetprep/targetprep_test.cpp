// The target preparation against the simulated board over the run's serial
// pair: the reload command (raw open, cold loader, pilot BIOS, baud
// negotiation, debug tag, the kit BIOS compiled and downloaded, the BIOS
// started and the link reopened), the negotiation's ends, the reload
// decision, the BIOS source path and a missing cold loader.
#include "tests/gui/app/targetprep/targetprep_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/driver/download_reconnect.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/input/compile_switches.h"
#include "compcore/link/connection.h"
#include "compcore/link/loader_requests.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/project/pass_phrase.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/compiler_options.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/targetprep/target_prep.h"
#include "gui/textwin/vrxedit.h"
#include "platform/owl/window.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

constexpr uint32_t kTagOffset = 0x100;
// tcGetDebugTag and tcSetDebugTag count the location down from the top.
constexpr uint32_t kTagAddress = 0xFFFFF - kTagOffset;

class ReloadTest : public TargetPrepTest {
protected:
    void SetUp() override
    {
        TargetPrepTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        if (!serialOptions(options))
            GTEST_SKIP() << "no serial pair (./run-tests starts one)";
        setTargetOptions(options);
        startCompileRun();
        // The pause after a BIOS load is part of what these tests follow.
        gNoDelayMessage = 0;
        // The board takes the usual rates, not 460800 or 230400.
        ASSERT_EQ(board.command("target bauds 2400,9600,19200,38400,57600,115200"), "ok");
    }
    void TearDown() override
    {
        endCompileRun();
        gDebugOptions.useBiosFile = 0;
        gBiosFileName[0] = '\0';
        TargetPrepTest::TearDown();
    }

    std::vector<uint32_t> setBaudRates(int first)
    {
        std::vector<uint32_t> rates;
        for (const SimBoard::Frame& frame : framesOf(kLinkSys, kSysSetBaudRate, first))
            if (frame.data.size() >= 4)
                rates.push_back(le32(frame.data, 0));
        return rates;
    }
    std::string tagHex(uint16_t tag) const
    {
        return hexOf({static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8)});
    }
    void pokeTag(uint16_t tag)
    {
        char line[64];
        std::snprintf(line, sizeof line, "target poke %x %s", kTagAddress, tagHex(tag).c_str());
        EXPECT_EQ(board.command(line), "ok");
    }
    bool lineShown(uint32_t number) const
    {
        return std::find(gBusyLines.begin(), gBusyLines.end(), loadResourceString(number)) != gBusyLines.end();
    }

    TCOptionsType options;
};

TEST_F(ReloadTest, TheReloadCommandLoadsTheLoadersAndTheBiosAndReconnectsAtTheDebugBaud)
{
    startBoardLine("cold");
    command(55);
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

    // The cold loader's triplets to their end, then the pilot BIOS.
    const std::string cold = board.command("bootstrap cold");
    EXPECT_EQ(cold.substr(cold.size() - 6), "802480");
    EXPECT_EQ(board.command("bootstrap phase"), "ok framed");
    // 460800 and 230400 refused, 115200 taken.
    EXPECT_EQ(setBaudRates(0), (std::vector<uint32_t>{460800, 230400, 115200}));
    EXPECT_EQ(board.command("target baud"), "ok 115200");
    // The tag went to the staging half and reads back in place once the BIOS
    // runs.
    bool tagWritten = false;
    for (const SimBoard::Frame& frame : framesOf(kLinkSys, kSysWrite))
        tagWritten |= frame.data.size() == 9 && le32(frame.data, 3) == kTagAddress - 0x80000 &&
                      hexOf({frame.data[7], frame.data[8]}) == tagHex(gDebugTag);
    EXPECT_TRUE(tagWritten);
    EXPECT_EQ(peek(kTagAddress, 2), tagHex(gDebugTag));
    // The kit BIOS compiled and downloaded, started in flash.
    EXPECT_FALSE(isBiosStale());
    EXPECT_EQ(board.command("target bios"), "ok 2");
    EXPECT_EQ(gBiosStarted, 1);
    EXPECT_EQ(gBiosPort, options.comPort);
    EXPECT_EQ(gTargetOptions.biosBaud, 115200) << "the debug baud";
    EXPECT_TRUE(lineShown(4002));
    tcPollSys();

    // Nothing changed: the BIOS may stay (the tag read from the board).
    EXPECT_FALSE(setBiosSourceForCompile());
    EXPECT_TRUE(biosMayStay(false));
    EXPECT_EQ(gProgramRunKind, 0);

    // Each condition failing alone forces a reload.
    struct Condition {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        bool timeChanged;
    };
    const uint8_t checks = gCompilerOptions[kOptionIndexChecks];
    const std::vector<Condition> conditions = {
        {"stale", [] { setBiosStale(1); }, [] { setBiosStale(0); }, false},
        {"source time", [] {}, [] {}, true},
        {"settings", [&] { gCompilerOptions[kOptionIndexChecks] = !checks; },
         [&] {
             gCompilerOptions[kOptionIndexChecks] = checks;
             biosSettingsChanged();
         },
         false},
        {"COM port", [&] { gBiosPort = static_cast<uint16_t>(options.comPort + 1); },
         [&] { gBiosPort = static_cast<uint16_t>(options.comPort); }, false},
        {"tag", [&] { pokeTag(static_cast<uint16_t>(gDebugTag + 1)); }, [&] { pokeTag(gDebugTag); }, false},
        {"TCP", [&] { gTargetOptions.useTcp = 1; }, [&] { gTargetOptions.useTcp = 0; }, false},
    };
    for (const Condition& condition : conditions) {
        SCOPED_TRACE(condition.name);
        condition.spoil();
        EXPECT_FALSE(biosMayStay(condition.timeChanged));
        condition.mend();
        EXPECT_TRUE(biosMayStay(false));
    }
    // The library directory changed on disk.
    {
        SCOPED_TRACE("libraries");
        HANDLE file = CreateFileA(program.file("Lib.dir").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  0, nullptr);
        FILETIME later{};
        GetSystemTimeAsFileTime(&later);
        later.dwHighDateTime += 1;
        SetFileTime(file, nullptr, nullptr, &later);
        CloseHandle(file);
        EXPECT_FALSE(biosMayStay(false));
        EXPECT_TRUE(biosMayStay(false));
    }
    // The BIOS source open in an editor counts once it is modified.
    {
        SCOPED_TRACE("modified editor");
        auto* editor = new cTextEdit(nullptr, window->biosSourcePath());
        auto* edit = new cEditFrame(*window, editor);
        ASSERT_TRUE(edit->Create());
        pump();
        EXPECT_TRUE(biosMayStay(false)) << "open, not modified";
        editor->SendMessage(WM_CHAR, 'x', 0);
        EXPECT_FALSE(biosMayStay(false));
        editor->undo();
        ASSERT_FALSE(editor->isModified());
        EXPECT_TRUE(biosMayStay(false)) << "clean again";
    }
    // Without "Include RST 28" the program will run without the debugger.
    gIncludeRst28 = 0;
    EXPECT_TRUE(biosMayStay(false));
    EXPECT_EQ(gProgramRunKind, 1);
}

TEST_F(ReloadTest, WithNdmSetTheReadyMessageIsNotShown)
{
    gNoDelayMessage = 1;
    startBoardLine("cold");
    command(70);
    ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
    EXPECT_FALSE(isBiosStale());
    EXPECT_FALSE(lineShown(4002));
    EXPECT_TRUE(lineShown(4003));
}

TEST_F(ReloadTest, AMissingColdLoaderLeavesTheBiosStale)
{
    ASSERT_TRUE(DeleteFileA(program.file("bios\\coldload.bin").c_str()));
    startBoardLine("cold");
    command(55);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, loadResourceString(4000));
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(board.command("bootstrap phase"), "ok cold") << "nothing was sent";
    EXPECT_EQ(gCompileWithBios, 0);
}

TEST_F(ReloadTest, TheReloadCommandsServeTheSerialLinkOnly)
{
    for (const int32_t tcp : {0, 1}) {
        gTargetOptions.useTcp = tcp;
        for (const uint32_t id : {55u, 70u}) {
            TCommandEnabler enabler(id);
            window->ceReconnectAndLoadBios(enabler);
            EXPECT_EQ(enabler.IsEnabled(), tcp == 0) << id;
        }
    }
}

// The pilot BIOS load alone, from the board's pilot phase (one board a
// case: its line cannot go back to an earlier phase).
struct NegotiationCase {
    const char* name;
    int32_t disable;
    int32_t maximum;
    int32_t bios;
    std::vector<uint32_t> asked;   // the SETBAUDRATE rates, in order
    int32_t linkBaud;              // where the link ends
};

void PrintTo(const NegotiationCase& c, std::ostream* out)
{
    *out << c.name;
}

class NegotiationTest : public ReloadTest, public testing::WithParamInterface<NegotiationCase> {};

TEST_P(NegotiationTest, TheLinkEndsAtARateBothSidesTake)
{
    const NegotiationCase& c = GetParam();
    options.disableBaudNegotiation = c.disable;
    options.maxNegotiatedBaud = c.maximum;
    setTargetOptions(options);
    setLoaderBaudRates(57600, 57600, c.bios);
    startBoardLine("pilot");
    gCompileWithBios = 0;
    try {
        openTargetLink();
        loadPilotBios();
    } catch (const xErr& error) {
        FAIL() << "message " << error.messageNumber();
    }
    // A rate the PC side cannot open is never asked (a pseudo-terminal may
    // or may not take 100000).
    const std::vector<uint32_t> asked = setBaudRates(0);
    if (!(c.maximum == 100000 && asked.empty())) {
        EXPECT_EQ(asked, c.asked);
    }
    EXPECT_EQ(gTargetOptions.biosBaud, c.linkBaud);
    EXPECT_EQ(gBiosStarted, 0);
    tcPollSys();
}

INSTANTIATE_TEST_SUITE_P(
    Rates, NegotiationTest,
    testing::Values(NegotiationCase{"HalvingTo115200", 0, 460800, 115200, {460800, 230400, 115200}, 115200},
                    NegotiationCase{"DisabledBiosBaudTaken", 1, 460800, 115200, {115200}, 115200},
                    NegotiationCase{"DisabledBiosBaudRefused", 1, 460800, 230400, {230400}, 57600},
                    NegotiationCase{"HalvingBelowThePilotBaud", 0, 100000, 115200, {100000}, 57600},
                    NegotiationCase{"MaximumBelowThePilotBaud", 0, 38400, 115200, {}, 57600}),
    [](const testing::TestParamInfo<NegotiationCase>& info) { return std::string(info.param.name); });

TEST_F(ReloadTest, AProjectBiosFileIsLookedForInTheBiosFolderWithoutChangingTheProjectOnFailure)
{
    gDebugOptions.useBiosFile = 1;
    program.addFile("bios\\MINE.C", "// the project's BIOS\n");
    lstrcpynA(gBiosFileName, "MINE.C", sizeof gBiosFileName);
    setBiosSourceForCompile();
    EXPECT_STREQ(gBiosFileName, "bios\\MINE.C");
    EXPECT_STREQ(window->biosSourcePath(), "bios\\MINE.C");

    lstrcpynA(gBiosFileName, "GONE.C", sizeof gBiosFileName);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            setBiosSourceForCompile();
            ADD_FAILURE() << "no error";
        } catch (const xFileOpen& error) {
            EXPECT_EQ(error.messageNumber(), 5023u);
            EXPECT_STREQ(error.fileName(), "bios\\GONE.C");
        }
        EXPECT_STREQ(gBiosFileName, "GONE.C") << "the project's value stays";
    }
}

} // namespace
