// The builder of logical lines: physical lines from the line supplier become
// one logical line with comments removed, blanks collapsed, literals kept
// whole and continuations joined, each character with its source position.
#pragma once

#include "compcore/input/expandable_buffer.h"

#include <cstdint>

// One character of a physical line with its source line and column (from 1);
// the character is 0 at the end of each physical line and of the input.
#pragma pack(push, 1)
struct PositionedChar {
    char character;
    uint16_t line;
    uint16_t column;
};
#pragma pack(pop)
static_assert(sizeof(PositionedChar) == 5, "a positioned character is five bytes");

// Line counters shared with the line supplier, selected by gSourceIndex.
constexpr int kSourceLineCounterCount = 16;
extern uint16_t gSourceLineCounters[kSourceLineCounterCount];
extern uint16_t gSourceIndex;

// The logical line and, per character, the line and column it came from.
extern ExpandableBuffer<char>* gLineBuffer;
extern ExpandableBuffer<uint16_t>* gRawLineMap;
extern ExpandableBuffer<uint16_t>* gRawColumnMap;

// 1 in C text, 0 inside an inline-assembly block, 2 in a C statement inside
// an assembly block: decides how ';' and quotes are treated.
extern uint16_t gSourceMode;

// Where physical lines come from: the line supplier, or a test's own lines.
// Each call answers the next physical line without its line end, or null.
using PhysicalLineSupplier = const char* (*)();
extern PhysicalLineSupplier gPhysicalLineSupplier;

// The counter of gSourceLineCounters that gSourceIndex selects.
uint16_t& currentLineCounter();

// Just past the last character of text (not a blank) read so far: the
// place of a logical line with nothing in it, such as the end of the input.
uint16_t textEndLine();
uint16_t textEndColumn();
// The next character of the physical input.
void nextPhysicalChar(PositionedChar& out);
// True when another physical line can be read (it is fetched now); sets
// gEndOfInput when the supplier has none.
bool physicalInputRemains();
// Builds the next logical line in gLineBuffer and its raw maps, and points
// gLineMap and gColumnMap at those maps.
void buildLogicalLine();
// True when the quote that ends the text is the apostrophe of an alternate
// register (such as "ex af,af'"), not the start of a character literal.
bool isRegisterApostrophe(const char* text);

// Forgets the current physical line (a reset of the input).
void resetPhysicalLineState();
