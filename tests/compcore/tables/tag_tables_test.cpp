// The tag tables: codes, levels, members and the snapshot round trip.
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/tag_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The tests declare tags, look them up by name and by code, chain members to them, and save and
// restore the tables. Global codes start at 16 and rise by one, and local codes follow on from the
// last global one. gFunctionDepth decides the level of a declaration, so tests that work with
// local tags raise it and put it back to 0. Each test gets newly allocated tables, freed at its
// end. Members are walked with a cursor that starts at -1 and that nextTagMember moves on.
class TagTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        allocTagTables();
        gFunctionDepth = 0;
    }
    void TearDown() override
    {
        gFunctionDepth = 0;
        freeTagTables();
    }

    // declareTag gets a writable copy of the name, which with its end mark must fit in 64 bytes.
    static int16_t declare(uint16_t kind, const char* name)
    {
        char buffer[64];
        std::strcpy(buffer, name);
        return declareTag(kind, buffer);
    }
};

TEST_F(TagTableTest, GlobalAndLocalCodesAndTheirLevels)
{
    EXPECT_EQ(declare(0, "point"), 16);
    // The name is taken at this level, even for another kind. Neither this refusal nor that of
    // kind 3 uses up a code, so the next tags get 17 and 18.
    EXPECT_EQ(declare(1, "point"), kNoTag);
    EXPECT_EQ(declare(2, "colour"), 17);
    EXPECT_EQ(declare(3, "bad"), kOtherTagKind);
    EXPECT_EQ(declare(0, ""), 18);   // an empty name always makes a new tag
    EXPECT_EQ(declare(0, ""), 19);

    gFunctionDepth = 1;
    EXPECT_EQ(findTag("point"), 16);
    const int16_t local = declare(1, "point");
    // Four global tags hold 16 to 19, so the first local one gets 20.
    EXPECT_EQ(local, 16 + 4);
    EXPECT_EQ(findTag("point"), local);   // the local tag is preferred
    EXPECT_EQ(declare(0, "point"), kNoTag);
    EXPECT_EQ(getTagScope(local), 1);
    EXPECT_EQ(getTagScope(16), 0);
    EXPECT_EQ(getTagKind(local), 1);

    clearLocalTags();
    // With the local tag gone the global one shows again, although the depth is still 1.
    EXPECT_EQ(findTag("point"), 16);
    EXPECT_EQ(isTagCode(local), 0);
    gFunctionDepth = 0;
    EXPECT_EQ(findTag("nothing"), kNoTag);
}

TEST_F(TagTableTest, CodesOutsideTheTablesAreNoTags)
{
    declare(0, "s");
    // One tag is declared, so 16 is the only valid code, with 15 and 17 just outside. The answer
    // for a bad code differs by function: -1, 0 or a null pointer.
    EXPECT_EQ(getTagSize(15), -1);
    EXPECT_EQ(getTagScope(15), -1);
    EXPECT_EQ(getTagKind(17), -1);
    EXPECT_EQ(isTagCode(16), 1);
    EXPECT_EQ(isTagCode(17), 0);
    EXPECT_EQ(isTagCode(-1), 0);
    EXPECT_EQ(getTagName(17), nullptr);
    EXPECT_EQ(isTagComplete(2), 0);
    EXPECT_EQ(markTagComplete(99), -1);
    EXPECT_EQ(setTagSize(99, 4), -1);
    int32_t cursor = -1;
    EXPECT_EQ(nextTagMember(99, cursor), nullptr);
}

TEST_F(TagTableTest, SizesNamesCompletionAndLongNames)
{
    const int16_t s = declare(0, "a_very_long_structure_tag_name_that_goes_on");
    // Names are cut to 32 characters, and findTag compares on the same length, so a longer name
    // with the same beginning finds this tag.
    EXPECT_STREQ(getTagName(s), "a_very_long_structure_tag_name_t");
    EXPECT_EQ(findTag("a_very_long_structure_tag_name_that_goes_on_and_on"), s);
    EXPECT_EQ(getTagSize(s), 0);
    EXPECT_EQ(setTagSize(s, 12), 0);
    EXPECT_EQ(getTagSize(s), 12);
    // Setting a size does not complete a tag; only markTagComplete does.
    EXPECT_EQ(isTagComplete(s), 0);
    EXPECT_EQ(markTagComplete(s), 0);
    EXPECT_EQ(isTagComplete(s), 1);

    const int16_t e = declare(2, "mode");
    // A tag of kind 2 takes neither a size nor members.
    EXPECT_EQ(setTagSize(e, 2), -1);
    EXPECT_EQ(addTagMember(e, nullptr), -1);
}

TEST_F(TagTableTest, MembersAreChainedPerTagInDeclarationOrder)
{
    symbol members[5] = {};
    const int16_t a = declare(0, "a");
    const int16_t b = declare(1, "b");
    // The two tags take turns, so the members of one are not neighbours in the shared array and
    // the walk must follow the links.
    addTagMember(a, &members[0]);
    addTagMember(b, &members[1]);
    addTagMember(a, &members[2]);
    addTagMember(b, &members[3]);
    addTagMember(a, &members[4]);

    int32_t cursor = -1;
    EXPECT_EQ(nextTagMember(a, cursor), &members[0]);
    EXPECT_EQ(nextTagMember(a, cursor), &members[2]);
    EXPECT_EQ(nextTagMember(a, cursor), &members[4]);
    EXPECT_EQ(nextTagMember(a, cursor), nullptr);
    cursor = -1;
    EXPECT_EQ(nextTagMember(b, cursor), &members[1]);
    EXPECT_EQ(nextTagMember(b, cursor), &members[3]);
    EXPECT_EQ(nextTagMember(b, cursor), nullptr);
    // A cursor beyond the five members ends the walk instead of reading past them.
    cursor = 1000;
    EXPECT_EQ(nextTagMember(a, cursor), nullptr);
    const int16_t empty = declare(0, "empty");
    cursor = -1;
    EXPECT_EQ(nextTagMember(empty, cursor), nullptr);
}

TEST_F(TagTableTest, TheArraysGrowPastTheirFirstRoom)
{
    symbol member = {};
    // More than the first room of 512 tags, as 1100 is more than the 1024 members; codes must stay
    // consecutive while the arrays grow.
    for (int i = 0; i < 600; ++i) {
        const std::string name = "t" + std::to_string(i);
        EXPECT_EQ(declare(0, name.c_str()), 16 + i);
    }
    for (int i = 0; i < 1100; ++i)
        addTagMember(16, &member);
    int count = 0;
    for (int32_t cursor = -1; nextTagMember(16, cursor);)
        ++count;
    EXPECT_EQ(count, 1100);
    EXPECT_EQ(findTag("t599"), 16 + 599);
}

TEST_F(TagTableTest, SaveAndRestoreRoundTripTheGlobalTables)
{
    symbol members[2] = {};
    const int16_t s = declare(0, "saved");
    addTagMember(s, &members[0]);
    addTagMember(s, &members[1]);
    setTagSize(s, 8);
    gFunctionDepth = 1;
    declare(0, "localOnly");
    gFunctionDepth = 0;

    TagTableSnapshot snapshot;
    saveTagTables(snapshot);
    // The local tag is left out of the snapshot.
    EXPECT_EQ(snapshot.count, 1);
    EXPECT_EQ(snapshot.memberCount, 2);
    EXPECT_EQ(snapshot.capacity, 512);
    EXPECT_EQ(snapshot.memberCapacity, 1024);

    clearGlobalTags();
    clearLocalTags();
    // Something else is put in the tables first, to show that restoring replaces the contents and
    // does not add to them.
    declare(1, "other");
    EXPECT_EQ(findTag("saved"), kNoTag);

    restoreTagTables(snapshot.capacity, snapshot.tags, snapshot.count, snapshot.memberCapacity,
                     snapshot.members, snapshot.memberCount);
    EXPECT_EQ(findTag("saved"), s);
    EXPECT_EQ(findTag("other"), kNoTag);
    EXPECT_EQ(getTagSize(s), 8);
    int32_t cursor = -1;
    EXPECT_EQ(nextTagMember(s, cursor), &members[0]);
    EXPECT_EQ(nextTagMember(s, cursor), &members[1]);
    // The count is restored too, so new codes go on after the saved tag.
    EXPECT_EQ(declare(0, "next"), 17);

    saveTagTables(snapshot);   // a second save reuses the arrays
    EXPECT_EQ(snapshot.count, 2);
}

}  // namespace
