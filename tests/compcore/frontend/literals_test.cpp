// The literal readers: integer and floating constants with their types and
// suffixes, character constants and their escapes (also as the assembler
// reads them), string literals with their labels and read buffer, literal
// text that does not fit, and the C text of operand types.
#include "tests/compcore/frontend/expression_fixture.h"

#include "compcore/base/compile_modes.h"
#include "compcore/frontend/literals.h"
#include "compcore/frontend/operand_records.h"
#include "compcore/frontend/prototype_records.h"
#include "compcore/tables/tag_tables.h"
#include "platform/services/shell_settings.h"

#include <cstring>

namespace {

// Puts a piece of C text at the source cursor, lets one of the literal readers take it, and checks
// three things: the operand record that comes back, the messages listed, and the text left at the
// cursor. Most tests walk a table of rows, and because messages pile up in a shared list, a row
// clears the list before it reads. The string tests also look at gPendingStrings, the shared store
// of literal texts and their labels, and empty it before a count. The two mode settings are
// globals, so the fixture puts them back to 0 after a test.
class LiteralTest : public ExpressionTest {
protected:
    void TearDown() override
    {
        // The label tests end with these settings at 1 and 2. Left so, they would change which
        // labels later tests in the same process get.
        gStringLiteralOptimization = 0;
        gTempCompileMode = 0;
        ExpressionTest::TearDown();
    }

    // Reads one constant and gives back its operand, leaving the cursor behind it so that the
    // caller can check rest(). Malformed constants such as "0x" must also return true here: their
    // error shows in the message list, not in the result.
    object number(const std::string& text)
    {
        setText(text);
        object op;
        EXPECT_TRUE(compileNumberOrCharLiteral(op)) << text;
        return op;
    }
};

struct NumberCase {
    const char* text;
    int32_t type;
    // For a kTypeFloat row this holds the bits of the float, not its numeric value. Comparisons
    // cast op.value to uint32_t, so 0xFFFFFFFF matches without regard to sign.
    uint32_t value;
    unsigned message;   // 0: none
};

// An int has 16 bits here, and the base of a constant decides where it goes when it no longer
// fits. Decimal 32768 skips unsigned and becomes long, while 0x8000 and 0177777 become unsigned.
// 0x10000 is long, and 3000000000, being above 0x7FFFFFFF, is unsigned long. A U suffix gives
// unsigned up to 65535 and unsigned long from 65536.
TEST_F(LiteralTest, NumbersTakeTheTypeTheirValueAndSuffixGive)
{
    const NumberCase cases[] = {
        {"0x7FFF", kTypeInt, 0x7FFF, 0},
        {"0x8000", kTypeUnsigned, 0x8000, 0},
        {"32767", kTypeInt, 32767, 0},
        {"32768", kTypeLong, 32768, 0},
        {"0177777", kTypeUnsigned, 0xFFFF, 0},
        {"0x10000", kTypeLong, 0x10000, 0},
        {"0xFFFFFFFF", kTypeUnsignedLong, 0xFFFFFFFF, 0},
        {"3000000000", kTypeUnsignedLong, 3000000000u, 0},
        {"65535U", kTypeUnsigned, 65535, 0},
        {"65536U", kTypeUnsignedLong, 65536, 0},
        {"7ul", kTypeUnsignedLong, 7, 0},
        {"7LU", kTypeUnsignedLong, 7, 0},
        {"1L", kTypeLong, 1, 0},
        {"0x80000000L", kTypeUnsignedLong, 0x80000000u, 0},
        {"010", kTypeInt, 8, 0},
        {"0", kTypeInt, 0, 0},
        {"09", kTypeInt, 0, 454},
        {"0x1F", kTypeInt, 31, 0},
        {"10F", kTypeFloat, floatBits(10.0f), 0},
        {"1.5", kTypeFloat, floatBits(1.5f), 0},
        {".5", kTypeFloat, floatBits(0.5f), 0},
        {"1e3", kTypeFloat, floatBits(1000.0f), 0},
        {"1E-3", kTypeFloat, floatBits(1e-3f), 0},
        {"2.5e+2", kTypeFloat, floatBits(250.0f), 0},
        {"0.1", kTypeFloat, floatBits(0.1f), 0},
        {"1e40", kTypeFloat, floatBits(0.0f), 453},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        const object op = number(c.text);
        EXPECT_EQ(op.location, kLocConstant);
        EXPECT_EQ(op.type, c.type);
        EXPECT_EQ(static_cast<uint32_t>(op.value), c.value);
        // The whole list is compared, so a second message fails the row just as a missing one
        // does, and a row with message 0 must stay silent.
        EXPECT_EQ(messages(), c.message ? Strings{numbered(c.message)} : Strings{});
    }
}

// Every decimal constant that rounds to a float is taken with the nearest
// float's bits (worked with a host C library's strtof); beyond the range,
// one that rounds to infinity or a constant not 0 that rounds to 0 is said.
TEST_F(LiteralTest, FloatConstantsTakeTheNearestFloatUpToFltMaxAndDownToTheSubnormals)
{
    const struct {
        const char* text;
        // The expected result as raw bits, so that a value one step off the nearest float fails.
        // The last row shows why this matters: it lies about 1e-19 above the midpoint 1 + 2^-24,
        // too little for a double to hold. Rounding to double first would land on the midpoint and
        // then give 0x3F800000 instead of 0x3F800001.
        uint32_t bits;
        unsigned message;   // 0: none
    } cases[] = {
        {"3e38", 0x7F61B1E6, 0},
        {"3.4e38", 0x7F7FC99E, 0},
        {"3.4028234e38", 0x7F7FFFFF, 0},     // FLT_MAX as <float.h> spells it
        {"3.40282347e+38", 0x7F7FFFFF, 0},
        {"3.4028235e38", 0x7F7FFFFF, 0},     // below the midpoint to 2^128
        {"340282346638528859811704183484516925440.0", 0x7F7FFFFF, 0},
        {"3.4028236e38", 0, 453},            // rounds to infinity
        {"1.17549435e-38", 0x00800000, 0},   // FLT_MIN
        {"2.35098856e-38", 0x00FFFFFF, 0},
        {"1e-40", 0x000116C2, 0},            // subnormal
        {"1.4e-45", 0x00000001, 0},          // the smallest subnormal
        {"7.1e-46", 0x00000001, 0},
        {"7e-46", 0, 453},                   // rounds to 0
        {"0.0", 0, 0},
        {"0e-99999", 0, 0},
        {"1.00000005960464477550", 0x3F800001, 0},   // just above a midpoint
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        const object op = number(c.text);
        EXPECT_EQ(op.type, kTypeFloat);
        EXPECT_EQ(static_cast<uint32_t>(op.value), c.bits);
        EXPECT_EQ(messages(), c.message ? Strings{numbered(c.message)} : Strings{});
    }
}

// Number 2171 stands for a prefix or exponent without digits, 2172 for an integer above
// 0xFFFFFFFF. The limit is the same in each base: 4294967295, 0xFFFFFFFF and 037777777777 pass,
// while 4294967296 and 0x100000000U do not.
TEST_F(LiteralTest, MalformedAndOversizedConstantsAreErrors)
{
    const struct {
        const char* text;
        unsigned message;   // 0: none
        // What must remain at the cursor. An oversized constant is taken to its last digit and
        // suffix, so its leftover digits cannot be read as a second constant, and "0x;" gives back
        // the semicolon that ends the statement.
        const char* rest;
    } cases[] = {
        {"0x", 2171, ""},
        {"0x;", 2171, ";"},
        {"1e", 2171, ""},
        {"1e+", 2171, ""},
        {"1.5e-;", 2171, ";"},
        {"12345678901234567890123456789012", 2172, ""},
        {"0xFFFFFFFFFFFFFFFFFFFFFFFF", 2172, ""},
        {"4294967296", 2172, ""},
        {"123456789012345678901234567890L", 2172, ""},
        {"0777777777777777777777777777", 2172, ""},
        {"0x100000000U", 2172, ""},
        {"1e-99999", 453, ""},
        // The largest of each kind still fits.
        {"4294967295", 0, ""},
        {"0xFFFFFFFF", 0, ""},
        {"037777777777", 0, ""},
        // Many digits are fine in a floating constant.
        {"12345678901234567890.5", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        // The operand is dropped on purpose: this test fixes the messages and the cursor, not the
        // value a faulty constant gets.
        number(c.text);
        EXPECT_EQ(messages(), c.message ? Strings{numbered(c.message)} : Strings{});
        EXPECT_EQ(rest(), c.rest);
    }
}

// The leading zero alone does not settle the base; the reader has to see whether a point or an
// exponent follows. "09" is reported with 454 as a bad octal, but "09.5" is 9.5 and "08e1" is 80,
// both without a message.
TEST_F(LiteralTest, ALeadingZeroBeforeAFractionIsAFloatNotAnOctal)
{
    const struct {
        const char* text;
        float value;
    } cases[] = {{"09.5", 9.5f}, {"08e1", 80.0f}, {"0129.25", 129.25f}, {"00.5", 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        const object op = number(c.text);
        EXPECT_EQ(op.type, kTypeFloat);
        EXPECT_EQ(static_cast<uint32_t>(op.value), floatBits(c.value));
        EXPECT_EQ(messages(), Strings{});
    }
}

TEST_F(LiteralTest, ANumberStopsAtTheFirstCharacterThatIsNotPartOfIt)
{
    number("0x1Fz");
    EXPECT_EQ(rest(), "z");
    number("12+3");
    EXPECT_EQ(rest(), "+3");
    // Text that does not begin a number must be refused with the cursor unmoved, so that another
    // reader can try it. compileNumber is called directly because number() expects success.
    setText("x1");
    object op;
    EXPECT_FALSE(compileNumber(op));
    EXPECT_EQ(rest(), "x1");
}

struct CharCase {
    const char* text;
    // The value is held as a signed int so that a sign-extended byte would show: '\xFF' must give
    // 255, not -1.
    int32_t value;
    unsigned message;
};

// An escape letter without a meaning stands for itself, so '\q' is 'q'. \B takes binary digits,
// which makes '\B1010' 10. When no valid digit follows \x or \B, the letter is the value and a
// message is listed. An oversized hex escape keeps its low byte: 0x141 becomes 0x41, with 2228.
TEST_F(LiteralTest, CharacterConstantsAreIntsOfTheirDecodedEscapes)
{
    const CharCase cases[] = {
        {"'\\n'", 10, 0},     {"'\\x41'", 65, 0},   {"'\\x4'", 4, 0},     {"'\\101'", 65, 0},
        {"'\\B1010'", 10, 0}, {"'\\q'", 'q', 0},    {"'\\Q'", 'Q', 0},    {"'\\0'", 0, 0},
        {"'\\a'", 7, 0},      {"'\\v'", 11, 0},     {"'\\\\'", '\\', 0},  {"'\\''", '\'', 0},
        {"'\\xFF'", 255, 0},  {"'\\377'", 255, 0},  {"'A'", 65, 0},       {"'\xE9'", 0xE9, 0},
        // 8 and 9 are no octal digits: "\8" is said and stands for the 8.
        {"'\\8'", '8', 454},  {"'\\012'", 10, 0},   {"'\\7'", 7, 0},
        {"'\\xZ'", 'x', 2021}, {"'\\B2'", 'B', 2022}, {"'a", 'a', 2051},
        // A hex escape takes every hex digit; past a byte it is said.
        {"'\\x0041'", 65, 0}, {"'\\x000000FF'", 255, 0}, {"'\\x141'", 0x41, 2228},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        const object op = number(c.text);
        // A character constant is an int (plain char is unsigned).
        EXPECT_EQ(op.type, kTypeInt);
        EXPECT_EQ(op.location, kLocConstant);
        EXPECT_EQ(op.value, c.value);
        const Strings got = messages();
        if (c.message == 0) {
            EXPECT_EQ(got, Strings{});
        } else {
            // Only the first message is checked, as a faulty constant may draw more. The assertion
            // must stop the test on an empty list, because front() of an empty vector is
            // undefined.
            ASSERT_FALSE(got.empty());
            // Message 2051 carries the missing quote character as its argument, so its expected
            // text has to be built with it.
            EXPECT_EQ(got.front(), c.message == 2051 ? numbered(2051, '\'') : numbered(c.message));
        }
    }
}

// An octal escape ends after three digits or at a character that is no
// octal digit (8 and 9 too): what follows is a character of its own.
TEST_F(LiteralTest, AnOctalEscapeTakesAtMostThreeDigits)
{
    struct Case {
        const char* text;
        std::string bytes;
    };
    // The lengths are given explicitly because "a\0b" holds a zero byte, at which a plain C string
    // would end after one character.
    const Case cases[] = {
        {"\"\\0033\"", std::string("\003" "3", 2)},
        {"\"\\0331\"", std::string("\033" "1", 2)},
        {"\"\\1234\"", std::string("\123" "4", 2)},
        {"\"\\18\"", std::string("\001" "8", 2)},
        {"\"\\079\"", std::string("\007" "9", 2)},
        {"\"\\3777\"", std::string("\377" "7", 2)},
        {"\"a\\0b\"", std::string("a\0b", 3)},
        {"\"\\101\\1010\"", std::string("AA0", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        gPendingStrings.clear();
        setText(c.text);
        object op;
        // The result counts the terminating zero: "\0033" decodes to the two bytes 0x03 and '3',
        // so 3 is returned.
        EXPECT_EQ(compileStringLiteral(op, true), static_cast<int16_t>(c.bytes.size() + 1));
        ASSERT_NE(op.literalText, nullptr);
        EXPECT_EQ(*op.literalText, c.bytes);
        EXPECT_EQ(messages(), Strings{});
    }
    // The assembler's character constants read their escapes the same way.
    EXPECT_EQ(assemble({"ld bc, '\\0033'"}), bytes({0x01, 0x33, 0x03}));
    EXPECT_EQ(messages(), Strings{});
}

// The expected bytes are an opcode followed by the operand, low byte first. '\B101' is 5, so "ld
// a" gives 3E 05, and sizeof(long)+1 shows that sizeof is a term within a larger assembly
// expression.
TEST_F(LiteralTest, AssemblyCharacterConstantsAndSizeofAgreeWithC)
{
    EXPECT_EQ(assemble({"ld a, '\\B101'"}), bytes({0x3E, 0x05}));
    EXPECT_EQ(assemble({"ld a, '\\x41'"}), bytes({0x3E, 0x41}));
    EXPECT_EQ(assemble({"ld hl, sizeof(int)"}), bytes({0x21, 0x02, 0x00}));
    EXPECT_EQ(assemble({"ld hl, sizeof(long)+1"}), bytes({0x21, 0x05, 0x00}));
    // Ten ints of two bytes make 20, or 0x14. The array must count as a whole here rather than as
    // a pointer to its first element.
    global("table", kTypeInt, 0xB000, kLevelArray, {10});
    EXPECT_EQ(assemble({"ld bc, sizeof table"}), bytes({0x01, 0x14, 0x00}));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(LiteralTest, AStringLiteralIsAStaticCharArrayWithALabel)
{
    setText("\"abc\" x");
    object op;
    EXPECT_EQ(compileStringLiteral(op, true), 4);
    EXPECT_EQ(rest(), " x");
    EXPECT_EQ(op.type, kTypeChar);
    EXPECT_EQ(op.modifier, kLevelArray);
    EXPECT_EQ(op.location, kLocLocalStatic);
    // The operand names the shared label symbol rather than one of its own; what tells literals
    // apart is labelText.
    EXPECT_EQ(op.symbol, &gLiteralLabelSymbol);
    EXPECT_FALSE(op.addressable);
    ASSERT_NE(op.literalText, nullptr);
    EXPECT_EQ(*op.literalText, "abc");
    ASSERT_EQ(gPendingStrings.size(), 1u);
    EXPECT_EQ(gPendingStrings.begin()->first, "abc");
    // The pending entry maps the text to its label, and the operand must carry that same label, or
    // the code would refer to a string that is never placed under that name.
    EXPECT_STREQ(op.labelText, gPendingStrings.begin()->second.c_str());
    EXPECT_EQ(std::string(op.labelText).rfind("__STR", 0), 0u);
    // The element-size walk through "pointer to it" counts the zero.
    object pointed = op;
    // A modifier packs its levels in four bits each, the outermost lowest. Shifting the array
    // level up and adding a pointer level below it gives "pointer to array of char", whose element
    // is the whole literal: three characters and the zero.
    pointed.modifier = op.modifier << 4 | kLevelPointer;
    EXPECT_EQ(elementSize(pointed), 4);

    // Without an opening quote the reader returns 0 and leaves the cursor alone. The value cannot
    // be taken for a literal's size, since that counts the terminating zero.
    setText("x");
    EXPECT_EQ(compileStringLiteral(op, true), 0);
    EXPECT_EQ(rest(), "x");
}

TEST_F(LiteralTest, EqualLiteralsShareALabelOnlyWithStringLiteralOptimization)
{
    for (uint8_t optimise : {0, 1}) {
        SCOPED_TRACE(int(optimise));
        gPendingStrings.clear();
        gStringLiteralOptimization = optimise;
        object first, second, other;
        // One call reads one literal. Neighbours are not joined, and the blank in front of the
        // next literal is skipped.
        setText("\"hi\" \"hi\" \"ho\"");
        compileStringLiteral(first, true);
        // Copied into a std::string so that the later comparisons look at the characters and not
        // at addresses.
        const std::string firstLabel = first.labelText;
        compileStringLiteral(second, true);
        compileStringLiteral(other, true);
        EXPECT_EQ(firstLabel == second.labelText, optimise == 1);
        EXPECT_NE(firstLabel, other.labelText);
        // Without the optimization the store keeps both "hi" entries under the same text, three in
        // all; with it the two share one entry and two remain.
        EXPECT_EQ(gPendingStrings.size(), optimise ? 2u : 3u);
    }
}

TEST_F(LiteralTest, TheWatchModesDecideTheLabel)
{
    struct Case {
        uint16_t mode;
        bool labelled;
        bool wantLabel;
    };
    // Mode 0 follows the caller's argument. Mode 1 withholds the label although it is asked for,
    // and mode 2 makes one although it is not.
    for (const Case c : {Case{0, true, true}, Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.labelled);
        gPendingStrings.clear();
        gTempCompileMode = c.mode;
        object op;
        setText("\"w\"");
        compileStringLiteral(op, c.labelled);
        // A literal without a label has an empty labelText and leaves no pending entry; the two
        // must agree.
        EXPECT_EQ(*op.labelText != 0, c.wantLabel);
        EXPECT_EQ(gPendingStrings.size(), c.wantLabel ? 1u : 0u);
    }
}

TEST_F(LiteralTest, ALongLiteralIsReadWholeAndTheBufferShrinksBack)
{
    // Well over the 256 bytes the read buffer has at rest, so it has to grow for this literal.
    const std::string text(600, 'q');
    object op;
    setText("\"" + text + "\" \"s\"");
    EXPECT_EQ(compileStringLiteral(op, true), 601);
    EXPECT_EQ(*op.literalText, text);
    EXPECT_EQ(literalReadBufferSize(), 256u);
    EXPECT_EQ(compileStringLiteral(op, true), 2);
    EXPECT_EQ(*op.literalText, "s");
    EXPECT_EQ(literalReadBufferSize(), 256u);
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(LiteralTest, TextThatDoesNotFitIsCutOnceAndNothingIsWrittenPastTheBuffer)
{
    // Makes 0x82 a double-byte lead for the rows below, so it has to live as long as the loop.
    ShiftJisClasses shiftJis;
    struct Case {
        const char* text;
        const char* kept;
        bool cut;
    };
    const Case cases[] = {
        {"abcdef\"", "abcdef", false},
        {"abcdefg\"", "abcdef", true},
        {"abcdefghijk\\n\"", "abcdef", true},
        // A double-byte pair goes whole: one place left is not enough.
        {"abcde\x82\xA0\"", "abcde", true},
        {"abcd\x82\xA0\"", "abcd\x82\xA0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clearMessages();
        char buffer[12];
        // The buffer is larger than the 7 bytes the reader is told of, and the filler in the last
        // five shows a write past the limit.
        std::memset(buffer, '#', sizeof buffer);
        setText(std::string(c.text) + " rest");
        // The limit includes the terminating zero, so six characters fit. In "abcde" plus a pair,
        // one place is left where two are needed, and the pair is dropped whole instead of leaving
        // half a character.
        const char* after = readTextUntil(buffer, 7, '"');
        EXPECT_STREQ(buffer, c.kept);
        // The returned pointer is one past the terminating zero: buffer + 7 for six kept bytes,
        // buffer + 6 for "abcde".
        EXPECT_EQ(after, buffer + std::strlen(c.kept) + 1);
        EXPECT_EQ(std::string(buffer + 7, 5), "#####");
        // Text that is cut is still read up to and past its closing quote, and several lost
        // characters give a single 455.
        EXPECT_EQ(rest(), " rest");
        EXPECT_EQ(messages(), c.cut ? Strings{numbered(455)} : Strings{});
    }
    // A lead byte at the very end of the text is one character.
    char buffer[8];
    setText("ab\x82");
    readTextUntil(buffer, sizeof buffer, '"');
    EXPECT_STREQ(buffer, "ab\x82");
    EXPECT_EQ(rest(), "");
}

TEST_F(LiteralTest, TextWithoutAnEndCharacterStopsAtABlank)
{
    char buffer[16];
    setText("word\\x41 next");
    // With 0 as the end character the blank that stops the reading stays at the cursor, unlike a
    // closing quote, which is consumed. Escapes are decoded here too.
    readTextUntil(buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "wordA");
    EXPECT_EQ(rest(), " next");
}

TEST_F(LiteralTest, TypeTextsReadAsC)
{
    char tag[] = "T";
    const int16_t code = declareTag(0, tag);
    struct Case {
        int32_t type;
        // Four bits a level, the outermost lowest, with 0x4 as the const bit of a level. An array
        // level with a pointer level above it is therefore an array of pointers, written
        // "char*[]".
        uint32_t modifier;
        const char* text;
    };
    const Case cases[] = {
        {kTypeUnsigned, kLevelPointer, "unsigned int*"},
        {kTypeInt, 0x4, "const int"},
        {kTypeInt, kLevelPointer | kLevelFunction << 4, "int(*)()"},
        {kTypeInt, kLevelFunction, "int()"},
        {kTypeChar, kLevelArray | kLevelPointer << 4, "char*[]"},
        {kTypeChar, kLevelPointer | (0x4 | kLevelPointer) << 4, "char** const "},
        {code, 0, "struct T"},
        {code, kLevelPointer, "struct T*"},
        {kTypeFloat, 0, "float"},
        {kTypeLabel, 0, "label"},
    };
    for (const Case& c : cases) {
        object op;
        op.type = c.type;
        op.modifier = c.modifier;
        EXPECT_STREQ(typeToString(op), c.text);
    }
}

}  // namespace
