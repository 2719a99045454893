// The source cursor: matching words, positions, blanks, and the diagnostics
// reported at the cursor.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/base/exceptions.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/parsing_services.h"

#include <cstring>

namespace {

using SourceCursorTest = InputTest;

TEST_F(SourceCursorTest, WordsMatchOnlyWhereTheyEnd)
{
    struct Case {
        const char* text;
        const char* word;
        int matched;
        const char* rest;
    };
    // A word that ends in an identifier character matches only if the text does not continue the
    // identifier. A failed match leaves the cursor where it was, so the caller can try another
    // word.
    const Case cases[] = {
        {"#ifdef X", "#if", 0, "#ifdef X"},
        {"#used", "#use", 0, "#used"},
        {"#if(1)", "#if", 1, "(1)"},
        {"#if 1", "#if", 1, " 1"},
        {"intx", "int", 0, "intx"},
        {"int x", "int", 1, " x"},
        {"<<=2", "<<", 1, "=2"},   // a word ending in no identifier character
        {"in", "int", 0, "in"},
    };
    for (const Case& c : cases) {
        setText(c.text);
        EXPECT_EQ(matchToken(c.word), c.matched) << c.text << " / " << c.word;
        EXPECT_EQ(rest(), c.rest) << c.text << " / " << c.word;
    }
}

TEST_F(SourceCursorTest, MatchTokenHandsItsFirstCharacterToBracketMatching)
{
    // Matching a bracket as a token also opens a block, so a caller must not push it a second
    // time.
    setText("(x");
    EXPECT_EQ(matchToken("("), 1);
    ASSERT_EQ(gBlockStack.size(), 1u);
    EXPECT_EQ(gBlockStack.back().type, kParenOpen);
}

TEST_F(SourceCursorTest, PositionsComeFromTheMaps)
{
    setText("abc");
    EXPECT_EQ(currentSourceLine(), 1);
    EXPECT_EQ(currentSourceColumn(), 1);

    ExpandableBuffer<uint16_t> lines;
    ExpandableBuffer<uint16_t> columns;
    const uint16_t lineValues[] = {4, 4, 5};
    const uint16_t columnValues[] = {7, 8, 1};
    lines.appendElements(lineValues, 3);
    columns.appendElements(columnValues, 3);
    gLineMap = &lines;
    gColumnMap = &columns;
    gSourceCursor = gLineMapBase + 1;
    EXPECT_EQ(currentSourceLine(), 4);
    EXPECT_EQ(currentSourceColumn(), 8);
    gSourceCursor = gLineMapBase + 3;   // past the map: its last element
    EXPECT_EQ(currentSourceLine(), 5);
    EXPECT_EQ(currentSourceColumn(), 1);
    // The maps are locals of this test, so the globals must let go of them before they are
    // destroyed.
    gLineMap = nullptr;
    gColumnMap = nullptr;
}

TEST_F(SourceCursorTest, AConfinedLineEndsTheReading)
{
    setLines({"next line"});
    setText("  ");
    // A further line is waiting, but while this flag is set the reader must stop at the end of the
    // current text.
    gLineConfined = 1;
    EXPECT_EQ(skipBlanks(), 0);
    EXPECT_EQ(*gSourceCursor, 0);
    EXPECT_EQ(nextSourceChar(), 0);
    EXPECT_EQ(gSourceLineCounters[0], 0);   // no physical line was taken
    gLineConfined = 0;

    // With the flag cleared the same call takes the waiting line. The character returned is
    // already consumed, so the column is 2, not 1.
    EXPECT_EQ(nextSourceChar(), 'n');
    EXPECT_EQ(currentSourceLine(), 1);
    EXPECT_EQ(currentSourceColumn(), 2);
}

TEST_F(SourceCursorTest, SkipBlanksReadsOnUntilTextOrTheEndOfInput)
{
    setLines({"", "   ", "  x y"});
    setText(" \t");
    skipBlanks();
    EXPECT_EQ(rest(), "x y");
    EXPECT_EQ(currentSourceLine(), 3);
    EXPECT_EQ(currentSourceColumn(), 3);

    // All three lines have been taken, so with the text emptied there is nothing left to read.
    setText("");
    skipBlanks();
    EXPECT_EQ(gEndOfInput, 1);
    EXPECT_EQ(nextSourceChar(), 0);
}

TEST_F(SourceCursorTest, LineBlanksAndSets)
{
    std::string text = " \t a b) c";
    char* p = &text[0];
    // Both helpers advance p as well as returning it, so the second search starts at the 'a',
    // index 3, and stops at the bracket, index 6.
    EXPECT_EQ(skipLineBlanks(&p), &text[3]);
    EXPECT_EQ(*skipToAnyOf(",)", &p), ')');
    EXPECT_EQ(p, &text[6]);

    std::string other = "a,b)";
    p = &other[0];
    EXPECT_EQ(skipToAnyOf(",)", &p), &other[1]);
    std::string none = "abc";
    p = &none[0];
    // When no character of the set occurs, the result points to the closing zero and is not a null
    // pointer.
    EXPECT_EQ(*skipToAnyOf(",)", &p), 0);
}

TEST_F(SourceCursorTest, TrimmedCopy)
{
    struct Case {
        const char* text;
        const char* trimmed;
        bool same;
    };
    const Case cases[] = {
        {"", "", true}, {"x", "x", true}, {"x  ", "x", false},
        {"   ", "", false}, {"a b\t\f", "a b", false},
    };
    for (const Case& c : cases) {
        const char* copy = trimmedCopy(c.text);
        EXPECT_STREQ(copy, c.trimmed) << '"' << c.text << '"';
        // Text without trailing blanks comes back as the same pointer, with no copy made.
        EXPECT_EQ(copy == c.text, c.same) << '"' << c.text << '"';
        // The original is passed too, because the copy may be the text itself.
        releaseTrimmedCopy(copy, c.text);
    }
}

TEST_F(SourceCursorTest, TrimmedCopyKeepsTheTrailByteOfALastLeadByte)
{
    ShiftJisClasses shiftJis;
    // The first blank after 0x81 is its trail byte and has to stay; only the second one is
    // trimmed.
    const char* text = "ab\x81  ";
    const char* copy = trimmedCopy(text);
    EXPECT_STREQ(copy, "ab\x81 ");
    releaseTrimmedCopy(copy, text);
}

TEST_F(SourceCursorTest, SkipWordOrRunStopsAtTheName)
{
    // Starting on other characters, the run up to the next name is skipped; starting on a word,
    // that word and the blanks after it are.
    setText("+ name");
    skipWordOrRun();
    EXPECT_EQ(rest(), "name");
    setText("word, more");
    skipWordOrRun();
    EXPECT_EQ(rest(), ", more");
    setText("long_name  next");
    skipWordOrRun();
    EXPECT_EQ(rest(), "next");
    // A number is skipped whole (recovery that skips nothing never ends),
    // with the blanks after it on its line.
    setText("12ab ), x");
    skipWordOrRun();
    EXPECT_EQ(rest(), "), x");
}

TEST_F(SourceCursorTest, ReadIdentifierLimitsAndBlanks)
{
    char name[kIdentifierBufferSize];
    setText("  +x");
    // A failed read stores no name, but the leading blanks are consumed all the same.
    EXPECT_EQ(readIdentifier(name, 0), 0);
    EXPECT_EQ(rest(), "+x");

    const std::string longName(40, 'n');
    setText(" " + longName + "(");
    ASSERT_EQ(readIdentifier(name, 0), 1);
    // Only 32 of the 40 characters are stored, yet the whole name is consumed; otherwise the last
    // 8 would be read as another name.
    EXPECT_EQ(std::string(name), std::string(32, 'n'));
    EXPECT_EQ(rest(), "(");

    // With the flag set the next line is read when this one is exhausted.
    setLines({"   later"});
    setText("");
    ASSERT_EQ(readIdentifier(name, 1), 1);
    EXPECT_STREQ(name, "later");
}

TEST_F(SourceCursorTest, ErrorsAreListedAtTheCursorUnlessDiagnosticsAreOff)
{
    setLines({"first", "  bad here"});
    nextLogicalLine();
    nextLogicalLine();
    // The second line was entered at its first nonblank, column 3, so four more characters lead to
    // the 'h' in column 7.
    gSourceCursor += 4;
    reportErrorAtCursor("problem %d", 7);
    auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, kErrorKind);
    EXPECT_EQ(entries[0].line, 2);
    EXPECT_EQ(entries[0].column, 7);
    EXPECT_EQ(messageOf(entries[0]), "problem 7");
    EXPECT_EQ(gErrorSeen, 1);

    // Cleared so that the check at the end shows that a muted error does not set it again.
    gErrorSeen = 0;
    gDiagnosticsEnabled = 0;
    reportErrorAtCursor("quiet");
    reportSeriousWarning("quiet");
    reportTrivialWarning("quiet");
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(gErrorSeen, 0);
}

TEST_F(SourceCursorTest, WarningsFollowTheirShowSwitches)
{
    // Each switch silences its own kind only, so one warning of each pair is listed.
    gShowSeriousWarnings = 0;
    reportSeriousWarning("serious");
    reportTrivialWarning("trivial");
    gShowSeriousWarnings = 1;
    gShowTrivialWarnings = 0;
    reportSeriousWarning("serious again");
    reportTrivialWarning("trivial again");
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, kTrivialWarningKind);
    EXPECT_EQ(messageOf(entries[0]), "trivial");
    EXPECT_EQ(entries[1].kind, kSeriousWarningKind);
    EXPECT_EQ(messageOf(entries[1]), "serious again");
}

TEST_F(SourceCursorTest, AFatalErrorIsListedEvenWhenDiagnosticsAreOffAndSilencesTheRest)
{
    gDiagnosticsEnabled = 0;
    EXPECT_THROW(reportFatalAtCursor("fatal %s", "end"), xCCErrOvflo);
    EXPECT_EQ(gSuppressErrors, 1);
    // Switched on again so that the silence below can come only from gSuppressErrors, not from
    // this switch.
    gDiagnosticsEnabled = 1;
    // A refused error still ends the compile.
    EXPECT_THROW(reportErrorAtCursor("after"), xCCErrOvflo);
    reportSeriousWarning("after");
    reportFatalAt(3, 4, "after");   // returns: the compile has already ended
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(messageOf(entries[0]), "fatal end");
}

TEST_F(SourceCursorTest, TheErrorLimitEndsTheCompile)
{
    // reportError fills the list up to the limit without throwing; the next error reported at the
    // cursor is the one that ends the compile.
    for (int i = 0; i < kErrorListStop; ++i)
        reportError(1, 1, "filler");
    EXPECT_THROW(reportErrorAtCursor("one too many"), xCCErrOvflo);
}

TEST_F(SourceCursorTest, ATemporaryCompileThrowsTheMessagePart)
{
    // In this mode a diagnostic is thrown as xWatch instead of being listed. Its text is formatted
    // first and then cut at the double \a, which drops the help part.
    gTempCompileMode = 1;
    const uint16_t before = gErrorCount;
    try {
        reportErrorAtCursor("bad %s\a\ahelp text", "watch");
        FAIL() << "no exception";
    } catch (const xWatch& watch) {
        EXPECT_STREQ(watch.text(), "bad watch");
    }
    try {
        reportTrivialWarning("warned\a\ahelp");
        FAIL() << "no exception";
    } catch (const xWatch& watch) {
        EXPECT_STREQ(watch.text(), "warned");
    }
    EXPECT_THROW(reportFatalAtCursor("fatal"), xWatch);
    EXPECT_EQ(gSuppressErrors, 1);
    // The error, the warning and the fatal error each count, though none of them is listed.
    EXPECT_EQ(gErrorCount, before + 3);
    EXPECT_TRUE(listed().empty());
}

TEST_F(SourceCursorTest, DiagnosticTextIsCutNeverOverrun)
{
    const std::string huge(5000, 'h');
    reportErrorAtCursor("%s", huge.c_str());
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    // The limit covers the prefix as well, so the message keeps 14 characters fewer than
    // kErrorTextLimit.
    EXPECT_EQ(messageOf(entries[0]), std::string(kErrorTextLimit - std::strlen("ERROR: ERROR: "), 'h'));
}

TEST_F(SourceCursorTest, ClearCurrentLineEmptiesTheText)
{
    setText("abc def");
    // Moves off the start so that the return to gLineStart can be seen.
    gSourceCursor += 4;
    EXPECT_EQ(clearCurrentLine(), gLineStart);
    EXPECT_EQ(gSourceCursor, gLineStart);
    EXPECT_EQ(*gSourceCursor, 0);
}

}  // namespace
