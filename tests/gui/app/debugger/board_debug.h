// Test support: the debugger over TCP (or the run's serial pair) against the
// simulated board running the debug program, with the program's editor open
// as the debug editor.
#pragma once

#include "compcore/project/target_options_store.h"
#include "gui/app/shell/child_frames.h"
#include "tests/gui/app/debugger/debugger_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class BoardDebugTest : public DebuggerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The program the test debugs.
    virtual const char* programSource() const { return kDebugProgram; }
    // The CPU it is compiled for and the board runs (the maker's, 0, or the Z180, 1).
    virtual int programCpu() const { return 0; }
    // The link goes over the run's serial pair instead of TCP (the test is
    // skipped when the run has none).
    virtual bool overSerial() const { return false; }
    // Opens the link as the test's options say (TCP or the serial pair).
    void openLink();

    // The TOGGLEBP requests (address, flags) the board received since the
    // frame index.
    struct Toggle {
        std::uint32_t address;
        std::uint8_t flags;
        bool operator==(const Toggle& other) const { return address == other.address && flags == other.flags; }
    };
    std::vector<Toggle> togglesSince(int frame);
    // How many frames of the subtype (DBG) the board received since the index.
    int requestsSince(int frame, int subtype);
    // The board's breakpoint table: "COUNT ADDR:FLAGS:VALUE..." (hex).
    std::string boardBreakpoints();
    std::string okValue(const std::string& answer) const;
    // Pumps until the execution point is shown again.
    bool waitForStop();
    // The start of the statement on the line holding `text` as a text
    // position.
    std::uint32_t statementStart(const std::string& text) const;
    std::uint32_t physicalBefore(const std::string& text) const;

    std::unique_ptr<DebugProgram> program;
    cEditFrame* editorFrame = nullptr;
    cTextEdit* editor = nullptr;
    TCOptionsType savedOptions;

private:
    bool boardLineServed_ = false;
};
