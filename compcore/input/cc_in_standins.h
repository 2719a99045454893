// STAND-INS: the operations of later parts of the system that the reading
// head calls, in their least form. Each replacing part deletes its entries
// here and in cc_in_standins.cpp (a duplicate left behind fails the link).
#pragma once

#include "compcore/input/expandable_buffer.h"

#include <cstdint>

// --- Map file ------------------------------------------------------------
// Records a macro definition attempt for the map file's macro list.
// Stand-in: nothing.
void mapAddMacro(const char* name);

// --- Source input: line supplier ------------------------------------------
// The next physical line without its line end, or null at the end of input.
// Stand-in: no lines.
const char* nextSourceLine();
// "#use": makes the named library's headers the next input. Stand-in:
// records the name.
void useLibrary(const char* name);
// The last name handed to the stand-in useLibrary (tests).
const char* lastUsedLibrary();

// --- Line assembler -------------------------------------------------------
// One token of an assembly operand.
enum class AsmTokenKind { Identifier, Quote, Other, End };
struct AsmToken {
    AsmTokenKind kind;
    const char* text;
    int length;
};
// Reads the token at the text (blanks first) and advances past it.
// Stand-in: identifiers, the quote, and any other single character.
AsmToken nextAsmToken(const char** text);
// True when the token names a register. Stand-in: a b c d e h l af bc de hl.
bool isAsmRegisterName(const AsmToken& token);

// --- Emit caches, origin directives and the image log ---------------------
// The address step of "#dorg" (the code generator's setVariableAddress).
// Stand-in: nothing.
void applyDataOrigin();
// "CompileBIOS" empties the table of named emit caches. Stand-in: nothing.
void clearNamedEmitCaches();
// "CompileProgram" steps 1 to 4 (the jump to the program part and the cache
// flushes; needs the assembler's emitJump). Stand-in: nothing.
void emitProgramEntryJump();

// --- Expression compiler --------------------------------------------------
// Type code and 32-bit value of the last constant expression.
extern int16_t gConstantType;
extern int32_t gConstantValue;
// Evaluates the constant expression at the cursor; message 427 and 0 when
// it is not constant. Returns the low 16 bits. Stand-in: a 32-bit integer
// evaluator of literals, parentheses, unary and binary C operators.
uint16_t evalConstantExpression();
// The same, returning the whole 32-bit value (0 when not constant).
int32_t evalConstantValue();

// --- Directive handlers of the statement compiler -------------------------
// "#use": reads the name, quoted or bare (at most 259 characters), and
// calls useLibrary.
void parseUseDirective();
// Stand-ins: consume the rest of the line.
void parseFuncchainDirective();
void parseMakechainDirective();
void parseMemmapDirective();
void parseClassDirective();
