// Calls run on the simulator, on both CPUs: arguments evaluated and pushed
// last to first, read by the callee at its parameters, converted to the
// prototype's types, structures passed by value, calls through a pointer in
// both forms; and the argument list's diagnostics and limits.
#include "tests/compcore/frontend/statement_fixture.h"

#include "compcore/codegen/codegen_state.h"
#include "compcore/codegen/function_frames.h"
#include "compcore/codegen/label_fixups.h"
#include "compcore/frontend/argument_reversal.h"
#include "compcore/frontend/expression_entry.h"
#include "compcore/frontend/expression_levels.h"
#include "compcore/frontend/function_state.h"
#include "compcore/frontend/statement_marks.h"
#include "compcore/frontend/statements.h"
#include "compcore/input/cursor_diagnostics.h"
#include "compcore/input/line_sources.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/compiler_options.h"

#include <algorithm>

namespace {

// Emits Z180 or Maker code for a caller and its callees into one code area, runs it on a simulator
// and checks memory cells, HL and the message list. A run test opens the caller with startCaller,
// compiles its body, then adds each callee with defineFunction, so calls are emitted before their
// targets have addresses. The prepare step of run pokes inputs and, for pointer calls, the callee
// addresses known by then. The frame settings, warning words and return type are globals shared by
// the steps, so a test changes them just around the function they concern. The compile tests skip
// the simulator and inspect emitted bytes and messages of a single call.
constexpr uint16_t kR = 0xB000;
constexpr uint16_t kS = 0xB002;
constexpr uint16_t kI = 0xB004;
// Takes four bytes, 0xB006 to 0xB009, low word first, so the next cell starts at 0xB00A.
constexpr uint16_t kL = 0xB006;   // long
constexpr uint16_t kC = 0xB00A;   // char
// Two pointers share this place: p at 0xB00C and q at 0xB00E.
constexpr uint16_t kP = 0xB00C;   // function pointer
// Five 2-byte members fill 0xB010 to 0xB019, and kT follows directly; some tests lay other
// structures over these same cells.
constexpr uint16_t kG = 0xB010;   // structure of five ints
constexpr uint16_t kT = 0xB01A;
// Lies above the range that run clears, so a test relies here just on what it pokes or what the
// emitted code stores.
constexpr uint16_t kB = 0xB030;   // char array

// One parameter of a callee, in the order of the prototype. A modifier other than 0 makes
// defineFunction reserve 2 bytes for it whatever the type, as for a pointer to char.
struct Parameter {
    const char* name;
    int32_t type;
    uint32_t modifier = 0;
};

// Holds the symbols and helpers the tests share. The helpers write compiler globals, so what SetUp
// and useIxFrames switch on has to be switched off again in TearDown.
class CallTest : public StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        global("r", kTypeInt, kR);
        global("s", kTypeInt, kS);
        global("i", kTypeInt, kI);
        global("l", kTypeLong, kL);
        global("c", kTypeChar, kC);
        // The lowest four bits of a modifier hold the outermost level and the next four the level
        // below it, so this reads as pointer to function returning int.
        global("p", kTypeInt, kP, kLevelPointer | kLevelFunction << 4);
        global("q", kTypeInt, kP + 2, kLevelPointer | kLevelFunction << 4);
        tag_ = structure("five", {"m0", "m1", "m2", "m3", "m4"});
        global("g", tag_, kG);
        global("t", kTypeInt, kT);
        // These two words are globals that outlive the fixture, which is why TearDown puts them
        // back to 0.
        gWarningWords.prototypes = 1;
        gWarningWords.demotion = 1;
    }
    void TearDown() override
    {
        TearDownFrames();
        gWarningWords.prototypes = 0;
        gWarningWords.demotion = 0;
        StatementTest::TearDown();
    }

    // A function compiled here: its parameters lie above the return
    // address in order (each at least 2 bytes); its label is defined.
    // locals: declares what the body needs after the previous function's
    // locals are gone (structure members are local symbols).
    symbol* defineFunction(const char* name, const std::vector<Parameter>& parameters, const Strings& body,
                           const std::function<void()>& locals = {})
    {
        // The name may already have a symbol, for instance one that was given a prototype before
        // the caller was compiled. Reusing it keeps that prototype and puts the address on the
        // symbol the test already holds.
        symbol* f = lookupSymbol(name, 0, gGlobalSymbols);
        if (!f)
            f = function(name);
        newFunction();
        if (locals)
            locals();
        // With an IX frame the parameters lie above the saved IX.
        int16_t offset = parameterBase();
        // Example for an int and a long: with an IX frame they get offsets 4 and 6, without one 2
        // and 4. A char still advances the offset by 2, since a pushed argument takes at least a
        // word.
        for (const Parameter& p : parameters) {
            frameVariable(p.name, p.type, offset, p.modifier);
            offset = static_cast<int16_t>(offset + std::max<int>(2, p.modifier ? 2 : typeSize(p.type)));
        }
        // Taken before the prolog is emitted, so that both the symbol's address and the label
        // point at the prolog; a call landing behind it would run the body without its IX frame.
        const ADDR24 start = currentCodeAddress();
        place(f, start.offset);
        defineLabel(name, start, kFixupGlobal);
        if (ixFrames_)
            emitFunctionProlog(0, 0);
        compileBody(body);
        // Cleared so that the next function compiled does not start with this one's frame.
        gFunctionFrame = FunctionFrame{};
        return f;
    }
    // A prototype record of the parameter types.
    // The parameters' types, each with its modifier (0 unless given).
    static void prototype(symbol* f, const std::vector<int32_t>& types, bool variadic = false,
                          const std::vector<uint32_t>& modifiers = {})
    {
        // A record is 7 bytes for each parameter (size code, type in two bytes, modifier in four,
        // low bytes first) and one closing byte. Two parameters therefore take 15 bytes, and f
        // keeps the offset of the first.
        uint16_t at = gNextPrototypeOffset;
        f->prototype = at;
        for (size_t n = 0; n < types.size(); ++n) {
            const int32_t type = types[n];
            const uint32_t modifier = n < modifiers.size() ? modifiers[n] : 0;
            const uint16_t size = modifier ? 2 : typeSize(type);
            // The size code is 2 for anything up to a word, 4 for a long and 253 for other sizes,
            // such as a structure of 10 bytes. A char of one byte gets 2, the size it has once
            // pushed.
            gPrototypeRecords[at++] = static_cast<uint8_t>(size <= 2 ? 2 : size == 4 ? 4 : 253);
            gPrototypeRecords[at++] = static_cast<uint8_t>(type);
            gPrototypeRecords[at++] = static_cast<uint8_t>(type >> 8);
            for (int i = 0; i < 4; ++i)
                gPrototypeRecords[at++] = static_cast<uint8_t>(modifier >> (8 * i));
        }
        // The closing byte also tells the kind of list: 254 lets more arguments follow, 255 ends
        // it.
        gPrototypeRecords[at++] = variadic ? 254 : 255;
        // Moved past the record so that a second prototype in the same test is appended and does
        // not overwrite the first.
        gNextPrototypeOffset = at;
    }
    // The caller's body at 0x4000 (the entry), then the callees.
    // openFrame: the caller's own IX frame (with no locals) on the Z180.
    void startCaller(bool maker, bool openFrame = true)
    {
        // The CPU is chosen and the code area started before the prolog is emitted, because the
        // prolog must be the first code at the entry and fit that CPU.
        useCpu(maker);
        startCode();
        clearMessages();
        newFunction();
        if (ixFrames_ && openFrame)
            emitFunctionProlog(0, 0);
    }
    // Runs what has been emitted so far, so the callees must be defined before this is called. The
    // simulator is returned for the checks on memory and registers.
    sim::Simulator run(bool maker, const std::function<void(sim::Simulator&)>& prepare = {})
    {
        return callEmitted(maker, [&](sim::Simulator& s) {
            // 0xC9 is RET and 0x28 the target of RST 28h, so an RST 28h in the emitted code
            // returns at once.
            s.poke8(0x28, 0xC9);
            // Clears 0xB000 to 0xB01B, which covers the cells from r to t. It comes before
            // prepare, or it would wipe the values a test pokes.
            for (uint16_t a = kR; a < kT + 2; ++a)
                s.poke8(a, 0);
            if (prepare)
                prepare(s);
        });
    }
    // The Z180 reaches frame variables through IX: every function sets up
    // an IX frame.
    void useIxFrames()
    {
        // The member steers this fixture's prologs and parameterBase, while the two globals steer
        // the compiler; they have to agree, or parameters would be looked up 2 bytes off.
        ixFrames_ = true;
        gIxFrame = 1;
        gFunctionFlags[1] = static_cast<uint8_t>(gFunctionFlags[1] | kFunctionUseIxBit);
    }
    // Leaves ixFrames_ alone, since GoogleTest builds a new fixture object for each test and just
    // the globals carry over.
    void TearDownFrames()
    {
        gIxFrame = 0;
        gFunctionFlags[1] = 0;
        gFunctionFrame = FunctionFrame{};
    }
    // The frame offset of the first parameter.
    int16_t parameterBase() const { return ixFrames_ ? 4 : 2; }
    // Type of the structure "five", used for g and for the function pointer that returns a
    // structure.
    int16_t tag_ = 0;
    bool ixFrames_ = false;
};

// The Z180 reaches frame variables through IX: there every function of
// these tests sets up an IX frame.
class CallRunTest : public CallTest, public testing::WithParamInterface<bool> {
protected:
    // The symbols come from the base first; the IX frames are then switched on for the Z180 runs
    // alone.
    void SetUp() override
    {
        CallTest::SetUp();
        if (!maker())
            useIxFrames();
    }
    // True selects the Maker CPU, false the Z180.
    bool maker() const { return GetParam(); }
};

// first() sets r to 7 and second() copies r to i, so i is 7 only if first() ran earlier; in the
// other order it would get the cleared 0. f then overwrites r with 3 and sets s to 4, which the
// caller returns in HL.
TEST_P(CallRunTest, ArgumentsArePushedLastToFirstAndReadAtTheirParameters)
{
    startCaller(maker());
    newFunction();
    compileBody({"{ f(3, 4, second(), first()); return s; }"});
    defineFunction("f", {{"a", kTypeInt}, {"b", kTypeInt}, {"x", kTypeInt}, {"y", kTypeInt}},
                   {"{ r = a; s = b; return 0; }"});
    defineFunction("first", {}, {"{ r = 7; return 0; }"});
    defineFunction("second", {}, {"{ i = r; return 0; }"});
    const sim::Simulator s = run(maker());
    EXPECT_EQ(peekWord(s, kR), 3);
    EXPECT_EQ(s.regs().hl(), 4);
    // first() ran before second(): the last argument is evaluated first.
    EXPECT_EQ(peekWord(s, kI), 7);
    EXPECT_EQ(messages(), Strings{});
}

// The char 0xC8 must arrive as 0x00C8, not sign-extended to 0xFFC8. It fills a whole word, so b is
// found 2 bytes above a. The prototype is recorded before the caller is compiled because the
// conversions happen at the call.
TEST_P(CallRunTest, PrototypesConvertCharAndLongArguments)
{
    symbol* f = function("f");
    prototype(f, {kTypeInt, kTypeLong});
    startCaller(maker());
    newFunction();
    compileBody({"{ f(c, l); return 0; }"});
    defineFunction("f", {{"a", kTypeInt}, {"b", kTypeLong}}, {"{ r = a; l = b; return 0; }"});
    const sim::Simulator s = run(maker(), [](sim::Simulator& sim) {
        sim.poke8(kC, 0xC8);
        pokeWord(sim, kL, 0x5678);
        pokeWord(sim, kL + 2, 0x1234);
    });
    EXPECT_EQ(peekWord(s, kR), 0xC8);
    EXPECT_EQ(peekWord(s, kL), 0x5678);
    EXPECT_EQ(peekWord(s, kL + 2), 0x1234);
    EXPECT_EQ(messages(), Strings{});
}

// The word 0x5A41 is stored low byte first, so buf[0] is 0x41 and buf[1] is 0x5A. Reading a[1] as
// 0x5A shows that the address of buf was passed.
TEST_P(CallRunTest, AnArrayArgumentPassesItsAddressToAPointerParameter)
{
    global("buf", kTypeChar, kB, kLevelArray, {4});
    symbol* f = function("f");
    prototype(f, {kTypeChar}, false, {kLevelPointer});
    startCaller(maker());
    newFunction();
    compileBody({"{ f(buf); return r; }"});
    defineFunction("f", {{"a", kTypeChar, kLevelPointer}}, {"{ r = a[1]; return 0; }"});
    const sim::Simulator s = run(maker(), [](sim::Simulator& sim) {
        pokeWord(sim, kB, 0x5A41);
    });
    EXPECT_EQ(s.regs().hl(), 0x5A);
    EXPECT_EQ(messages(), Strings{});
}

// The members of g hold 100 to 104, and n3 lies 6 bytes into the copy, so the callee must read
// 103.
TEST_P(CallRunTest, AStructureArgumentIsCopiedOntoTheStack)
{
    startCaller(maker());
    newFunction();
    compileBody({"{ f(g); return r; }"});
    // The structure is declared through the callback and not as a Parameter, because its members
    // have to exist as local symbols of the callee. It starts where a first parameter would.
    defineFunction("f", {}, {"{ r = st.n3; return 0; }"}, [this] {
        frameVariable("st", structure("ten", {"n0", "n1", "n2", "n3", "n4"}), parameterBase());
    });
    const sim::Simulator s = run(maker(), [](sim::Simulator& sim) {
        for (uint16_t m = 0; m < 5; ++m)
            pokeWord(sim, static_cast<uint16_t>(kG + 2 * m), static_cast<uint16_t>(100 + m));
    });
    EXPECT_EQ(s.regs().hl(), 103);
    EXPECT_EQ(messages(), Strings{});
}

// mk returns gres, whose members hold 200 to 204; p2 is the third, so the caller must end with
// 202.
TEST_P(CallRunTest, AStructureResultReachesTheCaller)
{
    startCaller(maker());
    newFunction();
    const int16_t result = structure("res", {"p0", "p1", "p2", "p3", "p4"});
    // The structure returned, of the function's own type, over g's cells.
    global("gres", result, kG);
    // Declared with its structure type before the caller is compiled, which has to know the type
    // of the result to resolve p2.
    define("mk", result, kLevelFunction, 0, kKindGlobal);
    compileBody({"{ r = mk().p2; return r; }"});
    // The caller was compiled as a function returning int; these two globals describe mk and are
    // set just while its body is compiled, then put back.
    gFunctionReturnType = result;
    gStructReturnOffset = parameterBase();
    defineFunction("mk", {}, {"{ return gres; }"});
    gFunctionReturnType = kTypeInt;
    gStructReturnOffset = 0;
    const sim::Simulator s = run(maker(), [](sim::Simulator& sim) {
        for (uint16_t m = 0; m < 5; ++m)
            pokeWord(sim, static_cast<uint16_t>(kG + 2 * m), static_cast<uint16_t>(200 + m));
    });
    EXPECT_EQ(s.regs().hl(), 202);
    EXPECT_EQ(messages(), Strings{});
}

// src takes 4 bytes at kG, so dst starts right behind it at kG + 4. sp lies in the cell of t and
// is poked with kB, so the second call must write its two words at 0xB030 and 0xB032.
TEST_P(CallRunTest, AStructureResultIsAssignedWholeToAVariableAndThroughAPointer)
{
    startCaller(maker());
    newFunction();
    const int16_t result = structure("two", {"u0", "u1"});
    global("src", result, kG);
    global("dst", result, kG + 4);
    global("sp", result, kT, kLevelPointer);
    define("mk2", result, kLevelFunction, 0, kKindGlobal);
    compileBody({"{ dst = mk2(); *sp = mk2(); return 0; }"});
    gFunctionReturnType = result;
    gStructReturnOffset = parameterBase();
    defineFunction("mk2", {}, {"{ return src; }"});
    gFunctionReturnType = kTypeInt;
    gStructReturnOffset = 0;
    const sim::Simulator s = run(maker(), [](sim::Simulator& sim) {
        pokeWord(sim, kG, 0x1111);
        pokeWord(sim, kG + 2, 0x2222);
        pokeWord(sim, kT, kB);
    });
    EXPECT_EQ(peekWord(s, kG + 4), 0x1111);
    EXPECT_EQ(peekWord(s, kG + 6), 0x2222);
    EXPECT_EQ(peekWord(s, kB), 0x1111);
    EXPECT_EQ(peekWord(s, kB + 2), 0x2222);
    EXPECT_EQ(messages(), Strings{});
}

// The first call passes arguments and the second has none. s saves the 5 that f left in r before
// none() sets r to 8, so HL and r tell the two calls apart.
TEST_P(CallRunTest, APointerCallReachesItsFunctionInBothForms)
{
    startCaller(maker());
    newFunction();
    compileBody({"{ p(5, 6); s = r; p = q; p(); return s; }"});
    const symbol* f = defineFunction("f", {{"a", kTypeInt}, {"b", kTypeInt}}, {"{ r = a; i = b; return 0; }"});
    const symbol* none = defineFunction("none", {}, {"{ r = 8; return 0; }"});
    // The code addresses exist only after the callees are compiled, so the pointers are filled
    // here and not in the caller.
    const sim::Simulator s = run(maker(), [&](sim::Simulator& sim) {
        pokeWord(sim, kP, f->address.offset);
        pokeWord(sim, kP + 2, none->address.offset);
    });
    EXPECT_EQ(peekWord(s, kI), 6);
    EXPECT_EQ(s.regs().hl(), 5);
    EXPECT_EQ(peekWord(s, kR), 8);
    EXPECT_EQ(messages(), Strings{});
}

// A function without locals gets no IX frame even under "#useix"; the Z180
// has no (sp+n) load, so such a caller reads the pointer it pushed before the
// arguments through its address.
TEST_F(CallTest, OnTheZ180ACallerWithoutAnIxFrameCallsThroughAPointer)
{
    // Sets ixFrames_ for defineFunction later on; startCaller is told to emit no prolog all the
    // same.
    useIxFrames();
    startCaller(false, false);
    // Just the caller is compiled with the IX settings off. They are switched on again before f,
    // which needs IX to reach a and b.
    gIxFrame = 0;
    gFunctionFlags[1] = static_cast<uint8_t>(gFunctionFlags[1] & ~kFunctionUseIxBit);
    compileBody({"{ p(5, 6); return r; }"});
    useIxFrames();
    // The factor 10 makes the order visible: 5 and 6 give 56, swapped they would give 65.
    const symbol* f = defineFunction("f", {{"a", kTypeInt}, {"b", kTypeInt}}, {"{ r = a * 10 + b; return 0; }"});
    const sim::Simulator s = run(false, [&](sim::Simulator& sim) { pokeWord(sim, kP, f->address.offset); });
    EXPECT_EQ(s.regs().hl(), 56);
    EXPECT_EQ(messages(), Strings{});
}

// An address (&i), an array and a function name meet pointer parameters of a
// prototype: each is passed as its address, not as the contents of a pointer
// variable at that address.
TEST_P(CallRunTest, AddressesMeetPointerParametersAsTheirAddresses)
{
    // Three ints take 0xB020 to 0xB025, between the cells of t and the char array.
    constexpr uint16_t kArray = 0xB020;
    global("arr", kTypeInt, kArray, kLevelArray, {3});
    const uint32_t pointer = kLevelPointer;
    const uint32_t functionPointer = kLevelPointer | kLevelFunction << 4;
    prototype(function("f"), {kTypeInt, kTypeInt, kTypeInt}, false, {pointer, pointer, functionPointer});
    // Declared before the caller is compiled, because there the name stands as an argument and not
    // as a call.
    function("seventySeven");
    startCaller(maker());
    newFunction();
    compileBody({"{ f(&i, arr, seventySeven); return s; }"});
    defineFunction("f", {{"a", kTypeInt, pointer}, {"b", kTypeInt, pointer}, {"h", kTypeInt, functionPointer}},
                   {"{ t = *a + b[1]; s = h(); return 0; }"});
    defineFunction("seventySeven", {}, {"{ return 77; }"});
    // *a reads 44 from i and b[1] reads 1000 from the second array element, together 1044; the
    // call through h gives 77.
    const sim::Simulator s = run(maker(), [](sim::Simulator& sim) {
        pokeWord(sim, kI, 44);
        pokeWord(sim, kArray + 2, 1000);
    });
    EXPECT_EQ(peekWord(s, kT), 1044);
    EXPECT_EQ(s.regs().hl(), 77);
    EXPECT_EQ(messages(), Strings{});
}

// The pointer's re-load and the structure copies address the stack through
// the frame offsets: in a function with locals (an SP frame of 4 bytes) they
// must still reach their slots, and the locals must keep their values.
class CallFrameRunTest : public CallRunTest {};

TEST_P(CallFrameRunTest, CallsInAFunctionWithLocalsReachTheirStackSlots)
{
    // No prolog from startCaller: the one with 4 bytes for the locals is emitted below.
    startCaller(maker(), false);
    const int16_t result = structure("res", {"p0", "p1", "p2", "p3", "p4"});
    // The structure returned, of the function's own type, over g's cells.
    global("gres", result, kG);
    define("mk", result, kLevelFunction, 0, kKindGlobal);
    frameVariable("loc", kTypeInt, -4);
    frameVariable("loc2", kTypeInt, -2);
    emitFunctionProlog(4, 0);
    // Matches the 4 bytes of locals, and goes back to 0 before the callees, which have none.
    gFrameBias = 4;
    compileBody({"{ loc = 7; loc2 = 9; p(5, 6); f2(g); s = mk().p2; i = loc; return loc2; }"});
    gFrameBias = 0;
    gFunctionFrame = FunctionFrame{};
    defineFunction("f", {{"a", kTypeInt}, {"b", kTypeInt}}, {"{ r = a; return 0; }"});
    const int16_t parameters = parameterBase();
    defineFunction("f2", {}, {"{ t = st.n3; return 0; }"}, [parameters] {
        frameVariable("st", structure("ten", {"n0", "n1", "n2", "n3", "n4"}), parameters);
    });
    // As g and gres share their cells, f2 must read 303 from n3 and the caller 302 from p2.
    gFunctionReturnType = result;
    gStructReturnOffset = parameters;
    defineFunction("mk", {}, {"{ return gres; }"});
    gFunctionReturnType = kTypeInt;
    gStructReturnOffset = 0;
    const symbol* f = lookupSymbol("f", 0, gGlobalSymbols);
    const sim::Simulator s = run(maker(), [f](sim::Simulator& sim) {
        pokeWord(sim, kP, f->address.offset);
        for (uint16_t m = 0; m < 5; ++m)
            pokeWord(sim, static_cast<uint16_t>(kG + 2 * m), static_cast<uint16_t>(300 + m));
    });
    EXPECT_EQ(peekWord(s, kR), 5);
    EXPECT_EQ(peekWord(s, kT), 303);
    EXPECT_EQ(peekWord(s, kS), 302);
    // 7 and 9 were stored before the three calls, so a wrong release of arguments or results would
    // show in these two values.
    EXPECT_EQ(peekWord(s, kI), 7);
    EXPECT_EQ(s.regs().hl(), 9);
    EXPECT_EQ(messages(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(BothCpus, CallRunTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Maker" : "Z180"; });

// GoogleTest ties parameters to the suite's own name, so the derived suite needs its own
// instantiation although it inherits the fixture.
INSTANTIATE_TEST_SUITE_P(BothCpus, CallFrameRunTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Maker" : "Z180"; });

// The argument text's reading, the prototype's counts and the limits.
class CallCompileTest : public CallTest {
protected:
    // The call compiled as an expression statement; answers its messages.
    Strings call(const std::string& text)
    {
        // The compile tests use the Z180 throughout, so the bytes counted below come from one
        // instruction set.
        clearMessages();
        useCpu(false);
        startCode();
        setText(text);
        object op;
        compileAssignmentExpression(op, 0, false, false);
        // Whatever a call pushes must be accounted for again by its end, also when the call is
        // refused with a message.
        EXPECT_EQ(gStackDepth, 0) << text;
        return messages();
    }
    // Counts the bytes equal to 0xCD, the opcode of CALL, without decoding instructions.
    static int calls()
    {
        const Bytes bytes = code();
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), 0xCD));
    }
    // Counts PUSH HL (0xE5) and PUSH DE (0xD5) by byte value in the same way.
    static int pushes()
    {
        const Bytes bytes = code();
        return static_cast<int>(std::count_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xE5 || b == 0xD5; }));
    }
};

// Three bytes are one CALL with its 2-byte address, which leaves no room for a push or a stack
// correction.
TEST_F(CallCompileTest, ACallWithoutArgumentsPushesAndReleasesNothing)
{
    function("f");
    EXPECT_EQ(call("f()"), Strings{});
    EXPECT_EQ(code().size(), 3u);
    EXPECT_EQ(code()[0], 0xCD);
}

// The comma and parenthesis in the string, the ')' constant and the comma of h(1, 2) must not
// split or end the list of f. Both reversal globals must be back to empty after the nested call.
TEST_F(CallCompileTest, LiteralsAndNestedCallsStayWholeArguments)
{
    function("f");
    function("h");
    EXPECT_EQ(call("f(\"a, b)\", h(1, 2), ')', 3); x"), Strings{});
    EXPECT_EQ(rest(), "; x");
    EXPECT_EQ(calls(), 2);
    EXPECT_EQ(gReversalDepth, 0);
    EXPECT_TRUE(gReversedTexts.empty());
}

// A surplus argument draws a warning but is still pushed, hence three pushes. The variadic
// prototype takes the same surplus silently.
TEST_F(CallCompileTest, PrototypeCountsWarn)
{
    symbol* two = function("two");
    prototype(two, {kTypeInt, kTypeInt});
    symbol* dots = function("dots");
    prototype(dots, {kTypeInt}, true);
    EXPECT_EQ(call("two(1, 2, 3)"), Strings{text(715)});
    EXPECT_EQ(pushes(), 3);
    EXPECT_EQ(call("dots(1, 2, 3)"), Strings{});
    EXPECT_EQ(call("two(1)").size(), 2u);   // 716 from the text and from the count compiled
    EXPECT_EQ(call("two(1)")[0], text(716));
}

// The symbol is made like any other function, so its name alone selects this treatment.
TEST_F(CallCompileTest, APushPseudoFunctionLeavesItsArgumentsAndCallsNothing)
{
    function("FPUSH_it");
    EXPECT_EQ(call("FPUSH_it(5)"), Strings{});
    EXPECT_EQ(calls(), 0);
    EXPECT_EQ(pushes(), 1);
}

TEST_F(CallCompileTest, TooManyArgumentsOrTooMuchTextAreDroppedWhole)
{
    function("f");
    char expected[200];
    formatNumberedText(expected, sizeof expected, 489, 50);
    std::string many = "f(1";
    // Adds 50 arguments to the first, 51 in all, one more than the limit of 50 named in the
    // message.
    for (int i = 1; i < 51; ++i)
        many += ", 1";
    EXPECT_EQ(call(many + ") ;"), Strings{expected});
    EXPECT_EQ(rest(), ";");
    EXPECT_EQ(pushes(), 0);
    char longText[300];
    formatNumberedText(longText, sizeof longText, 2265, 300);
    EXPECT_EQ(call("f(" + std::string(301, '1') + ") ;"), Strings{longText});
    EXPECT_EQ(rest(), ";");
    // 299 characters that fit: a sum, since 299 digits are no constant.
    std::string fits = "1";
    // The length grows by 2 from 1, so the loop ends at exactly 299.
    while (fits.size() < 299)
        fits += "+1";
    EXPECT_EQ(call("f(" + fits + ")").size(), 0u);
}

// The innermost call is f() and each other one has the next as its argument. One message is
// expected for the whole nest, with no reversed text left behind.
TEST_F(CallCompileTest, NineteenNestedCallsReport610Once)
{
    function("f");
    std::string nested;
    for (int i = 0; i < 19; ++i)
        nested += "f(";
    nested += std::string(19, ')');
    EXPECT_EQ(call(nested), Strings{text(610)});
    EXPECT_TRUE(gReversedTexts.empty());
}

// Arguments are compiled from a reversed copy of the text, so positions must be mapped back. The
// same "@" stands at the same line and column in both bodies, and the error outside a call gives
// the position expected.
TEST_F(CallCompileTest, AnErrorInAnArgumentIsReportedAtItsSourcePosition)
{
    function("f");
    newFunction();
    clearMessages();
    startCode();
    compileBody({"{ f(1,", "     @); }"});
    const std::vector<Listed> inCall = listed();
    clearMessages();
    compileBody({"{ s = 0;", "     @; }"});
    const std::vector<Listed> alone = listed();
    ASSERT_FALSE(inCall.empty());
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(inCall[0].text, alone[0].text);
    EXPECT_EQ(inCall[0].line, alone[0].line);
    EXPECT_EQ(inCall[0].column, alone[0].column);
}

// The modifiers pair up by position: &i meets the pointer and s the plain int, so no message may
// appear.
TEST_F(CallCompileTest, BitArgumentsAreMeasuredAgainstThePrototypeWithoutCode)
{
    symbol* bit = function("bit", kTypeUnsigned);
    prototype(bit, {kTypeInt, kTypeInt}, false, {kLevelPointer, 0});
    EXPECT_EQ(call("bit(&i, s)"), Strings{});
}

// Compiled directly and not through call(), so the stack depth is not checked here; only the first
// message is fixed.
TEST_F(CallCompileTest, APointerCallCannotReturnAStructure)
{
    global("ps", tag_, 0xB100, kLevelPointer | kLevelFunction << 4);
    clearMessages();
    setText("ps()");
    object op;
    compileUnaryExpression(op);
    const Strings all = messages();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], text(2050));
}

TEST_F(CallCompileTest, FirsttimeOutsideACostatementIsAnError)
{
    symbol* f = function("ft");
    // Calls to functions without this flag, such as f() in the tests above, compile without a
    // message; the flag brings in the check.
    f->flags |= 0x0020;
    char expected[200];
    formatNumberedText(expected, sizeof expected, 481, "First Time Func");
    EXPECT_EQ(call("ft()"), Strings{expected});
}

}  // namespace
