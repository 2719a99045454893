// A function body whose closing '}' is missing: the next function, or the
// next file-level declaration, starts on a line's first column inside it,
// or the file ends in it. It is said once, where it is seen, naming the
// block left open; the body ends there and the rest of the program is read
// as if the '}' stood before it.
#pragma once

// At the start of a statement in a function body: whether a '}' is missing
// before the text at the cursor (then it is said, and the body ends).
bool missingBraceBefore();
// At the start of a statement in the block that is an if's then-part or a
// do's body: whether the block's '}' is missing before the word at the
// cursor, the "else" or the do's "while" that ends the statement (then it
// is said, and the block ends there).
bool missingBraceBeforeWord(const char* word);
// At the end of the input in a function body: the '}' is said missing
// (once, for the innermost open block), and the body ends.
void missingBraceAtEnd();
// Whether the body being read ended for a missing '}': every statement and
// block around the cursor closes without reading on.
bool bodyEndedEarly();
// The function's body is over: the blocks left open inside it close.
void closeEndedBody(unsigned long openBlocks);
