// The recent-files list and the open editors in the project file.
#include "compcore/project/profile_io.h"
#include "compcore/project/project_keys.h"
#include "compcore/project/recent_files.h"
#include "compcore/project/vr_project.h"
#include "tests/compcore/project/project_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Round trips between project files and two sets of file records: the recent files in gRecentFiles
// and gRecentOrder, and the editors of the main window. Some tests write ini text and load it,
// others call writeFileLists, check single keys with profileValue, then call readFileLists. The
// recent-file globals outlive each test and each project object, so a test sets or clears them
// before it relies on them. Editors go through FakeMainWindow, which has to exist before the
// project reads or writes its lists.
std::string projectFile(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

void fillSlot(int slot, const char* name, int32_t left)
{
    RecentFileEntry& e = gRecentFiles[slot];
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.name, name);
    e.left = left;
    e.top = 2;
    e.width = 300;
    e.height = 200;
    e.maximized = 1;
    e.topLine = 40;
    e.caretLine = 41;
    e.caretColumn = 7;
}

} // namespace

// A letter of the order names a slot: 'A' is slot 0 and section "MRU 1", 'C' is slot 2 and "MRU
// 3". Each case loads the same sections with another FileList and checks which letters survive.
TEST(RecentFilesTest, EverySlotFoundIsReadAndTheOrderIsCleaned)
{
    struct Case {
        const char* order;
        // Letters of unfilled slots and repeated letters drop out while the rest keep their order:
        // "BCA" becomes "CA" because slot 1 has no section, and "AA" becomes "A".
        const char* kept;
        bool reported;
    };
    // Sections for n = 1 and n = 3 but none for n = 2: slots 0 and 2 are
    // filled, slot 1 is not.
    const Case cases[] = {
        {"A", "A", false},    {"CA", "CA", false}, {"ZZA", "A", true}, {"AA", "A", true},
        {"", "", false},      {"BCA", "CA", true}, {"C", "C", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        ProjectFolder folder;
        std::string path = folder.file("recent.vrp");
        writeFileBytes(path, projectFile({
                                 std::string("[MRU File List]"), std::string("FileList=") + c.order,
                                 "[MRU 1]", "MRU 1 Path=C:\\src\\one.c", "MRU 1 X=11", "MRU 1 Y=12",
                                 "MRU 1 W=13", "MRU 1 H=14", "MRU 1 Maximized=1", "MRU 1 Top Row=15",
                                 "MRU 1 Cursor Row=16", "MRU 1 Cursor Col=17",
                                 "[MRU 3]", "MRU 3 Path=C:\\src\\three.c",
                             }));
        // Slot 2 starts with a wrong name, so finding three.c there shows that the load filled it,
        // even in cases such as "A" whose order does not name slot 2.
        std::strcpy(gRecentFiles[2].name, "stale.c");
        BusyLineLog lines;
        TVRProject project(path);
        ASSERT_TRUE(project.load());

        EXPECT_STREQ(gRecentOrder, c.kept);
        EXPECT_STREQ(gRecentFiles[0].name, "C:\\src\\one.c");
        EXPECT_STREQ(gRecentFiles[2].name, "C:\\src\\three.c");   // read past the missing n = 2
        const RecentFileEntry& e = gRecentFiles[0];
        EXPECT_EQ(e.left, 11);
        EXPECT_EQ(e.top, 12);
        EXPECT_EQ(e.width, 13);
        EXPECT_EQ(e.height, 14);
        EXPECT_EQ(e.maximized, 1);
        EXPECT_EQ(e.topLine, 15);
        EXPECT_EQ(e.caretLine, 16);
        EXPECT_EQ(e.caretColumn, 17);
        // The whole log is compared, so a clean order must produce no line, and "ZZA" with its two
        // bad letters must produce just one.
        std::vector<std::string> expected;
        if (c.reported)
            expected.push_back("project " + path + ": bad recent-files order ignored");
        EXPECT_EQ(lines.lines(), expected);
    }
}

// The section number comes from the slot and not from the place in the order. With "CA", entry 0
// is slot 2 and goes to "MRU 3", and entry 1 is slot 0 and goes to "MRU 1".
TEST(RecentFilesTest, EachEntryIsWrittenToTheSectionOfItsSlot)
{
    ProjectFolder folder;
    std::string path = folder.file("order.vrp");
    TVRProject project(path);
    fillSlot(0, "C:\\a.c", 100);
    fillSlot(2, "C:\\c.c", 300);
    std::strcpy(gRecentOrder, "CA");
    project.writeFileLists();

    EXPECT_EQ(profileValue(path, "MRU File List", "FileList"), "CA");
    EXPECT_EQ(profileValue(path, "MRU 3", "MRU 3 Path"), "C:\\c.c");   // entry 0
    EXPECT_EQ(profileValue(path, "MRU 3", "MRU 3 X"), "300");
    EXPECT_EQ(profileValue(path, "MRU 1", "MRU 1 Path"), "C:\\a.c");   // entry 1
    EXPECT_EQ(profileValue(path, "MRU 1", "MRU 1 Cursor Col"), "7");
    EXPECT_EQ(profileValue(path, "MRU 2", "MRU 2 Path"), "<missing>");

    // Both come back in their places across the missing "MRU 2", each with
    // its rectangle and caret.
    std::memset(gRecentFiles, 0, sizeof gRecentFiles);
    // With both globals cleared, whatever the checks below find can only have come from the file.
    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
    project.readFileLists();
    EXPECT_STREQ(gRecentOrder, "CA");
    EXPECT_STREQ(recentFileEntry(0).name, "C:\\c.c");
    EXPECT_EQ(recentFileEntry(0).left, 300);
    EXPECT_EQ(recentFileEntry(0).caretLine, 41);
    EXPECT_EQ(recentFileEntry(0).caretColumn, 7);
    EXPECT_STREQ(recentFileEntry(1).name, "C:\\a.c");
    EXPECT_EQ(recentFileEntry(1).left, 100);

    // Now the middle slot is filled as well. In "CAB" the third letter is 'B', so
    // recentFileEntry(2) must give slot 1.
    fillSlot(1, "C:\\b.c", 200);
    fillSlot(2, "C:\\c.c", 300);
    std::strcpy(gRecentOrder, "CAB");
    project.writeFileLists();
    std::memset(gRecentFiles, 0, sizeof gRecentFiles);
    std::memset(gRecentOrder, 0, sizeof gRecentOrder);
    project.readFileLists();
    EXPECT_STREQ(gRecentOrder, "CAB");
    EXPECT_STREQ(recentFileEntry(0).name, "C:\\c.c");
    EXPECT_STREQ(recentFileEntry(2).name, "C:\\b.c");
    EXPECT_EQ(recentFileEntry(0).caretLine, 41);
}

// Twelve children less one untitled and one that is no editor frame leave ten, numbered without
// gaps. So f2 follows f0 as number 2, and f11 becomes number 10.
TEST(OpenFilesTest, EditorsAreNumberedWithTwoCharactersAndReadBack)
{
    ProjectFolder folder;
    std::string path = folder.file("open.vrp");
    FakeMainWindow window;
    window.zoomed = true;
    for (int i = 0; i < 12; ++i) {
        FakeChild child;
        child.name = "C:\\src\\f" + std::to_string(i) + ".c";
        // Positions carry the line in the high 16 bits and the column in the low ones. For i = 11
        // the top row is 11, and the caret is row 111, column 5.
        child.shown = (i << 16) | 3;
        child.caret = ((i + 100) << 16) | 5;
        window.children.push_back(child);
    }
    window.children[1].untitled = true;     // skipped, not counted
    window.children[4].editFrame = false;   // not an editor frame

    TVRProject project(path);
    project.writeFileLists();

    EXPECT_EQ(profileValue(path, "Open Files", "Number Open"), "10");
    EXPECT_EQ(profileValue(path, "OpenFile 1", "OpenFile 1 Path"), "C:\\src\\f0.c");
    EXPECT_EQ(profileValue(path, "OpenFile 2", "OpenFile 2 Path"), "C:\\src\\f2.c");
    EXPECT_EQ(profileValue(path, "OpenFile10", "OpenFile10 Path"), "C:\\src\\f11.c");
    EXPECT_EQ(profileValue(path, "OpenFile10", "OpenFile10 Top Row"), "11");
    EXPECT_EQ(profileValue(path, "OpenFile10", "OpenFile10 Cursor Row"), "111");
    EXPECT_EQ(profileValue(path, "OpenFile10", "OpenFile10 Cursor Col"), "5");
    // The file holds a width and a height where the child gives a rectangle: 310 - 10 = 300 and
    // 220 - 20 = 200.
    EXPECT_EQ(profileValue(path, "OpenFile 1", "OpenFile 1 W"), "300");
    EXPECT_EQ(profileValue(path, "OpenFile 1", "OpenFile 1 H"), "200");
    EXPECT_EQ(profileValue(path, "OpenFile 1", "OpenFile 1 Maximized"), "1");
    // A child's placement is captured once when it is saved, and not at all when it is skipped.
    EXPECT_EQ(window.children[0].captures, 1);
    EXPECT_EQ(window.children[1].captures, 0);

    project.readFileLists();
    ASSERT_EQ(window.opened.size(), 10u);
    EXPECT_STREQ(window.opened[9].name, "C:\\src\\f11.c");
    EXPECT_EQ(window.opened[0].left, 10);
    EXPECT_EQ(window.opened[0].width, 300);
    EXPECT_EQ(window.opened[9].caretLine, 111);

    // Reading stops at the first section without a path.
    writeProfileText("OpenFile 3", "OpenFile 3 Path", "", path.c_str());
    // The fake window appends to its list, so the ten entries of the first read must go. "Number
    // Open" still says 10, yet only the two sections before the emptied path are opened.
    window.opened.clear();
    project.readFileLists();
    EXPECT_EQ(window.opened.size(), 2u);
}

TEST(OpenFilesTest, OutOfRangeCountIsClampedAndReported)
{
    struct Case {
        int stored;
        std::size_t opened;
    };
    for (Case c : {Case{150, 99}, Case{-3, 0}}) {
        SCOPED_TRACE(c.stored);
        ProjectFolder folder;
        std::string path = folder.file("many.vrp");
        std::vector<std::string> lines = {"[Open Files]",
                                          "Number Open=" + std::to_string(c.stored)};
        // The file has 120 usable sections, more than the limit, so 99 opened files can only
        // result from clamping 150 and not from running out of sections.
        for (int k = 1; k <= 120; ++k) {
            char section[16];
            // The width of two pads single digits with a blank, giving "OpenFile 1" but
            // "OpenFile10", the same names that writing uses.
            std::snprintf(section, sizeof section, "OpenFile%2d", k);
            if (k >= 100)
                std::snprintf(section, sizeof section, "OpenFile%d", k);
            lines.push_back(std::string("[") + section + "]");
            lines.push_back(std::string(section) + " Path=f" + std::to_string(k) + ".c");
        }
        writeFileBytes(path, projectFile(lines));
        FakeMainWindow window;
        BusyLineLog log;
        TVRProject project(path);
        ASSERT_TRUE(project.load());
        EXPECT_EQ(window.opened.size(), c.opened);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"project " + path + ": Number Open " +
                                                        std::to_string(c.stored) +
                                                        " out of range"});
    }

    // Writing stops at 99 editors.
    ProjectFolder folder;
    std::string path = folder.file("write.vrp");
    FakeMainWindow window;
    // The children are editor frames with titles by default, so none of the 120 is skipped and the
    // count of 99 is the limit itself.
    window.children.resize(120);
    for (FakeChild& child : window.children)
        child.name = "x.c";
    TVRProject project(path);
    project.writeFileLists();
    EXPECT_EQ(profileValue(path, "Open Files", "Number Open"), "99");
    EXPECT_EQ(profileValue(path, "OpenFile99", "OpenFile99 Path"), "x.c");
}
