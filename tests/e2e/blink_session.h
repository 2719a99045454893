// The scenario program "blink" in the IDE, compiled and run to a
// breakpoint: the main frame, the board on 127.0.0.1 (or the serial pair),
// BLINK.C in the debug editor, stopped on the breakpoint inside its loop.
#pragma once

#include "tests/e2e/scenario_fixture.h"

class BlinkSession : public ScenarioTest {
protected:
    // Opens BLINK.C and compiles it to the board (F5): it stands at main's
    // first statement.
    testing::AssertionResult startBlink();
    // startBlink, a breakpoint toggled on the loop's first statement, and
    // Run to it.
    testing::AssertionResult stopBlinkInItsLoop();
    // The breakpoint table of the board: "COUNT ADDR:FLAGS:VALUE..." (hex).
    std::string boardBreakpoints();
};
