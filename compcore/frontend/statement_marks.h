// The statement marks of functions with the step attribute: one "rst 0x28"
// per statement, where the debugger stops, and the statement span recorded
// just behind it.
#pragma once

#include <cstdint>

// Marks a statement at the line and column (column 0: the cursor's column).
// A new position in a step function outside the watch scope gets a "nop"
// first when no code followed the previous mark, then "rst 0x28" and its
// span; every call remembers the position and the code address.
void emitStatementMark(uint16_t line, uint16_t column);
// Skips blanks and marks the position of the cursor.
void emitStatementMarkAtCursor(uint16_t column);
