// The main frame, its menus and its tool bar.
#include "gui/app/shell/main_frame.h"

#include "gui/app/shell/child_frames.h"
#include "gui/app/shell/command_guard.h"
#include "gui/app/shell/command_hints.h"
#include "gui/app/shell/language_library.h"
#include "gui/app/shell/status_bar.h"
#include "gui/textstore/buffer_notice.h"
#include "platform/owl/application.h"
#include "platform/services/resource_strings.h"
#include "platform/services/shell_settings.h"
#include "platform/services/status_text.h"

#include <iterator>

int gMainMenuItemCount = 0;

const uint32_t kReducedModeCommands[11] = {68, 69, 85, 84, 91, 93, 86, 53, 54, 94, 95};

namespace {

constexpr uint32_t kCompileCommand = 1250;
constexpr uint32_t kWindowMenuCaption = 17;
constexpr int kWindowMenuPosition = 6;
constexpr uint32_t kSeparator = 0;

// The tool bar, left to right (0: a separator).
constexpr uint32_t kToolBarLayout[] = {24331, 24332, 24333, kSeparator, 24337, 24340, kSeparator, 31, 32, 33,
                                       kSeparator, 40, 41, 42, kSeparator, 30, kCompileCommand, kSeparator, 106,
                                       107, 108, kSeparator, 120};

// The reduced mode's positional deletions: (pop-up position, item position).
constexpr int kReducedModeItems[][2] = {{5, 3}, {4, 3}, {2, 2}};

TModule* resourceModule()
{
    return gResourceModule ? gResourceModule : &programModule();
}

void trimForReducedMode(HMENU menu)
{
    for (const auto& item : kReducedModeItems)
        if (HMENU popup = GetSubMenu(menu, item[0]))
            DeleteMenu(popup, item[1], MF_BYPOSITION);
    for (uint32_t command : kReducedModeCommands)
        DeleteMenu(menu, command, MF_BYCOMMAND);
}

} // namespace

MyTButtonGadget::MyTButtonGadget(uint32_t command) : TButtonGadget(command, &programModule()), command_(command)
{
    SetEnabled(false);
    SetButtonState(Up);
}

MyTButtonGadget::~MyTButtonGadget() = default;

cMainFrame::cMainFrame(const char* title, TMDIClient& client)
    : TDecoratedMDIFrame(title, client, resourceModule()),
      compileButton_(new MyTButtonGadget(kCompileCommand)),
      toolBar_(new TControlBar(this))
{
    toolBar_->SetTipSource(commandHint);
    for (uint32_t command : kToolBarLayout) {
        if (command == kSeparator)
            toolBar_->Insert(new TSeparatorGadget(6));
        else if (command == kCompileCommand)
            toolBar_->Insert(compileButton_);
        else
            toolBar_->Insert(new MyTButtonGadget(command));
    }
    gStatusBar = new cStatBar(this);
    Insert(*gStatusBar, Bottom);
    // The requests' status texts go to this frame's message pane, wherever
    // the frame is made.
    previousStatusSink_ = installStatusPane();
    toolBar_->Attr.Style |= WS_CLIPSIBLINGS;
    if (gToolBarOn)
        Insert(*toolBar_, Top);
    else
        toolBar_->Attr.Style &= ~WS_VISIBLE;
}

cMainFrame::~cMainFrame() = default;

void cMainFrame::SetupWindow()
{
    TDecoratedMDIFrame::SetupWindow();
    mainMenu_ = resourceModule()->LoadMenu("VRX_MENU");
    windowMenu_ = resourceModule()->LoadMenu("MENU_MDIWIN");
    if (mainMenu_ && windowMenu_) {
        char caption[64];
        loadResourceStringInto(kWindowMenuCaption, caption, sizeof caption);
        InsertMenuA(mainMenu_, kWindowMenuPosition, MF_BYPOSITION | MF_POPUP,
                    reinterpret_cast<UINT_PTR>(windowMenu_), caption);
    }
    if (mainMenu_ && gSettingsMode == 1)
        trimForReducedMode(mainMenu_);
    if (mainMenu_) {
        SetMenuDescr(TMenuDescr(mainMenu_, {1, 0, 0, 1, 1, 0}));
        // The window list belongs to the window pop-up, wherever the group
        // counts would place it. The frame menu is given as unchanged: the
        // client ignores a second setting of the menu it already has, window
        // pop-up and all.
        GetClientWindow()->SetWindowMenu(nullptr, windowMenu_);
        gMainMenuItemCount = GetMenuItemCount(mainMenu_) - (windowMenu_ ? 1 : 0);
    }
    if (HACCEL accelerators = resourceModule()->LoadAccelerators("EDIT_ACC"))
        if (TApplication* application = GetApplicationObject())
            application->SetAccelerators(accelerators);
}

void cMainFrame::CleanupWindow()
{
    gStatusBar = nullptr;
    setStatusTextSink(previousStatusSink_);
    // The menu bar (with the window pop-up inserted into it) goes with the
    // frame's menu.
    TDecoratedMDIFrame::CleanupWindow();
}

LRESULT cMainFrame::EvCommand(uint32_t id, HWND control, uint32_t code)
{
    LRESULT result = 0;
    runGuardedCommand(GetHandle(), [&] { result = TDecoratedMDIFrame::EvCommand(id, control, code); });
    return result;
}

LRESULT cMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ENTERMENULOOP:
        paneBeforeMenu_ = gStatusBar ? gStatusBar->pane(cStatBar::Message).text() : "";
        paneShownByMenu_ = paneBeforeMenu_;
        break;
    case WM_MENUSELECT:
        showMenuHint(LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_ACTIVATEAPP:
        // Back from another program, which may have changed a file open here.
        if (wParam && bufferNoticeWindow())
            ::PostMessageA(bufferNoticeWindow(), WM_CHECKFILES, 0, 0);
        break;
    case WM_EXITMENULOOP:
        keepMessageWrittenInMenu();
        if (gStatusBar)
            gStatusBar->setMessage(paneBeforeMenu_.c_str());
        break;
    default:
        break;
    }
    return TDecoratedMDIFrame::WindowProc(message, wParam, lParam);
}

void cMainFrame::showMenuHint(uint32_t item, uint32_t flags)
{
    if (!gStatusBar)
        return;
    // A pop-up, a separator or the closing menu has no hint of its own.
    const bool command = !(flags & (MF_POPUP | MF_SEPARATOR)) && flags != 0xFFFF;
    const std::string hint = command ? commandHint(item) : std::string();
    keepMessageWrittenInMenu();
    gStatusBar->setMessage(hint.empty() ? paneBeforeMenu_.c_str() : hint.c_str());
    paneShownByMenu_ = gStatusBar->pane(cStatBar::Message).text();
}

void cMainFrame::keepMessageWrittenInMenu()
{
    if (!gStatusBar)
        return;
    const std::string shown = gStatusBar->pane(cStatBar::Message).text();
    if (shown != paneShownByMenu_)
        paneBeforeMenu_ = shown;
}

bool cMainFrame::CanClose()
{
    WholeCloseRound round;
    return TDecoratedMDIFrame::CanClose();
}

void cMainFrame::showToolBar(bool show)
{
    LONG_PTR style = toolBar_->GetHandle() ? GetWindowLongPtrA(*toolBar_, GWL_STYLE) : toolBar_->Attr.Style;
    style = show ? (style | WS_VISIBLE) : (style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    toolBar_->Attr.Style = static_cast<uint32_t>(style);
    if (toolBar_->GetHandle()) {
        SetWindowLongPtrA(*toolBar_, GWL_STYLE, style);
        ShowWindow(*toolBar_, show ? SW_SHOWNA : SW_HIDE);
    }
    Insert(*toolBar_, Top);
    Layout();
}
