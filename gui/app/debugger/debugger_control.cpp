// The debugger control.
#include "gui/app/debugger/debugger_control.h"

#include "compcore/base/exceptions.h"
#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/input/encrypted_reader.h"
#include "compcore/link/target_events.h"
#include "compcore/link/tc_messages.h"
#include "compcore/link/tc_requests.h"
#include "compcore/project/target_options_store.h"
#include "compcore/tables/breakpoints.h"
#include "compcore/tables/function_map.h"
#include "gui/app/debugger/program_sources.h"
#include "gui/app/debugger/runtime_error.h"
#include "gui/app/debugger/target_breakpoints.h"
#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_handler.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/disassembly_window.h"
#include "gui/debugwin/dump_window.h"
#include "gui/debugwin/register_window.h"
#include "gui/debugwin/stack_window.h"
#include "gui/debugwin/vrxstdio.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/numbered_text.h"
#include "gui/textwin/text_position.h"
#include "gui/textwin/vrxedit.h"
#include "gui/textwin/window_settings.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

bool gStartingProgram = false;
bool gStartingAfterCompile = false;
bool gSendingStdioChar = false;

namespace {

constexpr const char* kEncryptedText = "This file is encrypted";
// A serial link waits this long for the start's answer, without re-sending:
// a start sent twice would start the program twice.
constexpr std::int32_t kSerialStartTimeoutMs = 500;
constexpr std::uint8_t kInterruptBits = 0x03;
// SETSENDFLAGS bit 3: register data with every stop.
constexpr int kSendRegistersBit = 3;
constexpr int kStoppedMode = 1;
constexpr int kRunningMode = 2;
constexpr std::uint16_t kStackWordsAfterStart = 16;
constexpr std::uint32_t kProgramEndedText = 4034;
constexpr std::uint32_t kRunAfterEndText = 4035;
constexpr std::uint32_t kRunAfterEndCaption = 4036;

// Sets a flag for its lifetime, also when an exception passes.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

// The stop chain runs once at a time: a stop reported while it runs (its
// requests wait in nested loops) is run after it, so that the last stop is
// the one shown.
bool gInStopChain = false;
bool gStopPending = false;
std::uint16_t gPendingStatus = 0;
// The run-time check of the stop reported last is still to be made.
bool gStopCheckOwed = false;
// The program stopped at its normal end; a start clears it.
bool gProgramEnded = false;

COLORREF colourOf(const ColorSetting& setting, COLORREF otherwise)
{
    return setting.useDefault ? otherwise : setting.colour;
}

// The editor that shows the file, opened when missing; null when none could
// be opened. Only an editor of that very file counts: the main window's
// finder answers some other editor when the file cannot be opened.
cTextEdit* editorOpenedFor(const QnString& file)
{
    if (!gMainWindow || !file.isBound() || file.text()[0] == '\0')
        return nullptr;
    gMainWindow->findEditor(file.text(), kCreateWindow);
    cEditFrame* frame = cEditFrame::findByFileName(file.text());
    return frame && frame->GetHandle() ? frame->editor() : nullptr;
}

// The statement the address lies in: the one that starts there, else the
// last one starting below it, as long as a later statement starts above it
// (an address past the program's last statement, or below its first, lies
// in code without statements: the BIOS, a library without debug
// information). An instruction step stops inside a statement as often as at
// its start. False when none.
bool statementAround(ADDR24 address, uint16_t& line, uint8_t& column, QnString& file)
{
    if (lookupSourceByAddress(address, line, column, file))
        return true;
    const auto& index = gBrkptTable.byAddress();
    QBrkptInfo probe = {};
    probe.physical = addr24Physical(address);
    const auto above = index.lower_bound(pQBrkptObjKey{&probe});
    if (above == index.begin() || above == index.end())
        return false;
    // The first span recorded at the statement's address names it.
    const uint32_t start = std::prev(above)->second->physical;
    return lookupSourceByAddress(addr24FromPhysical(start), line, column, file) != 0;
}

// Every open window of the file: a file open in two windows shows its
// marks in both.
std::vector<cTextEdit*> openEditorsOf(const QnString& file)
{
    return file.isBound() ? cEditFrame::editorsOfFile(file.text()) : std::vector<cTextEdit*>{};
}

// Colours the first character at the position.
void colourStatement(cTextEdit& editor, uint32_t position, const ColorSetting& foreground,
                     const ColorSetting& background)
{
    editor.setColorRange(position, editor.nextCharPos(position), colourOf(background, editor.textColor()),
                         colourOf(foreground, editor.backgroundColor()), true);
}

// Takes the execution highlight off the editor of the execution file and
// gives a breakpoint there its colours back.
void removeExecutionHighlight(cMainWindow& window)
{
    if (!window.executionShown)
        return;
    window.executionShown = false;
    const std::vector<cTextEdit*> editors = openEditorsOf(window.executionFile);
    if (editors.empty())
        return;
    for (cTextEdit* editor : editors)
        editor->clearColorRange(window.executionPos, true);
    const int line = static_cast<int>(window.executionPos >> 16);
    const int column = static_cast<int>(window.executionPos & 0xFFFF);
    if (isTargetBreakpointAt(line + 1, column + 1, window.executionFile))
        markBreakpointLine(line, column, true, window.executionFile);
}

// The run-time error check of the stop reported last.
bool checkStop()
{
    gStopCheckOwed = false;
    return checkRunTimeErrorStop(gTargetRegisters);
}

// The exit code the program passed to the end routine: the word above the
// return address at the stop; -1 when it cannot be read.
int readExitCode()
{
    std::uint8_t word[2] = {};
    try {
        tcReadLogical(makeAddr24(0, static_cast<std::uint16_t>(gTargetRegisters.sp + 2)), sizeof word, word);
    } catch (const xErr&) {
        return -1;
    }
    return static_cast<std::int16_t>(word[0] | word[1] << 8);
}

// A stop at the end routine: the end is shown once, in the status bar and
// as a line in the stdio window.
void noteProgramEnd(cMainWindow& window)
{
    if (gProgramEnded || gProgramEndAddress == 0 || gTargetRegisters.pc.offset != gProgramEndAddress)
        return;
    gProgramEnded = true;
    const std::string line = formatNumberedText(kProgramEndedText, readExitCode());
    if (gStatusBar)
        gStatusBar->setMessage(line.c_str());
    if (cTextStdio* stdio = window.openStdioWindow(kCreateWindow))
        putStdioNotice(*stdio, line);
}

// The start's answer brings only the registers, not what a stop during a
// run brings with it: the open watch and stack windows ask for their part,
// so that the first stop of a run shows values as every later one does.
void fillWindowsAfterStart()
{
    cMainWindow* window = gMainWindow;
    if (!window)
        return;
    if (cTextStack* stack = window->openStackWindow(0))
        showStackFromMemory(*stack, gTargetRegisters, kStackWordsAfterStart);
    if (cTextWatch* watch = window->openWatchWindow(0); watch && targetCanWatch())
        watch->runWatches();
}

// The editor's client area, where it draws its text, in screen coordinates.
RECT viewTextArea(cTextEdit& view)
{
    RECT client{};
    GetClientRect(view.GetHandle(), &client);
    MapWindowPoints(view.GetHandle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

// Where the editor's text is seen, in screen coordinates: its client area
// within the MDI client's, so that rows past the main window's lower edge
// do not count as seen.
RECT seenTextArea(cMainWindow& window, cTextEdit& view)
{
    const RECT client = viewTextArea(view);
    RECT area{};
    RECT seen{};
    GetClientRect(window.GetHandle(), &area);
    MapWindowPoints(window.GetHandle(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    IntersectRect(&seen, &client, &area);
    return seen;
}

// The screen rectangle of the line's text, from its first character that is
// not blank to its end, when the line stands on the view's row (0 = the top
// row): blank space beside the code is not the line.
RECT lineTextRect(cTextEdit& view, int line, int row)
{
    int first = 0;
    int length = 0;
    if (const char* text = view.lockLine(line)) {
        length = static_cast<int>(std::strlen(text));
        while (first < length && (text[first] == ' ' || text[first] == '\t'))
            ++first;
    }
    view.unlockLine(line);
    const int from = view.textToDisplay(textPosition(line, first)).column;
    const int to = std::max(view.textToDisplay(textPosition(line, length)).column, from + 1);
    const int width = static_cast<int>(view.cellWidth());
    const int height = static_cast<int>(view.cellHeight());
    RECT rect{view.marginX() + width * (from - view.left()), row * height,
              view.marginX() + width * (to - view.left()), (row + 1) * height};
    MapWindowPoints(view.GetHandle(), nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Whether a visible window above the frame in the stacking order lies over
// the rectangle: a window below it, such as one under a maximised editor,
// hides nothing.
bool coveredFromAbove(HWND frame, const RECT& rect)
{
    for (HWND above = GetWindow(frame, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT placed{};
        RECT overlap{};
        if (IsWindowVisible(above) && GetWindowRect(above, &placed) && IntersectRect(&overlap, &placed, &rect))
            return true;
    }
    return false;
}

// When no row of the editor is free (a line near the file's start under a
// window beside the code), the windows over the line's text go just below
// the editor: the line the program stopped at is not hidden.
void sendBelowWhatCoversTheLine(HWND frame, const RECT& text)
{
    std::vector<HWND> covering;
    for (HWND above = GetWindow(frame, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        RECT placed{};
        RECT overlap{};
        if (IsWindowVisible(above) && GetWindowRect(above, &placed) && IntersectRect(&overlap, &placed, &text))
            covering.push_back(above);
    }
    for (HWND window : covering)
        ::SetWindowPos(window, frame, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Where the code of a line ends: after its last character outside a
// comment (a string or character literal is code, whatever it holds).
int codeEnd(const char* text, int length)
{
    int end = 0;
    char quote = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        const bool opensComment = !quote && c == '/' && i + 1 < length;
        if (opensComment && text[i + 1] == '/')
            break;
        if (opensComment && text[i + 1] == '*') {
            const char* close = std::strstr(text + i + 2, "*/");
            if (!close)
                break;
            i = static_cast<int>(close - text) + 1;
            continue;
        }
        if (quote && c == '\\')
            ++i;
        else if (quote ? c == quote : c == '"' || c == '\'')
            quote = quote ? 0 : c;
        if (c != ' ' && c != '\t')
            end = std::min(i + 1, length);
    }
    return end;
}

// The stopped statement's columns are seen: a view scrolled right (or
// left) of the statement is scrolled back, to column 1 when the line's code
// fits (a comment after it may run past the edge), else as little as shows
// the statement whole, else to its start. The caret is not moved (after a
// compile it stays where the user left it).
void showStatementColumns(cTextEdit& view, uint32_t position)
{
    const int line = positionLine(position);
    const char* text = view.lockLine(line);
    const int length = text ? codeEnd(text, static_cast<int>(std::strlen(text))) : 0;
    view.unlockLine(line);
    const int from = view.textToDisplay(position).column;
    const int to = std::max(view.textToDisplay(textPosition(line, length)).column, from + 1);
    const int columns = std::max(view.right() - view.left() - 1, 1);
    // Code that fits from column 1 is shown from there: the caret brought
    // back from the right stops the view a few columns into the line.
    const bool fitsFromStart = to <= 1 + columns;
    if (fitsFromStart ? view.left() <= 1 : from >= view.left() && to <= view.left() + columns)
        return;
    int left = 1;
    if (to > 1 + columns)
        left = to - from <= columns ? std::clamp(view.left(), to - columns, from) : from - 1;
    left = std::max(left, 1);
    if (left != view.left())
        ::SendMessageA(view.GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, left), 0);
}

// The row (0 = the top) the stopped line goes to in the editor as it
// stands, and whether no window above the editor covers the line's text
// there; none when no row of the editor is seen at all.
struct LineRow {
    int row;
    bool free;
};

std::optional<LineRow> rowForTheLine(cMainWindow& window, cEditFrame& frame, cTextEdit& view, int shownTop)
{
    const int line = positionLine(window.executionPos);
    const RECT seen = seenTextArea(window, view);
    const RECT drawn = viewTextArea(view);
    const int rows = std::max(view.bottom() - view.top() - 1, 1);
    // A row is seen where the line's text, as far as the editor draws it,
    // lies inside the main window: an editor reaching past its edge (left
    // there by a smaller screen) would cut the statement off.
    std::vector<int> seenRows;
    for (int row = 0; row < rows && row <= line; ++row) {
        const RECT text = lineTextRect(view, line, row);
        RECT shown{};
        if (text.top >= seen.top && text.bottom <= seen.bottom && IntersectRect(&shown, &text, &drawn) &&
            shown.left >= seen.left && shown.right <= seen.right)
            seenRows.push_back(row);
    }
    if (seenRows.empty())
        return std::nullopt;
    std::vector<int> freeRows;
    for (int row : seenRows) {
        RECT text = lineTextRect(view, line, row);
        IntersectRect(&text, &text, &seen);
        if (!coveredFromAbove(frame.GetHandle(), text))
            freeRows.push_back(row);
    }
    // A line out of view goes to the middle of the free rows, so that the
    // steps after it find it room.
    const int current = line + 1 - shownTop;
    const bool shown = std::find(seenRows.begin(), seenRows.end(), current) != seenRows.end();
    const std::vector<int>& middleOf = freeRows.empty() ? seenRows : freeRows;
    const int wanted = shown ? current : middleOf[middleOf.size() / 2];
    int row = freeRows.empty() ? wanted : freeRows.front();
    for (int candidate : freeRows)
        if (std::abs(candidate - wanted) < std::abs(row - wanted))
            row = candidate;
    return LineRow{row, !freeRows.empty()};
}

// The stopped line is seen at every stop (the caret is left where it is
// after a compile): the editor scrolls it onto a row where its text is seen
// and no window above the editor covers it, nearest to where it stands, so
// that a line already seen does not move. Where it stands is taken from the
// top line before the caret moved (`shownTop`): the caret alone would creep
// the text one line a step at the window's lower edge. Every window keeps
// its place, and its rank while a row is free: each shows the program's
// state. When no row is free where the editor stands (left under the debug
// windows), the editor goes into the part they leave: the watches and the
// newest output stay in sight beside the line. Only where even that part
// shows no row of it does the line stay where it stands, or go to the middle
// of the rows seen, and the windows over it go below the editor.
void uncoverExecutionLine(cMainWindow& window, cEditFrame& frame, cTextEdit& view, int shownTop,
                          bool keepPlace = false)
{
    std::optional<LineRow> chosen = rowForTheLine(window, frame, view, shownTop);
    if (keepPlace) {
        // An arrangement just gave the editor its place among the others:
        // it is only scrolled, so that no other editor's caption is covered.
        if (chosen && positionLine(window.executionPos) + 1 - chosen->row != view.top())
            view.vScroll(SB_THUMBPOSITION, positionLine(window.executionPos) + 1 - chosen->row);
        return;
    }
    if ((!chosen || !chosen->free) && window.moveIntoEditorsPart(frame)) {
        showStatementColumns(view, window.executionPos);
        chosen = rowForTheLine(window, frame, view, shownTop);
    }
    if (!chosen)
        return;
    const int line = positionLine(window.executionPos);
    if (line + 1 - chosen->row != view.top())
        view.vScroll(SB_THUMBPOSITION, line + 1 - chosen->row);
    if (!chosen->free)
        sendBelowWhatCoversTheLine(frame.GetHandle(), lineTextRect(view, line, chosen->row));
}

void runStopChain(std::uint16_t status)
{
    cMainWindow* window = gMainWindow;
    if (!window)
        return;
    noteProgramEnd(*window);
    showStopState(false);
    window->showInterruptPriority(status);
    // The stop is shown as a stop before the windows read the target: a
    // read that fails must not leave the IDE "running".
    window->showDebugMode(kStoppedMode);
    if (cTextAssembly* assembly = window->openAssemblyWindow(0))
        showDisassembly(gTargetRegisters.pc, 0, assembly);
    // The start's answer brings no watch results, only those of an earlier
    // stop: the start runs the watches, and their results show the block.
    if (!gStartingProgram)
        refreshWatchWindow();
    refreshDumpWindow();
}

// A report of the target arrives inside the link's delivery, which lets no
// exception pass. What a stop or new watch results set off reads the
// target again; a failure there is reported as a failed command's is: its
// box, the link closed, debug mode left.
std::uint16_t gReportedStatus = 0;

void stopReported(std::uint16_t status)
{
    gReportedStatus = status;
    CommandHandler([] { onTargetStopped(gReportedStatus); }).run();
}

void watchResultsReported()
{
    CommandHandler(refreshWatchWindow).run();
}

} // namespace

void installTargetEventSink()
{
    TargetEventSink sink;
    sink.stopped = stopReported;
    sink.stdioOutput = putStdioOutput;
    sink.stackData = showStackData;
    sink.watchResults = watchResultsReported;
    sink.charRequest = sendStdioInputChar;
    setTargetEventSink(sink);
}

// ---- Commands

std::uint16_t startProgram()
{
    FlagScope starting(gStartingProgram);
    gProgramEnded = false;
    resetStdioSession();
    if (gMainWindow) {
        for (cTextEdit* editor : openEditorsOf(gMainWindow->executionFile)) {
            editor->clearColorRanges(true);
            gMainWindow->executionShown = false;
            markEditorBreakpoints(*editor);
        }
    }
    tcSetSendFlag(kSendRegistersBit, true);
    const std::int32_t retries = tcGetRetries();
    const std::int32_t timeout = tcGetTimeout();
    if (!targetLinkUsesTcp()) {
        tcSetRetries(0);
        tcSetTimeout(kSerialStartTimeoutMs);
    }
    // A failed start leaves the values as they are: the command's failure
    // policy closes the link.
    tcStartProgram();
    tcSetRetries(retries);
    tcSetTimeout(timeout);
    const bool started = checkStop();
    fillWindowsAfterStart();
    return started ? 1 : 0;
}

int runProgram()
{
    clearExecutionPoint();
    if (gMainWindow)
        gMainWindow->showDebugMode(kRunningMode);
    tcRunProgram();
    return 0;
}

int singleStep(int kind, int over)
{
    if (gMainWindow)
        gMainWindow->showDebugMode(kRunningMode);
    clearExecutionPoint();
    tcSingleStep(kind, over);
    return 0;
}

int stopProgram()
{
    tcStopProgram();
    return 0;
}

void readTargetOptions()
{
    tcGetEnabledOptions(gTargetDebugOptions.bits, gTargetDebugOptions.maxWatches, gTargetDebugOptions.maxBreakpoints);
}

void toggleIpPane()
{
    if (!gMainWindow)
        return;
    std::int32_t value = gMainWindow->interruptPriority();
    if (value & kInterruptBits)
        value &= ~static_cast<std::int32_t>(kInterruptBits);
    else
        value |= kInterruptBits;
    gMainWindow->showInterruptPriority(value);
}

// ---- The stop

bool programEnded()
{
    return gProgramEnded;
}

bool refuseRunAfterEnd()
{
    if (!gProgramEnded)
        return false;
    showModalBox(gMainWindow ? gMainWindow->GetHandle() : nullptr,
                 std::string(loadResourceString(kRunAfterEndText)).c_str(),
                 std::string(loadResourceString(kRunAfterEndCaption)).c_str(), MB_OK | MB_ICONINFORMATION);
    return true;
}

void onTargetStopped(std::uint16_t status)
{
    gStopCheckOwed = true;
    gPendingStatus = status;
    if (gInStopChain) {
        gStopPending = true;
        return;
    }
    FlagScope running(gInStopChain);
    do {
        gStopPending = false;
        runStopChain(gPendingStatus);
    } while (gStopPending);
}

void showStopState(bool skipChecks)
{
    cMainWindow* window = gMainWindow;
    if (!window)
        return;
    window->refreshDebugMode();
    if (!skipChecks) {
        // A start checks its own stop once its answer is in; a stop checked
        // already (the restart after an error) is not reported again.
        if (!gStartingProgram && gStopCheckOwed)
            checkStop();
        if (cTextRegister* registers = window->openRegisterWindow(0))
            showRegisters(*registers, gTargetRegisters);
    }
    showExecutionPoint();
}

// ---- The execution point

void showExecutionPoint()
{
    cMainWindow* window = gMainWindow;
    if (!window)
        return;
    uint16_t line = 0;
    uint8_t column = 0;
    QnString file;
    if (!statementAround(gTargetRegisters.pc, line, column, file) || line == 0 || column == 0) {
        // No statement to show: the program's state is seen all the same,
        // above whatever editor the user brought forward.
        window->keepDebugWindowsAbove();
        return;
    }
    if (isEncryptedFile(file.text())) {
        showModalBox(GetActiveWindow(), kEncryptedText, file.text(), MB_OK | MB_ICONWARNING);
        return;
    }
    cTextEdit* editor = editorOpenedFor(file);
    if (!editor)
        return;
    removeExecutionHighlight(*window);
    // A text other than the one compiled would take the mark on another
    // line: the user is told, and no line is marked.
    if (differsFromCompiled(file.text())) {
        tellChangedSinceCompile(file.text());
        return;
    }
    window->executionShown = true;
    window->executionPos = textPosition(line - 1, column - 1);
    const int shownTop = editor->top();
    if (!gStartingAfterCompile)
        editor->setCursor(window->executionPos);
    setExecutionFile(*window, file);
    cEditFrame* frame = cEditFrame::findByFileName(file.text());
    if (!frame || !frame->GetHandle() || !frame->editor())
        return;
    cTextEdit& view = *frame->editor();
    for (cTextEdit* shown : openEditorsOf(file)) {
        shown->clearColorRange(window->executionPos, false);
        colourStatement(*shown, window->executionPos, gExecutionFg, gExecutionBg);
    }
    // A debug window the user maximised (the output read whole) stays so:
    // the stop's editor waits right under it, its line marked and in view,
    // for a Restore or the next window.
    cFrame* maximised = window->maximisedDebugWindow();
    if (maximised) {
        ::SetWindowPos(frame->GetHandle(), maximised->GetHandle(), 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        window->activateFrame(frame, kActivateWindow);
        ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    window->keepDebugWindowsAbove();
    showStatementColumns(view, window->executionPos);
    if (!maximised) {
        uncoverExecutionLine(*window, *frame, view, shownTop);
        frame->SetFocus();
    }
}

void keepExecutionLineSeen(bool keepPlace)
{
    cMainWindow* window = gMainWindow;
    const char* file = window ? window->executionFile.text() : nullptr;
    if (!window || window->debugMode() != kStoppedMode || !window->executionShown || !file || !file[0])
        return;
    cEditFrame* frame = cEditFrame::findByFileName(file);
    if (!frame || !frame->GetHandle() || !frame->editor() || frame->IsIconic())
        return;
    cTextEdit& view = *frame->editor();
    const int shownTop = view.top();
    window->activateFrame(frame, kActivateWindow);
    ::SetWindowPos(frame->GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    window->keepDebugWindowsAbove();
    showStatementColumns(view, window->executionPos);
    uncoverExecutionLine(*window, *frame, view, shownTop, keepPlace);
}

void clearExecutionPoint()
{
    cMainWindow* window = gMainWindow;
    if (!window)
        return;
    if (cTextAssembly* assembly = window->openAssemblyWindow(0))
        assembly->clearColorRanges(true);
    removeExecutionHighlight(*window);
}

void setExecutionFile(cMainWindow& window, const QnString& file)
{
    window.executionFile = file;
}

void markBreakpointLine(int line, int column, bool on, const QnString& file)
{
    const uint32_t position = textPosition(line, column);
    if (gMainWindow && gMainWindow->executionShown && gMainWindow->executionPos == position &&
        sameFile(gMainWindow->executionFile.text(), file.text()))
        return;
    // Uncolouring touches only an editor that is open: a closed one has no
    // colours to lose, and opening it would undo the user's close.
    if (on && (!editorOpenedFor(file) || differsFromCompiled(file.text())))
        return;
    for (cTextEdit* editor : openEditorsOf(file)) {
        if (on)
            colourStatement(*editor, position, gBreakpointFg, gBreakpointBg);
        else
            editor->clearColorRange(position, true);
    }
}

void showDebugMarksIn(cTextEdit& editor)
{
    cMainWindow* window = gMainWindow;
    if (!window || window->debugMode() == 0 || !editor.GetHandle() || differsFromCompiled(editor.fileName()))
        return;
    // The stop mark first: a breakpoint on the stopped statement shows as
    // the stop, as in the other windows.
    if (window->executionShown && sameFile(window->executionFile.text(), editor.fileName()))
        colourStatement(editor, window->executionPos, gExecutionFg, gExecutionBg);
    markEditorBreakpoints(editor);
}

// ---- Window glue

void showStackData(const std::uint8_t* words, std::uint16_t count)
{
    if (!gMainWindow)
        return;
    if (cTextStack* stack = gMainWindow->openStackWindow(0))
        showStackWords(*stack, gTargetRegisters, words, count);
}

void putStdioOutput(const std::uint8_t* data, std::uint16_t length)
{
    putStdioText(data, length);
}

void refreshWatchWindow()
{
    if (!gMainWindow || !targetCanWatch())
        return;
    if (cTextWatch* watch = gMainWindow->openWatchWindow(0))
        watch->refresh(gTargetRegisters.pc);
}

void refreshDumpWindow()
{
    if (!gMainWindow)
        return;
    if (cTextDump* dump = gMainWindow->openDumpWindow(0))
        showMemoryDump(gDumpPhysicalAddress, dump, false, nullptr);
}

void sendStdioInputChar()
{
    {
        FlagScope sending(gSendingStdioChar);
        std::uint8_t character = 0;
        const bool given = nextStdioInputChar(character) != 0;
        if (given)
            tcSendStdioChar(character);
        // Asked and given nothing: the program waits for a key, until a
        // later request gets one or the program stops.
        showStdioInputAwaited(!given);
    }
    reportOwedStdioKeys();
}

bool isSendingStdioChar()
{
    return gSendingStdioChar;
}

// ---- Code views

void showDisassemblyAtPc(cTextAssembly& window)
{
    showDisassembly(gTargetRegisters.pc, 1, &window);
}

void showDisassemblyAt(ADDR24 address)
{
    if (!gMainWindow)
        return;
    // Asked for by the user: the window is shown, created when it is closed.
    if (cTextAssembly* assembly = gMainWindow->openAssemblyWindow(kCreateWindow | kActivateWindow))
        showDisassembly(address, 3, assembly);
}

void showMemoryDumpAt(std::uint32_t address, bool toFile, std::FILE* file)
{
    address &= ~static_cast<std::uint32_t>(0xF);
    if (toFile && file) {
        showMemoryDump(address, nullptr, true, file);
        return;
    }
    if (!gMainWindow)
        return;
    if (cTextDump* dump = gMainWindow->openDumpWindow(kCreateWindow | kActivateWindow)) {
        dump->clear();
        gDumpLogicalAddress = toAddr24(addr24Value(gDumpLogicalAddress) & ~std::uint32_t{0xF});
        gDumpPhysicalAddress = address;
        showMemoryDump(address, dump, false, nullptr);
    }
}

void showCodeAtCursor()
{
    cTextEdit* editor = gDebugEditor ? gDebugEditor->editor() : nullptr;
    if (!editor)
        return;
    const uint32_t caret = editor->getCursor();
    const ADDR24 address = lookupAddressBySource(QnString(editor->fileName()), static_cast<uint16_t>((caret >> 16) + 1),
                                                 static_cast<uint16_t>((caret & 0xFFFF) + 1));
    if (address.offset == 0)
        return;
    showDisassemblyAt(address);
    uint16_t line = 0;
    uint8_t column = 0;
    QnString file;
    if (lookupSourceByAddress(address, line, column, file) && line != 0 && column != 0)
        editor->setCursor(textPosition(line - 1, column - 1));
}
