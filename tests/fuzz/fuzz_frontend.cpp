// Fuzz driver of the C front end: each input is a program file, compiled as
// the IDE's targetless compile does after the BIOS (restored from the BIOS
// compile cache), through the reading head, the statement compiler, the
// expression compiler, the code generator and the image writers. The run-time
// kit and its BIOS are copied into the work folder once and the BIOS is
// compiled there, so that every input starts from the same cache.
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"

#include "compcore/driver/compile_driver.h"
#include "compcore/driver/compile_entry.h"
#include "compcore/driver/compile_info.h"
#include "compcore/driver/compiler_setup.h"
#include "compcore/input/compile_switches.h"
#include "compcore/input/lib_directory.h"
#include "compcore/project/ide_settings.h"
#include "platform/services/shell_settings.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr char kProgramName[] = "PROG.C";
constexpr char kBiosSource[] = "bios\\PallexBios.c";

std::string currentFolder()
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string path = folder;
    if (path.back() != '\\')
        path += '\\';
    return path;
}

std::string kitFolder()
{
    return fuzzProgramFolder() + "..\\fixtures\\target\\";
}

// Copies the kit's files (and its bios folder) into the work folder.
void copyKitHere()
{
    CreateDirectoryA("bios", nullptr);
    for (const std::string& name : filesUnder(kitFolder())) {
        // Only sources and the library directory: what a compile writes
        // (indexes, images, maps) it writes again here.
        const auto dot = name.rfind('.');
        const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
        static const std::vector<std::string> kept = {".dir", ".h", ".H", ".LIB", ".lib", ".c", ".C"};
        if (std::find(kept.begin(), kept.end(), extension) == kept.end())
            continue;
        CopyFileA((kitFolder() + name).c_str(), name.c_str(), FALSE);
    }
}

// One compile of the road: the BIOS (which fills the BIOS compile cache) or a
// program after it. Errors of the system's own family escape to the runner.
int compileSource(const std::string& path, bool withBios)
{
    storeCompileOf(path, withBios);
    struct BiosFlagReset {
        ~BiosFlagReset() { gCompileWithBios = 0; }
    } reset;
    return compileProgram();
}

class FrontendTarget : public FuzzTarget {
public:
    const char* name() const override { return "frontend"; }

    void setUp() override
    {
        setUpCompilerServices();
        copyKitHere();
        const std::string here = currentFolder();
        lstrcpynA(gExeDir, here.c_str(), sizeof gExeDir);
        lstrcpynA(gLibDirFile, (here + "Lib.dir").c_str(), sizeof gLibDirFile);
        gLibFolder[0] = 0;
        gLibDirTime = 0;
        setupCompiler(false);
        gCompileToFile = 1;
        gBiosLoaded = 0;
        const int status = compileSource(here + kBiosSource, true);
        takeMessageListState();
        if (status & 2)
            throw std::runtime_error("the kit's BIOS does not compile");
        // Each program of the corpus once, so that the pools the compiler
        // grows on first use are in place before the first input is counted.
        for (const std::string& program : corpus()) {
            run(program);
            cleanUp();
            DeleteFileA(kProgramName);
        }
    }

    std::vector<std::string> corpus() override
    {
        std::vector<std::string> inputs = corpusOf("frontend", "*.c");
        return inputs;
    }

    std::vector<std::string> tokens() override
    {
        return {"int",      "char",     "long",     "float",   "unsigned", "signed",  "short",    "void",
                "struct",   "union",    "enum",     "typedef", "static",   "auto",    "register", "extern",
                "const",    "shared",   "protected", "root",   "xmem",     "useix",   "nouseix",  "debug",
                "nodebug",  "interrupt", "cofunc",  "scofunc", "firsttime", "bbram",  "segchain", "#GLOBAL_INIT",
                "if",       "else",     "while",    "do",      "for",      "switch",  "case",     "default",
                "break",    "continue", "return",   "goto",    "costate",  "waitfor", "yield",    "abort",
                "slice",    "waitfordone", "everytime", "abandon", "sizeof", "main",  "f",        "x",
                "(",        ")",        "{",        "}",       "[",        "]",       ";",        ",",
                "=",        "+=",       "<<=",      "==",      "!=",       "<=",      ">=",       "<",
                ">",        "&&",       "||",       "!",       "~",        "&",       "|",        "^",
                "*",        "/",        "%",        "+",       "-",        "++",      "--",       "->",
                ".",        "?",        ":",        "0",       "1",        "0x7FFF",  "0x8000",   "-1",
                "1.5",      "1e40",     "'a'",      "'\\n'",   "\"s\"",    "\"\\x41\"", "#asm",   "#endasm",
                "#use",     "#define",  "#if",      "#endif",  "#memmap",  "#class",  "#xcodorg", "\x81",
                "int main() { return 0; }", "int x;", "x = 1;", "f(1, 2);", "...", "//", "/*", "*/"};
    }

    void run(const std::string& input) override
    {
        writeFuzzInputFile(kProgramName, input);
        compiled_ = true;
        lastStatus_ = compileSource(currentFolder() + kProgramName, false);
    }

    std::string summary() override
    {
        return "compile status " + std::to_string(lastStatus_) + ", " + messagesSummary();
    }

    std::string cleanUp() override
    {
        // The compile's own files (map, breakpoints, images) are what it
        // should write; anything else left behind is a finding.
        if (compiled_) {
            for (const std::string& name : filesUnder(currentFolder(), "*")) {
                if (name.size() > 5 && lstrcmpiA(name.substr(0, 5).c_str(), "PROG.") == 0 &&
                    lstrcmpiA(name.c_str(), kProgramName) != 0)
                    DeleteFileA(name.c_str());
            }
        }
        compiled_ = false;
        gCompileWithBios = 0;
        return takeMessageListState();
    }

private:
    bool compiled_ = false;
    int lastStatus_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    FrontendTarget target;
    return runFuzzDriver(argc, argv, target);
}
