// Program labels that a library module also defines, and the pending global
// labels that pull library bodies in.
#include "tests/compcore/input/library_fixture.h"

#include "compcore/codegen/label_fixups.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/line_supplier.h"

#include <cstdio>

namespace {

class LibraryLabelTest : public LibraryTest {
protected:
    void TearDown() override
    {
        reportUndefinedLabels(7);
        LibraryTest::TearDown();
    }

    // Reads the library's headers, then stands in the program again.
    void useMathLibrary()
    {
        load();
        startCompile("#use mathx.lib\r\n");
        compileAll();
        ASSERT_TRUE(listed().empty());
        // Running to the end of input leaves another input state behind. Labels defined next must
        // count as the program's own.
        gInputState = kInputProgram;
    }
};

TEST_F(LibraryLabelTest, AProgramLabelThatALibraryModuleDefinesIsASeriousWarning)
{
    useMathLibrary();
    // Only mx_add may be reported. MAIN and mine are in no library module, mx_sub is local, and
    // mx_mul is defined while library bodies are being read.
    defineLabel("mx_add", makeAddr24(0, 0x4000), kFixupGlobal);
    defineLabel("MAIN", makeAddr24(0, 0x4010), kFixupGlobal);
    defineLabel("mine", makeAddr24(0, 0x4020), kFixupGlobal);
    defineLabel("mx_sub", makeAddr24(0, 0x4030), kFixupLocal);
    gInputState = kInputBodies;
    defineLabel("mx_mul", makeAddr24(0, 0x4040), kFixupGlobal);

    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, kSeriousWarningKind);
    // The module's header block starts after line 19 (counted from 0).
    char expected[256];
    std::snprintf(expected, sizeof expected, loadResourceString(3033), "mx_add", "mx_add", 20, "MATHX.LIB");
    EXPECT_EQ(entries[0].text, std::string("PROG.C: WARNING: ") + expected);
}

TEST_F(LibraryLabelTest, ALabelDefinedBeforeTheLibraryBodiesIsNotPulledIn)
{
    useMathLibrary();
    endCompile();
    // Drops the lines of the first compile, so that only the second one is judged.
    delivered().clear();
    addPendingGlobalName("mx_square");
    addPendingGlobalName("mx_long");
    // Defining the label settles the use recorded just above, while mx_square stays pending
    // through startCompile.
    defineLabel("mx_long", makeAddr24(0, 0x4000), kFixupGlobal);
    startCompile("int z;\r\n");
    compileAll();
    bool longBody = false;
    bool squareBody = false;
    for (const Delivered& line : delivered()) {
        longBody |= line.file == "MATHX.LIB" && line.line == 35;
        squareBody |= line.file == "MATHX.LIB" && line.line == 13;
    }
    EXPECT_FALSE(longBody);
    // This shows that bodies were read at all; without it the check on mx_long would also pass if
    // the library had been ignored.
    EXPECT_TRUE(squareBody);
}

}  // namespace
