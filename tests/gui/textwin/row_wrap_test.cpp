// A long text broken into rows of a width: breaks at blanks, long words cut,
// the rows after the first set in.
#include "gui/textwin/row_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WrapRow, BreaksAtTheLastBlankThatFitsAndCutsWordsLongerThanARow)
{
    using Rows = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        int columns;
        Rows rows;
    } cases[] = {
        {"fits", "short text", 10, {"short text"}},
        {"empty", "", 10, {""}},
        {"a blank just past the row", "aaaa bbbb", 4, {"aaaa", "  bb", "  bb"}},
        {"blanks at the break dropped", "aaa    bbb ccc", 6, {"aaa", "  bbb", "  ccc"}},
        {"a word longer than a row", "abcdefghij kl", 5, {"abcde", "  fgh", "  ij", "  kl"}},
        {"narrower than the indent", "abcd", 1, {"abc", "  d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapRow(c.text, c.columns, 2), c.rows);
    }
}

} // namespace
