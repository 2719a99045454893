// The MDI child frames.
#include "gui/app/shell/child_frames.h"

#include "compcore/base/file_identity.h"
#include "compcore/base/path_completion.h"
#include "compcore/project/recent_files.h"
#include "gui/app/files/recent_files_menu.h"
#include "gui/app/shell/command_guard.h"
#include "gui/app/shell/status_bar.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/debugwin/debug_options.h"
#include "gui/debugwin/watch_window.h"
#include "gui/textstore/buffer_notice.h"
#include "platform/services/modal_box.h"
#include "platform/services/resource_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

EditFrameList gEditFrames;
cEditFrame* gDebugEditor = nullptr;

namespace {

constexpr uint32_t kSaveQuestion = 128;
constexpr uint32_t kSaveCaption = 16;
constexpr uint32_t kNoWatchSupport = 5166;

uint16_t lineOf(uint32_t position)
{
    return static_cast<uint16_t>(position >> 16);
}

uint16_t columnOf(uint32_t position)
{
    return static_cast<uint16_t>(position & 0xFFFF);
}

// The expression a watch starts from: the selected text on its first line.
std::string selectedExpression(cTextDisplay& text)
{
    uint32_t start = std::min(text.selectionAnchor(), text.selectionEnd());
    uint32_t end = std::max(text.selectionAnchor(), text.selectionEnd());
    if (start == end)
        return {};
    const uint16_t line = lineOf(start);
    const char* lineText = text.lockLine(line);
    if (!lineText)
        return {};
    std::string whole = lineText;
    text.unlockLine(line);
    size_t from = std::min<size_t>(columnOf(start), whole.size());
    size_t to = lineOf(end) == line ? std::min<size_t>(columnOf(end), whole.size()) : whole.size();
    return to > from ? whole.substr(from, to - from) : std::string();
}

bool focusWithin(HWND window)
{
    HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus));
}

} // namespace

// ---- cFrame

cFrame::cFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : TMDIChild(parent, "", client), text_(client), record_(record)
{
    if (record_)
        record_->open = 1;
}

cFrame::~cFrame()
{
    text_ = nullptr;
    if (TWindow* parent = GetParentObject(); parent && parent->GetHandle())
        ::SendMessageA(parent->GetHandle(), WM_CHILDCLOSED, 0, 0);
    else if (gMainWindow && gMainWindow->GetHandle())
        ::SendMessageA(gMainWindow->GetHandle(), WM_CHILDCLOSED, 0, 0);
}

bool cFrame::CanClose()
{
    TMDIChild::CanClose();
    if (record_ && GetHandle())
        record_->capture(GetHandle());
    return true;
}

void cFrame::setPlacementRecord(FramePlacement* record)
{
    if (record_ && record_ != record && GetHandle())
        record_->capture(GetHandle());
    record_ = record;
}

void cFrame::sizeToText(int rows, int columns)
{
    const int width = columns * (text_ ? text_->cellWidth() : 8) + 20;
    const int height = rows * (text_ ? text_->cellHeight() : 16);
    ::SetWindowPos(GetHandle(), nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_DEFERERASE);
}

LONG cFrame::heightForRows(int rows) const
{
    const LONG row = text_ ? static_cast<LONG>(text_->cellHeight()) : 16;
    RECT frame{};
    RECT text{};
    LONG around = 0;
    if (GetHandle() && text_ && text_->GetHandle() && ::GetWindowRect(GetHandle(), &frame) &&
        ::GetClientRect(text_->GetHandle(), &text))
        around = (frame.bottom - frame.top) - (text.bottom - text.top);
    if (around <= 0)
        around = ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYSIZEFRAME) +
                 ::GetSystemMetrics(SM_CYHSCROLL);
    return around + rows * row;
}

LRESULT cFrame::EvCommand(uint32_t id, HWND control, uint32_t code)
{
    LRESULT result = 0;
    runGuardedCommand(GetHandle(), [&] { result = TMDIChild::EvCommand(id, control, code); });
    return result;
}

const TResponseTable& cFrame::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnCommand(80, &cFrame::cmAddWatch),
        OnEnable(80, &cFrame::ceAddWatch),
        OnMessage(WM_SYSCOLORCHANGE, &cFrame::evSysColorChange),
    };
    static const TResponseTable table{&TWindow::BaseTable(), entries, std::size(entries)};
    return table;
}

LRESULT cFrame::evSysColorChange(WPARAM wParam, LPARAM lParam)
{
    if (text_ && text_->GetHandle())
        ::SendMessageA(text_->GetHandle(), WM_SYSCOLORCHANGE, wParam, lParam);
    return DefaultProcessing(WM_SYSCOLORCHANGE, wParam, lParam);
}

void cFrame::ceAddWatch(TCommandEnabler& enabler)
{
    enabler.Enable(gMainWindow && gMainWindow->debugMode() != 0);
}

void cFrame::cmAddWatch()
{
    if (!targetCanWatch()) {
        showModalBox(GetHandle(), std::string(loadResourceString(kNoWatchSupport)).c_str(), "error", MB_OK);
        return;
    }
    std::string expression;
    uint32_t caret = 0;
    if (text_) {
        expression = selectedExpression(*text_);
        caret = text_->getCursor();
    }
    if (gMainWindow)
        gMainWindow->findEditor(nullptr, 2);
    if (expression.empty() && text_)
        expression = text_->wordAt(caret);
    if (!gMainWindow)
        return;
    if (cTextWatch* watch = gMainWindow->openWatchWindow(1)) {
        gMainWindow->stopPolling();
        watch->watchDialog(expression.c_str());
        gMainWindow->startPolling();
    }
}

// ---- cEditFrame

cEditFrame::cEditFrame(TMDIClient& parent, cTextEdit* editor) : cViewFrame(parent, editor, nullptr), editor_(editor)
{
    static uint32_t made = 0;
    serial_ = ++made;
    own_[0].init(0);
    own_[1].init(0);
    SetIcon(nullptr, "ICON_EDIT");
    title_ = editor_ ? editor_->fileName() : "";
    next_ = gEditFrames.head;
    if (gEditFrames.head)
        gEditFrames.head->prev_ = this;
    gEditFrames.head = this;
    if (!gEditFrames.tail)
        gEditFrames.tail = this;
}

cEditFrame::~cEditFrame()
{
    unlink();
    if (gDebugEditor == this)
        gDebugEditor = nullptr;
    // The client editor goes with the window tree.
}

void cEditFrame::unlink()
{
    if (prev_)
        prev_->next_ = next_;
    else if (gEditFrames.head == this)
        gEditFrames.head = next_;
    if (next_)
        next_->prev_ = prev_;
    else if (gEditFrames.tail == this)
        gEditFrames.tail = prev_;
    prev_ = next_ = nullptr;
}

void cEditFrame::moveToFront()
{
    if (gEditFrames.head == this)
        return;
    unlink();
    next_ = gEditFrames.head;
    if (gEditFrames.head)
        gEditFrames.head->prev_ = this;
    gEditFrames.head = this;
    if (!gEditFrames.tail)
        gEditFrames.tail = this;
}

cEditFrame* cEditFrame::findByFileName(const char* name)
{
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->next_)
        if (frame->editor_ && sameFile(frame->editor_->fileName(), name))
            return frame;
    return nullptr;
}

std::vector<cTextEdit*> cEditFrame::editorsOfFile(const char* name)
{
    std::vector<cTextEdit*> editors;
    if (!name || name[0] == '\0')
        return editors;
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->next_)
        if (frame->GetHandle() && frame->editor_ && sameFile(frame->editor_->fileName(), name))
            editors.push_back(frame->editor_);
    return editors;
}

void cEditFrame::showFileName(const cEditFrame* closing)
{
    if (!editor_)
        return;
    std::vector<cEditFrame*> windows;
    for (cEditFrame* frame = gEditFrames.head; frame; frame = frame->next_) {
        if (frame == closing || !frame->editor_ || !frame->GetHandle())
            continue;
        const cTextEdit* view = editor_;
        do {
            if (view == frame->editor_) {
                windows.push_back(frame);
                break;
            }
            view = view->nextView();
        } while (view != editor_);
    }
    std::sort(windows.begin(), windows.end(),
              [](const cEditFrame* a, const cEditFrame* b) { return a->serial_ < b->serial_; });
    // An icon's title shows as much as its width below it: the file's own
    // name tells the minimised editors apart, where the start of a folder
    // path would read the same for all.
    const std::string path = editor_->fileName();
    const std::string name = fileNamePart(path.c_str());
    for (size_t i = 0; i < windows.size(); ++i) {
        windows[i]->iconCaption_ = windows[i]->IsIconic();
        const std::string& shown = windows[i]->iconCaption_ ? name : path;
        windows[i]->SetCaption(windows.size() == 1 ? shown.c_str() : (shown + ":" + std::to_string(i + 1)).c_str());
    }
}

void cEditFrame::SetupWindow()
{
    cViewFrame::SetupWindow();
    showFileName();
}

void cEditFrame::CleanupWindow()
{
    showFileName(this);
    cViewFrame::CleanupWindow();
    // Gone, its icon leaves its row: places taken for the row may come back.
    if (gMainWindow && gMainWindow->GetHandle())
        ::PostMessageA(gMainWindow->GetHandle(), WM_CHILDPLACED, 0, 0);
}

namespace {

int gWholeCloseRounds = 0;
// The texts asked about in this round, by one view of each.
std::vector<const cTextEdit*> gAskedTexts;

bool askedInThisRound(const cTextEdit& editor)
{
    const cTextEdit* view = &editor;
    do {
        if (std::find(gAskedTexts.begin(), gAskedTexts.end(), view) != gAskedTexts.end())
            return true;
        view = view->nextView();
    } while (view != &editor);
    return false;
}

} // namespace

WholeCloseRound::WholeCloseRound()
{
    ++gWholeCloseRounds;
}

WholeCloseRound::~WholeCloseRound()
{
    if (--gWholeCloseRounds == 0)
        gAskedTexts.clear();
}

bool cEditFrame::asksAboutText() const
{
    if (!editor_->isModified())
        return false;
    // Another window keeps the text open: the question comes at its close.
    if (editor_->nextView() == editor_)
        return true;
    if (gWholeCloseRounds == 0)
        return false;
    if (askedInThisRound(*editor_))
        return false;
    gAskedTexts.push_back(editor_);
    return true;
}

bool cEditFrame::CanClose()
{
    bool agreed = cViewFrame::CanClose();
    if (!editor_)
        return agreed;
    if (asksAboutText()) {
        char question[400];
        std::snprintf(question, sizeof question, std::string(loadResourceString(kSaveQuestion)).c_str(), editor_->fileName());
        int answer = showModalBox(GetHandle(), question, std::string(loadResourceString(kSaveCaption)).c_str(),
                                  MB_YESNOCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            if (!editor_->save())
                return false;
            showFileName();
        }
    }
    if (agreed && !editor_->isUntitled()) {
        const int16_t position = addRecentFile(editor_->fileName());
        RecentFileEntry& entry = gRecentFiles[gRecentOrder[position] - 'A'];
        if (record_ && GetHandle())
            record_->capture(GetHandle());
        const RECT& normal = own_[0].placement.rcNormalPosition;
        entry.left = normal.left;
        entry.top = normal.top;
        entry.width = normal.right - normal.left;
        entry.height = normal.bottom - normal.top;
        entry.maximized = IsZoomed() ? 1 : 0;
        entry.topLine = static_cast<int16_t>(editor_->firstVisibleLine());
        const uint32_t caret = editor_->getCursor();
        entry.caretLine = static_cast<int16_t>(lineOf(caret));
        entry.caretColumn = static_cast<int16_t>(columnOf(caret));
        rebuildRecentFilesMenu();
    }
    return agreed;
}

const TResponseTable& cEditFrame::GetResponseTable() const
{
    static const TResponseEntry entries[] = {
        OnMessage(WM_QUERYENDSESSION, &cEditFrame::evQueryEndSession),
        OnCommand(24333, &cEditFrame::cmSave),
        OnEnable(24333, &cEditFrame::ceSave),
        OnCommand(24334, &cEditFrame::cmSaveAs),
        OnCommand(26, &cEditFrame::cmClose),
        OnCommand(40, &cEditFrame::cmFind),
        OnEnable(40, &cEditFrame::ceFocusInFrame),
        OnCommand(34, &cEditFrame::cmUndo),
        OnEnable(34, &cEditFrame::ceFocusInFrame),
        OnCommand(35, &cEditFrame::cmRedo),
        OnEnable(35, &cEditFrame::ceFocusInFrame),
    };
    static const TResponseTable table{&cFrame::GetResponseTable(), entries, std::size(entries)};
    return table;
}

void cEditFrame::showFilledAsMaximised(bool on)
{
    HWND window = GetHandle();
    if (!window)
        return;
    const LONG_PTR style = ::GetWindowLongPtrA(window, GWL_STYLE);
    const LONG_PTR wanted = on ? (style | WS_MAXIMIZE) : (style & ~static_cast<LONG_PTR>(WS_MAXIMIZE));
    if (wanted == style)
        return;
    ::SetWindowLongPtrA(window, GWL_STYLE, wanted);
    ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void cEditFrame::Destroy(int returnValue)
{
    if (gMainWindow && gMainWindow->GetHandle() && gMainWindow->fillsEditorsPart(GetHandle()))
        showFilledAsMaximised(false);
    cViewFrame::Destroy(returnValue);
}

LRESULT cEditFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool filling = gMainWindow && gMainWindow->GetHandle() && gMainWindow->fillsEditorsPart(GetHandle());
    if (message == WM_MDIACTIVATE && filling)
        showFilledAsMaximised(reinterpret_cast<HWND>(lParam) == GetHandle());
    else if (message == WM_SYSCOMMAND && filling &&
             ((wParam & 0xFFF0) == SC_NEXTWINDOW || (wParam & 0xFFF0) == SC_PREVWINDOW ||
              (wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_CLOSE))
        showFilledAsMaximised(false);
    // Looking maximised is no MDI maximise.
    if (message == WM_SIZE && wParam == SIZE_MAXIMIZED && filling)
        wParam = SIZE_RESTORED;
    if (message == WM_SETFOCUS)
        focusArrived();
    else if (message == WM_MDIACTIVATE && reinterpret_cast<HWND>(lParam) == GetHandle()) {
        moveToFront();
        if (bufferNoticeWindow())
            ::PostMessageA(bufferNoticeWindow(), WM_CHECKFILES, 0, 0);
    }
    // Minimised, maximised, or an icon restored (places taken for its row
    // may be given back).
    else if (message == WM_SIZE &&
             (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXIMIZED || (wParam == SIZE_RESTORED && iconCaption_)) &&
             gMainWindow && gMainWindow->GetHandle())
        ::PostMessageA(gMainWindow->GetHandle(), WM_CHILDPLACED, 0, 0);
    // Restore, or Maximise again (a second double-click on the caption), of
    // an editor that a maximise beside the debug windows filled their part
    // with: back to its place before.
    else if (message == WM_SYSCOMMAND && ((wParam & 0xFFF0) == SC_RESTORE || (wParam & 0xFFF0) == SC_MAXIMIZE) &&
             filling && gMainWindow->restoreFilledEditor(GetHandle()))
        return 0;
    const LRESULT result = cViewFrame::WindowProc(message, wParam, lParam);
    // Minimised it shows the file's name, restored its path again.
    if (message == WM_SIZE && IsIconic() != iconCaption_)
        showFileName();
    return result;
}

void cEditFrame::focusArrived()
{
    moveToFront();
    if (!editor_)
        return;
    if (gMainWindow && gMainWindow->GetHandle())
        ::SendMessageA(gMainWindow->GetHandle(), WM_INSERTMODE, editor_->isOverwrite() ? 0 : 1, 0);
    if (gStatusBar) {
        gStatusBar->setInsertMode(!editor_->isOverwrite());
        gStatusBar->setModified(editor_->isModified());
    }
}

LRESULT cEditFrame::evQueryEndSession(WPARAM, LPARAM)
{
    return CanClose() ? TRUE : FALSE;
}

void cEditFrame::cmSave()
{
    editor_->save();
    showFileName();
}

void cEditFrame::ceSave(TCommandEnabler& enabler)
{
    enabler.Enable(editor_ && editor_->isModified() && focusWithin(GetHandle()));
}

void cEditFrame::cmSaveAs()
{
    editor_->saveAs();
    showFileName();
}

void cEditFrame::cmClose()
{
    PostMessage(WM_CLOSE);
}

void cEditFrame::cmFind()
{
    editor_->findDialog();
    showFileName();
}

void cEditFrame::cmUndo()
{
    if (!editor_->refuseWhenReadOnly())
        editor_->undo();
}

void cEditFrame::cmRedo()
{
    if (!editor_->refuseWhenReadOnly())
        editor_->redo();
}

void cEditFrame::ceFocusInFrame(TCommandEnabler& enabler)
{
    enabler.Enable(focusWithin(GetHandle()));
}

// ---- The debug-window frames

namespace {

const DebugFrameKind kMessageKind{48, "ICON_MESSAGE", 0, 0, LowerThird::kWhole, UpperRight::kNone};
const DebugFrameKind kWatchKind{49, "ICON_WATCH", 0, 0, LowerThird::kLeftHalf, UpperRight::kNone};
const DebugFrameKind kStdioKind{50, "ICON_STDIO", 0, 0, LowerThird::kRightHalf, UpperRight::kNone};
const DebugFrameKind kAssemblyKind{51, "ICON_ASSEMBLY", 25, 35, LowerThird::kNone, UpperRight::kOuterBelow};
const DebugFrameKind kDumpKind{54, "ICON_ASSEMBLY", 11, 74, LowerThird::kNone, UpperRight::kBelowCode};
// As high as the block a stop writes: the execution point and the seven
// lines of registers.
const DebugFrameKind kRegisterKind{52, "ICON_REGISTER", 12, 42, LowerThird::kNone, UpperRight::kOuterTop, 9};
// Wide enough for the execution header ("Line 65535, column 65535").
const DebugFrameKind kStackKind{53, "ICON_STACK", 12, 24, LowerThird::kNone, UpperRight::kInner};

// The windows of the lower third.
struct LowerThirdWindow {
    DebugWindow which;
    const DebugFrameKind& kind;
};
const LowerThirdWindow kLowerThirdWindows[] = {
    {kMessageWindow, kMessageKind}, {kWatchWindow, kWatchKind}, {kStdioWindow, kStdioKind}};

// Whether the place would lie over a part of the lower third that a window
// of it takes because its own kept place does not fit the area: the user's
// layout never had the two over each other, and the part's window shows its
// newest rows at its bottom.
bool overLowerThirdTaken(cMainWindow& main, const RECT& place, const RECT& area)
{
    for (const LowerThirdWindow& window : kLowerThirdWindows) {
        const FramePlacement& record = main.placement(window.which);
        if (!record.hasPlace() || whollyWithin(record.placement.rcNormalPosition, area))
            continue;
        const RECT part = lowerThirdPlace(window.kind.lowerThird, area);
        RECT common{};
        if (IntersectRect(&common, &place, &part))
            return true;
    }
    return false;
}

// A place moved in above the lower third (the area given): cut at the lower
// third's top where at least half of it stays, so that its caption stays
// where the user put it, clear of the windows beside it; else moved up.
RECT aboveLowerThird(const RECT& kept, const RECT& upper)
{
    RECT cut = kept;
    cut.bottom = std::min(kept.bottom, upper.bottom);
    if (kept.top >= upper.top && 2 * (cut.bottom - cut.top) >= kept.bottom - kept.top)
        return moveInside(cut, upper);
    return moveInside(kept, upper);
}

} // namespace

cDebugFrame::cDebugFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record,
                         const DebugFrameKind& kind)
    : cFrame(parent, client, record), kind_(kind)
{
    title_ = loadResourceString(kind.caption);
    SetIcon(nullptr, kind.icon);
}

cDebugFrame::~cDebugFrame()
{
    if (record_)
        record_->open = 0;
}

void cDebugFrame::CleanupWindow()
{
    if (record_)
        record_->open = 0;
    record_ = nullptr;
    cFrame::CleanupWindow();
    // The windows beside it in the lower third take its part back.
    if (gMainWindow && gMainWindow->GetHandle())
        ::PostMessageA(gMainWindow->GetHandle(), WM_CHILDPLACED, 0, 0);
}

LRESULT cDebugFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WINDOWPOSCHANGED && gMainWindow && gMainWindow->GetHandle()) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if ((position->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            ::PostMessageA(gMainWindow->GetHandle(), WM_CHILDPLACED, 0, 0);
    }
    return cFrame::WindowProc(message, wParam, lParam);
}

void cDebugFrame::Destroy(int returnValue)
{
    if (GetHandle() && IsZoomed() && GetParentObject()) {
        // The state kept is the user's maximise, not the restore below.
        if (record_)
            record_->capture(GetHandle());
        ::SendMessageA(GetParentObject()->GetHandle(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(GetHandle()), 0);
    }
    cFrame::Destroy(returnValue);
}

void cDebugFrame::SetupWindow()
{
    cFrame::SetupWindow();
    if (!record_)
        return;
    record_->open = 1;
    RECT clientArea{};
    ::GetClientRect(GetParentObject()->GetHandle(), &clientArea);
    // The lower third's part the main window wrote into a record without a
    // place (only the normal rectangle valid) is the system's place, not the
    // user's: it is given here as on any first start.
    if (record_->state == 1 && kind_.lowerThird != LowerThird::kNone) {
        const RECT given = lowerThirdPlace(kind_.lowerThird, clientArea);
        if (EqualRect(&record_->placement.rcNormalPosition, &given))
            record_->init(1);
    }
    takePlace(clientArea, true);
}

RECT cDebugFrame::keptPlaceIn(const RECT& clientArea)
{
    // A place kept on a larger screen comes back inside the main window,
    // shown there but kept as the user's place: the windows of the lower
    // third, whose newest rows lie at their bottom, wholly inside or else to
    // their parts of it (moved in alone they would lie over each other), the
    // others moved in above the lower third, so as not to cover the newest
    // rows there: so is one whose kept place fits but would lie over a part
    // taken by a window of the lower third.
    const RECT& kept = record_->placement.rcNormalPosition;
    if (kind_.lowerThird != LowerThird::kNone)
        return whollyWithin(kept, clientArea) ? kept : lowerThirdPlace(kind_.lowerThird, clientArea);
    const RECT inside = placeWithin(kept, clientArea);
    auto* main = dynamic_cast<cMainWindow*>(GetParentObject());
    if (EqualRect(&inside, &kept) && !(main && overLowerThirdTaken(*main, kept, clientArea)))
        return kept;
    RECT upper = clientArea;
    upper.bottom = lowerThirdPlace(LowerThird::kWhole, clientArea).top;
    return aboveLowerThird(kept, upper);
}

// Its moves erase what they uncover at the next paint, not at once
// (SWP_DEFERERASE): the main window's layout moves more windows after them.
void cDebugFrame::takePlace(const RECT& clientArea, bool opening)
{
    if (!record_ || !GetHandle())
        return;
    if (record_->hasPlace()) {
        const RECT place = keptPlaceIn(clientArea);
        if (opening) {
            record_->applyAt(GetHandle(), place);
        } else {
            ::SetWindowPos(GetHandle(), nullptr, place.left, place.top, place.right - place.left,
                           place.bottom - place.top, SWP_NOACTIVATE | SWP_NOZORDER | SWP_DEFERERASE);
            record_->noteShownOf(GetHandle(), place);
        }
        return;
    }
    if (kind_.lowerThird != LowerThird::kNone) {
        // Its part of the MDI client's lower third (in the client's own
        // coordinates).
        const RECT place = lowerThirdPlace(kind_.lowerThird, clientArea);
        ::SetWindowPos(GetHandle(), nullptr, place.left, place.top, place.right - place.left,
                       place.bottom - place.top, SWP_NOACTIVATE | SWP_NOZORDER | SWP_DEFERERASE);
        record_->noteShownAt(place);
    } else {
        sizeToText(kind_.rows, kind_.columns);
        if (kind_.wholeRows > 0) {
            RECT sized{};
            ::GetWindowRect(GetHandle(), &sized);
            ::SetWindowPos(GetHandle(), nullptr, 0, 0, sized.right - sized.left, heightForRows(kind_.wholeRows),
                           SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_DEFERERASE);
        }
        if (kind_.upperRight != UpperRight::kNone)
            placeUpperRight(clientArea);
    }
    // Kept maximised (or minimised) at the layout's place: it comes back so.
    if (opening && record_->state == 2 && record_->placement.showCmd != SW_SHOWNORMAL) {
        RECT now{};
        ::GetWindowRect(GetHandle(), &now);
        ::MapWindowPoints(nullptr, GetParentObject()->GetHandle(), reinterpret_cast<POINT*>(&now), 2);
        record_->applyAt(GetHandle(), now);
    }
    // A place of this screen's, kept as no place of the user's while the
    // window stands there: the next start, on whatever screen, gives the
    // window that screen's place instead of this one's.
    WINDOWPLACEMENT shown{};
    shown.length = sizeof shown;
    if (::GetWindowPlacement(GetHandle(), &shown))
        record_->shownInstead = shown.rcNormalPosition;
}

void cDebugFrame::placeUpperRight(const RECT& clientArea)
{
    RECT sized{};
    ::GetWindowRect(GetHandle(), &sized);
    const SIZE size{sized.right - sized.left, sized.bottom - sized.top};
    // The columns are as wide as the disassembly and stack windows of this
    // font; the register window above the disassembly as high as its block.
    const LONG cell = textClient() ? static_cast<LONG>(textClient()->cellWidth()) : 8;
    const UpperColumns columns{kAssemblyKind.columns * cell + 20, kStackKind.columns * cell + 20,
                               heightForRows(kRegisterKind.wholeRows)};
    const RECT place = upperRightPlace(kind_.upperRight, clientArea, size, columns);
    ::SetWindowPos(GetHandle(), nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOACTIVATE | SWP_NOZORDER | SWP_DEFERERASE);
    if (record_)
        record_->noteShownAt(place);
}

cMessageFrame::cMessageFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kMessageKind)
{
}

cWatchFrame::cWatchFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kWatchKind)
{
}

cStdioFrame::cStdioFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kStdioKind)
{
}

cAssemblyFrame::cAssemblyFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kAssemblyKind)
{
}

cDumpFrame::cDumpFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kDumpKind)
{
}

cRegisterFrame::cRegisterFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kRegisterKind)
{
}

cStackFrame::cStackFrame(TMDIClient& parent, cTextDisplay* client, FramePlacement* record)
    : cDebugFrame(parent, client, record, kStackKind)
{
}
