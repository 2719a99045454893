// Test fixture of the target preparation: the main window inside a main
// frame as the application builds them, the busy box and the pass-phrase
// controller installed, the simulated board, and a program folder holding
// the installed loaders, the kit BIOS and the kit's libraries.
#pragma once

#include "compcore/project/option_records.h"
#include "compcore/project/tc_options.h"
#include "gui/app/shell/main_frame.h"
#include "gui/app/shell/vrxmainw.h"
#include "platform/owl/dialog.h"
#include "platform/owl/module.h"
#include "tests/board/board_client.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class TargetPrepTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Dispatches the waiting messages of the thread.
    static void pump();
    // Runs a main-window command as the menu does.
    void command(uint32_t id);

    // TCP options for the board on 127.0.0.1.
    TCOptionsType tcpOptions(int32_t timeoutMs = 30000) const;
    // Serial options for the IDE's end of the run's pair; false (and the
    // test skipped) when the run has no pair.
    bool serialOptions(TCOptionsType& options);
    // Serves the board's end of the pair from a phase.
    void startBoardLine(const std::string& phase);

    // The SYS/DBG frames the board received from `first` on, of one kind.
    std::vector<SimBoard::Frame> framesOf(int type, int subtype, int first = 0);
    // "target peek" without its "ok ".
    std::string peek(uint32_t address, uint32_t count);
    // The switches a compile-and-debug run starts from, as a user's first
    // F5 meets them: the BIOS compiled (not read from a file) for flash,
    // "Include RST 28" on, no delay box, nothing compiled to a file, polling
    // on and the BIOS stale; the loaders' bauds up to `topBaud`.
    // `endCompileRun` leaves debug mode and puts back what a run changes.
    void startCompileRun(uint32_t topBaud = 115200);
    void endCompileRun();

    TempFolder program;   // the program's folder (gExeDir)
    BoxRecorder boxes;
    SimBoard board;
    TModule* module = nullptr;
    cMainWindow* window = nullptr;
    cMainFrame* frame = nullptr;
    int idePort = 0;
    int boardPort = 0;

private:
    std::string savedExeDir_;
    uint8_t savedPoll_ = 0;
};

// Fills and ends every modal dialog that comes up while it lives.
class DialogScript {
public:
    explicit DialogScript(std::function<void(TDialog&)> script);
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    int shown = 0;

private:
    DialogSetupHook previous_;
};

// The board a user chose for a targetless compile: id 0x0A01, "Reference
// board", 128 KB of RAM and 256 KB of flash at 18.432 MHz.
TargetlessBoard referenceTargetlessBoard();

// The busy lines shown since the fixture's set-up.
extern std::vector<std::string> gBusyLines;

std::string hexOf(const std::vector<uint8_t>& bytes);
// The statement start (line << 16 | column, from 0) of the first line of
// the text that holds the marker: its first non-blank character; 0 when no
// line holds it.
uint32_t statementAt(const std::string& text, const std::string& marker);
uint32_t le32(const std::vector<uint8_t>& data, size_t at);
