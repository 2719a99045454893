// The literal readers of the expression compiler: integer and floating
// constants, character constants with their escapes, literal text and string
// literals with their "__STR" labels, each read at the source cursor into an
// operand record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct object;

// Small character services of the readers.
bool isHexDigit(char c);
char toUpperAscii(char c);
// "0"-"9" give 0-9, letters their upper-case code minus 55.
int digitValue(char c);
// Appends the decimal digits at the cursor to the text and consumes them;
// answers the first other character.
char readDecimalDigits(std::string& text);
// The first position of the text that is neither a blank nor a tab.
const char* skipBlanksAndTabs(const char* text);
// Consumes the character at the cursor (bracket tracking sees it); 0 and
// nothing consumed at the end of the text.
char takeSourceChar();

// A number at the cursor (a decimal digit or "."), else false with nothing
// consumed.
bool compileNumber(object& op);
// A character constant after the blanks, else false.
bool compileCharLiteral(object& op);
bool compileNumberOrCharLiteral(object& op);
// One character of a character or string literal, escapes decoded: a plain
// character sign-extended from 8 bits, an escape 0 to 255.
int16_t readLiteralChar();
// Decodes one escape sequence; the pointer stands just after the backslash
// and is moved past the sequence. The code 0 to 255.
int decodeEscape(const char*& p);
// Reads literal text up to the end character (consumed), or with end 0 up
// to the next blank, into the buffer of the size (the terminating zero
// included; 455 once when the text does not fit, the rest dropped). The
// position after the zero.
char* readTextUntil(char* buffer, int16_t size, char end);
// A string literal after the blanks: 0 when none starts there, else its
// length plus one. The operand refers to the shared literal text holder,
// which the next string literal overwrites.
int16_t compileStringLiteral(object& op, bool labelled);
// The text of the last string literal read (without its zero).
const std::string& lastLiteralText();
// The bytes of the read buffer (0 before the first string literal).
size_t literalReadBufferSize();
// Frees the read buffer and the literal text holder (the compiler's exit).
void releaseLiteralStore();
