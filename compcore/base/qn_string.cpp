// The string table, its pools and the interned-string operations.
#include "compcore/base/qn_string.h"

#include "platform/heap/mem_pool.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>

const char gEmptyText[1] = "";

QnStringTable* gStringTable = nullptr;
QnString* gEmptyQnString = nullptr;

namespace {

MemPool gQnSZPool = nullptr;
MemPool gQnStringPool = nullptr;

constexpr uint16_t kPoolInitialBlocks = 10;
constexpr float kStringTableLoadFactor = 0.8f;
constexpr uint16_t kStringTableBuckets = 2000;

void* allocateFromPool(MemPool pool)
{
    void* block = pool ? MemAllocFS(pool) : nullptr;
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

// ---- QnSZ

void QnSZ::assign(const char* text)
{
    if (!text)
        text = gEmptyText;
    std::size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    freeText();
    mText = copy;
}

void QnSZ::freeText()
{
    if (mText != gEmptyText)
        delete[] mText;
    mText = gEmptyText;
}

void* QnSZ::operator new(std::size_t)
{
    return allocateFromPool(gQnSZPool);
}

void QnSZ::operator delete(void* block)
{
    if (block)
        MemFreeFS(block);
}

// ---- QnString

QnString::QnString(const char* text)
{
    QnSZ key(text);
    attach(key);
}

QnString::QnString(const QnString& other) : mEntry(other.mEntry)
{
    if (mEntry)
        ++mEntry->value()->count;
}

QnString& QnString::operator=(const QnString& other)
{
    QnStringEntry* entry = other.mEntry;
    if (entry)
        ++entry->value()->count;
    release();
    mEntry = entry;
    return *this;
}

bool QnString::attach(const QnSZ& key)
{
    bool created = false;
    QnStringEntry* entry = gStringTable->find(key);
    if (!entry) {
        entry = new QnStringEntry(key, new QnStrRec{0});
        gStringTable->add(entry);
        created = true;
    }
    ++entry->value()->count;
    // A handle that is still bound lets go of its old entry, so that no count
    // is left behind.
    release();
    mEntry = entry;
    return created;
}

void QnString::release()
{
    QnStringEntry* entry = mEntry;
    mEntry = nullptr;
    if (!entry)
        return;
    QnStrRec* record = entry->value();
    if (record->count > 0)
        --record->count;
    // Once the table is freed at program end, a late handle only lets go.
    if (record->count == 0 && gStringTable)
        delete gStringTable->remove(entry->key());
}

const char* QnString::text() const
{
    return mEntry ? mEntry->key().text() : gEmptyText;
}

bool operator<(const QnString& a, const QnString& b)
{
    return compareNameText(a.text(), b.text()) < 0;
}

void* QnString::operator new(std::size_t)
{
    return allocateFromPool(gQnStringPool);
}

void QnString::operator delete(void* block)
{
    if (block)
        MemFreeFS(block);
}

// ---- The table

void initQnStrings()
{
    gQnSZPool = MemPoolInitFS(sizeof(QnSZ), kPoolInitialBlocks, 0);
    gQnStringPool = MemPoolInitFS(sizeof(QnString), kPoolInitialBlocks, 0);
    gStringTable = new QnStringTable(kStringTableLoadFactor, kStringTableBuckets);
    gEmptyQnString = new QnString("");
}

void freeQnStrings()
{
    if (!gStringTable)
        return;
    delete gStringTable;
    gStringTable = nullptr;
    // The empty handle's block goes with its pool; its entry is not freed,
    // like every other entry left in the table.
    gEmptyQnString = nullptr;
    MemPoolFree(gQnSZPool);
    MemPoolFree(gQnStringPool);
    gQnSZPool = nullptr;
    gQnStringPool = nullptr;
}

void purgeUnusedQnStrings()
{
    Ta1LIFO<QnSZ> unused;
    gStringTable->forEach(
        [](QnStringEntry* entry, Ta1LIFO<QnSZ>* stack) {
            if (entry->value()->count == 0)
                stack->add(new QnSZ(entry->key()));
        },
        &unused);
    while (QnSZ* key = unused.peek()) {
        delete gStringTable->remove(*key);
        unused.get();
        delete key;
    }
    unused.clear(true);
}

uint32_t hashQnSZ(const char* text)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = (h << 2) ^ *p;
    return h;
}

namespace {

// Letters (either case), digits and underscores all weigh in lstrcmpA's
// comparison; some other characters (control characters, marks) it may pass
// over.
bool isPlainName(const char* text)
{
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

}  // namespace

// Equal bytes are equal texts: only texts that differ need lstrcmpA's order.
int compareNameText(const char* a, const char* b)
{
    if (a && b && std::strcmp(a, b) == 0)
        return 0;
    return lstrcmpA(a, b);
}

bool sameNameText(const char* a, const char* b)
{
    if (!a || !b)
        return lstrcmpA(a, b) == 0;
    if (std::strcmp(a, b) == 0)
        return true;
    if (isPlainName(a) && isPlainName(b))
        return false;
    return lstrcmpA(a, b) == 0;
}

// ---- Stream form

bool TaStreamForm<QnString>::write(std::ostream& out, const QnString& name)
{
    std::size_t size = std::strlen(name.text()) + 1;
    if (size > 0xFFFF) {
        // The length field cannot hold it: refuse rather than write a form
        // that reads back as something else.
        out.setstate(std::ios::failbit);
        return false;
    }
    writeU16LE(out, static_cast<uint16_t>(size));
    out.write(name.text(), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

QnString* TaStreamForm<QnString>::read(std::istream& in)
{
    uint16_t size = 0;
    if (!readU16LE(in, size))
        return nullptr;
    std::string text(size, '\0');
    if (size > 0 && !in.read(&text[0], size))
        return nullptr;
    // The text ends at its zero (a missing zero ends it at the length).
    QnSZ key(text.c_str());
    QnString* name = new QnString;
    name->attach(key);
    return name;
}
