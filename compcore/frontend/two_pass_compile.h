// A stretch of source read a second time: the input position (stream,
// counters, open conditionals) and the rest of the logical line, kept by
// value, so that reading further lines in between cannot move it.
#pragma once

#include "compcore/asm/input_rewind.h"
#include "compcore/input/saved_line_rest.h"

class TwoPassCompile {
public:
    // Saves the position of the cursor.
    TwoPassCompile();
    // Makes the saved position the current one again: the stream set back
    // and the rest of the line current, the cursor at its start.
    void resume() const;

private:
    InputRewind rewind_;
    SavedLineRest line_;
};
