// Scope holders of macro expansion: a pooled text buffer that goes back to
// its pool on every exit, a value restored on every exit, and the reset of a
// buffer's reader state.
#pragma once

#include "compcore/input/expandable_buffer.h"
#include "compcore/input/preprocessor_statics.h"

// A text buffer taken from the pool, given back when the holder goes.
class PooledText {
public:
    PooledText() = default;
    ~PooledText() { reset(nullptr); }
    PooledText(const PooledText&) = delete;
    PooledText& operator=(const PooledText&) = delete;

    ExpandableBuffer<char>* take()
    {
        reset(gCharBufferPool->take());
        return buffer_;
    }
    void reset(ExpandableBuffer<char>* buffer)
    {
        if (buffer_)
            gCharBufferPool->giveBack(buffer_);
        buffer_ = buffer;
    }
    ExpandableBuffer<char>* get() const { return buffer_; }
    ExpandableBuffer<char>* release()
    {
        ExpandableBuffer<char>* buffer = buffer_;
        buffer_ = nullptr;
        return buffer;
    }

private:
    ExpandableBuffer<char>* buffer_ = nullptr;
};

// Restores a value when the scope ends, also by an exception.
template <typename T>
class Restore {
public:
    explicit Restore(T& value) : value_(value), saved_(value) {}
    ~Restore() { value_ = saved_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& value_;
    T saved_;
};

// Forgets every reader setting of the buffer; its text stays.
inline void clearReader(ExpandableBuffer<char>& buffer)
{
    buffer.refillAllowed = 0;
    buffer.refilled = 0;
    buffer.echoMarks = 0;
    buffer.applyMarks = 0;
    buffer.markEchoTarget = nullptr;
    buffer.charEchoTarget = nullptr;
    buffer.pushedBack = 0;
    buffer.marksRecorded = 0;
    buffer.markBytesRead = 0;
    buffer.currentChar = 0;
}
