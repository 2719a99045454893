// The colour-range tree: the rules of set, assign, clear and shift, and a
// randomised comparison with a plain list of stretches.
#include "gui/textwin/range_tree.h"
#include "gui/textwin/text_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kA = RGB(1, 2, 3);
constexpr COLORREF kB = RGB(4, 5, 6);

std::unique_ptr<cRangeData> pair(COLORREF colour)
{
    return std::make_unique<cColorPair>(colour, colour);
}

// The stretches of a tree as "start-end:colour" (0 uncoloured), in order.
std::string stretches(const cRangeTree& tree)
{
    std::string text;
    uint32_t position = 0;
    for (;;) {
        uint32_t end = 0;
        const cRangeData* data = nullptr;
        tree.query(position, &end, &data);
        if (!text.empty())
            text += " ";
        text += std::to_string(position) + "-" + (end == cRangeTree::kUnbounded ? std::string("max") : std::to_string(end));
        text += ":" + std::to_string(data ? static_cast<const cColorPair*>(data)->text : 0);
        if (end == cRangeTree::kUnbounded)
            return text;
        position = end;
    }
}

const std::string a = std::to_string(kA);
const std::string b = std::to_string(kB);

class RangeTreeTest : public testing::Test {
protected:
    void SetUp() override { tree.set(10, 20, pair(kA)); }
    cRangeTree tree;
};

TEST_F(RangeTreeTest, SetAddsOnlyInsideOneUncolouredStretch)
{
    tree.set(12, 15, pair(kB));   // inside the coloured stretch
    tree.set(5, 12, pair(kB));    // across its start
    EXPECT_EQ(stretches(tree), "0-10:0 10-20:" + a + " 20-max:0");
    tree.set(5, 10, pair(kA));    // up to its start: added, not merged
    EXPECT_EQ(stretches(tree), "0-5:0 5-10:" + a + " 10-20:" + a + " 20-max:0");
}

TEST_F(RangeTreeTest, ClearRemovesOnlyAtAStretchStartAndMerges)
{
    EXPECT_EQ(tree.clear(15), 0u);
    EXPECT_EQ(tree.clear(0), 0u);   // uncoloured
    EXPECT_EQ(stretches(tree), "0-10:0 10-20:" + a + " 20-max:0");
    EXPECT_EQ(tree.clear(10), 20u);
    EXPECT_EQ(stretches(tree), "0-max:0");
    EXPECT_TRUE(tree.root()->isLeaf());
}

TEST_F(RangeTreeTest, AssignMergesWithAnEqualFollowingStretch)
{
    tree.assign(5, 10, pair(kA));
    EXPECT_EQ(stretches(tree), "0-5:0 5-20:" + a + " 20-max:0");
}

TEST_F(RangeTreeTest, AssignOverTheMiddleKeepsTheOuterParts)
{
    tree.assign(12, 15, pair(kB));
    EXPECT_EQ(stretches(tree), "0-10:0 10-12:" + a + " 12-15:" + b + " 15-20:" + a + " 20-max:0");
}

TEST(RangeTreeShift, OneLineUpDropsLineZero)
{
    cRangeTree tree;
    tree.set(textPosition(0, 4), textPosition(0, 9), pair(kA));
    tree.set(textPosition(1, 4), textPosition(1, 9), pair(kB));
    tree.shift(-0x10000);
    EXPECT_EQ(stretches(tree), "0-4:0 4-9:" + b + " 9-max:0");
}

TEST(RangeTreeShift, ALargeShiftDropsBoundariesPastTheEnd)
{
    cRangeTree tree;
    tree.set(0x100, 0x200, pair(kA));
    tree.set(0x7FFFFF00, 0x80000000, pair(kB));
    tree.shift(0x7FFFFFFF);
    // 0x7FFFFF00 + delta stays below the end of the space; 0x80000000 would
    // reach it, so its stretch goes and b's reaches the end.
    EXPECT_EQ(stretches(tree), "0-2147483903:0 2147483903-2147484159:" + a + " 2147484159-4294967039:0 4294967039-max:" + b);
}

// The stretches as a sorted map from start to colour (0 uncoloured), kept
// under the same rules as the tree.
class Oracle {
public:
    Oracle() { starts_[0] = 0; }

    void set(uint32_t s, uint32_t e, COLORREF c)
    {
        auto [start, end, colour] = holding(s);
        if (end < e || colour)
            return;
        starts_[s] = c;
        if (e != end)
            starts_[e] = 0;
    }

    void assign(uint32_t s, uint32_t e, COLORREF c)
    {
        // Whatever lies on either side keeps its colour unless it equals the
        // new one, in which case it merges.
        COLORREF before = std::get<2>(holding(s > 0 ? s - 1 : 0));
        COLORREF after = std::get<2>(holding(e));
        for (auto it = starts_.lower_bound(s); it != starts_.end() && it->first <= e;)
            it = starts_.erase(it);
        if (s == 0 || before != c)
            starts_[s] = c;
        if (after != c)
            starts_[e] = after;
    }

    uint32_t clear(uint32_t p)
    {
        auto [start, end, colour] = holding(p);
        if (start != p || !colour)
            return 0;
        starts_[p] = 0;
        auto next = starts_.find(end);
        if (next != starts_.end() && next->second == 0)
            starts_.erase(next);
        auto self = starts_.find(p);
        if (self != starts_.begin() && std::prev(self)->second == 0)
            starts_.erase(self);
        return end;
    }

    // Shifts every boundary; a boundary that would reach 0 (or pass the end
    // of the space) goes with the stretch before (after) it.
    void shift(int32_t delta)
    {
        std::map<uint32_t, COLORREF> moved;
        if (delta < 0) {
            const uint32_t back = 0u - static_cast<uint32_t>(delta);
            moved[0] = std::get<2>(holding(back));
            for (auto& [start, colour] : starts_)
                if (start > back)
                    moved[start - back] = colour;
        } else {
            const uint32_t forward = static_cast<uint32_t>(delta);
            moved[0] = starts_.at(0);
            for (auto& [start, colour] : starts_)
                if (start > 0 && forward < ~start)
                    moved[start + forward] = colour;
        }
        starts_ = moved;
    }

    std::tuple<uint32_t, uint32_t, COLORREF> holding(uint32_t p) const
    {
        auto it = std::prev(starts_.upper_bound(p));
        auto next = std::next(it);
        return {it->first, next == starts_.end() ? cRangeTree::kUnbounded : next->first, it->second};
    }

private:
    std::map<uint32_t, COLORREF> starts_;
};

TEST(RangeTreeRandom, AgreesWithAListOfStretches)
{
    std::mt19937 random(20261214);
    cRangeTree tree;
    Oracle oracle;
    const COLORREF colours[] = {kA, kB, RGB(7, 8, 9)};
    auto position = [&] { return textPosition(static_cast<int>(random() % 4), static_cast<int>(random() % 16)); };
    for (int step = 0; step < 5000; ++step) {
        const int kind = static_cast<int>(random() % 8);
        std::string what;
        if (kind < 3 || kind == 7) {
            uint32_t s = position();
            uint32_t e = position();
            if (s == e)
                continue;
            if (e < s)
                std::swap(s, e);
            const COLORREF colour = colours[random() % 3];
            if (kind == 7) {
                tree.set(s, e, pair(colour));
                oracle.set(s, e, colour);
            } else {
                tree.assign(s, e, pair(colour));
                oracle.assign(s, e, colour);
            }
            what = (kind == 7 ? "set " : "assign ") + std::to_string(s) + " " + std::to_string(e);
        } else if (kind < 5) {
            // Mostly at stretch starts, so that clears happen.
            uint32_t p = position();
            p = std::get<0>(oracle.holding(p));
            EXPECT_EQ(tree.clear(p), oracle.clear(p)) << "clear " << p;
            what = "clear " + std::to_string(p);
        } else {
            const int32_t delta = kind == 5 ? -0x10000 : 0x10000;
            tree.shift(delta);
            oracle.shift(delta);
            what = "shift " + std::to_string(delta);
        }
        for (int line = 0; line < 6; ++line)
            for (int column = 0; column < 17; ++column) {
                const uint32_t p = textPosition(line, column);
                uint32_t end = 0;
                const cRangeData* data = nullptr;
                tree.query(p, &end, &data);
                auto [oStart, oEnd, oColour] = oracle.holding(p);
                const COLORREF colour = data ? static_cast<const cColorPair*>(data)->text : 0;
                ASSERT_EQ(colour, oColour) << "step " << step << " after " << what << " at " << p;
                ASSERT_EQ(end, oEnd) << "step " << step << " after " << what << " at " << p;
            }
    }
}

int depthOf(const cRangeNode* node)
{
    if (!node || node->isLeaf())
        return 0;
    return 1 + std::max(depthOf(node->left), depthOf(node->right));
}

// A terminal's coloured output: a stretch added at the end of every line,
// and, once the ring of rows is full, the oldest line dropped by a shift.
// The tree stays shallow (a chain as long as the text made each look-up at
// the end cost as many steps as there were lines) and keeps every stretch.
TEST(RangeTreeTerminal, StretchesAddedAtTheEndKeepTheTreeShallowAndRight)
{
    cRangeTree tree;
    Oracle oracle;
    const COLORREF colours[] = {kA, kB, RGB(7, 8, 9)};
    constexpr int kRing = 600;
    int lines = 0;
    for (int written = 0; written < 1500; ++written) {
        if (lines == kRing) {
            tree.shift(-0x10000);
            oracle.shift(-0x10000);
            --lines;
        }
        const COLORREF colour = colours[written % 3];
        const uint32_t start = textPosition(lines, 0);
        const uint32_t end = textPosition(lines, 40 + written % 7);
        tree.assign(start, end, pair(colour));
        oracle.assign(start, end, colour);
        ++lines;
        if (written % 100 == 0) {
            ASSERT_LE(depthOf(tree.root()), cRangeTree::kRebalanceDepth + 1) << "line " << written;
        }
    }
    for (int line = 0; line <= kRing; ++line)
        for (const int column : {0, 39, 44, 46, 47}) {
            const uint32_t p = textPosition(line, column);
            uint32_t end = 0;
            const cRangeData* data = nullptr;
            tree.query(p, &end, &data);
            auto [oStart, oEnd, oColour] = oracle.holding(p);
            ASSERT_EQ(data ? static_cast<const cColorPair*>(data)->text : 0, oColour) << line << ":" << column;
            ASSERT_EQ(end, oEnd) << line << ":" << column;
        }
}

} // namespace
