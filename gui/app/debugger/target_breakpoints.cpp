// The target breakpoints.
#include "gui/app/debugger/target_breakpoints.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/breakpoints.h"
#include "gui/app/debugger/debugger_control.h"
#include "gui/app/debugger/program_sources.h"
#include "gui/debugwin/debug_options.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"

#include <algorithm>

TargetBreakpointList gTargetBreakpoints;

namespace {

// TOGGLEBP flags.
constexpr std::uint8_t kActive = 0x02;
constexpr std::uint8_t kDeleted = 0x04;
constexpr std::uint8_t kHard = 0x10;
// The restart opcode of the kernel's own breakpoint.
constexpr std::uint8_t kKernelBreakpointOpcode = 0xEF;

// The page goes into bits 16 to 23 above the offset: page 5 and offset 0xE0FF give 0x05E0FF.
std::uint32_t toggleValue(std::uint8_t page, std::uint16_t offset)
{
    return static_cast<std::uint32_t>(page) << 16 | offset;
}

void uncolour(const TargetBreakpoint& entry)
{
    markBreakpointLine(entry.line - 1, entry.column - 1, false, entry.file);
}

// Uncolours and releases every entry.
void releaseAll()
{
    std::vector<TargetBreakpoint> entries;
    // The list is already empty while the marks come off. The count is not touched here.
    entries.swap(gTargetBreakpoints.entries);
    for (const TargetBreakpoint& entry : entries)
        uncolour(entry);
}

} // namespace

std::uint32_t breakpointAddAddress(ADDR24 statement)
{
    // The mask keeps the result in the physical range: one below physical address 0 wraps to the
    // top of it.
    const ADDR24 before = addr24FromPhysical((addr24Physical(statement) - 1) & kPhysicalMask);
    return toggleValue(before.page, before.offset);
}

std::uint32_t breakpointRemoveAddress(ADDR24 statement)
{
    // Offset 0 would wrap to 0xFFFF here, so the test below rules it out before this value is
    // used. For a statement at 05:E100 the byte before, 0xE0FF, is in the window too and gives
    // 0x05E0FF. At 05:E000 the byte before is 0xDFFF, outside the window, so the physical form is
    // taken.
    const ADDR24 before = {static_cast<std::uint16_t>(statement.offset - 1), statement.page, 0};
    if (statement.offset != 0 && addr24InXmemWindow(before) == addr24InXmemWindow(statement))
        return toggleValue(statement.page, before.offset);
    return breakpointAddAddress(statement);
}

bool toggleSoftBreakpoint(cTextEdit& editor)
{
    return toggleBreakpointAtCursor(kSoftBreakpointOpcode, &editor);
}

bool toggleHardBreakpoint(cTextEdit& editor)
{
    return toggleBreakpointAtCursor(kHardBreakpointOpcode, &editor);
}

// False comes back only for a missing editor or window and for a full list; a caret with no
// statement is no failure.
bool toggleBreakpointAtCursor(std::uint8_t opcode, cTextEdit* editor)
{
    if (!editor || !editor->GetHandle())
        return false;
    // The compile's lines are not this text's: a breakpoint would go on
    // another statement than the one under the caret.
    if (differsFromCompiled(editor->fileName())) {
        // The box appears at most once per compile for a file, so further tries on the same text
        // can end without a message.
        tellChangedSinceCompile(editor->fileName());
        return true;
    }
    const std::uint32_t caret = editor->getCursor();
    const QnString file(editor->fileName());
    const ADDR24 address = lookupAddressBySource(file, static_cast<std::uint16_t>((caret >> 16) + 1),
                                                 static_cast<std::uint16_t>((caret & 0xFFFF) + 1));
    // Offset 0 stands for no statement found.
    if (address.offset == 0)
        return true;
    return addTargetBreakpoint(address, opcode, file);
}

// The file argument is not used: line, column and file are looked up from the address, so the
// entry names the statement as the compile recorded it.
bool addTargetBreakpoint(ADDR24 address, std::uint8_t opcode, const QnString&)
{
    std::uint16_t line = 0;
    std::uint8_t column = 0;
    QnString file;
    if (!lookupSourceByAddress(address, line, column, file))
        return true;
    std::vector<TargetBreakpoint>& entries = gTargetBreakpoints.entries;
    // The list is in code order, which need not be source order: every
    // entry is looked at.
    for (const TargetBreakpoint& entry : entries) {
        if (sameFile(entry.file.text(), file.text()) && entry.line == line && entry.column == column) {
            // Set already: the command takes it off.
            removeTargetBreakpoint(entry.address);
            // Leave at once: the removal erased an element of the vector this loop walks, so its
            // iterators and the entry reference no longer hold.
            return true;
        }
    }
    // Tested after the search, so a breakpoint can still be toggled off when the list is full. The
    // count decides, not the number of entries.
    if (gTargetBreakpoints.count >= maxTargetBreakpoints())
        return false;
    // The new entry goes before the first one that is not below it. removeTargetBreakpoint and
    // isBreakpointOpcodeAt stop at the first higher address and would miss entries if this order
    // were lost.
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [address](const TargetBreakpoint& entry) { return !addr24Less(entry.address, address); });
    entries.insert(at, TargetBreakpoint{address, line, column, file, 0});
    ++gTargetBreakpoints.count;
    // A soft breakpoint is sent with flags 0x02, a hard one with 0x12.
    tcToggleBreakpoint(breakpointAddAddress(address), opcode == kHardBreakpointOpcode ? kActive | kHard : kActive, 0);
    markBreakpointLine(line - 1, column - 1, true, file);
    return true;
}

void removeTargetBreakpoint(ADDR24 address)
{
    std::vector<TargetBreakpoint>& entries = gTargetBreakpoints.entries;
    auto it = entries.begin();
    for (; it != entries.end(); ++it) {
        if (addr24Equal(it->address, address))
            break;
        // In a sorted list a higher entry means that the address is not there.
        if (addr24Less(address, it->address))
            return;
    }
    if (it == entries.end())
        return;
    // Sent from the statement's own address, as the list holds statements and the target is given
    // the byte before.
    tcToggleBreakpoint(breakpointRemoveAddress(it->address), kDeleted, 0);
    // Copied because the erase destroys the element, and uncolour still needs its position and
    // file.
    const TargetBreakpoint entry = *it;
    entries.erase(it);
    --gTargetBreakpoints.count;
    uncolour(entry);
}

bool isTargetBreakpointAt(int line, int column, const QnString& file)
{
    return std::any_of(gTargetBreakpoints.entries.begin(), gTargetBreakpoints.entries.end(),
                       [&](const TargetBreakpoint& entry) {
                           // Columns are compared as bytes, the width in which the compile's
                           // tables give them: a column of 300 matches an entry at 44.
                           return entry.line == line && static_cast<std::uint8_t>(entry.column) ==
                                                            static_cast<std::uint8_t>(column) &&
                                  sameFile(entry.file.text(), file.text());
                       });
}

bool isBreakpointOpcodeAt(ADDR24 address)
{
    for (const TargetBreakpoint& entry : gTargetBreakpoints.entries) {
        if (addr24Less(address, entry.address))
            return false;
        if (addr24Equal(entry.address, address))
            return entry.instructionByte == kKernelBreakpointOpcode;
    }
    return false;
}

void unmarkAllBreakpoints()
{
    // Taken before anything is cleared; with an empty list the target gets no request, but the
    // count is still set to 0.
    const bool any = !gTargetBreakpoints.entries.empty();
    for (const TargetBreakpoint& entry : gTargetBreakpoints.entries)
        uncolour(entry);
    gTargetBreakpoints.count = 0;
    if (any) {
        // The list is empty also when the request fails.
        gTargetBreakpoints.entries.clear();
        tcClearBreakpoints();
    }
}

void freeTargetBreakpoints()
{
    releaseAll();
}

void clearTargetBreakpoints()
{
    // On a target that cannot break, the count stays as it was too.
    if (!targetCanBreak())
        return;
    gTargetBreakpoints.count = 0;
    tcClearBreakpoints();
}

void resetTargetBreakpointCount()
{
    gTargetBreakpoints.count = 0;
}

int targetBreakpointCount()
{
    return gTargetBreakpoints.count;
}

// Gives a window its marks from the list, for example when it opens after the breakpoints were
// set. A text that differs from the compiled one gets none, as the stored lines would fall on
// other statements.
void markEditorBreakpoints(cTextEdit& editor)
{
    if (differsFromCompiled(editor.fileName()))
        return;
    for (const TargetBreakpoint& entry : gTargetBreakpoints.entries) {
        if (!sameFile(entry.file.text(), editor.fileName()))
            continue;
        const std::uint32_t position = textPosition(entry.line - 1, entry.column - 1);
        // Without colours of their own, breakpoints show inverted: the editor's text colour
        // becomes the background, and its background colour the text.
        const COLORREF background = gBreakpointBg.useDefault ? editor.textColor() : gBreakpointBg.colour;
        const COLORREF text = gBreakpointFg.useDefault ? editor.backgroundColor() : gBreakpointFg.colour;
        editor.setColorRange(position, position + 1, background, text, true);
    }
}

