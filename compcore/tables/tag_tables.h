// The struct, union and enum tags: global and local tag tables whose indexes
// give the tagged types' codes, their member lists, and the copy of the
// global tables kept with the compiler-state snapshot.
#pragma once

#include <cstdint>

struct symbol;

constexpr int kTagNameLength = 32;

struct TagEntry {
    uint16_t kind;                     // 0 struct, 1 union, 2 enum
    char name[kTagNameLength + 1];
    uint16_t size;                     // 0 until set
    int32_t firstMember;               // -1 = none
    int32_t lastMember;                // -1 = none
    uint8_t defined;
};

struct TagMember {
    symbol* record;                    // owned by the caller
    int32_t next;                      // next member of the same tag, -1 = end
};

constexpr int16_t kNoTag = -1;
constexpr int16_t kOtherTagKind = static_cast<int16_t>(0xFFFE);
// Type codes of tags start here; codes below are never tags.
constexpr int16_t kFirstTagCode = 16;

// Type code of a new tag at the current level; -1 when the name is already a
// tag at this level; 0xFFFE for a kind other than 0, 1, 2. A name longer than
// 32 bytes is cut in the caller's buffer.
int16_t declareTag(uint16_t kind, char* name);
// Local tags first inside a function; -1 when none.
int16_t findTag(const char* name);
// 0 global, 1 local, -1 not a tag.
int getTagScope(int16_t code);
int getTagKind(int16_t code);
int setTagSize(int16_t code, uint16_t size);
int16_t getTagSize(int16_t code);
const char* getTagName(int16_t code);
int addTagMember(int16_t code, symbol* member);
// cursor -1 starts; the next member record, or null at the end.
symbol* nextTagMember(int16_t code, int32_t& cursor);
int isTagCode(int16_t code);
int markTagComplete(int16_t code);
int isTagComplete(int16_t code);

void allocTagTables();
void clearGlobalTags();
void clearLocalTags();
void freeTagTables();

// Capacities and counts of the four arrays.
int32_t globalTagCount();
int32_t localTagCount();

// The copy of the global tags and members kept with the compiler-state
// snapshot.
struct TagTableSnapshot {
    int32_t capacity = 0;
    TagEntry* tags = nullptr;
    int32_t count = 0;
    int32_t memberCapacity = 0;
    TagMember* members = nullptr;
    int32_t memberCount = 0;

    TagTableSnapshot() = default;
    ~TagTableSnapshot();
    TagTableSnapshot(const TagTableSnapshot&) = delete;
    TagTableSnapshot& operator=(const TagTableSnapshot&) = delete;
};
// Copies the global tag array and member list into the snapshot (its arrays
// are allocated, or resized to the current capacities).
void saveTagTables(TagTableSnapshot& snapshot);
// Sets the global capacities and counts back and copies the arrays in.
void restoreTagTables(int32_t capacity, const TagEntry* tags, int32_t count,
                      int32_t memberCapacity, const TagMember* members, int32_t memberCount);
