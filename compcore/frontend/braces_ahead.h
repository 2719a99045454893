// The program's text ahead of the cursor, read without moving the compile's
// reading: whether it closes the blocks open at the cursor. A recovery that
// guesses a '}' is missing proves the guess with it first.
#pragma once

#include <cstddef>

enum class BracesAhead {
    Close,      // the text ahead closes them: no '}' is missing
    StayOpen,   // the program ends with one of them still open
    Unknown,    // the text ahead cannot be read from here (a library, an editor's text)
};

// Whether the program's text from the cursor on closes `open` blocks.
BracesAhead bracesAhead(size_t open);
