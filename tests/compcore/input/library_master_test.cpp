// The library directory, the scan of a library, its index files and the
// lookups of the library master.
#include "tests/compcore/input/library_fixture.h"

#include "tests/support/in_memory_editor.h"
#include "compcore/base/exceptions.h"
#include "compcore/base/path_completion.h"
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_index.h"
#include "compcore/input/lib_master.h"
#include "compcore/input/lib_scan.h"
#include "compcore/input/line_supplier.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "platform/services/shell_settings.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

class LibraryMasterTest : public LibraryTest {
protected:
    static QLibEntry* library(QLibMaster* master, const std::string& path)
    {
        for (auto* node = master->libraries.head(); node; node = node->next)
            if (path == node->item->path.text())
                return node->item;
        return nullptr;
    }
    static std::vector<QModEntry*> modules(QLibEntry* entry)
    {
        std::vector<QModEntry*> list;
        for (auto* node = entry->entries.head(); node; node = node->next)
            list.push_back(node->item);
        return list;
    }
    static std::vector<std::string> names(const QModEntry* module)
    {
        std::vector<std::string> list;
        for (auto* node = module->names.head(); node; node = node->next)
            list.push_back(node->item->text());
        return list;
    }
    static std::vector<std::string> libraryPaths(QLibMaster* master)
    {
        std::vector<std::string> list;
        for (auto* node = master->libraries.head(); node; node = node->next)
            list.push_back(node->item->path.text());
        return list;
    }
    size_t progressCount(unsigned number, const std::string& path)
    {
        const std::string line = formatted(number, path.c_str());
        return static_cast<size_t>(std::count(progress().begin(), progress().end(), line));
    }
    // Scans a library text written to the installation; the first error's
    // message and line when the scan fails.
    void scanText(const std::string& text, QLibEntry*& modules, QLibEntry*& descriptions)
    {
        install().write("T.LIB", text);
        modules = gModuleMaster->libraries.add(new QLibEntry(install().file("T.LIB").c_str()));
        descriptions = gDescriptionMaster->libraries.add(new QLibEntry(install().file("T.LIB").c_str()));
        scanLibrary(install().file("T.LIB").c_str(), modules, descriptions);
    }
};

}  // namespace

TEST_F(LibraryMasterTest, TheFixtureDirectoryLoadsEveryLibraryAndItsDescriptions)
{
    load();
    const std::vector<std::string> expected = {installed("DEFAULT.H"), installed("MATHX.LIB"), installed("SECRET.LIB")};
    EXPECT_EQ(libraryPaths(gModuleMaster), expected);
    EXPECT_EQ(libraryPaths(gDescriptionMaster), expected);
    EXPECT_TRUE(boxes_.boxes().empty());

    QLibEntry* mathx = library(gModuleMaster, installed("MATHX.LIB"));
    const auto mods = modules(mathx);
    ASSERT_EQ(mods.size(), 3u);
    EXPECT_EQ(names(mods[0]), (std::vector<std::string>{"mx_square"}));
    EXPECT_EQ(names(mods[1]), (std::vector<std::string>{"mx_mul", "mx_add", "mx_sub"}));
    EXPECT_EQ(names(mods[2]), (std::vector<std::string>{"mx_long"}));
    // The header comment ends on line 10; the body starts with the
    // "endheader" line 12. The blank lines of the description are counted.
    EXPECT_EQ(mods[0]->headerLine, 10);
    EXPECT_EQ(mods[0]->bodyLine, 12);
    EXPECT_EQ(mods[1]->headerLine, 19);
    EXPECT_EQ(mods[1]->bodyLine, 23);
    EXPECT_EQ(mods[2]->headerLine, 32);
    EXPECT_EQ(mods[2]->bodyLine, 34);
    const std::string text = install().read("MATHX.LIB");
    EXPECT_EQ(mods[0]->headerStart, text.find("\r\nint mx_square(int x);") + 2);
    EXPECT_EQ(mods[0]->headerEnd, text.find("/*** endheader"));
    EXPECT_EQ(mods[0]->bodyStart, mods[0]->headerEnd);
    EXPECT_EQ(mods[0]->bodyEnd, text.find("/*** beginheader mx_mul"));
    EXPECT_EQ(mods[2]->bodyEnd, text.size());

    QLibEntry* descriptions = library(gDescriptionMaster, installed("MATHX.LIB"));
    const auto described = modules(descriptions);
    ASSERT_EQ(described.size(), 2u);
    EXPECT_EQ(names(described[0]), (std::vector<std::string>{"mx_square"}));
    EXPECT_EQ(described[0]->bodyStart, text.find("\r\n\r\n\r\nmx_square") + 2);
    EXPECT_EQ(names(described[1]), (std::vector<std::string>{"lib_version"}));
    // The enciphered library scans like its plain source, at file offsets.
    QLibEntry* secret = library(gModuleMaster, installed("SECRET.LIB"));
    const auto hidden = modules(secret);
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(names(hidden[0]), (std::vector<std::string>{"sc_hidden"}));
    EXPECT_EQ(hidden[0]->headerLine, 1);
    EXPECT_EQ(hidden[0]->bodyLine, 3);
    EXPECT_EQ(hidden[1]->bodyLine, 13);
    const std::string secretText = install().read("SECRET.LIB");
    const uint32_t bodyOffset = static_cast<uint32_t>(secretText.find('\0') + 17);
    EXPECT_EQ(hidden[0]->headerEnd - bodyOffset, install().read("SECRET.SRC").find("/*** endheader"));
    EXPECT_EQ(modules(library(gDescriptionMaster, installed("SECRET.LIB"))).size(), 1u);
}

TEST_F(LibraryMasterTest, DirectoryLines)
{
    install().write("SUB.LIB", "/*** beginheader s */\r\n/*** endheader */\r\n");
    CreateDirectoryA(install().file("LIBS").c_str(), nullptr);
    install().write("LIBS\\DEEP.LIB", "");
    install().write("Lib.dir", std::string("* comment\r\n") + "  ;x\r\n" + "SUB\r\n" + "\r\n" +
                                   "LIBS\\DEEP.LIB\t; trailing comment\r\n" + "MISSING.LIB\r\n" + install().file("MATHX") +
                                   "\r\n");
    load();
    EXPECT_EQ(libraryPaths(gModuleMaster),
              (std::vector<std::string>{installed("SUB.LIB"), installed("LIBS\\DEEP.LIB"), installed("MATHX.LIB")}));
    ASSERT_EQ(boxes_.boxes().size(), 2u);
    const std::string directory = install().file("Lib.dir");
    EXPECT_EQ(boxes_.boxes()[0].text, formatted(2210, directory.c_str(), "  ", install().file("  .lib").c_str()));
    EXPECT_EQ(boxes_.boxes()[1].text,
              formatted(2210, directory.c_str(), "MISSING.LIB", install().file("MISSING.LIB").c_str()));
    // A relative name is looked for beside the installation first.
    EXPECT_EQ(progressCount(137, ""), 1u);
    DeleteFileA(install().file("LIBS\\DEEP.LIB").c_str());
    DeleteFileA(install().file("LIBS\\DEEP.MD1").c_str());
    DeleteFileA(install().file("LIBS\\DEEP.HX1").c_str());
    RemoveDirectoryA(install().file("LIBS").c_str());
}

TEST_F(LibraryMasterTest, ALibraryListedManyTimesIsReadOnce)
{
    install().write("SUB.LIB", "/*** beginheader s */\r\n/*** endheader */\r\n");
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += i % 2 ? "SUB\r\n" : "sub.lib\r\n";
    install().write("Lib.dir", lines + install().file("MATHX") + "\r\n" + "SUB\r\n");
    load();
    EXPECT_EQ(libraryPaths(gModuleMaster), (std::vector<std::string>{installed("SUB.LIB"), installed("MATHX.LIB")}));
    EXPECT_EQ(libraryPaths(gDescriptionMaster), (std::vector<std::string>{installed("SUB.LIB"), installed("MATHX.LIB")}));
}

// The index files a load could write, in the folders a line could reach.
std::vector<std::string> indexLikeFiles(const std::vector<std::string>& folders)
{
    std::vector<std::string> found;
    for (const std::string& folder : folders)
        for (const char* pattern : {"*.MD1", "*.HX1", "vrx*.tmp"})
            for (const std::string& name : filesMatching(folder, pattern))
                found.push_back(folder + name);
    std::sort(found.begin(), found.end());
    return found;
}

// A line naming a folder (the installation's parent, a subfolder, a root),
// a completion cut at the path limit, or a file that would be its own index
// is refused: the load writes nothing for it anywhere. A relative line that
// steps out and back in names its library by its plain full path.
TEST_F(LibraryMasterTest, ALineNamingNoLibraryFileIsRefusedAndNothingIsWritten)
{
    install().write("SUB.LIB", "/*** beginheader s */\r\n/*** endheader */\r\n");
    install().write("OLD.MD1", "the user's own file");
    CreateDirectoryA(install().file("LIBS").c_str(), nullptr);
    const std::string folder = install().path();
    const std::string parent = folder.substr(0, folder.find_last_of('\\', folder.size() - 2) + 1);
    const std::string inner = folder.substr(parent.size(), folder.size() - parent.size() - 1);
    // Steps up, cut by the completion at the path limit right after a "..":
    // what is left names a folder that exists.
    const size_t shift = (kPathLimit - 1 + 3 * 100 - folder.size()) % 3;
    std::string climb = shift == 1 ? "" : shift == 2 ? ".\\.\\" : ".\\";
    while (climb.size() + 3 + 2 <= 254)
        climb += "..\\";
    climb += "..";
    const std::vector<std::string> refused = {"..", "LIBS.", folder.substr(0, 3) + ".", climb, "OLD.MD1"};
    std::string lines;
    for (const std::string& line : refused)
        lines += line + "\r\n";
    install().write("Lib.dir", lines + "..\\" + inner + "\\SUB\r\nSUB.LIB\r\n");
    const std::vector<std::string> folders = {folder, parent, folder.substr(0, 3)};
    const std::vector<std::string> before = indexLikeFiles(folders);

    load();
    EXPECT_EQ(libraryPaths(gModuleMaster), (std::vector<std::string>{installed("SUB.LIB")}));
    ASSERT_EQ(boxes_.boxes().size(), refused.size());
    for (size_t i = 0; i < refused.size(); ++i) {
        std::string upper = refused[i];
        CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
        const std::string found = (i == 2 ? upper : install().file(upper)).substr(0, kPathLimit);
        EXPECT_EQ(boxes_.boxes()[i].text,
                  formatted(2181, install().file("Lib.dir").c_str(), upper.c_str(), found.c_str()))
            << refused[i];
    }
    std::vector<std::string> expected = before;
    expected.push_back(install().file("SUB.HX1"));
    expected.push_back(install().file("SUB.MD1"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(indexLikeFiles(folders), expected);
    EXPECT_EQ(install().read("OLD.MD1"), "the user's own file");
    RemoveDirectoryA(install().file("LIBS").c_str());
}

namespace {

std::string upper(std::string text)
{
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A copy of the directory outside the installation, chosen as the library
// directory file (as Options > Compiler sets it): a relative name is looked
// for beside the copy first, then in the installation. A line naming no file
// is told in one box naming the paths looked at, which the next loads do not
// repeat while the line stays as it is; a file put in place later is read by
// the next load, quick or not. A "#use" of a library no usable line lists says
// why: the line naming it and the paths looked at, or that no line names it.
TEST_F(LibraryMasterTest, ARelativeNameIsLookedForBesideTheDirectoryFileThenInTheInstallation)
{
    const LibFolder user;
    const std::string module = "/*** beginheader own */\r\nint own;\r\n/*** endheader */\r\n";
    for (const char* name : {"BOTH.LIB", "BESIDE.LIB", "SUB\\DEEP.LIB"}) {
        CreateDirectoryA(user.file("SUB").c_str(), nullptr);
        user.write(name, module);
    }
    CreateDirectoryA(user.file("FOLDER.LIB").c_str(), nullptr);
    install().write("BOTH.LIB", module);
    install().write("INSTALLED.LIB", module);
    user.write("Lib.dir", "DEFAULT.H\r\nboth.lib\r\nBESIDE\r\nINSTALLED.LIB\r\nNOWHERE.LIB\r\nSUB\\DEEP.LIB\r\nFOLDER.LIB\r\n" +
                              install().file("MATHX.LIB") + "\r\n");
    lstrcpynA(gLibDirFile, user.file("Lib.dir").c_str(), sizeof gLibDirFile);
    const std::string directory = user.file("Lib.dir");
    const std::string nowhere = user.file("NOWHERE.LIB") + ", " + install().file("NOWHERE.LIB");
    const std::vector<std::string> boxes = {
        formatted(2210, directory.c_str(), "NOWHERE.LIB", nowhere.c_str()),
        formatted(2181, directory.c_str(), "FOLDER.LIB", user.file("FOLDER.LIB").c_str())};

    load();
    const std::vector<std::string> listedPaths = {installed("DEFAULT.H"), upper(user.file("BOTH.LIB")), upper(user.file("BESIDE.LIB")),
                                                  installed("INSTALLED.LIB"), upper(user.file("SUB\\DEEP.LIB")),
                                                  installed("MATHX.LIB")};
    EXPECT_EQ(libraryPaths(gModuleMaster), listedPaths);
    EXPECT_EQ(libraryPaths(gDescriptionMaster), listedPaths);
    std::vector<std::string> shown;
    for (const RecordedBox& box : boxes_.boxes())
        shown.push_back(box.text);
    EXPECT_EQ(shown, boxes);

    // The next loads (a compile with the BIOS, then the program's) repeat no box.
    for (const bool quick : {false, true}) {
        boxes_.clear();
        load(quick);
        EXPECT_TRUE(boxes_.boxes().empty()) << boxes_.boxes()[0].text;
    }

    startCompile("#use \"nowhere.lib\"\r\n#use folder.lib\r\n#use \"C:\\\\X\\\\UNLISTED.LIB\"\r\nint y;\r\n");
    compileAll();
    std::vector<std::string> errors;
    for (const Listed& entry : listed())
        errors.push_back(messageOf(entry));
    const std::vector<std::string> expected = {
        formatted(2211, "NOWHERE.LIB", nowhere.c_str()),
        formatted(2212, "FOLDER.LIB", user.file("FOLDER.LIB").c_str()),
        formatted(2002, "C:\\X\\UNLISTED.LIB", directory.c_str())};
    ASSERT_EQ(errors.size(), expected.size()) << ::testing::PrintToString(errors);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(endsWith(errors[i], expected[i])) << errors[i];
    endCompile();

    // Put in place, the library is read by the next quick load; gone again,
    // its line is told again and a "#use" no longer finds its old entries.
    user.write("NOWHERE.LIB", module);
    boxes_.clear();
    load(true);
    EXPECT_NE(library(gModuleMaster, upper(user.file("NOWHERE.LIB"))), nullptr);
    EXPECT_TRUE(boxes_.boxes().empty()) << "the folder's line was told before";
    user.remove("NOWHERE.LIB");
    boxes_.clear();
    load(true);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, boxes[0]);
    clearErrorList();
    startCompile("#use \"NOWHERE.LIB\"\r\nint y;\r\n");
    compileAll();
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_TRUE(endsWith(messageOf(listed()[0]), expected[0])) << messageOf(listed()[0]);
    RemoveDirectoryA(user.file("FOLDER.LIB").c_str());
    user.remove("SUB\\DEEP.LIB");
    RemoveDirectoryA(user.file("SUB").c_str());
}

TEST_F(LibraryMasterTest, AMissingDirectoryFileChangesNothing)
{
    load();
    const auto before = libraryPaths(gModuleMaster);
    install().remove("Lib.dir");
    EXPECT_EQ(loadLibraryDirectory(gExeDir, false), 1);
    EXPECT_EQ(libraryPaths(gModuleMaster), before);
}

TEST_F(LibraryMasterTest, TheFirstLoadWritesTheIndexFilesAndTheNextReadsThem)
{
    load();
    ASSERT_TRUE(install().exists("DEFAULT.MD1"));
    ASSERT_TRUE(install().exists("DEFAULT.HX1"));
    // DEFAULT.H: one module without names; its header is one line.
    const std::string path = installed("DEFAULT.H");
    const std::string md1 = install().read("DEFAULT.MD1");
    const std::string text = install().read("DEFAULT.H");
    std::string expected;
    auto u16 = [&](uint32_t v) { expected += static_cast<char>(v & 0xFF); expected += static_cast<char>(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    u32(kBaseTime);
    u16(static_cast<uint32_t>(path.size() + 1));
    expected += path;
    expected += '\0';
    u16(1);
    u32(static_cast<uint32_t>(text.find("#define")));
    u32(static_cast<uint32_t>(text.find("/*** endheader")));
    u16(1);
    u32(static_cast<uint32_t>(text.find("/*** endheader")));
    u32(static_cast<uint32_t>(text.size()));
    u16(3);
    u16(0);
    EXPECT_EQ(md1, expected);

    // The second load reads the index: no scan (the library could not be read).
    progress().clear();
    gLibDirTime = 0;
    HANDLE locked = CreateFileA(install().file("MATHX.LIB").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    load();
    CloseHandle(locked);
    EXPECT_TRUE(boxes_.boxes().empty());
    EXPECT_EQ(progressCount(146, installed("MATHX.MD1")), 0u);
    ASSERT_NE(library(gModuleMaster, installed("MATHX.LIB")), nullptr);
    EXPECT_EQ(modules(library(gModuleMaster, installed("MATHX.LIB"))).size(), 3u);
}

TEST_F(LibraryMasterTest, ATouchedLibraryIsScannedAgainAndItsIndexRewritten)
{
    load();
    install().write("MATHX.LIB", install().read("MATHX.LIB") + "/*** beginheader mx_new */\r\n/*** endheader */\r\n");
    install().setTime("MATHX.LIB", kBaseTime + 10);
    const std::string before = install().read("MATHX.MD1");
    load();
    EXPECT_EQ(modules(library(gModuleMaster, installed("MATHX.LIB"))).size(), 4u);
    EXPECT_NE(install().read("MATHX.MD1"), before);

    // A quick load re-reads only what changed, with the 811 line.
    progress().clear();
    install().setTime("MATHX.LIB", kBaseTime + 20);
    load(true);
    EXPECT_EQ(progressCount(811, installed("MATHX.LIB")), 1u);
    EXPECT_EQ(progressCount(145, installed("DEFAULT.H")), 0u);
    EXPECT_EQ(modules(library(gModuleMaster, installed("MATHX.LIB"))).size(), 4u);
}

TEST_F(LibraryMasterTest, DamagedIndexFilesAreIgnoredAndTheLibraryScannedAgain)
{
    load();
    const std::string good = install().read("MATHX.MD1");
    const size_t pathLength = installed("MATHX.LIB").size() + 1;
    const size_t entries = 6 + pathLength;   // the entry count
    const size_t firstName = entries + 2 + 22;
    std::string hugeL = good;
    hugeL[4] = '\xFF';
    hugeL[5] = '\x7F';
    std::string hugeN = good;
    hugeN[entries] = '\xFF';
    hugeN[entries + 1] = '\xFF';
    std::string namePastEnd = good.substr(0, firstName) + std::string("\xF0\x00", 2) + "mx";
    std::string outOfOrder = good;
    outOfOrder[entries + 2 + 4] = '\xFF';   // header end far past the body start
    outOfOrder[entries + 2 + 5] = '\xFF';
    std::string foreign = good;
    const size_t nameAt = foreign.find("MATHX.LIB");
    foreign.replace(nameAt, 9, "DEFAULT.H");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 3)},
        {"huge path length", hugeL},
        {"huge entry count", hugeN},
        {"name past the end", namePastEnd},
        {"offsets out of order", outOfOrder},
        {"path of another library", foreign},
        {"trailing bytes", good + "x"},
    };
    for (const auto& c : cases) {
        install().write("MATHX.MD1", c.bytes);
        progress().clear();
        gLibDirTime = 0;   // a full load
        load();
        EXPECT_EQ(progressCount(146, installed("MATHX.MD1")), 1u) << c.name;
        EXPECT_EQ(install().read("MATHX.MD1"), good) << c.name;
        EXPECT_EQ(modules(library(gModuleMaster, installed("MATHX.LIB"))).size(), 3u) << c.name;
    }
}

TEST_F(LibraryMasterTest, EveryDescriptionNameTheScanKeepsComesBackFromTheIndex)
{
    const std::string longName(49, 'd');
    install().write("DESC.LIB", "/* START FUNCTION DESCRIPTION ***\r\n" + longName + "xyz\r\nText.\r\nEND ***/\r\n"
                                "/* START FUNCTION DESCRIPTION ***\r\n  indented\r\nText.\r\nEND ***/\r\n"
                                "/*** beginheader d_one */\r\n/*** endheader */\r\n");
    install().write("Lib.dir", install().read("Lib.dir") + "DESC.LIB\r\n");
    load();
    const std::string index = install().read("DESC.HX1");
    ASSERT_FALSE(index.empty());

    progress().clear();
    gLibDirTime = 0;   // a full load reads the index files
    load();
    EXPECT_EQ(progressCount(146, installed("DESC.HX1")), 0u);
    EXPECT_EQ(progressCount(146, installed("DESC.MD1")), 0u);
    EXPECT_EQ(install().read("DESC.HX1"), index);
    const auto descriptions = modules(library(gDescriptionMaster, installed("DESC.LIB")));
    ASSERT_EQ(descriptions.size(), 2u);
    EXPECT_EQ(names(descriptions[0]), std::vector<std::string>{longName});
    EXPECT_EQ(names(descriptions[1]), std::vector<std::string>{""});
    EXPECT_EQ(modules(library(gModuleMaster, installed("DESC.LIB"))).size(), 1u);
}

TEST_F(LibraryMasterTest, HeaderNamesAndStructureErrors)
{
    QLibEntry* mods = nullptr;
    QLibEntry* descs = nullptr;
    scanText("/*** beginheader a, b,\r\n   c */\r\n/*** endheader */\r\n"
             "/*** beginheader " + std::string(40, 'n') + " */\r\n/*** endheader */\r\n",
             mods, descs);
    const auto list = modules(mods);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(names(list[0]), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list[0]->headerStart, list[0]->headerEnd);   // the header part is empty
    EXPECT_EQ(names(list[1]), (std::vector<std::string>{std::string(32, 'n')}));

    const struct {
        const char* text;
        unsigned number;
        int line;
    } errors[] = {
        {"x\r\n/*** beginheader a */\r\nint a;\r\n/*** beginheader b */\r\n", 2122, 4},
        {"x\r\n\r\n/*** endheader */\r\n", 2123, 3},
        {"/*** beginheader a */\r\n/*** endheader */\r\n/*** beginheader b,\r\n c */\r\nint b;\r\n", 2124, 4},
    };
    for (const auto& e : errors) {
        clearErrorList();
        gSuppressErrors = 0;
        EXPECT_THROW(scanText(e.text, mods, descs), xCCErrOvflo) << e.number;
        const auto entries = listed();
        ASSERT_EQ(entries.size(), 1u) << e.number;
        EXPECT_EQ(entries[0].line, e.line) << e.number;
        EXPECT_NE(entries[0].text.find(text(e.number)), std::string::npos) << entries[0].text;
        EXPECT_STREQ(getErrorFileName(), install().file("T.LIB").c_str());
    }
    gSuppressErrors = 0;
}

TEST_F(LibraryMasterTest, ALibraryThatCannotBeOpenedHasNoModules)
{
    QLibEntry* mods = gModuleMaster->libraries.add(new QLibEntry("C:\\NO\\SUCH.LIB"));
    QLibEntry* descs = gDescriptionMaster->libraries.add(new QLibEntry("C:\\NO\\SUCH.LIB"));
    scanLibrary("C:\\NO\\SUCH.LIB", mods, descs);
    EXPECT_EQ(mods->entries.count(), 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, formatted(728, "C:\\NO\\SUCH.LIB"));
}

TEST_F(LibraryMasterTest, FindLibraryFunction)
{
    load();
    QModEntry* entry = nullptr;
    EXPECT_TRUE(findLibraryFunction("mx_square", &entry, nullptr));
    EXPECT_EQ(entry->library, library(gDescriptionMaster, installed("MATHX.LIB")));
    // Described by MATHX.LIB and SECRET.LIB: only the "in" form finds it.
    EXPECT_FALSE(findLibraryFunction("lib_version", &entry, nullptr));
    const std::string inSecret = "lib_version in " + installed("SECRET.LIB");
    ASSERT_TRUE(findLibraryFunction(inSecret.c_str(), &entry, nullptr));
    EXPECT_EQ(entry->library, library(gDescriptionMaster, installed("SECRET.LIB")));
    EXPECT_TRUE(findLibraryFunction("lib_version", &entry, installed("MATHX.LIB").c_str()));
    EXPECT_FALSE(findLibraryFunction("", &entry, nullptr));
    EXPECT_FALSE(findLibraryFunction(nullptr, &entry, nullptr));
    EXPECT_FALSE(findLibraryFunction("no_such_function", &entry, nullptr));

    std::vector<std::string> all;
    forEachLibraryFunction([&](const char* text) { all.push_back(text); });
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"lib_version in " + installed("MATHX.LIB"), inSecret,
                                             "mx_square in " + installed("MATHX.LIB")}));
    for (const std::string& text : all)
        EXPECT_TRUE(findLibraryFunction(text.c_str(), &entry, nullptr)) << text;
}

// Reading the directory checks every library's time: a library changed in an
// editor is told of only when a program uses it (its #use), not here.
TEST_F(LibraryMasterTest, AFileModifiedInAnEditorIsNotReportedWhenItsTimeIsChecked)
{
    load();
    setInMemoryModifiedFile(installed("MATHX.LIB").c_str());
    load(true);
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(LibraryMasterTest, AQuickLoadPairsLinesByPathAndReadsNewOnesAtTheEnd)
{
    load();
    install().write("NEW.LIB", "/*** beginheader nw */\r\n/*** endheader */\r\n");
    install().write("Lib.dir", "NEW.LIB\r\n" + install().read("Lib.dir"));
    install().setTime("MATHX.LIB", kBaseTime + 5);
    progress().clear();
    load(true);
    // The new first line does not shift the pairing: MATHX.LIB is re-read
    // into its own entries, and NEW.LIB is read into new ones at the end
    // (a "#use" of it in this compile finds it).
    EXPECT_EQ(progressCount(811, installed("MATHX.LIB")), 1u);
    EXPECT_EQ(libraryPaths(gModuleMaster).back(), installed("NEW.LIB"));
    EXPECT_EQ(libraryPaths(gDescriptionMaster).back(), installed("NEW.LIB"));
    EXPECT_EQ(modules(library(gModuleMaster, installed("MATHX.LIB"))).size(), 3u);
    EXPECT_EQ(modules(library(gModuleMaster, installed("DEFAULT.H"))).size(), 1u);
    install().setTime("Lib.dir", kBaseTime + 5);
    load();
    EXPECT_EQ(libraryPaths(gModuleMaster).front(), installed("NEW.LIB"));
}
