// The colour-range tree: splitting, setting, assigning, clearing and shifting
// stretches.
#include "gui/textwin/range_tree.h"

#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

// Gives null when memory runs out; assignStretch() tests for that and takes its split back.
cRangeData* cColorPair::clone() const
{
    return new (std::nothrow) cColorPair(*this);
}

bool cColorPair::equals(const cRangeData& other) const
{
    // The exact types have to match, which also makes the cast below valid.
    if (typeid(other) != typeid(cColorPair))
        return false;
    const auto& pair = static_cast<const cColorPair&>(other);
    return pair.background == background && pair.text == text;
}

namespace {

// Two null values are equal; a null and a non-null value are not.
bool sameData(const cRangeData* a, const cRangeData* b)
{
    if (!a || !b)
        return a == b;
    return a->equals(*b);
}

cRangeNode* leftmostLeaf(cRangeNode* node)
{
    while (!node->isLeaf())
        node = node->left;
    return node;
}

cRangeNode* rightmostLeaf(cRangeNode* node)
{
    while (!node->isLeaf())
        node = node->right;
    return node;
}

void deleteLeaf(cRangeNode* leaf)
{
    delete leaf->data;
    delete leaf;
}

} // namespace

// The tree starts as one empty leaf from 0 to kUnbounded, so each position falls in a leaf. Inner
// nodes hold boundaries, leaves hold values, and a leaf with null data is a stretch without a
// value.
cRangeTree::cRangeTree() : root_(new cRangeNode) {}

cRangeTree::~cRangeTree()
{
    deleteTree(root_);
}

void cRangeTree::deleteTree(cRangeNode* node)
{
    if (!node)
        return;
    deleteTree(node->left);
    deleteTree(node->right);
    delete node->data;
    delete node;
}

// Changes nothing in node itself, so callers can still read its children afterwards; freeing node
// and the child that is not kept is left to them.
void cRangeTree::replaceNode(cRangeNode* node, cRangeNode* replacement)
{
    cRangeNode* parent = node->parent;
    replacement->parent = parent;
    if (!parent)
        root_ = replacement;
    else if (parent->left == node)
        parent->left = replacement;
    else
        parent->right = replacement;
}

cRangeNode* cRangeTree::findLeaf(uint32_t position, uint32_t* start, uint32_t* end) const
{
    uint32_t low = 0;
    uint32_t high = kUnbounded;
    cRangeNode* node = root_;
    while (!node->isLeaf()) {
        // A boundary belongs to the stretch on its right: with boundaries 10 and 20, position 10
        // falls in the leaf from 10 up to, but not including, 20.
        if (position < node->boundary) {
            high = node->boundary;
            node = node->left;
        } else {
            low = node->boundary;
            node = node->right;
        }
    }
    if (start)
        *start = low;
    if (end)
        *end = high;
    return node;
}

bool cRangeTree::query(uint32_t position, uint32_t* end, const cRangeData** data) const
{
    const cRangeNode* leaf = findLeaf(position, nullptr, end);
    if (data)
        *data = leaf->data;
    return leaf->data != nullptr;
}

// Cuts leaf at k, which has to lie inside it. The leaf keeps its value and the part below k; the
// returned right part starts empty. Both nodes are allocated before a link changes, so a null
// result leaves the tree as it was.
cRangeNode* cRangeTree::splitLeaf(cRangeNode* leaf, uint32_t k)
{
    auto* inner = new (std::nothrow) cRangeNode;
    auto* right = new (std::nothrow) cRangeNode;
    if (!inner || !right) {
        delete inner;
        delete right;
        return nullptr;
    }
    inner->boundary = k;
    // Has to come before leaf->parent changes, because replaceNode() finds the place through it.
    replaceNode(leaf, inner);
    inner->left = leaf;
    inner->right = right;
    leaf->parent = inner;
    right->parent = inner;
    int depth = 0;
    for (const cRangeNode* n = right; n->parent && depth <= kRebalanceDepth; n = n->parent)
        ++depth;
    // The flag stays set until balanceIfDeep(), so a second split in the same call cannot clear
    // it.
    deep_ = deep_ || depth > kRebalanceDepth;
    return right;
}

void cRangeTree::set(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data)
{
    setStretch(start, end, std::move(data));
    balanceIfDeep();
}

void cRangeTree::assign(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data)
{
    assignStretch(start, end, std::move(data));
    balanceIfDeep();
}

// Needed after set() and assign(), which split leaves; clear() and shift() just remove nodes.
// Stretches set at rising positions keep splitting the last leaf and would otherwise grow into a
// chain.
void cRangeTree::balanceIfDeep()
{
    if (!deep_)
        return;
    deep_ = false;
    rebalance();
}

namespace {

// Links the leaves [first, last) under the inner nodes between them, each
// inner node holding the boundary between its neighbouring leaves: a tree
// of logarithmic depth over the same stretches.
cRangeNode* buildBalanced(std::vector<cRangeNode*>& leaves, std::vector<cRangeNode*>& inner, size_t first,
                          size_t last)
{
    if (last - first == 1)
        return leaves[first];
    // With four leaves the middle is 2, so inner[1] becomes the root, inner[0] joins leaves 0 and
    // 1, and inner[2] joins leaves 2 and 3.
    const size_t middle = first + (last - first) / 2;
    cRangeNode* node = inner[middle - 1];
    node->left = buildBalanced(leaves, inner, first, middle);
    node->right = buildBalanced(leaves, inner, middle, last);
    node->left->parent = node;
    node->right->parent = node;
    return node;
}

} // namespace

void cRangeTree::rebalance()
{
    // In order, leaves and inner nodes alternate: leaf 0, the boundary
    // between leaves 0 and 1, leaf 1, and so on.
    std::vector<cRangeNode*> leaves;
    std::vector<cRangeNode*> inner;
    std::vector<cRangeNode*> pending;
    for (cRangeNode* node = root_; node || !pending.empty();) {
        if (node && !node->isLeaf()) {
            pending.push_back(node);
            node = node->left;
            continue;
        }
        if (node) {
            leaves.push_back(node);
            node = nullptr;
            continue;
        }
        node = pending.back();
        pending.pop_back();
        inner.push_back(node);
        node = node->right;
    }
    // No link has changed up to here, so returning leaves the tree intact.
    if (leaves.size() != inner.size() + 1)
        return;
    root_ = buildBalanced(leaves, inner, 0, leaves.size());
    // The new root may have hung under another node, and the climbs in mergeEmpty() end at a null
    // parent.
    root_->parent = nullptr;
}

void cRangeTree::setStretch(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data)
{
    uint32_t leafStart = 0;
    uint32_t leafEnd = 0;
    cRangeNode* leaf = findLeaf(start, &leafStart, &leafEnd);
    // Existing values are not overwritten: the leaf at start has to be empty and reach to end,
    // otherwise data is dropped. With 10 to 20 set, set(15, 30) changes nothing, while set(20, 30)
    // takes effect if that stretch is free.
    if (leafEnd < end || leaf->data)
        return;
    cRangeNode* target = leaf;
    if (start != leafStart) {
        target = splitLeaf(leaf, start);
        if (!target)
            return;
    }
    // The value goes in before the second cut, because splitLeaf() leaves it with the left part
    // and the right part empty.
    target->data = data.release();
    if (end != leafEnd)
        splitLeaf(target, end);   // when this fails the value reaches the stretch's end
}

// Overwrites the range and joins it with neighbours of equal value; null data empties it. With A
// on 10 to 20 and B on 20 to 30, assigning C to 15 to 25 moves boundary 20 to 25 and then cuts A's
// leaf at 15.
void cRangeTree::assignStretch(uint32_t start, uint32_t end, std::unique_ptr<cRangeData> data)
{
    // Down to the leaf holding the whole range, or to the highest node whose
    // boundary lies within [start, end].
    uint32_t high = kUnbounded;
    cRangeNode* node = root_;
    while (!node->isLeaf()) {
        // Both tests are strict, so a boundary equal to start or end stops the descent too, and
        // neighbours that just touch the range can be joined with it.
        if (end < node->boundary) {
            high = node->boundary;
            node = node->left;
        } else if (node->boundary < start) {
            node = node->right;
        } else {
            break;
        }
    }
    if (!node->isLeaf()) {
        cRangeNode* top = node;
        // Left of the top: every boundary from start on goes, so the leaf
        // before the range reaches up to the top's boundary.
        cRangeNode* n = top->left;
        while (!n->isLeaf()) {
            if (n->boundary >= start) {
                cRangeNode* kept = n->left;
                replaceNode(n, kept);
                // The nodes are freed one by one, because deleteTree(n) would take the kept child
                // along.
                deleteTree(n->right);
                delete n;
                n = kept;
            } else {
                n = n->right;
            }
        }
        // Right of the top: every boundary up to end goes, leaving the leaf
        // that holds end.
        uint32_t rightEnd = high;
        n = top->right;
        while (!n->isLeaf()) {
            if (n->boundary <= end) {
                cRangeNode* kept = n->right;
                replaceNode(n, kept);
                deleteTree(n->left);
                delete n;
                n = kept;
            } else {
                rightEnd = n->boundary;
                n = n->left;
            }
        }
        cRangeNode* rightLeaf = n;
        // The boundaries left on this side lie above end, so the two are equal just when end is
        // kUnbounded and nothing remains after the range.
        if (end == rightEnd) {
            cRangeNode* kept = top->left;
            replaceNode(top, kept);
            deleteTree(top->right);
            delete top;
        } else if (sameData(rightLeaf->data, data.get())) {
            // The stretch after the range already has the new value. Its leaf goes, and the leaf
            // on the left, which reaches to that stretch's end, receives the value below.
            removeBetween(rightmostLeaf(top->left), rightLeaf, top, false);
        } else {
            top->boundary = end;
        }
    } else if (end < high && !sameData(node->data, data.get())) {
        // The range ends inside one leaf: its part after the range keeps the
        // old value.
        cRangeNode* after = splitLeaf(node, end);
        if (!after)
            return;
        if (node->data) {
            after->data = node->data->clone();
            if (!after->data) {
                // Without a copy of the old value the part after the range would lose it, so the
                // split is undone and nothing changes.
                removeBetween(node, after, after->parent, false);
                return;
            }
        }
    }
    uint32_t leafStart = 0;
    cRangeNode* leaf = findLeaf(start, &leafStart);
    if (sameData(leaf->data, data.get()))
        return;
    if (leafStart < start) {
        // When this cut fails, the range is left with the value of the stretch before it.
        leaf = splitLeaf(leaf, start);
        if (!leaf)
            return;
    }
    delete leaf->data;
    leaf->data = data.release();
}

// The leaves have to be neighbours, and separator the inner node whose boundary lies between them.
// The kept leaf takes over the other's span with its own value. separator may be freed here, so it
// must not be used afterwards.
void cRangeTree::removeBetween(cRangeNode* left, cRangeNode* right, cRangeNode* separator, bool keepRight)
{
    cRangeNode* gone = keepRight ? left : right;
    cRangeNode* parent = gone->parent;
    if (parent == separator) {
        replaceNode(separator, keepRight ? separator->right : separator->left);
        delete separator;
    } else {
        // The leaf's own parent holds the leaf's other end; that boundary
        // becomes the separator.
        separator->boundary = parent->boundary;
        replaceNode(parent, keepRight ? parent->left : parent->right);
        delete parent;
    }
    deleteLeaf(gone);
}

void cRangeTree::mergeEmpty(cRangeNode* leaf)
{
    cRangeNode* n = leaf;
    // Climbing out of right children leads to the ancestor whose boundary is the leaf's end.
    // Reaching the root instead means that the leaf is the last one.
    while (n->parent && n->parent->right == n)
        n = n->parent;
    if (cRangeNode* separator = n->parent) {
        cRangeNode* next = leftmostLeaf(separator->right);
        if (!next->data) {
            removeBetween(leaf, next, separator, true);
            // The emptied leaf is freed by now; next covers its span and stands in for it below.
            leaf = next;
        }
    }
    n = leaf;
    while (n->parent && n->parent->left == n)
        n = n->parent;
    if (cRangeNode* separator = n->parent) {
        cRangeNode* previous = rightmostLeaf(separator->left);
        if (!previous->data)
            removeBetween(previous, leaf, separator, false);
    }
}

// Works from a stretch's first position and returns the end it had before merging: with a value on
// 10 to 20, clear(10) returns 20 and clear(12) returns 0.
uint32_t cRangeTree::clear(uint32_t position)
{
    uint32_t start = 0;
    uint32_t end = 0;
    cRangeNode* leaf = findLeaf(position, &start, &end);
    if (start != position || !leaf->data)
        return 0;
    delete leaf->data;
    leaf->data = nullptr;
    mergeEmpty(leaf);
    return end;
}

namespace {

void addToBoundaries(cRangeNode* node, uint32_t delta)
{
    if (!node || node->isLeaf())
        return;
    // A negative shift arrives as a large unsigned number, and the addition wraps round to a
    // subtraction.
    node->boundary += delta;
    addToBoundaries(node->left, delta);
    addToBoundaries(node->right, delta);
}

} // namespace

// Values stay with their leaves while the boundaries move. With boundaries 10, 20 and 30,
// shift(-12) drops 10 and leaves 8 and 18; shift(5) gives 15, 25 and 35, and the first stretch
// grows from its fixed start at 0.
void cRangeTree::shift(int32_t delta)
{
    const uint32_t amount = static_cast<uint32_t>(delta);
    cRangeNode* node = root_;
    if (delta < 0) {
        const uint32_t back = 0u - amount;
        while (!node->isLeaf()) {
            if (back < node->boundary) {
                node = node->left;
            } else {
                // This boundary would land at 0 or below, so it goes with the stretches on its
                // left.
                cRangeNode* kept = node->right;
                replaceNode(node, kept);
                deleteTree(node->left);
                delete node;
                node = kept;
            }
        }
    } else {
        while (!node->isLeaf()) {
            // The complement is the room left up to 0xFFFFFFFF, so the test itself cannot
            // overflow; a boundary that would reach that value goes with what lies on its right.
            if (amount < ~node->boundary) {
                node = node->right;
            } else {
                cRangeNode* kept = node->left;
                replaceNode(node, kept);
                deleteTree(node->right);
                delete node;
                node = kept;
            }
        }
    }
    addToBoundaries(root_, amount);
}
