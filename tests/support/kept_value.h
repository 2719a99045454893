// Gives a variable back the value it had when the scope began, at the scope's
// end however it ends: a test that sets a program-wide setting leaves the
// next test in the same process what it found.
#pragma once

template <typename T>
class KeptValue {
public:
    explicit KeptValue(T& variable) : variable_(variable), kept_(variable) {}
    ~KeptValue() { variable_ = kept_; }
    KeptValue(const KeptValue&) = delete;
    KeptValue& operator=(const KeptValue&) = delete;

private:
    T& variable_;
    T kept_;
};
