// The map file: its layout (a golden file of reported entries), the address
// and file columns, where the file goes, hidden names of enciphered
// libraries, and the map of a whole compile.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/output_files.h"
#include "compcore/codegen/operand.h"
#include "compcore/diag/cc_er.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/map_file.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"
#include "tests/fixtures/tools/encipher_core.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The map module keeps its entries, its stream and the segment bounds in globals, so this fixture
// saves and resets them around each test. Otherwise one test's symbols and calls would turn up in
// the next test's map.
class MapFileTest : public DriverTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the saved copy holds whatever it put into gCompileInfo.
        // TearDown undoes the steps in the opposite order, with the base class last.
        DriverTest::SetUp();
        savedInfo_ = gCompileInfo;
    }
    void TearDown() override
    {
        clearMapEntries();
        // writeMapFile leaves this pointer null, as the golden test checks. It is still set here
        // when a test opened a map and stopped before writing it.
        if (gMapStream) {
            closeOutput(gMapStream);
            gMapStream = nullptr;
        }
        gCompileInfo = savedInfo_;
        setErrorFile("", 0);
        DriverTest::TearDown();
    }

    // Opens the map of "<folder><name>" with the diagnostics' file set to it.
    void openFor(const std::string& name)
    {
        // Setting the file defines __FILE__, which the open then forgets.
        setErrorFile(folder_.file(name).c_str(), 0);
        // The map's name and folder are derived from gCompileFileName, so it must be set before
        // openMapFile. lstrcpynA cuts a path that is too long for the buffer and still ends it
        // with a null.
        lstrcpynA(gCompileFileName, folder_.file(name).c_str(), sizeof gCompileFileName);
        openMapFile();
    }

private:
    CompileInfo savedInfo_{};
};

// Feeds the reporting calls by hand, with no compile, and compares the whole file byte for byte.
// The input mixes ordinary functions with the odd cases: a repeated macro, repeated calls,
// recursion, and names that have no entry.
TEST_F(MapFileTest, ReportedEntriesGiveTheGoldenMap)
{
    gCompileInfo.codeStart = makeAddr24(0, 0);
    gCompileInfo.codeEnd = makeAddr24(0, 0x1A2C);
    // Root data grows downwards, so its start is the higher address and the size is start minus
    // end: 0xDFFF - 0xD000 = 0x0FFF, printed as 000fff. The two code segments count upwards, for
    // example 0xE100 - 0xE000 = 0x100.
    gCompileInfo.dataStart = makeAddr24(0, 0xDFFF);
    gCompileInfo.dataEnd = makeAddr24(0, 0xD000);
    gCompileInfo.xmemCodeStart = makeAddr24(0x12, 0xE000);
    gCompileInfo.xmemCodeEnd = makeAddr24(0x12, 0xE100);
    openFor("prog.c");

    mapAddMacro("X", 5);
    mapAddMacro("X", 6);
    // A call is attached to the entry reported last. With no entry yet there is no caller, so the
    // name must not appear anywhere in the golden text.
    mapAddCall("dropped");   // before any entry
    // The third argument decides the size column. With 0 the row shows an asterisk, even though
    // premain is given an end five bytes on; with 1 the size is worked out from the end address.
    mapAddFunction("premain", makeAddr24(0, 0x1000), 0, 11);
    mapAddCall("main");
    mapSetFunctionEnd("premain", makeAddr24(0, 0x1005));
    mapAddFunction("main", makeAddr24(0, 0x1234), 1, 20);
    mapAddCall("helper");
    mapAddCall("fact");
    // No function of this name is ever reported, so the call graph leaves it out. The second call
    // to fact below adds no second branch either.
    mapAddCall("missing");
    mapAddCall("fact");
    mapSetFunctionEnd("main", makeAddr24(0, 0x1234 + 120));
    mapAddFunction("fact", makeAddr24(0x12, 0xE000), 1, 30);
    mapAddCall("fact");
    mapAddCall("helper");
    mapSetFunctionEnd("fact", makeAddr24(0x12, 0xE000));   // ends where it starts
    mapAddFunction("helper", makeAddr24(0, 0x1300), 1, 40);
    mapAddCall("leaf");
    mapSetFunctionEnd("helper", makeAddr24(0, 0x1310));
    mapAddFunction("leaf", makeAddr24(0, 0x1310), 0, 41);
    // An end for a name without an entry is ignored and makes no row.
    mapSetFunctionEnd("nothing", makeAddr24(0, 0x1400));
    writeMapFile();

    // Functions are listed by address, not in the order reported: fact lies in bank 12 and comes
    // last although it was added third. In the graph a function's callees are printed in full
    // once. Here helper is expanded under fact, so main's own call to it only says "see above",
    // and fact calling itself is marked instead of being followed without end.
    EXPECT_EQ(fileBytes(folder_.file("prog.map")),
        "// Compilers view of MMU. Note these values are determined by the origin statements in the BIOS.\r\n"
        "//Segment           Origin     Size\r\n"
        "Root Code           00:0000    001a2c\r\n"
        "Root Data           00:dfff    000fff\r\n"
        "Xmem Code           12:e000    000100\r\n"
        "\r\n"
        "\r\n"
        "\r\n"
        "// Function mapping and source reference.\r\n"
        "// * The size of labels is indeterminate and so is denoted with an asterisk.\r\n"
        "//  Addr     Size   Function                        File                         Line Num\r\n"
        "    1000        *   premain                         \\prog.c                            11\r\n"
        "    1234      120   main                            \\prog.c                            20\r\n"
        "    1300       16   helper                          \\prog.c                            40\r\n"
        "    1310        *   leaf                            \\prog.c                            41\r\n"
        " 12:e000       16   fact                            \\prog.c                            30\r\n"
        "\r\n"
        "\r\n"
        "// Global/static data symbol mapping and source reference.\r\n"
        "//  Addr     Size   Symbol                          File                         Line Num  Type\r\n"
        "\r\n"
        "// Parameter and local auto symbol mapping and source reference.\r\n"
        "//Offset Rel. to     Size   Symbol                          File                         Line Num  Type\r\n"
        "\r\n"
        "\r\n"
        "// Macro listing and source reference.\r\n"
        "//  Name                           File                         Line Num\r\n"
        "   X                               \\prog.c                             5\r\n"
        "   X                               \\prog.c                             6\r\n"
        "\r\n"
        "\r\n"
        "// Function call graph.\r\n"
        "premain\r\n"
        "   main\r\n"
        "      fact\r\n"
        "         fact->***recurses***\r\n"
        "         helper\r\n"
        "            leaf\r\n"
        "      helper->**see above**\r\n");
    // Writing also closes the stream and empties the index, so the next map starts with no entries
    // and no current caller.
    EXPECT_EQ(gMapStream, nullptr);
    EXPECT_TRUE(gMapIndex.empty());
    EXPECT_EQ(gMapCurrentEntry, nullptr);
}

TEST_F(MapFileTest, AddressAndFileColumns)
{
    // Bank 0 is printed as three blanks, so both forms are seven characters wide and the columns
    // stay aligned. Offsets are four lower-case hex digits with leading zeros.
    const struct {
        ADDR24 address;
        const char* text;
    } addresses[] = {
        {makeAddr24(0, 0x1234), "   1234"},
        {makeAddr24(0, 0x0007), "   0007"},
        {makeAddr24(0x12, 0xE000), "12:e000"},
        {makeAddr24(0x01, 0x00AB), "01:00ab"},
    };
    for (const auto& row : addresses)
        EXPECT_EQ(writeMapAddress(row.address), row.text);

    // A path with a folder is shortened to its last backslash and what follows; a bare name is
    // kept as it is. If that is still too long the front is cut: the 40 characters of
    // "\a_source_file_name_of_many_characters.c" become the last 31.
    const struct {
        const char* path;
        const char* column;
    } files[] = {
        {"prog.c", "prog.c"},
        {"C:\\work\\prog.c", "\\prog.c"},
        {"C:\\a\\very\\long\\folder\\name\\for\\the\\source\\prog.c", "\\prog.c"},
        {"C:\\src\\a_source_file_name_of_many_characters.c", "_file_name_of_many_characters.c"},
        {"C:\\src\\makefile", "\\makefile"},
    };
    for (const auto& row : files)
        EXPECT_EQ(shortMapFileName(row.path), row.column) << row.path;
}

TEST_F(MapFileTest, TheMapGoesBesideTheSourceCutOnlyAtTheFileNamesDot)
{
    // The folder's own name has a dot. For "v1.2\prog", which has no extension, a cut at the last
    // dot of the whole path would give "v1.map"; the check after the loop makes sure no such file
    // appears.
    ASSERT_TRUE(CreateDirectoryA(folder_.file("v1.2").c_str(), nullptr));
    const struct {
        const char* source;
        const char* map;
    } rows[] = {
        {"prog.c", "prog.map"},
        {"v1.2\\prog", "v1.2\\prog.map"},
        {"v1.2\\two.dots.c", "v1.2\\two.dots.map"},
    };
    for (const auto& row : rows) {
        // Each map is written, and so closed, before the next is opened. No entries are reported,
        // so these maps hold only the fixed text.
        openFor(row.source);
        writeMapFile();
        EXPECT_TRUE(exists(row.map)) << row.source;
    }
    EXPECT_FALSE(exists("v1.map"));
    // Without "premain" the graph says so.
    EXPECT_NE(fileBytes(folder_.file("prog.map")).find("// Function call graph.\r\nNo call graph information available.\r\n"),
              std::string::npos);
}

// Three hand-made symbols go through the map: a global from an enciphered library, a global from a
// plain file and a local. Only the first may lose its name.
TEST_F(MapFileTest, SymbolsOfAnEncipheredLibraryAreHidden)
{
    folder_.addFile("SECRET.LIB", encipherLibraryText("/*** BeginHeader */\n/*** EndHeader */\nint hidden;\n", 7));
    const std::string library = folder_.file("SECRET.LIB");
    const std::string plain = folder_.file("prog.c");

    // Zeroed entries with room for dimensions, as the table keeps them.
    std::vector<uint64_t> storage(3 * 16, 0);
    // Each entry gets 16 words of 8 bytes, 128 bytes in all, and the 64-bit words give it its
    // alignment. A symbol that outgrew this would run into the next one.
    auto entryAt = [&](int i) { return reinterpret_cast<symbol*>(storage.data() + 16 * i); };
    const struct {
        const char* name;
        const char* file;
        uint8_t kind;
        int16_t value;
        uint16_t line;
    } rows[] = {
        {"hidden", library.c_str(), 1, 0, 3},
        {"shown", plain.c_str(), 1, 0, 4},
        {"count", plain.c_str(), 2, -4, 9},
    };
    for (int i = 0; i < 3; ++i) {
        symbol* entry = entryAt(i);
        // The entries only point at these strings and at the two paths above, which therefore have
        // to outlive writeMapFile.
        entry->name = const_cast<char*>(rows[i].name);
        entry->file = rows[i].file;
        entry->kind = rows[i].kind;
        entry->typeCode = kTypeInt;
        entry->value = rows[i].value;
        entry->line = rows[i].line;
        entry->size = 2;
        // Two bytes apart, as each symbol has size 2: the globals land at c000 and c002. The
        // local's row shows its value, -4, as an offset from IX instead of this address.
        entry->address = makeAddr24(0, static_cast<uint16_t>(0xC000 + 2 * i));
        entry->entryEnd = -1;
    }
    openFor("prog.c");
    mapAddSymbol(entryAt(0));
    mapAddSymbol(entryAt(1));
    mapAddLocalCopy("main", entryAt(2), 1);
    writeMapFile();

    const std::string map = fileBytes(folder_.file("prog.map"));
    // rfind with position 0 can only match at the very start, so this checks that the notice is
    // the first line of the map.
    EXPECT_EQ(map.rfind("Encrypted file symbols will show as \"####\"\r\n", 0), 0u) << map;
    // Only the name is replaced by "####"; the address, size, library file and line number stay
    // readable.
    EXPECT_NE(map.find("    c000        2   ####                            \\SECRET.LIB                         3  "),
              std::string::npos) << map;
    EXPECT_NE(map.find("    c002        2   shown                           \\prog.c                             4  "),
              std::string::npos) << map;
    EXPECT_NE(map.find("      -4      IX        2   main:count                      \\prog.c                             9  "),
              std::string::npos) << map;
    EXPECT_TRUE(gMapSymbolList.empty());
}

TEST_F(MapFileTest, AWholeCompileMapsTheBiosAndTheProgram)
{
    // The check looks at the bit of value 2 alone, so other bits of the result may be set.
    ASSERT_EQ(compileText("#define Y 1\n#define Y 2\n#asm\nmain::\n    call walk\n    ret\nwalk::\n    call walk\n    ret\n#endasm\n") & 2,
              0) << joined();
    const std::string map = fileBytes(folder_.file("prog.map"));
    // The heading with its line end is 37 characters long, so the Root Code row must follow it
    // directly. If both texts were missing, npos + 37 would wrap to 36 and the check would still
    // fail.
    EXPECT_EQ(map.find("Root Code           00:"), map.find("//Segment           Origin     Size\r\n") + 37) << map;
    EXPECT_NE(map.find("   main                            \\prog.c    "), std::string::npos)
        << map;
    size_t defines = 0;
    for (size_t at = map.find("   Y    "); at != std::string::npos; at = map.find("   Y    ", at + 1))
        ++defines;
    EXPECT_EQ(defines, 2u);
    // The program defines no premain, so that root comes from the BIOS. The calls in the assembly
    // text must reach the graph as well, including walk calling itself.
    EXPECT_NE(map.find("\r\npremain\r\n   main\r\n      walk\r\n         walk->***recurses***\r\n"), std::string::npos)
        << map.substr(map.find("// Function call graph."));
}

// The line number of the map's first row that names the entry (-1: none).
int mapLineOf(const std::string& map, const std::string& name)
{
    // The blanks on both sides keep "one" from matching the row of "one:a". Names in the call
    // graph are followed by a line end, not a blank, so they do not match.
    for (size_t at = map.find("   " + name + " "); at != std::string::npos;
         at = map.find("   " + name + " ", at + 1)) {
        const size_t end = map.find("\r\n", at);
        const std::string row = map.substr(at, end - at);
        const size_t file = row.find('\\');
        if (file == std::string::npos)
            continue;
        // Starts at the first blank after the file name, so digits in the address, the size or the
        // file name are not taken for the line number. stoi then stops at the first character that
        // is not a digit.
        const size_t number = row.find_first_of("0123456789", row.find(' ', file));
        if (number != std::string::npos)
            return std::stoi(row.substr(number));
    }
    return -1;
}

TEST_F(MapFileTest, EachNameIsMappedAtTheLineThatDefinesIt)
{
    ASSERT_EQ(compileText("int g;\n"
                          "#define TWICE(x) ((x) + (x))\n"
                          "int one(int a)\n"
                          "{\n"
                          "    return a;\n"
                          "}\n"
                          "int two(int b) { return b; }\n"
                          "int three(int);\n"
                          "\n"
                          "#asm\n"
                          "lab::\n"
                          "    ret\n"
                          "#endasm\n"
                          "int h;\n"
                          "int\n"
                          "three(int c)\n"
                          "{\n"
                          "    return TWICE(c);\n"
                          "}\n"
                          "main()\n"
                          "{\n"
                          "    long m;\n"
                          "    g = one(1) + two(2) + three(3);\n"
                          "}\n") & 2,
              0) << joined();
    const std::string map = fileBytes(folder_.file("prog.map"));
    // A kit library's labels at their own lines, read from the library.
    const std::string library = fileBytes(folder_.file("RTFRAME.LIB"));
    const auto lineInLibrary = [&](const std::string& label) {
        const size_t at = library.find("\n" + label + "::");
        return at == std::string::npos ? -1 : static_cast<int>(std::count(library.begin(), library.begin() + at, '\n')) + 2;
    };
    const struct {
        const char* name;
        int line;
    } rows[] = {
        {"g", 1}, {"TWICE", 2}, {"one", 3}, {"one:a", 3}, {"two", 7}, {"two:b", 7}, {"lab", 11},
        {"h", 14}, {"three", 15}, {"three:c", 16}, {"main", 20},
        {"sspixffn_", lineInLibrary("sspixffn_")}, {"sspixfn_", lineInLibrary("sspixfn_")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(mapLineOf(map, row.name), row.line) << row.name << "\n" << map;
}

TEST_F(MapFileTest, TheBiosMapsTheSameAfterAnEarlierCompile)
{
    // The compiler's own macros are defined before any source line is read:
    // the line where the last compile stopped is none of theirs.
    ASSERT_EQ(compileBios() & 2, 0) << joined();
    // Read now because the second BIOS compile writes to the same file.
    const std::string first = fileBytes(folder_.file("PallexBios.map"));
    // This source is eight lines long, so the compiler stops at a line that could show up in the
    // next map if it were carried over.
    ASSERT_EQ(compileText("int g;\n\n\n\nmain()\n{\n    g = 1;\n}\n") & 2, 0) << joined();
    ASSERT_EQ(compileBios() & 2, 0) << joined();
    EXPECT_EQ(fileBytes(folder_.file("PallexBios.map")), first);
}

TEST_F(MapFileTest, AWholeCompileGivesTheRootDataFromTheBiosOriginAndAnEmptyXmemSegment)
{
    // The kit's BIOS says "#rvarorg rootdata 0x0 0xCFFF" and places no root
    // variables or xmem code of its own (its xmem code starts behind the
    // 256 bytes it keeps for the pointer check's page table); the program's
    // 24 bytes of root data lie below 0xCFFF, and it has no xmem code.
    ASSERT_EQ(compileText("int g[10];\nlong s;\nmain() { g[1] = 2; s = 3; }\n") & 2, 0) << joined();
    const std::string map = fileBytes(folder_.file("prog.map"));
    // Ten ints of 2 bytes and one long of 4 make 24 bytes, which is 18 in the hexadecimal size
    // column.
    EXPECT_NE(map.find("Root Data           00:cfff    000018\r\n"), std::string::npos) << map;
    // An empty segment still gets its row, with its origin and a size of zero.
    EXPECT_NE(map.find("Xmem Code           10:e100    000000\r\n"), std::string::npos) << map;
}

}  // namespace
