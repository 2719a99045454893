// Singly linked lists of item pointers: the abstract list Ta1L, the stack
// Ta1LIFO and the queue Ta1FIFO, with their binary stream form.
// Lists never own their items unless cleared with the delete flag.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

// The stream form of one list item: every item type that is written or read
// through a list specialises this with
//   static bool write(std::ostream&, const T&);
//   static T* read(std::istream&);   // a new item, or null when the stream fails
template <class T>
struct TaStreamForm;

// Unsigned 16-bit little-endian numbers of the stream forms.
inline void writeU16LE(std::ostream& out, uint16_t value)
{
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    out.write(bytes, 2);
}

inline bool readU16LE(std::istream& in, uint16_t& value)
{
    unsigned char bytes[2];
    if (!in.read(reinterpret_cast<char*>(bytes), 2))
        return false;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

template <class T>
struct Ta1WayNode {
    Ta1WayNode* next;
    T* item;
};

template <class T>
class Ta1L {
public:
    using Node = Ta1WayNode<T>;

    Ta1L() = default;
    Ta1L(const Ta1L&) = delete;
    Ta1L& operator=(const Ta1L&) = delete;
    // Frees the nodes, never the items.
    virtual ~Ta1L() { freeNodes(false); }

    virtual T* add(T* item) = 0;
    virtual T* get() = 0;
    virtual T* peek() = 0;

    Node* addHead(T* item)
    {
        Node* node = new Node{mHead, item};
        mHead = node;
        ++mCount;
        linked(nullptr, node);
        return node;
    }

    T* removeHead()
    {
        if (!mHead)
            return nullptr;
        return unlinkAfter(nullptr);
    }

    // With the delete flag each item is destroyed too.
    void clear(bool deleteItems)
    {
        freeNodes(deleteItems);
    }

    // Unlinks every item for which pred(item, arg) is nonzero, keeping the
    // order of the rest; returns the number removed.
    template <class Pred, class Arg>
    uint16_t removeIf(Pred pred, bool deleteItems, Arg arg)
    {
        uint16_t removed = 0;
        Node* prev = nullptr;
        Node* node = mHead;
        while (node) {
            if (pred(node->item, arg)) {
                node = node->next;
                T* item = unlinkAfter(prev);
                if (deleteItems)
                    delete item;
                ++removed;
            } else {
                prev = node;
                node = node->next;
            }
        }
        return removed;
    }

    template <class Fn, class Arg>
    void forEach(Fn fn, Arg arg)
    {
        for (Node* node = mHead; node; node = node->next)
            fn(node->item, arg);
    }

    // The count (u16 little-endian), then every item in list order.
    bool write(std::ostream& out) const
    {
        writeU16LE(out, mCount);
        for (Node* node = mHead; node && out; node = node->next)
            TaStreamForm<T>::write(out, *node->item);
        return static_cast<bool>(out);
    }

    // Reads the count and adds each item with the list's own add, so a queue
    // keeps the written order and a stack reverses it. A truncated stream
    // stops the read at the item it cannot finish and answers false.
    bool read(std::istream& in)
    {
        uint16_t count = 0;
        if (!readU16LE(in, count))
            return false;
        for (uint16_t i = 0; i < count; ++i) {
            T* item = TaStreamForm<T>::read(in);
            if (!item)
                return false;
            add(item);
        }
        return true;
    }

    uint16_t count() const { return mCount; }
    Node* head() const { return mHead; }

protected:
    // Called after a node is linked behind prev (null: at the head) and after
    // a node is unlinked from behind prev, so that a derived list can keep
    // further links (the queue's tail) right.
    virtual void linked(Node* /*prev*/, Node* /*node*/) {}
    virtual void unlinked(Node* /*prev*/, Node* /*node*/) {}

    Node* linkAfter(Node* prev, T* item)
    {
        Node*& slot = prev ? prev->next : mHead;
        Node* node = new Node{slot, item};
        slot = node;
        ++mCount;
        linked(prev, node);
        return node;
    }

    T* unlinkAfter(Node* prev)
    {
        Node*& slot = prev ? prev->next : mHead;
        Node* node = slot;
        slot = node->next;
        --mCount;
        unlinked(prev, node);
        T* item = node->item;
        delete node;
        return item;
    }

private:
    void freeNodes(bool deleteItems)
    {
        while (mHead) {
            T* item = unlinkAfter(nullptr);
            if (deleteItems)
                delete item;
        }
    }

    Node* mHead = nullptr;
    uint16_t mCount = 0;
};

// Stack: add and get at the head.
template <class T>
class Ta1LIFO : public Ta1L<T> {
public:
    T* add(T* item) override
    {
        this->addHead(item);
        return item;
    }
    T* get() override { return this->removeHead(); }
    T* peek() override { return this->head() ? this->head()->item : nullptr; }
};

// Queue: add after the tail, get at the head.
template <class T>
class Ta1FIFO : public Ta1L<T> {
public:
    using Node = typename Ta1L<T>::Node;

    ~Ta1FIFO() override { this->clear(false); }

    T* add(T* item) override
    {
        this->linkAfter(mTail, item);
        return item;
    }
    T* get() override { return this->removeHead(); }
    T* peek() override { return this->head() ? this->head()->item : nullptr; }

    Node* tail() const { return mTail; }

protected:
    void linked(Node* prev, Node* node) override
    {
        if (prev == mTail)
            mTail = node;
    }
    void unlinked(Node* prev, Node* node) override
    {
        if (node == mTail)
            mTail = prev;
    }

private:
    Node* mTail = nullptr;
};
