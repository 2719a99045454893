// A program's names against the names of the implementation, compiled with
// the kit's BIOS on both CPUs:
// - a function or variable (of any type) named like a run-time routine the
//   generated code calls, a bit built-in or a start-up or BIOS symbol the
//   compile names, and a variable, function, enumeration constant or
//   #define named like a macro the compiler defines or reads from the BIOS,
//   gets one error at the program's line that names the clash, and nothing
//   else is said (in particular nothing in a kit file);
// - the kit's other declarations (itoa, ltoa, gets_s, ...), the kit BIOS's
//   own names and the lower-case words the bit built-ins also answer to give
//   way to the program's own functions and variables: those programs run on
//   the simulator and give what C gives (16-bit int, 32-bit long).
// The names come from what the dialect says the generated code and the
// start-up code call, not from the compiler's own table. The suite compiles
// each program of refused names for one CPU; bench/dialect-names for both.
#include "tests/compcore/driver/generated_program_run.h"

#include "tests/compcore/driver/compilefile/compile_file_core.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ---- The dialect's own names ------------------------------------------------

std::vector<std::string> routineNames()
{
    std::vector<std::string> names = {
        // 16-bit, 32-bit and float operators.
        "c_mult", "c_div", "c_udv", "c_divt", "c_asl", "c_asr", "c_usr", "c_neg", "c_com", "c_not", "o_", "a_",
        "x_", "e_", "n_", "L_add", "L_sub", "G_mul", "L_div", "G_div", "L_mod", "G_mod", "L_asl", "L_asr",
        "G_asr", "L_or", "L_xor", "L_and", "L_neg", "L_com", "L_not", "long_0", "swap4_", "eq_4", "neq_4",
        "F_add", "F_sub", "F_mul", "F_div", "F_neg", "F_not", "flt_0",
        // Memory and switch.
        "llong_", "llong_s", "slong_", "slong_s", "slong_ss", "st4_", "st4_s", "st4_ss", "ldir_func",
        "lddr_func", "doldir_s", "_switch",
        // The bit built-ins.
        "BIT", "RES", "SET", "IBIT", "IRES", "ISET", "EBIT", "ERES", "ESET",
        // Frames and interrupts.
        "sspixffn_", "sspixff_", "sspixfn_", "sspixf_", "sspixrffw_", "sspixrff_", "sspixrf_", "rspixffn_",
        "rspixff_", "rspixfn_", "rspixf_", "rspixrff_", "rspixrf_", "entint_", "intr1", "intr2", "intr3",
        // Costatements, slices and cofunctions.
        "funcblk_entry", "funcblk_exit", "funcblk_init", "__slice_entry", "__slice_exit", "__slice_waitfor",
        "__slice_yield", "__slice_abort", "cofprolog_", "scofprolog_", "cofepilog_", "scofepilog_",
        "__scofabandon", "__wfdheader",
        // Checks, start-up, chains and the BIOS symbols the compile places.
        "bound_e", "abound_e", "dkStartup", "dkInitDebug", "premain", "__xexit", "__xexit__", "_b_all", "vrst30",
        "xmem_next_page", "alloc_h", "_GLOBAL_INIT", "_loophead", "_loopinit", "biosmain", "prog_param",
        "vr_timestamp"};
    for (const char* relation : {"eq", "ne", "lt", "gt", "le", "ge"})
        for (const char* prefix : {"cl_", "cg_", "cf_"})
            names.push_back(std::string(prefix) + relation);
    // The conversions: stack forms X__Y and register forms Xx_Yy.
    const char letters[] = "CIULGF";
    const char* const registers[] = {"Hc", "Hi", "Hu", "Bl", "Bg", "Bf"};
    for (int from = 0; from < 6; ++from)
        for (int to = 0; to < 6; ++to)
            if (from != to) {
                names.push_back(std::string(1, letters[from]) + "__" + letters[to]);
                names.push_back(std::string(registers[from]) + "_" + registers[to]);
            }
    return names;
}

// The macros the compiler defines and the BIOS macros it reads, each with
// its value in the kit's compiles: a program's #define with another value
// is refused.
const std::vector<std::string>& macroNames()
{
    static const std::vector<std::string> names = {
        "Z180", "KX5", "I8086", "I80186", "I80286", "I80386", "TARGETCPU", "NO_BIOS", "DEBUG_RST",
        "_TARGETLESS_COMPILE_", "STACKORG", "FLASH_SIZE"};
    return names;
}

// How a program takes a routine's name.
enum class RoutineForm { Function, Variable };
// How a program takes a macro's name.
enum class MacroForm { Variable, Function, EnumerationConstant, Define };

constexpr size_t kNamesPerProgram = 8;

// A definition of the name in one line, of a type chosen by the name's place
// so that the matrix passes through many types.
std::string routineDefinition(const std::string& name, RoutineForm form, size_t place)
{
    static const char* const functions[] = {
        "int %s(int a, int b) { return a * b; }",
        "long %s(long v) { return v / 3; }",
        "void %s(int n) { }",
        "char *%s(char *s) { return s; }",
        "unsigned %s() { return 7; }",
        "float %s(float f) { return f * 2; }",
    };
    static const char* const variables[] = {
        "int %s;", "long %s;", "char %s[4];", "int *%s;", "unsigned long %s = 5;", "float %s;",
        "struct pair %s;", "char *%s = \"x\";",
    };
    const std::string pattern =
        form == RoutineForm::Function ? functions[place % 6] : variables[place % 8];
    std::string line;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%s") == 0) {
            line += name;
            ++i;
        } else {
            line += pattern[i];
        }
    }
    return line;
}

std::string macroDefinition(const std::string& name, MacroForm form, size_t place)
{
    switch (form) {
    case MacroForm::Variable:
        return (place % 2 ? "long " : "int ") + name + ";";
    case MacroForm::Function:
        return "int " + name + "(int v) { return v + 1; }";
    case MacroForm::EnumerationConstant:
        return "enum e" + std::to_string(place) + " { FIRST" + std::to_string(place) + ", " + name + " };";
    case MacroForm::Define:
        return "#define " + name + " 12345";
    }
    return std::string();
}

// After the definitions: arithmetic of every kind the run-time routines
// serve, so that a captured routine would show.
const char kMainAfter[] = R"(
struct pair { int a; int b; };
int main()
{
    int i, j;
    long l, m;
    float f;
    i = 300; j = -7;
    l = 100000L; m = 3;
    f = 1.5;
    i = i * j / 5 % 11 + (i << 2) + (i >> 1) + (i == j) + (i != j);
    l = l * m / 7 % 1000 + (l << 3) + (l == m);
    f = f * 3 / 2 + f - 1;
    return i + (int)l + (int)f;
}
)";

struct Chunk {
    bool macros;
    int form;           // RoutineForm or MacroForm
    size_t first;       // index of the first name
    int cpu;
};

bool wholeRun()
{
    const char* whole = std::getenv("VIREON_DIALECT_NAMES_WHOLE");
    return whole && *whole && std::string(whole) != "0";
}

// Every name in every form; the suite compiles each program for one CPU,
// the two forms of a name for different ones, and bench/dialect-names
// (VIREON_DIALECT_NAMES_WHOLE set) each for both.
std::vector<Chunk> chunks()
{
    std::vector<Chunk> all;
    const auto add = [&all](bool macros, int form, size_t first) {
        const size_t index = first / kNamesPerProgram;
        for (int cpu : {kMakerCpu, kZ180Cpu})
            if (wholeRun() || static_cast<size_t>(cpu) == (index + static_cast<size_t>(form)) % 2)
                all.push_back({macros, form, first, cpu});
    };
    for (int form = 0; form < 2; ++form)
        for (size_t first = 0; first < routineNames().size(); first += kNamesPerProgram)
            add(false, form, first);
    for (int form = 0; form < 4; ++form)
        for (size_t first = 0; first < macroNames().size(); first += kNamesPerProgram)
            add(true, form, first);
    return all;
}

const char* const kRoutineFormNames[] = {"function", "variable"};
const char* const kMacroFormNames[] = {"variable", "function", "enumeration_constant", "define"};

std::string chunkName(const testing::TestParamInfo<Chunk>& info)
{
    const Chunk& c = info.param;
    return std::string(c.macros ? "macros_as_" : "routines_as_") +
           (c.macros ? kMacroFormNames[c.form] : kRoutineFormNames[c.form]) + "_from_" + std::to_string(c.first) +
           (c.cpu == kZ180Cpu ? "_z180" : "_kx5");
}

class DialectNamesTest : public GeneratedProgramTest, public testing::WithParamInterface<Chunk> {};

// Each definition line gets one error, at that line of the program, naming
// the name and saying it is the dialect's; nothing else is said.
TEST_P(DialectNamesTest, EachDefinitionGetsOneErrorThatNamesTheClash)
{
    const Chunk& c = GetParam();
    const std::vector<std::string> names = c.macros ? macroNames() : routineNames();
    const size_t last = std::min(names.size(), c.first + kNamesPerProgram);
    // The structure the variables may take comes first.
    std::string text = "struct pair { int a; int b; };\n";
    std::vector<std::string> expected;
    for (size_t n = c.first; n < last; ++n) {
        const std::string line = c.macros ? macroDefinition(names[n], static_cast<MacroForm>(c.form), n)
                                          : routineDefinition(names[n], static_cast<RoutineForm>(c.form), n);
        text += line + "\n";
        const bool define = c.macros && static_cast<MacroForm>(c.form) == MacroForm::Define;
        // The place: the program's line, the message's number, the name quoted.
        const std::string at = "prog.c(" + std::to_string(n - c.first + 2) + ",";
        expected.push_back(at + "|" + (define ? "error 3051: '" : "error 3050: '") + names[n] + "' is ");
    }
    text += std::string(kMainAfter).substr(std::string(kMainAfter).find("int main"));
    folder_.addFile("prog.c", text);
    std::vector<std::string> lines;
    EXPECT_EQ(compileWithBios("prog.c", c.cpu, true, lines), kCompileFailed) << text;
    std::vector<std::string> messages;
    for (const std::string& line : lines)
        if (line.compare(0, 4, "box:") != 0)
            messages.push_back(line);
    ASSERT_EQ(messages.size(), expected.size()) << text << "\n" << testing::PrintToString(messages);
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string place = expected[i].substr(0, expected[i].find('|'));
        const std::string said = expected[i].substr(expected[i].find('|') + 1);
        EXPECT_NE(messages[i].find(place), std::string::npos) << messages[i] << " is not at " << place;
        EXPECT_NE(messages[i].find(said), std::string::npos) << messages[i] << " does not say " << said;
        EXPECT_TRUE(messages[i].find("a name the dialect keeps for itself") != std::string::npos ||
                    messages[i].find("a macro the dialect keeps for itself") != std::string::npos)
            << messages[i];
    }
}

INSTANTIATE_TEST_SUITE_P(DialectNames, DialectNamesTest, testing::ValuesIn(chunks()), chunkName);

// ---- Names that stay the program's -------------------------------------------

constexpr uint16_t kResultArea = 0xB000;
constexpr uint32_t kRamStart = 0xB000;
constexpr uint32_t kRamEnd = 0xE000;
constexpr uint64_t kStepLimit = 20000000;

const char kHead[] = "#define R(n, v) (((volatile long *)0xB000)[n] = (v))\n";

struct Program {
    const char* name;
    const char* text;
    std::vector<int32_t> results;
};

const std::vector<Program>& programs()
{
    static const std::vector<Program> table = {
        // The kit's itoa and ltoa take two parameters; the program's own
        // take a radix too, declared first as C has them and defined below
        // their calls. The kit's atoi and strlen still serve.
        {"own_itoa_ltoa", R"(
char *itoa(int value, char *s, int radix);
char *ltoa(long value, char *s, int radix);
char a[20];
char b[20];
int main()
{
    itoa(255, a, 16);
    ltoa(-70000L, b, 10);
    R(0, a[0] * 256 + a[1]);
    R(1, strlen(a));
    R(2, strlen(b));
    R(3, atoi(b + 1));
    R(4, b[0]);
    return 0;
}
char *itoa(int value, char *s, int radix)
{
    return ltoa((long)value, s, radix);
}
char *ltoa(long value, char *s, int radix)
{
    char digits[34];
    int n;
    int i;
    unsigned long rest;
    i = 0;
    if (value < 0) {
        s[i++] = '-';
        rest = -value;
    } else {
        rest = value;
    }
    n = 0;
    do {
        digits[n++] = "0123456789abcdef"[(int)(rest % radix)];
        rest /= radix;
    } while (rest);
    while (n)
        s[i++] = digits[--n];
    s[i] = 0;
    return s;
}
)",
         {'f' * 256 + 'f', 2, 6, 4464 /* 70000 as an int */, '-'}},
        // A program's own ltoa and gets_s (names C leaves to it) leave the
        // kit's itoa working.
        {"own_ltoa_beside_kit_itoa", R"(
char *ltoa(long value, char *s, int radix)
{
    s[0] = 'L';
    s[1] = (char)radix;
    s[2] = 0;
    return s;
}
char *gets_s(char *s, int n)
{
    return s + n;
}
char a[10];
char b[10];
int main()
{
    itoa(-123, a);
    ltoa(5L, b, 16);
    R(0, strlen(a));
    R(1, a[0] * 256 + a[3]);
    R(2, b[0] * 256 + b[1]);
    R(3, gets_s(a, 4) - a);
    return 0;
}
)",
         {4, '-' * 256 + '3', 'L' * 256 + 16, 4}},
        // The kit's functions declared again as the kit declares them, and
        // called: the kit's modules serve them.
        {"kit_functions_declared_again", R"(
int abs(int value);
char *itoa(int value, char *buffer);
char b[10];
int main()
{
    itoa(-45, b);
    R(0, abs(-3));
    R(1, b[0] * 256 + b[2]);
    return 0;
}
)",
         {3, '-' * 256 + '5'}},
        // A kit function called first and defined below by the program
        // as the kit declares it: the call reaches the program's own.
        {"kit_function_called_then_defined_alike", R"(
char b[10];
int main()
{
    R(0, itoa(42, b) - b);
    R(1, b[0]);
    return 0;
}
char *itoa(int value, char *buffer)
{
    buffer[0] = (char)(value + 1);
    return buffer + 3;
}
)",
         {3, 43}},
        // Variables of any type named like the kit's functions.
        {"variables_named_like_kit_functions", R"(
int itoa;
long labs;
char atoi[4];
float abs;
unsigned long strlen;
int *rand;
int main()
{
    itoa = 300;
    labs = -100000L;
    atoi[2] = 'q';
    abs = 2.5;
    strlen = 70000L;
    rand = &itoa;
    R(0, itoa * 3);
    R(1, labs / 7);
    R(2, atoi[2]);
    R(3, (long)(abs * 4));
    R(4, strlen % 1000);
    R(5, *rand + 1);
    return 0;
}
)",
         {900, -14285, 'q', 10, 0, 301}},
        // The words the bit built-ins also answer to, and the maker CPU's
        // ipset and ipres, are the program's when it declares them itself:
        // declared above their calls, defined below.
        {"own_bit_set_res", R"(
int flags;
void set(int n);
int res(int n);
unsigned bit(unsigned v, int n);
int ipset(int n);
int ipres(int a, int b);
int main()
{
    set(12);
    R(0, flags);
    R(1, res(5));
    R(2, bit(0x50, 4));
    R(3, ipset(3));
    R(4, ipres(10, 4));
    return 0;
}
void set(int n) { flags = n * 2; }
int res(int n) { return flags - n; }
unsigned bit(unsigned v, int n) { return (v >> n) & 1; }
int ipset(int n) { return n * n; }
int ipres(int a, int b) { return a % b; }
)",
         {24, 19, 1, 9, 2}},
        // The kit BIOS's own labels and macro are no names of the program's.
        {"names_of_the_kit_bios", R"(
int bios_reset;
long BIOS_BOARD_KNOWN;
char bios_init;
int bios_ball_back(int v) { return v - 1; }
int bios_check_failed;
int main()
{
    bios_reset = 1000;
    BIOS_BOARD_KNOWN = 123456L;
    bios_init = 'z';
    bios_check_failed = -2;
    R(0, bios_reset * 3);
    R(1, BIOS_BOARD_KNOWN * 2);
    R(2, bios_init);
    R(3, bios_ball_back(10) * bios_check_failed);
    return 0;
}
)",
         {3000, 246912L, 'z', -18}},
        // Names beside the run-time routines' (command handlers "c_...",
        // one-letter names) are the program's, and the arithmetic is C's.
        {"names_beside_the_routines", R"(
int c_mul(int a, int b) { return a + b; }
int c_help(int n) { return n * 10; }
long L_addr;
int e;
int n;
int o(int v) { return -v; }
int c_mult2(int a) { return a / 2; }
int main()
{
    int x, y;
    long p, q;
    x = 123; y = -7;
    p = 100000L; q = 7;
    e = x * y;
    n = x / y;
    L_addr = p * q / 3;
    R(0, e);
    R(1, n);
    R(2, x % y);
    R(3, L_addr);
    R(4, c_mul(x, y) + c_help(3) + o(4) + c_mult2(9));
    R(5, (x == 123) + (y != -7));
    return 0;
}
)",
         {-861, -17, 4, 233333L, 116 + 30 - 4 + 4, 1}},
    };
    return table;
}

struct Programs {
    static std::string rowName(int row) { return programs()[static_cast<size_t>(row)].name; }
    static std::string rowDescription(int row) { return programs()[static_cast<size_t>(row)].name; }
};
using Case = TableCase<Programs>;

std::vector<uint8_t> longBytes(int32_t value)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return bytes;
}

class ProgramNamesRunTest : public GeneratedProgramTest, public testing::WithParamInterface<Case> {};

TEST_P(ProgramNamesRunTest, TheProgramsOwnNamesGiveWhatCGives)
{
    const Program& program = programs()[static_cast<size_t>(GetParam().row)];
    std::vector<ExpectedBytes> expected;
    for (size_t n = 0; n < program.results.size(); ++n)
        expected.push_back(
            {"R(" + std::to_string(n) + ")", static_cast<uint16_t>(4 * n), longBytes(program.results[n])});
    const std::string file = std::string(program.name) + ".c";
    folder_.addFile(file, std::string(kHead) + program.text);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean(file, GetParam().cpu, GetParam().ideSettings, lines));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(" error "), std::string::npos) << line;
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit(file, simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "result"), 0) << "of " << expected.size();
}

// A declaration of the program's own that differs from the kit's, of a
// function the program never defines: the kit's module would be compiled
// against it, so the error stands at the program's declaration, the one
// message, never in the kit's file.
class OwnDeclarationTest : public GeneratedProgramTest, public testing::WithParamInterface<int> {};

TEST_P(OwnDeclarationTest, AnUndefinedOwnDeclarationIsToldAtItsLine)
{
    folder_.addFile("prog.c", "char b[10];\nchar *itoa(int v, char *s, int radix);\n"
                              "int main() { itoa(5, b, 10); return b[0]; }\n");
    std::vector<std::string> lines;
    EXPECT_EQ(compileWithBios("prog.c", GetParam(), true, lines), kCompileFailed);
    std::vector<std::string> messages;
    for (const std::string& line : lines)
        if (line.compare(0, 4, "box:") != 0)
            messages.push_back(line);
    ASSERT_EQ(messages.size(), 1u) << testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("prog.c(2,"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("error 3052: 'itoa' is declared here unlike the kit library's itoa"),
              std::string::npos)
        << messages[0];
}

// A call compiled against the kit's declaration of a name the program then
// declares otherwise (its arguments converted for the kit's ltoa, a long
// and a pointer): one error at the program's declaration that names the
// call's line, never a program that passes its function the wrong bytes.
TEST_P(OwnDeclarationTest, ACallAboveADifferentOwnDeclarationIsToldAtTheDeclaration)
{
    folder_.addFile("prog.c", "int main()\n{\n    return ltoa(5, 3);\n}\n"
                              "int ltoa(int a, int b)\n{\n    return a * 10 + b;\n}\n");
    std::vector<std::string> lines;
    EXPECT_EQ(compileWithBios("prog.c", GetParam(), true, lines), kCompileFailed);
    std::vector<std::string> errors;
    for (const std::string& line : lines)
        if (line.find(" error ") != std::string::npos)
            errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(lines);
    EXPECT_NE(errors[0].find("prog.c(5,"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("error 3053: 'ltoa' is called on line 3 with the kit library's declaration of ltoa"),
              std::string::npos)
        << errors[0];
}

INSTANTIATE_TEST_SUITE_P(BothCpus, OwnDeclarationTest, testing::Values(kMakerCpu, kZ180Cpu),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == kZ180Cpu ? "z180" : "kx5");
                         });

// ---- The program's own kit names, defined below an early fetch ----------------

// The functions the kit's C libraries declare for every program (each
// gives way to a program's own definition).
const std::vector<std::string>& kitFunctionNames()
{
    static const std::vector<std::string> names = {
        "printf", "sprintf", "puts", "gets", "gets_s",
        "strlen", "strcpy", "strncpy", "strcat", "strncat", "strcmp", "strncmp", "strchr", "strrchr", "strstr",
        "strspn", "strcspn", "strpbrk", "strtok", "memcpy", "memmove", "memset", "memcmp", "memchr",
        "atoi", "atol", "itoa", "ltoa", "abs", "labs", "rand", "srand", "exit",
        "isdigit", "isxdigit", "isupper", "islower", "isalpha", "isalnum", "isspace", "iscntrl", "isprint",
        "isgraph", "ispunct", "toupper", "tolower"};
    return names;
}

// How the program declares its own function above the uses: a prototype
// (with a placement or debug word, or static), or not at all (the kit's
// declaration is in force at the uses).
struct OwnDeclaration {
    const char* name;
    const char* words;   // before "int NAME(int a, int b)"
    bool prototype;
};
const OwnDeclaration kOwnDeclarations[] = {
    {"prototype", "", true},       {"static", "static ", true}, {"xmem", "xmem ", true},
    {"root", "root ", true},       {"nodebug", "nodebug ", true}, {"none", "", false},
};

// How its address is taken above its definition.
enum class AddressUse { Table, Assignment, Cast, Call };
constexpr int kAddressUses = 4;

// When the kit's bodies are fetched while the program goes on: by the many
// names waiting for a definition, or by #flushlib.
enum class EarlyFetch { PendingNames, Flushlib };

struct KitNameProgram {
    int declaration;   // of kOwnDeclarations
    int rotation;      // the name k takes address use (k + rotation) % 4
    EarlyFetch fetch;
};

AddressUse addressUseOf(size_t k, int rotation)
{
    return static_cast<AddressUse>((k + static_cast<size_t>(rotation)) % kAddressUses);
}

// Every kit name defined by the program as int NAME(int a, int b), giving
// a * (k + 2) + b for the k-th name; R(k) is NAME(k, 3) reached through
// the address taken above the definition. Without a declaration of the
// program's own a call would be checked against the kit's prototype, so
// such names' calls go through a cast.
std::string kitNameProgram(const KitNameProgram& p, std::vector<int32_t>& results)
{
    const OwnDeclaration& declaration = kOwnDeclarations[p.declaration];
    const std::vector<std::string>& names = kitFunctionNames();
    std::string declarations, table, assignments, calls, reads, definitions;
    int tableSize = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        const std::string index = std::to_string(k);
        if (declaration.prototype)
            declarations += std::string(declaration.words) + "int " + name + "(int a, int b);\n";
        AddressUse use = addressUseOf(k, p.rotation);
        if (use == AddressUse::Call && !declaration.prototype)
            use = AddressUse::Cast;
        switch (use) {
        case AddressUse::Table:
            table += (tableSize ? ", " : "") + name;
            reads += "    R(" + index + ", table[" + std::to_string(tableSize++) + "](" + index + ", 3));\n";
            break;
        case AddressUse::Assignment:
            assignments += "    fp[" + index + "] = " + name + ";\n";
            reads += "    R(" + index + ", fp[" + index + "](" + index + ", 3));\n";
            break;
        case AddressUse::Cast:
            assignments += "    fp[" + index + "] = (int (*)())" + name + ";\n";
            reads += "    R(" + index + ", fp[" + index + "](" + index + ", 3));\n";
            break;
        case AddressUse::Call:
            calls += "    R(" + index + ", " + name + "(" + index + ", 3));\n";
            break;
        }
        definitions += std::string(declaration.words) + "int " + name + "(int a, int b)\n{\n    return a * " +
                       std::to_string(k + 2) + " + b;\n}\n";
        results.push_back(static_cast<int32_t>(k * (k + 2) + 3));
    }
    std::string text = declarations;
    text += "int (*table[" + std::to_string(std::max(tableSize, 1)) + "])() = { " + (tableSize ? table : "0") +
            " };\nint (*fp[" + std::to_string(names.size()) + "])();\n";
    text += "void takeAddresses()\n{\n" + assignments + "}\nvoid callAbove()\n{\n" + calls + "}\n";
    if (p.fetch == EarlyFetch::Flushlib) {
        text += "#flushlib\n";
    } else {
        // More names waiting for a definition than the compiler keeps
        // before it fetches the kit's bodies.
        std::string waiting;
        for (int n = 0; n < 70; ++n) {
            text += "int w" + std::to_string(n) + "(void);\n";
            waiting += (n ? ", w" : "w") + std::to_string(n);
        }
        text += "int (*waiting[])() = { " + waiting + " };\n";
        for (int n = 0; n < 70; ++n)
            definitions += "int w" + std::to_string(n) + "(void) { return " + std::to_string(n) + "; }\n";
    }
    text += definitions;
    text += "int main()\n{\n    takeAddresses();\n    callAbove();\n" + reads + "    return 0;\n}\n";
    return text;
}

std::vector<KitNameProgram> kitNamePrograms()
{
    std::vector<KitNameProgram> programs;
    for (int declaration = 0; declaration < static_cast<int>(std::size(kOwnDeclarations)); ++declaration)
        for (int rotation = 0; rotation < kAddressUses; ++rotation)
            programs.push_back({declaration, rotation, rotation % 2 ? EarlyFetch::Flushlib : EarlyFetch::PendingNames});
    return programs;
}

struct KitNamePrograms {
    static std::string rowName(int row)
    {
        const KitNameProgram p = kitNamePrograms()[static_cast<size_t>(row)];
        return std::string(kOwnDeclarations[p.declaration].name) + "_rotation" + std::to_string(p.rotation) +
               (p.fetch == EarlyFetch::Flushlib ? "_flushlib" : "_pending");
    }
    static std::string rowDescription(int row) { return rowName(row); }
};
using KitNameCase = TableCase<KitNamePrograms>;

std::vector<KitNameCase> kitNameCases()
{
    std::vector<KitNameCase> cases;
    for (int row = 0; row < static_cast<int>(kitNamePrograms().size()); ++row)
        for (int cpu : {kMakerCpu, kZ180Cpu})
            cases.push_back({row, cpu, true});
    return cases;
}

// Every kit function the program defines itself, declared every way, its
// address taken every way above the definition, while the kit's bodies are
// fetched in the middle of the program: the program's own functions serve
// (no kit module defines them a second time, no "never defined").
class KitNamesBelowAnEarlyFetchTest : public GeneratedProgramTest, public testing::WithParamInterface<KitNameCase> {};

TEST_P(KitNamesBelowAnEarlyFetchTest, TheProgramsOwnFunctionsServe)
{
    std::vector<int32_t> results;
    const std::string text = kitNameProgram(kitNamePrograms()[static_cast<size_t>(GetParam().row)], results);
    std::vector<ExpectedBytes> expected;
    for (size_t n = 0; n < results.size(); ++n)
        expected.push_back({"R(" + std::to_string(n) + ")", static_cast<uint16_t>(4 * n), longBytes(results[n])});
    folder_.addFile("prog.c", std::string(kHead) + text);
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("prog.c", GetParam().cpu, GetParam().ideSettings, lines));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(" error "), std::string::npos) << line;
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("prog.c", simulator, kRamStart, kRamEnd, kStepLimit));
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "result"), 0) << "of " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(KitNames, KitNamesBelowAnEarlyFetchTest, testing::ValuesIn(kitNameCases()),
                         tableCaseName<KitNamePrograms>);

// ---- Names inside a function named like the run-time routines ----------------

// How a function's own names take the routines' names.
enum class InnerName { Local, Parameter, BlockStatic, StatementLabel, StructTag, Macro };
struct InnerNameForm {
    const char* name;
    InnerName form;
};
const InnerNameForm kInnerNameForms[] = {
    {"local", InnerName::Local},          {"parameter", InnerName::Parameter},
    {"block_static", InnerName::BlockStatic}, {"statement_label", InnerName::StatementLabel},
    {"struct_tag", InnerName::StructTag}, {"macro", InnerName::Macro},
};

// The routines the code generator writes into lines of its own (negation,
// complement and '!' of each type, the zero tests, the block copy): few
// enough for a parameter list.
const std::vector<std::string>& routinesOfGeneratedLines()
{
    static const std::vector<std::string> names = {"swap4_",  "c_neg",  "c_not",    "c_com",     "L_com",
                                                   "L_neg",   "F_neg",  "L_not",    "F_not",     "long_0",
                                                   "flt_0",   "doldir_s", "ldir_func", "bound_e", "xmem_next_page"};
    return names;
}

// A function whose own names (of the form) are the routines' names, doing
// the operations that call them; R(0) and R(1) are what C gives
// (v = -37, l = 123456, f = 2.5; worked out by hand and on a host with a
// 16-bit int model).
std::string innerNameProgram(InnerName form)
{
    const std::vector<std::string> names =
        form == InnerName::Parameter ? routinesOfGeneratedLines() : routineNames();
    std::string macros, parameters, declarations, labels;
    for (const std::string& name : names) {
        switch (form) {
        case InnerName::Local: declarations += "    int " + name + ";\n"; break;
        case InnerName::Parameter: parameters += ", int " + name; break;
        case InnerName::BlockStatic: declarations += "    static int " + name + ";\n"; break;
        case InnerName::StatementLabel: labels += name + ":\n"; break;
        case InnerName::StructTag: declarations += "    struct " + name + " { int m; };\n"; break;
        case InnerName::Macro: macros += "#define " + name + " 1\n"; break;
        }
    }
    std::string arguments;
    if (form == InnerName::Parameter)
        for (size_t n = 0; n < names.size(); ++n)
            arguments += ", 0";
    return macros + R"(struct big { long a; long b; int c[6]; };
struct big src, dst;
long first(int v, long l, float f)" +
           parameters + R"()
{
)" + declarations +
           R"(    long r;
    r = -v;
    r += !v;
    r += ~v;
    r += ~l;
    r += -l;
    r += !l;
    r += (long)(-f);
    r += !f;
)" + labels + R"(    if (l)
        r += 1000;
    if (f)
        r += 2000;
    dst = src;
    r += dst.c[5];
    r += v * 3;
    r += v / 2;
    r += v % 5;
    r += v << 2;
    r += v >> 1;
    r += (unsigned)v >> 3;
    r += l * 3 + l / 7 + l % 9;
    return r;
}
long second(long l, float f)
{
    return (long)(f * 4.0 + f / 2.0) + (l < 200000L) + (l == 123456L) + (unsigned long)l / 3UL + (l >> 3) +
           (l << 1) + (l & 0xFFF) + (l | 1) + (l ^ 0xFF);
}
int main()
{
    src.c[5] = 77;
    R(0, first(-37, 123456L, 2.5)" +
           arguments + R"());
    R(1, second(123456L, 2.5));
    return 0;
}
)";
}

struct InnerNamePrograms {
    static std::string rowName(int row) { return kInnerNameForms[row].name; }
    static std::string rowDescription(int row) { return std::string("routine names as a ") + kInnerNameForms[row].name; }
};
using InnerNameCase = TableCase<InnerNamePrograms>;

// A local, parameter, block-scope static, statement label, structure tag or
// macro of the program named like a run-time routine hides nothing from the
// code the compiler generates: its own calls still reach the routine.
class RoutineNamesInsideAFunctionTest : public GeneratedProgramTest,
                                         public testing::WithParamInterface<InnerNameCase> {};

TEST_P(RoutineNamesInsideAFunctionTest, TheCompilersOwnCallsReachTheRoutines)
{
    folder_.addFile("prog.c", std::string(kHead) + innerNameProgram(kInnerNameForms[GetParam().row].form));
    std::vector<std::string> lines;
    ASSERT_TRUE(compilesClean("prog.c", GetParam().cpu, GetParam().ideSettings, lines));
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(" error "), std::string::npos) << line;
    sim::Simulator simulator(simulatorCpu(GetParam().cpu));
    ASSERT_TRUE(runsToExit("prog.c", simulator, kRamStart, kRamEnd, kStepLimit));
    const std::vector<ExpectedBytes> expected = {{"R(0)", 0, longBytes(152131)}, {"R(1)", 4, longBytes(551125)}};
    EXPECT_EQ(countWrongResults(simulator, kResultArea, expected, "result"), 0);
}

INSTANTIATE_TEST_SUITE_P(InnerNames, RoutineNamesInsideAFunctionTest,
                         testing::ValuesIn(allCases<InnerNameCase>(static_cast<int>(std::size(kInnerNameForms)))),
                         tableCaseName<InnerNamePrograms>);

INSTANTIATE_TEST_SUITE_P(ProgramNames, ProgramNamesRunTest,
                         testing::ValuesIn(allCases<Case>(static_cast<int>(programs().size()))),
                         tableCaseName<Programs>);

}  // namespace
