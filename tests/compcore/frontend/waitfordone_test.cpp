// waitfordone and the cofunction steps of a call, compiled whole after the
// kit's BIOS: the header, entry, tail and done code byte for byte (inside a
// cofunction, whose state record the waitfordone uses), the block form and
// the single-user locks, the assignment entries, the diagnostics, and runs
// on the simulator with the kit's cofunction routines.
#include "tests/compcore/frontend/function_fixture.h"

#include "compcore/base/addr_directory.h"
#include "compcore/codegen/emission.h"
#include "compcore/tables/cc_stab.h"
#include "board/sim/simulator.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The kit's DEFAULT.H declares the state record type FuncBlk.
constexpr char kFuncBlk[] = "";

// A pattern byte; kAny matches every byte.
constexpr int kAny = -1;
using Pattern = std::vector<int>;

bool matchesAt(const std::vector<uint8_t>& bytes, size_t at, const Pattern& pattern)
{
    if (at + pattern.size() > bytes.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i)
        if (pattern[i] != kAny && bytes[at + i] != pattern[i])
            return false;
    return true;
}

// The first position of the pattern at or after from, or npos.
size_t findPattern(const std::vector<uint8_t>& bytes, const Pattern& pattern, size_t from = 0)
{
    for (size_t at = from; at + pattern.size() <= bytes.size(); ++at)
        if (matchesAt(bytes, at, pattern))
            return at;
    return std::string::npos;
}

int lo(uint16_t word)
{
    return word & 0xFF;
}
int hi(uint16_t word)
{
    return word >> 8;
}
uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Runs of a task that holds a costatement, called from main; each run's
// results are stored from 0xB000 on.
constexpr uint16_t kResults = 0xB000;

std::vector<uint16_t> resultWords(sim::Simulator& s, int count)
{
    std::vector<uint16_t> words;
    for (int i = 0; i < count; ++i)
        words.push_back(static_cast<uint16_t>(s.peek8(static_cast<uint16_t>(kResults + 2 * i)) |
                                              s.peek8(static_cast<uint16_t>(kResults + 2 * i + 1)) << 8));
    return words;
}

class WaitfordoneTest : public FunctionTest {
protected:
    // The code of a root cofunction from the start of its body (behind the
    // entry's "jp cofr"), and the address of its state record.
    std::vector<uint8_t> cofunctionBody(const char* name, uint16_t& body, uint16_t& state)
    {
        const symbol* f = global(name);
        if (!f)
            return {};
        const std::vector<uint8_t> entry = bytesAt(f->address, 18);
        const std::vector<uint8_t> table = bytesAt({wordAt(entry, 9), 0, 0}, 7);
        state = static_cast<uint16_t>(wordAt(table, 5) + wordAt(table, 1) + 6);
        body = static_cast<uint16_t>(f->address.offset + 18);
        return bytesAt({body, 0, 0}, 256);
    }
    // The last image run to its stop (the maker's CPU unless z180): its
    // first count result words.
    std::vector<uint16_t> runForWords(int count, bool z180 = false)
    {
        std::vector<uint16_t> words;
        EXPECT_NE(runImage(z180, {}, [&](sim::Simulator& s) { words = resultWords(s, count); }), 0xFFFFFFFFu)
            << lastStop_;
        return words;
    }
    // Where a byte pattern of the xmem function "task" lies, counted from
    // the window's start without the padding of a paddedTask(16) compile.
    int taskCodeOffset(const Pattern& pattern) const
    {
        const symbol* task = global("task");
        if (!task)
            return -1;
        const ADDR24* body = gRootStubDirectory.find(task->address);
        if (!body)
            return -1;
        const size_t at = findPattern(bytesAt(*body, 512), pattern);
        return at == std::string::npos ? -1 : static_cast<int>(at + body->offset - 0xE000 - 16);
    }
};

TEST_F(WaitfordoneTest, APlainEntryBetweenHeaderTailAndDoneCode)
{
    ASSERT_EQ(compileProgram(std::string(kFuncBlk) +
                             "nodebug cofunc int g(int a) { return a; }\n"
                             "nodebug cofunc int f() { waitfordone g(5); }\n"
                             "nodebug main() { }\n") &
                  2,
              0)
        << joined();
    uint16_t body = 0, s = 0;
    const std::vector<uint8_t> code = cofunctionBody("f", body, s);
    const symbol* g = global("g");
    ASSERT_NE(g, nullptr);
    const uint16_t gAt = g->address.offset;
    // Header: the two words (no single-user call), the state, "__wfdheader",
    // the state again and "set 5,(hl)".
    const Pattern header = {0x21, 0, 0, 0xE5, 0x21, 0, 0, 0xE5, 0x21, lo(s), hi(s), 0xCD, kAny, kAny,
                            0x21, lo(s), hi(s), 0xCB, 0xEE};
    ASSERT_TRUE(matchesAt(code, 0, header));
    const uint16_t headerEnd = static_cast<uint16_t>(body + 14);
    // Entry: the arguments only while bit 7 is set, the instance and entry
    // number, the call, the release of the arguments unless carry, the
    // words, the done test.
    const Pattern entry = {0x21, lo(s), hi(s), 0xCB, 0x7E, 0xCA, kAny, kAny,   // bit 7 / jp z
                           0x21, 5, 0, 0xE5,                                   // the argument
                           0x06, 0x00, 0x0E, 0x01, 0xC5,                       // ld b,0 / ld c,1 / push bc
                           0x21, lo(s), hi(s), 0xE5,                           // the state
                           0xCD, lo(gAt), hi(gAt),                             // call g
                           0x08, 0x17, 0xDA, kAny, kAny,                       // ex af,af' / rla / jp c
                           0x27, 0x02,                                         // the argument
                           0x27, 0x04,                                         // BC and the state
                           0xB7, 0xFA, kAny, kAny};                            // or a / jp m
    ASSERT_TRUE(matchesAt(code, 19, entry));
    EXPECT_EQ(wordAt(code, 19 + 6), body + 19 + 12);                             // behind the argument
    EXPECT_EQ(wordAt(code, 19 + 27), body + 19 + 31);                            // behind its release
    const uint16_t done = wordAt(code, 19 + 35);
    // Tail: res 7 / bit 5 / jp nz done, the resume point, xor a / jp cofr,
    // jp to the header's end.
    const size_t tail = 19 + entry.size();
    ASSERT_TRUE(matchesAt(code, tail, {0x21, lo(s), hi(s), 0xCB, 0xBE, 0xCB, 0x6E, 0xC2, lo(done), hi(done)}));
    const size_t jumpBack = findPattern(code, {0xC3, lo(headerEnd), hi(headerEnd)}, tail);
    ASSERT_NE(jumpBack, std::string::npos);
    EXPECT_EQ(code[jumpBack - 4], 0xAF);
    EXPECT_EQ(code[jumpBack - 3], 0xC3);
    // The resume point in the cofunction is the address behind "xor a" and
    // the jump: the header's "jp" back.
    const uint16_t resume = static_cast<uint16_t>(body + jumpBack);
    const size_t store = findPattern(code, {0x21, lo(resume), hi(resume)}, tail);
    EXPECT_NE(store, std::string::npos);
    // Done code: byte 10 of the state, sign-extended.
    EXPECT_EQ(done, body + jumpBack + 3);
    EXPECT_TRUE(matchesAt(code, jumpBack + 3,
                          {0x21, lo(s), hi(s), 0x06, 0x00, 0x0E, 0x0A, 0x09, 0x6E, 0xCB, 0x7D, 0x26, 0x00, 0x28,
                           0x01, 0x25}));
}

TEST_F(WaitfordoneTest, BlockFormWithTwoSingleUserCalls)
{
    // The block's "}" ends the statement; header word 2 counts the
    // single-user calls, word 1 names the second one's lock.
    ASSERT_EQ(compileProgram(std::string(kFuncBlk) +
                             "nodebug scofunc int s1() { return 1; }\n"
                             "nodebug scofunc int s2(int a) { return a; }\n"
                             "int x;\n"
                             "nodebug cofunc int f() { waitfordone { s1(); s2(4) } x = 1; }\n"
                             "nodebug main() { }\n") &
                  2,
              0)
        << joined();
    uint16_t body = 0, s = 0;
    const std::vector<uint8_t> code = cofunctionBody("f", body, s);
    ASSERT_TRUE(matchesAt(code, 0, {0x21, kAny, kAny, 0xE5, 0x21, 2, 0, 0xE5}));
    const uint16_t word1 = wordAt(code, 1);
    // The lock sequence: ld hl,L / ld a,(hl) / cp 0xff / ld b,a / jp nz.
    const Pattern lock = {0x21, kAny, kAny, 0x7E, 0xFE, 0xFF, 0x47, 0xC2};
    const size_t first = findPattern(code, lock);
    ASSERT_NE(first, std::string::npos);
    const size_t second = findPattern(code, lock, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(word1, wordAt(code, second + 1));
    EXPECT_NE(word1, wordAt(code, first + 1));
    // The preamble of a single-user call passes the lock: push bc, ld hl,L,
    // push hl, ld a,(hl), then the state.
    EXPECT_NE(findPattern(code, {0x0E, 2, 0xC5, 0x21, lo(word1), hi(word1), 0xE5, 0x7E, 0x21, lo(s), hi(s), 0xE5}),
              std::string::npos);
}

TEST_F(WaitfordoneTest, AssignmentEntriesStoreTheResult)
{
    struct Case {
        const char* entry;
        bool converted;
        bool firstDone;
    };
    const Case cases[] = {
        {"waitfordone { v = g(1); }", false, false},
        {"waitfordone { c = g(1); }", true, false},
        {"waitforfirstdone { v = g(1); }", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_EQ(compileProgram(std::string(kFuncBlk) + "int v; char c;\n"
                                 "nodebug cofunc int g(int a) { return a; }\n"
                                 "nodebug cofunc int f() { " + c.entry + " }\n"
                                 "nodebug main() { }\n") &
                      2,
                  0)
            << joined();
        uint16_t body = 0, s = 0;
        const std::vector<uint8_t> code = cofunctionBody("f", body, s);
        // jp over the store; the store label: the target's address pushed,
        // exx.
        const size_t over = 19;
        ASSERT_EQ(code[over], 0xC3);
        const uint16_t storeLabel = static_cast<uint16_t>(body + over + 3);
        const symbol* target = global(c.converted ? "c" : "v");
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(matchesAt(code, over + 3, {0x21, lo(target->address.offset), hi(target->address.offset), 0xE5, 0xD9}));
        const size_t call = wordAt(code, over + 1) - body;
        // The jump at the store's end: the done code (first done) or past
        // the call.
        const size_t doneTest = findPattern(code, {0xB7, 0xFA}, call);
        ASSERT_NE(doneTest, std::string::npos);
        const uint16_t done = wordAt(code, doneTest + 2);
        EXPECT_EQ(code[call - 3], 0xC3);
        size_t after = doneTest + 7;
        if (!c.converted) {
            EXPECT_TRUE(matchesAt(code, doneTest + 4, {0xCA, lo(storeLabel), hi(storeLabel)}));
        } else {
            // jp nz past; exx; the conversion; exx; jp to the store.
            ASSERT_EQ(code[doneTest + 4], 0xC2);
            EXPECT_EQ(code[doneTest + 7], 0xD9);
            const size_t back = findPattern(code, {0xD9, 0xC3, lo(storeLabel), hi(storeLabel)}, doneTest + 8);
            ASSERT_NE(back, std::string::npos);
            after = back + 4;
            EXPECT_EQ(wordAt(code, doneTest + 5), body + after);
        }
        EXPECT_EQ(wordAt(code, call - 2), c.firstDone ? done : body + after);
    }
}

TEST_F(WaitfordoneTest, InASliceTheTailYieldsTheSlice)
{
    // No resume point: "__slice_yield" with the slice's state, then the jump
    // back behind the header's call.
    ASSERT_EQ(compileProgram("nodebug cofunc int g(int a) { return a; }\n"
                             "nodebug void task() { slice(200, 10) { waitfordone g(1); } }\n"
                             "nodebug main() { }\n") &
                  2,
              0)
        << joined();
    const symbol* task = global("task");
    ASSERT_NE(task, nullptr);
    const std::vector<uint8_t> code = bytesAt(task->address, 256);
    const size_t header = findPattern(code, {0x21, 0, 0, 0xE5, 0x21, 0, 0, 0xE5, 0x21});
    ASSERT_NE(header, std::string::npos);
    const uint16_t s = wordAt(code, header + 9);
    const uint16_t headerEnd = static_cast<uint16_t>(task->address.offset + header + 14);
    const size_t tail = findPattern(code, {0x21, lo(s), hi(s), 0xCB, 0xBE, 0xCB, 0x6E, 0xC2}, header);
    ASSERT_NE(tail, std::string::npos);
    EXPECT_TRUE(matchesAt(code, tail + 10, {0x21, lo(s), hi(s), 0xCD, kAny, kAny, 0xC3, lo(headerEnd), hi(headerEnd)}));
}

TEST_F(WaitfordoneTest, Diagnostics)
{
    struct Case {
        const char* body;
        unsigned number;
    };
    const std::string declarations = std::string(kFuncBlk) +
                                     "int v; int h();\n"
                                     "nodebug cofunc int g(int a) { return a; }\n"
                                     "nodebug cofunc int k[2](int a) { return a; }\n";
    const Case cases[] = {
        {"cofunc int f() { waitfordone { 5; } }", 2044},
        {"cofunc int f() { waitfordone { v = h(); } }", 2045},
        {"cofunc int f() { waitfordone { unknown(); } }", 2045},
        {"cofunc int f() { waitfordone g[1](2); }", 2017},
        {"cofunc int f() { waitfordone k(2); }", 2018},
        {"cofunc int f() { waitfordone { g(1) v }; }", 2051},
        {"cofunc int f() { waitfordone g(1) v; }", 470},
        {"cofunc int f() { everytime { waitfordone g(1); } }", 2043},
        {"int f() { g(1); }", 2049},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        compileProgram(declarations + "nodebug " + c.body + "\nnodebug main() { }\n");
        EXPECT_TRUE(listedNumber(c.number)) << joined();
    }
    compileProgram(declarations + "nodebug int f() { waitfordone g(1); }\nnodebug main() { }\n");
    EXPECT_TRUE(listed(481, "waitfordone")) << joined();
    compileProgram(declarations + "nodebug cofunc int f() { waitfordone { v g(1); } }\nnodebug main() { }\n");
    EXPECT_TRUE(listed(2051, '=')) << joined();
    // "1(2)" is read first, as a call: its message is the statement's one.
    compileProgram(declarations + "nodebug cofunc int f() { waitfordone k[1(2); }\nnodebug main() { }\n");
    EXPECT_TRUE(listedNumber(445)) << joined();
    EXPECT_EQ(messages().size(), 1u) << joined();
}


TEST_F(WaitfordoneTest, ACofunctionsResultArrivesWhenItFinishes)
{
    // count(3) yields three times: the fourth run of the task finishes it
    // (value: the result's low byte); the argument is evaluated once. In
    // root code, and in xmem code through its root stub or called long.
    struct Case {
        const char* placement;
        uint8_t noBouncers;
    };
    for (const Case& c : {Case{"", 0}, Case{"xmem ", 0}, Case{"xmem ", 1}}) {
        SCOPED_TRACE(std::string(c.placement) + (c.noBouncers ? "no bouncers" : ""));
        gNoBouncers = c.noBouncers;
        // The image fills the root variables below the xmem code with 0xFF:
        // the start-up table gives the state its running status.
        ASSERT_EQ(compileProgram(std::string("#makechain _GLOBAL_INIT\nvoid _GLOBAL_INIT();\nint r, k;\n"
                                             "nodebug ") +
                                 c.placement +
                                 "cofunc int count(int n) { int i; for (i = 0; i < n; i++) yield; return n * 2; }\n"
                                 "nodebug void task() { costate { r = waitfordone count(k++ + 3); } }\n"
                                 "nodebug main()\n{\n    _GLOBAL_INIT();\n    r = 0; k = 0;\n"
                                 "    task(); *(int *)0xB000 = r;\n    task(); *(int *)0xB002 = r;\n"
                                 "    task(); *(int *)0xB004 = r;\n    task(); *(int *)0xB006 = r;\n"
                                 "    *(int *)0xB008 = k;\n}\n") &
                      2,
                  0)
            << joined();
        EXPECT_EQ(runForWords(5), (std::vector<uint16_t>{0, 0, 0, 6, 1}));
    }
}

TEST_F(WaitfordoneTest, ABlockEndsWhenAllItsEntriesHaveFinished)
{
    // A single-user entry done after 2 runs, an indexed one after 4; each
    // result is stored once, and waitforfirstdone ends with the first. The
    // single-user cofunction in root and in xmem code.
    struct Case {
        const char* statement;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"waitfordone { a = s(1); b = c[1](3); }", {11, 23, 4}},
        {"waitforfirstdone { a = c[0](3); b = s(1); }", {0, 11, 2}},
    };
    for (const char* placement : {"", "xmem "}) {
        // The image fills the root variables below the xmem code with 0xFF:
        // the start-up chains give the states and the owner byte their
        // first values.
        const std::string cofunctions =
            std::string("#makechain _GLOBAL_INIT\nvoid _GLOBAL_INIT();\nint a, b, passes, done;\nnodebug ") +
            placement + "scofunc int s(int n) { int i; for (i = 0; i < n; i++) yield; return 10 + n; }\n"
            "nodebug cofunc int c[2](int n) { int i; for (i = 0; i < n; i++) yield; return 20 + n; }\n";
        // "_loopinit" frees the owner byte of the instance, in root or in
        // its xmem page.
        const std::string loop = "nodebug main()\n{\n    _GLOBAL_INIT();\n#asm\n    call _loopinit\n#endasm\n"
                                 "    a = 0; b = 0; passes = 0; done = 0;\n"
                                 "    while (!done && passes < 10) { task(); passes++; }\n"
                                 "    *(int *)0xB000 = a; *(int *)0xB002 = b; *(int *)0xB004 = passes;\n}\n";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(placement) + c.statement);
            ASSERT_EQ(compileProgram(cofunctions + "nodebug void task() { costate { " + c.statement +
                                     " done = 1; } }\n" + loop) &
                          2,
                      0)
                << joined();
            EXPECT_EQ(runForWords(3), c.expected);
        }
    }
}

TEST_F(WaitfordoneTest, AnIndexThatReadsALocalSelectsItsInstance)
{
    // The task's locals lie on the stack (no IX frame): the index must read
    // them, not the argument words pushed before the instance is chosen.
    // Each instance is entered by one call site; a wrong index enters one
    // twice or one out of range, and the results differ.
    struct Case {
        const char* statement;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"waitfordone { a = c[j](3); b = c[i](1); }", {23, 21, 4}},
        {"waitfordone { a = c[i - j](2); b = c[j * 2](4); }", {22, 24, 5}},
        {"a = waitfordone c[i](5);", {25, 0, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(compileProgram(std::string("#makechain _GLOBAL_INIT\nvoid _GLOBAL_INIT();\n"
                                             "int a, b, passes, done;\n"
                                             "nodebug cofunc int c[2](int n) { int k; for (k = 0; k < n; k++) yield; "
                                             "return 20 + n; }\n"
                                             "nodebug void task() { int i, j; i = 1; j = 0; costate { ") +
                                 c.statement +
                                 " done = 1; } }\n"
                                 "nodebug main()\n{\n    _GLOBAL_INIT();\n"
                                 "    a = 0; b = 0; passes = 0; done = 0;\n"
                                 "    while (!done && passes < 10) { task(); passes++; }\n"
                                 "    *(int *)0xB000 = a; *(int *)0xB002 = b; *(int *)0xB004 = passes;\n}\n") &
                      2,
                  0)
            << joined();
        EXPECT_EQ(runForWords(3), c.expected);
    }
}

TEST_F(WaitfordoneTest, AnAbandonedSingleUserCofunctionIsFreedForAnotherCaller)
{
    // first() takes s(5) and stops calling it after two passes of the loop;
    // second() is refused while first() holds s. The loop head of the pass
    // after the one in which first() no longer called abandons s (its
    // abandon block runs once); second() then takes s and finishes it. The
    // start-up code runs "_loopinit" (s is free) before main.
    ASSERT_EQ(compileProgram("void _loophead();\nint a, b, ab, passes;\n"
                             "nodebug scofunc int s(int n) { int i; abandon { ab++; } "
                             "for (i = 0; i < n; i++) yield; return 10 + n; }\n"
                             "nodebug void first() { costate { a = waitfordone s(5); } }\n"
                             "nodebug void second() { costate { b = waitfordone s(1); } }\n"
                             "nodebug main()\n{\n    a = 0; b = 0; ab = 0;\n"
                             "    for (passes = 0; passes < 6; passes++) {\n"
                             "        _loophead();\n        if (passes < 2) first(); else second();\n    }\n"
                             "    *(int *)0xB000 = a; *(int *)0xB002 = b; *(int *)0xB004 = ab;\n}\n") &
                  2,
              0)
        << joined();
    EXPECT_EQ(runForWords(3), (std::vector<uint16_t>{0, 11, 1}));
}

TEST_F(WaitfordoneTest, EachInstanceOfAnIndexedSingleUserCofunctionHasItsOwnOwner)
{
    // Two sites on different instances run side by side; two sites on one
    // instance take turns. "_loopinit", run before main, frees every
    // instance.
    struct Case {
        const char* statement;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"waitfordone { a = s[0](2); b = s[1](2); }", {12, 12, 3}},
        {"waitfordone { a = s[1](2); b = s[1](1); }", {12, 11, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(compileProgram(std::string("int a, b, passes, done;\n"
                                             "nodebug scofunc int s[2](int n) { int i; for (i = 0; i < n; i++) "
                                             "yield; return 10 + n; }\n"
                                             "nodebug void task() { costate { ") +
                                 c.statement +
                                 " done = 1; } }\n"
                                 "nodebug main()\n{\n    a = 0; b = 0; passes = 0; done = 0;\n"
                                 "    while (!done && passes < 10) { task(); passes++; }\n"
                                 "    *(int *)0xB000 = a; *(int *)0xB002 = b; *(int *)0xB004 = passes;\n}\n") &
                      2,
                  0)
            << joined();
        EXPECT_EQ(runForWords(3), c.expected);
    }
}

// A task in xmem code behind an assembly block of the given length, run
// four times: count(3) ends on the fourth call and its argument is
// evaluated once. origins: the program's own two pages, the first of which
// ends where the padding puts it; without them the kit's xmem code.
std::string paddedTask(int padding, const std::string& origins = {})
{
    std::string bytes;
    for (int i = 0; i < padding; ++i)
        bytes += i % 16 == 0 ? "\n    db 0" : ",0";
    return origins + "int r, k;\n"
                     "nodebug cofunc int count(int n) { int i; for (i = 0; i < n; i++) yield; return n * 2; }\n"
                     "nodebug xmem void pad()\n{\n#asm" +
           bytes +
           "\n#endasm\n}\n"
           "nodebug xmem void task() { costate { r = waitfordone count(k++ + 3); } }\n"
           "nodebug main()\n{\n    r = 0; k = 0;\n"
           "    task(); *(int *)0xB000 = r;\n    task(); *(int *)0xB002 = r;\n"
           "    task(); *(int *)0xB004 = r;\n    task(); *(int *)0xB006 = r;\n"
           "    *(int *)0xB008 = k;\n}\n";
}

TEST_F(WaitfordoneTest, TheTailsResumePointHoldsAtAnOriginsEnd)
{
    // The task's xmem code runs over the end of its origin into the one
    // that follows: wherever the tail's resume store falls near that end,
    // the code behind it begins where the stored point says.
    const std::string origins = "#xcodorg first 0xF0 0xE000 0x1000 apply\n"
                                "#xcodorg second 0xF1 0xE000 0x1000 follows first\n";
    ASSERT_EQ(compileProgram(paddedTask(16, origins)) & 2, 0) << joined();
    // Behind the tail's res 7 / bit 5 / jp nz.
    const int tail = taskCodeOffset({0xCB, 0xBE, 0xCB, 0x6E, 0xC2});
    ASSERT_GE(tail, 0);
    for (int left = 1; left <= 24; ++left) {
        SCOPED_TRACE(left);
        ASSERT_EQ(compileProgram(paddedTask(0x1000 - (tail + 7) - left, origins)) & 2, 0) << joined();
        EXPECT_EQ(runForWords(5), (std::vector<uint16_t>{0, 0, 0, 6, 1}));
    }
}

TEST_F(WaitfordoneTest, TheDoneCodeRunsWhereTheWindowMovesOnAPage)
{
    // In a long xmem origin the code at 0xF000 of one page is named from
    // 0xE000 of the next: the done code's "jr z" and its target may carry
    // the two names of one byte.
    ASSERT_EQ(compileProgram(paddedTask(16)) & 2, 0) << joined();
    const int jr = taskCodeOffset({0x06, 0x00, 0x0E, 0x0A, 0x09, 0x6E, 0xCB, 0x7D, 0x26, 0x00, 0x28});
    ASSERT_GE(jr, 0);
    for (int left = -4; left <= 16; left += 2) {
        SCOPED_TRACE(left);
        ASSERT_EQ(compileProgram(paddedTask(0x1000 - (jr + 10) - left)) & 2, 0) << joined();
        EXPECT_EQ(runForWords(5), (std::vector<uint16_t>{0, 0, 0, 6, 1}));
    }
}

TEST_F(WaitfordoneTest, AFirstTimeEntryReceivesTheCallersState)
{
    // Also on the Z180 (no cofunction is involved; its parameter is reached
    // through IX there). A named costatement starts stopped unless init_on.
    for (const char* bios : {"PallexBios.c", "Z180Bios.c"}) {
        SCOPED_TRACE(bios);
        ASSERT_EQ(compileProgram("FuncBlk st;\nint seen;\n"
                                 "nodebug useix firsttime int ft(FuncBlk *state) { seen = (int)state; return 0; }\n"
                                 "nodebug void task() { costate st init_on { waitfordone ft(); } }\n"
                                 "nodebug main() { seen = 0; task(); *(int *)0xB000 = seen; }\n",
                                 bios) &
                      2,
                  0)
            << joined();
        const symbol* st = global("st");
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(runForWords(1, std::string(bios) == "Z180Bios.c"), (std::vector<uint16_t>{st->address.offset}));
    }
}

}  // namespace
