// A run-time error on the user's road: DIVIDE.C's checked division by zero
// stops the program with the error box naming the file and the line of the
// report, and the program is started again at its first statement.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/tables/function_map.h"
#include "tests/e2e/programs.h"

#include <string>

namespace {

constexpr uint32_t kRun = 61;

class RunTimeErrorRoad : public ScenarioTest {
protected:
    void walk()
    {
        ASSERT_NE(openSource("DIVIDE.C", kDivideProgram), nullptr);
        ASSERT_TRUE(compileAndRun());
        boxes.clear();
        menu(kRun);
        ASSERT_TRUE(await("the run-time error box comes up", [this] { return !boxes.boxes().empty(); }))
            << "; board " << board.command("target state") << ", stops " << board.command("target stops")
            << ", exit routine at " << std::hex << gExitFunctionAddress;
        ASSERT_TRUE(await("the program stands at its first statement again",
                          [this] { return standsAt("/* first */") && peek(0xB000, 2) == "0400"; }));
        ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
        const std::string expected =
            "Division by zero. in DIVIDE.C, line " + std::to_string(lineOf(kDivideProgram, "/* error */"));
        EXPECT_EQ(boxes.boxes()[0].text, expected);
        EXPECT_NE(board.command("target state").find("start"), std::string::npos)
            << "started again: " << board.command("target state");
    }
};

TEST_F(RunTimeErrorRoad, TheBoxNamesTheLineAndTheProgramStartsAgain)
{
    walk();
}

using Z180RunTimeErrorRoad = OnZ180<RunTimeErrorRoad>;
TEST_F(Z180RunTimeErrorRoad, TheBoxNamesTheLineAndTheProgramStartsAgain)
{
    walk();
}

} // namespace
