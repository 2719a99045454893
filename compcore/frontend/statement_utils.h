// Small services of the statement compiler that the front end, the assembler
// and the code generator share: matchers and readers at the source cursor,
// the standard diagnostics for a missing word or character and for a name
// defined twice, the rewriting of a "c" line of an assembly block into a C
// block, and the statement compiler's start-up state.
#pragma once

#include <cstdint>
#include <string>

// The length of the word when the text begins with it, else 0 (whatever
// follows).
uint16_t matchPrefix(const char* text, const char* word);
// The length of the word when the text begins with it and no identifier
// character follows, else 0.
uint16_t matchWordAt(const char* text, const char* word);
// Non-zero when, after blanks, ";" stands at the cursor (not consumed) or
// the text has ended.
int atStatementEnd();
// The character after the one at the cursor; 0 at the end of the text.
char peekNextSourceChar();
// Skips blanks and consumes the keyword, or reports it as expected (492).
void expectKeyword(const char* text);
// Skips blanks and consumes ";", or reports it as expected (2051) and
// leaves the cursor where it stands.
void expectSemicolon();
// Error 492 with the expected text.
void reportExpectedWord(const char* text);
// Error 2051 with the expected character.
void reportExpectedChar(char character);
// Whether the cursor stands on the first token of its line (a ';' missing
// at the end of the line before is said there).
bool atFirstTokenOfLine();
// Error 491: the name is defined twice.
void reportRedefinition(const char* name);
// The numbered text as an error at the cursor, or as a trivial warning.
void reportNumberedError(unsigned number);
void warnNumberedTrivial(unsigned number);

// Rewrites the rest of the current logical line from the position (the "c"
// of an assembly block's C line) into "{ ... }": "{" over the position and
// "}" appended with the last character's line and that column plus one.
void wrapLineAsBlock(char* position);

// The function being compiled ("GLOBAL" outside functions).
extern std::string gCurrentFunctionName;
// The statement compiler's state at start-up.
void initStatementCompilerState();
