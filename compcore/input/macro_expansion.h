// Macro expansion: every invocation in a logical line replaced by its body
// (arguments expanded, stringised or pasted), rescanned under the recursion
// guard of the expansion marks, each produced character given the source
// position it stands for, and adjacent string literals joined.
#pragma once

#include "compcore/input/expandable_buffer.h"

#include <cstdint>

struct macroinfo;

// Nesting of expandMacros: 1 for a logical line, higher while an argument is
// expanded ahead of its substitution.
extern int16_t gMacroDepth;
// The expanded line and, per character, its source line and column.
extern ExpandableBuffer<char>* gExpandedLine;
extern ExpandableBuffer<uint16_t>* gExpandedLineMap;
extern ExpandableBuffer<uint16_t>* gExpandedColumnMap;
// Receives an identifier before it is looked up.
extern ExpandableBuffer<char>* gIdentifierScratch;
// The previous expanded logical line ended with a double quote.
extern uint8_t gLastLineEndedInQuote;
// The output of an expansion deeper than a logical line (an argument
// expanded before it is substituted).
extern ExpandableBuffer<char>* gMacroOutput;

// Expands the text from the cursor (at depth 1 the logical line in
// gLineBuffer) and leaves the cursor, gLineMap and gColumnMap on
// gExpandedLine and its maps. Pooled buffers go back on every exit,
// exceptions included.
void expandMacros(ExpandableBuffer<char>* text);
// Collects the invocation's arguments from the reader and writes the
// replacement, between its entry and exit marks, into the buffer. An
// invalid invocation (536, 539) leaves the replacement empty. Always true.
bool expandInvocation(ExpandableBuffer<char>& reader, macroinfo* macro, ExpandableBuffer<char>& replacement);
// A source line and column (from 1).
struct SourcePosition {
    uint16_t line = 1;
    uint16_t column = 1;
};
// The macro name of the invocation being expanded (the outermost one of the
// logical line); the cursor's position outside an expansion.
SourcePosition invocationPosition();
// The character the reader read last when it is text of the logical line
// being expanded, else invocationPosition.
SourcePosition positionOfLastRead(const ExpandableBuffer<char>& reader);
// An error with a numbered text (one int argument) at the position.
void reportNumberedAt(const SourcePosition& at, unsigned number, int argument);
// 492 for a literal left open at the position (its quote); inArgument: the
// literal is in an invocation's argument and ended with its line.
void reportUnclosedLiteral(const SourcePosition& at, char quote, bool inArgument);
// Depth 0, the first working map pair, every slot emptied with its macro's
// active count back to 0, and no string literal going on from a line before.
void resetMacroNesting();

// The expander's static buffers (part of the preprocessor statics).
void initMacroExpansionStatics();
void releaseMacroExpansionStatics();
