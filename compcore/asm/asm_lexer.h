// The line assembler's lexer: the shared lexer state of the line being
// assembled, nextAsmToken, and the numbered messages at the token's column.
#pragma once

#include <cstdint>
#include <string>

// Token kinds besides punctuation (its own character code) and mnemonics (0xC0 up).
constexpr int16_t kAsmEndOfLine = 128;
constexpr int16_t kAsmIdentifier = 129;
constexpr int16_t kAsmNumber = 130;
constexpr int16_t kAsmString = 131;

struct AsmLexerState {
    const char* cursor = nullptr;     // next character to read
    const char* lineStart = nullptr;  // start of the assembly line
    int16_t kind = kAsmEndOfLine;     // the current token
    std::string text;                 // identifier, number digits or string contents
    int32_t value = 0;                // a number token's value
    int column = 0;                   // the token's first character minus the line start
};
extern AsmLexerState gAsmLexer;

// Starts reading a line (no token is read yet).
void startAsmLine(const char* line);
// Reads the next token into gAsmLexer and answers its kind.
int16_t nextAsmToken();

// Message n (an error, or trivial warning 807) at the current source line and
// the given column within the assembly line plus 1.
void reportAsmErrorAt(unsigned number, int column);
void reportAsmError(unsigned number);
void reportAsmTrivialWarning(unsigned number);
