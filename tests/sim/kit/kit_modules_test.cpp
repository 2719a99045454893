// The kit's libraries as the library scanner reads them: every routine the
// generated code and the start-up code call has exactly one module, and every
// name a module lists is a label of its assembly on both CPUs.
#include "tests/sim/kit/kit_fixture.h"

#include <map>

namespace {

using KitModulesTest = KitTest;

// A name added here must be listed by exactly one library module and be a label on both CPUs. The
// type conversions are left out because conversionNames builds them from the type letters.
const char* const kCalledNames[] = {
    // 16-bit integers
    "c_mult", "c_div", "c_udv", "c_divt", "c_asl", "c_asr", "c_usr", "c_neg", "c_not", "c_com", "o_", "a_", "x_",
    "e_", "n_",
    // 32-bit integers and floats
    "L_add", "L_sub", "G_mul", "L_div", "G_div", "L_mod", "G_mod", "L_asl", "L_asr", "G_asr", "L_or", "L_xor",
    "L_and", "F_add", "F_sub", "F_mul", "F_div", "eq_4", "neq_4", "cl_lt", "cl_gt", "cl_le", "cl_ge", "cg_lt",
    "cg_gt", "cg_le", "cg_ge", "cf_eq", "cf_ne", "cf_lt", "cf_gt", "cf_le", "cf_ge", "L_neg", "L_com", "F_neg",
    "L_not", "F_not", "long_0", "flt_0", "swap4_",
    // loads, stores, block moves, switch, bits
    "llong_", "llong_s", "slong_", "slong_s", "slong_ss", "st4_", "st4_s", "st4_ss", "doldir_s", "ldir_func",
    "lddr_func", "_switch", "BIT", "RES", "SET", "IBIT", "IRES", "ISET", "EBIT", "ERES", "ESET",
    // frames and interrupts
    "sspixffn_", "rspixffn_", "sspixff_", "rspixff_", "sspixfn_", "rspixfn_", "sspixf_", "rspixf_", "sspixrffw_",
    "rspixrff_", "sspixrff_", "sspixrf_", "rspixrf_", "entint_", "intr1", "intr2", "intr3",
    // start-up and error checks
    "dkStartup", "dkInitDebug", "premain", "alloc_h", "bfree", "__xexit", "__xexit__", "bound_e", "abound_e",
    "_b_all", "vrst30", "kit_vectors",
    // costatements and slices
    "funcblk_entry", "funcblk_exit", "funcblk_init", "__slice_entry", "__slice_exit", "__slice_waitfor",
    "__slice_yield", "__slice_abort",
    // cofunctions and waitfordone
    "cofprolog_", "scofprolog_", "cofepilog_", "scofepilog_", "__scofabandon", "__wfdheader"};

// Six letters give 6 * 5 = 30 ordered pairs of different types.
const char kTypeLetters[] = "CIULGF";

// Picks the register letter in a conversion's name: H for these three types and B for the others.
bool isRegisterLetter(char letter)
{
    return letter == 'C' || letter == 'I' || letter == 'U';
}

// The 30 stack and the 30 register conversions.
std::vector<std::string> conversionNames()
{
    std::vector<std::string> names;
    // The copy into std::string stops before the terminating zero, which a loop over the array
    // itself would visit as a seventh letter.
    for (const char from : std::string(kTypeLetters))
        for (const char to : std::string(kTypeLetters)) {
            if (from == to)
                continue;
            names.push_back(std::string{from, '_', '_', to});
            // Works only for the capital letters in the table.
            const auto lower = [](char c) { return static_cast<char>(c - 'A' + 'a'); };
            names.push_back(std::string{isRegisterLetter(from) ? 'H' : 'B', lower(from), '_',
                                        isRegisterLetter(to) ? 'H' : 'B', lower(to)});
        }
    return names;
}

TEST_P(KitModulesTest, EveryCalledNameHasExactlyOneModuleAndIsDefined)
{
    // Counts listings, not modules, so a name repeated within one module would also reach 2.
    std::map<std::string, int> moduleCount;
    for (const KitModule& module : modules())
        for (const std::string& name : module.names)
            ++moduleCount[name];
    std::vector<std::string> wanted(std::begin(kCalledNames), std::end(kCalledNames));
    const std::vector<std::string> conversions = conversionNames();
    wanted.insert(wanted.end(), conversions.begin(), conversions.end());
    for (const std::string& name : wanted) {
        // Looking up a name that no module lists creates it with 0, so a missing name and a
        // duplicate both fail here, and the message shows which by the count.
        EXPECT_EQ(moduleCount[name], 1) << name;
        EXPECT_TRUE(defined(name)) << name;
    }
}

// Starts from the modules instead of the list of called names, so it also covers names that a
// library offers but that list does not mention.
TEST_P(KitModulesTest, EveryListedNameIsALabelOfItsModule)
{
    for (const KitModule& module : modules())
        for (const std::string& name : module.names)
            EXPECT_TRUE(defined(name)) << name << " in " << module.library;
}

TEST_P(KitModulesTest, TheVectorModuleHoldsTheRestartsAtTheirOffsets)
{
    // The restarts are checked relative to the module's label, wherever it was placed. Offset 0x28
    // holds a plain RET.
    const uint16_t base = entry("kit_vectors");
    EXPECT_EQ(sim().peek8(base + 0x28), 0xC9);
    EXPECT_EQ(sim().peek8(base + 0x30), 0xC3);
    // The word after the JP opcode is its target. Control passes from offset 0x30 to vrst30, which
    // is itself a JP to _b_all, so the second jump can be redirected without touching the vectors.
    EXPECT_EQ(sim().peek16(base + 0x31), entry("vrst30"));
    EXPECT_EQ(sim().peek8(entry("vrst30")), 0xC3);
    EXPECT_EQ(sim().peek16(entry("vrst30") + 1), entry("_b_all"));
}

// Both CPUs are needed because the module names are checked against the labels assembled for each.
INSTANTIATE_TEST_SUITE_P(BothCpus, KitModulesTest, ::testing::Values(sim::Cpu::Kx5, sim::Cpu::Z180), cpuName);

}  // namespace
