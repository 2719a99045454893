// The compile information and defines dialogs.
#include "gui/app/options/options_info.h"

#include "compcore/base/addr24.h"
#include "compcore/driver/compile_info.h"
#include "compcore/frontend/board_macros.h"
#include "compcore/project/vr_project.h"
#include "gui/textstore/numbered_text.h"

#include <cstdio>

namespace {

// Turns the record of the last compile into strings and shows them in one dialog, and lets the
// user edit a defines text in another. compileInfoTexts does the arithmetic and touches no window,
// so cDlgInfo has only to copy the strings into its controls. The defines dialog works on a text
// of its own: setText fills it before Execute, getText reads it afterwards, and an edit replaces
// it only after the check in CanClose.
constexpr uint32_t kCodeBytesText = 1000;
constexpr uint32_t kDataBytesText = 1001;
constexpr uint32_t kLinesText = 1002;
constexpr uint32_t kSecondsText = 1003;
constexpr uint32_t kSpeedText = 1004;
constexpr uint32_t kNoSpeedText = 1010;

// The start, end and size controls of each row, in the order of the texts.
constexpr int kRangeControls[6][3] = {
    {101, 102, 103}, {104, 105, 106}, {107, 108, 109}, {110, 111, 112}, {113, 114, 115}, {137, 138, 139},
};
constexpr int kCodeBytesControl = 125;
constexpr int kDataBytesControl = 126;
constexpr int kLinesControl = 128;
constexpr int kSecondsControl = 129;
constexpr int kSpeedControl = 130;
constexpr int kStartTicksControl = 134;
constexpr int kEndTicksControl = 135;
constexpr int kBoardIdControl = 136;
constexpr int kDefinesEdit = 101;

// The format must hold exactly one conversion, for an unsigned long; the result is cut at 31
// characters.
std::string formatted(const char* format, unsigned long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A 16-bit row: size end - start + 1.
void logicalRow(std::string* row, uint32_t start, uint32_t end)
{
    // Both ends belong to the range, hence the + 1: 2000 to 5FFF gives 4000. The mask keeps the
    // size to four digits, so an end one below the start gives 0000, and so does the full range
    // 0000 to FFFF.
    row[0] = formatted("%04lX", start);
    row[1] = formatted("%04lX", end);
    row[2] = formatted("%04lX", (end - start + 1) & 0xFFFF);
}

// A physical row: size end - start, none when the end lies below the start.
void physicalRow(std::string* row, uint32_t start, uint32_t end)
{
    row[0] = formatted("%05lX", start);
    row[1] = formatted("%05lX", end);
    // The end is the first address past the range, so there is no + 1: 0E000 to 10200 gives 02200.
    // The comparison keeps the unsigned difference from wrapping to a huge size.
    row[2] = formatted("%05lX", end > start ? end - start : 0);
}

} // namespace

CompileInfoTexts compileInfoTexts()
{
    const CompileInfo& info = gCompileInfo;
    CompileInfoTexts texts;
    const uint32_t codeStart = info.codeStart.offset;
    const uint32_t codeEnd = info.codeEnd.offset;
    const uint32_t xmemStart = addr24Physical(info.xmemCodeStart);
    const uint32_t xmemEnd = addr24Physical(info.xmemCodeEnd);
    // Root data grows downwards from where the BIOS part began.
    const uint32_t dataLower = info.dataEnd.offset;
    // Start and end swap roles for the data row: with dataStart at DFFF and dataEnd at C000 it
    // reads C000, DFFF, 2000, and the byte total is 8192.
    const uint32_t dataUpper = info.dataStart.offset;
    logicalRow(texts.ranges[0], codeStart, codeEnd);
    physicalRow(texts.ranges[1], xmemStart, xmemEnd);
    logicalRow(texts.ranges[2], info.watchCodeStart, info.watchCodeEnd);
    logicalRow(texts.ranges[3], info.stackOrigin, info.stackEnd);
    logicalRow(texts.ranges[4], dataLower, dataUpper);
    physicalRow(texts.ranges[5], addr24Physical(info.constStart), addr24Physical(info.constEnd));

    const unsigned long xmemBytes = xmemEnd > xmemStart ? xmemEnd - xmemStart : 0;
    const unsigned long codeBytes = xmemBytes + (codeEnd - codeStart) + 2;
    texts.codeBytes = formatNumberedText(kCodeBytesText, codeBytes);
    texts.dataBytes = formatNumberedText(kDataBytesText, static_cast<unsigned long>(dataUpper - dataLower + 1));
    texts.lines = formatNumberedText(kLinesText, static_cast<unsigned long>(info.linesCompiled));
    // The unsigned difference stays right when the tick counter wraps past zero during the
    // compile. Seconds are cut, not rounded: 1999 ticks show as 1.
    const uint32_t ticks = info.endTicks - info.startTicks;
    texts.seconds = formatNumberedText(kSecondsText, static_cast<unsigned long>(ticks / 1000));
    // Equal ticks would divide by zero below, so they get a text without a speed. Otherwise 1200
    // lines in 1500 ticks give 1200 × 60000 / 1500 = 48000 lines a minute.
    if (ticks == 0) {
        texts.speed = formatNumberedText(kNoSpeedText);
    } else {
        // 64 bits: lines × 60000 passes 32 bits above 71,582 lines.
        const unsigned long long perMinute = static_cast<unsigned long long>(info.linesCompiled) * 60000u / ticks;
        texts.speed = formatNumberedText(kSpeedText, perMinute);
    }
    texts.startTicks = formatted("%lu", info.startTicks);
    texts.endTicks = formatted("%lu", info.endTicks);
    texts.boardId = formatted("0x%04lX", gBoardId);
    return texts;
}

// ---- Information.

cDlgInfo::cDlgInfo(TWindow* parent) : cDialogOpt(parent, "DIALOG_INFO", kInfoHelp) {}

void cDlgInfo::SetupWindow()
{
    cDialogOpt::SetupWindow();
    // A snapshot taken on opening; the dialog does not follow later changes of the record.
    const CompileInfoTexts texts = compileInfoTexts();
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 3; ++column)
            setItemText(kRangeControls[row][column], texts.ranges[row][column].c_str());
    setItemText(kCodeBytesControl, texts.codeBytes.c_str());
    setItemText(kDataBytesControl, texts.dataBytes.c_str());
    setItemText(kLinesControl, texts.lines.c_str());
    setItemText(kSecondsControl, texts.seconds.c_str());
    setItemText(kSpeedControl, texts.speed.c_str());
    setItemText(kStartTicksControl, texts.startTicks.c_str());
    setItemText(kEndTicksControl, texts.endTicks.c_str());
    setItemText(kBoardIdControl, texts.boardId.c_str());
}

void runCompileInfo(TWindow* parent)
{
    cDlgInfo dialog(parent);
    dialog.Execute();
}

// ---- Defines.

cDefines::cDefines(TWindow* parent) : cDialogOpt(parent, "DIALOG_DEFINES", kDefinesHelp) {}

void cDefines::SetupWindow()
{
    cDialogOpt::SetupWindow();
    // The edit is filled once, here, so a setText on an open dialog would not show.
    setItemText(kDefinesEdit, text_.c_str());
    ::SetFocus(item(kDefinesEdit));
}

bool cDefines::CanClose()
{
    const std::string text = itemText(kDefinesEdit);
    // Without a current project any text is accepted unchecked.
    if (gCurrentProject && !gCurrentProject->checkDefines(text)) {
        ::SetFocus(item(kDefinesEdit));
        return false;
    }
    text_ = text;
    return true;
}
