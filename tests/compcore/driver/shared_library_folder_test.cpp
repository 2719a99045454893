// Two compiles at once against one library folder (two IDE windows on one
// installation, a build script): two compilefile runs of different programs
// share the kit's folder, each compiling the BIOS there and then its program
// fifty times in a row. Every round's files must equal the first round's
// (compilefile checks its own, and the BIOS's in the shared folder), and the
// first round's images must equal those of the program compiled alone.
#include "compcore/base/target_cpu.h"
#include "compcore/codegen/startup_code.h"
#include "tests/compcore/driver/compilefile/compile_file_core.h"
#include "tests/support/box_recorder.h"
#include "tests/support/temp_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 50;
constexpr DWORD kRunLimitMs = 100000;
// The time stamp compilefile fixes for its rounds.
constexpr int64_t kRoundsClockSeconds = 1700000000;

const char* const kKitFiles[] = {"Lib.dir",    "DEFAULT.H",  "STARTUP.LIB", "RTINT.LIB",    "RTLONG.LIB",
                                 "RTFLOAT.LIB", "RTCONV.LIB", "RTMEM.LIB",  "RTFRAME.LIB", "RTCOSTAT.LIB",
                                 "RTCOFUNC.LIB", "STDIO.LIB",  "STRING.LIB",  "STDLIB.LIB",   "CTYPE.LIB"};
const char* const kImageExtensions[] = {".BDL", ".HDL", ".bin", ".HEX"};

std::string kitFolder()
{
    return testProgramDir() + "..\\fixtures\\target\\";
}

// A compilefile run in its own process, its output gathered in a file.
class CompileRun {
public:
    CompileRun(const std::string& arguments, const std::string& outputPath)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
        std::string commandLine = "\"" + testProgramDir() + "compilefile.exe\" " + arguments;
        PROCESS_INFORMATION info = {};
        if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                           &startup, &info)) {
            CloseHandle(info.hThread);
            process_ = info.hProcess;
        }
        CloseHandle(output);
    }
    ~CompileRun()
    {
        if (process_) {
            if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
                TerminateProcess(process_, 1);
            CloseHandle(process_);
        }
    }
    CompileRun(const CompileRun&) = delete;
    CompileRun& operator=(const CompileRun&) = delete;

    bool started() const { return process_ != nullptr; }
    // The exit code, or -1 when the run did not end within the limit.
    int wait() const
    {
        DWORD code = 0;
        if (!process_ || WaitForSingleObject(process_, kRunLimitMs) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_, &code))
            return -1;
        return static_cast<int>(code);
    }

private:
    HANDLE process_ = nullptr;
};

// The current folder and the image clock put back (a compile changes both).
class CompileSurroundings {
public:
    CompileSurroundings() { GetCurrentDirectoryA(sizeof folder_, folder_); }
    ~CompileSurroundings()
    {
        useSystemClock();
        SetCurrentDirectoryA(folder_);
    }
    CompileSurroundings(const CompileSurroundings&) = delete;
    CompileSurroundings& operator=(const CompileSurroundings&) = delete;

private:
    char folder_[MAX_PATH] = {};
};

TEST(SharedLibraryFolder, TwoCompilesAtOnceKeepTheirOwnImagesAndTheFolderWhole)
{
    const CompileSurroundings surroundings;
    TempFolder folder;
    const std::string kit = kitFolder();
    for (const char* name : kKitFiles)
        folder.copyIn(kit + name, name);
    folder.copyIn(kit + "bios\\PallexBios.c", "PallexBios.c");
    // Two programs, the second with calls of the long library's routines.
    const std::vector<std::string> sources = {"int_store.c", "long_product.c"};
    const std::vector<std::string> texts = {
        "int g;\n\nmain()\n{\n    g = 3;\n    *(int *)0xB000 = g * 7;\n}\n",
        "long s;\n\nmain()\n{\n    s = 70000L;\n    s = s * 3;\n    *(long *)0xB000 = s / 7;\n}\n"};
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string stem = sources[i].substr(0, sources[i].find('.'));
        for (const char* place : {"alone", "shared"}) {
            ASSERT_TRUE(CreateDirectoryA(folder.file(stem + "_" + place).c_str(), nullptr));
            folder.addFile(stem + "_" + place + "\\" + sources[i], texts[i]);
        }
    }
    const std::string libDir = folder.file("Lib.dir");
    const std::string bios = folder.file("PallexBios.c");

    // Two runs that write the library's index files and the BIOS's files
    // into the one folder at the same time, from the first round on.
    std::vector<std::string> outputs;
    std::vector<std::unique_ptr<CompileRun>> runs;
    for (const std::string& source : sources) {
        const std::string stem = source.substr(0, source.find('.'));
        outputs.push_back(folder.file(stem + "_output.txt"));
        runs.push_back(std::make_unique<CompileRun>("--cpu kx5 --rounds " + std::to_string(kRounds) +
                                                        " --lib-dir \"" + libDir + "\" --bios \"" + bios +
                                                        "\" \"" + folder.file(stem + "_shared\\" + source) + "\"",
                                                    outputs.back()));
        ASSERT_TRUE(runs.back()->started());
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->wait(), kCompileClean) << sources[i] << ":\n" << fileBytes(outputs[i]);
        EXPECT_EQ(fileBytes(outputs[i]).find("round"), std::string::npos) << sources[i] << ":\n"
                                                                           << fileBytes(outputs[i]);
    }

    // Each program compiled alone, at the same time stamp.
    setStartupClock({kRoundsClockSeconds, 0, false});
    for (const std::string& source : sources) {
        const std::string stem = source.substr(0, source.find('.'));
        CompileFileOptions options;
        options.cpu = kMakerCpu;
        options.libDir = libDir;
        options.bios = bios;
        options.program = folder.file(stem + "_alone\\" + source);
        std::vector<std::string> lines;
        ASSERT_EQ(compileFileToImages(options, lines), kCompileClean) << source;
        for (const char* extension : kImageExtensions) {
            const std::string alone = fileBytes(folder.file(stem + "_alone\\" + stem + extension));
            EXPECT_FALSE(alone.empty()) << stem << extension;
            EXPECT_TRUE(fileBytes(folder.file(stem + "_shared\\" + stem + extension)) == alone)
                << stem << extension << " of the shared runs differs from the one compiled alone";
        }
    }
    // Nothing a compile wrote on its way is left behind in the shared folder.
    EXPECT_TRUE(folder.files("*.tmp").empty());
}

}  // namespace
