// The block of one stop in a debug window.
#include "gui/debugwin/stop_block.h"

#include "compcore/link/tc_requests.h"
#include "gui/textwin/vrxcirc.h"

#include <algorithm>

void StopBlock::begin(cTextCircular& window)
{
    if (lines_ == 0 || stop_ != gTcState.stopsReported)
        return;
    // lineCount counts the empty line below the text; the ring keeps its
    // initial lines.
    const int used = window.lineCount() - 1;
    window.setLineCount(std::max(used - lines_, 0));
    lines_ = 0;
}

void StopBlock::end(int lines)
{
    stop_ = gTcState.stopsReported;
    lines_ = lines;
}
