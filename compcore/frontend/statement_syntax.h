// The single characters that the control statements expect: "(", ")", ":".
#pragma once

// Skips blanks and consumes the character (passing it to the bracket
// tracker), or reports it as expected (2051) and leaves the cursor.
void expectCharacter(char c);
// Skips blanks; true when the character stands at the cursor (not consumed).
bool atCharacter(char c);
