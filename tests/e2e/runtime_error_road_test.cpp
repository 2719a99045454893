// A run-time error on the user's road: DIVIDE.C's checked division by zero
// stops the program with the error box naming the file and the line of the
// report, and the program is started again at its first statement; and,
// with the settings the IDE starts with (run-time checks on, "No Bouncers"
// 1), INDEX.C's store past its array's end does the same at its line.
#include "tests/e2e/scenario_fixture.h"

#include "compcore/codegen/emission.h"
#include "compcore/tables/compiler_options.h"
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

// The checks and "No Bouncers" as the factory project and the built-in
// values set them, for the length of a test.
class IdeStartSettings {
public:
    IdeStartSettings()
        : indexChecks_(gCompilerOptions[kOptionIndexChecks]),
          pointerChecks_(gCompilerOptions[kOptionPointerChecks]),
          noBouncers_(gNoBouncers)
    {
        gCompilerOptions[kOptionIndexChecks] = 1;
        gCompilerOptions[kOptionPointerChecks] = 1;
        gNoBouncers = 1;
    }
    ~IdeStartSettings()
    {
        gCompilerOptions[kOptionIndexChecks] = indexChecks_;
        gCompilerOptions[kOptionPointerChecks] = pointerChecks_;
        gNoBouncers = noBouncers_;
    }
    IdeStartSettings(const IdeStartSettings&) = delete;
    IdeStartSettings& operator=(const IdeStartSettings&) = delete;

private:
    int16_t indexChecks_;
    int16_t pointerChecks_;
    uint8_t noBouncers_;
};

class IndexErrorRoad : public ScenarioTest {
protected:
    void walk()
    {
        const IdeStartSettings settings;
        ASSERT_NE(openSource("INDEX.C", kIndexProgram), nullptr);
        ASSERT_TRUE(compileAndRun());
        boxes.clear();
        menu(kRun);
        ASSERT_TRUE(await("the run-time error box comes up", [this] { return !boxes.boxes().empty(); }))
            << "; board " << board.command("target state") << ", stops " << board.command("target stops");
        ASSERT_TRUE(await("the program stands at its first statement again",
                          [this] { return standsAt("/* first */"); }));
        ASSERT_EQ(boxes.boxes().size(), 1u) << shown();
        const std::string expected =
            "Array index out of bounds. in INDEX.C, line " + std::to_string(lineOf(kIndexProgram, "/* store */"));
        EXPECT_EQ(boxes.boxes()[0].text, expected);
    }
};

TEST_F(IndexErrorRoad, TheBoxNamesTheLineOfTheStorePastTheEnd)
{
    walk();
}

using Z180IndexErrorRoad = OnZ180<IndexErrorRoad>;
TEST_F(Z180IndexErrorRoad, TheBoxNamesTheLineOfTheStorePastTheEnd)
{
    walk();
}

} // namespace
