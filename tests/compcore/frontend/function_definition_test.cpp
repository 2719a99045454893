// Function definitions compiled whole after the kit's BIOS: parameters read
// through their frame offsets on the simulator, root stubs of xmem
// functions, the definition and prototype diagnostics, cofunction entries,
// clauses, and the records of the function map.
#include "tests/compcore/frontend/function_fixture.h"

#include "compcore/base/addr_directory.h"
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/emission.h"
#include "compcore/frontend/function_definition.h"
#include "compcore/frontend/function_state.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/compiler_options.h"
#include "compcore/tables/function_map.h"
#include "board/sim/simulator.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// The caller: f(5, 7) called through its label (or with a long call), its
// result moved to BC for the exit stop.
std::string program(const std::string& function, const char* call = "call f")
{
    return function +
           "nodebug main()\n{\n#asm\n    ld hl,7\n    push hl\n    ld hl,5\n    push hl\n    " + call +
           "\n    pop de\n    pop de\n    ld b,h\n    ld c,l\n#endasm\n}\n";
}

// Loads b into HL through its offset: from the frame base at SP + @SP, or
// through IX.
constexpr char kLoadThroughSp[] = "#asm\n    ld hl,@SP+b\n    add hl,sp\n    ld a,(hl)\n    inc hl\n"
                                  "    ld h,(hl)\n    ld l,a\n#endasm\n";
constexpr char kLoadThroughIx[] = "#asm\n    ld l,(ix+b)\n    ld h,(ix+b+1)\n#endasm\n";

struct FrameCase {
    const char* name;
    const char* qualifiers;
    const char* locals;
    const char* load;
    const char* call;
    uint8_t noBouncers;
};

class FunctionDefinitionTest : public FunctionTest {};

TEST_F(FunctionDefinitionTest, AParameterLoadedThroughItsOffsetIsTheCallersArgument)
{
    const FrameCase cases[] = {
        {"root, stack frame", "", "", kLoadThroughSp, "call f", 0},
        {"root, IX frame", "useix ", "", kLoadThroughIx, "call f", 0},
        {"root, stack frame with locals", "", "    int x, y;\n", kLoadThroughSp, "call f", 0},
        {"root, IX frame with locals", "useix ", "    int x, y;\n", kLoadThroughIx, "call f", 0},
        {"xmem through the root stub", "xmem ", "", kLoadThroughSp, "call f", 0},
        {"xmem with IX through the root stub", "xmem useix ", "    int x;\n", kLoadThroughIx, "call f", 0},
        {"xmem without bouncers, long call", "xmem ", "", kLoadThroughSp, "lcall f", 1},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        gNoBouncers = c.noBouncers;
        const std::string function =
            std::string("nodebug ") + c.qualifiers + "int f(int a, int b)\n{\n" + c.locals + c.load + "}\n";
        ASSERT_EQ(compileProgram(program(function, c.call)) & 2, 0) << joined();
        EXPECT_EQ(runImage(), 7u) << joined();
    }
}

TEST_F(FunctionDefinitionTest, OnTheZ180TheStubGoesThroughTheBouncer)
{
    const std::string ix = "nodebug useix int f(int a, int b)\n{\n" + std::string(kLoadThroughIx) + "}\n";
    ASSERT_EQ(compileProgram(program(ix), "Z180Bios.c") & 2, 0) << joined();
    EXPECT_EQ(runImage(true), 7u);

    // The kit's Z180 BIOS holds the bouncer, the "rst 0x30" vector and the
    // MMU set-up that makes 0xE000 the xmem window: the call goes through
    // them with nothing added to the program.
    const std::string xmem = "nodebug xmem int f(int a, int b)\n{\n" + std::string(kLoadThroughIx) + "}\n";
    ASSERT_EQ(compileProgram(program(xmem), "Z180Bios.c") & 2, 0) << joined();
    EXPECT_EQ(messages(), std::vector<std::string>{});
    const symbol* f = global("f");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> stub = bytesAt(f->address, 4);
    ASSERT_EQ(stub.size(), 4u);
    EXPECT_EQ(stub[0], 0xF7);
    const ADDR24* body = gRootStubDirectory.find(f->address);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(stub[1], body->page);
    EXPECT_EQ(stub[2] | stub[3] << 8, body->offset);
    EXPECT_EQ(runImage(true), 7u) << lastStop_;
}

TEST_F(FunctionDefinitionTest, TheFirstParameterOffsetFollowsFrameAndPlacement)
{
    struct Case {
        int cpu;
        bool xmem;
        bool ix;
        uint8_t noBouncers;
        int16_t expected;
    };
    const Case cases[] = {
        {1, false, false, 0, 2}, {1, false, true, 0, 4}, {0, false, true, 1, 4},
        {1, true, false, 1, 3},  {1, true, false, 0, 5}, {1, true, true, 0, 7},
        // The Z180 has no long call: its xmem functions keep their root
        // stubs, and their parameters, with "No Bouncers" too.
        {0, true, false, 1, 6},  {0, true, false, 0, 6}, {0, true, true, 0, 8},
    };
    const int cpu = gTargetCpuFlag;
    for (const Case& c : cases) {
        gTargetCpuFlag = c.cpu;
        gNoBouncers = c.noBouncers;
        gIxFrame = c.ix;
        gFunctionFlags[0] = c.xmem ? 1 : 0;
        gFunctionFlags[1] = 0;
        gFunctionFlags[2] = 0;
        EXPECT_EQ(firstParameterOffset(), c.expected) << c.cpu << c.xmem << c.ix << int(c.noBouncers);
    }
    // A cofunction's parameters lie above its IX frame only.
    gTargetCpuFlag = 1;
    gIxFrame = 1;
    gFunctionFlags[0] = 1;
    gFunctionFlags[1] = 0x40;
    EXPECT_EQ(firstParameterOffset(), 4);
    gTargetCpuFlag = cpu;
    gIxFrame = 0;
}

TEST_F(FunctionDefinitionTest, WithoutBouncersAnXmemFunctionsLabelIsItsRootStub)
{
    ASSERT_EQ(compileProgram(program("nodebug xmem int f(int a, int b)\n{\n" + std::string(kLoadThroughSp) + "}\n")) & 2,
              0)
        << joined();
    const symbol* f = global("f");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(addr24InXmemWindow(f->address));
    const ADDR24* body = gRootStubDirectory.find(f->address);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(addr24InXmemWindow(*body));
    const ADDR24* stub = gXmemStubDirectory.find(*body);
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(*stub, f->address);
    EXPECT_EQ(bytesAt(f->address, 5),
              (std::vector<uint8_t>{0xCF, static_cast<uint8_t>(body->offset), static_cast<uint8_t>(body->offset >> 8),
                                    body->page, 0xC9}));
}

struct DiagnosticCase {
    const char* text;
    unsigned number;
    bool expected;
};

TEST_F(FunctionDefinitionTest, DefinitionAndPrototypeDiagnostics)
{
    const DiagnosticCase cases[] = {
        {"nodebug int f() { }\nnodebug int f() { }\n", 491, true},
        {"xmem int f();\nroot int f() { }\n", 543, true},
        {"nodebug int f(int) { }\n", 474, true},
        {"int f(int);\n", 474, false},
        {"nodebug int f(void) { }\n", 474, false},
        {"cofunc int f(a) int a; { }\n", 2134, true},
        {"nodebug firsttime int f(a) int a; { }\n", 2134, true},
        {"int f(int a) x\n", 470, true},
        {"int f(int a);\nnodebug int f(long a) { }\n", 471, true},
        {"int f(int a);\nnodebug int f(int a, int b) { }\n", 473, true},
        {"int f(int a, int b);\nnodebug int f(int a) { }\n", 473, true},
        {"int f(int a, ...);\nnodebug int f(int a, int b) { }\n", 473, false},
        {"int f(void);\nnodebug int f(void) { }\n", 473, false},
        {"nodebug int f() {\n", 2230, true},
    };
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.text);
        compileProgram(std::string(c.text) + "nodebug main() { }\n");
        EXPECT_EQ(listedNumber(c.number), c.expected) << joined();
    }
}

TEST_F(FunctionDefinitionTest, ARefusedParameterGivesOneMessageAndTheNextFunctionCompiles)
{
    // The dialect reads no parameter types in a pointer-to-function
    // declarator: the list is said once and passed over, and the function
    // and the one after it compile.
    compileProgram("int apply(int (*f)(int))\n{\n    return f(1);\n}\n"
                   "nodebug int after(int v)\n{\n    return v + 1;\n}\n"
                   "nodebug main() { }\n");
    EXPECT_TRUE(listedNumber(2195)) << joined();
    EXPECT_EQ(messages().size(), 1u) << joined();
    EXPECT_FALSE(listedNumber(2087));
    const symbol* after = global("after");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->address.offset, 0) << "the function after the mistake was not compiled";
}

TEST_F(FunctionDefinitionTest, PrototypeRecordsHoldTheParametersAndTheirEnd)
{
    ASSERT_EQ(compileProgram("int f(void);\nint g(int a, long b, ...);\nnodebug main() { }\n") & 2, 0) << joined();
    const symbol* f = global("f");
    const symbol* g = global("g");
    ASSERT_TRUE(f && g);
    ASSERT_NE(f->prototype, 0);
    EXPECT_EQ(gPrototypeRecords[f->prototype], 255);
    ASSERT_NE(g->prototype, 0);
    const uint8_t* r = gPrototypeRecords + g->prototype;
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1] | r[2] << 8, 2);
    EXPECT_EQ(r[7], 4);
    EXPECT_EQ(r[8] | r[9] << 8, 4);
    EXPECT_EQ(r[14], 254);
}

TEST_F(FunctionDefinitionTest, ADebugFunctionIsRecordedWithItsPositionAndRange)
{
    // Stand-ins for the frame routines (only the records are read).
    ASSERT_EQ(compileProgram("#asm\nsspixffn_::\nrspixffn_::\n    ret\n#endasm\nint f()\n{\n}\n"
                             "nodebug int g() { }\nnodebug main() { }\n") & 2,
              0)
        << joined();
    const ADDR24 start = findFunctionAddress("f");
    ASSERT_NE(start.offset, 0);
    uint16_t line = 0;
    uint8_t column = 0;
    getFunctionFlagsAt(start, &line, &column);
    EXPECT_EQ(line, 6);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(findFunctionAddress("g").offset, 0);
    EXPECT_FALSE(gFunctionStartTable.empty());
}

// The kit's DEFAULT.H defines "FuncBlk" for every program; a header without
// it leaves a cofunction without its state record's type.
TEST_F(FunctionDefinitionTest, ACofunctionWithoutTheStateTypeIsRefused)
{
    const std::string typedefLine = "typedef struct FuncBlk_record FuncBlk;";
    std::string header = fileBytes(folder_.file("DEFAULT.H"));
    const size_t at = header.find(typedefLine);
    ASSERT_NE(at, std::string::npos);
    folder_.addFile("DEFAULT.H", header.erase(at, typedefLine.size()));
    compileProgram("nodebug cofunc int f(int a) { }\nnodebug main() { }\n");
    EXPECT_TRUE(listedNumber(480)) << joined();
}

TEST_F(FunctionDefinitionTest, CofunctionEntryAndInstanceTable)
{
    const std::string text = "#asm\ncofprolog_::\ncofepilog_::\n    ret\n#endasm\n"
                             "nodebug cofunc int f[3](int a)\n{\n    int x;\n}\n"
                             "nodebug main() { }\n";
    ASSERT_EQ(compileProgram(text) & 2, 0) << joined();
    const symbol* f = global("f");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> entry = bytesAt(f->address, 14);
    ASSERT_EQ(entry.size(), 14u);
    const std::vector<uint8_t> head(entry.begin(), entry.begin() + 5);
    EXPECT_EQ(head, (std::vector<uint8_t>{0xDD, 0xE5, 0x27, 0xFD, 0x11}));
    EXPECT_EQ(entry[7], 0xD5);
    EXPECT_EQ(entry[8], 0x11);
    EXPECT_EQ(entry[11], 0xD5);
    EXPECT_EQ(entry[12], 0xCD);
    // The instance table: count, parameter bytes, frame size, 3 pointers
    // spaced by one instance (frame 2 + parameters 2 + 19).
    const ADDR24 table = {static_cast<uint16_t>(entry[9] | entry[10] << 8), 0, 0};
    const std::vector<uint8_t> t = bytesAt(table, 11);
    ASSERT_EQ(t.size(), 11u);
    EXPECT_EQ(t[0], 3);
    EXPECT_EQ(t[1] | t[2] << 8, 2);
    EXPECT_EQ(t[3] | t[4] << 8, 2);
    EXPECT_EQ((t[7] | t[8] << 8) - (t[5] | t[6] << 8), 23);
    EXPECT_EQ((t[9] | t[10] << 8) - (t[7] | t[8] << 8), 23);
}

TEST_F(FunctionDefinitionTest, XmemCofunctionEntriesAndTheEpilog)
{
    const std::string funcblk = "#asm\ncofprolog_::\ncofepilog_::\n    ret\n#endasm\n";
    // Called long (no bouncers): two bytes of stack besides the page.
    gNoBouncers = 1;
    ASSERT_EQ(compileProgram(funcblk + "nodebug xmem cofunc int f() { }\nnodebug main() { }\n") & 2, 0) << joined();
    const symbol* f = global("f");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> longEntry = bytesAt(f->address, 5);
    EXPECT_EQ(longEntry, (std::vector<uint8_t>{0xDD, 0xE5, 0x27, 0xFE, 0x11}));
    // The epilog: exx, ld a,0x18 (finished) before the state is marked.
    const std::vector<uint8_t> code = bytesAt(f->address, 64);
    const std::vector<uint8_t> finished = {0xD9, 0x3E, 0x18};
    EXPECT_NE(std::search(code.begin(), code.end(), finished.begin(), finished.end()), code.end());

    // Through the root stub: nothing between push ix and the everytime
    // address.
    gNoBouncers = 0;
    ASSERT_EQ(compileProgram(funcblk + "nodebug xmem cofunc int f() { }\nnodebug main() { }\n") & 2, 0) << joined();
    f = global("f");
    ASSERT_NE(f, nullptr);
    const ADDR24* body = gRootStubDirectory.find(f->address);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(bytesAt(*body, 3), (std::vector<uint8_t>{0xDD, 0xE5, 0x11}));
}

TEST_F(FunctionDefinitionTest, ASingleUserCofunctionsInitSegmentFreesItsInstance)
{
    const std::string text = "#asm\nscofprolog_::\nscofepilog_::\n__scofabandon::\n    ret\n#endasm\n"
                             "nodebug scofunc int f(int a)\n{\n    int x;\n}\n"
                             "nodebug main()\n{\n#asm\n    call _loopinit\n    ld bc,0\n#endasm\n}\n";
    ASSERT_EQ(compileProgram(text) & 2, 0) << joined();
    const symbol* f = global("f");
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> entry = bytesAt(f->address, 11);
    ASSERT_EQ(entry.size(), 11u);
    const ADDR24 table = {static_cast<uint16_t>(entry[9] | entry[10] << 8), 0, 0};
    const std::vector<uint8_t> t = bytesAt(table, 7);
    ASSERT_EQ(t.size(), 7u);
    // The state record lies past the locals and parameters (+ 6); the owner
    // byte just below it.
    const uint16_t state = static_cast<uint16_t>((t[5] | t[6] << 8) + (t[1] | t[2] << 8) + 6);
    uint8_t owner = 0;
    EXPECT_EQ(runImage(false, {}, [&](sim::Simulator& s) { owner = s.peek8(static_cast<uint16_t>(state - 1)); }), 0u)
        << lastStop_;
    EXPECT_EQ(owner, 0xFF);
}

TEST_F(FunctionDefinitionTest, CofunctionClauseDiagnostics)
{
    const char* const funcblk = "#asm\ncofprolog_::\ncofepilog_::\n    ret\n#endasm\n";
    const DiagnosticCase cases[] = {
        {"nodebug cofunc int f() { everytime { } everytime { } }\n", 2032, true},
        {"nodebug cofunc int f() { abandon { } abandon { } }\n", 2033, true},
        {"nodebug cofunc int f() { everytime { } abandon { } }\n", 2032, false},
        {"nodebug cofunc int f() { everytime x; }\n", 2031, true},
        {"nodebug int f() { segchain { } }\n", 2030, true},
    };
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.text);
        compileProgram(std::string(funcblk) + c.text + "nodebug main() { }\n");
        EXPECT_EQ(listedNumber(c.number), c.expected) << joined();
    }
}

TEST_F(FunctionDefinitionTest, AtNamesInAFunctionGiveItsStackAndReturnValueOffsets)
{
    // @SP: the locals (4 bytes) between the stack pointer and the frame
    // base; @RETVAL: just past the parameters (2 + 2 + 4).
    const std::string text = "nodebug int r(int a, long b)\n{\n    int x, y;\n#asm\n    ld h,@RETVAL\n    ld l,@SP\n"
                             "#endasm\n}\nnodebug main()\n{\n#asm\n    call r\n    ld b,h\n    ld c,l\n#endasm\n}\n";
    ASSERT_EQ(compileProgram(text) & 2, 0) << joined();
    EXPECT_EQ(runImage(), 0x0804u);
}

TEST_F(FunctionDefinitionTest, ChainClausesRunWhenTheirChainIsCalled)
{
    // The chain maps an xmem segment's page and calls it like root code.
    for (const char* placement : {"", "xmem "}) {
        SCOPED_TRACE(placement);
        const std::string text = std::string("#makechain mychain\nnodebug ") + placement +
                                 "void contribute()\n{\n"
                                 "    #GLOBAL_INIT {\n#asm\n    ld a,0x12\n    ld (0xC100),a\n#endasm\n    }\n"
                                 "    segchain mychain {\n#asm\n    ld a,0x34\n    ld (0xC101),a\n#endasm\n    }\n}\n"
                                 "nodebug main()\n{\n#asm\n    call _GLOBAL_INIT\n    call mychain\n"
                                 "    ld a,(0xC100)\n    ld b,a\n    ld a,(0xC101)\n    ld c,a\n#endasm\n}\n";
        ASSERT_EQ(compileProgram(text) & 2, 0) << joined();
        EXPECT_EQ(runImage(), 0x1234u);
    }
}

TEST_F(FunctionDefinitionTest, AnXmemInterruptFunctionLandsInRoot)
{
    // Without bouncers an xmem function's label is its body in the window.
    gNoBouncers = 1;
    compileProgram("nodebug xmem interrupt void isr() { }\nnodebug xmem void g() { }\nnodebug main() { }\n");
    const symbol* isr = global("isr");
    const symbol* g = global("g");
    ASSERT_TRUE(isr && g);
    EXPECT_FALSE(addr24InXmemWindow(isr->address));
    EXPECT_TRUE(addr24InXmemWindow(g->address));
}

TEST_F(FunctionDefinitionTest, ParametersAreListedForTheMapWithTheirFrameKind)
{
    ASSERT_EQ(compileProgram("nodebug useix int f(int a, long b) { int x; }\nnodebug int g(int c) { }\n"
                             "nodebug main() { }\n") & 2,
              0)
        << joined();
    // The map's lines: functions (address, size, name) and parameters
    // (offset, frame register, size, name).
    const std::string map = fileBytes(folder_.file("prog.map"));
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    for (size_t end; (end = map.find('\n', start)) != std::string::npos; start = end + 1) {
        std::vector<std::string> words;
        std::string word;
        for (char c : map.substr(start, end - start)) {
            if (c == ' ' || c == '\t' || c == '\r') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty())
            words.push_back(word);
        if (words.size() >= 4)
            rows.push_back(words);
    }
    const std::vector<std::vector<std::string>> expected = {
        {"4", "IX", "2", "f:a"}, {"6", "IX", "4", "f:b"}, {"2", "SP", "2", "g:c"}};
    // Each function's range is closed: its line gives a size, not "*".
    for (const char* name : {"f", "g"}) {
        SCOPED_TRACE(name);
        const bool sized = std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
            return r[2] == name && r[1] != "*" && std::atoi(r[1].c_str()) > 0;
        });
        EXPECT_TRUE(sized) << map;
    }
    for (const auto& e : expected) {
        SCOPED_TRACE(e[3]);
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const std::vector<std::string>& r) {
            return std::equal(e.begin(), e.end(), r.begin());
        });
        EXPECT_TRUE(found) << map;
    }
}

// The kit's header asks for IX frames on the Z180; a function that turns
// them off cannot reach its frame there, and the compile says so at each
// access instead of failing inside the operand moves.
TEST_F(FunctionDefinitionTest, OnTheZ180AFunctionWithoutIxFrameIsToldWhyItsFrameCannotBeReached)
{
    const char* body = "{\n    int b;\n    char c;\n    b = a;\n    c = 3;\n    return b + c;\n}\n";
    ASSERT_EQ(compileProgram(std::string("nodebug int f(int a)\n") + body + "nodebug main() { f(1); }\n",
                             "Z180Bios.c") & 2,
              0)
        << joined();
    compileProgram(std::string("nodebug nouseix int f(int a)\n") + body + "nodebug main() { f(1); }\n",
                   "Z180Bios.c");
    EXPECT_TRUE(listedNumber(629)) << joined();
    EXPECT_FALSE(listedNumber(2001)) << joined();
    EXPECT_FALSE(listedNumber(627)) << joined();
}

TEST_F(FunctionDefinitionTest, TrivialWarningsOfDefinitionsAndAssemblyBlocks)
{
    const int16_t level = gCompilerOptions[kOptionWarningLevel];
    const int16_t prototypes = gWarningWords.prototypes;
    gCompilerOptions[kOptionWarningLevel] = 2;
    gWarningWords.prototypes = 1;
    const DiagnosticCase cases[] = {
        {"debug interrupt void isr(int a) { }\n", 3002, true},
        {"nodebug interrupt void isr(int a) { }\n", 3002, false},
        {"int f(int a, void);\n", 706, true},
        {"int f(void);\n", 706, false},
        {"nodebug void f()\n{\n#asm xmem\n    nop\n#endasm\n}\n", 3041, true},
    };
    for (const DiagnosticCase& c : cases) {
        SCOPED_TRACE(c.text);
        compileProgram(std::string(c.text) + "nodebug main() { }\n");
        EXPECT_EQ(listedNumber(c.number), c.expected) << joined();
    }
    gCompilerOptions[kOptionWarningLevel] = level;
    gWarningWords.prototypes = prototypes;
}

}  // namespace

TEST_F(FunctionDefinitionTest, ACompileEndedInsideAFunctionLeavesTheNextOnesFileTagsGlobal)
{
    // More errors than the list takes, inside a function body: the compile
    // ends there, at the error limit.
    std::string broken = "nodebug int f(void)\n{\n";
    for (int i = 0; i < 600; ++i)
        broken += "    re 10;\n";
    broken += "}\nnodebug main() { }\n";
    EXPECT_NE(compileProgram(broken) & 2, 0);
    // A file-level tag outlives the first function that follows it.
    const std::string program = "struct pair { int a; int b; };\n"
                                "nodebug int f(void) { return sizeof(struct pair); }\n"
                                "nodebug int g(void) { return sizeof(struct pair) + 1; }\n"
                                "nodebug main()\n{\n#asm\n    call g\n    ld b,h\n    ld c,l\n#endasm\n}\n";
    ASSERT_EQ(compileProgram(program) & 2, 0) << joined();
    EXPECT_EQ(runImage(), 5u) << joined();
}
