// The forms of C this compiler refuses, each said once on its line with
// what to write instead: storage and qualifier words where they cannot
// stand, 'const' on what a pointer points to, a declaration after the
// first statement; and the text a suggestion is built from.
#pragma once

#include <string>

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
