// Call and jump targets named through the global symbols and the stub directory.
#include "disasm_fixture.h"

#include "compcore/asm/disasm_symbols.h"
#include "compcore/diag/cc_er.h"
#include "compcore/input/compile_switches.h"
#include "compcore/tables/cc_stab.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"
#include "tests/support/box_recorder.h"

namespace {

constexpr uint16_t kFileLevel = kKindGlobal;
constexpr uint16_t kTypedef = kKindGlobalTypedef;
constexpr uint16_t kConstant = kKindGlobalOther;
constexpr uint16_t kMember = kKindMember;   // file-level members share the kind
constexpr uint32_t kFunctionModifier = 3;

class DisasmSymbolsTest : public DisasmTest {
protected:
    void SetUp() override
    {
        DisasmTest::SetUp();
        // The symbol limit and the BIOS switch are set between releasing the old tables and
        // building new ones, so both are in place when initCompilerTables runs and no symbol of an
        // earlier test remains to name a target.
        releaseCompileTables();
        gLimitSym = 100;
        gCompileWithBios = 1;
        initCompilerTables();
    }
    void TearDown() override
    {
        releaseCompileTables();
        gCompileWithBios = 0;
        clearErrorList();
        DisasmTest::TearDown();
    }

    static void define(const char* name, uint16_t kind, uint32_t modifier, ADDR24 address,
                       int16_t value = 0)
    {
        // defineSymbol is not given an address, so the address is written into the returned entry
        // afterwards. The ASSERT leaves only this helper when it fails, but it does so before the
        // null entry could be used.
        symbol* entry = defineSymbol(name, modifier, 2, value, kind, nullptr, 0);
        ASSERT_NE(entry, nullptr) << name;
        entry->address = address;
    }

    BoxRecorder boxes_;
};

TEST_F(DisasmSymbolsTest, CallTargetsShowTheirSymbolButValuesDoNot)
{
    selectTargetCpu(kZ180Cpu);
    define("main", kFileLevel, kFunctionModifier, makeAddr24(0, 0x1234));
    define("later", kFileLevel, kFunctionModifier, makeAddr24(0, 0x1234));
    EXPECT_EQ(decodeBytes({0xCD, 0x34, 0x12}).text, "call  main");   // first in stored order
    EXPECT_EQ(decodeBytes({0xC3, 0x34, 0x12}).text, "jp    main");
    EXPECT_EQ(decodeBytes({0xDC, 0x34, 0x12}).text, "call  c,main");
    EXPECT_EQ(decodeBytes({0x21, 0x34, 0x12}).text, "ld    hl,1234");
    // A conditional jump keeps its number, while the conditional call two lines up shows the name
    // for the same address.
    EXPECT_EQ(decodeBytes({0xC2, 0x34, 0x12}).text, "jp    nz,1234");
    // One byte past the symbol gives the plain number: a name needs an exact address.
    EXPECT_EQ(decodeBytes({0xCD, 0x35, 0x12}).text, "call  1235");
}

TEST_F(DisasmSymbolsTest, LongCallNamesTheRootStubOfAnXmemEntry)
{
    selectTargetCpu(kMakerCpu);
    // The name is found in two steps. The operand 00 E0 05 is offset E000 on page 05, the
    // directory turns that into the root stub at 00:1234, and the symbol defined there is "f".
    // Page 06 below has no stub, so its target stays a number.
    gXmemStubDirectory.add(makeAddr24(0x05, 0xE000), makeAddr24(0x00, 0x1234));
    define("f", kFileLevel, kFunctionModifier, makeAddr24(0, 0x1234));
    EXPECT_EQ(decodeBytes({0xCF, 0x00, 0xE0, 0x05}).text, "lcall f");
    EXPECT_EQ(decodeBytes({0xC7, 0x00, 0xE0, 0x05}).text, "ljp   f");
    EXPECT_EQ(decodeBytes({0xCF, 0x00, 0xE0, 0x06}).text, "lcall 06E000");
    EXPECT_FALSE(decodeBytes({0xCF, 0x00, 0xE0, 0x05}).answer);
}

TEST_F(DisasmSymbolsTest, OnlyAddressedSymbolsNameATarget)
{
    selectTargetCpu(kZ180Cpu);
    // A member at offset 4 and an enumeration constant 0 hold values, not
    // addresses.
    define("member", kMember, 0, gNullAddress, 4);
    define("RED", kConstant, 0, gNullAddress, 0);
    // Names with a stray address but of kinds that never name code.
    define("seven", kConstant, 0, makeAddr24(0, 0x0007), 7);
    define("word_t", kTypedef, 0, makeAddr24(0, 0x0007));
    // Same kind as "member" above, but the function modifier and a real address let it name code.
    define("function", kMember, kFunctionModifier, makeAddr24(0, 0x0010));
    EXPECT_EQ(decodeBytes({0xCD, 0x04, 0x00}).text, "call  0004");
    EXPECT_EQ(decodeBytes({0xCD, 0x00, 0x00}).text, "call  0000");
    EXPECT_EQ(decodeBytes({0xCD, 0x07, 0x00}).text, "call  0007");
    EXPECT_EQ(decodeBytes({0xCD, 0x10, 0x00}).text, "call  function");
    // Two of the symbols hold the null address, and the lookup must still not return either of
    // them.
    EXPECT_EQ(symbolForAddress(gNullAddress), nullptr);
}

}  // namespace
