// Origin directives read through the preprocessor, binding, following
// origins, the overlap check and "interrupt_vector".
#include "tests/compcore/codegen/emit_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The tests feed directive lines to run() and compare the messages, the directives in
// gOriginContainer and the position of the caches they steer.
class OriginsTest : public EmitTest {};

TEST_F(OriginsTest, ApplyBindsTheRootCodeCacheAtTheStart)
{
    // Starts the cache away from the directive's address, so that the move to 00:0000 can be seen.
    rootCode().setAddress(at(0, 0x4000));
    run({"#rcodorg rc 0 0x0000 0x1000 apply"});
    EXPECT_TRUE(listed().empty());
    ASSERT_EQ(gOriginContainer.size(), 1u);
    const OriginDirective& rc = origin("rc");
    EXPECT_EQ(rc.kind, kRootCodeOrigin);
    EXPECT_EQ(rc.size, 0x1000);
    EXPECT_EQ(rc.cache, &rootCode());
    // The binding is the index of the directive in the container, here the first.
    EXPECT_EQ(rootCode().binding(), 0u);
    EXPECT_EQ(show(rootCode().current()), "00:0000");
    EXPECT_EQ(gCurrentOriginIndex, 0);

    // Defining the same name again is an error, and the container does not grow.
    run({"#rcodorg rc 0 0x0000 0x1000 apply"});
    EXPECT_EQ(messages(), Strings{numbered(2117, "rc")});
    EXPECT_EQ(gOriginContainer.size(), 1u);
}

TEST_F(OriginsTest, ANewDirectiveAloneLeavesItsCacheInPlace)
{
    rootCode().setAddress(at(0, 0x4000));
    // Without "apply" the directive is recorded with its own position, 00:1000, while the cache
    // stays unbound at 00:4000.
    run({"#rcodorg rc 0 0x1000 0x100"});
    EXPECT_TRUE(listed().empty());
    EXPECT_FALSE(rootCode().isBound());
    EXPECT_EQ(show(rootCode().current()), "00:4000");
    EXPECT_EQ(show(origin("rc").current), "00:1000");
}

TEST_F(OriginsTest, ResumeContinuesWhereTheDirectiveWasLeftAndApplyAtItsStart)
{
    const uint8_t code[] = {1, 2, 3};
    run({"#xcodorg xa 0x30 0xE000 0x1000 apply"});
    xmemCode().putBytes(code, 3);
    // Both directives steer the one xmem cache. Applying xb moves it away, and the place reached
    // in xa, three bytes on at e003, is saved in xa.
    run({"#xcodorg xb 0x40 0xE000 0x1000 apply"});
    EXPECT_EQ(show(origin("xa").current), "30:e003");
    EXPECT_EQ(show(xmemCode().current()), "40:e000");

    run({"#xcodorg xa resume"});
    EXPECT_EQ(show(xmemCode().current()), "30:e003");
    xmemCode().putBytes(code, 2);
    // Two more bytes had brought xa to e005. "resume" would go on from there, but "apply" returns
    // to the start at e000.
    run({"#xcodorg xb resume", "#xcodorg xa apply"});
    EXPECT_EQ(show(xmemCode().current()), "30:e000");
    EXPECT_TRUE(listed().empty());
}

TEST_F(OriginsTest, FollowsLinksRegionsAndASecondFollowerReplacesTheFirst)
{
    run({"#rcodorg a 0 0 0x100", "#rcodorg b 0 0x100 0x100 follows a splitbin",
         "#rcodorg c 0 0x200 0x100 follows a ispace"});
    EXPECT_EQ(messages(), Strings{numbered(2127, "a")});
    // The link is kept in the origin being followed, as the name of its follower. When c also
    // follows a, it replaces b there and a warning names a.
    EXPECT_EQ(origin("a").following, "c");
    EXPECT_EQ(followingOrigin(origin("a")), &origin("c"));
    EXPECT_EQ(followingOrigin(origin("c")), nullptr);
    EXPECT_EQ(origin("b").splitbin, 1);
    EXPECT_EQ(origin("c").splitbin, 0);
    EXPECT_EQ(origin("c").space, 1);
    EXPECT_EQ(gSplitbinCount, 1);

    // Clearing the container must reset the splitbin count too, or a later set of directives would
    // start from 1.
    gOriginContainer.clear();
    EXPECT_EQ(gSplitbinCount, 0);
    EXPECT_EQ(gOriginContainer.size(), 0u);
}

TEST_F(OriginsTest, DirectiveErrors)
{
    // Each case must give exactly one message, of this number and kind. A null argument means that
    // the message is built from the number alone.
    struct Case {
        Strings lines;
        unsigned number;
        const char* argument;
        int kind;
    };
    const Case cases[] = {
        {{"#rcodorg a 0 0 0"}, 2126, nullptr, kTrivialWarningKind},
        {{"#rcodorg a 0 0 0xFFFFF"}, 2114, nullptr, kSeriousWarningKind},
        {{"#rcodorg a 0 0 0x100 junk"}, 2115, nullptr, kErrorKind},
        {{"#rcodorg zz resume"}, 2112, "zz", kErrorKind},
        {{"#rcodorg a 0 0 0x100 follows zz"}, 2112, "zz", kErrorKind},
        {{"#rcodorg a 0 0 0x100 follows"}, 2113, nullptr, kErrorKind},
        {{"#rcodorg a 0 0 0x100", "#rcodorg a junk"}, 2116, nullptr, kErrorKind},
        {{"#rcodorg"}, 2119, nullptr, kErrorKind},
        {{"#rcodorg 12"}, 2119, nullptr, kErrorKind},
        {{"#rvarorg v 0 0xCFFF 0x100 debug"}, 2111, nullptr, kErrorKind},
        {{"#rcodorg r 0 0 0x100 batterybacked"}, 2142, nullptr, kErrorKind},
    };
    for (const Case& c : cases) {
        // Gives each case a fresh state, paired with the TearDown() at the end of the loop. Most
        // cases define an origin called a, which would otherwise be reported as a duplicate.
        SetUp();
        run(c.lines);
        const auto entries = listed();
        ASSERT_EQ(entries.size(), 1u) << c.lines.back();
        EXPECT_EQ(entries[0].kind, c.kind) << c.lines.back();
        const std::string expected = c.argument ? numbered(c.number, c.argument) : numbered(c.number);
        EXPECT_EQ(messageOf(entries[0]), expected) << c.lines.back();
        TearDown();
    }
}

TEST_F(OriginsTest, MisplacedClausesStillTakeEffect)
{
    // Both lines are reported as errors, as DirectiveErrors checks, yet the clauses are carried
    // out. This test looks at the effects alone.
    run({"#rvarorg v 0 0xCFFF 0x100 debug", "#rcodorg r 0 0x2000 0x100 batterybacked"});
    EXPECT_EQ(origin("v").debugMode, 1);
    EXPECT_EQ(origin("v").cache, debugXmemCache);
    // Stops here if no cache was made, since the next lines read through the pointer.
    ASSERT_NE(debugXmemCache, nullptr);
    EXPECT_EQ(debugXmemCache->capacity(), 4096);
    EXPECT_EQ(debugXmemCache->overflowMessage(), 433);
    EXPECT_EQ(debugXmemCache->regionKind(), 2);

    EXPECT_EQ(origin("r").cache, batteryBackedCache);
    EXPECT_EQ(gCacheSelection.batteryBacked, batteryBackedCache);
    // The battery-backed cache is bound to the second directive, index 1, and moved to its start
    // although there is no "apply".
    EXPECT_EQ(batteryBackedCache->binding(), 1u);
    EXPECT_EQ(show(batteryBackedCache->current()), "00:2000");
}

TEST_F(OriginsTest, DebugCachesAreNewEachTimeAndTheClearForgetsThem)
{
    run({"#xcodorg d1 0x30 0xE000 0x1000 debug", "#xcodorg n1 0x40 0xE000 0x1000 nodebug"});
    EmitCache* const first = debugXmemCache;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(nodebugXmemCache, nullptr);
    EXPECT_EQ(origin("n1").debugMode, 2);
    // "debug all" makes a new debug cache as well, but leaves the mode at 0, where plain "debug"
    // gives 1 and "nodebug" gives 2.
    run({"#xcodorg d2 0x50 0xE000 0x1000 debug all"});
    EXPECT_NE(debugXmemCache, first);
    EXPECT_EQ(origin("d2").debugMode, 0);
    // A directive kept elsewhere may still use the older cache.
    EXPECT_EQ(first->capacity(), 4096);

    gOriginContainer.clear();
    EXPECT_EQ(debugXmemCache, nullptr);
    EXPECT_EQ(nodebugXmemCache, nullptr);
}

TEST_F(OriginsTest, SelectOriginOutsideTheContainerIsAnError)
{
    // The container is empty, so index 0 is out of range just as -1 is. The message carries the
    // index as text.
    selectOrigin(-1);
    selectOrigin(0);
    EXPECT_EQ(messages(), (Strings{numbered(2112, "-1"), numbered(2112, "0")}));
}

TEST_F(OriginsTest, HighestAndLowestAddressesOfAKind)
{
    // With no directives at all the highest address is 00:0000, the lowest there is.
    EXPECT_EQ(show(highestCodeAddress()), "00:0000");
    // x2 is defined but not applied, so nothing is written to it.
    run({"#rcodorg r1 0 0x1000 0x1000 apply", "#xcodorg x1 0x30 0xE000 0x1000 apply",
         "#xcodorg x2 0x20 0xE800 0x100"});
    const uint8_t code[16] = {};
    rootCode().putBytes(code, 16);
    xmemCode().putBytes(code, 4);
    // Directives still at their start do not count.
    EXPECT_EQ(show(gOriginContainer.highestAddress(kXmemCodeOrigin)), "30:e004");
    EXPECT_EQ(show(gOriginContainer.highestAddress(kRootCodeOrigin)), "00:1010");
    EXPECT_EQ(show(gOriginContainer.highestAddress(kWatchCodeOrigin)), "00:0000");
    EXPECT_EQ(show(highestCodeAddress()), "30:e004");
    // The lowest address does take in x2, though it is still at its start. A kind without
    // directives gives f0:ffff, so that any real address would be lower.
    EXPECT_EQ(show(gOriginContainer.lowestAddress(kXmemCodeOrigin)), "20:e800");
    EXPECT_EQ(show(gOriginContainer.lowestAddress(kWatchCodeOrigin)), "f0:ffff");
}

// Each expected report is four words: the two origins, the kind of address and the first shared
// address in hex.
struct OverlapCase {
    const char* title;
    Strings lines;
    Strings reported;   // "reference other word"
};

class OverlapTest : public EmitTest {};

TEST_F(OverlapTest, RangesOfOneSpaceClassThatShareAByteAreReportedOnce)
{
    // The address reported is the lowest shared byte, and a range's end is exclusive, so 0 to
    // 0xFFF and 0x1000 onwards only touch. Xmem ranges are compared physically: 0x30000 + 0xE000
    // and 0x2F000 + 0xF000 are both 0x3E000. Variables grow downward, so 0x100 bytes from 0xCFFF
    // reach down to 0xCF00.
    const OverlapCase cases[] = {
        {"half over", {"#rcodorg a 0 0 0x1000", "#rcodorg b 0 0x800 0x1000"}, {"a b logical 00800"}},
        {"sharing the last byte",
         {"#rcodorg a 0 0 0x1000", "#rcodorg b 0 0xFFF 0x1000"},
         {"a b logical 00FFF"}},
        {"touching", {"#rcodorg a 0 0 0x1000", "#rcodorg b 0 0x1000 0x1000"}, {}},
        {"ispace against dspace", {"#rcodorg a 0 0 0x1000 ispace", "#rcodorg b 0 0 0x1000 dspace"}, {}},
        {"ispace twice", {"#rcodorg a 0 0 0x1000 ispace", "#rcodorg b 0 0 0x1000 ispace"}, {"a b logical 00000"}},
        {"xmem pages on the same bytes",
         {"#xcodorg a 0x30 0xE000 0x1000", "#xcodorg b 0x2F 0xF000 0x1000"},
         {"a b physical 3E000"}},
        {"downward variables under code",
         {"#rcodorg a 0 0xC000 0x1000", "#rvarorg v 0 0xCFFF 0x100"},
         {"a v logical 0CF00"}},
    };
    for (const OverlapCase& c : cases) {
        SetUp();
        run(c.lines);
        ASSERT_TRUE(listed().empty()) << c.title;
        // The check works on its own object built from the container, so whatever order it needs
        // does not disturb the definitions. The check on the first name below confirms this.
        OriginCollision work(gOriginContainer);
        checkOriginOverlaps(work);
        Strings expected;
        for (const std::string& r : c.reported) {
            // The widths in the format are one less than the buffers, leaving room for the
            // terminating zero.
            char a[8], b[8], word[16], lower[8];
            ASSERT_EQ(std::sscanf(r.c_str(), "%7s %7s %15s %7s", a, b, word, lower), 4);
            expected.push_back(numbered(2121, a, b, word, std::strtoul(lower, nullptr, 16)));
        }
        EXPECT_EQ(messages(), expected) << c.title;
        for (const Listed& entry : listed())
            EXPECT_EQ(entry.kind, kSeriousWarningKind) << c.title;
        // The container keeps its definition order.
        EXPECT_EQ(gOriginContainer[0].name, "a") << c.title;
        TearDown();
    }
}

class InterruptVectorTest : public EmitTest {
protected:
    // Puts the cursor at the start of a source line as the preprocessor
    // builds it (the vector's operands are read after macro expansion).
    static void readLine(const std::string& line)
    {
        setLines({line});
        readLogicalLine();
    }
};

TEST_F(InterruptVectorTest, AnUnknownOriginEmitsNothing)
{
    // The first word names the origin and the second the service routine. An unknown origin is
    // reported and no jump is emitted.
    readLine("nosuch isr");
    EXPECT_FALSE(compileInterruptVector());
    EXPECT_EQ(messages(), Strings{"Vector nosuch undefined"});
    EXPECT_TRUE(emittedAsmLines().empty());

    readLine("vec");
    EXPECT_FALSE(compileInterruptVector());
    // The message of the first part is still in the list, so the last entry is the one to compare.
    EXPECT_EQ(messages().back(), "Need an interrupt service routine name");
}

TEST_F(InterruptVectorTest, OneJumpAtTheVectorsStartThenEverythingReturns)
{
    // vec is defined but not applied, and its 3 bytes are just enough for a jp with its 16-bit
    // address.
    run({"#rcodorg main 0 0x1000 0x1000 apply", "#rcodorg vec 0 0x0038 3",
         "#xcodorg xm 0x30 0xE000 0x1000 apply"});
    const uint8_t code[] = {0xC9, 0xC9};
    rootCode().putBytes(code, 2);
    // Makes xmem the current code cache, so the jump has to go to a cache other than the one in
    // use.
    setEmitAddress(xmemCode().current());
    xmemCode().putBytes(code, 1);
    ASSERT_EQ(gCurrentCodeCache, &xmemCode());

    readLine("vec isr rest");
    EXPECT_TRUE(compileInterruptVector());
    // Reading stops after the routine's name and leaves the rest of the line to the caller.
    EXPECT_EQ(rest(), "rest");
    ASSERT_EQ(emittedAsmLines().size(), 1u);
    EXPECT_EQ(emittedAsmLines()[0].text, "jp isr");
    EXPECT_EQ(emittedAsmLines()[0].cache, &rootCode());
    EXPECT_EQ(show(emittedAsmLines()[0].address), "00:0038");

    // The root cache was bound to vec for the jump and must be back on main, at 0x1002 behind its
    // two bytes. The three bytes of the jump must not count there.
    EXPECT_EQ(rootCode().binding(), static_cast<uint32_t>(gOriginContainer.find("main")));
    EXPECT_EQ(show(rootCode().current()), "00:1002");
    EXPECT_EQ(gCurrentCodeCache, &xmemCode());
    EXPECT_EQ(show(xmemCode().current()), "30:e001");
    EXPECT_TRUE(listed().empty());
}

}  // namespace
