// Small readers at the source cursor that the directives and every parser
// share: tokens, identifiers, blanks, directive constants, and the handlers
// of the message and include directives.
#pragma once

#include <cstdint>

// An identifier buffer: at most 32 bytes and the terminating zero.
constexpr int kIdentifierLimit = 32;
constexpr int kIdentifierBufferSize = kIdentifierLimit + 1;

// 1 when the text stands at the cursor and was consumed (a word ending in
// an identifier character must not run on into another one); its first
// character goes to bracket matching.
uint16_t matchToken(const char* text);
// Skips spaces and tabs without leaving the line; the character reached.
char skipSpacesInLine();
// After blanks and tabs, the position behind the identifier that starts
// there (at most 30 characters scanned), or null.
const char* skipIdentifier(const char* text);
// Reads an identifier at the cursor into the buffer (kIdentifierBufferSize
// bytes): 1, or 0 with the cursor unmoved when none starts there. With the
// flag set blanks are skipped first across lines, else only on this line.
int readIdentifier(char* buffer, int skipLines);
// Skips the identifier or number, or the run of other characters, at the
// cursor, then the blanks after it; it always moves unless at the line's end.
void skipWordOrRun();
// Error 490 with the text, then skipWordOrRun; 2179 alone when no word
// stands there.
void reportUnknownWord(const char* text);
// Error 2179: a name is missing at the cursor.
void reportNameExpected();
// Advances the cursor by skip characters and evaluates a constant confined
// to the line: its low 16 bits, or its 32-bit value.
int16_t evalDirectiveConstant(int skip);
int32_t evalDirectiveConstantLong(int skip);
// "#include" is not supported: error 2128.
void rejectIncludeDirective();
// "#error" (0), "#warns" (1), "#warnt" (2), "#fatal" (3): reports the text;
// "#fatal" then ends the compile with xCCErrOvflo.
void parseMessageDirective(int kind);
// Sets (on, and a compile with debugging support) or clears the debug and
// step bits of a function-attribute record.
void setFunctionDebugMode(uint8_t* flags, bool on);
