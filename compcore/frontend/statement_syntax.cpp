/*
 * Skips blanks before testing one character, so callers need not; a mismatch leaves the cursor on
 * the unexpected character.
 */
#include "compcore/frontend/statement_syntax.h"

#include "compcore/frontend/statement_utils.h"
#include "compcore/input/source_cursor.h"

void expectCharacter(char c)
{
    skipBlanks();
    if (*gSourceCursor == c)
        nextSourceChar();
    else
        reportExpectedChar(c);
}

bool atCharacter(char c)
{
    skipBlanks();
    return *gSourceCursor == c;
}
