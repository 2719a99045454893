/*
 * Rereads source by restoring the input position, then the saved line.
 */
#include "compcore/frontend/two_pass_compile.h"

TwoPassCompile::TwoPassCompile() : rewind_(captureInputPosition()) {}

void TwoPassCompile::resume() const
{
    rewind_();
    line_.restore();
}
