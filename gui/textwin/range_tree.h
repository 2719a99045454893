// Coloured stretches of text: a binary tree that cuts the whole space of
// 32-bit text positions into consecutive stretches, each uncoloured or
// carrying one value (a colour pair) that the tree owns.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

// A value attached to a stretch.
class cRangeData {
public:
    virtual ~cRangeData() = default;
    // A new copy (null when memory runs out).
    virtual cRangeData* clone() const = 0;
    virtual bool equals(const cRangeData& other) const = 0;
};

// The colours a stretch is painted in.
class cColorPair : public cRangeData {
public:
    cColorPair(COLORREF backgroundColour, COLORREF textColour) : background(backgroundColour), text(textColour) {}
    cRangeData* clone() const override;
    bool equals(const cRangeData& other) const override;

    COLORREF background;
    COLORREF text;
};

// A node: an inner node sends positions below its boundary left and the
// others right; a leaf (boundary 0) is one stretch and holds its value.
struct cRangeNode {
    cRangeNode* parent = nullptr;
    cRangeNode* left = nullptr;
    cRangeNode* right = nullptr;
    uint32_t boundary = 0;
    cRangeData* data = nullptr;

    bool isLeaf() const { return boundary == 0; }
};

class cRangeTree {
public:
    // The end of the last stretch (it has no end of its own).
    static constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

    cRangeTree();
    ~cRangeTree();
    cRangeTree(const cRangeTree&) = delete;
    cRangeTree& operator=(const cRangeTree&) = delete;

    // The leaf holding the position with its stretch [start, end).
    cRangeNode* findLeaf(uint32_t position, uint32_t* start = nullptr, uint32_t* end = nullptr) const;
    // True when the stretch holding the position carries a value; gives the
    // stretch's end and the value (each output optional).
    bool query(uint32_t position, uint32_t* end = nullptr, const cRangeData** data = nullptr) const;
    // Gives [start, end) the value only when the range lies inside one
    // uncoloured stretch; otherwise nothing changes (the value is dropped).
    void set(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data);
    // Gives [start, end) the value whatever was there; a stretch that reaches
    // past either end keeps its value outside the range, and an equal value
    // on either side merges with the range.
    void assign(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data);
    // How far a leaf may lie below the root before the tree is rebuilt
    // balanced: stretches added one after another at the end (a terminal's
    // coloured lines) would otherwise make a chain as long as the text.
    static constexpr int kRebalanceDepth = 48;
    // Removes the value of the coloured stretch that starts exactly at the
    // position and merges it with uncoloured neighbours; answers the
    // stretch's end, 0 when nothing was removed.
    uint32_t clear(uint32_t position);
    // Moves every boundary by the signed delta; boundaries that would reach
    // 0 or pass the end of the space go with the stretches beyond them.
    void shift(int32_t delta);

    const cRangeNode* root() const { return root_; }

private:
    // Splits a leaf at k (above its start): the leaf keeps [start, k) and its
    // value; the new empty leaf of [k, end) is returned (null when memory
    // runs out: the leaf stays whole).
    cRangeNode* splitLeaf(cRangeNode* leaf, uint32_t k);
    // Merges an uncoloured leaf with uncoloured neighbours.
    void mergeEmpty(cRangeNode* leaf);
    // Removes the boundary between two neighbouring leaves (the separator is
    // the node that holds it): one leaf is deleted and the kept one covers
    // both stretches.
    void removeBetween(cRangeNode* left, cRangeNode* right, cRangeNode* separator, bool keepRight);
    void replaceNode(cRangeNode* node, cRangeNode* replacement);
    static void deleteTree(cRangeNode* node);
    void setStretch(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data);
    void assignStretch(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data);
    // Rebuilds the tree balanced (same stretches, same nodes) when a split
    // went deeper than kRebalanceDepth.
    void balanceIfDeep();
    void rebalance();

    cRangeNode* root_;
    bool deep_ = false;
};
