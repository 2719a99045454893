// The stack window.
#include "gui/debugwin/stack_window.h"

#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/redraw_hold.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kRows = 128;
constexpr uint32_t kRowWidth = 12;
constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x2000700;
constexpr int kSendStackDataBit = 0;

// Lists the words from SP up; the addresses are not wrapped to 16 bits.
void appendWords(cTextStack& window, uint16_t sp, const uint8_t* bytes, int words)
{
    char line[24];
    for (int i = 0; i < words; ++i) {
        const unsigned word = bytes[2 * i] | bytes[2 * i + 1] << 8;
        std::snprintf(line, sizeof line, "%04X: %04X", sp + 2u * i, word);
        window.appendLine(line);
    }
}

// Holds back repainting while a block of lines is appended; the caret then
// goes to the end, and the view starts at the block's header, so that the
// stop and the words from SP show first rather than the memory above them.
template <class Append>
void appendBlock(cTextStack& window, int blockLines, Append append)
{
    {
        RedrawHold hold(window);
        append();
    }
    window.setCursor(textPosition(window.lineCount() - 1, 0));
    const int headerLine = std::max(window.lineCount() - blockLines, 0);
    window.vScroll(SB_THUMBPOSITION, headerLine + 1);
}

} // namespace

// The rows hold the words and the execution header whole.
cTextStack::cTextStack(TWindow* parent)
    : cTextCircular(parent, kRows, std::max(kRowWidth, executionHeaderRowWidth()), 0)
{
    if (tcIsConnected())
        tcSetSendFlag(kSendStackDataBit, true);
}

void cTextStack::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kStackDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

void cTextStack::SetupWindow()
{
    cTextCircular::SetupWindow();
    applyDisplayOptions();
}

bool cTextStack::CanClose()
{
    if (tcIsConnected())
        tcSetSendFlag(kSendStackDataBit, false);
    return cTextCircular::CanClose();
}

const TResponseTable& cTextStack::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(kHelpCommand, &cTextStack::cmHelp),
    };
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cTextStack::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kHelpContext);
}

void showStackWords(cTextStack& window, const TargetRegisters& registers, const uint8_t* words, uint16_t count)
{
    appendBlock(window, kExecutionHeaderLines + count / 2, [&] {
        appendExecutionHeader(registers.pc, window);
        appendWords(window, registers.sp, words, count / 2);
    });
}

void showStackFromMemory(cTextStack& window, const TargetRegisters& registers, uint16_t wordCount)
{
    appendBlock(window, kExecutionHeaderLines + wordCount, [&] {
        appendExecutionHeader(registers.pc, window);
        std::vector<uint8_t> bytes(static_cast<size_t>(wordCount) * 2);
        tcReadLogical(makeAddr24(0, registers.sp), static_cast<uint16_t>(bytes.size()), bytes.data());
        appendWords(window, registers.sp, bytes.data(), wordCount);
    });
}
