// The data of the BIOS reload decision: the BIOS settings and the libraries
// the BIOS used.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/driver/bios_reload.h"
#include "compcore/input/compile_switches.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/option_records.h"
#include "compcore/tables/compiler_options.h"
#include "platform/services/busy_lines.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <functional>
#include <string>

namespace {

// These tests check when a BIOS compiled earlier no longer matches its surroundings. The query
// functions compare the present state with a recorded one, return 1 for a difference and take the
// new state as the next baseline, so each change is reported once. The settings, the library
// files' times and the stale flag live in globals, which the fixture saves before a test and puts
// back afterwards.
class BiosReloadTest : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        savedOptions_ = gCompilerOptionsCopy();
        savedDebug_ = gDebugOptions;
        savedSeparate_ = gSeparateInstData;
        lstrcpynA(savedBiosName_, gBiosFileName, sizeof savedBiosName_);
    }
    void TearDown() override
    {
        // The saved vector holds kCompilerOptionCount values, so the copy refills the whole array.
        std::copy(savedOptions_.begin(), savedOptions_.end(), gCompilerOptions);
        gDebugOptions = savedDebug_;
        gSeparateInstData = savedSeparate_;
        lstrcpynA(gBiosFileName, savedBiosName_, sizeof gBiosFileName);
        gBiosLibraries.clear();
        DriverTest::TearDown();
    }
    static std::vector<int16_t> gCompilerOptionsCopy()
    {
        return std::vector<int16_t>(gCompilerOptions, gCompilerOptions + kCompilerOptionCount);
    }
    // Moves the file's modification time on by the seconds.
    void touch(const std::string& name, int seconds)
    {
        // FILE_WRITE_ATTRIBUTES is all that SetFileTime needs; the contents stay untouched.
        HANDLE file = CreateFileA(folder_.file(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        FILETIME time;
        GetSystemTimeAsFileTime(&time);
        // A FILETIME counts units of 100 ns, so 10 seconds add 100,000,000. The sum starts from
        // the present clock, not from the file's old time. The cast keeps the product in 64 bits,
        // as 32 bits would overflow from 430 seconds on.
        ULARGE_INTEGER value{{time.dwLowDateTime, time.dwHighDateTime}};
        value.QuadPart += static_cast<uint64_t>(seconds) * 10000000u;
        time = {value.LowPart, value.HighPart};
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        CloseHandle(file);
    }

private:
    std::vector<int16_t> savedOptions_;
    DebugOptions savedDebug_{};
    uint8_t savedSeparate_ = 0;
    char savedBiosName_[260] = {};
};

TEST_F(BiosReloadTest, ASettingChangedAndChangedBackCountsTwice)
{
    gDebugOptions.useBiosFile = 0;
    recordBiosSettings();
    EXPECT_EQ(biosSettingsChanged(), 0);

    gCompilerOptions[kOptionPointerChecks] = 1;
    EXPECT_EQ(biosSettingsChanged(), 1);
    // The call before has already moved the baseline to 1, so nothing differs now.
    EXPECT_EQ(biosSettingsChanged(), 0);
    gCompilerOptions[kOptionPointerChecks] = 0;
    // Going back to 0 counts too, because the comparison is with the last reported state and not
    // with the first recorded one.
    EXPECT_EQ(biosSettingsChanged(), 1);
    EXPECT_EQ(biosSettingsChanged(), 0);
}

TEST_F(BiosReloadTest, OnlyTheBiosRelevantSettingsCount)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        int counts;
    };
    // The toggles use ^= so that a row makes a change whatever value the setting had. Changes pile
    // up from row to row, which is harmless because each row records a new baseline first.
    const Case cases[] = {
        {"warning level", [] { gCompilerOptions[kOptionWarningLevel] ^= 2; }, 0},
        {"\"error\"", [] { gCompilerOptions[kOptionError] ^= 1; }, 0},
        {"BIOS name without Use BIOS File", [] { lstrcpynA(gBiosFileName, "OTHER.C", 260); }, 0},
        {"index checks", [] { gCompilerOptions[kOptionIndexChecks] ^= 1; }, 1},
        {"reserved word", [] { gCompilerOptions[kOptionReserved] ^= 1; }, 1},
        {"optimise for size", [] { gCompilerOptions[kOptionOptimizeForSize] ^= 1; }, 1},
        {"In RAM", [] { gDebugOptions.inRam ^= 1; }, 1},
        {"separate I&D", [] { gSeparateInstData ^= 1; }, 1},
        {"Use BIOS File", [] { gDebugOptions.useBiosFile ^= 1; }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the flag at 0 the BIOS name does not count, and the last row's toggle then goes
        // from 0 to 1.
        gDebugOptions.useBiosFile = 0;
        recordBiosSettings();
        c.change();
        EXPECT_EQ(biosSettingsChanged(), c.counts);
    }

    // With Use BIOS File the name counts, without regard to case.
    gDebugOptions.useBiosFile = 1;
    lstrcpynA(gBiosFileName, "MyBios.c", sizeof gBiosFileName);
    recordBiosSettings();
    lstrcpynA(gBiosFileName, "MYBIOS.C", sizeof gBiosFileName);
    EXPECT_EQ(biosSettingsChanged(), 0);
    lstrcpynA(gBiosFileName, "Other.c", sizeof gBiosFileName);
    EXPECT_EQ(biosSettingsChanged(), 1);
}

TEST_F(BiosReloadTest, TheDirectoryAndTheLibrariesTheBiosUsedForceAReload)
{
    ASSERT_EQ(compileBios() & 2, 0);
    gCompileWithBios = 1;
    // A library is kept by its bare name in capitals: "LIBS\\rtint.lib" becomes "RTINT.LIB", and
    // the second call adds no duplicate.
    recordBiosLibrary("LIBS\\rtint.lib");
    recordBiosLibrary("RTINT.LIB");
    gCompileWithBios = 0;
    // With gCompileWithBios at 0 the call records nothing.
    recordBiosLibrary("RTLONG.LIB");
    EXPECT_EQ(gBiosLibraries, std::vector<std::string>{"RTINT.LIB"});

    // This call only sets the baseline of file times, so its result is ignored.
    librariesChanged();
    EXPECT_EQ(librariesChanged(), 0);
    touch("Lib.dir", 10);
    EXPECT_EQ(librariesChanged(), 1);
    EXPECT_EQ(librariesChanged(), 0);
    touch("RTINT.LIB", 20);
    EXPECT_EQ(librariesChanged(), 1);
    EXPECT_EQ(librariesChanged(), 0);
    // RTMEM.LIB is not in gBiosLibraries, so its new time does not count.
    touch("RTMEM.LIB", 30);
    EXPECT_EQ(librariesChanged(), 0);

    ASSERT_TRUE(DeleteFileA(folder_.file("Lib.dir").c_str()));
    EXPECT_EQ(librariesChanged(), 1);
}

TEST_F(BiosReloadTest, InvalidatingTheBiosDropsItFromTheNextCompile)
{
    // The three globals start at the opposite of what is expected below, so a call that did
    // nothing would fail.
    gBiosStale = 0;
    gCompileWithBios = 1;
    gBusyBoxOpen = 1;
    invalidateBios();
    EXPECT_TRUE(isBiosStale());
    EXPECT_EQ(gCompileWithBios, 0);
    EXPECT_EQ(gBusyBoxOpen, 0);
}

}  // namespace
