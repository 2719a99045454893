// Test support of the control statements and calls: function bodies compiled
// at 0x4000 in a prepared function context (no frame unless a test builds
// one), through the statement compiler, with the implicit return at their
// end, and run on the simulator with the kit.
#pragma once

#include "tests/compcore/frontend/expression_fixture.h"

#include <functional>
#include <optional>
#include <string>

class StatementTest : public ExpressionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The CPU whose instructions the kit is assembled with (its "#if
    // TARGETCPU" branches): the Z180's unless a test asks for the maker's.
    bool kitForMaker_ = false;

    // Compiles the lines (a "{ ... }" body) as the body of a function that
    // starts at the current code address; the undefined labels are
    // reported at its end. Answers its start.
    static ADDR24 compileBody(const Strings& lines);
    // The same over the lines the line supplier delivers now.
    static ADDR24 compileBody(std::nullopt_t);
    // The body compiled at 0x4000 and called; answers HL. rst 0x28 returns
    // at once.
    uint16_t runBody(const Strings& lines, bool maker, const std::function<void(sim::Simulator&)>& prepare = {});
    // compileBody over the lines of a file of the text, read as the
    // program's stream.
    static ADDR24 compileBodyFromFile(const std::string& text);

    // Forgets the local symbols and labels of the previous function.
    static void newFunction();
    // The function flags' step attribute.
    static void withStep(bool on);
};

uint16_t peekWord(const sim::Simulator& s, uint16_t address);
void pokeWord(sim::Simulator& s, uint16_t address, uint16_t value);
