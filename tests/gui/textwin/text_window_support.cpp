// Test support for the text windows.
#include "tests/gui/textwin/text_window_support.h"

#include "compcore/input/char_class.h"
#include "gui/textstore/buffer_notice.h"
#include "gui/textstore/vrxline.h"
#include "gui/textwin/text_input.h"

#include <gtest/gtest.h>

#include <cstring>

TWindow& testHost()
{
    static TWindow* host = [] {
        auto* window = new TWindow(nullptr, "text windows");
        window->Attr.Style = WS_POPUP | WS_VISIBLE;
        window->Attr.X = 30;
        window->Attr.Y = 30;
        window->Attr.W = 480;
        window->Attr.H = 320;
        window->Create();
        window->Show(SW_SHOWNORMAL);
        SetForegroundWindow(window->GetHandle());
        pumpMessages();
        return window;
    }();
    return *host;
}

LinesWindow::LinesWindow(std::vector<std::string> text) : cTextDisplay(&testHost()), lines(std::move(text)) {}

const char* LinesWindow::lockLine(int line)
{
    if (line < 0 || line >= static_cast<int>(lines.size()))
        return nullptr;
    return lines[line].c_str();
}

namespace {
// The character classes, built as the program builds them at start-up.
class CharClassEnvironment : public testing::Environment {
public:
    void SetUp() override { buildCharClassTable(); }
};
testing::Environment* const gCharClassEnvironment = testing::AddGlobalTestEnvironment(new CharClassEnvironment);
} // namespace

LOGFONTA testFont()
{
    LOGFONTA font{};
    font.lfHeight = -14;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfQuality = NONANTIALIASED_QUALITY;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::strcpy(font.lfFaceName, "Courier New");
    return font;
}

void useTestColours(cTextDisplay& window)
{
    window.setColors({0, RGB(0, 0, 0)}, {0, RGB(255, 255, 255)}, {1, 0x1000000}, {1, 0x1000000});
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void showTestWindow(cTextDisplay& window, int width, int height)
{
    gDisplayOptions[kEditorDisplay].font = testFont();
    window.Attr.X = 0;
    window.Attr.Y = 0;
    window.Attr.W = width;
    window.Attr.H = height;
    window.Create();
    useTestColours(window);
    window.setFont(testFont());
    window.Show(SW_SHOWNORMAL);
    window.UpdateWindow();
    pumpMessages();
}

bool Modifiers::control = false;
bool Modifiers::shift = false;

namespace {
SHORT testKeyState(int key)
{
    if ((key == VK_CONTROL && Modifiers::control) || (key == VK_SHIFT && Modifiers::shift))
        return static_cast<SHORT>(0x8000);
    return 0;
}

BOOL testCursor(POINT* point)
{
    *point = CursorAt::where;
    return TRUE;
}

bool fixedLead(uint8_t code)
{
    return code >= 0x81 && code <= 0x9F;
}

bool plainAlpha(uint8_t code)
{
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

void countBeep(uint32_t)
{
    ++BeepCounter::count;
}

LRESULT CALLBACK recorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CARETPOS)
        CaretNoticeRecorder::notices.push_back({wParam, lParam});
    if (message == WM_BUFFERMODIFIED || message == WM_INSERTMODE)
        CaretNoticeRecorder::others.push_back({message, wParam});
    return DefWindowProcA(window, message, wParam, lParam);
}
} // namespace

Modifiers::Modifiers()
{
    control = shift = false;
    setKeyStateFunction(testKeyState);
}

Modifiers::~Modifiers()
{
    setKeyStateFunction(nullptr);
    control = shift = false;
}

POINT CursorAt::where{};

CursorAt::CursorAt(POINT screen)
{
    where = screen;
    setCursorPositionFunction(testCursor);
}

CursorAt::~CursorAt()
{
    setCursorPositionFunction(nullptr);
}

FixedDoubleByteSet::FixedDoubleByteSet()
{
    setCharClassTests({fixedLead, plainAlpha});
    buildCharClassTable();
}

FixedDoubleByteSet::~FixedDoubleByteSet()
{
    setCharClassTests(systemCharClassTests());
    buildCharClassTable();
}

int BeepCounter::count = 0;

BeepCounter::BeepCounter()
{
    count = 0;
    setBeepFunction(countBeep);
}

BeepCounter::~BeepCounter()
{
    setBeepFunction(nullptr);
}

std::vector<std::pair<WPARAM, LPARAM>> CaretNoticeRecorder::notices;
std::vector<std::pair<UINT, WPARAM>> CaretNoticeRecorder::others;

CaretNoticeRecorder::CaretNoticeRecorder()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = recorderProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "VireonCaretRecorder";
    RegisterClassA(&windowClass);
    window_ = CreateWindowA("VireonCaretRecorder", "", WS_POPUP, 500, 30, 50, 50, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    notices.clear();
    others.clear();
    setBufferNoticeWindow(window_);
}

CaretNoticeRecorder::~CaretNoticeRecorder()
{
    setBufferNoticeWindow(nullptr);
    DestroyWindow(window_);
}

POINT cellPoint(const cTextDisplay& window, int line, int column, int quarters)
{
    return {window.marginX() + window.cellWidth() * (column - window.left()) + window.cellWidth() * quarters / 4,
            window.cellHeight() * (line - window.top()) + window.cellHeight() / 2};
}

LPARAM pointParam(POINT point)
{
    return MAKELPARAM(static_cast<int16_t>(point.x), static_cast<int16_t>(point.y));
}

void loadLines(cBufLine& buffer, const std::vector<std::string>& lines)
{
    buffer.deleteLines(1, buffer.lineCount() - 1);
    buffer.insertLines(1, static_cast<int>(lines.size()) - 1);
    for (size_t i = 0; i < lines.size(); ++i)
        buffer.setLine(static_cast<int>(i), lines[i].c_str(), false);
    buffer.markClean();
    buffer.clearUndo();
}
