// Character classes, with the system's tests and with a double-byte set.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/input/parsing_services.h"

namespace {

using CharClassTest = InputTest;

TEST_F(CharClassTest, ClassesOfTheSingleByteTable)
{
    struct Case {
        int code;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0},      {27, 0},     {127, 0},    {' ', kClassBlank}, {'\t', kClassBlank},
        {'\f', kClassBlank},      {0x1A, kClassBlank},             {'\n', kClassLineEnd},
        {'\r', kClassLineEnd},    {'_', kClassUnderscore},         {'.', kClassDot},
        {'7', kClassDigit},       {'q', kClassLetter},             {'+', 0},
        {1, kClassLetter},        {8, kClassLetter},               {'\v', kClassBlank},
        {0x1F, kClassLetter},     {0x80, kClassLetter},            {0xFF, kClassLetter},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gCharClass[c.code], c.expected) << "code " << c.code;
    // Every entry holds at most one class bit.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(gCharClass[code] & (gCharClass[code] - 1), 0u) << "code " << code;
}

TEST_F(CharClassTest, ExtraAlphaHookMakesALetter)
{
    gExtraAlphaHook = [](int code) { return code == '$' ? 1 : 0; };
    buildCharClassTable();
    EXPECT_EQ(gCharClass['$'], kClassLetter);
    gExtraAlphaHook = nullptr;
    buildCharClassTable();
    EXPECT_EQ(gCharClass['$'], 0u);
}

TEST_F(CharClassTest, DoubleByteSetReadsIdentifiersWhole)
{
    ShiftJisClasses shiftJis;
    EXPECT_EQ(gCharClass[0x81], kClassLeadByte);
    EXPECT_EQ(gCharClass[0xA0], kClassLetter);   // not a lead byte of the set

    char name[kIdentifierBufferSize];
    setText("a\x82\xA0z+1");
    ASSERT_EQ(readIdentifier(name, 0), 1);
    EXPECT_STREQ(name, "a\x82\xA0z");
    EXPECT_EQ(rest(), "+1");

    // A trail byte that looks like a bracket stays with its lead byte and
    // is no bracket.
    setText("\x81]x\x81[");
    ASSERT_EQ(readIdentifier(name, 0), 1);
    EXPECT_STREQ(name, "\x81]x\x81[");
    EXPECT_TRUE(gBlockStack.empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(CharClassTest, LoneLeadByteBeforeTheEndIsOneCharacter)
{
    ShiftJisClasses shiftJis;
    char name[kIdentifierBufferSize];
    std::string text = "ab\x82";
    text.push_back('\0');
    text += "NOT READ";
    setLineStart(&text[0]);
    ASSERT_EQ(readIdentifier(name, 0), 1);
    EXPECT_STREQ(name, "ab\x82");
    EXPECT_EQ(gSourceCursor, &text[3]);

    char* p = &text[0];
    EXPECT_EQ(skipToAnyOf(",", &p), &text[3]);
    EXPECT_EQ(skipIdentifier(text.c_str()), &text[3]);
}

TEST_F(CharClassTest, IdentifierPairIsNotSplitAtTheLimit)
{
    ShiftJisClasses shiftJis;
    // 31 letters, then a pair that does not fit, then more letters.
    const std::string longName = std::string(31, 'k') + "\x88\x9F" + "tail";
    setText(longName + " next");
    char name[kIdentifierBufferSize];
    ASSERT_EQ(readIdentifier(name, 0), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'k'));
    EXPECT_EQ(rest(), " next");
}

}  // namespace
