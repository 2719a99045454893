// The check marks of the switches in the main frame's menu. The four
// registry switches are set together with their mark; the three project
// switches leave the value to their callers.
#pragma once

#include "platform/owl/frame.h"

void setToolBarShown(TFrameWindow* frame, bool shown);
void setShow32BitRegs(TFrameWindow* frame, bool on);
void setVerboseDisassembly(TFrameWindow* frame, bool on);
void setAssumePallexCpu(TFrameWindow* frame, bool on);
void setIncludeRst28Check(TFrameWindow* frame, bool on);
void setIncludeBiosCheck(TFrameWindow* frame, bool on);
void setPollTargetCheck(TFrameWindow* frame, bool on);

// The marks of the registry switches (the tool bar shown or hidden with
// its mark), and those of the project switches (start-up and after a
// project load).
void setDisplayCheckMarks(TFrameWindow* frame);
void setProjectCheckMarks(TFrameWindow* frame);
