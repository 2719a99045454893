// Interned strings: the text key QnSZ, the one global string table and the
// QnString handle that shares one counted table entry per distinct text.
#pragma once

#include "compcore/base/ta_hash.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// The shared empty text: stands for no text and is never freed.
extern const char gEmptyText[1];

// A text key owning a heap copy of its text (or pointing at gEmptyText).
class QnSZ {
public:
    QnSZ() = default;
    explicit QnSZ(const char* text) { assign(text); }
    QnSZ(const QnSZ& other) { assign(other.mText); }
    QnSZ& operator=(const QnSZ& other)
    {
        assign(other.mText);
        return *this;
    }
    QnSZ& operator=(const char* text)
    {
        assign(text);
        return *this;
    }
    ~QnSZ() { freeText(); }

    const char* text() const { return mText; }

    // Heap QnSZ objects come from their own fixed-size pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    // Frees the old copy and stores a fresh one; a null text becomes the
    // empty text.
    void assign(const char* text);
    void freeText();

    const char* mText = gEmptyText;
};

// The reference count of one string-table entry.
struct QnStrRec {
    uint32_t count;
};

using QnStringEntry = TaPAssoc<QnSZ, QnStrRec>;
using QnStringTable = TaDUniqueHash<QnSZ, QnStrRec>;

// A handle to a string-table entry; equal texts share one entry, and two
// handles are equal exactly when they point at the same entry.
class QnString {
public:
    // An unbound handle, for a reader that binds it with attach.
    QnString() = default;
    QnString(const char* text);
    QnString(const QnString& other);
    QnString& operator=(const QnString& other);
    ~QnString() { release(); }

    // Binds to the entry of the key's text, creating the entry when there is
    // none; true when this call created it.
    bool attach(const QnSZ& key);
    // Lowers the entry's count and removes the entry at 0; the handle is
    // unbound afterwards.
    void release();

    const char* text() const;
    bool isBound() const { return mEntry != nullptr; }
    const QnStringEntry* entry() const { return mEntry; }

    friend bool operator==(const QnString& a, const QnString& b) { return a.mEntry == b.mEntry; }
    friend bool operator!=(const QnString& a, const QnString& b) { return a.mEntry != b.mEntry; }
    // lstrcmpA order of the texts.
    friend bool operator<(const QnString& a, const QnString& b);

    // Heap QnString objects come from their own fixed-size pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    QnStringEntry* mEntry = nullptr;
};

extern QnStringTable* gStringTable;
extern QnString* gEmptyQnString;

void initQnStrings();
void freeQnStrings();
void purgeUnusedQnStrings();

// h = (h << 2) XOR byte over the text, 32 bits.
uint32_t hashQnSZ(const char* text);
inline uint32_t hashQnSZ(const QnSZ& key)
{
    return hashQnSZ(key.text());
}

// lstrcmpA of two texts: the order of every name comparison of the tables.
int compareNameText(const char* a, const char* b);
// compareNameText(a, b) == 0, without the order where the texts plainly
// differ: the test of every name lookup.
bool sameNameText(const char* a, const char* b);

template <>
struct TaKeyRelation<QnSZ> {
    static uint32_t hash(const QnSZ& key) { return hashQnSZ(key); }
    static int compare(const QnSZ& a, const QnSZ& b) { return compareNameText(a.text(), b.text()); }
    static bool equal(const QnSZ& a, const QnSZ& b) { return sameNameText(a.text(), b.text()); }
    static bool walkPastOnInsert(const QnSZ& existing, const QnSZ& key) { return compare(existing, key) < 0; }
};

template <>
struct TaKeyRelation<QnString> {
    static uint32_t hash(const QnString& key) { return hashQnSZ(key.text()); }
    static int compare(const QnString& a, const QnString& b) { return compareNameText(a.text(), b.text()); }
    static bool equal(const QnString& a, const QnString& b) { return a == b; }
    static bool walkPastOnInsert(const QnString& existing, const QnString& key)
    {
        return compare(existing, key) < 0;
    }
};

// n = text length + 1 (u16 little-endian), then the text and its zero.
template <>
struct TaStreamForm<QnString> {
    static bool write(std::ostream& out, const QnString& name);
    // A new heap handle bound through attach; null when the stream fails.
    static QnString* read(std::istream& in);
};
