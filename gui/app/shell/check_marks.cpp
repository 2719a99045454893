// The check marks of the menu switches.
#include "gui/app/shell/check_marks.h"

#include "compcore/project/ide_settings.h"
#include "gui/app/shell/main_frame.h"
#include "platform/services/shell_settings.h"

namespace {

// Keeps the menu's check marks in line with the global switches. Marks are set by command number
// through this helper, which does nothing without a frame, a window handle or a menu, so a setter
// that also stores its flag still does so before the window exists. The two functions at the end
// reapply the stored flags to a frame's menu.
void checkItem(TFrameWindow* frame, uint32_t command, bool on)
{
    if (!frame || !frame->GetHandle())
        return;
    if (HMENU menu = GetMenu(frame->GetHandle()))
        CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

} // namespace

void setToolBarShown(TFrameWindow* frame, bool shown)
{
    gToolBarOn = shown ? 1 : 0;
    // Only a cMainFrame has a tool bar to show or hide; another frame gets just the flag and the
    // mark.
    if (auto* mainFrame = dynamic_cast<cMainFrame*>(frame))
        mainFrame->showToolBar(shown);
    checkItem(frame, 124, shown);
}

void setShow32BitRegs(TFrameWindow* frame, bool on)
{
    gShow32BitRegs = on ? 1 : 0;
    checkItem(frame, 145, on);
}

void setVerboseDisassembly(TFrameWindow* frame, bool on)
{
    gVerboseDisassembly = on ? 1 : 0;
    checkItem(frame, 146, on);
}

void setAssumePallexCpu(TFrameWindow* frame, bool on)
{
    gAssumePallexCpu = on ? 1 : 0;
    checkItem(frame, 147, on);
}

// Unlike the setters above, this and the next two change the mark alone; the caller changes the
// flag first.
void setIncludeRst28Check(TFrameWindow* frame, bool on)
{
    checkItem(frame, 56, on);
}

void setIncludeBiosCheck(TFrameWindow* frame, bool on)
{
    checkItem(frame, 58, on);
}

void setPollTargetCheck(TFrameWindow* frame, bool on)
{
    checkItem(frame, 71, on);
}

void setDisplayCheckMarks(TFrameWindow* frame)
{
    // Going through the setters also shows or hides the tool bar to match its flag.
    setAssumePallexCpu(frame, gAssumePallexCpu != 0);
    setToolBarShown(frame, gToolBarOn != 0);
    setShow32BitRegs(frame, gShow32BitRegs != 0);
    setVerboseDisassembly(frame, gVerboseDisassembly != 0);
}

void setProjectCheckMarks(TFrameWindow* frame)
{
    setIncludeRst28Check(frame, gIncludeRst28 != 0);
    setIncludeBiosCheck(frame, gIncludeBios != 0);
    setPollTargetCheck(frame, gPollTarget != 0);
}
