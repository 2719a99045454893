// Fuzz driver of the preprocessor: each input is a program file, read as a
// compile reads it (prologue, program, "#use"d headers and the bodies of
// library modules it names) through logical lines, directives, macros and
// conditional compilation.
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"

#include "compcore/base/target_cpu.h"
#include "compcore/tables/compile_tables.h"
#include "compcore/tables/limits_file.h"

#include <windows.h>

namespace {

constexpr uint16_t kSymbolLimit = 2000;

class PreprocessorTarget : public FuzzTarget {
public:
    const char* name() const override { return "preprocessor"; }

    void setUp() override
    {
        setUpCompilerServices();
        installFixtureLibraries();
        loadLibraries();
        // The conditions of "#if" are compiled: names are looked up in the
        // symbol tables.
        gLimitSym = kSymbolLimit;
        initCompilerTables();
        selectEmitCacheSet(0);
    }

    std::vector<std::string> corpus() override
    {
        std::vector<std::string> inputs = corpusOf("preprocessor");
        for (const std::string& library : libraryFixtureCorpus())
            inputs.push_back(library);
        return inputs;
    }

    std::vector<std::string> tokens() override
    {
        return {"#define",  "#undef",   "#if",      "#ifdef",    "#ifndef",  "#elif",   "#else",  "#endif",
                "#use",     "#asm",     "#endasm",  "#error",    "#warns",   "#warnt",  "#undef", "#memmap",
                "#class",   "#nodebug", "#debug",   "#pragma",   "#line",    "#include", "#",     "##",
                "defined",  "(",        ")",        ",",         "\\",       "\\\r\n",  "/*",     "*/",
                "//",       "\"",       "'",        "\"mathx.lib\"", "mathx.lib", "secret.lib", "DEFAULT.H",
                "A",        "B",        "F(x)",     "F(",        "G(a,b)",   "a##b",    "#x",     "__LINE__",
                "__FILE__", "__DATE__", "__TIME__", "CC_VER",    "1",        "0",       "0x7FFF", "-1",
                "+",        "-",        "*",        "/",         "%",        "&&",      "||",     "!",
                "?",        ":",        "<<",       ">>",        "==",       "sizeof",  "int",    "mx_square(3);",
                "mx_mul",   "sc_hidden", "main()",  "{",         "}",        ";",       "\x81",   "\xE0@"};
    }

    void run(const std::string& input) override
    {
        writeFuzzInputFile("PROG.C", input);
        readProgram(programPath(), kLibraryNames);
    }

    std::string summary() override { return programSummary(); }

    std::string cleanUp() override
    {
        endProgram();
        return takeMessageListState();
    }

private:
    static std::string programPath()
    {
        char folder[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, folder);
        return std::string(folder) + "\\PROG.C";
    }

    // Names whose bodies the fixture libraries hold.
    const std::vector<std::string> kLibraryNames = {"mx_square", "mx_mul",  "mx_long",
                                                    "sc_hidden", "sc_long", "lib_version"};
};

}  // namespace

int main(int argc, char** argv)
{
    PreprocessorTarget target;
    return runFuzzDriver(argc, argv, target);
}
