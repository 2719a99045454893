// Test support for the user's road through the IDE: the main window inside
// its main frame as the application builds them, a program folder with the
// installed loaders, the kit's BIOS and libraries, and the simulated board
// on 127.0.0.1 (or on the run's serial pair). A scenario opens a source in
// an editor and drives the IDE by menu command ids and keys; a step that
// does not come about says which step it was and what the IDE showed.
#pragma once

#include "compcore/base/addr24.h"
#include "compcore/project/tc_options.h"
#include "gui/app/shell/child_frames.h"
#include "gui/textwin/vrxedit.h"
#include "tests/gui/app/targetprep/targetprep_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ScenarioTest : public TargetPrepTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The CPU the board runs and the BIOS is written for: the maker's (0)
    // or the Z180 (1).
    virtual int cpu() const { return 0; }

    // Writes the source into the program's folder and opens it in an editor.
    cEditFrame* openSource(const std::string& name, const char* text);
    // A command of the main window, or of the editor (the breakpoint
    // commands), as the menu sends it.
    void menu(uint32_t id);
    void editorMenu(uint32_t id);
    // Keys typed into a window, one WM_CHAR each.
    void type(HWND window, const std::string& keys);
    // The caret on the statement of the line holding the marker, then the
    // editor's "toggle breakpoint".
    void toggleBreakpointAt(const std::string& marker);

    // Dispatches messages until `done` holds; on a timeout the failure
    // names the step and what the IDE shows.
    testing::AssertionResult await(const std::string& step, const std::function<bool()>& done,
                                   DWORD limitMs = 20000);
    // F5: the target prepared, the program compiled, downloaded and
    // stopped at main's first statement.
    testing::AssertionResult compileAndRun();
    // The program stands (debug mode 1) with its execution point shown on
    // the statement of the marker's line.
    bool standsAt(const std::string& marker) const;
    // What the IDE shows: its debug mode, the status bar's mode pane, the
    // execution point and the boxes it put up.
    std::string shown() const;

    // The statement's code address from the compile's breakpoint table.
    ADDR24 statementAddress(const std::string& marker) const;
    // The text lines of a window (without their trailing blanks).
    static std::vector<std::string> linesOf(cTextDisplay& window);
    // The mode pane of the status bar.
    static std::string modePane();
    // Whether a coloured stretch of the window starts at the position in
    // these colours.
    static bool colouredFrom(const cTextDisplay& view, uint32_t position, COLORREF background, COLORREF text);
    // Whether any stretch of the window is coloured (a mark of any kind).
    static bool anyColour(const cTextDisplay& view);

    cEditFrame* editorFrame = nullptr;
    cTextEdit* editor = nullptr;
    const char* source = nullptr;
    TCOptionsType options;

private:
    std::string savedBios_;
};

// The scenario on the Z180.
template <class Scenario>
class OnZ180 : public Scenario {
protected:
    int cpu() const override { return 1; }
};
