// Reading text that macro expansion produced: the expansion marks that keep a
// macro from expanding inside its own expansion, the slots they name, and the
// reader operations of ExpandableBuffer<char> that apply, echo and undo them.
#pragma once

#include "compcore/input/expandable_buffer.h"

#include <cstdint>

struct macroinfo;

// Slots 1 to 127 of gActiveMacros name the macros of the marks (slot 0 is
// never used). A macro keeps its slot until resetMacroNesting.
constexpr int kActiveMacroSlots = 128;
constexpr int kHighestSlot = kActiveMacroSlots - 1;
extern macroinfo* gActiveMacros[kActiveMacroSlots];
// The highest slot used since the last reset.
extern int16_t gHighestActiveSlot;

// Bytes of one expansion mark: ESC, 0x1A, 0x1D, slot byte (-slot at the entry
// into an expansion, +slot at its exit).
constexpr int kMarkLength = 4;

// The slot byte of the mark that starts at text, or 0 when the bytes there
// are no mark: all four bytes must be present and name a slot that holds a
// macro. Anything else (forged or cut marks in source text) is plain text.
int8_t expansionMarkAt(const char* text);
// Appends the four bytes of a mark with the slot byte.
void appendMark(ExpandableBuffer<char>& buffer, int8_t slotByte);
// Clears every slot that holds the definition (it is about to be freed).
void forgetActiveMacro(const macroinfo* info);

// The byte at the position; a non-zero byte advances. At the terminator a
// buffer that may refill (and input that has not ended) reads the next
// logical line first.
char readRaw(ExpandableBuffer<char>& buffer);
// The byte n places after the position (0 past the end); nothing is consumed.
char peekAt(const ExpandableBuffer<char>& buffer, int n);
// The next character, marks before it consumed (echoed and applied as the
// buffer's reader flags say); every non-zero character goes to the
// character echo target. A pushed-back character is read again with its marks.
char readChar(ExpandableBuffer<char>& buffer);
// The trail byte of a lead byte just read: never the terminator, never an
// expansion mark, never a refill. 0 when there is none.
char readTrailByte(ExpandableBuffer<char>& buffer);
// Pushes the current character (or the end of the text) back, takes it off
// the echo targets and undoes its marks.
void unread(ExpandableBuffer<char>& buffer);
// Reads a character; with skip set blanks are passed over (counted in
// blanksSkipped) and a line end refills when allowed. Without skip a line
// end answers 0 (after the refill when one is allowed).
char readNonBlank(ExpandableBuffer<char>& buffer, bool skip);
// Reads the next logical line (no directives, no conditional compilation)
// into the buffer and marks it refilled.
void refill(ExpandableBuffer<char>& buffer);
// Removes blanks from the end; a blank that is the trail byte of a lead byte
// stays and ends the trimming.
void trimTrailingBlanks(ExpandableBuffer<char>& buffer);
// The text characters from the position to the end (marks not counted);
// nothing is consumed.
int countRemaining(const ExpandableBuffer<char>& buffer);

// The first text character at or after the index (marks passed over), and
// the last text character before the index; 0 when there is none.
char firstTextChar(const ExpandableBuffer<char>& buffer, uint16_t from);
char lastTextChar(const ExpandableBuffer<char>& buffer, uint16_t before);
// The blank an expansion puts between a replacement and the text beside it,
// or between a substituted argument and the body text after it, where the
// two would otherwise be read as one token ("- -1", "2 .5"). It is no white
// space of the source: stringising drops it, and the expanded line holds a
// blank in its place. DEL has no character class (it ends a name as a blank
// does) and no place in C text outside a literal; one there in the source
// reads as a blank too.
constexpr char kSeparatorBlank = 0x7F;

// True when the two characters, written side by side, would be read as one
// token (an identifier or number, or an operator such as "--" or "||"): a
// replacement that meets its neighbour this way is kept apart by a
// kSeparatorBlank.
bool wouldJoinTokens(char left, char right);
// The same for the text before the index (marks passed over) and the
// character after it; a digit that ends a name is no number before ".".
bool wouldJoinText(const ExpandableBuffer<char>& buffer, uint16_t before, char right);

// The expansion keeps its position maps in step with the lines a refill
// reads (defined by the expander).
void mapsBeforeRefill(ExpandableBuffer<char>& buffer);
void mapsAfterRefill(ExpandableBuffer<char>& buffer);
