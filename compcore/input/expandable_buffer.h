// Growable arrays with a read position and a terminator after the last
// element (logical lines and their position maps), and the pools that keep
// idle ones for reuse.
#pragma once

#include "platform/heap/mem_pool.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The most bytes a buffer may hold.
constexpr uint32_t kExpandableBufferMaxBytes = 0xFFFB;
// A buffer grows by at least this many elements.
constexpr uint16_t kExpandableBufferMinGrowth = 512;
// Bytes of the mark array of a reader.
constexpr int kMarkArraySize = 128;
// The four bytes of an expansion mark: ESC, 0x1A, 0x1D, slot byte.
constexpr char kMarkByte0 = 27;
constexpr char kMarkByte1 = 0x1A;
constexpr char kMarkByte2 = 0x1D;

// Ends the compile when a buffer would outgrow kExpandableBufferMaxBytes
// (fatal message 463 at the cursor). Never returns.
[[noreturn]] void reportBufferOverflow();
// Throws xNoMem when the heap refuses a buffer's storage.
[[noreturn]] void reportBufferAllocationFailure();

template <typename T>
class ExpandableBuffer {
    static_assert(std::is_trivially_copyable<T>::value, "elements are copied as bytes");

public:
    ExpandableBuffer() = default;
    ~ExpandableBuffer()
    {
        if (data != &inlineElement)
            MemFreePtr(data);
        if (markArray)
            MemFreePtr(markArray);
    }
    ExpandableBuffer(const ExpandableBuffer&) = delete;
    ExpandableBuffer& operator=(const ExpandableBuffer&) = delete;

    // Makes room for n more elements (at least kExpandableBufferMinGrowth);
    // past kExpandableBufferMaxBytes the compile ends with message 463.
    void grow(uint32_t n)
    {
        const uint32_t growth = n > kExpandableBufferMinGrowth ? n : kExpandableBufferMinGrowth;
        const uint32_t newSize = allocatedSize + growth * static_cast<uint32_t>(sizeof(T));
        if (newSize > kExpandableBufferMaxBytes)
            reportBufferOverflow();
        T* storage;
        if (data == &inlineElement) {
            storage = static_cast<T*>(MemAllocPtr(nullptr, newSize, 0));
            if (storage)
                std::memcpy(storage, data, allocatedSize);
        } else {
            storage = static_cast<T*>(MemReAllocPtr(data, newSize, 0));
        }
        if (!storage)
            reportBufferAllocationFailure();
        data = storage;
        allocatedSize = static_cast<uint16_t>(newSize);
        capacity = static_cast<uint16_t>(capacity + growth);
    }

    // Appends count elements.
    void appendElements(const T* elements, uint32_t count)
    {
        reserveFor(count);
        std::memcpy(data + end, elements, count * sizeof(T));
        finishAppend(count);
    }
    void appendElement(T value) { appendElements(&value, 1); }

    // Appends the unread part of the other buffer, a pushed-back character
    // (with the marks recorded with it) first; the other buffer is then read.
    void append(ExpandableBuffer& other)
    {
        if (other.pushedBack) {
            if constexpr (std::is_same<T, char>::value) {
                for (int i = 0; i < other.marksRecorded; ++i) {
                    const char mark[4] = {kMarkByte0, kMarkByte1, kMarkByte2,
                                          static_cast<char>(other.markArray[i])};
                    appendElements(mark, 4);
                }
            }
            if (other.currentChar)   // a pushed-back end of text brings only its marks
                appendElement(static_cast<T>(other.currentChar));
            other.marksRecorded = 0;
        }
        if (other.position < other.end)
            appendElements(other.data + other.position, other.end - other.position);
        other.position = other.end;
        other.pushedBack = 0;
    }

    // Appends the value n times.
    void fill(T value, uint32_t n)
    {
        reserveFor(n);
        for (uint32_t i = 0; i < n; ++i)
            data[end + i] = value;
        finishAppend(n);
    }

    // Drops the elements from `from` on (at most end).
    void dropFrom(uint16_t from)
    {
        if (from >= end)
            return;
        end = from;
        position = end;
        data[end] = T();
    }

    // Empties the buffer; a reader that may refill keeps its settings.
    void clear()
    {
        end = 0;
        position = 0;
        data[0] = T();
        markBytesRead = 0;
        marksRecorded = 0;
        if (!refillAllowed) {
            echoMarks = 0;
            applyMarks = 0;
            markEchoTarget = nullptr;
            charEchoTarget = nullptr;
            currentChar = 0;
            pushedBack = 0;
        }
    }

    // Clears the reader flags and the buffer.
    void resetReader()
    {
        refillAllowed = 0;
        lineAlreadyBuilt = 0;
        refilled = 0;
        clear();
    }

    // The elements in this order; reader fields 7 to 19 serve macro expansion.
    uint16_t allocatedSize = sizeof(T);
    uint16_t capacity = 0;
    uint16_t end = 0;
    uint16_t position = 0;
    T* data = &inlineElement;
    T inlineElement = T();
    uint8_t refillAllowed = 0;
    uint8_t refilled = 0;
    uint8_t lineAlreadyBuilt = 0;
    uint8_t echoMarks = 0;
    uint8_t applyMarks = 0;
    uint16_t markBytesRead = 0;
    int16_t blanksSkipped = 0;
    uint8_t currentChar = 0;
    uint8_t pushedBack = 0;
    int16_t marksRecorded = 0;
    uint8_t* markArray = nullptr;
    ExpandableBuffer<char>* markEchoTarget = nullptr;
    ExpandableBuffer<char>* charEchoTarget = nullptr;

private:
    void reserveFor(uint32_t count)
    {
        const uint32_t needed = static_cast<uint32_t>(end) + count + 1;
        if (needed >= capacity)
            grow(needed - capacity);
    }
    void finishAppend(uint32_t count)
    {
        end = static_cast<uint16_t>(end + count);
        position = end;
        data[end] = T();
    }
};

// A pool of idle buffers.
template <typename T>
class ReuseExpandableBuffers {
public:
    explicit ReuseExpandableBuffers(int16_t capacity)
        : count(0), capacity(capacity), buffers(new ExpandableBuffer<T>*[capacity])
    {
    }
    ~ReuseExpandableBuffers()
    {
        clear();
        delete[] buffers;
    }
    ReuseExpandableBuffers(const ReuseExpandableBuffers&) = delete;
    ReuseExpandableBuffers& operator=(const ReuseExpandableBuffers&) = delete;

    // An idle buffer, emptied, or a new one when none is idle.
    ExpandableBuffer<T>* take()
    {
        if (count > 0) {
            ExpandableBuffer<T>* buffer = buffers[--count];
            buffer->resetReader();
            return buffer;
        }
        return new ExpandableBuffer<T>;
    }
    // Keeps the buffer while there is room, else destroys it.
    void giveBack(ExpandableBuffer<T>* buffer)
    {
        if (!buffer)
            return;
        if (count < capacity)
            buffers[count++] = buffer;
        else
            delete buffer;
    }
    // Destroys every pooled buffer.
    void clear()
    {
        while (count > 0)
            delete buffers[--count];
    }

    int16_t count;
    int16_t capacity;
    ExpandableBuffer<T>** buffers;
};
