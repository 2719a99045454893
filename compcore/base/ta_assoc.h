// Key-value associations and the list that keeps them in key order
// (Ta1LSorted), compared only through the key type's relation.
#pragma once

#include "compcore/base/ta_list.h"

#include <cstdint>

// The relations of a key type; every key type of the tables specialises it
// with
//   static uint32_t hash(const K&);                  // hash of the key's text
//   static int compare(const K& a, const K& b);      // <0 less, >0 greater
//   static bool equal(const K& a, const K& b);
//   static bool walkPastOnInsert(const K& existing, const K& key);
template <class K>
struct TaKeyRelation;

// The key (held by value) and the value pointer. Destroying an association
// destroys its key, never its value.
template <class K, class V>
class TaAbsAssoc {
public:
    TaAbsAssoc(const K& key, V* value) : mKey(key), mValue(value) {}
    TaAbsAssoc(const TaAbsAssoc&) = delete;
    TaAbsAssoc& operator=(const TaAbsAssoc&) = delete;

    const K& key() const { return mKey; }
    V* value() const { return mValue; }
    void setValue(V* value) { mValue = value; }

private:
    K mKey;
    V* mValue;
};

template <class K, class V>
class TaPAssoc : public TaAbsAssoc<K, V> {
public:
    using TaAbsAssoc<K, V>::TaAbsAssoc;
};

// Associations in ascending key order; equal keys are refused.
template <class K, class V>
class Ta1LSorted : public Ta1L<TaPAssoc<K, V>> {
public:
    using Assoc = TaPAssoc<K, V>;
    using Node = typename Ta1L<Assoc>::Node;
    using Relation = TaKeyRelation<K>;

    // Links an existing association in order; null when an equal key is present.
    Assoc* add(Assoc* assoc) override
    {
        Node* prev = insertionPoint(assoc->key());
        if (refusedAt(prev ? prev->next : this->head(), assoc->key()))
            return nullptr;
        this->linkAfter(prev, assoc);
        return assoc;
    }
    Assoc* get() override { return this->removeHead(); }
    Assoc* peek() override { return this->head() ? this->head()->item : nullptr; }

    // A new association holding a copy of the key, or null when an equal key
    // is present.
    Assoc* insert(const K& key, V* value)
    {
        Node* prev = insertionPoint(key);
        if (refusedAt(prev ? prev->next : this->head(), key))
            return nullptr;
        Assoc* assoc = new Assoc(key, value);
        this->linkAfter(prev, assoc);
        return assoc;
    }

    // The first association whose key is equal; the walk stops at the first
    // greater key.
    Assoc* find(const K& key) const
    {
        for (Node* node = this->head(); node; node = node->next) {
            const K& existing = node->item->key();
            if (Relation::compare(existing, key) > 0)
                return nullptr;
            if (Relation::equal(existing, key))
                return node->item;
        }
        return nullptr;
    }

    V* findValue(const K& key) const
    {
        Assoc* assoc = find(key);
        return assoc ? assoc->value() : nullptr;
    }

    // Unlinks the association (when it is in the list) and returns it.
    Assoc* detach(Assoc* assoc)
    {
        Node* prev = nullptr;
        for (Node* node = this->head(); node; prev = node, node = node->next) {
            if (node->item == assoc)
                return this->unlinkAfter(prev);
        }
        return nullptr;
    }

    // Detaches and destroys the association; returns its value pointer.
    V* remove(Assoc* assoc)
    {
        if (!detach(assoc))
            return nullptr;
        V* value = assoc->value();
        delete assoc;
        return value;
    }

    // Like clear, but with the flag set each value is destroyed before its
    // association.
    void clearWithValues(bool deleteItems)
    {
        while (Assoc* assoc = this->removeHead()) {
            if (deleteItems) {
                delete assoc->value();
                delete assoc;
            }
        }
    }

private:
    // The node after which a key goes: past every association that the key
    // relation walks past while inserting (null: at the head).
    Node* insertionPoint(const K& key) const
    {
        Node* prev = nullptr;
        for (Node* node = this->head(); node; prev = node, node = node->next) {
            if (!Relation::walkPastOnInsert(node->item->key(), key))
                break;
        }
        return prev;
    }

    static bool refusedAt(Node* reached, const K& key)
    {
        return reached && Relation::equal(reached->item->key(), key);
    }
};
