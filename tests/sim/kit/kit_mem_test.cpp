// Loads, stores and block moves of the kit, the inline constant store, the
// switch dispatch (hit, miss, an entry in the xmem window) and the bit
// built-ins on memory and on hooked I/O ports of both spaces.
#include "tests/sim/kit/kit_fixture.h"

#include <map>

namespace {

using KitMemTest = KitTest;

constexpr uint8_t kZeroFlag = 0x40;
constexpr uint16_t kData = 0x7000;

// Encodes a CALL with its target low byte first: three bytes, so inline data placed after it
// starts at the return address.
Bytes callWith(uint16_t target)
{
    return {0xCD, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8)};
}

TEST_P(KitMemTest, LongLoadsAndStoresKeepTheAddress)
{
    for (const char* load : {"llong_", "llong_s"}) {
        // Low byte first, as the CPU stores it: 78 56 34 12 must load as 0x12345678, with DE
        // holding 0x5678 and BC 0x1234.
        sim().load(kData, {0x78, 0x56, 0x34, 0x12});
        regs().main.setHl(kData);
        run(load);
        EXPECT_EQ(bcde(), 0x12345678u) << load;
        EXPECT_EQ(regs().hl(), kData) << load;
    }
    for (const char* store : {"slong_", "slong_s", "slong_ss"}) {
        // Cleared for each routine, since all of them store the same value and one that stored
        // nothing could otherwise pass on what the last one left.
        sim().load(kData, {0, 0, 0, 0});
        regs().main.setHl(kData);
        setBcde(0xCAFEF00D);
        run(store);
        EXPECT_EQ(peek32(kData), 0xCAFEF00Du) << store;
        EXPECT_EQ(bcde(), 0xCAFEF00Du) << store;
        EXPECT_EQ(regs().hl(), kData) << store;
        EXPECT_EQ(regs().sp, kStackTop) << store;
    }
}

TEST_P(KitMemTest, InlineStoresReturnPastTheirFourBytes)
{
    for (const char* store : {"st4_", "st4_s", "st4_ss"}) {
        Bytes code = callWith(entry(store));
        // The first four bytes are data that the routine finds through its return address, which
        // it must advance by 4. Were it to return to them, 0x11 would run as a load of DE.
        code.insert(code.end(), {0x11, 0x22, 0x33, 0x44, 0x21, 0x99, 0x00, 0xC9});  // ld hl,0x99; ret
        sim().load(kScratch, code);
        sim().load(kData, {0, 0, 0, 0});
        regs().main.setHl(kData);
        regs().main.setBc(0x0B0C);
        regs().main.setDe(0x0D0E);
        runAt(kScratch, store);
        // The bytes are copied in order, 0x11 to the lowest address, so they read back as
        // 0x44332211.
        EXPECT_EQ(peek32(kData), 0x44332211u) << store;
        EXPECT_EQ(regs().hl(), 0x99) << store << " returned past the bytes";
        EXPECT_EQ(regs().bc(), 0x0B0C);
        EXPECT_EQ(regs().de(), 0x0D0E);
        EXPECT_EQ(regs().sp, kStackTop);
    }
}

TEST_P(KitMemTest, TheInterruptHoldingFormsRestoreTheInterruptState)
{
    for (const bool enabled : {false, true}) {
        if (isKx5()) {
            // 0x1B has a different value in each of its four bit pairs, so a shifted or partly
            // restored IP cannot look right by chance.
            regs().ip = enabled ? 0x00 : 0x1B;
        } else {
            regs().iff1 = regs().iff2 = enabled;
        }
        const uint8_t ipBefore = regs().ip;
        regs().main.setHl(kData);
        run("slong_s");
        run("llong_s");
        regs().main.setHl(kData);
        // doldir_s takes source, target and count in HL, DE and BC like LDIR. The state is
        // compared once, after all three routines have run.
        regs().main.setDe(kData + 0x10);
        regs().main.setBc(4);
        run("doldir_s");
        if (isKx5()) {
            EXPECT_EQ(regs().ip, ipBefore);
        } else {
            // Both flip-flops are compared: a form that turned interrupts on without regard to the
            // state before would fail in the disabled pass.
            EXPECT_EQ(regs().iff1, enabled);
            EXPECT_EQ(regs().iff2, enabled);
        }
    }
}

TEST_P(KitMemTest, BlockMovesActAsLdirAndLddr)
{
    sim().load(kData, {1, 2, 3, 4, 5});
    for (const char* move : {"ldir_func", "doldir_s"}) {
        // The target is cleared between the two moves, or the first one's copy would hide a second
        // that did nothing.
        sim().load(kData + 0x10, {0, 0, 0, 0, 0});
        regs().main.setHl(kData);
        regs().main.setDe(kData + 0x10);
        regs().main.setBc(5);
        run(move);
        for (uint16_t i = 0; i < 5; ++i)
            EXPECT_EQ(sim().peek8(kData + 0x10 + i), i + 1) << move;
        // As after LDIR, HL and DE point one past the last byte and BC is 0.
        EXPECT_EQ(regs().hl(), kData + 5);
        EXPECT_EQ(regs().de(), kData + 0x15);
        EXPECT_EQ(regs().bc(), 0);
    }
    sim().load(kData + 0x20, {0, 0, 0, 0, 0});
    // LDDR works downward, so both pointers start at the last byte, offset 4, and HL ends one
    // below the first.
    regs().main.setHl(kData + 4);
    regs().main.setDe(kData + 0x24);
    regs().main.setBc(5);
    run("lddr_func");
    for (uint16_t i = 0; i < 5; ++i)
        EXPECT_EQ(sim().peek8(kData + 0x20 + i), i + 1);
    EXPECT_EQ(regs().hl(), kData - 1);
    EXPECT_EQ(regs().bc(), 0);
}

TEST_P(KitMemTest, SwitchContinuesAtTheMatchingEntryOrReturns)
{
    // The dispatch: call _switch; a miss loads 0xEEEE.
    Bytes dispatch = callWith(entry("_switch"));
    // Reached only when _switch returns normally. A hit must drop that return address, so that the
    // RET of the chosen entry leaves the whole dispatch; otherwise this load would replace its
    // result.
    dispatch.insert(dispatch.end(), {0x21, 0xEE, 0xEE, 0xC9});
    sim().load(kScratch, dispatch);
    // These two targets must lie at 0x6100 and 0x6110, the addresses written in the table below,
    // so kScratch and the table have to change together.
    sim().load(kScratch + 0x100, {0x21, 0x01, 0x00, 0xC9});
    sim().load(kScratch + 0x110, {0x21, 0x02, 0x00, 0xC9});
    // An entry in the xmem window: page 0x12 on the KX5 (physical 0x20010);
    // the Z180 continues at the offset through its own mapping.
    sim().load(isKx5() ? 0x20010 : 0xE010, {0x21, 0x03, 0x00, 0xC9});
    // Each entry has five bytes: the value, the offset and the page, with the words low byte
    // first. On the KX5 the window address is physical page * 0x1000 + offset: 0x12000 + 0xE010 =
    // 0x20010.
    sim().load(kData, {0x05, 0x00, 0x00, 0x61, 0x00,     // 5 -> 0x6100
                       0xFD, 0xFF, 0x10, 0x61, 0x00,     // -3 -> 0x6110
                       0x34, 0x12, 0x10, 0xE0, 0x12});   // 0x1234 -> 12:E010
    const struct {
        uint16_t value;
        uint16_t result;
    } cases[] = {{5, 1}, {0xFFFD, 2}, {0x1234, 3}, {7, 0xEEEE}, {0x0500, 0xEEEE}};
    for (const auto& c : cases) {
        // The far entry leaves its page in XPC, so it is set back to 0 before each case.
        regs().xpc = 0;
        regs().main.setHl(c.value);
        regs().main.setBc(3);
        regs().main.setDe(kData);
        runAt(kScratch, "_switch");
        EXPECT_EQ(regs().hl(), c.result) << std::hex << c.value;
        EXPECT_EQ(regs().sp, kStackTop);
    }
    // The last case in the list was a miss, so XPC must still be the 0 set before it.
    if (isKx5()) {
        EXPECT_EQ(regs().xpc, 0);  // the miss left it alone
    }
    // Repeats the far hit on its own, because in the loop the next case had already reset XPC
    // before it could be checked.
    regs().main.setHl(0x1234);
    regs().main.setBc(3);
    regs().main.setDe(kData);
    runAt(kScratch, "_switch");
    if (isKx5()) {
        EXPECT_EQ(regs().xpc, 0x12);
    }
    // No entries: a miss at once.
    regs().main.setHl(5);
    // The count has to be tested before the first comparison: counted down from 0 it would wrap to
    // 65535 and the search would run on through memory.
    regs().main.setBc(0);
    runAt(kScratch, "_switch");
    EXPECT_EQ(regs().hl(), 0xEEEE);
}

// Pushes the bit number, then the address (also in HL), as the caller does.
void pushBitArguments(sim::Simulator& s, uint16_t address, uint16_t bit)
{
    // The bit number goes first, so the address ends on top of the stack, next to the return
    // address once the routine is called.
    s.push16(bit);
    s.push16(address);
    s.regs().main.setHl(address);
}

TEST_P(KitMemTest, BitBuiltinsTestResetAndSetMemoryBits)
{
    sim().load(kData, {0xA5, 0x01, 0x80});
    const uint8_t bytes[] = {0xA5, 0x01, 0x80};
    // Bit numbers run on past 7 into the following bytes: number 9 is bit 1 of the second byte.
    for (uint16_t bit = 0; bit < 24; ++bit) {
        pushBitArguments(sim(), kData, bit);
        run("BIT");
        const bool set = (bytes[bit / 8] >> (bit % 8)) & 1;
        EXPECT_EQ(regs().hl(), set ? 1 : 0) << "bit " << bit;
        EXPECT_EQ((regs().main.f & kZeroFlag) != 0, !set) << "bit " << bit;
        EXPECT_EQ(regs().sp, kStackTop - 4) << "the caller removes both arguments";
        // The built-ins leave their arguments for the caller to remove, so the test does it here;
        // without this each call would sink the stack by four bytes.
        regs().sp = kStackTop;
    }
    pushBitArguments(sim(), kData, 2);
    run("RES");
    regs().sp = kStackTop;
    // Clearing bit 2 (0x04) turns 0xA5 into 0xA1.
    EXPECT_EQ(sim().peek8(kData), 0xA1);
    pushBitArguments(sim(), kData, 14);
    run("SET");
    regs().sp = kStackTop;
    // Number 14 is bit 6 of the second byte, 14 = 8 + 6, so 0x01 becomes 0x41 and the first byte
    // stays as it was.
    EXPECT_EQ(sim().peek8(kData + 1), 0x41);
    EXPECT_EQ(sim().peek8(kData), 0xA1);
}

TEST_P(KitMemTest, IoFormsReachTheHookOfTheirSpace)
{
    // The hooks keep references to these maps, so they must live as long as the simulator runs
    // here. A port not written before reads as 0, the value a new map entry gets.
    std::map<uint16_t, uint8_t> ports[2];
    for (const sim::IoSpace space : {sim::IoSpace::Internal, sim::IoSpace::External}) {
        // The space serves as the array index, which needs the two enumerators to have the values
        // 0 and 1.
        auto& registers = ports[static_cast<int>(space)];
        sim().setIoHook(space, {[&registers](uint16_t a) { return registers[a]; },
                                [&registers](uint16_t a, uint8_t v) { registers[a] = v; }});
    }
    // Internal: a Z180 register port (below 0x40); external: any other.
    const struct {
        const char* prefix;
        sim::IoSpace space;
        uint16_t port;
    } spaces[] = {{"I", sim::IoSpace::Internal, 0x0030}, {"E", sim::IoSpace::External, 0x4000}};
    for (const auto& s : spaces) {
        auto& registers = ports[static_cast<int>(s.space)];
        // Bit number 12 falls in the port after the base, as bit 4 (0x10), so the test also shows
        // that the port address advances with the bit number.
        registers[s.port + 1] = 0x10;
        const std::string prefix = s.prefix;
        pushBitArguments(sim(), s.port, 12);
        run(prefix + "BIT");
        regs().sp = kStackTop;
        EXPECT_EQ(regs().hl(), 1) << prefix;
        pushBitArguments(sim(), s.port, 3);
        run(prefix + "SET");
        regs().sp = kStackTop;
        // The port was unset before, so setting bit 3 must give exactly 0x08.
        EXPECT_EQ(registers[s.port], 0x08) << prefix;
        pushBitArguments(sim(), s.port, 12);
        run(prefix + "RES");
        regs().sp = kStackTop;
        EXPECT_EQ(registers[s.port + 1], 0x00) << prefix;
        pushBitArguments(sim(), s.port, 12);
        run(prefix + "BIT");
        regs().sp = kStackTop;
        EXPECT_EQ(regs().hl(), 0) << prefix;
    }
    // Checks each logged access in both directions: internal ones must be below 0x40 and external
    // ones at or above it, so a form that used the wrong space is caught even if its result looked
    // right.
    for (const sim::IoAccess& access : sim().ioLog())
        EXPECT_EQ(access.space == sim::IoSpace::Internal, access.address < 0x0040) << std::hex << access.address;
}

// Gives every test of this suite one run per CPU.
INSTANTIATE_TEST_SUITE_P(BothCpus, KitMemTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
