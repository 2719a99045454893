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

// Every mark from the current switches (start-up and after a project load).
void setAllCheckMarks(TFrameWindow* frame);
