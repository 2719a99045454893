// xstring and xdata tables: the bytes they write into xmem (read back by
// physical address from what the compile wrote), the root constant that
// names each table, the addresses filled in later, the separator errors and
// the space reservation across origins; one table read on the simulator.
#include "tests/compcore/frontend/declaration_fixture.h"

#include "compcore/base/target_cpu.h"
#include "compcore/base/exceptions.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/instruction_emitters.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/memory_directives.h"
#include "compcore/frontend/xdata_tables.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/macro_table.h"
#include "compcore/input/parsing_services.h"
#include "compcore/tables/cc_stab.h"
#include "platform/services/shell_settings.h"
#include "tests/sim/bridge/sim_bridge.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives the low count bytes of the value, lowest first, the order in which the tables hold their
// numbers: littleEndian(0x4300, 2) is 00 43. The count must not exceed 4, since a shift by 32 or
// more is undefined for a 32-bit value.
Bytes littleEndian(uint32_t value, int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

Bytes joinBytes(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Each test takes the xmem position before a compile, compiles one declaration and then compares
// three things with it: the value under the table's name, the bytes written from that position on,
// and the position afterwards. Expected addresses are therefore relative to p, so an earlier table
// in the same test does no harm.
class XdataTest : public DeclarationTest {
protected:
    void SetUp() override
    {
        DeclarationTest::SetUp();
        // Gives xmem a known origin at 10:E000, physical 0x10 * 0x1000 + 0xE000 = 0x1E000. It is
        // applied before every test, so xmemPosition() has a place to report.
        directives({"#xcodorg x 0x10 0xE000 0x8000 apply"});
        // Starts in root code, so that a test can tell whether a table has put the code position
        // back after writing to xmem.
        gCurrentCodeCache = gCacheSelection.rootCode;
        clearWrittenShadow();
        // The pending stubs and the bouncer switch are globals that outlast a test. They are reset
        // here and again in TearDown, so neither an earlier suite nor a later one sees a leftover
        // symbol pointer.
        gPendingRootStubs.clear();
        gNoBouncers = 0;
    }
    void TearDown() override
    {
        gPendingRootStubs.clear();
        gNoBouncers = 0;
        DeclarationTest::TearDown();
    }

    static uint32_t xmemPosition() { return addr24Physical(currentXmemAddress()); }

    // Compiles the declaration at the cursor; its answer, -1 when the
    // compile stopped.
    int compile(const std::string& text)
    {
        source(text);
        // An exception becomes a test failure and the answer -1. No test expects -1, so the
        // ASSERT_EQ around the call also ends the test before it reads tables that were never
        // finished.
        try {
            return compileXdataDeclaration();
        } catch (const xErr& e) {
            char m[512];
            e.getMessage(m, sizeof m);
            ADD_FAILURE() << "the compile stopped: " << m;
            return -1;
        }
    }

    // The 4-byte value of the table's name in the root constants.
    static uint32_t valueOf(const char* name)
    {
        const symbol* entry = lookupSymbol(name, 0, gGlobalSymbols);
        // An unknown name gives all ones and not 0, because 0 is what the tests expect for a name
        // that is defined after an error in its table.
        if (!entry)
            return 0xFFFFFFFFu;
        uint32_t value = 0;
        // The constant lies lowest byte first, so it is read from byte 3 down to byte 0. The bytes
        // 05 E0 01 00 give 0x0001E005.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | gCacheSelection.rootConstants->readByteAt(addr24Add(entry->address, i));
        return value;
    }

    // The bytes written at a physical address.
    static Bytes image(uint32_t physical, uint32_t count)
    {
        // A count of 0 gives an empty vector, which is what the "{ }" case compares with.
        Bytes bytes(count);
        readWrittenShadow(addr24FromPhysical(physical), count, bytes.data());
        return bytes;
    }

    // A function as the function compiler leaves it.
    static symbol* function(const char* name, ADDR24 address, ADDR24 stub = gNullAddress)
    {
        symbol* entry = defineSymbol(name, kLevelFunction, kTypeInt, 0, 1, nullptr, 0);
        entry->address = address;
        entry->stubAddress = stub;
        return entry;
    }
};

TEST_F(XdataTest, AnXstringWritesItsStringsThenTheirPhysicalAddresses)
{
    const uint32_t p = xmemPosition();
    // "ab" and "c" with their zeros take 3 + 2 = 5 bytes, and two 4-byte addresses follow, 13
    // bytes in all. The name stands for the address table at p + 5, not for the first string at p.
    ASSERT_EQ(compile("xstring S { \"ab\", \"c\" };"), 1);
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    EXPECT_EQ(valueOf("S"), p + 5);
    EXPECT_EQ(image(p, 13), joinBytes({{0x61, 0x62, 0x00, 0x63, 0x00}, littleEndian(p, 4), littleEndian(p + 3, 4)}));
    // The xmem code goes on behind the table.
    EXPECT_EQ(xmemPosition(), p + 13);
    const symbol* s = lookupSymbol("S", 0, gGlobalSymbols);
    EXPECT_EQ(s->typeCode, 5);
    EXPECT_EQ(s->kind, 1);
    // The code position is the one the table interrupted.
    EXPECT_EQ(gCurrentCodeCache, gCacheSelection.rootCode);
}

TEST_F(XdataTest, ATableInsideAFunctionIsNamedByAGlobal)
{
    enterFunction();
    ASSERT_EQ(compile("xstring S { \"x\" };"), 1);
    EXPECT_NE(lookupSymbol("S", 0, gGlobalSymbols), nullptr);
    // Both symbol tables are looked at, because finding the global alone would not show that no
    // local of the same name was made as well.
    EXPECT_EQ(lookupSymbol("S", 0, gLocalSymbols), nullptr);
}

TEST_F(XdataTest, TheXstringTableKeeps1023StringsAndCutsLongOnes)
{
    // The list runs two strings past the limit, yet message 614 is expected once, so it must not
    // be repeated for each string dropped. The separator is left out before the first string only.
    std::string many = "xstring M {";
    for (int i = 0; i < 1025; ++i)
        many += std::string(i ? "," : "") + "\"" + static_cast<char>('a' + i % 26) + "\"";
    many += "};";
    const uint32_t p = xmemPosition();
    ASSERT_EQ(compile(many), 1);
    EXPECT_EQ(messages(), Strings{text(614)});
    // 1023 strings of two bytes, then their 1023 addresses.
    EXPECT_EQ(valueOf("M"), p + 1023 * 2);
    EXPECT_EQ(image(valueOf("M") + 1022 * 4, 4), littleEndian(p + 1022 * 2, 4));
    EXPECT_EQ(image(p + 1022 * 2, 2), (Bytes{static_cast<uint8_t>('a' + 1022 % 26), 0}));
    EXPECT_EQ(xmemPosition(), p + 1023 * 6);

    clearErrorList();
    const uint32_t q = xmemPosition();
    // Of the 300 letters 255 are kept. With the zero they fill q to q + 255, "k" takes the next
    // two bytes, and the address table starts at q + 258.
    ASSERT_EQ(compile("xstring L { \"" + std::string(300, 'z') + "\", \"k\" };"), 1);
    EXPECT_EQ(messages(), Strings{text(455)});
    // The cut string keeps its terminating zero; the next follows it.
    EXPECT_EQ(image(q + 254, 4), (Bytes{'z', 0, 'k', 0}));
    EXPECT_EQ(valueOf("L"), q + 258);
}

TEST_F(XdataTest, AnXdataBlockPacksItsElements)
{
    struct Case {
        const char* body;
        Bytes bytes;
    };
    // Each element takes the size of its own type with no padding between: 2 bytes for an int, 4
    // for a long or for a constant too large for an int, 1 for a character, and a string with its
    // zero. So "{ 1, 2L }" is 2 + 4 = 6 bytes.
    const Case cases[] = {
        {"{ 1, 2L }", {0x01, 0x00, 0x02, 0x00, 0x00, 0x00}},
        {"{ \"hi\", 7 }", {'h', 'i', 0x00, 0x07, 0x00}},
        {"{ 0x12345678, -1 }", {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF}},
        {"{ 'q', 3u }", {'q', 0x03, 0x00}},
        {"{ }", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The names stay defined from one row to the next, so each row needs a fresh one.
        const std::string name = "X" + std::to_string(n++);
        const uint32_t p = xmemPosition();
        ASSERT_EQ(compile("xdata " + name + " " + c.body + ";"), 1) << c.body;
        EXPECT_TRUE(messages().empty()) << c.body << testing::PrintToString(messages());
        // An xdata name stands for the first data byte, unlike an xstring name, which stands for
        // the address table behind the strings. The empty block still gets the current position as
        // its value and moves nothing.
        EXPECT_EQ(valueOf(name.c_str()), p) << c.body;
        EXPECT_EQ(image(p, static_cast<uint32_t>(c.bytes.size())), c.bytes) << c.body;
        EXPECT_EQ(xmemPosition(), p + c.bytes.size()) << c.body;
    }
}

TEST_F(XdataTest, AddressElementsOfStaticsAndFunctionsKnownNow)
{
    declare("int v; int w[4];");
    const symbol* v = find("v");
    // An xmem function keeps its xmem address (its label is not its root
    // stub) only with "No Bouncers".
    gNoBouncers = 1;
    function("rootf", at(0, 0x4100));
    function("xmemf", at(0x10, 0xE200), at(0, 0x4200));
    const uint32_t p = xmemPosition();
    // Each address element is a 16-bit offset. An array gives its address with or without "&",
    // rootf gives its entry 0x4100, and xmemf gives its stub 0x4200 and not its xmem offset
    // 0xE200, even with "No Bouncers" on.
    ASSERT_EQ(compile("xdata A { &v, rootf, xmemf, w };"), 1);
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    EXPECT_EQ(image(p, 8), joinBytes({littleEndian(v->address.offset, 2), {0x00, 0x41}, {0x00, 0x42},
                                      littleEndian(find("w")->address.offset, 2)}));
    // All four addresses were known during the compile, so no function may be left waiting for a
    // stub.
    EXPECT_TRUE(gPendingRootStubs.empty());
}

TEST_F(XdataTest, AnXmemFunctionWithoutItsStubIsPatchedWhenTheStubIsPlaced)
{
    // The function has an xmem address but no stub, so its element can't be filled in yet. It is
    // written as zero, the symbol joins the pending list, and the address-taken flag is set.
    symbol* f = function("farf", at(0x10, 0xE300));
    const uint32_t p = xmemPosition();
    ASSERT_EQ(compile("xdata B { 5, farf };"), 1);
    EXPECT_EQ(image(p, 4), (Bytes{0x05, 0x00, 0x00, 0x00}));
    EXPECT_EQ(gPendingRootStubs, (std::vector<symbol*>{f}));
    EXPECT_EQ(f->refFlags & kSymbolAddressTaken, kSymbolAddressTaken);
    // The test does the stub placement itself: it defines the label at 00:4300 and settles the
    // open references. Only then does the word at p + 2 become 00 43, while the 5 in front of it
    // must stay as it was.
    defineLabel("farf", at(0, 0x4300), kFixupGlobal);
    reportUndefinedLabels(1);
    EXPECT_EQ(image(p, 4), (Bytes{0x05, 0x00, 0x00, 0x43}));
}

TEST_F(XdataTest, AFunctionDefinedLaterIsPatchedWithItsEntry)
{
    struct Case {
        uint8_t noBouncers;
        ADDR24 entry;
    };
    // The one xmem entry is paired with "No Bouncers". There the patched word is the function's
    // own offset, 0xE600, written as 00 E6; the root entries give their offset with either
    // setting.
    const Case cases[] = {
        {0, at(0, 0x4400)},
        {1, at(0, 0x4400)},
        {0, at(0, 0x4500)},
        {1, at(0x10, 0xE600)},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Symbols and labels outlive a row, so each row uses its own function and table name.
        const std::string name = "later" + std::to_string(n++);
        gNoBouncers = c.noBouncers;
        // The null address marks the function as not yet defined, which makes the compile write
        // two zero bytes and leave the rest to the label.
        symbol* f = function(name.c_str(), gNullAddress);
        const uint32_t p = xmemPosition();
        ASSERT_EQ(compile("xdata C" + name + " { " + name + " };"), 1);
        EXPECT_EQ(image(p, 2), (Bytes{0x00, 0x00})) << name;
        EXPECT_EQ(f->refFlags & kSymbolAddressTaken, kSymbolAddressTaken) << name;
        // Defined: the function compiler sets its address and its label.
        f->address = c.entry;
        defineLabel(name.c_str(), c.entry, kFixupGlobal);
        reportUndefinedLabels(1);
        EXPECT_EQ(image(p, 2), littleEndian(c.entry.offset, 2)) << name;
        EXPECT_TRUE(messages().empty()) << name << testing::PrintToString(messages());
    }
}

TEST_F(XdataTest, AnExternDefinedLaterIsPatchedWithItsOffset)
{
    // An extern array has no address yet, so its word is a placeholder until the label is defined.
    // The 1 in front shows that the patch goes to the element's own place, p + 2, and not to the
    // start of the table.
    declare("extern int ev[4];");
    const uint32_t p = xmemPosition();
    ASSERT_EQ(compile("xdata E { 1, ev };"), 1);
    EXPECT_EQ(image(p, 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
    defineLabel("ev", at(0, 0xC010), kFixupGlobal);
    reportUndefinedLabels(1);
    EXPECT_EQ(image(p, 4), (Bytes{0x01, 0x00, 0x10, 0xC0}));
}

TEST_F(XdataTest, ElementErrorsDropTheElementAndTheValue)
{
    enterFunction();
    declare("int local;", true);
    const uint32_t p = xmemPosition();
    // The address of an auto variable is not a constant, so the element is refused and takes no
    // space: the 2 follows the 1 directly. The good elements are still written, but the name gets
    // the value 0.
    ASSERT_EQ(compile("xdata F { 1, local, 2 };"), 1);
    EXPECT_EQ(messages(), Strings{text(427)});
    EXPECT_EQ(valueOf("F"), 0u);
    EXPECT_EQ(image(p, 4), (Bytes{0x01, 0x00, 0x02, 0x00}));
}

TEST_F(XdataTest, TheBracketFormIsRefusedAndTheNameStillDefined)
{
    ASSERT_EQ(compile("xdata G [4];"), 1);
    // Stops the test on an empty list, since front() on an empty vector is undefined. Only the
    // first message is compared, as others may come after it.
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().front(), text(2055));
    // A value of 0 also proves that the name exists, because valueOf() gives 0xFFFFFFFF for a name
    // it can't find.
    EXPECT_EQ(valueOf("G"), 0u);
}

TEST_F(XdataTest, MissingTokensAreReportedAndTheTextReadOn)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each row leaves out or replaces one token, and the second column is the token text that
    // message 492 must name. The compile still answers 1, because the declaration was recognized
    // and read on.
    const Case cases[] = {
        {"xstring S1 \"a\";", "{...}"},
        {"xdata S2 1;", "{...} / [...]"},
        {"xdata S3 { 1 }", ";"},
        {"xstring S4 { \"a\" \"b\" };", ","},
        {"xstring S5 { 7 };", "\""},
        {"xdata S6 { 1 2 };", ", / {"},
    };
    for (const Case& c : cases) {
        clearErrorList();
        ASSERT_EQ(compile(c.text), 1) << c.text;
        const std::string expected = numbered(492, c.expected);
        const Strings listedNow = messages();
        // Searches the list and does not compare it whole, because one missing token may lead to
        // more messages further on.
        EXPECT_NE(std::find(listedNow.begin(), listedNow.end(), expected), listedNow.end())
            << c.text << testing::PrintToString(listedNow);
    }
}

TEST_F(XdataTest, AStraySeparatorNeverStallsTheBody)
{
    // Three elements without commas lack two separators, so exactly two messages are due. Each one
    // must be followed by progress to the next element.
    ASSERT_EQ(compile("xdata X { 1 2 3 };"), 1);
    EXPECT_EQ(messages(), (Strings{numbered(492, ", / {"), numbered(492, ", / {")}));
    EXPECT_EQ(valueOf("X"), 0u);

    // At the end of the input the body ends with "}" expected.
    for (const char* text : {"xdata Y { 1 2", "xstring Z { \"a\" ", "xstring W { 5"}) {
        clearErrorList();
        ASSERT_EQ(compile(text), 1) << text;
        const Strings listedNow = messages();
        EXPECT_NE(std::find(listedNow.begin(), listedNow.end(), numbered(492, "}")), listedNow.end())
            << text << testing::PrintToString(listedNow);
        // The limit catches a reader that stays at the end of the input and reports the same thing
        // again and again.
        EXPECT_LT(listedNow.size(), 5u) << text;
    }
}

TEST_F(XdataTest, ATableTooLargeForItsOriginContinuesInTheFollowingOne)
{
    // The origin "small" holds 8 bytes and the three longs need 12, so the table has to go to
    // "more", which is declared to follow it and starts at physical 0x3E000.
    directives({"#xcodorg small 0x20 0xE000 0x8 apply", "#xcodorg more 0x30 0xE000 0x100 follows small"});
    const uint32_t p = xmemPosition();
    ASSERT_EQ(compile("xdata T { 1L, 2L, 3L };"), 1);
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    const uint32_t more = 0x30 * 0x1000 + 0xE000;
    // Makes sure that the position before the compile was not already in "more"; otherwise the
    // checks below would prove nothing.
    EXPECT_NE(p, more);
    EXPECT_EQ(valueOf("T"), more);
    EXPECT_EQ(image(more, 4), littleEndian(1, 4));

    clearErrorList();
    // Here 8 bytes meet an origin of 4 that nothing follows, so there is no place to go on and
    // message 433 is due.
    directives({"#xcodorg tiny 0x40 0xE000 0x4 apply"});
    const uint32_t q = xmemPosition();
    ASSERT_EQ(compile("xdata U { 1L, 2L };"), 1);
    EXPECT_EQ(messages(), Strings{text(433)});
    // Written at the current position anyway; the compile has an error.
    EXPECT_EQ(image(q, 8), joinBytes({littleEndian(1, 4), littleEndian(2, 4)}));
}

TEST_F(XdataTest, TheProgramReadsAnXstringEntryThroughItsPhysicalAddress)
{
    ASSERT_EQ(compile("xstring S { \"ab\", \"cd\" };"), 1);
    ASSERT_TRUE(messages().empty());
    // The second entry's address, then the string's first two bytes, both
    // read with ldp through the 20-bit addresses.
    setBlockLines({"ld hl,(S)", "ld a,(S+2)", "ld de,4", "add hl,de", "ld c,l", "ld b,h",
                   "ldp hl,(hl)", "ex de,hl", "ld l,c", "ld h,b", "inc hl", "inc hl", "ldp hl,(hl)",
                   "ld a,l", "ex de,hl", "ldp hl,(hl)", "ret", "#endasm"});
    // Taken before the block is compiled, because this is the address the simulator calls.
    const ADDR24 start = gCurrentCodeCache->current();
    compileBlock();
    ASSERT_TRUE(messages().empty()) << testing::PrintToString(messages());
    sim::Simulator s(sim::Cpu::Kx5);
    // Loads everything the compile wrote, so the simulated program sees both its code and the
    // table in xmem.
    sim::loadWrittenBytes(s);
    s.regs().sp = 0xD000;
    ASSERT_EQ(s.call(start.offset).reason, sim::StopReason::Returned);
    // The word is read lowest byte first, so 'c' (0x63) ends up in L and 'd' (0x64) in H.
    EXPECT_EQ(s.regs().hl(), 0x6463);   // "cd"
}

}  // namespace

TEST_F(XdataTest, EveryPrefixOfATableCorpusEndsWithDiagnosticsOnly)
{
    // The first text is well formed and the second holds errors of several kinds. Cutting them at
    // every length, from empty to whole, ends the input inside each token once.
    const char* const corpus[] = {
        "xstring S { \"ab\", \"c\\n\" }; xdata X { 1, 2L, 'q', \"hi\", 0x12345678, -3 };",
        "xdata E { }; xstring F { }; xdata G [3]; xdata H { 1 2, , 3 }; xstring I { x, \"y\" z };",
    };
    for (const char* text : corpus) {
        const std::string whole = text;
        for (size_t length = 0; length <= whole.size(); ++length) {
            const std::string prefix = whole.substr(0, length);
            SCOPED_TRACE(prefix);
            // Every prefix declares the same names again, so those of the previous one have to go
            // first.
            clearGlobalSymbols();
            reportUndefinedLabels(7);
            clearErrorList();
            source(prefix);
            bool ended = false;
            // The limit turns a stalled compile into a failed check in place of an endless loop.
            // The texts hold two and five declarations, which leaves rounds to spare for pieces
            // that are skipped.
            for (int item = 0; item < 20 && !ended; ++item) {
                skipBlanks();
                if (*gSourceCursor == 0) {
                    ended = true;
                } else {
                    try {
                        if (!compileXdataDeclaration()) {
                            // The top-level loop reports the item and skips it.
                            const char* const before = gSourceCursor;
                            skipWordOrRun();
                            // Forces at least one character of progress. Without it, a character
                            // that skipWordOrRun() does not take would use up all the rounds.
                            if (gSourceCursor == before)
                                ++gSourceCursor;
                        }
                    } catch (const xErr&) {
                        ADD_FAILURE() << "the compile stopped";
                        ended = true;
                    }
                }
            }
            EXPECT_TRUE(ended);
        }
    }
}

// --- "#ximport": a file into xmem behind a macro.

class XimportTest : public XdataTest {
protected:
    void SetUp() override
    {
        XdataTest::SetUp();
        // The current directory and gExeDir belong to the whole process, so both are saved before
        // they are changed and put back in TearDown.
        GetCurrentDirectoryA(sizeof savedFolder_, savedFolder_);
        lstrcpynA(savedExeDir_, gExeDir, sizeof savedExeDir_);
        SetCurrentDirectoryA(here_.path().c_str());
        lstrcpynA(gExeDir, beside_.path().c_str(), sizeof gExeDir);
    }
    void TearDown() override
    {
        // Must come before here_ is destroyed, because Windows will not remove a folder that is a
        // process's current directory.
        SetCurrentDirectoryA(savedFolder_);
        lstrcpynA(gExeDir, savedExeDir_, sizeof gExeDir);
        XdataTest::TearDown();
    }

    // Runs the directive on the text behind "#ximport".
    void import(const std::string& text)
    {
        source(text);
        compileXimportDirective();
    }
    // The physical address the macro stands for ("0x...L"), else 0.
    static uint32_t macroAddress(const char* name)
    {
        const char* body = macroBody(name);
        if (!body)
            return 0;
        const std::string text = body;
        if (text.size() < 4 || text.compare(0, 2, "0x") != 0 || text.back() != 'L')
            return 0;
        // Cuts off the "0x" in front and the "L" at the end: of the 8 characters of "0x1e000L" the
        // 5 in the middle are read as hex. The length check above ensures at least one digit
        // between them.
        return static_cast<uint32_t>(std::stoul(text.substr(2, text.size() - 3), nullptr, 16));
    }

    TempFolder here_;
    TempFolder beside_;

private:
    char savedFolder_[MAX_PATH] = {};
    char savedExeDir_[MAX_PATH] = {};
};

TEST_F(XimportTest, TheFileFollowsItsLengthAtTheMacrosAddress)
{
    const std::string data = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\xA0";
    here_.addFile("data.bin", data);
    const uint32_t p = xmemPosition();
    import(" \"data.bin\" D");
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    char expected[32];
    // The macro stands for the address of the length field, not of the first data byte, as
    // lower-case hex with an "L" behind it.
    std::snprintf(expected, sizeof expected, "0x%xL", p);
    ASSERT_NE(macroBody("D"), nullptr);
    EXPECT_EQ(std::string(macroBody("D")), expected);
    EXPECT_EQ(std::string(expected).find_first_of("ABCDEF"), std::string::npos);
    // The cache may still hold the last bytes, so it is flushed before the written image is read.
    gCurrentCodeCache->flush();
    // Four bytes of length and ten of data make 14. The last data byte is above 0x7F, so it would
    // show a copy that treats the file as text or as signed characters.
    EXPECT_EQ(image(p, 14), joinBytes({{0x0A, 0x00, 0x00, 0x00}, Bytes(data.begin(), data.end())}));
    // The code position stays in xmem behind the data.
    EXPECT_EQ(gCurrentCodeCache, gCacheSelection.xmemCode);
    EXPECT_EQ(xmemPosition(), p + 14);
}

TEST_F(XimportTest, AnEmptyFileIsItsLengthAlone)
{
    here_.addFile("empty.bin", "");
    import("\"empty.bin\" E");
    const uint32_t p = macroAddress("E");
    // macroAddress() gives 0 for a missing macro, so this has to hold before p is used as an
    // address.
    ASSERT_NE(p, 0u);
    gCurrentCodeCache->flush();
    EXPECT_EQ(image(p, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(xmemPosition(), p + 4);
}

TEST_F(XimportTest, DataAcrossTheWindowsEndContinuesOnTheNextPage)
{
    // The origin starts 8 bytes below the window's end at 0xF000. The length and the first four
    // data bytes fit there, and the other 20 go to the next page. As 20:F000 and 21:E000 are both
    // physical 0x2F000, the image must still read as one run of 28 bytes.
    directives({"#xcodorg edge 0x20 0xEFF8 0x1000 apply"});
    std::string data;
    for (int i = 0; i < 24; ++i)
        data.push_back(static_cast<char>(0x40 + i));
    here_.addFile("cross.bin", data);
    import("\"cross.bin\" C");
    const uint32_t p = macroAddress("C");
    EXPECT_EQ(p, 0x20u * 0x1000 + 0xEFF8);
    gCurrentCodeCache->flush();
    EXPECT_EQ(image(p, 28), joinBytes({littleEndian(24, 4), Bytes(data.begin(), data.end())}));
    // The cache went on at the next page's window start.
    EXPECT_LT(currentXmemAddress().offset, 0xF000);
    EXPECT_EQ(xmemPosition(), p + 28);
}

TEST_F(XimportTest, NamesSlashesAndTheInstallationFolder)
{
    CreateDirectoryA(here_.file("sub").c_str(), nullptr);
    here_.addFile("sub\\a.bin", "A");
    beside_.addFile("b.bin", "BB");
    import("\"sub/a.bin\" A");
    import("\"b.bin\" B");
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    gCurrentCodeCache->flush();
    EXPECT_EQ(image(macroAddress("A"), 5), (Bytes{1, 0, 0, 0, 'A'}));
    EXPECT_EQ(image(macroAddress("B"), 6), (Bytes{2, 0, 0, 0, 'B', 'B'}));
}

TEST_F(XimportTest, MalformedOrMissingFilesAreReported)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // A missing file is reported with its name, the slash already turned into a backslash. A name
    // without its closing quote and one of 600 characters share message 2013.
    const Case cases[] = {
        {"\"nowhere.bin\" N", numbered(2014, "nowhere.bin")},
        {"\"no/such.bin\" N", numbered(2014, "no\\such.bin")},
        {"\"open.bin N", text(2013)},
        {"\"" + std::string(600, 'f') + "\" N", text(2013)},
    };
    for (const Case& c : cases) {
        clearErrorList();
        const uint32_t p = xmemPosition();
        import(c.text);
        EXPECT_EQ(messages(), Strings{c.message}) << c.text;
        // A failed import must leave nothing behind, neither a macro nor reserved space in xmem.
        // As no row defines N, the same name serves them all.
        EXPECT_EQ(macroBody("N"), nullptr) << c.text;
        EXPECT_EQ(xmemPosition(), p) << c.text;
    }
}

TEST_F(XimportTest, WithoutAMacroNameTheFileIsClosedAtOnce)
{
    here_.addFile("kept.bin", "xyz");
    import("\"kept.bin\"");
    EXPECT_EQ(messages(), Strings{numbered(2015, "")});
    // Nothing holds the file: it can be deleted right away.
    EXPECT_TRUE(DeleteFileA(here_.file("kept.bin").c_str()));
}
