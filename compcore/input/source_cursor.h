// The shared source cursor that every parser reads at: the current logical
// line, the maps that give each of its characters a source line and column,
// and the operations that step the cursor and fetch further lines.
#pragma once

#include "compcore/input/expandable_buffer.h"

#include <cstdint>
#include <string>

extern char* gSourceCursor;     // the next character to be read
extern char* gLineStart;        // start of the current logical text
extern char* gLineMapBase;      // the text position element 0 of the maps describes
extern ExpandableBuffer<uint16_t>* gLineMap;    // source line per character, or null
extern ExpandableBuffer<uint16_t>* gColumnMap;  // source column (from 1) per character, or null
// While set, the cursor operations never fetch another line.
extern uint16_t gLineConfined;
// Set when the line supplier has no more lines.
extern uint16_t gEndOfInput;

// Confines the cursor operations to the current line for its lifetime (a
// directive constant or a condition ends with its line), also when the
// evaluation throws.
class ConfinedLine {
public:
    ConfinedLine() { gLineConfined = 1; }
    ~ConfinedLine() { gLineConfined = 0; }
    ConfinedLine(const ConfinedLine&) = delete;
    ConfinedLine& operator=(const ConfinedLine&) = delete;
};

// Bytes of the current-line area that the cursor rests on before the first
// line and that clearCurrentLine falls back to.
constexpr int kCurrentLineAreaSize = 512;
// The current-line area (a static area until the compile tables provide one).
extern char* gCurrentLineArea;

// Moves past blanks, fetching further logical lines at the end of a line
// until a non-blank character stands at the cursor, the input ends or the
// line is confined. Returns 0.
int skipBlanks();
// The character at the cursor, advancing past it (fetching lines as
// skipBlanks does); 0 at the end of the input or of a confined line.
char nextSourceChar();
// Consumes the word when the text at the cursor starts with it and, when the
// word ends in an identifier character, no identifier character follows.
int matchWordAtCursor(const char* word);
// Points the cursor, the line start and the map base at the text.
char* setLineStart(char* text);
// Puts the cursor back on the line start and empties the text there.
char* clearCurrentLine();
// Reads the next logical line and puts the cursor on its start.
char* nextLogicalLine();
// Makes the text (a line of the caller's own, such as an assembler tool's)
// the logical line, where a line read from a source stands, and puts the
// cursor on its start; a text past the buffer's limit ends the compile (463).
char* takeLogicalLine(const std::string& text);
// Source line and column of the character at the cursor (1 without a map).
uint16_t currentSourceLine();
uint16_t currentSourceColumn();
// The place a message at the cursor names: the cursor's position, and where
// the cursor stands on a line with nothing in it (the end of the input),
// the place just past the text before it, where what is missing belongs.
uint16_t messageLine();
uint16_t messageColumn();
// Advances the caller's pointer past blanks; never fetches.
char* skipLineBlanks(char** text);
// Advances the caller's pointer to the first character of the set (a lead
// byte stepped with its trail byte) or to the terminating zero.
char* skipToAnyOf(const char* set, char** text);
// The text itself when it does not end in blanks, else a new copy without
// the trailing blanks (release it with releaseTrimmedCopy).
const char* trimmedCopy(const char* text);
// Frees a copy made by trimmedCopy (nothing when it is the original text).
void releaseTrimmedCopy(const char* copy, const char* original);
