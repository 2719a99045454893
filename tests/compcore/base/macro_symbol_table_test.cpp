// The name-keyed table template: slots, clearing and the deep copy.
#include "compcore/base/macro_symbol_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record that counts the live instances, so that leaks and double frees show.
struct Body {
    explicit Body(std::string t) : text(std::move(t)) { ++live; }
    // Copies must be counted as well, since the destructor lowers the count for them too; without
    // this the table's deep copy would drive it below zero.
    Body(const Body& other) : text(other.text) { ++live; }
    ~Body() { --live; }
    std::string text;
    static int live;
};
int Body::live = 0;

using Table = MacroSymbolTable<Body>;

// Stores a new record in the slot that freeSlot picks: the head while it is free, then a freed
// chained slot or a further one. The table owns the Body from here on and deletes it.
void put(Table& table, uint16_t bucket, const char* name, const char* text)
{
    table.freeSlot(bucket).hold(name, new Body(text));
}

// The bucket's slots in chain order: the name, or "-" for a free slot.
std::vector<std::string> slotsOf(const Table& table, uint16_t bucket)
{
    std::vector<std::string> slots;
    for (const MacroSymbol<Body>* slot = &table.head(bucket); slot; slot = slot->next)
        slots.push_back(slot->inUse() ? std::string(slot->name) + "=" + slot->info->text : "-");
    return slots;
}

// Stricter than finding no slot in use: a chained slot that is merely free also fails, so this
// shows that the chains themselves are gone.
bool everyBucketEmpty(const Table& table)
{
    for (uint16_t i = 0; i < table.bucketCount(); ++i) {
        const MacroSymbol<Body>& head = table.head(i);
        if (head.name || head.info || head.next)
            return false;
    }
    return true;
}

class MacroSymbolTableTest : public testing::Test {
protected:
    // The tables are locals of the test bodies and are already destroyed here, so a count other
    // than 0 means a record leaked or was deleted twice.
    void TearDown() override { EXPECT_EQ(Body::live, 0); }
};

TEST_F(MacroSymbolTableTest, ANewTableHasEmptyHeadsAndClearingItChangesNothing)
{
    Table table(31);
    EXPECT_EQ(table.bucketCount(), 31);
    EXPECT_TRUE(everyBucketEmpty(table));
    table.clear();
    EXPECT_TRUE(everyBucketEmpty(table));
}

TEST_F(MacroSymbolTableTest, ACopyKeepsAFreedChainedSlotInPlaceAndReusesIt)
{
    Table source(31);
    // A fills the bucket's head; B and C go into chained slots behind it.
    put(source, 4, "A", "1");
    put(source, 4, "B", "2");
    put(source, 4, "C", "3");
    // Remove B, held in the first chained slot.
    source.head(4).next->release();
    ASSERT_EQ(slotsOf(source, 4), (std::vector<std::string>{"A=1", "-", "C=3"}));

    Table copy(31);
    put(copy, 9, "OLD", "x");
    copy = source;
    EXPECT_EQ(slotsOf(copy, 4), (std::vector<std::string>{"A=1", "-", "C=3"}));
    EXPECT_EQ(slotsOf(copy, 9), std::vector<std::string>{"-"});   // the target's own entries are gone

    // D takes the slot that B left, ahead of C, instead of lengthening the chain, and the source
    // keeps its own gap.
    put(copy, 4, "D", "4");
    EXPECT_EQ(slotsOf(copy, 4), (std::vector<std::string>{"A=1", "D=4", "C=3"}));
    EXPECT_EQ(slotsOf(source, 4), (std::vector<std::string>{"A=1", "-", "C=3"}));
}

TEST_F(MacroSymbolTableTest, CopyingBetweenTablesOfDifferentSizesLeavesTheTargetUntouched)
{
    Table small(31);
    put(small, 1, "S", "small");
    Table large(4001);
    put(large, 1, "L", "large");
    // Assignment needs equal bucket counts; 31 against 4001 makes it do nothing, so the target
    // keeps even its old entries.
    large = small;
    EXPECT_EQ(slotsOf(large, 1), std::vector<std::string>{"L=large"});
}

TEST_F(MacroSymbolTableTest, ACopySharesNothingWithItsSource)
{
    Table copy(4001);
    {
        // The inner scope clears and then destroys the source before the copy is read for the last
        // time, so any shared name or record would be caught.
        Table source(4001);
        put(source, 7, "NAME", "body");
        put(source, 7, "OTHER", "text");
        copy = source;
        EXPECT_NE(copy.head(7).name, source.head(7).name);
        EXPECT_NE(copy.head(7).info, source.head(7).info);
        source.clear();
        EXPECT_TRUE(everyBucketEmpty(source));
    }
    EXPECT_EQ(slotsOf(copy, 7), (std::vector<std::string>{"NAME=body", "OTHER=text"}));
}

TEST_F(MacroSymbolTableTest, ClearFreesEveryRecordAndChain)
{
    Table table(31);
    for (uint16_t bucket = 0; bucket < 31; bucket += 3) {
        put(table, bucket, "X", "1");
        put(table, bucket, "Y", "2");
    }
    // The loop visits buckets 0, 3, ... 30, which is 11 buckets with two records each.
    EXPECT_EQ(Body::live, 22);
    table.clear();
    EXPECT_EQ(Body::live, 0);
    EXPECT_TRUE(everyBucketEmpty(table));
    // The table stays usable.
    put(table, 0, "Z", "3");
    EXPECT_EQ(slotsOf(table, 0), std::vector<std::string>{"Z=3"});
}

}  // namespace
