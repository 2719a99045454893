// Call and jump targets named through the global symbols and the stub directory.
#include "disasm_fixture.h"

#include "compcore/asm/disasm_symbols.h"

namespace {

constexpr uint8_t kFileLevel = 1;
constexpr uint8_t kFrameVariable = 2;
constexpr uint8_t kConstant = 9;
constexpr uint8_t kMember = 255;
constexpr uint32_t kFunctionModifier = 3;

TEST_F(DisasmTest, CallTargetsShowTheirSymbolButValuesDoNot)
{
    selectTargetCpu(kZ180Cpu);
    standinAddGlobalSymbol("main", kFileLevel, kFunctionModifier, makeAddr24(0, 0x1234));
    standinAddGlobalSymbol("later", kFileLevel, kFunctionModifier, makeAddr24(0, 0x1234));
    EXPECT_EQ(decodeBytes({0xCD, 0x34, 0x12}).text, "call  main");   // first in stored order
    EXPECT_EQ(decodeBytes({0xC3, 0x34, 0x12}).text, "jp    main");
    EXPECT_EQ(decodeBytes({0xDC, 0x34, 0x12}).text, "call  c,main");
    EXPECT_EQ(decodeBytes({0x21, 0x34, 0x12}).text, "ld    hl,1234");
    EXPECT_EQ(decodeBytes({0xC2, 0x34, 0x12}).text, "jp    nz,1234");
    EXPECT_EQ(decodeBytes({0xCD, 0x35, 0x12}).text, "call  1235");
}

TEST_F(DisasmTest, LongCallNamesTheRootStubOfAnXmemEntry)
{
    selectTargetCpu(kMakerCpu);
    gXmemStubDirectory.add(makeAddr24(0x05, 0xE000), makeAddr24(0x00, 0x1234));
    standinAddGlobalSymbol("f", kFileLevel, kFunctionModifier, makeAddr24(0, 0x1234));
    EXPECT_EQ(decodeBytes({0xCF, 0x00, 0xE0, 0x05}).text, "lcall f");
    EXPECT_EQ(decodeBytes({0xC7, 0x00, 0xE0, 0x05}).text, "ljp   f");
    EXPECT_EQ(decodeBytes({0xCF, 0x00, 0xE0, 0x06}).text, "lcall 06E000");
    EXPECT_FALSE(decodeBytes({0xCF, 0x00, 0xE0, 0x05}).answer);
}

TEST_F(DisasmTest, OnlyAddressedSymbolsNameATarget)
{
    selectTargetCpu(kZ180Cpu);
    // A member at offset 4, an enumeration constant and a frame variable hold
    // values, not addresses.
    standinAddGlobalSymbol("member", kMember, 0, gNullAddress);
    standinAddGlobalSymbol("RED", kConstant, 0, gNullAddress);
    standinAddGlobalSymbol("local", kFrameVariable, 0, gNullAddress);
    // A name with a stray address but of a kind that never names code.
    standinAddGlobalSymbol("seven", kConstant, 0, makeAddr24(0, 0x0007));
    standinAddGlobalSymbol("function", kMember, kFunctionModifier, makeAddr24(0, 0x0010));
    EXPECT_EQ(decodeBytes({0xCD, 0x04, 0x00}).text, "call  0004");
    EXPECT_EQ(decodeBytes({0xCD, 0x00, 0x00}).text, "call  0000");
    EXPECT_EQ(decodeBytes({0xCD, 0x07, 0x00}).text, "call  0007");
    EXPECT_EQ(decodeBytes({0xCD, 0x10, 0x00}).text, "call  function");
    EXPECT_EQ(symbolForAddress(gNullAddress), nullptr);
}

}  // namespace
