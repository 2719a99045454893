// A chained hash table of named records with a fixed bucket count: the slots,
// clearing and the deep copy. Hashing, lookup and the define rules belong to
// the table's user; they keep the slot rules stated here.
#pragma once

#include <cstdint>
#include <cstring>

// One slot: in use when it holds a record, and then a name too; a free slot
// holds neither. Removing an entry frees its name and record and leaves the
// slot where it stands, so chains never shrink until the table is cleared.
template <typename T>
struct MacroSymbol {
    char* name = nullptr;    // new[]-allocated copy of the name, owned
    T* info = nullptr;       // owned record
    MacroSymbol* next = nullptr;   // next chained slot of the bucket, owned by the table

    bool inUse() const { return info != nullptr; }
    // Frees the name and the record; the slot stays, free.
    void release()
    {
        delete[] name;
        delete info;
        name = nullptr;
        info = nullptr;
    }
    // Takes a copy of the name and the record (the slot must be free).
    void hold(const char* newName, T* record)
    {
        const size_t length = std::strlen(newName);
        name = new char[length + 1];
        std::memcpy(name, newName, length + 1);
        info = record;
    }
};

// The records are copied with T's copy constructor and deleted with delete.
template <typename T>
class MacroSymbolTable {
public:
    explicit MacroSymbolTable(uint16_t bucketCount)
        : bucketCount_(bucketCount), buckets_(new MacroSymbol<T>[bucketCount])
    {
    }
    ~MacroSymbolTable()
    {
        clear();
        delete[] buckets_;
    }
    MacroSymbolTable(const MacroSymbolTable&) = delete;

    // A deep copy when both tables have the same bucket count (free slots are
    // copied as free slots at their places); otherwise nothing happens.
    MacroSymbolTable& operator=(const MacroSymbolTable& source)
    {
        if (&source == this || source.bucketCount_ != bucketCount_)
            return *this;
        for (uint16_t i = 0; i < bucketCount_; ++i) {
            MacroSymbol<T>& target = buckets_[i];
            emptyBucket(target);
            const MacroSymbol<T>& from = source.buckets_[i];
            copySlot(target, from);
            MacroSymbol<T>* last = &target;
            for (const MacroSymbol<T>* chained = from.next; chained; chained = chained->next) {
                last->next = new MacroSymbol<T>;
                last = last->next;
                copySlot(*last, *chained);
            }
        }
        return *this;
    }

    // Frees every name and record and deletes every chained slot; the heads
    // stay, empty.
    void clear()
    {
        for (uint16_t i = 0; i < bucketCount_; ++i)
            emptyBucket(buckets_[i]);
    }

    uint16_t bucketCount() const { return bucketCount_; }
    MacroSymbol<T>& head(uint16_t index) { return buckets_[index]; }
    const MacroSymbol<T>& head(uint16_t index) const { return buckets_[index]; }

    // The first free slot of the bucket (head first, then along the chain); a
    // new chained slot is appended when none is free.
    MacroSymbol<T>& freeSlot(uint16_t index)
    {
        MacroSymbol<T>* slot = &buckets_[index];
        for (;;) {
            if (!slot->inUse())
                return *slot;
            if (!slot->next)
                break;
            slot = slot->next;
        }
        slot->next = new MacroSymbol<T>;
        return *slot->next;
    }

private:
    static void emptyBucket(MacroSymbol<T>& head)
    {
        head.release();
        MacroSymbol<T>* chained = head.next;
        head.next = nullptr;
        while (chained) {
            MacroSymbol<T>* next = chained->next;
            chained->release();
            delete chained;
            chained = next;
        }
    }
    static void copySlot(MacroSymbol<T>& target, const MacroSymbol<T>& from)
    {
        if (from.name) {
            const size_t length = std::strlen(from.name);
            target.name = new char[length + 1];
            std::memcpy(target.name, from.name, length + 1);
        }
        if (from.info)
            target.info = new T(*from.info);
    }

    uint16_t bucketCount_;
    MacroSymbol<T>* buckets_;
};
