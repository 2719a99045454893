// Costatements, slices, waitfor, yield and abort in whole compiles with the
// kit: tasks called again and again on the simulator (both CPUs), the code
// that tests and sets the state record, the start-up table, and the
// diagnostics, after which compiling goes on.
#include "tests/compcore/frontend/function_fixture.h"

#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/emission.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/codegen/operand.h"
#include "compcore/frontend/costatement.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/cc_stab.h"
#include "board/sim/simulator.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kResults = 0xB000;
// The kit's start-up code does not run "_GLOBAL_INIT", whose end holds the
// table that starts the costatements: a program that needs it runs it.
constexpr char kStartUpChain[] = "#makechain _GLOBAL_INIT\nvoid _GLOBAL_INIT();\n";
// A byte of a pattern that matches any byte.
constexpr int kAny = -1;

class CostatementTest : public FunctionTest, public testing::WithParamInterface<bool> {
protected:
    bool z180() const { return GetParam(); }
    int compileFor(const std::string& text) { return compileProgram(text, z180() ? "Z180Bios.c" : "PallexBios.c"); }
    // The words the program left from kResults on.
    std::vector<uint16_t> runWords(int count)
    {
        std::vector<uint16_t> words;
        runImage(z180(), {}, [&](sim::Simulator& s) {
            for (int i = 0; i < count; ++i)
                words.push_back(static_cast<uint16_t>(s.peek8(kResults + 2 * i) | s.peek8(kResults + 2 * i + 1) << 8));
        });
        return words;
    }
};

using CostatementCompileTest = FunctionTest;

// The offset of the first match of the pattern in the bytes, or -1.
int find(const Bytes& code, const std::vector<int>& pattern)
{
    for (size_t at = 0; at + pattern.size() <= code.size(); ++at) {
        bool same = true;
        for (size_t i = 0; i < pattern.size() && same; ++i)
            same = pattern[i] == kAny || pattern[i] == code[at + i];
        if (same)
            return static_cast<int>(at);
    }
    return -1;
}

int low(uint16_t word) { return word & 0xFF; }
int high(uint16_t word) { return word >> 8; }

// A task's costatement runs a step per call; main calls it and records n.
constexpr char kYieldWaitfor[] =
    "int n;\nint go;\nint calls;\nint seen[6];\n"
    "nodebug void task()\n{\n    costate { n = 1; yield; n = 2; waitfor(go); n = 3; }\n}\n"
    "nodebug main()\n{\n    for (calls = 0; calls < 6; calls++) {\n        if (calls == 4)\n            go = 1;\n"
    "        task();\n        seen[calls] = n;\n    }\n"
    "    for (calls = 0; calls < 6; calls++)\n        *((int *)0xB000 + calls) = seen[calls];\n}\n";

TEST_P(CostatementTest, YieldAndWaitforResumeWhereTheyLeftOffAndTheBodyStartsAgain)
{
    ASSERT_EQ(compileFor(kYieldWaitfor), 0) << joined();
    // 1 at the yield; 2 while go is 0; 3 once it is 1; then from the start.
    EXPECT_EQ(runWords(6), (std::vector<uint16_t>{1, 2, 2, 2, 3, 1})) << lastStop_;
}

TEST_P(CostatementTest, StartOptionsAndNestedAbortDecideWhatRuns)
{
    // once (named, init_on) runs one round; never (named, no option) does
    // not run; always (named, always_on) runs every call. The inner
    // costatement's abort ends the inner one only: the outer goes on.
    const std::string text = std::string(kStartUpChain) +
        "FuncBlk once;\nFuncBlk never;\nFuncBlk always;\nint a;\nint b;\nint c;\nint d;\nint e;\nint k;\n"
        "nodebug void task()\n{\n    costate once init_on { a++; }\n    costate never { b++; }\n"
        "    costate always always_on { c++; }\n"
        "    costate { d++; costate { e++; abort; e += 100; } d += 10; yield; }\n}\n"
        "nodebug main()\n{\n    _GLOBAL_INIT();\n    for (k = 0; k < 3; k++)\n        task();\n"
        "    *(int *)0xB000 = a;\n    *(int *)0xB002 = b;\n    *(int *)0xB004 = c;\n"
        "    *(int *)0xB006 = d;\n    *(int *)0xB008 = e;\n}\n";
    ASSERT_EQ(compileFor(text), 0) << joined();
    // d: 1, 11 (yield); the next call ends the round; 12, 22 (yield).
    EXPECT_EQ(runWords(5), (std::vector<uint16_t>{1, 0, 3, 22, 2})) << lastStop_;
}

TEST_P(CostatementTest, ACostatementInXmemCodeResumesInItsPage)
{
    // The start-up table gives the state its running status (the image
    // fills the root variables below the xmem code with 0xFF).
    const std::string text = std::string(kStartUpChain) +
        "#use STARTUP.LIB\nint n;\nint k;\nint seen[3];\n"
        "xmem nodebug void task()\n{\n    costate { n = 1; yield; n = 2; yield; n = 3; }\n}\n"
        "nodebug main()\n{\n    _GLOBAL_INIT();\n    for (k = 0; k < 3; k++) {\n        task();\n"
        "        seen[k] = n;\n    }\n"
        "    for (k = 0; k < 3; k++)\n        *((int *)0xB000 + k) = seen[k];\n}\n";
    ASSERT_EQ(compileFor(text), 0) << joined();
    // The Z180 BIOS leaves the MMU and the restart at 0x30 to the program:
    // common area 1 from 0xE000, the restart to the kit's bouncer.
    const std::string bouncerStart = "\xE3\xD5\x7E\x23\x5E\x23\x56\x67";
    const size_t bouncer = image_.find(bouncerStart);
    ASSERT_TRUE(!z180() || bouncer != std::string::npos);
    std::vector<uint16_t> words;
    runImage(
        z180(),
        [&](sim::Simulator& s) {
            if (!z180())
                return;
            s.regs().cbar = 0xE0;
            s.poke8(0x30, 0xC3);
            s.poke8(0x31, static_cast<uint8_t>(bouncer));
            s.poke8(0x32, static_cast<uint8_t>(bouncer >> 8));
        },
        [&](sim::Simulator& s) {
            for (int i = 0; i < 3; ++i)
                words.push_back(static_cast<uint16_t>(s.peek8(kResults + 2 * i) | s.peek8(kResults + 2 * i + 1) << 8));
        });
    EXPECT_EQ(words, (std::vector<uint16_t>{1, 2, 3})) << lastStop_;
}

TEST_P(CostatementTest, ASliceBodyResumesAcrossCallsOnItsOwnStack)
{
    // The buffer form and the context form; the statement's pushed words
    // are gone afterwards (SP-relative reads after it still work).
    const char* const text =
        "int n;\nint m;\nint go;\nint k;\nchar context[64];\n"
        "nodebug void task()\n{\n    slice(64, 10) { n++; yield; n += 10; waitfor(go); n += 100; }\n"
        "    slice(context, 64, 5) { m++; yield; m++; }\n}\n"
        "nodebug main()\n{\n    for (k = 0; k < 5; k++) {\n        if (k == 3)\n            go = 1;\n"
        "        task();\n    }\n    *(int *)0xB000 = n;\n    *(int *)0xB002 = m;\n}\n";
    ASSERT_EQ(compileFor(text), 0) << joined();
    // n: 1 (yield); 11 (waitfor false); false; 111, ends; 112 (yield).
    // m: 1; 2 and ends; 3; 4 and ends; 5.
    EXPECT_EQ(runWords(2), (std::vector<uint16_t>{112, 5})) << lastStop_;
}

INSTANTIATE_TEST_SUITE_P(BothCpus, CostatementTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Z180" : "Kx5"; });

TEST_F(CostatementCompileTest, ANamedInitOnCostatementTestsAndSetsItsState)
{
    ASSERT_EQ(compileProgram("FuncBlk s;\nint x;\nnodebug void task()\n{\n    costate s init_on { x = 5; }\n}\n"
                             "nodebug main() { }\n"),
              0)
        << joined();
    const uint16_t state = global("s")->address.offset;
    const Bytes code = bytesAt(global("task")->address, 40);
    // ld hl,s; call funcblk_entry; jp z,fbb; body; fba: ld hl,s; ld b,3;
    // call funcblk_exit; fbb.
    const int at = find(code, {0x21, low(state), high(state), 0xCD, kAny, kAny, 0xCA, kAny, kAny});
    ASSERT_GE(at, 0);
    const int exit = find(code, {0x21, low(state), high(state), 0x06, 0x03, 0xCD, kAny, kAny});
    ASSERT_GT(exit, at);
    const uint16_t fbb = static_cast<uint16_t>(global("task")->address.offset + exit + 8);
    EXPECT_EQ(code[at + 7], low(fbb));
    EXPECT_EQ(code[at + 8], high(fbb));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(CostatementCompileTest, UnnamedAlwaysOnAndSliceExitsStartAgain)
{
    ASSERT_EQ(compileProgram("FuncBlk s;\nint x;\nnodebug void task()\n{\n    costate { x = 1; }\n"
                             "    costate s always_on { x = 2; }\n    slice(40, 3) { x = 3; }\n}\n"
                             "nodebug main() { }\n"),
              0)
        << joined();
    const Bytes code = bytesAt(global("task")->address, 120);
    int restarts = 0;
    for (size_t i = 0; i + 2 < code.size(); ++i)
        restarts += code[i] == 0x06 && code[i + 1] == 0x02 && code[i + 2] == 0xCD;
    EXPECT_EQ(restarts, 3);
    // The slice: its three words pushed, the entry call, then a plain jp.
    EXPECT_GE(find(code, {0xE5, 0xCD, kAny, kAny, 0xC3}), 0);
}

TEST_F(CostatementCompileTest, TheStartUpTableListsStatesLastToFirstWithTheirStartBytes)
{
    const std::string text = std::string(kStartUpChain) +
        "FuncBlk named;\nFuncBlk on;\nFuncBlk *p;\nint x;\n"
        "nodebug void task()\n{\n    costate { x = 1; }\n    costate named { x = 2; }\n"
        "    costate on init_on { x = 3; }\n    costate p { x = 4; }\n}\nnodebug main() { }\n";
    ASSERT_EQ(compileProgram(text), 0) << joined();
    const uint16_t named = global("named")->address.offset;
    const uint16_t on = global("on")->address.offset;
    // The unnamed state lies in root variables of its own: find its entry
    // by the other two around it.
    const Bytes image(image_.begin(), image_.end());
    const int at = find(image, {low(on), high(on), 2, low(named), high(named), 3, kAny, kAny, 2, 0, 0, 0});
    EXPECT_GE(at, 0) << "no table of three entries (the pointer state has none)";
    // Pointer states are reached through HL: 36 nn stores with 23 between.
    EXPECT_GE(find(bytesAt(global("task")->address, 200), {0x2A, low(global("p")->address.offset)}), 0);
}

TEST_F(CostatementCompileTest, ResumePointsNameTheCodeBehindTheirStore)
{
    ASSERT_EQ(compileProgram("FuncBlk s;\nint go;\nnodebug void task()\n{\n    costate s always_on { waitfor(go); "
                             "yield; }\n}\nnodebug main() { }\n"),
              0)
        << joined();
    const uint16_t state = global("s")->address.offset;
    const ADDR24 task = global("task")->address;
    const Bytes code = bytesAt(task, 80);
    // waitfor: ld hl,offset; ld (s+1),hl; ld hl,page|check<<8; ld (s+3),hl;
    // ld a,1; ld (s+5),a; then B.
    const int wait = find(code, {0x21, kAny, kAny, 0x22, low(state + 1), high(state + 1), 0x21, kAny, kAny, 0x22,
                                 low(state + 3), high(state + 3), 0x3E, 0x01, 0x32, low(state + 5), high(state + 5)});
    ASSERT_GE(wait, 0);
    const uint16_t b = static_cast<uint16_t>(task.offset + wait + 17);
    EXPECT_EQ(code[wait + 1], low(b));
    EXPECT_EQ(code[wait + 2], high(b));
    EXPECT_EQ(code[wait + 7], task.page);
    EXPECT_EQ(code[wait + 8], (low(b) ^ high(b) ^ task.page));
    // yield: the point lies behind its jp.
    const int yield = find(code, {0x21, kAny, kAny, 0x22, low(state + 1), high(state + 1), 0x21, kAny, kAny, 0x22,
                                  low(state + 3), high(state + 3), 0xC3});
    ASSERT_GT(yield, wait);
    const uint16_t behind = static_cast<uint16_t>(task.offset + yield + 15);
    EXPECT_EQ(code[yield + 1], low(behind));
    EXPECT_EQ(code[yield + 2], high(behind));

    // In xmem code the point carries the function's page ("funcblk_entry"
    // maps it before it jumps there).
    gNoBouncers = 1;
    ASSERT_EQ(compileProgram("#use STARTUP.LIB\nFuncBlk s;\nxmem nodebug void task()\n{\n"
                             "    costate s always_on { yield; }\n}\nnodebug main() { task(); }\n"),
              0)
        << joined();
    const ADDR24 xmem = global("task")->address;
    ASSERT_GE(xmem.offset, 0xE000u);
    const Bytes xmemCode = bytesAt(xmem, 60);
    const int point = find(xmemCode, {0x21, kAny, kAny, 0x22, low(state + 1), high(state + 1)});
    ASSERT_GE(point, 0);
    const uint16_t there = static_cast<uint16_t>(xmem.offset + point + 15);
    EXPECT_EQ(xmemCode[point + 1], low(there));
    EXPECT_EQ(xmemCode[point + 7], xmem.page);
    EXPECT_EQ(xmemCode[point + 8], (low(there) ^ high(there) ^ xmem.page));
}

// Stand-ins for the cofunction routines (only the code is read).
constexpr char kCofunctionRoutines[] = "#asm\ncofprolog_::\ncofepilog_::\nscofprolog_::\nscofepilog_::\n"
                                       "__scofabandon::\n    ret\n#endasm\n";

TEST_F(CostatementCompileTest, InCofunctionsTheStateComesFromTheInstance)
{
    const std::string text = std::string(kStartUpChain) + kCofunctionRoutines +
                             "int x;\nint go;\n"
                             "nodebug cofunc int f[2](int a)\n{\n    yield;\n}\n"
                             "nodebug cofunc int g(int a)\n{\n    costate { x = 1; }\n    yield;\n}\n"
                             "nodebug scofunc int h(int a)\n{\n    waitfor(go);\n}\n"
                             "nodebug main() { }\n";
    ASSERT_EQ(compileProgram(text), 0) << joined();
    // An indexed cofunction: HL = IX + parameter bytes + 6, BC kept.
    EXPECT_GE(find(bytesAt(global("f")->address, 80), {0xC5, 0xDD, 0xE5, 0xE1, 0x01, 0x08, 0x00, 0x09, 0xC1}), 0);
    // yield directly in a cofunction: the point lies behind "xor a" and the
    // jp to the epilog.
    const ADDR24 g = global("g")->address;
    const Bytes code = bytesAt(g, 120);
    int yield = -1;
    for (int at = find(code, {0x21, kAny, kAny, 0x22}); at >= 0 && at + 13 < static_cast<int>(code.size()); ++at)
        if (code[at] == 0x21 && code[at + 3] == 0x22 && code[at + 6] == 0x21 && code[at + 9] == 0x22 &&
            code[at + 12] == 0xAF && code[at + 13] == 0xC3) {
            yield = at;
            break;
        }
    ASSERT_GE(yield, 0);
    EXPECT_EQ(code[yield + 1] | code[yield + 2] << 8, g.offset + yield + 16);
    // The start-up table: g's costatement and h's instance (kind 3); the
    // cofunction bodies themselves add nothing.
    const Bytes image(image_.begin(), image_.end());
    int tables = 0;
    for (size_t end = 6; end + 3 <= image.size(); ++end)
        tables += !image[end] && !image[end + 1] && !image[end + 2] && image[end - 1] == 2 && image[end - 4] == 2 &&
                  image[end - 2] >= 0xC0 && image[end - 2] < 0xD0 && image[end - 5] >= 0xC0 && image[end - 5] < 0xD0 &&
                  !(image[end - 7] == 2 && image[end - 8] >= 0xC0 && image[end - 8] < 0xD0);
    EXPECT_EQ(tables, 1);
    // A costatement in an indexed cofunction, and the statements in an
    // everytime block, are refused; compiling goes on.
    compileProgram(std::string(kCofunctionRoutines) +
                   "int x;\nnodebug cofunc int f[2](int a)\n{\n    costate { x = 1; }\n}\n"
                   "nodebug cofunc int g(int a)\n{\n    everytime { yield; }\n    x = 2;\n}\nnodebug main() { }\n");
    EXPECT_TRUE(listedNumber(2042)) << joined();
    EXPECT_TRUE(listedNumber(2043)) << joined();
}

struct ErrorCase {
    const char* body;
    unsigned number;
    const char* text;   // for a text that starts with its argument
};

TEST_F(CostatementCompileTest, DiagnosticsLeaveTheRecordsAsTheyWereAndCompilingGoesOn)
{
    const char* const declarations =
        "FuncBlk s;\nint notstate;\nFuncBlk arr[2];\nFuncBlk **pp;\nint (*fp)();\nint x;\nint go;\n";
    const ErrorCase cases[] = {
        {"waitfor(go);", 481, "waitfor called outside"},
        {"yield;", 481, "yield called outside"},
        {"abort;", 481, "abort called outside"},
        {"costate notstate { x = 1; }", 529, nullptr},
        {"costate fp { x = 1; }", 529, nullptr},
        {"costate pp { x = 1; }", 530, nullptr},
        {"costate always_on { x = 1; }", 523, nullptr},
        {"costate arr { x = 1; }", 3042, nullptr},
        {"costate s sometimes { x = 1; }", 466, nullptr},
        {"FuncBlk mine;\n    costate mine { x = 1; }", 528, nullptr},
        {"slice 40, 2) { x = 1; }", 2038, nullptr},
        {"slice(x, 2) { x = 1; }", 2041, nullptr},
        {"slice(40 2) { x = 1; }", 2040, nullptr},
        {"slice(40, 2 { x = 1; }", 2006, nullptr},
        {"slice(8, 2) { x = 1; }", 2165, nullptr},
        {"char lb[40];\n    slice(lb, 40, 2) { x = 1; }", 2039, nullptr},
        // The abandoned costatement's record is gone again.
        {"costate notstate { x = 1; }\n    yield;", 481, "yield called outside"},
    };
    const int16_t savedLevel = gCompilerOptions[kOptionWarningLevel];
    gCompilerOptions[kOptionWarningLevel] = 1;
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string text = std::string(declarations) + "nodebug void task()\n{\n    " + c.body +
                                 "\n    x = 7;\n}\nnodebug main() { }\n";
        compileProgram(text);
        if (c.text) {
            const Strings listed = messages();
            EXPECT_TRUE(std::any_of(listed.begin(), listed.end(),
                                    [&](const std::string& m) { return m.find(c.text) != std::string::npos; }))
                << joined();
        } else {
            EXPECT_TRUE(listedNumber(c.number)) << joined();
        }
        EXPECT_EQ(gCurrentFuncblk, nullptr);
        EXPECT_EQ(gSliceBody, 0);
        EXPECT_EQ(gFuncblkDepth, 0);
        EXPECT_FALSE(listedNumber(660)) << joined();
    }
    gCompilerOptions[kOptionWarningLevel] = savedLevel;
}

TEST_F(CostatementCompileTest, NamedStatesAreUsedInPlaceDefinedOrReachedThroughTheirPointer)
{
    ASSERT_EQ(compileProgram("extern FuncBlk ext;\nFuncBlk *p;\nint x;\nnodebug void task()\n{\n"
                             "    costate fresh { x = 1; }\n    costate ext { x = 2; }\n"
                             "    costate p always_on { yield; }\n}\nnodebug main() { }\n"),
              0)
        << joined();
    // A new name and an extern one become global states in root variables.
    for (const char* name : {"fresh", "ext"}) {
        SCOPED_TRACE(name);
        const symbol* state = global(name);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->kind, kKindGlobal);
        EXPECT_GE(state->address.offset, 0xC000u);
        EXPECT_EQ(state->modifier, 0u);
    }
    // The pointer's value into HL (ld hl,(p)), then the resume point through
    // HL: inc hl to byte 1, then ld (hl),n with inc hl between.
    const uint16_t p = global("p")->address.offset;
    const Bytes code = bytesAt(global("task")->address, 160);
    const int store = find(code, {0x2A, low(p), high(p), 0x23, 0x36, kAny, 0x23, 0x36, kAny, 0x23, 0x36, kAny, 0x23,
                                  0x36, kAny, 0xC3});
    EXPECT_GE(store, 0);
}

// Dozens of whole compiles: shards that ctest runs side by side.
constexpr int kPrefixShards = 3;

class CostatementPrefixTest : public CostatementCompileTest, public testing::WithParamInterface<int> {};

TEST_P(CostatementPrefixTest, EveryPrefixOfACostatementCorpusCompilesToAnEnd)
{
    const std::string corpus =
        "FuncBlk s;\nint go;\nint x;\n"
        "nodebug void task()\n{\n    costate s init_on { x = 1; yield; waitfor(go); abort; }\n"
        "    slice(40, go + 1) { waitfor(go); yield; }\n    costate { costate { abort; } }\n}\n"
        "nodebug main() { task(); }\n";
    for (size_t cut = 5 * static_cast<size_t>(GetParam()); cut <= corpus.size(); cut += 5 * kPrefixShards) {
        SCOPED_TRACE(corpus.substr(0, cut));
        compileProgram(corpus.substr(0, cut));
        EXPECT_EQ(gCurrentFuncblk, nullptr);
        EXPECT_EQ(gFuncblkDepth, 0);
    }
    ASSERT_EQ(compileProgram(corpus), 0) << joined();
}

INSTANTIATE_TEST_SUITE_P(Shards, CostatementPrefixTest, testing::Range(0, kPrefixShards));

TEST_F(CostatementCompileTest, ASliceLeavesTheTrackedDepthAsItFoundIt)
{
    // A frame variable read after the slice is read where it lies.
    ASSERT_EQ(compileProgram("int r;\nint t;\nnodebug int f(int a)\n{\n    t = 3;\n    slice(40, t + 1) { r = 1; }\n"
                             "    return a;\n}\nnodebug main()\n{\n    r = f(9);\n#asm\n    ld bc,(r)\n#endasm\n}\n"),
              0)
        << joined();
    EXPECT_EQ(runImage(), 9u);
    EXPECT_FALSE(listedNumber(660));
}

TEST_F(CostatementCompileTest, The256thCostatementIsRefusedAStartEntry)
{
    const auto program = [](int count) {
        std::string text = std::string(kStartUpChain) + "int x;\nnodebug void task()\n{\n";
        for (int i = 0; i < count; ++i)
            text += "    costate { x = 1; }\n";
        return text + "}\nnodebug main() { }\n";
    };
    // 255 fit: the table ends in 00 00 00 behind 255 entries of running
    // states in root variables (0xC000 up).
    ASSERT_EQ(compileProgram(program(255)), 0) << joined();
    const Bytes image(image_.begin(), image_.end());
    int entries = 0;
    const auto rootVariable = [&](int at) { return image[at + 1] >= 0xC0 && image[at + 1] < 0xD0 && image[at + 2] == 2; };
    for (size_t end = 3; end + 3 <= image.size() && entries == 0; ++end) {
        if (image[end] || image[end + 1] || image[end + 2] || !rootVariable(static_cast<int>(end) - 3))
            continue;
        for (int at = static_cast<int>(end) - 3; at >= 0 && rootVariable(at); at -= 3)
            ++entries;
    }
    EXPECT_EQ(entries, 255);
    // The 256th is refused once; the statement still compiles.
    compileProgram(program(256));
    const Strings listed = messages();
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [](const std::string& m) { return m.find("Too many costatements") != std::string::npos; }),
              1)
        << joined();
    EXPECT_EQ(listed.size(), 1u) << joined();
}

}  // namespace
