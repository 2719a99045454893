// Forms a C programmer writes on the first day, compiled with the kit's BIOS
// and run on both CPUs: a const object (a table or variable in flash) as an
// operand of "?:", with C's result type, on the branch and on the folded
// constant path; "volatile" in a cast and a sizeof type name, also through
// a macro, which names a register the usual way. The host works out what C
// gives from the same expressions over fixed-width types.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

// The program's objects, as the host holds them.
const uint8_t src[3] = {1, 200, 3};
const int16_t cint = -5;
const int32_t ltab[3] = {100000, -70000, 3};
const float cf = 2.5f;
const char* const msg = "hi";
const int16_t k = 1;
const int16_t z = 0;

const char kHead[] =
    "#define AT(type, address) (*(volatile type *)(address))\n"
    "const char src[3] = {1, 200, 3};\n"
    "const int cint = -5;\n"
    "const long ltab[3] = {100000L, -70000L, 3L};\n"
    "const float cf = 2.5;\n"
    "const char *msg = \"hi\";\n"
    "int k, z;\n"
    "unsigned char port;\n\n"
    "int main()\n{\n    k = 1;\n    z = 0;\n";

// A case: the expression, the C type it is stored as and its value in C.
struct Form {
    const char* text;
    const char* type;
    double value;
};

std::vector<Form> forms()
{
    return {
        {"k ? src[1] : -1", "int", static_cast<double>(k ? src[1] : -1)},
        {"z ? src[1] : -1", "int", static_cast<double>(z ? src[1] : -1)},
        {"k ? -1 : src[2]", "int", static_cast<double>(k ? -1 : src[2])},
        {"k ? cint : 2", "int", static_cast<double>(k ? cint : 2)},
        {"z ? cint : 2", "int", static_cast<double>(z ? cint : 2)},
        {"k ? cint : src[0]", "int", static_cast<double>(k ? cint : src[0])},
        {"k ? ltab[1] : 2L", "long", static_cast<double>(k ? ltab[1] : int32_t{2})},
        {"z ? ltab[1] : 2", "long", static_cast<double>(z ? ltab[1] : 2)},
        {"k ? 7 : ltab[0]", "long", static_cast<double>(k ? 7 : ltab[0])},
        {"z ? 7 : ltab[0]", "long", static_cast<double>(z ? 7 : ltab[0])},
        {"k ? cint : ltab[0]", "long", static_cast<double>(k ? cint : ltab[0])},
        {"k ? cf : 1", "float", static_cast<double>(k ? cf : 1)},
        {"z ? cf : 1", "float", static_cast<double>(z ? cf : 1)},
        {"*(k ? msg : 0)", "char", static_cast<double>(static_cast<uint8_t>(*(k ? msg : nullptr)))},
        {"(z ? 0 : msg)[1]", "char", static_cast<double>(static_cast<uint8_t>((z ? nullptr : msg)[1]))},
        // A constant condition picks its operand while compiling.
        {"1 ? cint : 2", "int", static_cast<double>(1 ? cint : 2)},
        {"0 ? 3 : ltab[2]", "long", static_cast<double>(0 ? 3 : ltab[2])},
        {"1 ? src[1] : ltab[1]", "long", static_cast<double>(1 ? src[1] : ltab[1])},
        // volatile in a type name has no effect on the value.
        {"(volatile int)cint", "int", static_cast<double>(cint)},
        {"(unsigned char volatile)src[1]", "char", static_cast<double>(src[1])},
        {"*(volatile char *)&src[2]", "char", static_cast<double>(src[2])},
        {"sizeof(volatile long)", "int", 4.0},
        {"(port = 9, AT(unsigned char, &port))", "char", 9.0},
    };
}

int sizeOf(const std::string& type)
{
    return type == "char" ? 1 : type == "int" ? 2 : 4;
}

std::vector<uint8_t> bytesOf(const std::string& type, double value)
{
    uint32_t bits = 0;
    if (type == "float") {
        const float f = static_cast<float>(value);
        std::memcpy(&bits, &f, sizeof bits);
    } else {
        bits = static_cast<uint32_t>(static_cast<int64_t>(value));
    }
    std::vector<uint8_t> bytes;
    for (int i = 0; i < sizeOf(type); ++i)
        bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    return bytes;
}

// One row: every form in one program.
struct Forms {
    static std::string rowName(int) { return "forms"; }
    static std::string rowDescription(int) { return ""; }
};
using Case = TableCase<Forms>;

class DialectFormRunTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(DialectFormRunTest, EveryFormGivesWhatCGives)
{
    std::string program = kHead;
    std::vector<ExpectedBytes> expected;
    uint16_t offset = 0;
    for (const Form& form : forms()) {
        // Each result is stored through a volatile cast of its address.
        char line[200];
        std::snprintf(line, sizeof line, "    *(volatile %s *)0x%04X = %s;\n", form.type, kResultArea + offset,
                      form.text);
        program += line;
        expected.push_back({form.text, offset, bytesOf(form.type, form.value)});
        offset = static_cast<uint16_t>(offset + sizeOf(form.type));
    }
    program += "    return 0;\n}\n";
    folder_.addFile("forms.c", program);

    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("forms.c", GetParam().cpu, GetParam().ideSettings, lines));
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("forms.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "value"), 0) << "of " << expected.size() << " cases";
}

INSTANTIATE_TEST_SUITE_P(DialectForms, DialectFormRunTest, testing::ValuesIn(allCases<Case>(1)),
                         tableCaseName<Forms>);

}  // namespace
