// The compiler's message list: order, limits, text split, watch mode, files.
#include "compcore/diag/cc_er.h"

#include "compcore/base/compile_modes.h"
#include "compcore/base/exceptions.h"
#include "platform/services/busy_lines.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "tests/support/box_recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds the text an entry should hold from the resource string itself, so the tests don't depend
// on its wording. The tests pass 809 for errors and 743 for warnings; the format takes the file
// first, then the message.
std::string composed(uint32_t formatNumber, const char* file, const std::string& message)
{
    std::string format = loadResourceString(formatNumber);
    char text[2048];
    std::snprintf(text, sizeof text, format.c_str(), file, message.c_str());
    return text;
}

// Copies the chain into a vector in list order, so a test can index entries. The pointers still
// refer to the list's own entries: take a new snapshot after each report or clear.
std::vector<const sError*> entries()
{
    std::vector<const sError*> list;
    for (const sError* entry = gErrorState.head; entry; entry = entry->next)
        list.push_back(entry);
    return list;
}

// The reported message of an entry: what follows the last ": ".
std::string tagOf(const sError* entry)
{
    std::string text = entry->text;
    // Searching from the end skips any ": " in the prefix. It also means a test message must not
    // hold one itself: "a: b" would come back as "b". Without a separator the whole text is
    // returned.
    size_t colon = text.rfind(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

// Counts across tests, so a test that reads it sets it to 0 first.
int gResetHookCalls = 0;
void countReset()
{
    ++gResetHookCalls;
}

// Filled by recordBusyLine, which copies each line into a string of its own. The fixture doesn't
// empty it; the test does.
std::vector<std::string> gBusyLines;
void recordBusyLine(const char* text)
{
    gBusyLines.push_back(text);
}

// The message list, its limits and its switches are globals, so each test starts from known values
// and leaves the switches off, the hook unset and both lists cleared.
class ErrorListTest : public testing::Test {
protected:
    void SetUp() override
    {
        gWatchCompileMode = 0;
        gSuppressErrors = 0;
        gForceErrors = 0;
        gErrorCount = 0;
        // Five of each kind; the warning limit test counts on these values for its total of 11.
        gMaxSeriousWarnings = 5;
        gMaxTrivialWarnings = 5;
        clearErrorList();
        clearFileList();
        // Must come after clearErrorList(), which puts the no-file name in place of the current
        // file. Most tests then expect "prog.c" in their texts.
        setErrorFile(R"(C:\src\prog.c)", 0);
    }
    void TearDown() override
    {
        gWatchCompileMode = 0;
        gSuppressErrors = 0;
        gForceErrors = 0;
        // Unhooked before the clear below, which would otherwise call the test's hook once more.
        gMessageWindowResetHook = nullptr;
        clearErrorList();
        clearFileList();
    }
};

struct Report {
    const char* file;
    int line;
    const char* tag;
    // Last and defaulted, so rows that are only about lines can leave it out.
    int column = 1;
};

struct OrderCase {
    const char* name;
    std::vector<Report> reports;
    std::vector<std::string> expected;
};

TEST_F(ErrorListTest, EntriesAreOrderedByLineAndColumnWithinTheirFileCauseFirst)
{
    const char* f = R"(C:\src\f.c)";
    const char* g = R"(C:\src\g.c)";
    // In the last row x (7,20) comes first, y (2,1) goes ahead of it, z (7,4) goes between them,
    // and w (7,20) ties with x and so follows it: y, z, x, w.
    const std::vector<OrderCase> cases = {
        {"lines 30, 10, 20", {{f, 30, "a"}, {f, 10, "b"}, {f, 20, "c"}}, {"b", "c", "a"}},
        {"same line as the head goes after it", {{f, 5, "first"}, {f, 5, "second"}}, {"first", "second"}},
        {"one line further down keeps its report order: the cause before what follows it",
         {{f, 1, "head"}, {f, 5, "earlier"}, {f, 5, "later"}, {f, 5, "last"}},
         {"head", "earlier", "later", "last"}},
        {"before the head on its line when its column is smaller", {{f, 5, "b", 9}, {f, 5, "a", 2}}, {"a", "b"}},
        {"file ERROR keeps report order", {{"ERROR", 30, "a"}, {"error", 10, "b"}, {"ERROR", 20, "c"}},
         {"a", "b", "c"}},
        {"other files are passed over", {{f, 10, "f10"}, {g, 5, "g5"}, {f, 3, "f3"}}, {"f10", "g5", "f3"}},
        {"file compared without case", {{f, 10, "f10"}, {R"(C:\SRC\F.C)", 3, "F3"}}, {"F3", "f10"}},
        {"columns order one line", {{f, 7, "x", 20}, {f, 2, "y"}, {f, 7, "z", 4}, {f, 7, "w", 20}},
         {"y", "z", "x", "w"}},
    };
    for (const OrderCase& c : cases) {
        clearErrorList();
        for (const Report& report : c.reports) {
            // Set before every report, because an entry is filed under the file current at that
            // moment, and because the clear above has just reset the name.
            setErrorFile(report.file, 0);
            // The tag goes in as an argument to "%s"; a return of 0 means the error was listed.
            EXPECT_EQ(reportError(report.line, report.column, "%s", report.tag), 0) << c.name;
        }
        std::vector<std::string> order;
        for (const sError* entry : entries())
            order.push_back(tagOf(entry));
        EXPECT_EQ(order, c.expected) << c.name;
        EXPECT_EQ(gErrorState.count, static_cast<int16_t>(c.reports.size())) << c.name;
    }
}

TEST_F(ErrorListTest, AnEntryHoldsTheComposedTextPositionAndFile)
{
    // The second argument comes back as the entry's flags.
    setErrorFile(R"(C:\src\main.c)", 1);
    EXPECT_EQ(reportError(12, 7, "undefined %s", "x"), 0);
    ASSERT_EQ(entries().size(), 1u);
    const sError* entry = gErrorState.head;
    EXPECT_EQ(entry->line, 12);
    EXPECT_EQ(entry->column, 7);
    EXPECT_EQ(entry->flags, 1);
    EXPECT_EQ(entry->kind, kErrorKind);
    // The text names the file without its folder, while the entry's file field keeps the full
    // path.
    EXPECT_EQ(std::string(entry->text), composed(809, "main.c", "undefined x"));
    EXPECT_STREQ(entry->helpText, kNoFurtherInformation);
    EXPECT_STREQ(entry->file, R"(C:\src\main.c)");
    EXPECT_EQ(gErrorCount, 1);
}

TEST_F(ErrorListTest, PositionsAreClampedAndColumnsKeepTheirLowByte)
{
    struct Case {
        int line, column;
        int16_t storedLine;
        uint8_t storedColumn;
    };
    // Lines are held to 1 to 32767. A column below 1 becomes 1, then only its low byte is kept:
    // 300 is 256 + 44, so 44 is stored, and 255 still fits.
    const Case cases[] = {
        {0, 0, 1, 1}, {-4, -9, 1, 1}, {3, 300, 3, 44}, {4, 255, 4, 255},
        {5, 256, 5, 1},          // the low byte 0 would break "at least 1"
        {40000, 2, 32767, 2},    // the line field is signed 16-bit
    };
    for (const Case& c : cases) {
        clearErrorList();
        setErrorFile("prog.c", 0);
        addErrorEntry(kErrorKind, c.line, c.column, "%s", "m");
        // Stops here on an empty list, since the checks below read through the head.
        ASSERT_NE(gErrorState.head, nullptr);
        EXPECT_EQ(gErrorState.head->line, c.storedLine) << c.line;
        EXPECT_EQ(gErrorState.head->column, c.storedColumn) << c.column;
    }
}

TEST_F(ErrorListTest, AUsersTextIsListedUnchanged)
{
    // A finished text with conversion specifications must not be formatted again.
    const char* text = "#error 100% %s %n %d done";
    // The percent signs arrive as data. Were the composed text used as a format again, %s and %n
    // would look for arguments that aren't there.
    EXPECT_EQ(reportError(1, 1, "%s", text), 0);
    EXPECT_EQ(reportWarning(1, 2, 1, "%s", text), 0);
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(std::string(entries()[0]->text), composed(809, "prog.c", text));
    EXPECT_EQ(std::string(entries()[1]->text), composed(743, "prog.c", text));
    // The same rule for the file name, which also ends up inside the composed text.
    setErrorFile("50%s.c", 0);
    addErrorEntry(kErrorKind, 3, 1, "%s", "x");
    EXPECT_STREQ(entries()[2]->file, "50%s.c");
}

TEST_F(ErrorListTest, TextAndHelpAreSplitAtTheFirstBelPair)
{
    // Only the first pair splits; the second stays in the help as it is. An empty help, as in the
    // next report, counts as none, and a single bel is ordinary text.
    reportError(1, 1, "Bad thing\a\aMore help\a\a here");
    reportError(2, 1, "No help\a\a");
    reportError(3, 1, "One bel\a only");
    ASSERT_EQ(entries().size(), 3u);
    EXPECT_EQ(std::string(entries()[0]->text), composed(809, "prog.c", "Bad thing"));
    EXPECT_STREQ(entries()[0]->helpText, "More help\a\a here");
    EXPECT_STREQ(entries()[1]->helpText, kNoFurtherInformation);
    EXPECT_EQ(tagOf(entries()[2]), "One bel\a only");
    EXPECT_STREQ(entries()[2]->helpText, kNoFurtherInformation);
}

TEST_F(ErrorListTest, SplitAndEntryTextsAreCutToTheirLimits)
{
    char message[1024];
    char help[1024];
    const std::string longText(1100, 'm');
    // The buffers hold 1024 characters, so 1023 and the terminator fit. The returned count shows
    // the cut too: 1100 characters in, 1023 out.
    EXPECT_EQ(splitMessageText(longText.c_str(), message, help), 1023);
    EXPECT_EQ(std::string(message), std::string(1023, 'm'));
    EXPECT_STREQ(help, kNoFurtherInformation);

    // The limit covers message, bels and help together: 1023 - 1000 - 2 leaves 21 characters of
    // help.
    const std::string withHelp = std::string(1000, 'm') + "\a\a" + std::string(100, 'h');
    EXPECT_EQ(splitMessageText(withHelp.c_str(), message, help), 1023);
    EXPECT_EQ(std::string(help), std::string(21, 'h'));

    // With no buffer for the help the count ends after the pair: two letters and two bels make 4,
    // and "cd" isn't counted.
    EXPECT_EQ(splitMessageText("ab\a\acd", message, nullptr), 4);
    EXPECT_STREQ(message, "ab");

    // An entry keeps the whole message.
    addErrorEntry(kErrorKind, 1, 1, "%s", std::string(300, 't').c_str());
    EXPECT_EQ(std::string(gErrorState.head->text), std::string(300, 't'));
}

TEST_F(ErrorListTest, TheListStopsAtAThousandEntriesUnlessErrorsAreForced)
{
    // Lines run down from 1000 to 1, so each new entry belongs before the head.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(reportError(1000 - i, 1, "e%d", i), 0);
    // A return of 1 means not listed. The error is still counted, which is why the total goes to
    // 1001 while the list stays at 1000.
    EXPECT_EQ(reportError(1, 1, "one too many"), 1);
    EXPECT_EQ(gErrorCount, 1001);
    EXPECT_EQ(gErrorState.count, 1000);
    EXPECT_EQ(reportWarning(1, 1, 1, "w"), 1);

    // Forcing lifts the limit for errors: the list grows to 1001.
    gForceErrors = 1;
    EXPECT_EQ(reportError(1, 1, "forced"), 0);
    EXPECT_EQ(gErrorState.count, 1001);
    EXPECT_EQ(reportWarning(0, 1, 1, "w"), 1);   // forcing applies to errors only
    EXPECT_EQ(gErrorState.warnings, 0);
}

TEST_F(ErrorListTest, SuppressedDiagnosticsAreCountedButNotListed)
{
    // Both switches are on to show that suppressing wins over forcing. Only the error moves
    // gErrorCount, so it ends at 1 after two reports.
    gSuppressErrors = 1;
    gForceErrors = 1;
    EXPECT_EQ(reportError(1, 1, "e"), 1);
    EXPECT_EQ(reportWarning(1, 1, 1, "w"), 1);
    EXPECT_EQ(gErrorCount, 1);
    EXPECT_EQ(gErrorState.head, nullptr);
}

TEST_F(ErrorListTest, WarningsStopSilentlyAtBothLimitsPlusOne)
{
    // The first argument picks the kind and i is also the line. Odd i gives serious warnings (1,
    // 3, 5, 7, 9, 11: six), even i trivial ones (five). The total may reach 5 + 5 + 1 = 11.
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(reportWarning(i % 2, i, 1, "w%d", i), 0);
    EXPECT_EQ(gErrorState.count, 11);
    // Still returns 0, unlike a warning refused by a full list, so only the unchanged counts show
    // that it was dropped.
    EXPECT_EQ(reportWarning(1, 12, 1, "twelfth"), 0);
    EXPECT_EQ(gErrorState.count, 11);
    EXPECT_EQ(gErrorState.warnings, 11);
    EXPECT_EQ(gErrorState.seriousWarnings, 6);
    EXPECT_EQ(gErrorState.trivialWarnings, 5);
    EXPECT_EQ(gErrorCount, 0);
    // The list is in line order, so the first entry is i = 1 and the second i = 2.
    EXPECT_EQ(entries()[0]->kind, kSeriousWarningKind);
    EXPECT_EQ(entries()[1]->kind, kTrivialWarningKind);
}

TEST_F(ErrorListTest, StatusTellsEntriesAndErrors)
{
    // Bit 0 says the list has entries, bit 1 that there are errors: a warning alone gives 1, an
    // error as well gives 3.
    EXPECT_EQ(getErrorStatus(), 0);
    reportWarning(0, 1, 1, "w");
    EXPECT_EQ(getErrorStatus(), 1);
    reportError(2, 1, "e");
    EXPECT_EQ(getErrorStatus(), 3);
}

TEST_F(ErrorListTest, WatchModeThrowsTheMessageInsteadOfListing)
{
    gWatchCompileMode = 1;
    try {
        // The thrown text is the composed message without its help part, and nothing reaches the
        // list.
        reportError(1, 1, "%s", "bad watch\a\ahelp text");
        FAIL() << "no xWatch";
    } catch (const xWatch& watch) {
        EXPECT_EQ(std::string(watch.text()), composed(809, "prog.c", "bad watch"));
    }
    try {
        reportWarning(1, 1, 1, "%s", "odd watch");
        FAIL() << "no xWatch";
    } catch (const xWatch& watch) {
        EXPECT_EQ(std::string(watch.text()), composed(743, "prog.c", "odd watch"));
    }
    EXPECT_EQ(gErrorState.head, nullptr);
    EXPECT_EQ(gErrorState.count, 0);
    // The error was counted before it was thrown; the warning isn't an error and adds nothing.
    EXPECT_EQ(gErrorCount, 1);
    // Put back by hand, as the fixture doesn't reset this counter.
    gExceptionTrailCount = 0;
}

TEST_F(ErrorListTest, ClearingEmptiesTheListAndStartsAtTheNoFileName)
{
    // Hooked after SetUp has done its own clearing, so the two calls expected below are those of
    // clearErrorList() and resetErrorList().
    gMessageWindowResetHook = countReset;
    gResetHookCalls = 0;
    reportError(1, 1, "e");
    reportWarning(0, 2, 1, "w");
    clearErrorList();
    EXPECT_EQ(gErrorState.head, nullptr);
    EXPECT_EQ(gErrorState.count, 0);
    EXPECT_EQ(gErrorState.warnings, 0);
    EXPECT_EQ(gErrorState.seriousWarnings, 0);
    EXPECT_EQ(gErrorState.trivialWarnings, 0);
    // Resource string 739 is the name used while no file is set; it becomes the current file
    // record as well.
    EXPECT_EQ(std::string(getErrorFileName()), loadResourceString(739));
    EXPECT_EQ(gErrorState.fileFlag, 1);
    EXPECT_EQ(std::string(gCurrentFileRecord->name), loadResourceString(739));
    resetErrorList();
    EXPECT_EQ(gResetHookCalls, 2);
}

TEST_F(ErrorListTest, FileNamesAreRememberedInOrderAndCut)
{
    // SetUp has already remembered prog.c, which would otherwise head the expected names.
    clearFileList();
    setErrorFile("bios.c", 1);
    rememberFile(R"(C:\lib\math.lib)");
    EXPECT_STREQ(getErrorFileName(), "bios.c");   // a library does not change the messages' file
    // Names are cut to 259 characters, in the messages' file and in the record alike.
    const std::string longName(300, 'n');
    setErrorFile(longName.c_str(), 0);
    EXPECT_EQ(std::string(getErrorFileName()), std::string(259, 'n'));
    // A null name selects the no-file name, which then gets a record like any other.
    setErrorFile(nullptr, 0);
    EXPECT_EQ(std::string(getErrorFileName()), loadResourceString(739));

    std::vector<std::string> names;
    for (const filenm_rec* record = gFirstFileRecord; record; record = record->next)
        names.push_back(record->name);
    const std::vector<std::string> expected = {"bios.c", R"(C:\lib\math.lib)", std::string(259, 'n'),
                                               loadResourceString(739)};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::string(gCurrentFileRecord->name), loadResourceString(739));

    clearFileList();
    EXPECT_EQ(gFirstFileRecord, nullptr);
    EXPECT_EQ(gCurrentFileRecord, nullptr);
}

TEST_F(ErrorListTest, AFileNamedAgainTakesItsFirstRecordBack)
{
    clearFileList();
    setErrorFile("prog.c", 1);
    // Kept to compare the record itself: an equal name in a new record wouldn't be enough.
    const filenm_rec* program = gCurrentFileRecord;
    // Switches between two files a thousand times, as a program using one library over and over
    // would. The chain must still hold two records, not two thousand.
    for (int i = 0; i < 1000; ++i) {
        rememberFile(R"(C:\lib\math.lib)");
        setErrorFile("prog.c", 1);
    }
    EXPECT_EQ(gCurrentFileRecord, program);
    // Going back to a known file moves only the current record, not its place in the chain.
    rememberFile(R"(C:\lib\math.lib)");
    std::vector<std::string> names;
    for (const filenm_rec* record = gFirstFileRecord; record; record = record->next)
        names.push_back(record->name);
    EXPECT_EQ(names, (std::vector<std::string>{"prog.c", R"(C:\lib\math.lib)"}));
    EXPECT_STREQ(gCurrentFileRecord->name, R"(C:\lib\math.lib)");
    clearFileList();
}

TEST_F(ErrorListTest, ShowMessageGoesToABoxOrTheBusyBox)
{
    BoxRecorder boxes;
    gBusyLines.clear();
    BusyLineSink previous = setBusyLineSink(recordBusyLine);
    // This format is expanded, so "%d%%" becomes "50%". The low byte of the first argument is 1,
    // which asks for a box.
    showMessage(1, "Loaded %d%% of %s", 50, "x.c");
    showMessage(0x100, "%s", "progress 100%");   // only the low byte asks for a box
    // Restored before the checks, so a failing one can't leave the recorder installed.
    setBusyLineSink(previous);

    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, "Loaded 50% of x.c");
    EXPECT_EQ(boxes.boxes()[0].caption, loadResourceString(16));
    EXPECT_EQ(gBusyLines, std::vector<std::string>{"progress 100%"});
}

} // namespace
