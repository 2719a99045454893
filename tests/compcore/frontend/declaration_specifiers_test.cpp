// The declaration specifiers: the memory class words and the anymem size.
#include "tests/compcore/input/input_fixture.h"

#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/tables/compile_tables.h"

#include <string>
#include <vector>

namespace {

// Runs memory class texts through parseMemoryClass and checks the code it returns, the anymem size
// it stores, the text it leaves unread and the messages it adds. The size lives in the global
// gAnymemThreshold, so the fixture saves it before a test and puts it back afterwards; otherwise
// the last value set here would carry over into other tests. A second test checks that
// initCompilerTables sets the same global to its default.
class DeclarationSpecifiersTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        saved_ = gAnymemThreshold;
    }
    void TearDown() override
    {
        gAnymemThreshold = saved_;
        InputTest::TearDown();
    }

private:
    int32_t saved_ = 0;
};

TEST_F(DeclarationSpecifiersTest, MemoryClassWordsAndTheAnymemSize)
{
    struct Case {
        const char* text;
        uint8_t code;
        int32_t threshold;   // from 0x2000
        const char* rest;
        bool sizeError;
    };
    const Case cases[] = {
        {"root int f()", kPlaceRoot, 0x2000, " int f()", false},
        {"xmem f()", kPlaceXmem, 0x2000, " f()", false},
        {"anymem 0x1000", kPlaceAnymem, 0x1000, "", false},
        {"anymem 0", kPlaceAnymem, 0, "", false},
        // The largest size is kept as such: it places every function in xmem.
        {"anymem 0x10000", kPlaceAnymem, 0x10000, "", false},
        {"anymem 0x10001", kPlaceAnymem, 0x2000, "", true},
        {"anymem -1", kPlaceAnymem, 0x2000, "", true},
        {"rootx f()", kNoMemoryClass, 0x2000, "rootx f()", false},
        {"int x;", kNoMemoryClass, 0x2000, "int x;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The messages pile up over the loop, so a case compares just those added after this
        // count.
        const size_t before = messages().size();
        // Set again for each case, because a refused size has to leave the old one standing:
        // "anymem 0x10001" must still read 0x2000 afterwards, while "anymem 0" really stores 0.
        gAnymemThreshold = 0x2000;
        setText(c.text);
        EXPECT_EQ(parseMemoryClass(), c.code);
        EXPECT_EQ(gAnymemThreshold, c.threshold);
        EXPECT_EQ(rest(), c.rest);
        const std::vector<std::string> now = messages();
        EXPECT_EQ(std::vector<std::string>(now.begin() + before, now.end()),
                  c.sizeError ? std::vector<std::string>{text(2012)} : std::vector<std::string>{});
    }
}

TEST_F(DeclarationSpecifiersTest, EveryCompileStartsWithTheDefaultThreshold)
{
    // Stands for a value left behind by an earlier compile, which the table set-up has to
    // overwrite.
    gAnymemThreshold = 0x10000;
    initCompilerTables();
    EXPECT_EQ(gAnymemThreshold, kDefaultAnymemThreshold);
}

}  // namespace
