// The directives and tables in whole compiles after the kit's BIOS: chains
// run on the simulator, an imported file and a table placed through the
// top-level loop, and a table no origin can hold, which leaves no image.
#include "tests/compcore/driver/driver_fixture.h"

#include "compcore/base/addr24.h"
#include "compcore/image/written_blocks.h"
#include "compcore/input/macro_table.h"
#include "compcore/tables/cc_stab.h"
#include "tests/sim/bridge/sim_bridge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The text joined in front of this must end with a newline, so that "#asm" opens a line of its
// own.
constexpr char kMain[] = "#asm\nmain::\n    ld bc,1\n    ret\n#endasm\n";

class DirectiveCompileTest : public DriverTest {
protected:
    static const symbol* global(const char* name) { return lookupSymbol(name, 0, gGlobalSymbols); }

    static std::vector<uint8_t> written(ADDR24 address, uint32_t count)
    {
        std::vector<uint8_t> bytes(count);
        readWrittenShadow(address, count, bytes.data());
        return bytes;
    }

    static uint32_t valueAt(ADDR24 address)
    {
        const std::vector<uint8_t> bytes = written(address, 4);
        // The least significant byte comes first, so the bytes 03 00 00 00 give 3.
        return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
    }
};

TEST_F(DirectiveCompileTest, ChainsCallTheFunctionsAttachedToThem)
{
    // HL tells the order of the calls. f loads 5 and g adds one, so 6 means that f ran before g;
    // in the other order f would overwrite g's result and leave 5.
    const std::string text = "#makechain empty\n#makechain c\n#funcchain c f\n#funcchain c g\n"
                             "#asm\nf::\n    ld hl,5\n    ret\ng::\n    inc hl\n    ret\n#endasm\n" +
                             std::string(kMain);
    ASSERT_EQ(compileText(text), 0) << joined();
    const symbol* c = global("c");
    const symbol* empty = global("empty");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(empty, nullptr);

    sim::Simulator s(sim::Cpu::Kx5);
    sim::loadWrittenBytes(s);
    // The call puts its return address on the stack, so SP needs its place before the first call.
    s.regs().sp = 0xD000;
    s.regs().main.setHl(0);
    ASSERT_EQ(s.call(c->address.offset).reason, sim::StopReason::Returned);
    EXPECT_EQ(s.regs().hl(), 6);
    // A chain with no function attached must still return, and must leave HL as it was.
    s.regs().main.setHl(0x1234);
    ASSERT_EQ(s.call(empty->address.offset).reason, sim::StopReason::Returned);
    EXPECT_EQ(s.regs().hl(), 0x1234);
}

TEST_F(DirectiveCompileTest, AnImportAndATableGoThroughTheTopLevel)
{
    folder_.addFile("data.bin", std::string("\x11\x22\x33", 3));
    const std::string text = "#ximport \"data.bin\" DATA\nxstring S { \"ab\", \"c\" };\n" + std::string(kMain);
    ASSERT_EQ(compileText(text), 0) << joined();
    const char* body = macroBody("DATA");
    ASSERT_NE(body, nullptr);
    // The macro's body is the physical address of the imported data, written in hexadecimal.
    const uint32_t data = static_cast<uint32_t>(std::stoul(body, nullptr, 16));
    EXPECT_EQ(written(addr24FromPhysical(data), 7), (std::vector<uint8_t>{3, 0, 0, 0, 0x11, 0x22, 0x33}));
    // The table follows the imported bytes in xmem.
    const symbol* s = global("S");
    ASSERT_NE(s, nullptr);
    const uint32_t table = valueAt(s->address);
    // The import takes 7 bytes, a four-byte length and three of data, and the strings take 5 with
    // their closing zeros. The table of addresses starts behind both, and its second entry points
    // 3 bytes into the strings, at "c".
    EXPECT_EQ(table, data + 7 + 5);
    EXPECT_EQ(written(addr24FromPhysical(data + 7), 5), (std::vector<uint8_t>{'a', 'b', 0, 'c', 0}));
    EXPECT_EQ(valueAt(addr24FromPhysical(table + 4)), data + 7 + 3);
}

TEST_F(DirectiveCompileTest, ATableNoOriginCanHoldLeavesNoDownloadImage)
{
    // The plain compile shows that an image is written when nothing is wrong. It is deleted
    // afterwards, or the old file would be mistaken for one left by the failing compile.
    ASSERT_EQ(compileText(kMain), 0) << joined();
    EXPECT_TRUE(exists("prog.BDL"));
    DeleteFileA(folder_.file("prog.BDL").c_str());

    const std::string text = "#xcodorg tiny 0x40 0xE000 0x4 apply\nxdata U { 1L, 2L };\n" + std::string(kMain);
    // Only the bit of value 2 is tested, so other bits of the result may be set as well.
    EXPECT_EQ(compileText(text) & 2, 2);
    EXPECT_TRUE(listed(433)) << joined();
    EXPECT_FALSE(exists("prog.BDL"));
}

}  // namespace
