// The breakpoints set in the target's debug kernel: one list sorted by the
// physical address of their statements, each with the statement's start in
// its source, and the editor commands that toggle and clear them.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"

#include <cstdint>
#include <vector>

class cTextEdit;

struct TargetBreakpoint {
    ADDR24 address;             // the statement's code address
    std::uint16_t line;         // the statement's start, from 1
    std::uint16_t column;       // a byte value, from 1
    QnString file;              // full path, compared by identity
    // Never filled in: the kernel keeps the byte its breakpoint replaced.
    std::uint8_t instructionByte;
};

struct TargetBreakpointList {
    std::vector<TargetBreakpoint> entries;
    // Compared with the target's maximum. It may disagree with the entries:
    // leaving debug mode empties the list and keeps it, the debug start
    // clears it and keeps the list.
    std::int32_t count = 0;
};
extern TargetBreakpointList gTargetBreakpoints;

// Restart opcodes of a soft and a hard breakpoint.
constexpr std::uint8_t kSoftBreakpointOpcode = 0xDF;
constexpr std::uint8_t kHardBreakpointOpcode = 0xE7;

// Commands 67 and 68: false when the list is full.
bool toggleSoftBreakpoint(cTextEdit& editor);
bool toggleHardBreakpoint(cTextEdit& editor);
// The statement at the editor's caret; true when there is none.
bool toggleBreakpointAtCursor(std::uint8_t opcode, cTextEdit* editor);
// False when the list is full (nothing is sent); toggles off a breakpoint
// already set at the statement.
bool addTargetBreakpoint(ADDR24 address, std::uint8_t opcode, const QnString& file);
void removeTargetBreakpoint(ADDR24 address);
// line and column from 1.
bool isTargetBreakpointAt(int line, int column, const QnString& file);
bool isBreakpointOpcodeAt(ADDR24 address);
// Command 75: every entry uncoloured and released; one CLEARBPS when there
// was any.
void unmarkAllBreakpoints();
// Leaving debug mode: every entry uncoloured and released, nothing sent.
void freeTargetBreakpoints();
// The debug start: the target's table emptied and the count 0.
void clearTargetBreakpoints();
void resetTargetBreakpointCount();
int targetBreakpointCount();
// Colours every breakpoint of the editor's file.
void markEditorBreakpoints(cTextEdit& editor);

// The TOGGLEBP addresses of the byte before a statement: the physical byte
// named through the xmem window to add it; to remove it, the statement's
// own page when the byte stays in the statement's region, else the window
// form.
std::uint32_t breakpointAddAddress(ADDR24 statement);
std::uint32_t breakpointRemoveAddress(ADDR24 statement);
