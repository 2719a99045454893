// A store to a variable the frame pointer does not reach (an int, an
// unsigned, a pointer; a local below a large buffer, one above it, a
// parameter past a large structure) to the right of a long or a float that
// waits in registers: a computed long, a long call's result, a shifted long,
// a float, in arithmetic and in a comparison, and the checksum loop a
// firmware writer writes. The same body runs in three functions that place
// its variables differently; the host works out what C gives with 16-bit
// int and 32-bit long.
#include "tests/compcore/driver/generated_program_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;
// Each function stores this many longs at RES[row * kSlots].
constexpr int kSlots = 16;

const char kBody[] = R"(    buf[0] = 1;
    for (x = 0; x < 200; ++x)
        buf[x] = x * 7 + 3;
    sum = 0;
    x = 0;
    while (x < 200)
        sum = sum * 31 + buf[x++];
    RES[row * 16 + 0] = sum;
    RES[row * 16 + 1] = x;
    x = 5;
    u = 40000u;
    p = &arr[5];
    q = &arr[0];
    r = lw * 2 + x++;
    RES[row * 16 + 2] = r;
    RES[row * 16 + 3] = x;
    r = lf() + (x += 3);
    RES[row * 16 + 4] = r;
    RES[row * 16 + 5] = x;
    r = (lw << 1) - (x = k);
    RES[row * 16 + 6] = r;
    RES[row * 16 + 7] = x;
    x = 10;
    if (lf() + (x += 1) == 70011L)
        r = 1;
    else
        r = 2;
    RES[row * 16 + 8] = r;
    RES[row * 16 + 9] = x;
    r = lf() + (p++ - q);
    RES[row * 16 + 10] = r;
    RES[row * 16 + 11] = p - arr;
    r = lw * 2 + u--;
    RES[row * 16 + 12] = r;
    RES[row * 16 + 13] = u;
    r = fw * 2 + x++;
    RES[row * 16 + 14] = r;
    RES[row * 16 + 15] = x;
}

)";

// Below a 200-byte buffer the variables lie beyond what (ix+d) reaches;
// above a 300-byte one, beyond what (sp+n) reaches; past a 132-byte
// structure, parameters lie beyond ix+127.
std::string program()
{
    std::string text =
        "#define RES ((long *)0xB000)\n"
        "struct Big {\n    char b[132];\n};\n"
        "struct Big gbig;\nlong lw;\nfloat fw;\nint k, row, arr[8];\n\n"
        "long lf(void)\n{\n    return 70000L;\n}\n\n"
        "void below(void)\n{\n    char buf[200];\n    unsigned long sum;\n    long r;\n    int x;\n"
        "    unsigned u;\n    int *p, *q;\n\n";
    text += kBody;
    text += "void above(void)\n{\n    unsigned long sum;\n    long r;\n    int x;\n    unsigned u;\n"
            "    int *p, *q;\n    char buf[300];\n\n";
    text += kBody;
    text += "xmem void past(struct Big big, unsigned long sum, long r, int x, unsigned u, int *p, int *q)\n{\n"
            "    char buf[200];\n\n";
    text += kBody;
    text += "int main()\n{\n    lw = 100000L;\n    fw = 2.5;\n    k = 7;\n"
            "    row = 0;\n    below();\n    row = 1;\n    above();\n    row = 2;\n"
            "    past(gbig, 0, 0, 0, 0, arr, arr);\n    return 0;\n}\n";
    return text;
}

// What C leaves in one function's slots.
std::vector<int32_t> expectedSlots()
{
    uint8_t buf[200];
    for (int i = 0; i < 200; ++i)
        buf[i] = static_cast<uint8_t>(i * 7 + 3);
    uint32_t sum = 0;
    int16_t x = 0;
    while (x < 200)
        sum = sum * 31 + buf[x++];
    const int32_t lw = 100000;
    const int16_t k = 7;
    const float fw = 2.5f;
    std::vector<int32_t> slots = {static_cast<int32_t>(sum), x};
    x = 5;
    uint16_t u = 40000;
    int p = 5;
    const int q = 0;
    slots.push_back(lw * 2 + x++);
    slots.push_back(x);
    slots.push_back(70000 + (x += 3));
    slots.push_back(x);
    slots.push_back((lw << 1) - (x = k));
    slots.push_back(x);
    x = 10;
    slots.push_back(70000 + (x += 1) == 70011 ? 1 : 2);
    slots.push_back(x);
    slots.push_back(70000 + (p++ - q));
    slots.push_back(p);
    slots.push_back(lw * 2 + u--);
    slots.push_back(u);
    slots.push_back(static_cast<int32_t>(fw * 2 + static_cast<float>(x++)));
    slots.push_back(x);
    return slots;
}

const char* const kFunctions[] = {"below", "above", "past"};
const char* const kSlotNames[kSlots] = {
    "sum of the checksum loop", "x after it",  "lw * 2 + x++",          "x",
    "lf() + (x += 3)",          "x",           "(lw << 1) - (x = k)",   "x",
    "lf() + (x += 1) == 70011L", "x",          "lf() + (p++ - q)",      "p - arr",
    "lw * 2 + u--",             "u",           "fw * 2 + x++",          "x"};

std::vector<ExpectedBytes> expected()
{
    const std::vector<int32_t> slots = expectedSlots();
    std::vector<ExpectedBytes> all;
    for (int row = 0; row < 3; ++row)
        for (int slot = 0; slot < kSlots; ++slot) {
            const uint32_t v = static_cast<uint32_t>(slots[slot]);
            all.push_back({std::string(kSlotNames[slot]) + " in " + kFunctions[row],
                           static_cast<uint16_t>((row * kSlots + slot) * 4),
                           {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)}});
        }
    return all;
}

struct FarStores {
    static std::string rowName(int) { return "far_stores"; }
    static std::string rowDescription(int) { return "far stores beside a waiting long"; }
};
using Case = TableCase<FarStores>;

class FarStoreBesideLongTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(FarStoreBesideLongTest, TheWaitingLongAndTheStoredVariableAreWhatCGives)
{
    folder_.addFile("far.c", program());
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("far.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("far.c", simulator, kRamStart, kRamEnd, kStepLimit));
    const std::vector<ExpectedBytes> all = expected();
    EXPECT_EQ(countWrongResults(simulator, kResultArea, all, "value"), 0) << "of " << all.size() << " values";
}

INSTANTIATE_TEST_SUITE_P(FarStoreBesideLong, FarStoreBesideLongTest, testing::ValuesIn(allCases<Case>(1)),
                         tableCaseName<FarStores>);

}  // namespace
