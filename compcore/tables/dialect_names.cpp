// The names the dialect keeps for itself (see dialect_names.h).
#include "compcore/tables/dialect_names.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// Keeps the table of names that a program may not take and looks names up in it by exact text. One
// part is written out; the conversion routines are generated from a small type table and joined to
// it at the first lookup, after which the table no longer changes. The macro and routine lookups
// both go through dialectName and then narrow its answer by kind. A separate set shared by three
// functions remembers names already refused. It belongs to one compile, so it has to be emptied
// before the next one, or old refusals would still count.
constexpr DialectNameKind kRoutine = DialectNameKind::Routine;
constexpr DialectNameKind kMacro = DialectNameKind::Macro;

// The names written out one by one, with what each does.
const DialectName kListedNames[] = {
    // 16-bit operators.
    {"c_mult", kRoutine, "the run-time routine of int multiplication ('*' on the Z180)"},
    {"c_div", kRoutine, "the run-time routine of int division and remainder ('/' and '%')"},
    {"c_udv", kRoutine, "the run-time routine of unsigned int division and remainder ('/' and '%')"},
    {"c_divt", kRoutine, "the run-time routine of int division by a power of two"},
    {"c_asl", kRoutine, "the run-time routine of the int left shift ('<<')"},
    {"c_asr", kRoutine, "the run-time routine of the int right shift ('>>')"},
    {"c_usr", kRoutine, "the run-time routine of the unsigned int right shift ('>>')"},
    {"c_neg", kRoutine, "the run-time routine of int negation (unary '-')"},
    {"c_com", kRoutine, "the run-time routine of the int complement ('~')"},
    {"c_not", kRoutine, "the run-time routine of the int '!'"},
    {"o_", kRoutine, "the run-time routine of the int '|'"},
    {"a_", kRoutine, "the run-time routine of the int '&'"},
    {"x_", kRoutine, "the run-time routine of the int '^'"},
    {"e_", kRoutine, "the run-time routine of the int '=='"},
    {"n_", kRoutine, "the run-time routine of the int '!='"},
    // 32-bit operators.
    {"L_add", kRoutine, "the run-time routine of long addition ('+')"},
    {"L_sub", kRoutine, "the run-time routine of long subtraction ('-')"},
    {"G_mul", kRoutine, "the run-time routine of long multiplication ('*')"},
    {"L_div", kRoutine, "the run-time routine of long division ('/')"},
    {"G_div", kRoutine, "the run-time routine of unsigned long division ('/')"},
    {"L_mod", kRoutine, "the run-time routine of the long remainder ('%')"},
    {"G_mod", kRoutine, "the run-time routine of the unsigned long remainder ('%')"},
    {"L_asl", kRoutine, "the run-time routine of the long left shift ('<<')"},
    {"L_asr", kRoutine, "the run-time routine of the long right shift ('>>')"},
    {"G_asr", kRoutine, "the run-time routine of the unsigned long right shift ('>>')"},
    {"L_or", kRoutine, "the run-time routine of the long '|'"},
    {"L_xor", kRoutine, "the run-time routine of the long '^'"},
    {"L_and", kRoutine, "the run-time routine of the long '&'"},
    {"L_neg", kRoutine, "the run-time routine of long negation (unary '-')"},
    {"L_com", kRoutine, "the run-time routine of the long complement ('~')"},
    {"L_not", kRoutine, "the run-time routine of the long '!'"},
    {"long_0", kRoutine, "the run-time routine that tests a long for zero"},
    {"swap4_", kRoutine, "the run-time routine that exchanges a long in registers with one on the stack"},
    {"eq_4", kRoutine, "the run-time routine of the long '=='"},
    {"neq_4", kRoutine, "the run-time routine of the long '!='"},
    {"cl_eq", kRoutine, "the run-time routine of the long '=='"},
    {"cl_ne", kRoutine, "the run-time routine of the long '!='"},
    {"cl_lt", kRoutine, "the run-time routine of the long '<'"},
    {"cl_gt", kRoutine, "the run-time routine of the long '>'"},
    {"cl_le", kRoutine, "the run-time routine of the long '<='"},
    {"cl_ge", kRoutine, "the run-time routine of the long '>='"},
    {"cg_eq", kRoutine, "the run-time routine of the unsigned long '=='"},
    {"cg_ne", kRoutine, "the run-time routine of the unsigned long '!='"},
    {"cg_lt", kRoutine, "the run-time routine of the unsigned long '<'"},
    {"cg_gt", kRoutine, "the run-time routine of the unsigned long '>'"},
    {"cg_le", kRoutine, "the run-time routine of the unsigned long '<='"},
    {"cg_ge", kRoutine, "the run-time routine of the unsigned long '>='"},
    // Float operators.
    {"F_add", kRoutine, "the run-time routine of float addition ('+')"},
    {"F_sub", kRoutine, "the run-time routine of float subtraction ('-')"},
    {"F_mul", kRoutine, "the run-time routine of float multiplication ('*')"},
    {"F_div", kRoutine, "the run-time routine of float division ('/')"},
    {"F_neg", kRoutine, "the run-time routine of float negation (unary '-')"},
    {"F_not", kRoutine, "the run-time routine of the float '!'"},
    {"flt_0", kRoutine, "the run-time routine that tests a float for zero"},
    {"cf_eq", kRoutine, "the run-time routine of the float '=='"},
    {"cf_ne", kRoutine, "the run-time routine of the float '!='"},
    {"cf_lt", kRoutine, "the run-time routine of the float '<'"},
    {"cf_gt", kRoutine, "the run-time routine of the float '>'"},
    {"cf_le", kRoutine, "the run-time routine of the float '<='"},
    {"cf_ge", kRoutine, "the run-time routine of the float '>='"},
    // Memory.
    {"llong_", kRoutine, "the run-time routine that loads a long through a pointer"},
    {"llong_s", kRoutine, "the run-time routine that loads a shared long through a pointer"},
    {"slong_", kRoutine, "the run-time routine that stores a long through a pointer"},
    {"slong_s", kRoutine, "the run-time routine that stores a shared long through a pointer"},
    {"slong_ss", kRoutine, "the run-time routine that stores a shared long through a pointer"},
    {"st4_", kRoutine, "the run-time routine that stores a 4-byte constant through a pointer"},
    {"st4_s", kRoutine, "the run-time routine that stores a 4-byte constant in a shared variable"},
    {"st4_ss", kRoutine, "the run-time routine that stores a 4-byte constant in a shared variable"},
    {"ldir_func", kRoutine, "the run-time routine that copies a structure upward"},
    {"lddr_func", kRoutine, "the run-time routine that copies a structure downward"},
    {"doldir_s", kRoutine, "the run-time routine that copies a shared structure"},
    {"_switch", kRoutine, "the run-time routine of the switch statement"},
    // The bit built-ins.
    {"BIT", kRoutine, "the built-in that tests a bit in memory"},
    {"RES", kRoutine, "the built-in that clears a bit in memory"},
    {"SET", kRoutine, "the built-in that sets a bit in memory"},
    {"IBIT", kRoutine, "the built-in that tests a bit of an internal I/O port"},
    {"IRES", kRoutine, "the built-in that clears a bit of an internal I/O port"},
    {"ISET", kRoutine, "the built-in that sets a bit of an internal I/O port"},
    {"EBIT", kRoutine, "the built-in that tests a bit of an external I/O port"},
    {"ERES", kRoutine, "the built-in that clears a bit of an external I/O port"},
    {"ESET", kRoutine, "the built-in that sets a bit of an external I/O port"},
    // Function frames and interrupts.
    {"sspixffn_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"sspixff_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"sspixfn_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"sspixf_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"sspixrffw_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"sspixrff_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"sspixrf_", kRoutine, "a run-time routine that sets up a function's frame"},
    {"rspixffn_", kRoutine, "a run-time routine that ends a function's frame"},
    {"rspixff_", kRoutine, "a run-time routine that ends a function's frame"},
    {"rspixfn_", kRoutine, "a run-time routine that ends a function's frame"},
    {"rspixf_", kRoutine, "a run-time routine that ends a function's frame"},
    {"rspixrff_", kRoutine, "a run-time routine that ends a function's frame"},
    {"rspixrf_", kRoutine, "a run-time routine that ends a function's frame"},
    {"entint_", kRoutine, "the run-time routine that saves the registers at an interrupt function's entry"},
    {"intr1", kRoutine, "a run-time routine that restores the registers at an interrupt function's end"},
    {"intr2", kRoutine, "a run-time routine that restores the registers at an interrupt function's end"},
    {"intr3", kRoutine, "a run-time routine that restores the registers at an interrupt function's end"},
    // Costatements, slices and cofunctions.
    {"funcblk_entry", kRoutine, "the run-time routine that enters a costatement"},
    {"funcblk_exit", kRoutine, "the run-time routine that leaves a costatement"},
    {"funcblk_init", kRoutine, "the run-time routine that starts the costatements before main"},
    {"__slice_entry", kRoutine, "the run-time routine that enters a slice statement"},
    {"__slice_exit", kRoutine, "the run-time routine that leaves a slice statement"},
    {"__slice_waitfor", kRoutine, "the run-time routine of waitfor in a slice"},
    {"__slice_yield", kRoutine, "the run-time routine of yield in a slice"},
    {"__slice_abort", kRoutine, "the run-time routine of abort in a slice"},
    {"cofprolog_", kRoutine, "the run-time routine that enters a cofunction"},
    {"scofprolog_", kRoutine, "the run-time routine that enters a single-user cofunction"},
    {"cofepilog_", kRoutine, "the run-time routine that leaves a cofunction"},
    {"scofepilog_", kRoutine, "the run-time routine that leaves a single-user cofunction"},
    {"__scofabandon", kRoutine, "the run-time routine that abandons a single-user cofunction"},
    {"__wfdheader", kRoutine, "the run-time routine that starts a waitfordone"},
    // Checks, start-up and the BIOS.
    {"bound_e", kRoutine, "the routine the run-time pointer check calls when it fails"},
    {"abound_e", kRoutine, "the routine the run-time index check calls when it fails"},
    {"dkStartup", kRoutine, "the BIOS's routine that the start-up code calls first"},
    {"dkInitDebug", kRoutine, "the BIOS's routine that the start-up code calls to start the debug kernel"},
    {"premain", kRoutine, "the routine that runs the start-up chains and then main"},
    {"__xexit", kRoutine, "the routine the program ends through"},
    {"__xexit__", kRoutine, "the routine of the run-time error trap"},
    {"_b_all", kRoutine, "the bouncer through which an xmem function is called"},
    {"vrst30", kRoutine, "the restart vector of the calls of xmem functions"},
    {"xmem_next_page", kRoutine, "the routine that xmem code calls where it runs past its window"},
    {"alloc_h", kRoutine, "the start-up code's heap pointer"},
    {"_GLOBAL_INIT", kRoutine, "the chain of the #GLOBAL_INIT sections, run before main"},
    {"_loophead", kRoutine, "the chain run at the top of each pass of the program's loop"},
    {"_loopinit", kRoutine, "the chain that frees the single-user cofunctions' instances"},
    {"biosmain", kRoutine, "the BIOS's entry"},
    {"prog_param", kRoutine, "the BIOS's program parameter block, which the compile places"},
    {"vr_timestamp", kRoutine, "the BIOS's time stamp of the compile, which the compile places"},
    // Macros the compiler defines.
    {"Z180", kMacro, "the predefined macro of the Z180's CPU number (0)"},
    {"KX5", kMacro, "the predefined macro of the maker's CPU number (1)"},
    {"I8086", kMacro, "a predefined macro of a CPU number (2)"},
    {"I80186", kMacro, "a predefined macro of a CPU number (3)"},
    {"I80286", kMacro, "a predefined macro of a CPU number (4)"},
    {"I80386", kMacro, "a predefined macro of a CPU number (5)"},
    {"TARGETCPU", kMacro, "the predefined macro that names the CPU compiled for"},
    {"NO_BIOS", kMacro, "the predefined macro that says whether the image leaves out the BIOS"},
    {"DEBUG_RST", kMacro, "the predefined macro that says whether the program runs under the debugger"},
    {"BIOSCODE", kMacro, "the predefined macro that says the BIOS is compiled"},
    {"_TARGETLESS_COMPILE_", kMacro, "the predefined macro that says the compile writes image files"},
    {"_BIOSBAUD_", kMacro, "the predefined macro of the BIOS's link rate"},
    {"_ID_BLOCK_SIZE_", kMacro, "the predefined macro of the board's ID block size"},
    {"_ID_BLOCK_PTR_", kMacro, "the predefined macro of the board's ID block address"},
    {"_SECTOR_SIZE_", kMacro, "the predefined macro of the flash's sector size"},
    {"_RAM_", kMacro, "the predefined macro that says the program runs in RAM"},
    {"_FAST_RAM_", kMacro, "the predefined macro that says the program runs in fast RAM"},
    {"_FLASH_", kMacro, "the predefined macro that says the program runs in flash"},
    {"_CRYSTAL_SPEED_", kMacro, "the predefined macro of the board's clock in Hz"},
    {"_FREQ_DIV_19200_", kMacro, "the predefined macro of the clock divider for 19200 baud"},
    {"_RAM_SIZE_", kMacro, "the predefined macro of the board's RAM size"},
    {"_FLASH_SIZE_", kMacro, "the predefined macro of the board's flash size"},
    {"_BOARD_TYPE_", kMacro, "the predefined macro of the board's ID"},
    {"_CPU_ID_", kMacro, "the predefined macro of the board's CPU"},
    {"__SEPARATE_INST_DATA__", kMacro, "the predefined macro of separate instruction and data space"},
    // Macros the compile reads from the BIOS.
    {"STACKORG", kMacro, "the BIOS's macro of the stack's origin"},
    {"FLASH_SIZE", kMacro, "the BIOS's macro of the flash size in 4 KB units"},
};

// The conversions, named by the letters of the types they convert between:
// C char, I int, U unsigned, L long, G unsigned long, F float; the stack
// forms "X__Y", the register forms "Xx_Yy" (H for HL, B for BC:DE).
struct ConversionType {
    // Forms the stack name and also serves as the type's identity when buildNames skips a
    // conversion of a type to itself, so it must differ from row to row.
    char letter;
    // Used on either side of the underscore: the same text stands for the type as source and as
    // target, so "Bl" gives both "Bl_Hc" and "Hc_Bl".
    const char* registerForm;
    // Wording for the role text only; it plays no part in the generated routine names.
    const char* name;
};
// Each row is paired with the five others, so six rows give 6 * 5 = 30 conversions and, with two
// forms each, 60 names. Another row would add names for both directions with every type already
// here, which is right only if the run-time has all those routines.
const ConversionType kConversionTypes[] = {
    {'C', "Hc", "char"}, {'I', "Hi", "int"},   {'U', "Hu", "unsigned"},
    {'L', "Bl", "long"}, {'G', "Bg", "unsigned long"}, {'F', "Bf", "float"},
};

// Holds copies of the texts, so a caller's buffer may change or go away after a name is noted. It
// is separate from the name table, which stays the same from compile to compile.
std::set<std::string> gRefusedNames;

// Copies the listed names, then adds two entries for each ordered pair of different types. It
// works in two passes, first making all the texts and then the entries that point into them,
// because DialectName holds bare pointers and owns nothing. It is meant to run once, from
// dialectNames: a second run would append to the same static texts and could move strings that the
// first table still points to.
std::vector<DialectName> buildNames()
{
    // The listed entries come first and keep their order; the generated ones follow them, so
    // anyone walking the table meets the conversions last.
    std::vector<DialectName> names(std::begin(kListedNames), std::end(kListedNames));
    // The texts live as long as the table: kept in static storage.
    static std::vector<std::string> texts;
    // Room for 144 strings, counted as 2 forms of 6 * 6 pairs with a name and a role each. The
    // pairs of equal types are skipped, so 30 * 4 = 120 are used and the vector does not
    // reallocate while it is filled.
    texts.reserve(2 * 6 * 6 * 2);
    // The source type varies slowest: all conversions from char come first, beginning with char to
    // int, then those from int, and so on.
    for (const ConversionType& from : kConversionTypes) {
        for (const ConversionType& to : kConversionTypes) {
            // A value already of the wanted type needs no conversion, so no name such as "C__C" or
            // "Hc_Hc" is reserved.
            if (from.letter == to.letter)
                continue;
            // Shared by both forms of the pair; the endings added below tell them apart. For char
            // to long it reads "the run-time routine that converts char to long".
            const std::string role =
                std::string("the run-time routine that converts ") + from.name + " to " + to.name;
            // Four strings go in for each pair, a name always directly before its role. The loop
            // after this one depends on that alternation. For char to long the names are "C__L"
            // here and "Hc_Bl" below.
            texts.push_back(std::string(1, from.letter) + "__" + to.letter);
            texts.push_back(role + " on the stack");
            // The single underscore sets the register form apart from the stack form with its two,
            // so the two names of a pair cannot clash.
            texts.push_back(std::string(from.registerForm) + "_" + to.registerForm);
            texts.push_back(role + " in registers");
        }
    }
    // Pointers are taken only now that the vector has stopped growing. Short strings usually keep
    // their characters inside the string object, so growth after this point could leave a c_str()
    // pointing at freed memory. The step of 2 reads index i as the name and i + 1 as the role.
    for (size_t i = 0; i < texts.size(); i += 2)
        names.push_back({texts[i].c_str(), kRoutine, texts[i + 1].c_str()});
    return names;
}

}  // namespace

// Gives the whole table by reference; entries found in it may be kept as pointers for the rest of
// the run, since the vector is const once built.
const std::vector<DialectName>& dialectNames()
{
    // Built at the first call and not during static initialisation, so code that runs before main
    // can ask for a name too. The language makes this initialisation happen just once, which
    // buildNames relies on.
    static const std::vector<DialectName> names = buildNames();
    return names;
}

// Searches from the front and compares with case, so "BIT" is found and "bit" is not. Were a name
// entered twice, the earlier entry would answer. The result points into the shared table and must
// not be freed.
const DialectName* dialectName(const char* name)
{
    // Null and empty names count as free to take; the test also keeps a null pointer away from
    // strcmp.
    if (!name || !*name)
        return nullptr;
    for (const DialectName& entry : dialectNames())
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

// Looks through the whole table and checks the kind afterwards: "Z180" gives its entry, while
// "c_mult" gives null although the dialect owns it. Null here therefore does not mean that the
// program may use the name; only dialectName answers that.
const DialectName* dialectMacro(const char* name)
{
    const DialectName* entry = dialectName(name);
    // The entry is tested first because dialectName gives null for unknown names as well as for
    // null and empty ones.
    return entry && entry->kind == DialectNameKind::Macro ? entry : nullptr;
}

// Counterpart of dialectMacro. Every entry has one of the two kinds, so a name in the table is
// found by exactly one of the two functions. The bit built-ins and symbols such as "alloc_h" are
// entered as routines and are found here.
const DialectName* dialectRoutine(const char* name)
{
    const DialectName* entry = dialectName(name);
    return entry && entry->kind == DialectNameKind::Routine ? entry : nullptr;
}

// Records the name without checking that it is in the table; that decision is the caller's. The
// name must not be null, since a std::string is made from it.
void noteRefusedDialectName(const char* name)
{
    // Noting a name twice changes nothing, as a set keeps one copy.
    gRefusedNames.insert(name);
}

// Tells whether the name was noted since the last forgetRefusedDialectNames. It compares the exact
// text and does not consult the table, so a reserved name that no program definition has tried to
// take gives false.
bool wasRefusedDialectName(const char* name)
{
    // The test for an empty set comes first so that a compile without refusals, the usual case,
    // does not build a std::string for each query. Once the set holds something, the name must not
    // be null.
    return !gRefusedNames.empty() && gRefusedNames.count(name) != 0;
}

// Empties only the refusals. The name table survives, so the next compile does not build it again.
void forgetRefusedDialectNames()
{
    gRefusedNames.clear();
}
