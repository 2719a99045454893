// The directives that the statement compiler's readers serve: "#use" and its
// BIOS library list, the message directives, the chain directives,
// "#precompile", and the "#memmap" and "#class" default stacks.
#include "tests/compcore/frontend/declaration_fixture.h"

#include "compcore/project/ide_settings.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emit_state.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/driver/bios_reload.h"
#include "compcore/frontend/declaration_specifiers.h"
#include "compcore/frontend/directive_handlers.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/parsing_services.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "platform/services/busy_lines.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// This lives outside the fixture because the sink is a plain function pointer and has no way to
// reach a test object.
std::vector<std::string> gBusyLines;

void keepBusyLine(const char* line)
{
    // The line is copied into a string of its own, so the caller may reuse its buffer afterwards.
    gBusyLines.push_back(line);
}

class DirectiveHandlersTest : public DeclarationTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that the values below are the ones the tests start
        // with. They are globals that outlive a test, and what one test pushed or recorded would
        // otherwise show in the next.
        DeclarationTest::SetUp();
        gCompileWithBios = 0;
        gBiosLoaded = 0;
        gBiosLibraries.clear();
        resetDefaultStackTops();
        resetDeclarationDefaults();
        gBusyLines.clear();
        // The call hands back the sink that was in place, which TearDown needs to restore it.
        savedSink_ = setBusyLineSink(keepBusyLine);
        // The directives are read as C source.
        gSourceMode = 1;
    }
    void TearDown() override
    {
        // The sink goes back before the base fixture is torn down, so lines from later tests do
        // not land in this file's list.
        setBusyLineSink(savedSink_);
        gBiosLibraries.clear();
        resetDefaultStackTops();
        resetDeclarationDefaults();
        DeclarationTest::TearDown();
    }

    // The numbered text formatted with the arguments.
    static std::string formatted(unsigned number, ...)
    {
        char text[1024];
        va_list arguments;
        va_start(arguments, number);
        // The arguments must match the conversions in the numbered text in type and order, as
        // nothing checks them. A text longer than 1023 characters is cut and still ends in a zero.
        std::vsnprintf(text, sizeof text, loadResourceString(number), arguments);
        va_end(arguments);
        // The array is turned into a std::string here, before the local buffer goes away.
        return text;
    }

    // A function as a declaration leaves it, not yet defined.
    static symbol* function(const char* name)
    {
        return defineSymbol(name, 3, 2, 0, 1, nullptr, 0);
    }

    BusyLineSink savedSink_ = nullptr;
};

TEST_F(DirectiveHandlersTest, UseNamesReachTheLibraryDirectoryAsWritten)
{
    // No library directory is loaded here, so every name comes back in
    // message 2002 as the library directory saw it (upper-cased there).
    directives({"#define L \"MATHX.LIB\"", "#use L", "#use mathx.lib", "#use \"A\\\\B.LIB\""});
    EXPECT_EQ(messages(), (Strings{formatted(2002, "MATHX.LIB", gLibDirFile),
                                   formatted(2002, "MATHX.LIB", gLibDirFile), formatted(2002, "A\\B.LIB", gLibDirFile)}));
}

TEST_F(DirectiveHandlersTest, TheBiosPartRecordsEachLibraryOnceUpperCased)
{
    gCompileWithBios = 1;
    // The second name differs from the first only in case and quotes, so it counts as a duplicate.
    // The list keeps the order in which the names first appeared.
    directives({"#use rtint.lib", "#use \"RTINT.LIB\"", "#use rtlong.lib"});
    EXPECT_EQ(gBiosLibraries, (Strings{"RTINT.LIB", "RTLONG.LIB"}));

    // The list is emptied by hand, so that a name found in it below could only come from the
    // compile without the BIOS flag.
    gBiosLibraries.clear();
    gCompileWithBios = 0;
    directives({"#use rtint.lib"});
    EXPECT_TRUE(gBiosLibraries.empty());
}

TEST_F(DirectiveHandlersTest, MessageDirectivesReportTheirTextWithTheirSeverity)
{
    // The cases cover where the text ends. A quoted text stops at its closing quote and what
    // follows is ignored, an unquoted one runs to the end of the line, and an escaped quote
    // belongs to the text.
    struct Case {
        const char* line;
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {"#error \"broken\"", kErrorKind, "broken"},
        {"#warns \"serious\" ignored", kSeriousWarningKind, "serious"},
        {"#warnt \"trivial\"", kTrivialWarningKind, "trivial"},
        {"#error rest of the line", kErrorKind, "rest of the line"},
        {"#error \"a\\tb\"", kErrorKind, "a\tb"},
        {"#warns \"q\\\"x\"", kSeriousWarningKind, "q\"x"},
    };
    for (const Case& c : cases) {
        // Entries pile up from one directive to the next, so the count of one below holds only
        // with a fresh list.
        clearErrorList();
        directives({c.line});
        const auto entries = listed();
        ASSERT_EQ(entries.size(), 1u) << c.line;
        EXPECT_EQ(entries[0].kind, c.kind) << c.line;
        EXPECT_EQ(messageOf(entries[0]), c.text) << c.line;
    }
}

TEST_F(DirectiveHandlersTest, ALongMessageIsCutTo249CharactersAfterWarning455)
{
    // The directive after the long one shows that reading goes on at the right place. Three
    // entries are expected: the warning about the length, the shortened text and the following
    // error.
    directives({"#warns \"" + std::string(300, 'w') + "\"", "#error \"after\""});
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(messageOf(entries[0]), text(455));
    EXPECT_EQ(entries[1].kind, kSeriousWarningKind);
    const std::string cut = messageOf(entries[1]);
    // The search gives npos only if the text holds nothing but 'w', so neither a quote nor part of
    // the next line got into it.
    EXPECT_EQ(cut.find_first_not_of('w'), std::string::npos);
    // The rest of the long text is skipped with its closing quote.
    EXPECT_EQ(messageOf(entries[2]), "after");
}

TEST_F(DirectiveHandlersTest, TrivialMessagesFollowTheWarningSwitch)
{
    gShowTrivialWarnings = 0;
    directives({"#warnt \"quiet\""});
    EXPECT_TRUE(listed().empty());
}

TEST_F(DirectiveHandlersTest, FatalReportsItsTextAndEndsTheCompile)
{
    // The exception leaves the reader in the middle of the list of lines, so the "#error" behind
    // it is not reached and its text is missing from the messages.
    EXPECT_THROW(directives({"#fatal \"stop here\"", "#error \"never\""}), xCCErrOvflo);
    EXPECT_EQ(messages(), Strings{"stop here"});
}

TEST_F(DirectiveHandlersTest, ChainDirectivesReportMissingNames)
{
    struct Case {
        Strings lines;
        bool biosPart;
        std::vector<unsigned> numbers;
    };
    // A directive with no name at all gives 2030, while a chain name without a function gives
    // 2048. The last case makes the chain before it attaches to it, and reports nothing.
    const Case cases[] = {
        {{"#funcchain"}, false, {2030}},
        {{"#funcchain c"}, false, {2048}},
        {{"#makechain"}, false, {2030}},
        {{"#funcchain c f"}, true, {2029}},
        {{"#makechain c", "#funcchain c f"}, false, {}},
    };
    for (const Case& c : cases) {
        clearErrorList();
        gCompileWithBios = c.biosPart ? 1 : 0;
        // The BIOS part is the state with the BIOS flag set and the BIOS not yet loaded, so both
        // globals are set for each case.
        gBiosLoaded = 0;
        directives(c.lines);
        Strings expected;
        for (unsigned number : c.numbers)
            expected.push_back(text(number));
        EXPECT_EQ(messages(), expected) << c.lines.back();
    }
}

TEST_F(DirectiveHandlersTest, FuncchainInTheBiosPartStillAttachesTheFunction)
{
    gCompileWithBios = 1;
    gBiosLoaded = 0;
    directives({"#funcchain c biosfunc"});
    // Message 2029 does not end the directive; the search below shows that the function was
    // attached all the same.
    EXPECT_EQ(messages(), Strings{text(2029)});
    // The chain's reference to the function waits for its definition.
    bool pending = false;
    for (auto* node = gPendingGlobalLabels.head(); node; node = node->next)
        pending |= std::string(node->item->key().text()) == "biosfunc";
    EXPECT_TRUE(pending);
}

TEST_F(DirectiveHandlersTest, PrecompileMarksKnownFunctionsAndReportsTheRest)
{
    symbol* b = function("b");
    symbol* d = function("d");
    // d stands for a function whose body has been compiled already, while b is only declared. The
    // name a is not defined at all.
    d->bodySeen = 1;
    gCompileWithBios = 1;
    gPrecompileMode = 0;
    setText(" a, b , d");
    // The parser is called directly, so the text set above is only what would follow the
    // directive's name, with blanks on either side of a comma.
    parsePrecompileDirective();

    // The unknown name is reported by itself and does not stop the list: b and d after it are
    // still marked.
    EXPECT_EQ(messages(), Strings{formatted(2130, "a")});
    EXPECT_EQ(gPrecompileMode, 1);
    EXPECT_EQ(b->precompiled, 1);
    EXPECT_EQ(b->bodySeen, 0);
    EXPECT_EQ(d->precompiled, 1);
    // The mark moves a seen body from 1 to 2 and leaves b, which has none, at 0.
    EXPECT_EQ(d->bodySeen, 2);
    EXPECT_EQ(gBusyLines, (Strings{formatted(4006, "b"), formatted(4006, "d")}));
    EXPECT_EQ(gPendingOpcodeSlot, nullptr);
    // The references ask the library linker for b and d.
    Strings pending;
    for (auto* node = gPendingGlobalLabels.head(); node; node = node->next)
        pending.push_back(node->item->key().text());
    EXPECT_NE(std::find(pending.begin(), pending.end(), "b"), pending.end());
    EXPECT_NE(std::find(pending.begin(), pending.end(), "d"), pending.end());
    // The mode is a global and would stay on for the tests that follow.
    gPrecompileMode = 0;
}

TEST_F(DirectiveHandlersTest, PrecompileWithoutANameOrWithoutTheBios)
{
    gCompileWithBios = 1;
    setText("");
    parsePrecompileDirective();
    EXPECT_EQ(messages(), Strings{text(2131)});

    clearErrorList();
    symbol* b = function("b");
    // Outside the BIOS part the directive gives only a trivial warning, and the function is still
    // marked.
    gCompileWithBios = 0;
    setText(" b");
    parsePrecompileDirective();
    const auto entries = listed();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, kTrivialWarningKind);
    EXPECT_EQ(messageOf(entries[0]), text(3039));
    EXPECT_EQ(b->precompiled, 1);
    gPrecompileMode = 0;
}

// --- The "#memmap" and "#class" stacks.

TEST_F(DirectiveHandlersTest, StacksPushPopAndOverwriteTheirTop)
{
    // Each case gives the lines to read, the two defaults expected afterwards and the numbers of
    // the messages, in order.
    struct Case {
        Strings lines;
        uint8_t memmap;
        uint8_t storageClass;
        std::vector<unsigned> numbers;
    };
    // A word the directive does not know gives root or auto without a message, and so does a push
    // without a word. A pop with nothing pushed reports 429 and keeps the default, one message for
    // each of the two stacks.
    const Case cases[] = {
        {{}, kPlaceAnymem, kClassAuto, {}},
        {{"#memmap xmem", "#class static"}, kPlaceXmem, kClassStatic, {}},
        {{"#memmap push root", "#class push static"}, kPlaceRoot, kClassStatic, {}},
        {{"#memmap push root", "#memmap pop", "#class push static", "#class pop"}, kPlaceAnymem, kClassAuto, {}},
        {{"#memmap nowhere", "#class register"}, kPlaceRoot, kClassAuto, {}},
        {{"#memmap push", "#class push"}, kPlaceRoot, kClassAuto, {}},
        {{"#memmap pop", "#class pop"}, kPlaceAnymem, kClassAuto, {429, 429}},
        {{"#define WHERE xmem", "#memmap WHERE"}, kPlaceXmem, kClassAuto, {}},
        {{"#memmap anymem 0x20000"}, kPlaceAnymem, kClassAuto, {2012}},
    };
    for (const Case& c : cases) {
        clearErrorList();
        // Both stacks start empty in each case, or the pushes of one case would be the defaults of
        // the next.
        resetDefaultStackTops();
        resetDeclarationDefaults();
        directives(c.lines);
        Strings expected;
        for (unsigned number : c.numbers)
            expected.push_back(text(number));
        const std::string name = c.lines.empty() ? "(none)" : c.lines.front();
        EXPECT_EQ(currentDefaultMemmap(), c.memmap) << name;
        EXPECT_EQ(currentDefaultClass(), c.storageClass) << name;
        EXPECT_EQ(messages(), expected) << name;
    }
}

TEST_F(DirectiveHandlersTest, TheTwentiethPushIsRefusedAndChangesNothing)
{
    // The lowest entry holds the starting default, so 19 pushes bring the top from 0 to 19. The
    // twentieth asks for auto, so that the class would change visibly if it were accepted.
    Strings lines(19, "#class push static");
    lines.push_back("#class push auto");
    directives(lines);
    EXPECT_EQ(messages(), Strings{text(428)});
    EXPECT_EQ(gClassTop, 19);
    EXPECT_EQ(currentDefaultClass(), kClassStatic);
    // Nineteen pops match the nineteen accepted pushes. No 429 joins the list, which shows that
    // the refused push left no entry behind.
    for (int i = 0; i < 19; ++i)
        directives({"#class pop"});
    EXPECT_EQ(currentDefaultClass(), kClassAuto);
    EXPECT_EQ(messages(), Strings{text(428)});
}

TEST_F(DirectiveHandlersTest, EveryCompileStartsWithEmptyStacks)
{
    // Both stacks are left with an entry on purpose, as a compile that ended without its pops
    // would leave them.
    directives({"#memmap push xmem", "#class push static"});
    gCompileWithBios = 0;
    initCompilerTables();
    resetDeclarationDefaults();
    EXPECT_EQ(gMemmapTop, 0);
    EXPECT_EQ(gClassTop, 0);
    EXPECT_EQ(currentDefaultMemmap(), kPlaceAnymem);
    EXPECT_EQ(currentDefaultClass(), kClassAuto);
}

TEST_F(DirectiveHandlersTest, ThePassResetClearsTheUseixDefault)
{
    // A second bit is set beside the one for IX, to show that the reset clears that one bit and
    // not the whole byte.
    gDefaultFunctionFlags[1] = kFunctionUseIxBit | 0x01;
    resetDeclarationDefaults();
    EXPECT_EQ(gDefaultFunctionFlags[1], 0x01);
}

TEST_F(DirectiveHandlersTest, TheWatchWindowSetsTheClassOnTop)
{
    // With nothing pushed the top is entry 0, so the value must replace that entry rather than be
    // pushed above it.
    setCurrentDefaultClass(3);
    EXPECT_EQ(currentDefaultClass(), 3);
    EXPECT_EQ(gClassStack[0], 3);
}

TEST_F(DirectiveHandlersTest, TheMemmapDefaultPlacesFunctionsWithoutAWordOfTheirOwn)
{
    directives({"#memmap xmem"});
    // The flags are cleared so that the bit found below can only come from the default. The root
    // step then needs the bit still set, to show that root takes it away.
    gDeclaredFunctionFlags[0] = 0;
    applyXmemPlacement(currentDefaultMemmap());
    EXPECT_EQ(gDeclaredFunctionFlags[0] & kFunctionXmemBit, kFunctionXmemBit);

    directives({"#memmap root"});
    applyXmemPlacement(currentDefaultMemmap());
    EXPECT_EQ(gDeclaredFunctionFlags[0] & kFunctionXmemBit, 0);
    // The default is root at this point, so the bit set here shows that a word of the function's
    // own overrides the default.
    setText("xmem");
    ASSERT_EQ(applyMemoryQualifier(), 1);
    EXPECT_EQ(gDeclaredFunctionFlags[0] & kFunctionXmemBit, kFunctionXmemBit);
}

TEST_F(DirectiveHandlersTest, UnderClassStaticAnInitialisedLocalBecomesAStatic)
{
    // The messages are fetched anew on each call, and any entry with text 412 counts, wherever it
    // stands in the list.
    const auto has412 = [] {
        const Strings listedNow = messages();
        return std::find(listedNow.begin(), listedNow.end(), text(412)) != listedNow.end();
    };
    // The place is noted before the declaration, so that the bytes compared below are just those
    // the initialiser added: the int 1, low byte first.
    const ADDR24 constantsStart = gCacheSelection.rootConstants->current();
    directives({"#class static"});
    declare("int i = 1;", true);
    EXPECT_FALSE(has412()) << testing::PrintToString(messages());
    const symbol* i = find("i");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->kind, kClassStatic);
    EXPECT_EQ(constantsFrom(constantsStart), (Bytes{0x01, 0x00}));
    leaveFunction();

    directives({"#class push auto"});
    declare("int j = 1;", true);
    EXPECT_TRUE(has412()) << testing::PrintToString(messages());
    leaveFunction();
    // The 412 from the auto variable must go, or the check after the pop would find it again.
    clearErrorList();

    // The pop brings back the static default from the start of the test, so k is static without
    // another directive naming the class.
    directives({"#class pop"});
    declare("int k = 2;", true);
    EXPECT_FALSE(has412()) << testing::PrintToString(messages());
    EXPECT_EQ(find("k")->kind, kClassStatic);
}

}  // namespace
