// The disassembly window, its cycle tables and the execution-point header.
#include "gui/debugwin/disassembly_window.h"

#include "compcore/asm/disassembler.h"
#include "compcore/base/path_completion.h"
#include "compcore/base/qn_string.h"
#include "compcore/input/source_editors.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/compiler_options.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/editor_host.h"
#include "gui/textwin/redraw_hold.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/shell_settings.h"

#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

ADDR24 gAsmLineAddress[kAsmMaxLines + 1] = {};
int gAsmLineCount = 0;
uint8_t gAsmCode[kAsmCodeSize] = {};

namespace {

constexpr uint32_t kHelpCommand = 123;
constexpr uint32_t kHelpContext = 0x2000500;
constexpr uint32_t kStatementText = 729;
constexpr uint32_t kStatementInFileText = 5181;
constexpr int kSendAsmDataBit = 2;
constexpr uint32_t kWideRow = 65;
constexpr uint32_t kNarrowRow = 40;
constexpr int kShownCodeBytes = 4;

constexpr uint8_t kIoiPrefix = 0xD3;
constexpr uint8_t kIoePrefix = 0xDB;
constexpr uint8_t kAltdPrefix = 0x76;

// The clock cycles of the maker's CPU by instruction.
// Indexed by the opcode; 0 sends the lookup on to a prefix table.
constexpr std::array<uint8_t, 256> kBaseCycles = {{
      2,   6,   7,   2,   2,   2,   4,   2,   2,   2,   6,   2,   2,   2,   4,   2, // 00
      5,   6,   7,   2,   2,   2,   4,   2,   5,   2,   6,   2,   2,   2,   4,   2, // 10
      5,   6,  13,   2,   2,   2,   4,   4,   5,   2,  11,   2,   2,   2,   4,   2, // 20
      5,   6,  10,   2,   8,   8,   7,   2,   5,   2,   9,   2,   2,   2,   4,   2, // 30
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // 40
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // 50
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // 60
      6,   6,   6,   6,   6,   6,   2,   6,   2,   2,   2,   2,   2,   2,   5,   2, // 70
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // 80
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // 90
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // A0
      2,   2,   2,   2,   2,   2,   5,   2,   2,   2,   2,   2,   2,   2,   5,   2, // B0
    255,   7,   7,   7,  12,  10,   4,   8, 255,   8,   7,   0,  12,  12,   4,   8, // C0
    255,   7,   7,   2,  12,  10,   4,   8, 255,   2,   7,   2,  12,   0,   4,   8, // D0
    255,   7,   7,  15,  12,  10,   4,   8, 255,   4,   7,   2,  12,   0,   4,   8, // E0
    255,   7,   7,   2,  12,  10,   4,   8, 255,   2,   7,   2,  12,   0,   4,   8, // F0
}};

// After 0xCB.
constexpr std::array<uint8_t, 256> kCbCycles = {{
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // 00
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // 10
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // 20
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // 30
      4,   4,   4,   4,   4,   4,   7,   4,   4,   4,   4,   4,   4,   4,   7,   4, // 40
      4,   4,   4,   4,   4,   4,   7,   4,   4,   4,   4,   4,   4,   4,   7,   4, // 50
      4,   4,   4,   4,   4,   4,   7,   4,   4,   4,   4,   4,   4,   4,   7,   4, // 60
      4,   4,   4,   4,   4,   4,   7,   4,   4,   4,   4,   4,   4,   4,   7,   4, // 70
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // 80
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // 90
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // A0
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // B0
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // C0
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // D0
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // E0
      4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4,  10,   4, // F0
}};

// After 0xDD (IX) and 0xFD (IY).
constexpr std::array<uint8_t, 256> kIndexCycles = {{
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 00
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 10
      4,   8,  15,   4,   4,   4,   4,   4,   4,   4,  13,   4,   4,   4,   4,   4, // 20
      4,   4,   4,   4,  12,  12,  11,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 30
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // 40
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // 50
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // 60
     10,  10,  10,  10,  10,  10,   4,  10,   4,   4,   4,   4,   4,   4,   9,   4, // 70
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // 80
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // 90
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // A0
      4,   4,   4,   4,   4,   4,   9,   4,   4,   4,   4,   4,   4,   4,   9,   4, // B0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,  13,   4,   4,   4,   4, // C0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // D0
      4,   9,   4,  15,   4,  12,   4,   4,   4,   6,   4,   4,   4,   4,   4,   4, // E0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // F0
}};

// After 0xED.
constexpr std::array<uint8_t, 256> kEdCycles = {{
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 00
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 10
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 20
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 30
      4,   4,   4,  15,   4,  12,   4,   4,   4,   4,   4,  13,   4,  12,   4,   4, // 40
      4,   4,   4,  15,   4,   4,   4,   4,   4,   4,   4,  13,   4,   4,   4,   4, // 50
      4,   4,   4,  15,   4,   4,   4,   4,   4,   4,   4,  13,   4,   4,   4,   4, // 60
      4,   4,   4,  15,   4,   4,   9,   4,   4,   4,   4,  13,   4,   4,   4,   4, // 70
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 80
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // 90
     10,   4,   4,   4,   4,   4,   4,   4,  10,   4,   4,   4,   4,   4,   4,   4, // A0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // B0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // C0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // D0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // E0
      4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4,   4, // F0
}};

// An ioi prefix costs one cycle less before the instructions these patterns
// describe: every mask bit set and no exclude bit set in the instruction's
// four bytes, packed from the high byte down.
struct IoPattern {
    uint32_t mask;
    uint32_t exclude;
};
constexpr std::array<IoPattern, 12> kIoiPatterns = {{
    {0x30000000, 0xC8000000},
    {0xDD300000, 0x02C00000},
    {0x02000000, 0x0D000000},
    {0x70000000, 0x88000000},
    {0xDD700000, 0x02880000},
    {0xF4000000, 0x0B000000},
    {0x22000000, 0xCD000000},
    {0xDD220000, 0x02DD0000},
    {0xED430000, 0x128C0000},
    {0xED800000, 0x12470000},
    {0xDDCB0000, 0x02340040},
    {0xCB000000, 0x00400000},
}};

bool isPlainCount(int cycles)
{
    return cycles != kCyclesBlockMove && cycles != kCyclesBlockMoveIoFast && cycles != kCyclesBlockMoveIoSlow &&
           cycles != kCyclesConditionalReturn;
}

// The editor that shows the file: the execution point's or the debug
// editor's, when either names it; null otherwise.
SourceEditorView* editorShowing(const QnString& file)
{
    for (SourceEditorView* editor : {findExecutionEditor(), findDebugEditor()})
        if (editor && file.isBound() && samePath(editor->fileName(), file.text()))
            return editor;
    return nullptr;
}

// The screen column (from 1, tabs expanded) of a byte column (from 1) of
// the line (from 1) as the file's editor shows it; the column itself
// without that editor.
int screenColumn(SourceEditorView* editor, uint16_t line, uint8_t column)
{
    if (!editor || line == 0 || line > editor->lineCount())
        return column;
    const char* text = editor->lockLine(static_cast<uint16_t>(line - 1));
    const int tab = std::max<int>(gTabWidth, 1);
    int screen = 1;
    for (int i = 0; text && i + 1 < column && text[i]; ++i)
        screen = text[i] == '\t' ? ((screen - 1) / tab + 1) * tab + 1 : screen + 1;
    editor->unlockLine(static_cast<uint16_t>(line - 1));
    return screen;
}

COLORREF colourOf(const ColorSetting& setting, COLORREF otherwise)
{
    return setting.useDefault ? otherwise : setting.colour;
}

// Decodes the code read at `address` into the window, at most 64 lines, and
// records their addresses. An instruction that does not fit in what was
// read ends the lines, as does the end of the 64 KB logical space.
void decodeLines(ADDR24 address, cTextAssembly& window)
{
    ADDR24 at = address;
    int count = 0;
    while (count < kAsmMaxLines && (count == 0 || at.offset != 0)) {
        const int32_t distance = addr24Diff(at, address);
        if (distance < 0 || static_cast<size_t>(distance) >= kAsmCodeSize)
            break;
        const uint8_t* bytes = gAsmCode + distance;
        const size_t left = kAsmCodeSize - static_cast<size_t>(distance);
        const int16_t needed = instructionLength(bytes, left);
        if (needed <= 0 || static_cast<size_t>(needed) > left)
            break;
        int16_t length = 0;
        std::string text;
        disassembleInstruction(at, bytes, left, length, text);
        if (length <= 0)
            break;
        window.appendDisassemblyLine(at, bytes, length, text);
        gAsmLineAddress[count] = at;
        if (!(at < addr24Add(at, length)))
            break;   // the line at the end of the space is shown, not counted
        at = toAddr24(addr24Value(at) + static_cast<uint32_t>(length));
        ++count;
    }
    gAsmLineCount = count;
    gAsmLineAddress[count] = at;
}

void putCaretOnLine(cTextDisplay& window, int line)
{
    window.setCursor(textPosition(line, positionColumn(window.getCursor())));
}

} // namespace

// ---- Cycles

int prefixCycles(uint8_t prefix, uint32_t instruction)
{
    if (prefix == kIoiPrefix) {
        for (const IoPattern& pattern : kIoiPatterns)
            if ((instruction & pattern.mask) == pattern.mask && (instruction & pattern.exclude) == 0)
                return 1;
        return 2;
    }
    return prefix == kIoePrefix || prefix == kAltdPrefix ? 2 : 0;
}

int instructionCycles(const uint8_t* bytes, size_t count)
{
    uint8_t code[kShownCodeBytes + 1] = {};
    std::memcpy(code, bytes, std::min<size_t>(count, kShownCodeBytes));
    const uint8_t first = code[0];
    const bool prefixed = first == kIoiPrefix || first == kIoePrefix || first == kAltdPrefix;
    const uint8_t* op = code + (prefixed ? 1 : 0);
    const uint8_t b1 = op[1];
    const uint8_t b2 = op[2];
    const uint8_t b3 = op[3];
    int base = kBaseCycles[op[0]];
    const int extra = prefixCycles(first, uint32_t{op[0]} << 24 | uint32_t{b1} << 16 | uint32_t{b2} << 8 | b3);
    if (base == 0 || (prefixed && op[0] == kAltdPrefix)) {
        switch (op[0]) {
        case 0x76:
            if (b1 == 0xE3)
                base = 4;
            break;
        case 0xCB:
            base = kCbCycles[b1];
            break;
        case 0xDD:
        case 0xFD:
            base = b1 == 0xCB && b3 >= 0x40 && b3 <= 0x7F ? 10 : kIndexCycles[b1];
            break;
        case 0xED:
            base = b1 == 0xB0 || b1 == 0xB8 ? kCyclesBlockMove : kEdCycles[b1];
            break;
        default:
            break;
        }
    }
    return base + extra;
}

std::string cycleText(int cycles)
{
    switch (cycles) {
    case kCyclesBlockMove:
        return "6+7n";
    case kCyclesBlockMoveIoFast:
        return "8+6n";
    case kCyclesBlockMoveIoSlow:
        return "8+7n";
    case kCyclesConditionalReturn:
        return " 8/2";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "%4d", cycles);
        return text;
    }
    }
}

// ---- The execution-point header

void appendExecutionHeader(ADDR24 pc, cTextCircular& window)
{
    window.appendLine("----------");
    uint16_t line = 0;
    uint8_t column = 0;
    QnString file;
    if (lookupSourceByAddress(pc, line, column, file) && line != 0 && column != 0) {
        const int shown = screenColumn(editorShowing(file), line, column);
        // A stop outside the program's own file (in a library) names the
        // file: the line alone would read as one of the program's.
        const SourceEditorView* program = findDebugEditor();
        if (program && file.isBound() && !samePath(program->fileName(), file.text()))
            window.appendLine(
                formatNumberedText(kStatementInFileText, int{line}, shown, fileNamePart(file.text())).c_str());
        else
            window.appendLine(formatNumberedText(kStatementText, int{line}, shown).c_str());
        return;
    }
    char text[24];
    if (pc.offset < gXmemWindowBase)
        std::snprintf(text, sizeof text, "PC@%04x", pc.offset);
    else
        std::snprintf(text, sizeof text, "PC@%02x:%04x", pc.page, pc.offset);
    window.appendLine(text);
}

uint32_t executionHeaderRowWidth()
{
    constexpr int kWidestNumber = 65535;
    const size_t widest = std::max({formatNumberedText(kStatementText, kWidestNumber, kWidestNumber).size(),
                                    std::strlen("PC@ff:ffff"), std::strlen("----------")});
    return static_cast<uint32_t>(widest + 1);
}

void forgetDisassembledCode()
{
    gAsmLineCount = 0;
    gAsmLineAddress[0] = gNullAddress;
    std::memset(gAsmCode, 0, sizeof gAsmCode);
}

// ---- The window

cTextAssembly::cTextAssembly(TWindow* parent)
    : cTextCircular(parent, kAsmMaxLines, gAssumePallexCpu ? kWideRow : kNarrowRow, 0)
{
    // A new window has no lines: the first request reads.
    forgetDisassembledCode();
    if (tcIsConnected())
        tcSetSendFlag(kSendAsmDataBit, true);
}

void cTextAssembly::applyDisplayOptions()
{
    const DisplayOptions& options = gDisplayOptions[kAssemblyDisplay];
    setColors(options.foreground, options.background, options.selectionFg, options.selectionBg);
    setFont(options.font);
}

bool cTextAssembly::CanClose()
{
    if (tcIsConnected())
        tcSetSendFlag(kSendAsmDataBit, false);
    return cTextCircular::CanClose();
}

void cTextAssembly::clear()
{
    cycles_.clear();
    totalRow_ = -1;
    cTextCircular::clear();
}

void cTextAssembly::appendDisassemblyLine(ADDR24 address, const uint8_t* bytes, int16_t length,
                                          const std::string& text)
{
    char line[96];
    int used = address.offset < gXmemWindowBase
                   ? std::snprintf(line, sizeof line, "   %04x ", address.offset)
                   : std::snprintf(line, sizeof line, "%02x:%04x ", address.page, address.offset);
    for (int i = 0; i < kShownCodeBytes; ++i)
        used += i < length ? std::snprintf(line + used, sizeof line - used, "%02X", bytes[i])
                           : std::snprintf(line + used, sizeof line - used, "  ");
    used += std::snprintf(line + used, sizeof line - used, " %-23.23s", text.c_str());
    const int cycles = instructionCycles(bytes, static_cast<size_t>(std::min<int>(length, kShownCodeBytes)));
    std::snprintf(line + used, sizeof line - used, "%s", cycleText(cycles).c_str());
    appendLine(line);
    cycles_.push_back(isPlainCount(cycles) ? cycles : 0);
}

int cTextAssembly::lineCycles(int line) const
{
    return line >= 0 && static_cast<size_t>(line) < cycles_.size() ? cycles_[static_cast<size_t>(line)] : 0;
}

const TResponseTable& cTextAssembly::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnMessage(WM_LBUTTONDOWN, &cTextAssembly::onDragStart),
        OnMessage(WM_LBUTTONUP, &cTextAssembly::onDragEnd),
        OnMessage(WM_MOUSEMOVE, &cTextAssembly::onDragMove),
        OnCommand(kHelpCommand, &cTextAssembly::cmHelp),
    };
    static const TResponseTable table{&cTextCircular::GetResponseTable(), entries, sizeof entries / sizeof entries[0]};
    return table;
}

void cTextAssembly::cmHelp()
{
    if (EditorHost* host = editorHost())
        host->showHelp(GetHandle(), kHelpContext);
}

LRESULT cTextAssembly::onDragStart(WPARAM wParam, LPARAM lParam)
{
    cTextDisplay::onLButtonDown(wParam, lParam);
    dragging_ = true;
    if (totalRow_ >= 0) {
        restoreTotalRow();
        Invalidate(true);
    }
    dragStart_ = positionLine(getCursor());
    lastMouseLine_ = dragStart_;
    return 0;
}

LRESULT cTextAssembly::onDragMove(WPARAM wParam, LPARAM lParam)
{
    cTextDisplay::onMouseMove(wParam, lParam);
    if (!dragging_)
        return 0;
    const int mouseLine = pointToDisplay(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)).line - 1;
    if (mouseLine == lastMouseLine_)
        return 0;
    lastMouseLine_ = mouseLine;
    if (dragStart_ < mouseLine - 1)
        runTextHandler(GetHandle(), [&] { showDragTotal(mouseLine); });
    return 0;
}

LRESULT cTextAssembly::onDragEnd(WPARAM wParam, LPARAM lParam)
{
    cTextDisplay::onLButtonUp(wParam, lParam);
    dragging_ = false;
    return 0;
}

void cTextAssembly::showDragTotal(int mouseLine)
{
    const int last = mouseLine - 1;
    int sum = 0;
    bool unknown = false;
    for (int row = dragStart_; row <= last; ++row) {
        const int cycles = lineCycles(row);
        sum += cycles;
        unknown = unknown || cycles == 0;
    }
    char total[24];
    std::snprintf(total, sizeof total, unknown ? "  *%d" : "%d", sum);
    restoreTotalRow();
    const char* own = lockLine(last);
    std::string text = own ? own : "";
    unlockLine(last);
    const size_t keep = static_cast<size_t>(kTotalEndColumn) - std::strlen(total);
    totalRowText_ = text;
    text.resize(keep, ' ');
    text += total;
    setLine(last, text.c_str());
    totalRow_ = last;
    Invalidate(true);
}

void cTextAssembly::restoreTotalRow()
{
    if (totalRow_ < 0)
        return;
    setLine(totalRow_, totalRowText_.c_str());
    totalRow_ = -1;
}

// ---- Showing code

void showDisassembly(ADDR24 address, uint32_t flags, cTextAssembly* window)
{
    if (!window)
        return;
    const bool read = (flags & 1) || gAsmLineCount == 0 || address < gAsmLineAddress[0] ||
                      !(address < gAsmLineAddress[gAsmLineCount]);
    if (read) {
        const ADDR24 from = gSeparateInstData ? addr24FromPhysical(addr24Physical(address)) : address;
        tcReadLogical(from, static_cast<uint16_t>(kAsmCodeSize), gAsmCode);
        RedrawHold hold(*window);
        const uint32_t caret = window->getCursor();
        window->clear();
        decodeLines(address, *window);
        window->setCursor(textPosition(0, positionColumn(caret)));
    }
    window->clearColorRanges(true);
    const ADDR24 pc = gTargetRegisters.pc;
    for (int i = 0; i < gAsmLineCount; ++i) {
        const ADDR24 start = gAsmLineAddress[i];
        const ADDR24 end = gAsmLineAddress[i + 1];
        if (!(pc < start) && pc < end) {
            if (!(flags & 2))
                putCaretOnLine(*window, i);
            window->setColorRange(textPosition(i, 0), textPosition(i + 1, 0),
                                  colourOf(gExecutionBg, window->textColor()),
                                  colourOf(gExecutionFg, window->backgroundColor()), true);
        }
        if ((flags & 2) && !(address < start) && address < end)
            putCaretOnLine(*window, i);
    }
}
