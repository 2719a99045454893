// Holding: sets a global to a value for the lifetime of the object and puts
// the previous value back on every path out, exceptions included.
#pragma once

template <typename T>
class Holding {
public:
    Holding(T& target, T value) : target_(target), saved_(target) { target_ = value; }
    ~Holding() { target_ = saved_; }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
    const T& saved() const { return saved_; }

private:
    T& target_;
    T saved_;
};
