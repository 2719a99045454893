// The tag tables and their member lists.
#include "compcore/tables/tag_tables.h"

#include "compcore/base/qn_string.h"
#include "compcore/tables/cc_stab.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// An array that doubles its capacity when full.
template <typename T>
class GrowableArray {
public:
    // Only records the starting capacity; the array itself comes with allocate() or the first
    // append.
    explicit GrowableArray(int32_t initialCapacity) : initialCapacity_(initialCapacity) {}

    // Starts over with a fresh array of value-initialized items; whatever was held before is
    // dropped.
    void allocate()
    {
        items_ = std::make_unique<T[]>(static_cast<size_t>(initialCapacity_));
        capacity_ = initialCapacity_;
        count_ = 0;
    }
    void release()
    {
        items_.reset();
        capacity_ = 0;
        count_ = 0;
    }
    // Keeps the array and its capacity for reuse, and old items stay in memory beyond the count
    // until overwritten.
    void clear() { count_ = 0; }

    // Returns the index of the new item. Growing moves the array, so a pointer or reference to an
    // item taken earlier must not be used after an append; an index stays good.
    int32_t append(const T& item)
    {
        // After release() there is no array and the capacity is 0, which doubling could not raise,
        // so the starting capacity is set up again.
        if (!items_)
            allocate();
        if (count_ == capacity_)
            resize(capacity_ * 2);
        items_[static_cast<size_t>(count_)] = item;
        return count_++;
    }
    void assign(int32_t capacity, const T* items, int32_t count)
    {
        resize(std::max(capacity, count));
        std::copy(items, items + count, items_.get());
        count_ = count;
    }

    T& operator[](int32_t index) { return items_[static_cast<size_t>(index)]; }
    const T* data() const { return items_.get(); }
    int32_t count() const { return count_; }
    int32_t capacity() const { return capacity_; }

private:
    void resize(int32_t capacity)
    {
        auto grown = std::make_unique<T[]>(static_cast<size_t>(std::max(capacity, 1)));
        if (items_)
            std::copy(items_.get(), items_.get() + count_, grown.get());
        items_ = std::move(grown);
        capacity_ = std::max(capacity, 1);
    }

    int32_t initialCapacity_;
    std::unique_ptr<T[]> items_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
};

GrowableArray<TagEntry> gGlobalTags(512);
GrowableArray<TagMember> gGlobalMembers(1024);
GrowableArray<TagEntry> gLocalTags(128);
GrowableArray<TagMember> gLocalMembers(256);

// Member indexes count within one scope's array, so the tag array and its matching member array
// are always handed on as a pair.
struct TagRef {
    GrowableArray<TagEntry>* tags;
    GrowableArray<TagMember>* members;
    int32_t index;
};

// Splits the code range: globals come first from kFirstTagCode, locals follow directly. With 3
// global tags, code 18 is global index 2 and code 19 is local index 0. On false, ref is not set.
bool resolve(int16_t code, TagRef& ref)
{
    const int32_t globalCount = gGlobalTags.count();
    const int32_t index = code - kFirstTagCode;
    if (code < kFirstTagCode)
        return false;
    if (index < globalCount) {
        ref = {&gGlobalTags, &gGlobalMembers, index};
        return true;
    }
    if (index - globalCount < gLocalTags.count()) {
        ref = {&gLocalTags, &gLocalMembers, index - globalCount};
        return true;
    }
    return false;
}

// The pointer goes straight into the table, so use it before the next tag is declared.
TagEntry* tagOf(int16_t code)
{
    TagRef ref;
    return resolve(code, ref) ? &(*ref.tags)[ref.index] : nullptr;
}

// The codeBase is the code of the array's item 0; a linear search from there returns the first
// match.
int16_t searchTags(GrowableArray<TagEntry>& tags, int32_t codeBase, const char* name)
{
    for (int32_t i = 0; i < tags.count(); ++i)
        if (sameNameText(tags[i].name, name))
            return static_cast<int16_t>(codeBase + i);
    return kNoTag;
}

// strncpy writes no terminator when the name fills all 32 bytes, hence the explicit zero.
void cutName(const char* name, char (&cut)[kTagNameLength + 1])
{
    std::strncpy(cut, name, kTagNameLength);
    cut[kTagNameLength] = 0;
}

}  // namespace

// The code handed back is the tag's position in its table plus that table's base, so nothing else
// needs to store it.
int16_t declareTag(uint16_t kind, char* name)
{
    if (kind > 2)
        return kOtherTagKind;
    // Cutting first keeps the strcpy below within the 33 bytes of entry.name.
    if (std::strlen(name) > static_cast<size_t>(kTagNameLength))
        name[kTagNameLength] = 0;
    // An empty name skips the duplicate check, so several unnamed tags can exist at one level. For
    // the others only a tag of the same level is refused: inside a function a local tag may hide a
    // global one, whose scope 0 differs from depth 1.
    if (name[0] != 0) {
        const int16_t existing = findTag(name);
        if (existing != kNoTag && getTagScope(existing) == gFunctionDepth)
            return kNoTag;
    }
    TagEntry entry = {};
    entry.kind = kind;
    std::strcpy(entry.name, name);
    entry.firstMember = -1;
    entry.lastMember = -1;
    if (gFunctionDepth == 0) {
        // A new global tag shifts every local code: locals are emptied at
        // each function definition, so none exist at file level.
        return static_cast<int16_t>(kFirstTagCode + gGlobalTags.append(entry));
    }
    return static_cast<int16_t>(kFirstTagCode + gGlobalTags.count() + gLocalTags.append(entry));
}

// Cuts the name to the length declareTag stores, so a longer spelling still finds its tag, and two
// names that agree in their first 32 bytes count as one.
int16_t findTag(const char* name)
{
    char cut[kTagNameLength + 1];
    cutName(name, cut);
    if (gFunctionDepth == 1) {
        const int16_t local = searchTags(gLocalTags, kFirstTagCode + gGlobalTags.count(), cut);
        if (local != kNoTag)
            return local;
    }
    return searchTags(gGlobalTags, kFirstTagCode, cut);
}

int getTagScope(int16_t code)
{
    TagRef ref;
    if (!resolve(code, ref))
        return -1;
    return ref.tags == &gGlobalTags ? 0 : 1;
}

int getTagKind(int16_t code)
{
    const TagEntry* tag = tagOf(code);
    return tag ? tag->kind : -1;
}

// Enum tags (kind 2) take no size here and give -1, just as a code that is no tag does.
int setTagSize(int16_t code, uint16_t size)
{
    TagEntry* tag = tagOf(code);
    if (!tag || tag->kind == 2)
        return -1;
    tag->size = size;
    return 0;
}

int16_t getTagSize(int16_t code)
{
    const TagEntry* tag = tagOf(code);
    return tag ? static_cast<int16_t>(tag->size) : -1;
}

// Points into the tag table, not to a copy: a growing table leaves the pointer stale, and a
// cleared one lets a new tag overwrite the text.
const char* getTagName(int16_t code)
{
    const TagEntry* tag = tagOf(code);
    return tag ? tag->name : nullptr;
}

// Appends at the tail, so members are walked in the order they were added. Tags of one scope share
// a member array and may interleave: if tag A adds at 0, tag B at 1 and A again at 2, then A's
// item 0 gets next = 2.
int addTagMember(int16_t code, symbol* member)
{
    TagRef ref;
    if (!resolve(code, ref))
        return -1;
    TagEntry& tag = (*ref.tags)[ref.index];
    if (tag.kind == 2)
        return -1;
    // This may move the member array, but tag refers into the tag array and stays valid.
    const int32_t index = ref.members->append(TagMember{member, -1});
    if (tag.lastMember >= 0)
        (*ref.members)[tag.lastMember].next = index;
    else
        tag.firstMember = index;
    tag.lastMember = index;
    return 0;
}

// The cursor is the index of the member last returned, so it belongs to this tag's scope. At the
// end it is left unchanged, and a further call gives null again.
symbol* nextTagMember(int16_t code, int32_t& cursor)
{
    TagRef ref;
    if (!resolve(code, ref))
        return nullptr;
    GrowableArray<TagMember>& members = *ref.members;
    int32_t next;
    if (cursor == -1) {
        next = (*ref.tags)[ref.index].firstMember;
    } else {
        if (cursor < 0 || cursor >= members.count())
            return nullptr;
        next = members[cursor].next;
    }
    if (next < 0 || next >= members.count())
        return nullptr;
    cursor = next;
    return members[next].record;
}

int isTagCode(int16_t code)
{
    TagRef ref;
    return resolve(code, ref) ? 1 : 0;
}

int markTagComplete(int16_t code)
{
    TagEntry* tag = tagOf(code);
    if (!tag)
        return -1;
    tag->defined = 1;
    return 0;
}

// A code that is no tag gives 0 here, the same as an incomplete tag.
int isTagComplete(int16_t code)
{
    const TagEntry* tag = tagOf(code);
    return tag ? tag->defined : 0;
}

void allocTagTables()
{
    gGlobalTags.allocate();
    gGlobalMembers.allocate();
    gLocalTags.allocate();
    gLocalMembers.allocate();
}

// Local codes are counted from the number of globals, so any local tags still held would change
// their codes here.
void clearGlobalTags()
{
    gGlobalTags.clear();
    gGlobalMembers.clear();
}

// The next function's local tags get the same codes again, so a local code must not be kept beyond
// this call.
void clearLocalTags()
{
    gLocalTags.clear();
    gLocalMembers.clear();
}

void freeTagTables()
{
    gGlobalTags.release();
    gGlobalMembers.release();
    gLocalTags.release();
    gLocalMembers.release();
}

int32_t globalTagCount()
{
    return gGlobalTags.count();
}

int32_t localTagCount()
{
    return gLocalTags.count();
}

// The snapshot owns both arrays, which saveTagTables allocates with new[].
TagTableSnapshot::~TagTableSnapshot()
{
    delete[] tags;
    delete[] members;
}

// Reuses the snapshot's arrays while the capacities match. Local tags are not saved, and of each
// member only the symbol pointer is copied, so the symbols must be kept by other means.
void saveTagTables(TagTableSnapshot& snapshot)
{
    if (snapshot.capacity != gGlobalTags.capacity() || !snapshot.tags) {
        delete[] snapshot.tags;
        snapshot.capacity = std::max(gGlobalTags.capacity(), 1);
        snapshot.tags = new TagEntry[static_cast<size_t>(snapshot.capacity)];
    }
    if (snapshot.memberCapacity != gGlobalMembers.capacity() || !snapshot.members) {
        delete[] snapshot.members;
        snapshot.memberCapacity = std::max(gGlobalMembers.capacity(), 1);
        snapshot.members = new TagMember[static_cast<size_t>(snapshot.memberCapacity)];
    }
    snapshot.count = gGlobalTags.count();
    snapshot.memberCount = gGlobalMembers.count();
    std::copy(gGlobalTags.data(), gGlobalTags.data() + snapshot.count, snapshot.tags);
    std::copy(gGlobalMembers.data(), gGlobalMembers.data() + snapshot.memberCount, snapshot.members);
}

void restoreTagTables(int32_t capacity, const TagEntry* tags, int32_t count,
                      int32_t memberCapacity, const TagMember* members, int32_t memberCount)
{
    gGlobalTags.assign(capacity, tags, count);
    gGlobalMembers.assign(memberCapacity, members, memberCount);
}
