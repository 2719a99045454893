// Hash tables whose buckets are sorted association lists: the bucket classes
// TaHashEntryBase and TaUnitHashEntry, the table TaDHashBase and the
// unique-key table TaDUniqueHash used everywhere.
#pragma once

#include "compcore/base/ta_assoc.h"

#include <cstdint>

// The first prime bucket count not smaller than the request; a request above
// every prime of the table is kept as it is.
uint16_t primeBucketCount(uint16_t request);

// The bucket of a key with the given hash.
constexpr uint16_t bucketIndexOfHash(uint32_t hash, uint16_t bucketCount)
{
    return static_cast<uint16_t>(((hash & 0xFFFFu) * 65521u) % bucketCount);
}

template <class K, class V>
class TaHashEntryBase {
public:
    using Assoc = TaPAssoc<K, V>;

    TaHashEntryBase() = default;
    TaHashEntryBase(const TaHashEntryBase&) = delete;
    TaHashEntryBase& operator=(const TaHashEntryBase&) = delete;
    virtual ~TaHashEntryBase() = default;

    virtual V* foundValue(V* value) = 0;
    virtual V* handBackValue(V* value) = 0;
    virtual bool deletesAssociation(V* value) = 0;
    virtual bool isMultiValue() = 0;
    virtual Assoc* addToExisting(Assoc* assoc, const K& key, V* value) = 0;
    virtual Assoc* createAssociation(Assoc* unused, const K& key, V* value) = 0;
    virtual void clearList(bool deleteItems) { mList.clearWithValues(deleteItems); }

    Ta1LSorted<K, V>& list() { return mList; }

protected:
    Ta1LSorted<K, V> mList;
};

// One value per key.
template <class K, class V>
class TaUnitHashEntry : public virtual TaHashEntryBase<K, V> {
public:
    using Assoc = TaPAssoc<K, V>;

    V* foundValue(V* value) override { return value; }
    V* handBackValue(V* value) override { return value; }
    bool deletesAssociation(V*) override { return true; }
    bool isMultiValue() override { return false; }
    Assoc* addToExisting(Assoc*, const K&, V*) override { return nullptr; }
    Assoc* createAssociation(Assoc*, const K& key, V* value) override
    {
        return this->mList.insert(key, value);
    }
};

template <class K, class V, class Bucket, class Assoc>
class TaDHashBase {
public:
    using Relation = TaKeyRelation<K>;

    TaDHashBase(float loadFactor, uint16_t requestedBuckets, int16_t allowDuplicates)
        : mLoadFactor(loadFactor),
          mBucketCount(primeBucketCount(requestedBuckets)),
          mBuckets(new Bucket*[mBucketCount]()),
          mAllowDuplicates(allowDuplicates)
    {
        mThreshold = static_cast<uint16_t>(static_cast<float>(mBucketCount) * mLoadFactor);
    }
    TaDHashBase(const TaDHashBase&) = delete;
    TaDHashBase& operator=(const TaDHashBase&) = delete;

    // Frees the buckets and their list nodes; the associations still in the
    // table are not freed.
    virtual ~TaDHashBase()
    {
        for (uint16_t i = 0; i < mBucketCount; ++i) {
            if (mBuckets[i]) {
                mBuckets[i]->list().clear(false);
                delete mBuckets[i];
            }
        }
        delete[] mBuckets;
    }

    virtual void afterInsert(Assoc* assoc) = 0;
    virtual void beforeRemove(Assoc* assoc) = 0;

    static uint16_t primeBucketCount(uint16_t request) { return ::primeBucketCount(request); }

    uint16_t bucketIndex(const K& key) const
    {
        return bucketIndexOfHash(Relation::hash(key), mBucketCount);
    }

    // The value pointer when the key is present; null when it is absent or
    // its value pointer is null.
    V* contains(const K& key) const
    {
        Bucket* bucket = mBuckets[bucketIndex(key)];
        if (!bucket)
            return nullptr;
        return bucket->foundValue(bucket->list().findValue(key));
    }

    Assoc* find(const K& key) const
    {
        Bucket* bucket = mBuckets[bucketIndex(key)];
        return bucket ? bucket->list().find(key) : nullptr;
    }

    // 1 inserted, 0 refused (an equal key is present).
    int insert(const K& key, V* value)
    {
        if (!mAllowDuplicates && contains(key))
            return 0;
        uint16_t index = bucketIndex(key);
        Bucket* bucket = bucketFor(index);
        Assoc* assoc = bucket->createAssociation(nullptr, key, value);
        return finishInsert(index, assoc);
    }

    // Links the given association; 1 added, 0 refused.
    int add(Assoc* assoc)
    {
        if (!mAllowDuplicates && contains(assoc->key()))
            return 0;
        uint16_t index = bucketIndex(assoc->key());
        Bucket* bucket = bucketFor(index);
        return finishInsert(index, bucket->list().add(assoc));
    }

    // Removes the key's association (its key destroyed) and hands back its
    // value pointer; null when the key is absent.
    V* remove(const K& key)
    {
        uint16_t index = bucketIndex(key);
        Bucket* bucket = mBuckets[index];
        if (!bucket)
            return nullptr;
        Assoc* assoc = bucket->list().find(key);
        if (!assoc)
            return nullptr;
        beforeRemove(assoc);
        --mEntryCount;
        V* value = bucket->handBackValue(assoc->value());
        if (bucket->deletesAssociation(assoc->value()))
            bucket->list().remove(assoc);
        else
            bucket->list().detach(assoc);
        dropIfEmpty(index);
        return value;
    }

    // Empties every bucket; with the flag set values and associations are
    // destroyed.
    void clear(bool deleteItems)
    {
        for (uint16_t i = 0; i < mBucketCount; ++i) {
            if (mBuckets[i]) {
                mBuckets[i]->clearList(deleteItems);
                delete mBuckets[i];
                mBuckets[i] = nullptr;
            }
        }
        mEntryCount = 0;
    }

    // Buckets in index order, each bucket's associations in list order.
    template <class Fn, class Arg>
    void forEach(Fn fn, Arg arg)
    {
        for (uint16_t i = 0; i < mBucketCount; ++i) {
            if (mBuckets[i])
                mBuckets[i]->list().forEach(fn, arg);
        }
    }

    float loadFactor() const { return mLoadFactor; }
    uint16_t threshold() const { return mThreshold; }
    uint16_t entryCount() const { return mEntryCount; }
    uint16_t bucketCount() const { return mBucketCount; }
    Bucket* bucketAt(uint16_t index) const { return index < mBucketCount ? mBuckets[index] : nullptr; }

private:
    Bucket* bucketFor(uint16_t index)
    {
        if (!mBuckets[index])
            mBuckets[index] = new Bucket;
        return mBuckets[index];
    }

    // A refused association leaves the count and the buckets as they were.
    int finishInsert(uint16_t index, Assoc* assoc)
    {
        if (!assoc) {
            dropIfEmpty(index);
            return 0;
        }
        ++mEntryCount;
        afterInsert(assoc);
        return 1;
    }

    void dropIfEmpty(uint16_t index)
    {
        if (mBuckets[index] && mBuckets[index]->list().count() == 0) {
            delete mBuckets[index];
            mBuckets[index] = nullptr;
        }
    }

    float mLoadFactor;
    uint16_t mThreshold = 0;
    uint16_t mEntryCount = 0;
    uint16_t mBucketCount;
    Bucket** mBuckets;
    int16_t mAllowDuplicates;
};

// Unique keys; nothing happens after an insert or before a removal.
template <class K, class V>
class TaDUniqueHash : public TaDHashBase<K, V, TaUnitHashEntry<K, V>, TaPAssoc<K, V>> {
public:
    using Base = TaDHashBase<K, V, TaUnitHashEntry<K, V>, TaPAssoc<K, V>>;

    TaDUniqueHash(float loadFactor, uint16_t requestedBuckets) : Base(loadFactor, requestedBuckets, 0) {}

    void afterInsert(TaPAssoc<K, V>*) override {}
    void beforeRemove(TaPAssoc<K, V>*) override {}
};
