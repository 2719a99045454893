// Fuzz driver of the library files: each input is a library source (plain or
// enciphered), a module or description index file, or a library directory.
// The libraries are loaded as the compiler loads them (directory, index
// files or a fresh scan), their descriptions are looked up as the function
// lookup does, and a program "#use"s them and pulls the bodies of every
// module name the load found.
//
// The first byte of an input says what the rest is: 'L' a library, 'E' a
// library enciphered before it is written, 'M' or 'H' the module or
// description index of a sound library without its time and path (the
// driver puts this run's in front), 'D' a directory file; any other byte
// picks one of these by its value.
#include "compcore/input/lib_directory.h"
#include "compcore/input/lib_index.h"
#include "compcore/input/lib_master.h"
#include "compcore/project/ide_settings.h"
#include "compcore/project/project_main_window.h"
#include "tests/fixtures/tools/encipher_core.h"
#include "tests/fuzz/fuzz_compiler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/file_listing.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr char kKinds[] = {'L', 'E', 'M', 'H', 'D'};
constexpr uint32_t kEncipherSeed = 0x1234567;
constexpr uint32_t kFirstTime = 1600000000;
constexpr size_t kLookups = 64;

// The length of an index file's time and path: they belong to the run.
size_t indexHeaderLength(const std::string& index)
{
    if (index.size() < 6)
        return index.size();
    const size_t pathLength = static_cast<uint8_t>(index[4]) | static_cast<uint8_t>(index[5]) << 8;
    return std::min(index.size(), 6 + pathLength);
}

class LibraryTarget : public FuzzTarget {
public:
    const char* name() const override { return "library"; }

    void setUp() override
    {
        setUpCompilerServices();
        installFixtureLibraries();
        // The library behind the index inputs: a copy of MATHX.LIB whose
        // index files are made once here and then removed.
        CopyFileA("MATHX.LIB", "INDEXED.LIB", FALSE);
        setFuzzFileTime("INDEXED.LIB", kFirstTime);
        writeFuzzInputFile("INDEXED.DIR", "INDEXED.LIB\r\n");
        lstrcpynA(gLibDirFile, "INDEXED.DIR", sizeof gLibDirFile);
        loadLibraries();
        destroyLibraryMasters();
        moduleIndex_ = readFuzzFile("INDEXED.MD1");
        descriptionIndex_ = readFuzzFile("INDEXED.HX1");
        removeIndexFiles();
        // Every load reads the fixture's own libraries from their sources.
        lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
        outside_ = filesWrittenOutside();
    }

    std::vector<std::string> corpus() override
    {
        std::vector<std::string> inputs;
        for (const std::string& library : libraryFixtureCorpus()) {
            inputs.push_back("L" + library);
            inputs.push_back("E" + library);
        }
        for (const std::string& library : corpusOf("library"))
            inputs.push_back("L" + library);
        inputs.push_back("M" + moduleIndex_.substr(indexHeaderLength(moduleIndex_)));
        inputs.push_back("H" + descriptionIndex_.substr(indexHeaderLength(descriptionIndex_)));
        inputs.push_back("D" + readFuzzFile("Lib.dir"));
        inputs.push_back("D* a comment\r\nMATHX\r\nINDEXED.LIB\r\nSECRET.LIB\r\nDEFAULT.H\r\n");
        return inputs;
    }

    std::vector<std::string> tokens() override
    {
        return {"/*** beginheader", "/*** endheader", "*/", "/*", "/* START FUNCTION DESCRIPTION ****",
                "END DESCRIPTION ****", "SYNTAX:", "<MATHX.LIB>", "<FUZZ.LIB>", "mx_square", "mx_mul",
                "name_", ",", " ", "\r\n", "\n", "int f(void);", "{", "}", "#use", "\"mathx.lib\"",
                "MATHX", "SECRET.LIB", "INDEXED.LIB", "DEFAULT.H", "FUZZ.LIB", "*", ";", "\t",
                "\\", "..\\", "C:\\", "\x81", "\xFF\xFF", std::string(1, '\0')};
    }

    void run(const std::string& input) override
    {
        ++time_;
        const char kind = input.empty() ? 'L' : kindOf(input[0]);
        const std::string rest = input.empty() ? input : input.substr(1);
        std::string use = "FUZZ.LIB";
        switch (kind) {
        case 'L':
        case 'E':
            writeFuzzInputFile("FUZZ.LIB", kind == 'E' ? encipherLibraryText(rest, kEncipherSeed) : rest);
            setFuzzFileTime("FUZZ.LIB", time_);
            writeFuzzInputFile("FUZZ.DIR", "DEFAULT.H\r\nFUZZ.LIB\r\n");
            break;
        case 'M':
        case 'H': {
            const bool modules = kind == 'M';
            const std::string& own = modules ? moduleIndex_ : descriptionIndex_;
            writeFile(modules ? "INDEXED.MD1" : "INDEXED.HX1", own.substr(0, indexHeaderLength(own)) + rest);
            writeFile(modules ? "INDEXED.HX1" : "INDEXED.MD1", modules ? descriptionIndex_ : moduleIndex_);
            writeFuzzInputFile("FUZZ.DIR", "DEFAULT.H\r\nINDEXED.LIB\r\n");
            use = "INDEXED.LIB";
            break;
        }
        default:
            writeFuzzInputFile("FUZZ.DIR", rest);
            use = "MATHX.LIB";
            break;
        }
        lstrcpynA(gLibDirFile, "FUZZ.DIR", sizeof gLibDirFile);
        loadLibraries();

        // The function lookup, as the user picks descriptions from its list
        // (a bounded number: each lookup walks the libraries).
        std::vector<std::string> listed;
        forEachLibraryFunction([&](const char* text) {
            if (listed.size() < kLookups)
                listed.push_back(text);
        });
        for (const std::string& text : listed) {
            QModEntry* entry = nullptr;
            findLibraryFunction(text.c_str(), &entry, nullptr);
        }

        std::vector<std::string> names;
        std::string program = "#use \"" + use + "\"\r\n";
        for (auto* library = gModuleMaster->libraries.head(); library; library = library->next)
            for (auto* module = library->item->entries.head(); module; module = module->next)
                for (auto* name = module->item->names.head(); name && names.size() < 200; name = name->next) {
                    names.push_back(name->item->text());
                    program += std::string(name->item->text()) + "();\r\n";
                }
        names_ = names.size();
        writeFuzzInputFile("PROG.C", program);
        readProgram(folder() + "PROG.C", names);
    }

    std::string summary() override { return std::to_string(names_) + " module names, " + programSummary(); }

    std::string cleanUp() override
    {
        endProgram();
        destroyLibraryMasters();
        removeIndexFiles();
        lstrcpynA(gLibDirFile, "Lib.dir", sizeof gLibDirFile);
        std::string state = takeMessageListState();
        for (const std::string& name : filesWrittenOutside())
            if (std::find(outside_.begin(), outside_.end(), name) == outside_.end()) {
                DeleteFileA(name.c_str());
                state += (state.empty() ? "" : "; ") + std::string("a file was written outside the work folder: ") + name;
            }
        return state;
    }

private:
    static char kindOf(char first)
    {
        for (char kind : kKinds)
            if (first == kind)
                return kind;
        return kKinds[static_cast<uint8_t>(first) % sizeof kKinds];
    }

    // The index files are the loader's to rewrite: not inputs the run checks.
    static void writeFile(const char* name, const std::string& bytes)
    {
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }

    static void removeIndexFiles()
    {
        for (const char* pattern : {"*.MD1", "*.HX1"})
            for (const std::string& name : filesUnder(folder(), pattern))
                DeleteFileA(name.c_str());
    }

    // The index files and their temporaries in the folders above the work
    // folder (a directory line may step out of it): only the work folder's
    // own are the runner's to check. The folder just above is the system's
    // temporary folder, where other programs running at the same time make
    // their own temporaries; this process's go to the work folder (TEMP
    // points there), so only index files count in it.
    static std::vector<std::string> filesWrittenOutside()
    {
        std::vector<std::string> found;
        std::string above = folder();
        const std::vector<const char*> indexFiles{"*.MD1", "*.HX1"};
        const std::vector<const char*> indexAndTemporaryFiles{"*.MD1", "*.HX1", "vrx*.tmp"};
        bool sharedTemp = true;
        for (size_t slash; above.size() > 1 && (slash = above.find_last_of('\\', above.size() - 2)) != std::string::npos;) {
            above.erase(slash + 1);
            for (const char* pattern : sharedTemp ? indexFiles : indexAndTemporaryFiles)
                for (const std::string& name : filesMatching(above, pattern))
                    found.push_back(above + name);
            sharedTemp = false;
        }
        return found;
    }

    static std::string folder()
    {
        char current[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, current);
        return std::string(current) + "\\";
    }

    std::vector<std::string> outside_;
    std::string moduleIndex_;
    std::string descriptionIndex_;
    uint32_t time_ = kFirstTime;
    size_t names_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    LibraryTarget target;
    return runFuzzDriver(argc, argv, target);
}
