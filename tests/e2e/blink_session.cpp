// The scenario program "blink" compiled and run to a breakpoint.
#include "tests/e2e/blink_session.h"

#include "tests/e2e/programs.h"

namespace {
constexpr uint32_t kRunCommand = 61;
}

testing::AssertionResult BlinkSession::startBlink()
{
    if (!openSource("BLINK.C", kBlinkProgram))
        return testing::AssertionFailure() << "BLINK.C did not open in an editor";
    return compileAndRun();
}

testing::AssertionResult BlinkSession::stopBlinkInItsLoop()
{
    // The failed result is returned unchanged, keeping startBlink's own message.
    if (testing::AssertionResult started = startBlink(); !started)
        return started;
    toggleBreakpointAt("/* loop */");
    // The trailing space makes this exactly one breakpoint: a count of 10 fails too. Checked
    // before Run, so a missing breakpoint is not reported as a failed wait.
    if (boardBreakpoints().rfind("1 ", 0) != 0)
        return testing::AssertionFailure() << "the breakpoint did not reach the board: " << boardBreakpoints()
                                           << "; the IDE shows " << shown();
    menu(kRunCommand);
    return await("Run stops at the breakpoint in the loop", [this] { return standsAt("/* loop */"); });
}

std::string BlinkSession::boardBreakpoints()
{
    const std::string answer = board.command("target bps");
    // "ok 1 ..." becomes "1 ..."; other answers stay whole, so the failure message above can show
    // them.
    return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : answer;
}
