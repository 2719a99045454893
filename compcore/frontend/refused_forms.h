// The forms of C this compiler refuses, each said once on its line with
// what to write instead: storage and qualifier words where they cannot
// stand, 'const' on what a pointer points to, a declaration after the
// first statement; and the text a suggestion is built from.
#pragma once

#include <string>

struct object;

// Where a word after the declaration's start is read.
enum class WordPlace {
    AfterType,    // after the type word or after '*' in a declaration
    Member,       // before or after a member's type
    Parameter,    // before or after a parameter's type
    TypeName,     // in a cast or a sizeof type name
    PointerInTypeName,   // after '*' there, where 'const' is the pointer's
};

// Reads the storage and qualifier words at the cursor that cannot stand
// there: each is said (once) and passed over, 'signed' too. 'volatile' has
// no effect in any place and passes silently. 'const' is left at the cursor where the
// caller reads it, except for a member, where it is passed over and the
// answer is true (the caller says it with the member's text).
bool skipRefusedWords(WordPlace place);

// The start of the declaration as written, for the texts below.
void markDeclarationStart();
// The declaration from its start to the cursor as the user would write it
// without the word (blanks squeezed), or empty when the start lies on
// another line.
std::string writtenWithout(const char* word);
// The same up to the end of the declaration (its ';' included, when it
// stands on the line), for a message said before the declaration is read.
std::string declarationAtCursor();

// 'const' makes the object itself constant: said for a const object with
// a pointer level and no initial value, a member, a parameter and a
// function result, with the declaration written without 'const'.
void reportConstPointerObject();
void reportConstMember();
void reportConstParameter();
void reportConstFunction();

// Passes over an initial value the declaration cannot take: up to the ','
// or ';' that ends it outside brackets and quotes, or the line's end.
void skipInitialValue();
// Where that passing over would stop.
const char* initialValueEnd();

// A word at the cursor that starts a declaration (a type word, a storage
// or qualifier word, a typedef name followed by a name or '*').
bool startsDeclaration();
// True while a misplaced declaration is read: a static there takes no
// initial value (its value is passed over), so that it stays modifiable.
bool readingMisplacedDeclaration();

// Says that declarations stand at the start of the function body, then
// reads the declaration at the cursor, so that its names are known after it.
void compileMisplacedDeclaration();

// A second 'long' ("long long", with its 'int'): said and passed over, so
// that the type is read as long, the widest integer.
void passLongLong();
// A type name of today's C headers at the cursor ("uint8_t", "bool", the
// kit library's missing "FILE" before '*' or ')'), when the program
// declares no such name itself: said, passed over and read as the type to
// write; 0 when none stands there.
int16_t readRefusedTypeName();

// The words of today's C that a declaration may hold ("inline",
// "restrict", "__attribute__((...))") at the cursor: each said and passed
// over. A word followed by no declarator is a name ("int inline;").
bool passTodaysWords();
// Passes over the text from the bracket at the cursor to its match, the
// lines it spans fetched, quotes read as quotes.
void skipBracketed();

// A designator of an element ("{ .baud = 9600 }", "[2] = 5") at the
// cursor: passed over, so that the values are read in order; said once
// for the initialiser, which beginInitialiser starts.
void beginInitialiser();
void passDesignator();

// Inside an array's brackets at the cursor (past the '['): a 'static' or
// 'const' word of a parameter is said and passed over; a size that names
// a variable is said and read as 1, the cursor past it. True for that size.
void passArrayParameterWords();
bool passVariableSize();

// A member declared with a structure or union body and no name, at its
// ';': said. The start tells whether the body had no tag.
bool startsUntaggedBody();
void reportUnnamedMember();

// Expressions of today's C, each said and passed over whole, the operand a
// stand-in 0 that draws no further message: a statement expression
// "({ ... })" (the cursor past its '('), a compound literal's braces after
// its cast, "_Generic(...)". False when the form does not stand there.
bool refuseStatementExpression(object& op);
bool refuseCompoundLiteral(object& op);
bool refuseGeneric(object& op);
