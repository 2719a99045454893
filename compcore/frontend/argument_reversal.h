// The argument list of a call read ahead and copied with its arguments in
// reverse order, so that compiling the copy from left to right evaluates and
// pushes the last argument first. The copy carries the source positions of
// its characters, so diagnostics inside it name the source text.
#pragma once

#include "compcore/input/expandable_buffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kArgumentLimit = 50;
constexpr int kArgumentTextLimit = 300;
constexpr int kReversedTextLimit = 18;

// Arguments of the call being compiled, as counted in its text.
extern int16_t gCallArgumentCount;
// The reversed texts in use, innermost last.
extern std::vector<const char*> gReversedTexts;
// The ReverseFunctionArguments objects alive.
extern int16_t gReversalDepth;

// One reversed argument list and its position maps.
struct ReversedText {
    std::vector<char> text;
    ExpandableBuffer<uint16_t> lines;
    ExpandableBuffer<uint16_t> columns;
};

// Reads the argument list at the cursor (just behind "(") through its ")"
// and answers the reversed copy ("last, ..., first)"), or null after 489,
// 610 or 611 with the list consumed.
std::unique_ptr<ReversedText> reverseArgumentText();

// While alive, the cursor reads the reversed copy of the argument list; at
// its end the cursor stands behind the ")" of the source text.
class ReverseFunctionArguments {
public:
    ReverseFunctionArguments();
    ~ReverseFunctionArguments();
    ReverseFunctionArguments(const ReverseFunctionArguments&) = delete;
    ReverseFunctionArguments& operator=(const ReverseFunctionArguments&) = delete;
    bool succeeded() const { return copy_ != nullptr; }

private:
    std::unique_ptr<ReversedText> copy_;
    char* cursor_ = nullptr;
    char* lineMapBase_ = nullptr;
    ExpandableBuffer<uint16_t>* lineMap_ = nullptr;
    ExpandableBuffer<uint16_t>* columnMap_ = nullptr;
    uint16_t confined_ = 0;
};
