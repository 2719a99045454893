// Function frames and interrupt entry of the kit, run as a compiled function
// would use them: each entry and exit pair keeps the caller's registers,
// places the locals under IX, saves and restores register variables, and
// leaves SP and IX as they were; an interrupt function comes back with every
// register and the interrupt state restored.
#include "tests/sim/kit/kit_fixture.h"

namespace {

using KitFrameTest = KitTest;

// The body's machine code below spells out 0x7000, 0x7002 and 0x7004 as operand bytes, low byte
// first, so moving this address means changing those bytes too.
constexpr uint16_t kProbe = 0x7000;   // SP, IX and HL seen by the body
// The body also writes to 0x7100 through literal bytes, so this address and the store in the body
// must stay equal.
constexpr uint16_t kArea = 0x7100;    // the register variables
constexpr uint16_t kLocals = 5;
constexpr uint8_t kAreaBytes[] = {0x11, 0x22, 0x33};

// The kind decides what can be checked: without IX the body neither stores IX nor addresses a
// local through it, and only the last kind hands the entry and exit an area to save and restore.
enum class Frame { Plain, Ix, IxRegisters };

struct FramePair {
    const char* entry;
    const char* exit;
    Frame frame;
    bool z180Jumps;  // the Z180 jumps to the exit (else it calls it last)
};

// Two entries, sspixrffw_ and sspixrff_, share the exit rspixrff_, so both must build a frame that
// this one exit can undo.
const FramePair kPairs[] = {
    {"sspixffn_", "rspixffn_", Frame::Plain, true},    {"sspixfn_", "rspixfn_", Frame::Plain, false},
    {"sspixff_", "rspixff_", Frame::Ix, true},         {"sspixf_", "rspixf_", Frame::Ix, false},
    {"sspixrff_", "rspixrff_", Frame::IxRegisters, true}, {"sspixrffw_", "rspixrff_", Frame::IxRegisters, true},
    {"sspixrf_", "rspixrf_", Frame::IxRegisters, false},
};

// Z80 code holds 16-bit operands low byte first: opcode 0x21 with 0x4321 becomes the bytes 21 21
// 43. The casts cut the value to one byte each.
void append16(Bytes& code, uint8_t opcode, uint16_t value)
{
    code.insert(code.end(), {opcode, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

TEST_P(KitFrameTest, EntryAndExitPairsBuildAndUndoTheFrame)
{
    for (const FramePair& pair : kPairs) {
        const bool registers = pair.frame == Frame::IxRegisters;
        // The frame takes 5 bytes of locals, or 5 + 3 = 8 when the register variables are saved in
        // it as well.
        const uint16_t size = kLocals + (registers ? sizeof kAreaBytes : 0);
        // Filled anew for each pair, because the body overwrites the first byte and a failed
        // restore must not carry over into the next pair.
        sim().load(kArea, Bytes(std::begin(kAreaBytes), std::end(kAreaBytes)));
        Bytes code;
        // Prolog.
        code.push_back(0xD9);
        // The frame arguments go in after an EXX, so the HL that the function received stays in
        // the other register set. The size is negative here, 5 as 0xFFFB and 8 as 0xFFF8, and
        // positive in the epilog.
        append16(code, 0x21, static_cast<uint16_t>(-size));
        if (registers) {
            append16(code, 0x11, kArea);
            append16(code, 0x01, sizeof kAreaBytes);
        }
        append16(code, 0xCD, entry(pair.entry));
        // Body: record SP, IX and HL, write a local, change a register
        // variable, leave a result in HL.
        code.insert(code.end(), {0xED, 0x73, 0x00, 0x70});
        // The second instruction stores 0x55 at IX-1, the highest local. A plain frame leaves the
        // caller's value in IX, so a store through it would land outside the frame.
        if (pair.frame != Frame::Plain)
            code.insert(code.end(), {0xDD, 0x22, 0x02, 0x70, 0xDD, 0x36, 0xFF, 0x55});
        // HL has to be recorded before the result is loaded into it; it should still be the 0x1234
        // the caller passed.
        code.insert(code.end(), {0x22, 0x04, 0x70});
        // Changes the first register variable from 0x11 to 0x77, so that an exit which restores
        // nothing is noticed.
        if (registers)
            code.insert(code.end(), {0x3E, 0x77, 0x32, 0x00, 0x71});
        // The result is loaded before the EXX of the epilog, which moves it out of the way of the
        // exit's own arguments in HL, DE and BC.
        append16(code, 0x21, 0x4321);
        // Epilog.
        code.push_back(0xD9);
        append16(code, 0x21, size);
        if (registers) {
            append16(code, 0x11, kArea);
            append16(code, 0x01, sizeof kAreaBytes);
        }
        // On the KX5 the exit comes back to the function, which then returns by itself. On the
        // Z180 the exit has to return to the function's caller, whether it was jumped to or
        // called, since no RET follows it.
        if (isKx5()) {
            append16(code, 0xCD, entry(pair.exit));
            code.push_back(0xC9);
        } else {
            append16(code, pair.z180Jumps ? 0xC3 : 0xCD, entry(pair.exit));
            code.insert(code.end(), {0xED, 0xFE, 0x01});  // never reached
        }
        sim().load(kScratch, code);

        regs().main.setHl(0x1234);
        regs().ix = 0xABCD;
        runAt(kScratch, pair.entry);
        EXPECT_EQ(regs().hl(), 0x4321) << pair.entry;
        EXPECT_EQ(regs().ix, 0xABCD) << pair.exit;
        EXPECT_EQ(regs().sp, kStackTop) << pair.exit;
        EXPECT_EQ(sim().peek16(kProbe + 4), 0x1234) << pair.entry << " kept the function's HL";
        const uint16_t bodySp = sim().peek16(kProbe);
        if (pair.frame == Frame::Plain) {
            // Two bytes of return address and 5 of locals lie below the stack top, so SP is
            // kStackTop - 7 in the body.
            EXPECT_EQ(bodySp, kStackTop - 2 - size) << pair.entry;
            continue;
        }
        const uint16_t ix = sim().peek16(kProbe + 2);
        // The return address and the saved IX take two bytes each, which puts IX at kStackTop - 4.
        // SP is then 5 bytes lower, or 8 with register variables.
        EXPECT_EQ(ix, kStackTop - 4) << pair.entry << ": IX points at the saved IX";
        EXPECT_EQ(bodySp, ix - size) << pair.entry;
        EXPECT_EQ(sim().peek8(ix - 1), 0x55);
        if (registers) {
            for (size_t i = 0; i < sizeof kAreaBytes; ++i) {
                // The saved copies sit at the bottom of the frame, from SP up, and the 5 locals
                // lie between them and IX. The copy must still hold 0x11 first, as it was taken
                // before the body wrote 0x77.
                EXPECT_EQ(sim().peek8(static_cast<uint16_t>(bodySp + i)), kAreaBytes[i]) << pair.entry << " saved";
                EXPECT_EQ(sim().peek8(static_cast<uint16_t>(kArea + i)), kAreaBytes[i]) << pair.exit << " restored";
            }
        }
    }
}

TEST_P(KitFrameTest, AnInterruptFunctionRestoresEveryRegister)
{
    // The function itself pushes AF and HL before it calls entint_, because the load of HL that
    // follows would otherwise lose the interrupted value.
    Bytes code = {0xF5, 0xE5};
    append16(code, 0xCD, entry("entint_"));
    // The address of intr1 is pushed as if it were a return address, so the RET that ends the body
    // continues there and intr1 does the restoring.
    append16(code, 0x21, entry("intr1"));
    code.push_back(0xE5);
    // The body clobbers everything.
    append16(code, 0x01, 0);
    append16(code, 0x11, 0);
    append16(code, 0x21, 0);
    // Clears IX and IY, then switches to the alternate set so that the next three loads clear its
    // BC, DE and HL too.
    code.insert(code.end(), {0xDD, 0x21, 0x00, 0x00, 0xFD, 0x21, 0x00, 0x00, 0xD9});
    append16(code, 0x01, 0);
    append16(code, 0x11, 0);
    append16(code, 0x21, 0);
    // Goes back to the main set and runs XOR A on both AF pairs. That leaves F at 0x44 on the
    // documented flags, unlike the 0x80 and 0xC0 set below, so unrestored flags show up.
    code.insert(code.end(), {0xD9, 0x08, 0xAF, 0x08, 0xAF, 0xC9});
    sim().load(kScratch, code);

    sim::Registers& r = regs();
    // Each register gets a value of its own, so a swapped pair or a wrong pop order fails as
    // surely as a lost value.
    r.main.setAf(0x1180);
    r.main.setBc(0x2222);
    r.main.setDe(0x3333);
    r.main.setHl(0x4444);
    r.alt.setAf(0x55C0);
    r.alt.setBc(0x6666);
    r.alt.setDe(0x7777);
    r.alt.setHl(0x8888);
    r.ix = 0x9999;
    r.iy = 0xAAAA;
    // This is the interrupted address. A correct return from the interrupt lands on it and ends
    // the run, which the checks of the stop reason and PC confirm.
    r.pc = kReturnStop;
    if (isKx5()) {
        r.ip = 0;
    } else {
        r.iff1 = r.iff2 = true;
    }
    // Must be fatal: if the interrupt were not accepted, the registers would be unchanged and the
    // checks below would prove nothing.
    ASSERT_TRUE(sim().raiseInterrupt(kScratch, 1));
    const sim::SimStop stop = sim().run(100000);
    EXPECT_EQ(stop.reason, sim::StopReason::Exit);
    EXPECT_EQ(stop.pc, kReturnStop);
    EXPECT_EQ(r.af(), 0x1180);
    EXPECT_EQ(r.bc(), 0x2222);
    EXPECT_EQ(r.de(), 0x3333);
    EXPECT_EQ(r.hl(), 0x4444);
    EXPECT_EQ(r.alt.af(), 0x55C0);
    EXPECT_EQ(r.alt.bc(), 0x6666);
    EXPECT_EQ(r.alt.de(), 0x7777);
    EXPECT_EQ(r.alt.hl(), 0x8888);
    EXPECT_EQ(r.ix, 0x9999);
    EXPECT_EQ(r.iy, 0xAAAA);
    EXPECT_EQ(r.sp, kStackTop);
    if (isKx5()) {
        // Only the low two bits, the current priority, are compared, not the whole of IP.
        EXPECT_EQ(r.ip & 3, 0) << "the priority before the interrupt";
    } else {
        EXPECT_TRUE(r.iff1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothCpus, KitFrameTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
