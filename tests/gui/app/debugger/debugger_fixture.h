// Test support for the debugger control: the IDE's main window inside its
// frame, editors opened on files, the link to the simulated board, and a
// small program compiled with debug code and written into the board.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/base/qn_string.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/vrxmainw.h"
#include "gui/textwin/vrxedit.h"
#include "platform/owl/module.h"
#include "tests/compcore/link/tc_fixture.h"
#include "tests/support/temp_folder.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class cEditFrame;

// The program the tests debug. What it does after its first statement
// depends on the word at 0xB000, which a test writes while it stands there;
// the comments name the lines the tests look up.
extern const char kDebugProgram[];
constexpr std::uint16_t kModeWord = 0xB000;

// The 1-based line of the program that holds `text`.
std::uint16_t programLine(const std::string& text, const char* source = kDebugProgram);

// The program compiled (the kit's BIOS, then the program) for the maker's
// CPU into a folder of its own.
class DebugProgram {
public:
    explicit DebugProgram(const char* source = kDebugProgram, int cpu = 0);
    bool compiled() const { return compiled_; }
    const std::string& listing() const { return listing_; }
    const std::string& path() const { return path_; }
    QnString file() const { return QnString(path_.c_str()); }
    // Every 1 KB block that is not all 0xFF, written through the link.
    void download() const;
    // The code address of the statement that starts the line holding `text`.
    ADDR24 statement(const std::string& text) const;

private:
    TempFolder folder_;
    const char* source_;
    std::string path_;
    bool compiled_ = false;
    std::string listing_;
    std::string image_;
};

// One coloured stretch of a text window.
struct ColouredStretch {
    std::uint32_t start;
    std::uint32_t end;
    COLORREF background;
    COLORREF text;
};
std::vector<ColouredStretch> colouredStretches(const cTextDisplay& view);
inline bool operator==(const ColouredStretch& a, const ColouredStretch& b)
{
    return a.start == b.start && a.end == b.end && a.background == b.background && a.text == b.text;
}
inline std::ostream& operator<<(std::ostream& out, const ColouredStretch& s)
{
    return out << std::hex << "[" << s.start << "," << s.end << ") bg " << s.background << " fg " << s.text
               << std::dec;
}

void writeTargetWord(std::uint16_t address, std::uint16_t value);

// The main window in its frame, over the link fixture; the debugger's sink
// of the link's messages is installed.
class DebuggerTest : public TcTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches the waiting messages.
    static void pump();
    cEditFrame* openEditor(const std::string& path);
    // The execution and breakpoint colours as the editors show them.
    static COLORREF executionBackground() { return 0x00FF00; }
    static COLORREF executionText() { return 0x0000FF; }
    static COLORREF breakpointBackground() { return 0x0000FF; }
    static COLORREF breakpointText() { return 0xFF0000; }

    TModule* module_ = nullptr;
    cMainWindow* window_ = nullptr;
    cMainFrame* frame_ = nullptr;
};

// Adds the span of one statement to the breakpoint table: from (line,
// column) to the end of that line, at the address.
void addStatementSpan(const QnString& file, std::uint16_t line, std::uint8_t column, ADDR24 address);

// A window's client area in screen coordinates.
RECT screenClientRect(HWND window);
// Whether inner lies wholly within outer.
bool inside(const RECT& inner, const RECT& outer);
// A rectangle as "(left,top)-(right,bottom)", for failure reports.
std::string describe(const RECT& r);
// The last line of the view that holds more than blanks; -1 when none does.
int lastWrittenLine(cTextDisplay& view);
